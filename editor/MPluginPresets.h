#pragma once
// The plug-in's own presets: the preset core's manager bound to the bridge,
// whose SavePreset and LoadPreset are its port (the preset windows of the
// plug-in come later and use the manager as it is).

#include <memory>

#include "core/MString.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MPresetManagerBase;

class MPluginPresets {
public:
    // Binds the manager to the plug-in under the plug-in's preset name.
    explicit MPluginPresets(MAudioEffectPluginToAudioPluginAdapter& plugin);
    ~MPluginPresets();
    MPluginPresets(const MPluginPresets&) = delete;
    MPluginPresets& operator=(const MPluginPresets&) = delete;

    MPresetManagerBase& GetManager();
    // The window the manager's windows and refreshes go to (the open
    // editor's), or null.
    void SetOwnerWindow(MControl* window);
    const MString& GetName() const;
    // A new preset with the plug-in's settings; false when nothing was added.
    bool AddPreset(const MString& name);
    // The first preset of that name gives the plug-in its settings; false
    // when there is none or the plug-in took nothing.
    bool ApplyPreset(const MString& name);

private:
    struct Manager;
    std::unique_ptr<Manager> fManager;
};
