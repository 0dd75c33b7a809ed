#pragma once
// The editor's face of the plug-in's own presets: the plug-in object's
// preset manager (made by its constructor once InstallPluginPresets ran),
// or, for a plug-in made without one, a manager of the editor's own bound
// to the same hooks.

#include <memory>

#include "core/MString.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MDocumentationContext;
class MPluginPresetManager;
class MPresetManagerBase;

// Every plug-in object made afterwards has its preset manager, whose steps
// and windows go to the open editor's window; the special parameters'
// random draws use their objects' presets.
void InstallPluginPresets() noexcept;

// The documentation's "Preset selector": the preset window of the plug-in's
// presets, built over the editor window, written as a sub-window and
// destroyed again. Nothing for a plug-in without presets.
void WritePresetSelectorDocumentation(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* editorWindow,
                                      MDocumentationContext& context);

class MPluginPresets {
public:
    // The plug-in's manager; a manager of its own when the plug-in has none.
    // The manager is set up under the plug-in's preset name.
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
    std::unique_ptr<MPluginPresetManager> fOwn;
    MPluginPresetManager* fManager;
};
