// Style files from outside: any bytes either load and compute as a textured
// style or fail with an MException, never a crash or a hang; a style that
// computed answers its queries and writes a blob that loads again.
#include <cstdint>
#include <cstdlib>

#include "core/MException.h"
#include "gui/styles/MTexturedStyle.h"
#include "io/MMemoryStream.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MTexturedStyle style;
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(data), int32_t(size));
    try {
        style.LoadResources(stream);
        style.ComputeMetrics(nullptr);
    } catch (const MException&) {
        return 0;
    }
    for (int32_t type = 0; type < MStyleCounts::kControlTypes; ++type) {
        const MVector2DT<int> minimal = style.GetTypeMinimalSize(type);
        (void)minimal;
        style.GetBorders(type, 0);
    }
    Check(style.GetZoomX() >= 0.5 && style.GetZoomX() <= 4.0);
    MMemoryStream saved;
    style.SaveResources(saved);
    saved.Seek(0, MStream::kFromStart);
    MTexturedStyle again;
    again.LoadResources(saved);
    return 0;
}
