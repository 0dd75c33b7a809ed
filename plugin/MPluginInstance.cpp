#include "plugin/MPluginInstance.h"

#include <atomic>

#include "core/MException.h"
#include "io/MModule.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

namespace {

// Hosts create and destroy instances on their main thread; the atomics only
// keep test hosts that create from several threads honest.
std::atomic<int32_t> gInstanceCount{0};
std::atomic<MPluginInterfaceFunction> gInterface{nullptr};

}  // namespace

MPluginInterfaceFunction SetPluginInterface(MPluginInterfaceFunction interface) noexcept
{
    return gInterface.exchange(interface);
}

MPluginInterfaceFunction GetPluginInterface() noexcept
{
    return gInterface.load();
}

void RaisePluginInstanceCount() noexcept
{
    ++gInstanceCount;
}

void LowerPluginInstanceCount() noexcept
{
    if (--gInstanceCount <= 0)
        ReleaseModuleInstance();
}

int32_t GetPluginInstanceCount() noexcept
{
    return gInstanceCount.load();
}

MVantrelAudioEffectPlugin* CreatePluginInstance(MPluginInterfaceFunction interface)
{
    if (interface == nullptr)
        MThrow("Error creating plugin.");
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

MVantrelAudioEffectPlugin* CreatePluginInstance()
{
    return CreatePluginInstance(GetPluginInterface());
}

void ReleasePluginInstance(MAudioPlugin*& plugin, bool& countRaised, const char* destructorName) noexcept
{
    try {
        delete plugin;
        plugin = nullptr;
        if (countRaised)
            LowerPluginInstanceCount();
        countRaised = false;
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException(destructorName);
    }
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

MPluginInstance::MPluginInstance() : MPluginInstance(GetPluginInterface()) {}

MPluginInstance::~MPluginInstance()
{
    MEntryPoint("MPluginInstance::~MPluginInstance", [&] { delete fPlugin; });
    LowerPluginInstanceCount();
}
