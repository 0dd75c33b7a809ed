// Colour presets ("mcolor") come from the shared presets file and the
// clipboard: any preset must be taken by a colour editor (or refused with
// MException) and leave it showing a colour.
//
// Input: a "preset" element, plain or compressed.

#include "GUIFuzzSupport.h"
#include "PresetFuzzSupport.h"

#include "gui/controls/MColorEditor.h"
#include "presets/MColorEditorPresets.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    static const std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "fuzz");
    static MColorEditor* const editor = new MColorEditor(window.get(), "colors");
    static const std::unique_ptr<MPresetManagerT<MColorEditor>> manager = [] {
        auto made = std::make_unique<MPresetManagerT<MColorEditor>>();
        made->Initialize(editor, "mcolor", nullptr);
        return made;
    }();
    MXMLItem settings;
    if (!DecodeFuzzedPreset(data, size, *manager, settings))
        return 0;
    try {
        MPresetOwnerTraits<MColorEditor>::LoadPreset(*editor, settings, nullptr);
    } catch (const MException&) {
    }
    (void)editor->GetColor();
    return 0;
}
