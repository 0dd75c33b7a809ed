#pragma once
// Instance creation shared by every host format: the process-wide instance
// count and the library module's life. The first instance starts the
// module, the last one to go ends it.

#include <cstdint>

#include "plugin/MPluginSystem.h"

class MVantrelAudioEffectPlugin;

// Builds and initialises the plug-in object over the effect that the
// interface function makes. Throws "Error creating plugin." when the effect
// does not load: there is never a plug-in object without its effect.
MVantrelAudioEffectPlugin* CreatePluginInstance(MPluginInterfaceFunction interface);

// Adapters that exist in this process.
int32_t GetPluginInstanceCount() noexcept;
// For adapters that own their plug-in object themselves: one count from
// creation to destruction. Lowering it to 0 ends the library module.
void RaisePluginInstanceCount() noexcept;
void LowerPluginInstanceCount() noexcept;

// What every format adapter holds: one instance count and its plug-in object
// from creation to destruction. A failed creation gives the count back.
class MPluginInstance {
public:
    explicit MPluginInstance(MPluginInterfaceFunction interface);
    ~MPluginInstance();
    MPluginInstance(const MPluginInstance&) = delete;
    MPluginInstance& operator=(const MPluginInstance&) = delete;

    MVantrelAudioEffectPlugin& GetPlugin() const noexcept { return *fPlugin; }

private:
    MVantrelAudioEffectPlugin* fPlugin = nullptr;
};
