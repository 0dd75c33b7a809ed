// Style settings from outside (StyleSettings.cfg): any XML record loads into
// a style, which then computes, saves a record and loads that again to the
// same zoom, inversion, upper case and main colours.
#include <cstdint>
#include <cstdlib>

#include "core/MException.h"
#include "fuzz/StyleFuzzSupport.h"
#include "fuzz/XMLFuzzSupport.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const MStyleBlobWriter& FuzzStyleFile()
{
    static const MStyleBlobWriter* writer = [] {
        auto* built = new MStyleBlobWriter();
        BuildFuzzStyleFile(*built);
        return built;
    }();
    return *writer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MXMLItem record;
    if (!LoadFuzzedXML(data, size, record))
        return 0;
    MFuzzedStyle style;
    LoadFuzzStyle(style, FuzzStyleFile());
    try {
        style.Load(record);
        style.ComputeMetrics(nullptr);
    } catch (const MException&) {
        return 0;
    }
    Check(style.GetZoomX() >= 0.5 && style.GetZoomX() <= 4.0 && style.GetZoomY() >= 0.5 && style.GetZoomY() <= 4.0);
    MXMLItem saved;
    style.Save(saved);
    MFuzzedStyle again;
    LoadFuzzStyle(again, FuzzStyleFile());
    again.Load(saved);
    again.ComputeMetrics(nullptr);
    Check(again.IsInverted() == style.IsInverted() && again.IsUpperCase() == style.IsUpperCase());
    for (int32_t i = 0; i < 4; ++i)
        Check(again.GetConfiguredMainColor(i) == style.GetConfiguredMainColor(i));
    Check(again.GetZoomX() - style.GetZoomX() < 1e-9 && style.GetZoomX() - again.GetZoomX() < 1e-9);
    return 0;
}
