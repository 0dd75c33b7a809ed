#pragma once
// Instance creation shared by every host format: the product this library
// carries (its interface function and its description), the process-wide
// instance count and the library module's life. The first instance starts
// the module, the last one to go ends it.

#include <cstdint>
#include <memory>

#include "plugin/MPluginArguments.h"

class MAudioPlugin;
class MVantrelAudioEffectPlugin;
struct MProductDescription;

// The product of this library: the library that links it installs both at
// its entry, before any instance is made (tests install their own). Each
// setter returns what was installed before.
MPluginInterfaceFunction SetPluginInterface(MPluginInterfaceFunction interface) noexcept;
MPluginInterfaceFunction GetPluginInterface() noexcept;
const MProductDescription* SetProductDescription(const MProductDescription* description) noexcept;
const MProductDescription* GetProductDescription() noexcept;

// Builds and initialises the plug-in object over the effect that the
// interface function makes, with the product's identity. Throws "Error
// creating plugin." when there is no product or the effect does not load:
// there is never a plug-in object without its effect and its identity.
std::unique_ptr<MVantrelAudioEffectPlugin> CreatePluginInstance(MPluginInterfaceFunction interface,
                                                                 const MProductDescription* description);
// The same over the installed product.
std::unique_ptr<MVantrelAudioEffectPlugin> CreatePluginInstance();

// Adapters that exist in this process, whatever their format.
int32_t GetPluginInstanceCount() noexcept;

// One plug-in object and the one instance count held for it, from creation
// to release: what a format adapter owns. Lowering the count to 0 ends the
// library module. Where instances hold the GUI driver's message thread (a
// plug-in library inside a host), each holds it as long; making and ending
// run under the GUI lock, so no pump of that thread meets them halfway.
class MPluginInstance {
public:
    // The creation path of every format: the library module, one count,
    // then the plug-in object over the installed product. A failure gives
    // the count back (the last one ends the module again) and throws.
    static MPluginInstance Create();
    static MPluginInstance Create(MPluginInterfaceFunction interface, const MProductDescription* description);
    // An object made elsewhere (a test's plug-in object): one count is
    // raised for it. Null gives an empty instance.
    static MPluginInstance Adopt(MAudioPlugin* plugin) noexcept;

    MPluginInstance() noexcept = default;
    MPluginInstance(MPluginInstance&& other) noexcept;
    MPluginInstance& operator=(MPluginInstance&& other) noexcept;
    ~MPluginInstance();

    MAudioPlugin* Get() const noexcept { return fPlugin; }

    // Deletes the plug-in object, then gives the count back. A failure is
    // reported under the holder's name and keeps the count: a module that
    // may still be in use is not ended.
    void Release(const char* holderName) noexcept;

private:
    MAudioPlugin* fPlugin = nullptr;
    bool fCounted = false;
    // A hold on the GUI driver's message thread (MGUIDriver).
    bool fHoldsThread = false;
};
