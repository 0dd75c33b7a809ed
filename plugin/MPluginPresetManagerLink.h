#pragma once
// The plug-in's own preset manager as the plug-in object sees it. The
// manager lives in the preset library, which the plug-in library does not
// link: the editor library registers one maker for the process, and each
// plug-in object makes its manager with it in its constructor. Without a
// maker the plug-in has no presets. Main thread only.

#include <cstdint>
#include <memory>

#include "core/MString.h"
#include "plugin/MSmartRandomizer.h"

class MAudioEffectPluginToAudioPluginAdapter;

class MPluginPresetManagerLink : public MSmartRandomizer {
public:
    // The presets file's name prefix and the window the manager's windows
    // and refreshes go to (an MControl, or null). The same name keeps the
    // document and the current preset.
    virtual void Setup(const MString& name, void* ownerWindow) = 0;
    // The owner window goes (the editor closes): the name stays.
    virtual void ForgetOwnerWindow() = 0;
    // The preset before (-1) or after (+1) the current one; the open
    // editor's window, or none, is the parent of what the step shows.
    virtual void LoadNeighbourPreset(int32_t step) = 0;
    // The preset at the program number (at most the last) of the top-level
    // folder of that name, made when missing; randomizer folders left out.
    // False when the folder holds no preset.
    virtual bool LoadProgram(const MString& folder, int32_t program) = 0;
    // The presets button shows the current preset's name, or "Presets".
    virtual void UpdateCaptionButton() = 0;
    virtual void SetExchangeAddress(const MString& address) = 0;
    virtual const MString& GetExchangeAddress() const = 0;
};

using MPluginPresetManagerMaker = std::unique_ptr<MPluginPresetManagerLink> (*)(
    MAudioEffectPluginToAudioPluginAdapter& plugin);

MPluginPresetManagerMaker MGetPluginPresetManagerMaker() noexcept;
// Null removes the maker; plug-in objects made before keep their manager.
void MSetPluginPresetManagerMaker(MPluginPresetManagerMaker maker) noexcept;
