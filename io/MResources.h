#pragma once
// Resource blobs: small binary assets (button images, a logo, a style's
// definition) kept together in one block of bytes, found by id.
//
// A blob is a 12-byte header of three 32-bit words in the processor's byte
// order (0, L = the index's length, D = the data's length), an XML index of
// L bytes (plain or compressed XML) and D bytes of data. The index's root
// "resources" holds an inner "resources" whose sub-elements named
// "resource..." are the entries, each with "id", "offset", "size" and an
// optional "compressed" (the bytes are then a zlib stream).
//
// Every entry's range is checked against the data when the blob is loaded:
// a negative offset or size, or a range past the end of the data, rejects
// the blob, so a resource stream never reads outside it.

#include "core/MBuffer.h"
#include "core/MList.h"
#include "core/MString.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "io/MZLibStream.h"

#include <cstdint>

class MResource {
public:
    MResource(const MString& id, MXMLItem* element, uint8_t compressed);
    MResource(const MResource&) = delete;
    MResource& operator=(const MResource&) = delete;
    ~MResource();

    const MString& GetId() const { return fId; }
    bool IsCompressed() const { return fCompressed != 0; }
    // The entry's element in the table's index (owned by the index).
    MXMLItem* GetElement() const { return fElement; }
    // The stored byte count (compressed bytes for a compressed resource).
    int32_t GetStoredSize() const { return fStoredSize; }

    // A stream at the resource's first byte: the memory stream, or for a
    // compressed resource the zlib stream started afresh over it. Both belong
    // to the resource and stay valid until its next call.
    MStream& GetStream();
    // The stored bytes at position 0; throws for a compressed resource
    // ("Attempt to attach compressed resource using memory-stream.").
    MMemoryStream& GetMemoryStream();
    // The resource's bytes, inflated when compressed. Readers that want
    // bytes rather than a stream (image loaders) start here.
    MBuffer ReadBytes();

private:
    friend class MResources;

    MString fId;
    MMemoryStream fMemoryStream; // borrows the entry's range of the data
    MZLibStream fZLibStream;     // idle until a compressed resource is opened
    int32_t fStoredSize = 0;
    uint8_t fCompressed;
    MXMLItem* fElement;
};

class MResources {
public:
    // Empty index, no resources, no data.
    MResources();
    ~MResources();
    MResources(const MResources&) = delete;
    MResources& operator=(const MResources&) = delete;

    // Replaces the table with the blob at the stream's position, borrowing
    // the stream's bytes: the memory must outlive the table. Bad or cut data
    // throws MException and leaves the table empty.
    void LoadFromMemory(MMemoryStream& stream);
    // The same from any stream, copying index and data into the table.
    void Load(MStream& stream);
    // Writes the table as a blob with a compressed index.
    void Save(MStream& stream) const;

    // The first resource whose id equals the id ignoring case, at position
    // 0. Throws "Cannot find requested resource ({0})." when there is none.
    MResource& Find(const MString& id);
    bool Has(const MString& id) const;
    // Deletes the resources, empties the index and forgets the data.
    void Clear() noexcept;

    int32_t GetCount() const { return fResources.GetCount(); }
    MResource& GetResource(int32_t index) const;
    const MXMLItem& GetIndex() const { return fIndex; }
    int32_t GetDataSize() const { return fDataSize; }

private:
    struct Header {
        int32_t indexLength;
        int32_t dataLength;
    };
    // Clears the table and reads the blob's header.
    Header BeginLoad(MStream& stream);
    MResource* FindResource(const MString& id) const;
    void BuildTable();

    MXMLItem fIndex;
    MList<MResource, MItemType::Owned> fResources;
    const char* fData = nullptr;
    int32_t fDataSize = 0;
    MBuffer fOwnedData; // the data when it was copied; empty when borrowed
};

// The index of a style resource group name in {"Sliders", "Knobs",
// "Buttons"}, ignoring case; an empty or unknown name gives 0.
int32_t StyleResourceGroup(const MString& name);
