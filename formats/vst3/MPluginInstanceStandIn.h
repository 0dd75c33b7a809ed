// Stands in for the instance creation of the effect bridge until the bridge and the product exist: the process-wide instance count with its module release, and CreatePluginInstance over a pass-through effect (a level, a phase switch, MIDI notes echoed) instead of the maker's plug-in class.
#pragma once

#include <cstdint>

class MAudioPlugin;

// A new plug-in object, owned by the calling adapter. Throws on failure.
MAudioPlugin* CreatePluginInstance();

// The count of format adapters that exist (main thread only). Adding
// makes sure the library module exists; removing releases it when the
// count reaches 0 or below.
void MAddPluginInstance();
void MRemovePluginInstance() noexcept;
int32_t MGetPluginInstanceCount() noexcept;
