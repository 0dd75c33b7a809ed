#pragma once
// The plug-in preset manager's smart randomizer as the bridge's random
// settings use it. Picking presets and mixing them reads the presets file,
// so it runs before the bridge locks the plug-in: the host's blocks pass
// through only while the mixed settings are loaded.

#include <cstdint>

class MXMLItem;

class MSmartRandomizer {
public:
    virtual ~MSmartRandomizer() = default;
    // Main thread, no plug-in lock held: mixes presets of the "Randomizer"
    // folders into settings (an empty "settings" element it fills). Answers
    // the odds N of the pool (0 when there is nothing to mix; settings then
    // stay empty).
    virtual int32_t MixRandomSettings(MXMLItem& settings) = 0;
    // Under the plug-in's locks, after the mixed settings were loaded.
    virtual void SettingsLoaded() {}
};
