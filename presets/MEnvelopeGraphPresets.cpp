#include "presets/MEnvelopeGraphPresets.h"

MEnvelopeGraphPresetManager::MEnvelopeGraphPresetManager(MEnvelopeGraph& graph, MControl& refreshControl)
{
    fManager.Initialize(&graph, "menvelope", &refreshControl);
    fManager.CreatePresetBar(&refreshControl, 1);
}

namespace {

std::unique_ptr<MEnvelopeGraphPresets> MakeEnvelopeGraphPresets(MEnvelopeGraph& graph, MControl& refreshControl)
{
    return std::make_unique<MEnvelopeGraphPresetManager>(graph, refreshControl);
}

}  // namespace

void InstallEnvelopeGraphPresets()
{
    MEnvelopeEditorControl::SetPresetsMaker(&MakeEnvelopeGraphPresets);
}
