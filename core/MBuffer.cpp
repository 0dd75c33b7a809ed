/*
 * Keeps the byte record's ownership rules and the handle's steps before a change. MBufferData
 * holds either malloc'ed bytes it owns or borrowed bytes marked by its flags; Free, Resize and
 * CopyFrom keep bytes, size and flags in step so that borrowed memory is never freed or
 * reallocated. MBuffer passes through Unshared (which hands on to MakeUnshared) before a change
 * that keeps the bytes, and through Replaceable before one that overwrites them all.
 */
#include "core/MBuffer.h"

#include "core/MException.h"

#include <cstdlib>
#include <cstring>

namespace {

void CheckSize(const void* pointer, std::int32_t byteCount)
{
    // A negative size, or bytes claimed behind a null pointer, throws; a null pointer with zero
    // bytes is accepted as an empty record.
    if (byteCount < 0 || (!pointer && byteCount > 0))
        throw MException(MString(), MString("Invalid buffer size."), 0);
}

} // namespace

void MBufferData::CopyFrom(const MBufferData& source)
{
    // Copying onto itself: borrowed bytes become an owned copy of the same size through Resize,
    // and owned bytes are left as they are.
    if (&source == this) {
        if (IsBorrowed())
            Resize(size);
        return;
    }
    // The copy is made before Free, so a failed allocation throws with this record unchanged; a
    // source of zero bytes gives a null copy and size 0.
    char* copy = nullptr;
    if (source.size > 0) {
        copy = static_cast<char*>(std::malloc(std::size_t(source.size)));
        if (!copy)
            MThrowOutOfMemory();
        std::memcpy(copy, source.bytes, std::size_t(source.size));
    }
    Free();
    bytes = copy;
    size = copy ? source.size : 0;
}

void MBufferData::Free()
{
    // Borrowed bytes belong to someone else and are only forgotten; clearing the flags makes the
    // emptied record an owned one.
    if (!IsBorrowed())
        std::free(bytes);
    bytes = nullptr;
    size = 0;
    flags = 0;
}

void MBufferData::SetBorrowed(const void* pointer, std::int32_t byteCount, bool readOnly)
{
    CheckSize(pointer, byteCount);
    Free();
    // The record never writes through a read-only pointer: every writer goes
    // through MBuffer::GetWritableBytes, which copies such bytes first.
    bytes = static_cast<char*>(const_cast<void*>(pointer));
    size = byteCount;
    flags = std::uint8_t(BorrowedFlag | (readOnly ? ReadOnlyFlag : 0));
}

void MBufferData::Resize(std::int32_t byteCount)
{
    // Passing this, which is never null, leaves CheckSize testing only that byteCount is not
    // negative.
    CheckSize(this, byteCount);
    // Borrowed bytes are neither freed nor given to realloc: the first min(byteCount, size) go
    // into a new block, so 10 borrowed bytes resized to 4 keep 4, and resized to 16 keep 10 with 6
    // uninitialised; the record then owns writable bytes.
    if (IsBorrowed()) {
        char* owned = nullptr;
        if (byteCount > 0) {
            owned = static_cast<char*>(std::malloc(std::size_t(byteCount)));
            if (!owned)
                MThrowOutOfMemory();
            std::int32_t kept = byteCount < size ? byteCount : size;
            if (kept > 0)
                std::memcpy(owned, bytes, std::size_t(kept));
        }
        bytes = owned;
        size = byteCount;
        flags = 0;
        return;
    }
    // Zero frees the block instead of calling realloc with zero, leaving null bytes.
    if (byteCount == 0) {
        Free();
        return;
    }
    void* resized = std::realloc(bytes, std::size_t(byteCount));
    // A failed realloc leaves the old block allocated, so the record still holds it when the
    // exception leaves.
    if (!resized)
        MThrowOutOfMemory();
    bytes = static_cast<char*>(resized);
    size = byteCount;
}

MBuffer::MBuffer() : MRefCountedObject(new MBufferData) {}

MBuffer::~MBuffer() = default;

MBufferData* MBuffer::Unshared()
{
    // A handle without a record gets a fresh empty one before MakeUnshared runs.
    if (!data)
        data = new MBufferData;
    return MakeUnshared();
}

char* MBuffer::GetWritableBytes()
{
    MBufferData* record = Unshared();
    // Read-only borrowed bytes are copied into an owned block of the same size; writable borrowed
    // bytes are returned in place.
    if (record->IsReadOnly())
        record->Resize(record->size);
    return record->bytes;
}

void MBuffer::Resize(std::int32_t byteCount)
{
    Unshared()->Resize(byteCount);
}

// For operations that replace every byte: a shared record is left to its
// other handles rather than copied only to be overwritten.
MBufferData* MBuffer::Replaceable()
{
    // A record this handle alone holds is reused; otherwise Reset gives the handle a new empty
    // record.
    if (!data || data->referenceCount > 1)
        Reset(new MBufferData);
    return data;
}

void MBuffer::SetBorrowed(const void* pointer, std::int32_t byteCount, bool readOnly)
{
    Replaceable()->SetBorrowed(pointer, byteCount, readOnly);
}

void MBuffer::CopyFrom(const void* pointer, std::int32_t byteCount)
{
    // Wrapping the caller's bytes as a read-only borrowed record runs them through CheckSize and
    // lets CopyFrom copy them; the temporary only borrows, so its destruction frees nothing.
    MBufferData source;
    source.SetBorrowed(pointer, byteCount, true);
    Replaceable()->CopyFrom(source);
}
