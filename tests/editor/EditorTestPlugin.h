#pragma once
// The product's plug-in as the editor tests use it: stereo at 44.1 kHz,
// prepared for processing, with the main editor installed as the builder.

#include <memory>

#include "editor/MMainEditor.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"

namespace editor_test {

inline std::unique_ptr<MVantrelAudioEffectPlugin> MakePreparedKestrune()
{
    MInstallMainEditor();
    MInstallTrackAlignmentEditor();
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin =
        CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
    plugin->SetChannels(2, 2);
    plugin->SetSampleRate(44100.0);
    plugin->InitProcessing();
    return plugin;
}

}  // namespace editor_test
