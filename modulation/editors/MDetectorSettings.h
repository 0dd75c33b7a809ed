#pragma once
// The level detection of a modulator as its editor pages reach it: the
// side-chain check box of the Follower, Envelope and Pitch pages, the
// follower update that brings new dynamics to the running detector, and the
// one advanced detector settings window the editor holds. Main thread.

#include <memory>

#include "core/MEvent.h"
#include "gui/MWindow.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MCaptionButton;
class MCheckBox;
class MControl;
class MEqualizerBase;
class MLFO;

// Whether the plug-in reads a side-chain input (a second input bus).
bool HasSideChainInput(MAudioEffectPluginToAudioPluginAdapter& plugin);
// The "SideChain" check box over the modulator's side-chain byte, in a new
// top layout of the page; none when the plug-in has no side-chain input.
MCheckBox* AddSideChainCheckBox(MAudioEffectPluginToAudioPluginAdapter& plugin, MLFO& modulator, MControl& page);

// The level detector's advanced settings, edited in place: the signal level
// detector's switches, the attack and release shapes, and the side-chain
// equaliser's switch. Every change raises the window's OnChange. The caller
// owns the window.
class MDetectorSettingsWindow : public MWindow {
public:
    MDetectorSettingsWindow(MLFO& modulator, const MString& title, const MString& id);
    ~MDetectorSettingsWindow() override;

    void OnControlChanged(MOnNotifyParams* params);
    void OnEqualizerEnableClicked(MOnItemParams<MCaptionButton*>* params);

    static constexpr int32_t kSwitches = 4;
    static constexpr int32_t kShapeEditorSize = 200;
    static constexpr int32_t kEqualizerEditorSize = 300;
    // The graphs' level labels' column holds "-24 dB" and "100%" with their
    // borders.
    static constexpr int32_t kLevelLabelColumn = 46;

    // The side chain's equaliser editor, or null without one.
    MControl* GetEqualizerEditor() const { return fEqualizerEditor; }

private:
    MEqualizerBase& fEqualizer;
    MControl* fEqualizerEditor = nullptr;
    // The detector's switches and the check boxes' bytes over them.
    bool* fSwitches[kSwitches] = {};
    uint8_t fStates[kSwitches] = {};
};

class MModulatorDetection : public MEventTarget {
public:
    // The window is the advanced window's owner.
    MModulatorDetection(MAudioEffectPluginToAudioPluginAdapter& plugin, MLFO& modulator, MControl* window)
        : fPlugin(plugin), fModulator(modulator), fWindow(window)
    {
    }
    ~MModulatorDetection() override;
    // The follower update: the editor lock, then the processing lock, then
    // the modulator's follower rebuilt from its records.
    void OnFollowerDynamicsChanged(MOnNotifyParams* params = nullptr);
    // Opens a new advanced window in place of the held one.
    void OnAdvancedDetectorSettings(MOnClickParams* params = nullptr);

    MDetectorSettingsWindow* GetAdvancedWindow() const { return fAdvanced.get(); }

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MLFO& fModulator;
    MControl* fWindow;
    std::unique_ptr<MDetectorSettingsWindow> fAdvanced;
};
