#pragma once
// Instance creation shared by every host format: the product interface
// function the library creates its effects with, the process-wide instance
// count and the library module's life. The first instance starts the
// module, the last one to go ends it.

#include <cstdint>

#include "plugin/MPluginArguments.h"

class MAudioPlugin;
class MVantrelAudioEffectPlugin;

// The product interface function of this library. The library that links
// the product installs it at its entry, before any instance is made (tests
// install their own effects). Returns the previous one.
MPluginInterfaceFunction SetPluginInterface(MPluginInterfaceFunction interface) noexcept;
MPluginInterfaceFunction GetPluginInterface() noexcept;

// Builds and initialises the plug-in object over the effect that the
// interface function makes. Throws "Error creating plugin." when the effect
// does not load: there is never a plug-in object without its effect.
MVantrelAudioEffectPlugin* CreatePluginInstance(MPluginInterfaceFunction interface);
// The same over the installed interface function; none installed fails the same way.
MVantrelAudioEffectPlugin* CreatePluginInstance();

// Adapters that exist in this process, whatever their format.
int32_t GetPluginInstanceCount() noexcept;
// For adapters that own their plug-in object themselves: one count from
// creation to destruction. Lowering it to 0 ends the library module.
void RaisePluginInstanceCount() noexcept;
void LowerPluginInstanceCount() noexcept;

// An adapter's release: deletes the plug-in object, then gives back the
// count when the adapter raised it. A failure is reported under the
// destructor's name and leaves the count as it is.
void ReleasePluginInstance(MAudioPlugin*& plugin, bool& countRaised, const char* destructorName) noexcept;

// What an adapter can hold instead: one instance count and its plug-in
// object from creation to destruction. A failed creation gives the count back.
class MPluginInstance {
public:
    explicit MPluginInstance(MPluginInterfaceFunction interface);
    // Over the installed interface function.
    MPluginInstance();
    ~MPluginInstance();
    MPluginInstance(const MPluginInstance&) = delete;
    MPluginInstance& operator=(const MPluginInstance&) = delete;

    MVantrelAudioEffectPlugin& GetPlugin() const noexcept { return *fPlugin; }

private:
    MVantrelAudioEffectPlugin* fPlugin = nullptr;
};
