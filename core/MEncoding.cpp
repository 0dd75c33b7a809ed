// The byte buffers the codecs work on, the codec defaults and the lookup of
// codecs by encoding name.
#include "core/MEncoding.h"

#include "core/MCodePages.h"
#include "core/MException.h"
#include "core/MHashedDictionary.h"
#include "core/MStringFormatter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace MEncoding {

namespace {

[[noreturn]] void ThrowNoMoreData()
{
    MThrowUntranslated("No more data in source stream.", MException::kStreamData);
}

} // namespace

void ByteBlock::Resize(int32_t size)
{
    void* resized = std::realloc(bytes, std::size_t(size));
    if (!resized)
        MThrow("Out of memory.");
    bytes = static_cast<uint8_t*>(resized);
    capacity = size;
}

void ByteBlock::Free() noexcept
{
    std::free(bytes);
    bytes = nullptr;
    capacity = 0;
}

// --- Reader buffer ----------------------------------------------------------

void ReaderBuffer::AllocateBlock(int32_t size)
{
    fBlock.Resize(std::max(size, 1));
    fCount = 0;
    fPosition = 0;
}

void ReaderBuffer::FreeBlock() noexcept
{
    fBlock.Free();
    fCount = 0;
    fPosition = 0;
}

int32_t ReaderBuffer::ReadInto(uint8_t* bytes, int32_t count)
{
    // A source that claims more than it was asked for cannot make us read
    // beyond the block.
    const int32_t delivered = count > 0 ? ReadFromSource(bytes, count) : 0;
    return std::clamp(delivered, 0, count);
}

void ReaderBuffer::Fill()
{
    if (fPosition < fCount)
        return;
    fCount = ReadInto(fBlock.bytes, fBlock.capacity);
    fPosition = 0;
    if (fCount < 1)
        ThrowNoMoreData();
}

void ReaderBuffer::Require(int32_t n)
{
    const int32_t unread = fCount - fPosition;
    if (unread >= n)
        return;
    // A reader that must not read ahead (a 1-byte buffer) still gets room
    // for one whole character.
    if (fBlock.capacity < n)
        fBlock.Resize(n);
    if (unread > 0 && fPosition > 0)
        std::memmove(fBlock.bytes, fBlock.bytes + fPosition, std::size_t(unread));
    fCount = unread;
    fPosition = 0;
    // Sources may deliver less than asked before their end (sockets, the
    // compressor): keep reading until the character is whole.
    while (fCount < n) {
        const int32_t delivered = ReadInto(fBlock.bytes + fCount, fBlock.capacity - fCount);
        if (delivered < 1)
            ThrowNoMoreData();
        fCount += delivered;
    }
}

// --- Writer buffer ----------------------------------------------------------

void WriterBuffer::AllocateBlock(int32_t size)
{
    fBlock.Resize(std::max(size, 2));
    fPending = 0;
}

void WriterBuffer::FreeBlock() noexcept
{
    fBlock.Free();
    fPending = 0;
}

void WriterBuffer::WritePending()
{
    if (fPending > 0) {
        WriteToTarget(fBlock.bytes, fPending);
        fPending = 0;
    }
}

void WriterBuffer::ThrowNotOpen()
{
    MThrow("Text writer has not been opened.", MException::kStreamNotInitialized);
}

void WriterBuffer::MakeRoom(int32_t needed)
{
    if (!fBlock.bytes)
        ThrowNotOpen();
    if (fBlock.capacity - fPending < needed)
        WritePending();
}

void WriterBuffer::PutBytes(const uint8_t* bytes, int32_t count)
{
    while (count > 0) {
        if (fPending >= fBlock.capacity)
            MakeRoom(1);
        const int32_t run = std::min(count, fBlock.capacity - fPending);
        std::memcpy(fBlock.bytes + fPending, bytes, std::size_t(run));
        fPending += run;
        bytes += run;
        count -= run;
    }
}

// --- Codec defaults ---------------------------------------------------------

void Codec::ReadPreamble(ReaderBuffer&) const {}

void Codec::WritePreamble(WriterBuffer&) const {}

void Codec::WriteLine(WriterBuffer& writer, const MString& text) const
{
    WriteText(writer, text);
    WriteText(writer, MString("\n"));
}

// --- Lookup -----------------------------------------------------------------

namespace {

// The code-page names in 32 buckets chosen by the name's hash, each sorted
// by name ignoring case, with the table codecs they lead to. Built on the
// first lookup of a name that is neither empty nor UTF; never destroyed, as
// codecs live for the whole run.
using CodePageIndex = MHashedDictionary<32, TableCodec*>;

const CodePageIndex* BuildCodePageIndex()
{
    auto* index = new CodePageIndex;
    for (const CodePage& page : kCodePages) {
        auto* codec = new TableCodec(page);
        for (const char* name : page.names)
            if (name)
                index->Insert(MString(name), codec);
    }
    return index;
}

bool IsName(const MString& name, const char* a, const char* b)
{
    return MString::CompareNoCase(name, MString(a)) == 0 || MString::CompareNoCase(name, MString(b)) == 0;
}

UTF8Codec gUTF8Codec;
UTF16Codec gUTF16Codec;
ASCIICodec gASCIICodec;

} // namespace

Codec& FindCodec(const MString& name)
{
    if (name.IsEmpty())
        return gASCIICodec;
    // The common names never touch the index.
    if (IsName(name, "utf8", "utf-8"))
        return gUTF8Codec;
    if (IsName(name, "utf16", "utf-16"))
        return gUTF16Codec;

    static const CodePageIndex* const index = BuildCodePageIndex();
    if (TableCodec* const* codec = index->Find(name))
        return **codec;
    MThrowUntranslated(MStringFormatter::Format("No codec found for encoding {0}.", name));
}

} // namespace MEncoding
