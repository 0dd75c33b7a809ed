#pragma once
// The owner through which an effect's host is loaded.

#include <cstdint>

#include "core/MObject.h"
#include "core/MString.h"
#include "plugin/MPluginArguments.h"

class MAudioEffectPluginHost;

// The owner through which hosts are loaded; lives only around Load.
class MPluginSystem : public MObject {
public:
    enum Result : int32_t {
        kLoaded = 0,
        kNoInterface = 4,
        kNotCreated = 5,
        kNoDescription = 6,
    };

    // Loads the effect of the interface function into a new host (the
    // caller owns it). A failed load leaves *host null and no effect alive.
    int32_t Load(const MString& moduleName, MPluginInterfaceFunction interface, MAudioEffectPluginHost** host);
};
