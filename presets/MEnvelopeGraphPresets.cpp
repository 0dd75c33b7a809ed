#include "presets/MEnvelopeGraphPresets.h"

#include "graphics/MBitmap.h"
#include "values/MContent.h"

MEnvelopeGraphPresetManager::MEnvelopeGraphPresetManager(MEnvelopeGraph& graph, MControl& refreshControl,
                                                         const MString& name)
{
    fManager.Initialize(&graph, name, &refreshControl);
    // Envelopes have no smart randomizer: no "Random". The window's bar is
    // the full one, the control's the presets group at its natural size.
    if (dynamic_cast<MEnvelopeEditor*>(&refreshControl)) {
        fManager.CreatePresetsButton(&refreshControl, 1, false);
        fManager.CreateCopyPasteButtons(&refreshControl);
    } else {
        fManager.CreatePresetsButton(&refreshControl, 0, false);
    }
}

namespace {

std::unique_ptr<MEnvelopeGraphPresets> MakeEnvelopeGraphPresets(MEnvelopeGraph& graph, MControl& refreshControl,
                                                                const MString& name)
{
    return std::make_unique<MEnvelopeGraphPresetManager>(graph, refreshControl, name);
}

}  // namespace

void InstallEnvelopeGraphPresets()
{
    MEnvelopeEditorControl::SetPresetsMaker(&MakeEnvelopeGraphPresets);
}

