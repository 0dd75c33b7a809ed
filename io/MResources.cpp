/*
 * Loads resource blobs into a table and writes them back out. Load copies the blob from any
 * stream, while LoadFromMemory borrows a memory stream's bytes. Both start with BeginLoad, which
 * clears the table and reads the header. They then parse the index and set fData, and BuildTable
 * makes one MResource per index entry, attaching its memory stream to that entry's range of fData.
 * Any failure during loading clears the table before the exception goes on. Lookups scan the list
 * in order, ignoring case.
 */
#include "io/MResources.h"

#include "core/MException.h"
#include "core/MNameHashTable.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

#include <cstring>
#include <memory>

namespace {

// Blob lengths are 32-bit words, but every count of the system is signed
// 32-bit: a length above that cannot describe bytes we could hold.
int32_t CheckedLength(uint32_t length)
{
    // For example, 0x80000000 would turn negative when cast, so it is rejected here.
    if (length > 0x7FFFFFFFu)
        MThrow("Invalid file contents. ", MException::kStreamData);
    return static_cast<int32_t>(length);
}

// count bytes of the stream into a memory stream, read piecewise so that a
// short source fails before a large claimed length is ever allocated.
void ReadExactly(MStream& stream, int32_t count, MMemoryStream& into)
{
    constexpr int32_t kPiece = 65536;
    into.SetSize(0);
    // For a count of 150000 the pieces are 65536, 65536 and 18928, and the buffer grows only as
    // bytes arrive. A count of 0 skips the loop and leaves an empty stream.
    while (into.GetSize() < count) {
        const int32_t have = static_cast<int32_t>(into.GetSize());
        const int32_t piece = count - have < kPiece ? count - have : kPiece;
        into.SetSize(have + piece);
        const int32_t got = stream.Read(into.GetWritableBytes() + have, piece);
        if (got < piece)
            MStream::ThrowReadFailure();
    }
    // Rewinds so the index loader starts at the first byte.
    into.Seek(0, MStream::kFromStart);
}

int64_t DecimalAttribute(const MXMLItem& entry, const MString& name)
{
    return entry.GetRequiredAttribute(name).ToInteger(10);
}

}  // namespace

// ---- MResource ---------------------------------------------------------------

MResource::MResource(const MString& id, MXMLItem* element, uint8_t compressed)
    : fId(id), fCompressed(compressed), fElement(element)
{
}

MResource::~MResource() = default;

MStream& MResource::GetStream()
{
    fMemoryStream.Seek(0, MStream::kFromStart);
    if (!IsCompressed())
        return fMemoryStream;
    // Restarting the zlib stream on every call means an earlier, partly read inflation never
    // carries over.
    fZLibStream.Init(&fMemoryStream, false, 100);
    return fZLibStream;
}

MMemoryStream& MResource::GetMemoryStream()
{
    if (IsCompressed())
        MThrowUntranslated("Attempt to attach compressed resource using memory-stream.");
    fMemoryStream.Seek(0, MStream::kFromStart);
    return fMemoryStream;
}

MBuffer MResource::ReadBytes()
{
    MStream& stream = GetStream();
    // An uncompressed resource hands back the buffer of its borrowed range without inflating
    // anything.
    if (!IsCompressed())
        return MBuffer(fMemoryStream.GetBuffer());
    // A compressed resource is inflated in full into a fresh memory stream, which is compacted
    // before its buffer is taken.
    MMemoryStream bytes;
    MStream::Copy(stream, bytes);
    bytes.Compact();
    return bytes.GetBuffer();
}

// ---- MResources -------------------------------------------------------------

MResources::MResources() = default;

MResources::~MResources()
{
    Clear();
}

void MResources::Clear() noexcept
{
    fResources.ClearPointerArray(false, true);
    fIndex.Clear();
    // The name is emptied too, because BuildTable treats an empty name as having no index at all.
    fIndex.name = MString();
    fData = nullptr;
    fDataSize = 0;
    fOwnedData = MBuffer();
}

MResources::Header MResources::BeginLoad(MStream& stream)
{
    Clear();
    uint32_t words[3];
    // The three words are read in host byte order, and a header shorter than 12 bytes throws.
    for (uint32_t& word : words) {
        if (stream.Read(&word, 4) < 4)
            MStream::ThrowReadFailure();
    }
    // words[0] is reserved and not examined.
    return {CheckedLength(words[1]), CheckedLength(words[2])};
}

void MResources::LoadFromMemory(MMemoryStream& stream)
{
    const auto [indexLength, dataLength] = BeginLoad(stream);
    // Both blocks are borrowed in place, so they must lie inside the stream.
    const int64_t remaining = stream.GetSize() - stream.GetPosition();
    // The sum is taken in 64 bits, so two lengths near 0x7FFFFFFF cannot wrap past the check.
    if (int64_t(indexLength) + dataLength > remaining)
        MStream::ThrowReadFailure();

    try {
        {
            MMemoryStream index;
            // The index is parsed in place from the caller's bytes, with no copy.
            index.Attach(static_cast<const void*>(stream.GetCurrentPointer()), indexLength);
            fIndex.LoadCompressed(index);
        }
        // Skipping the index leaves the current pointer at the first data byte, which fData keeps.
        stream.Seek(indexLength, MStream::kFromCurrent);
        fData = stream.GetCurrentPointer();
        fDataSize = dataLength;
        BuildTable();
    } catch (...) {
        Clear();
        throw;
    }
}

void MResources::Load(MStream& stream)
{
    const auto [indexLength, dataLength] = BeginLoad(stream);

    try {
        {
            MMemoryStream index;
            ReadExactly(stream, indexLength, index);
            fIndex.LoadCompressed(index);
        }
        MMemoryStream data;
        ReadExactly(stream, dataLength, data);
        data.Compact();
        fOwnedData = data.GetBuffer();
        // fData points into fOwnedData, so the copied bytes live exactly as long as the table
        // keeps them.
        fData = fOwnedData.GetBytes();
        fDataSize = dataLength;
        BuildTable();
    } catch (...) {
        Clear();
        throw;
    }
}

void MResources::BuildTable()
{
    // An index that holds no markup at all is no index.
    if (fIndex.name.IsEmpty())
        MThrow("Invalid file contents. ", MException::kStreamData);
    MXMLItem* entries = fIndex.GetOrCreateSubItem("resources");
    MXMLItemIterator iterator(entries, "resource");
    while (MXMLItem* entry = iterator.NextWithPrefix()) {
        const MString id = entry->GetRequiredAttribute("id");
        uint8_t compressed = 0;
        if (entry->HasAttribute("compressed"))
            compressed = static_cast<uint8_t>(entry->GetCachedAttribute().ToInteger(10));
        const int64_t offset = DecimalAttribute(*entry, "offset");
        const int64_t size = DecimalAttribute(*entry, "size");
        // The check is written as size > fDataSize - offset so that offset + size cannot overflow.
        // With 100 data bytes, offset 90 and size 20 is rejected (20 > 10), while offset 100 and
        // size 0 is accepted.
        if (offset < 0 || size < 0 || offset > fDataSize || size > fDataSize - offset)
            MThrow(MStringFormatter::Format(MTranslateMessage("Resource ({0}) lies outside the resource data."), id),
                   MException::kStreamData);

        auto owned = std::make_unique<MResource>(id, entry, compressed);
        MResource* resource = owned.get();
        // The list owns the resource before its fields are set.
        fResources.Add(std::move(owned));
        // The size fits in 32 bits because it is at most fDataSize.
        resource->fStoredSize = static_cast<int32_t>(size);
        resource->fMemoryStream.Attach(static_cast<const void*>(fData + offset), resource->fStoredSize);
    }
}

void MResources::Save(MStream& stream) const
{
    MMemoryStream index;
    fIndex.SaveCompressed(index, "utf-8");
    // The index is re-saved and compressed, so its length can differ from the loaded one. The data
    // is written unchanged, so the entries' offsets still hold.
    const uint32_t header[3] = {0, static_cast<uint32_t>(index.GetSize()), static_cast<uint32_t>(fDataSize)};
    stream.Write(header, sizeof header);
    stream.Write(index.GetBytes(), static_cast<int32_t>(index.GetSize()));
    stream.Write(fData, fDataSize);
}

MResource* MResources::FindResource(const MString& id) const
{
    // If two ids differ only in case, the earlier entry always wins.
    for (MResource* resource : fResources) {
        if (MString::CompareNoCase(resource->GetId(), id) == 0)
            return resource;
    }
    return nullptr;
}

MResource& MResources::Find(const MString& id)
{
    MResource* resource = FindResource(id);
    if (!resource)
        MThrow(MStringFormatter::Format(MTranslateMessage("Cannot find requested resource ({0})."), id));
    // Find rewinds the resource's stream, but Has and GetResource do not.
    resource->fMemoryStream.Seek(0, MStream::kFromStart);
    return *resource;
}

bool MResources::Has(const MString& id) const
{
    return FindResource(id) != nullptr;
}

MResource& MResources::GetResource(int32_t index) const
{
    fResources.CheckIndex(index);
    return *fResources[index];
}

int32_t StyleResourceGroup(const MString& name)
{
    static const char* const kNames[] = {"Sliders", "Knobs", "Buttons"};
    // The name table is built once, on the first call.
    static MNameHashTableT<3> table(kNames);
    return EnumFromName(table, name, 0);
}
