/*
 * Gives each ADSR editor a preset bar bound to its envelope's embedded manager; InstallADSRPresets
 * registers this as the editor class's presets maker. When a preset is applied, the manager's
 * change event makes the editor report the change first, then re-read and redraw the envelope.
 */
#include "presets/instances/MADSRPresets.h"

#include "gui/graphs/MADSREditor.h"

namespace {

// The bar in the editor's caption; the editor takes the applied settings.
class MADSREditorPresetBar final : public MADSREditorPresets, public MEventTarget {
public:
    MADSREditorPresetBar(MADSREditor& editor, MControl& captionHost)
        : fEditor(editor), fManager(ADSRPresetManager(editor.GetADSR()))
    {
        fManager.CreatePresetBar(&captionHost, 1);
        fManager.GetChangeEvent().AddHandler(this, &MADSREditorPresetBar::OnSettingsChanged);
    }
    void Update() override { fManager.UpdateCaptionButton(); }

private:
    void OnSettingsChanged(MOnNotifyParams*)
    {
        fEditor.ExecuteOnChange();
        fEditor.Actualise();
        fEditor.Refresh();
    }

    MADSREditor& fEditor;
    // A reference into the ADSR's identity attachment, so the bar must not outlive the ADSR whose
    // manager it shows.
    MPresetManagerT<MADSR>& fManager;
};

std::unique_ptr<MADSREditorPresets> MakeADSREditorPresetBar(MADSREditor& editor, MControl& captionHost)
{
    return std::make_unique<MADSREditorPresetBar>(editor, captionHost);
}

}  // namespace

void InstallADSRPresets()
{
    MADSREditor::SetPresetsMaker(&MakeADSREditorPresetBar);
}
