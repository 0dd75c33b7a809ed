/*
 * Builds the colour editor's "mcolor" preset manager with its full bar at the narrow width of 160
 * (width 1), and installs a maker so that each colour editor made later gets such a manager.
 */
#include "presets/MColorEditorPresets.h"

MColorEditorPresetManager::MColorEditorPresetManager(MColorEditor& editor)
{
    fManager.Initialize(&editor, "mcolor", nullptr);
    fManager.GetChangeEvent().AddHandler(&editor, &MColorEditor::OnPresetsChanged);
    fManager.CreatePresetBar(&editor, 1);
}

namespace {

std::unique_ptr<MColorEditorPresets> MakeColorEditorPresets(MColorEditor& editor)
{
    return std::make_unique<MColorEditorPresetManager>(editor);
}

}  // namespace

void InstallColorEditorPresets()
{
    MColorEditor::SetPresetsMaker(&MakeColorEditorPresets);
}
