#pragma once
// Reference-counted byte buffers. A buffer either owns its bytes (system
// allocator) or borrows memory that outlives it: literals, a string's units,
// or a caller's block that a memory stream writes into in place.

#include "core/MRefCountedObject.h"

#include <cstdint>

struct MBufferData {
    enum : std::uint8_t {
        BorrowedFlag = 0x01, // the bytes belong to someone else: never freed or resized
        ReadOnlyFlag = 0x02, // borrowed bytes that must not be written (literals, string units)
    };

    std::int32_t referenceCount = 1;
    char* bytes = nullptr;
    std::int32_t size = 0;
    std::uint8_t flags = 0;

    MBufferData() = default;
    MBufferData(const MBufferData&) = delete;
    MBufferData& operator=(const MBufferData&) = delete;
    ~MBufferData() { Free(); }

    bool IsBorrowed() const { return (flags & BorrowedFlag) != 0; }
    bool IsReadOnly() const { return (flags & ReadOnlyFlag) != 0; }

    // Replaces the contents with an owned copy of the source's bytes.
    void CopyFrom(const MBufferData& source);
    // Releases owned bytes; the record is empty afterwards.
    void Free();
    // Drops the current bytes and refers to the given memory without owning it.
    void SetBorrowed(const void* pointer, std::int32_t byteCount, bool readOnly = false);
    // Resizes owned bytes, keeping their start. Borrowed bytes are first copied
    // into an owned block, since they may be neither freed nor reallocated.
    void Resize(std::int32_t byteCount);
};

class MBuffer : public MRefCountedObject<MBufferData> {
public:
    // A new buffer has its own empty record.
    MBuffer();
    explicit MBuffer(MBufferData* record) : MRefCountedObject(record) {}
    MBuffer(const MBuffer&) = default;
    MBuffer(MBuffer&&) noexcept = default;
    MBuffer& operator=(const MBuffer&) = default;
    MBuffer& operator=(MBuffer&&) noexcept = default;
    ~MBuffer() override;

    // Readers use the bytes and the size directly.
    const char* GetBytes() const { return data ? data->bytes : nullptr; }
    std::int32_t GetSize() const { return data ? data->size : 0; }
    bool IsBorrowed() const { return data && data->IsBorrowed(); }

    // Bytes this handle alone may change: a shared record is copied first, and
    // so are read-only borrowed bytes. Writable borrowed bytes stay in place.
    char* GetWritableBytes();
    // Makes the record unshared and gives it the size (contents kept up to it).
    void Resize(std::int32_t byteCount);
    // Makes the record unshared and points it at memory it does not own.
    void SetBorrowed(const void* pointer, std::int32_t byteCount, bool readOnly = false);
    // Replaces the contents with an owned copy of byteCount bytes.
    void CopyFrom(const void* pointer, std::int32_t byteCount);

protected:
    MBufferData* Unshared();
    MBufferData* Replaceable();
};

// A buffer read as elements of one type; the size stays a byte count.
template <class Element>
class MBufferT : public MBuffer {
public:
    using MBuffer::MBuffer;
    MBufferT() = default;
    explicit MBufferT(const MBuffer& other) : MBuffer(other) {}
    const Element* GetPointer() const { return reinterpret_cast<const Element*>(GetBytes()); }
    Element* GetWritablePointer() { return reinterpret_cast<Element*>(GetWritableBytes()); }
    std::int32_t GetCount() const { return GetSize() / std::int32_t(sizeof(Element)); }
};

// 8-bit characters or bytes.
class MCHARBuffer : public MBufferT<char> {
public:
    using MBufferT::MBufferT;
    MCHARBuffer() = default;
    // Shares any buffer's record, read as 8-bit characters.
    explicit MCHARBuffer(const MBuffer& other) : MBufferT(other) {}
};

// UTF-16 units.
class MWCHARBuffer : public MBufferT<char16_t> {
public:
    using MBufferT::MBufferT;
    MWCHARBuffer() = default;
    // Shares any buffer's record, read as UTF-16 units.
    explicit MWCHARBuffer(const MBuffer& other) : MBufferT(other) {}
};
