// Style colour presets come from each style's presets file: any preset must
// be taken (or refused with MException), touching only the style's four
// main colours and its two switches; its strip of cells must draw.
//
// Input: a "preset" element, plain or compressed.

#include "PresetFuzzSupport.h"
#include "StyleFuzzSupport.h"

#include "graphics/MBitmap.h"
#include "presets/instances/MStylePresets.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<MFuzzedStyle> style = std::make_unique<MFuzzedStyle>();
    static const std::unique_ptr<MBaseStylePresetManager> manager = [] {
        auto made = std::make_unique<MBaseStylePresetManager>();
        made->style = style.get();
        return made;
    }();
    MXMLItem settings;
    if (!DecodeFuzzedPreset(data, size, *manager, settings))
        return 0;
    const double zoom = style->GetZoomX();
    try {
        manager->LoadPreset(settings);
        const std::unique_ptr<MBitmap> strip = manager->MakePresetContent(settings);
        if (!strip || strip->GetWidth() != 4 * manager->cellWidth)
            __builtin_trap();
    } catch (const MException&) {
    }
    if (style->GetZoomX() != zoom)
        __builtin_trap();
    return 0;
}
