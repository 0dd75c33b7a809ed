// "SystemFonts.cache" files from anywhere: a damaged cache must read as a
// miss (an empty cache), never crash; a path found for a key is written back
// with the rest of the cache and found again.

#include <cstdint>
#include <cstdlib>

#include "core/MException.h"
#include "graphics/MFreeTypeFont.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(data), int32_t(size));
    MXMLItem cache;
    MString path;
    const MString key = MFreeTypeFont::MakeSystemFontCacheKey("DejaVu Sans", true, false);
    const bool found = MFreeTypeFont::ReadSystemFontCache(stream, cache, key, path);
    if (cache.name != MString("MSystemFontCache"))
        std::abort();  // whatever was read, the item is a cache afterwards
    // The lookup stores its answer and writes the whole cache back.
    cache.SetAttribute(key, found ? path : MString("/usr/share/fonts/x.ttf"));
    MMemoryStream written;
    try {
        cache.Write(written, false, "utf-8");
    } catch (const MException&) {
        return 0;  // a cache the writer refuses is not written at all
    }
    written.Seek(0, MStream::kFromStart);
    MXMLItem again;
    MString pathAgain;
    if (!MFreeTypeFont::ReadSystemFontCache(written, again, key, pathAgain))
        std::abort();
    if (pathAgain != (found ? path : MString("/usr/share/fonts/x.ttf")))
        std::abort();
    return 0;
}
