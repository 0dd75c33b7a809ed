// Compressed XML and binary values from outside bytes (state chunks and
// presets come from hosts and files): loading fails with an MException, or
// falls back to plain XML, or gives a tree that saves and loads again
// unchanged (trees with a repeated attribute name excepted). Byte 0 chooses the path:
//   0: the rest as a chunk as it is;
//   1: the rest deflated by zlib first, then cut at a length taken from
//      byte 1 (a whole chunk when byte 1 is 0);
//   2: the rest as the hexadecimal text of a binary value, read compressed
//      and plain with both modes, and as a stored preset element.
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Compact(const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, true, "utf-8");
    return std::string(stream.GetBytes() ? stream.GetBytes() : "", size_t(stream.GetSize()));
}

bool LoadChunk(MXMLItem& item, const std::string& chunk)
{
    try {
        MMemoryStream stream;
        stream.Write(chunk.data(), int32_t(chunk.size()));
        stream.Seek(0, MStream::kFromStart);
        item.LoadCompressed(stream);
        return !item.name.IsEmpty();
    } catch (const MException&) {
        return false;
    }
}

void CheckSavedAgain(const MXMLItem& item)
{
    MMemoryStream saved;
    item.SaveCompressed(saved, "utf-8");
    MXMLItem again;
    Check(LoadChunk(again, std::string(saved.GetBytes(), size_t(saved.GetSize()))));
    Check(Compact(again) == Compact(item));
}

void BinaryValue(const uint8_t* data, size_t size)
{
    MXMLItem item;
    item.text = MString::From8Bit(reinterpret_cast<const char*>(data), int32_t(size));
    std::vector<char> block(64);
    for (bool compressed : {true, false}) {
        for (int32_t mode : {0, 1, 2}) {
            try {
                const int32_t count = item.ReadBinaryTextToBuffer(block.data(), int32_t(block.size()), compressed, mode);
                Check(count >= 0 && count <= int32_t(block.size()));
            } catch (const MException&) {
                Check(mode == 0);
            }
        }
        try {
            MMemoryStream target;
            item.ReadBinaryText(target, compressed);
        } catch (const MException&) {
        }
    }
    item.name = "Preset";
    item.SetAttribute("compressed", "1");
    MXMLItem target;
    try {
        LoadCompressedSubtree(item, target);
    } catch (const MException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const uint8_t path = data[0] % 3;
    if (path == 2) {
        BinaryValue(data + 1, size - 1);
        return 0;
    }
    std::string chunk(reinterpret_cast<const char*>(data + 1), size - 1);
    if (path == 1) {
        if (chunk.empty())
            return 0;
        const uint8_t cut = uint8_t(chunk[0]);
        chunk.erase(0, 1);
        uLongf length = compressBound(uLong(chunk.size()));
        std::string deflated(length, '\0');
        Check(compress2(reinterpret_cast<Bytef*>(deflated.data()), &length,
                        reinterpret_cast<const Bytef*>(chunk.data()), uLong(chunk.size()), 9) == Z_OK);
        deflated.resize(length);
        if (cut != 0 && cut < deflated.size())
            deflated.resize(cut);
        chunk = deflated;
    }
    MXMLItem item;
    if (LoadChunk(item, chunk) && !TreeRepeatsAttributeNames(item))
        CheckSavedAgain(item);
    return 0;
}
