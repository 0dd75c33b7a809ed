// XML kept as binary text (the plug-in's default settings in the
// configuration, which any file may hold): LoadFromBinaryText either throws
// an MException and leaves the target as it was, or gives a tree that saves
// as binary text and loads again unchanged (trees with a repeated attribute
// name excepted). Byte 0 bit 0 chooses compressed reading; the rest is the
// item's text.
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckBinaryText(bool condition)
{
    if (!condition)
        std::abort();
}

std::string BinaryTextCompact(const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, true, "utf-8");
    return std::string(stream.GetBytes() ? stream.GetBytes() : "", size_t(stream.GetSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const bool compressed = (data[0] & 1) != 0;
    MXMLItem source;
    source.text = MString::From8Bit(reinterpret_cast<const char*>(data + 1), int32_t(size - 1));
    MXMLItem target;
    target.name = "target";
    target.SetAttribute("kept", "1");
    const std::string before = BinaryTextCompact(target);
    try {
        MXMLItem::LoadFromBinaryText(source, target, compressed);
    } catch (const MException&) {
        CheckBinaryText(BinaryTextCompact(target) == before);
        return 0;
    }
    if (TreeRepeatsAttributeNames(target))
        return 0;
    for (bool compress : {false, true}) {
        MXMLItem holder, again;
        MXMLItem::SaveAsBinaryText(holder, target, compress);
        MXMLItem::LoadFromBinaryText(holder, again, compress);
        CheckBinaryText(BinaryTextCompact(again) == BinaryTextCompact(target));
    }
    return 0;
}
