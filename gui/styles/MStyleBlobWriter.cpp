/*
 * Gathers style resources into one byte string plus an XML index, then writes both as a single
 * blob. Each Add method encodes its input as bytes and hands them to AddResource, which records
 * the id, offset and size under the index item and appends the bytes to fData. Write emits a
 * three-word header, the compressed index and the data, in that order.
 */
#include "gui/styles/MStyleBlobWriter.h"

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "io/MMemoryStream.h"

MStyleBlobWriter::MStyleBlobWriter()
{
    fRoot.name = "resources";
    fEntries = fRoot.AddSubItem("resources");
}

MXMLItem& MStyleBlobWriter::AddResource(const MString& id, const void* bytes, int32_t size)
{
    // Negative sizes and any total past INT32_MAX are rejected before the entry is created, so a
    // failure leaves the index unchanged and every recorded offset and size fits a signed 32-bit
    // value.
    if (size < 0 || fData.size() + size_t(size) > size_t(INT32_MAX))
        MThrow("Resource data is too large.");
    MXMLItem& entry = *fEntries->AddSubItem("resource");
    entry.SetAttribute("id", id);
    // The offset is the data length before the append: after a first resource of 100 bytes, a
    // second one of 40 bytes gets offset 100 and the data grows to 140.
    entry.SetAttribute("offset", static_cast<long long>(fData.size()));
    entry.SetAttribute("size", size);
    fData.append(static_cast<const char*>(bytes), size_t(size));
    return entry;
}

namespace {

// Appends count bytes of value, least significant first.
void BlobAppendLittleEndian(std::string& bytes, uint32_t value, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        bytes.push_back(char(value >> (8 * i)));
}

}  // namespace

MXMLItem& MStyleBlobWriter::AddTGA(const MString& id, const MBitmap& bitmap)
{
    // The 18-byte TGA header starts all zero. Only the image type, the 16-bit little-endian width
    // and height, the bit depth and the descriptor byte are set.
    std::string file(18, '\0');
    file[2] = 2; // uncompressed true colour
    file[12] = char(bitmap.GetWidth());
    file[13] = char(bitmap.GetWidth() >> 8);
    file[14] = char(bitmap.GetHeight());
    file[15] = char(bitmap.GetHeight() >> 8);
    file[16] = 32;
    file[17] = 0x28; // eight alpha bits, top row first
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const MColor color = bitmap.GetPixel(x, y);
            // TGA stores each pixel as blue, green, red, alpha.
            file += {char(color.blue), char(color.green), char(color.red), char(color.alpha)};
        }
    }
    return AddResource(id, file.data(), int32_t(file.size()));
}

MXMLItem& MStyleBlobWriter::AddMask(const MString& id, const MAlphaMask& mask)
{
    // Four tag bytes come first, then width and height as little-endian 32-bit words, eight zero
    // bytes, and width times height coverage bytes. An empty mask writes only the 20-byte header.
    std::string file = "MASK";
    BlobAppendLittleEndian(file, uint32_t(mask.GetWidth()), 4);
    BlobAppendLittleEndian(file, uint32_t(mask.GetHeight()), 4);
    BlobAppendLittleEndian(file, 0, 8);
    if (!mask.IsEmpty())
        file.append(reinterpret_cast<const char*>(mask.GetMask()), size_t(mask.GetWidth()) * size_t(mask.GetHeight()));
    return AddResource(id, file.data(), int32_t(file.size()));
}

void MStyleBlobWriter::Write(MStream& stream) const
{
    MMemoryStream index;
    fRoot.SaveCompressed(index, "utf-8");
    // The blob's words are in the processor's byte order, as MResources reads them.
    const uint32_t header[3] = {0, uint32_t(index.GetSize()), uint32_t(fData.size())};
    stream.Write(header, sizeof header);
    stream.Write(index.GetBytes(), int32_t(index.GetSize()));
    stream.Write(fData.data(), int32_t(fData.size()));
}
