#pragma once
// Builds a style file: the definition's root item, which also holds the
// resource index, and the resources added by id, written as a resource blob
// with a compressed index (the form MResources reads).

#include <cstdint>
#include <string>

#include "core/MString.h"
#include "io/MXMLItem.h"

class MAlphaMask;
class MBitmap;
class MStream;

class MStyleBlobWriter {
public:
    MStyleBlobWriter();

    // The definition's root, named "resources"; attributes and items added
    // here are what the style reads.
    MXMLItem& GetDefinition() noexcept { return fRoot; }
    // Stores the bytes uncompressed (fonts are read in place) and returns
    // the entry, on which a cursor's "hotx", "hoty" and "minalpha" go.
    MXMLItem& AddResource(const MString& id, const void* bytes, int32_t size);
    // A picture as an uncompressed 32-bit TGA, top row first.
    MXMLItem& AddTGA(const MString& id, const MBitmap& bitmap);
    // A coverage mask in the alpha-mask stream form.
    MXMLItem& AddMask(const MString& id, const MAlphaMask& mask);
    void Write(MStream& stream) const;

private:
    MXMLItem fRoot;
    MXMLItem* fEntries;
    std::string fData;
};
