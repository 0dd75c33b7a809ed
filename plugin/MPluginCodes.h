#pragma once
// The numbers of the road between the plug-in object and an effect, named
// once: the codes an effect's interface function takes, the codes its host
// callback takes, and the kinds a host parameter reports.

#include <cstdint>

// Codes of the effect's interface function (MPlugin::Dispatch and
// MAudioEffectPlugin::Dispatch). 8 is answered by the interface function
// itself: it gives the object (creating one for a null object).
namespace MPluginCode {
enum : int64_t {
    kSetHost = 0,
    kRelease = 1,
    kGetDescription = 2,
    kInitialize = 3,
    kParameterChanged = 4,
    kSetEditor = 5,
    kClearEditor = 6,
    kUpdateGroupPresetButtons = 7,
    kGetObject = 8,
    kSaveParameters = 11,
    kLoadParameters = 12,
    kCode13 = 13,
    kCode14 = 14,
    kRandomizeParameters = 15,
    kCommand = 20,
    // The processing codes of the audio layer.
    kInitProcessing = 100,
    kProcess = 101,
    kQuery102 = 102,
    kGetLatency = 103,
    kNotify104 = 104,
    kGetTailSize = 105,
    kProcessUpdate = 106,
};
}  // namespace MPluginCode

// Codes of the host callback (MPluginHost::HostDispatch): 0 asks the host,
// 1 to 7 reach the handlers a host installs.
namespace MPluginHostCode {
enum : int64_t {
    kQuery = 0,
    kHandler1 = 1,
    kParameterGroupLoaded = 2,
    kParameterChanged = 3,
    kDestroyTemporaryAdapters = 4,
    kRebuildParameters = 5,
    kUpdateParameterEditors = 6,
    kUpdateBlockLimit = 7,
};
}  // namespace MPluginHostCode

// What MAudioPlugin::GetParameterType answers for a host parameter.
namespace MParameterKind {
enum : int32_t {
    kContinuous = 1,
    kInteger = 2,
    kEnumeration = 3,
    kOnOff = 4,
};
}  // namespace MParameterKind
