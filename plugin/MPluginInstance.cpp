#include "plugin/MPluginInstance.h"

#include "core/MException.h"
#include "io/MModule.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

namespace {

// Hosts create and destroy instances on their main thread.
int32_t gInstanceCount = 0;

}  // namespace

void RaisePluginInstanceCount() noexcept
{
    ++gInstanceCount;
}

void LowerPluginInstanceCount() noexcept
{
    if (--gInstanceCount <= 0)
        ReleaseModuleInstance();
}

MVantrelAudioEffectPlugin* CreatePluginInstance(MPluginInterfaceFunction interface)
{
    auto* plugin = new MVantrelAudioEffectPlugin();
    const MEditorSize size{100, 100};
    plugin->Initialize("Kestrune", "Kestrune", "Kestrune", "Vantrel", interface, &size);
    if (!plugin->HasEffect()) {
        delete plugin;
        MThrow("Error creating plugin.");
    }
    plugin->fVersionText = "8.10";
    plugin->fVersionNumber = 0x080a00;
    plugin->fProductPage = "https://www.vantrel.com/kestrune";
    return plugin;
}

int32_t GetPluginInstanceCount() noexcept
{
    return gInstanceCount;
}

MPluginInstance::MPluginInstance(MPluginInterfaceFunction interface)
{
    EnsureModuleInstance();
    RaisePluginInstanceCount();
    try {
        fPlugin = CreatePluginInstance(interface);
    } catch (...) {
        LowerPluginInstanceCount();
        throw;
    }
}

MPluginInstance::~MPluginInstance()
{
    MEntryPoint("MPluginInstance::~MPluginInstance", [&] { delete fPlugin; });
    LowerPluginInstanceCount();
}
