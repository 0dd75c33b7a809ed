// The modulator set's presets come from the shared presets file, other users'
// exports and the clipboard: any preset must be read (or refused with
// MException) and leave settings in range that a block runs with finite
// output.
//
// Input: a "preset" element, plain or compressed.

#include "ModulationPresetFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MModulationEngineImpl& engine = ModulationPresetFuzzEngine();
    MPresetManagerT<MLFOsPresetBase>& manager = ModulatorSetPresetManager(engine);
    ModulationPresetFuzzApply(data, size, manager, *manager.GetOwner());
    return 0;
}
