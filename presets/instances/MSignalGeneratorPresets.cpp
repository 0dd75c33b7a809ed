/*
 * Gives each signal-generator editor a preset bar bound to its generator's embedded manager;
 * InstallSignalGeneratorPresets registers it. The bar also answers the editor's "Presets" and
 * "Randomize" menu commands and hooks a child button whose id is "Randomize"; both randomize paths
 * mix settings through the manager. When a preset is applied, the editor re-reads and redraws, and
 * only then reports the change.
 */
#include "presets/instances/MSignalGeneratorPresets.h"

#include "gui/controls/MButton.h"
#include "gui/graphs/MSignalGeneratorEditor.h"

namespace {

// The bar in the editor's caption and the menu's two preset commands.
class MSignalGeneratorEditorPresetBar final : public MSignalGeneratorEditorPresets, public MEventTarget {
public:
    explicit MSignalGeneratorEditorPresetBar(MSignalGeneratorEditor& editor)
        : fEditor(editor), fManager(SignalGeneratorPresetManager(editor.GetGenerator()))
    {
        fManager.CreatePresetBar(&editor, 1);
        fManager.GetChangeEvent().AddHandler(this, &MSignalGeneratorEditorPresetBar::OnSettingsChanged);
        editor.OnItem[MSignalGeneratorEditor::kItemMenuCommand].AddHandler(
            this, &MSignalGeneratorEditorPresetBar::OnMenuCommand);
        // The editor's own "Randomize" button mixes settings from presets too.
        for (int32_t i = 0; i < editor.GetChildCount(); ++i)
            if (auto* button = dynamic_cast<MButton*>(editor.GetChild(i)); button && button->GetId() == "Randomize")
                button->OnButtonClick.AddHandler(this, &MSignalGeneratorEditorPresetBar::OnRandomizeClicked);
    }
    void Update() override { fManager.UpdateCaptionButton(); }

private:
    void OnSettingsChanged(MOnNotifyParams*)
    {
        fEditor.Actualise();
        fEditor.Refresh();
        fEditor.ExecuteOnChange();
    }
    // The odds returned by the randomizer are discarded; the change event alone updates the
    // editor.
    void OnRandomizeClicked(MOnClickParams*) { fManager.GenerateRandomSettings(); }
    void OnMenuCommand(MOnItemParams<int>* params)
    {
        // Any other menu item is left to other handlers.
        if (params->item == MSignalGeneratorEditor::kMenuPresets)
            fManager.ShowPresetWindow(&fEditor, false);
        else if (params->item == MSignalGeneratorEditor::kMenuRandomize)
            fManager.GenerateRandomSettings();
    }

    MSignalGeneratorEditor& fEditor;
    // A reference into the generator's identity attachment, so the bar must not outlive the
    // generator.
    MPresetManagerT<MSignalGenerator>& fManager;
};

std::unique_ptr<MSignalGeneratorEditorPresets> MakeSignalGeneratorEditorPresetBar(MSignalGeneratorEditor& editor)
{
    return std::make_unique<MSignalGeneratorEditorPresetBar>(editor);
}

}  // namespace

void InstallSignalGeneratorPresets()
{
    MSignalGeneratorEditor::SetPresetsMaker(&MakeSignalGeneratorEditorPresetBar);
}
