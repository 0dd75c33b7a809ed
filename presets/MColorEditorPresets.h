#pragma once
// The colour editor's presets: the "mcolor" manager that stores the edited
// colour in "value" and puts its bar (width 160) after the editor's own
// "copy" and "paste" caption buttons.

#include "gui/controls/MColorEditor.h"
#include "presets/MPresetManagerT.h"

template <>
struct MPresetOwnerTraits<MColorEditor> {
    static bool SavePreset(MColorEditor& editor, MXMLItem& preset, int32_t, MControl*, bool)
    {
        return editor.SaveColor(preset);
    }
    static bool LoadPreset(MColorEditor& editor, MXMLItem& settings, MControl*) { return editor.LoadColor(settings); }
    // A swatch of the preset's colour, so that nameless presets have rows.
    static bool GetPresetPreview(MColorEditor& editor, MXMLItem& settings, MControl* window, MContent& content)
    {
        return editor.LoadColorToContent(window, settings, content);
    }
};

class MColorEditorPresetManager : public MColorEditorPresets {
public:
    explicit MColorEditorPresetManager(MColorEditor& editor);

    MPresetManagerT<MColorEditor>& GetManager() { return fManager; }

private:
    MPresetManagerT<MColorEditor> fManager;
};

// Every colour editor made afterwards gets its "mcolor" presets.
void InstallColorEditorPresets();
