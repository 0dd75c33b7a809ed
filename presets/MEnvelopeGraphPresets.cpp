#include "presets/MEnvelopeGraphPresets.h"

MEnvelopeGraphPresetManager::MEnvelopeGraphPresetManager(MEnvelopeGraph& graph, MControl& refreshControl,
                                                         const MString& name)
{
    fManager.Initialize(&graph, name, &refreshControl);
    fManager.CreatePresetBar(&refreshControl, 1);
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
