#pragma once
// The plug-in settings window of the settings menu: online preset exchange
// (with "Exchange now!"), confirmations for destructive actions,
// sample-accurate event processing and the tablet mode. Every change takes
// effect at once; the boxes read their states when the window is built.
// Main thread.

#include <cstdint>

#include "core/MString.h"
#include "editor/MEditorMessages.h"
#include "gui/MWindow.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MButton;
class MCheckBox;
class MPresetManagerBase;
struct MOnClickParams;

class MPluginSettingsWindow : public MWindow, public MEditorMessages {
public:
    // The exchange endpoint's path on the maker's web host.
    static const char* const kExchangePath;

    // presets: the plug-in's own preset manager, or null (the exchange row
    // is then disabled); exchangeHost: the maker's web host.
    MPluginSettingsWindow(MAudioEffectPluginToAudioPluginAdapter& plugin, MPresetManagerBase* presets,
                          const MString& exchangeHost);
    ~MPluginSettingsWindow() override;

    MCheckBox* GetBox(const char* id) const;
    MButton* GetExchangeButton() const noexcept { return fExchangeNow; }
    MString GetExchangeAddress() const;

    void OnOnlinePresetExchange(MOnNotifyParams* params);
    void OnExchangeNow(MOnClickParams* params);
    void OnShowConfirmations(MOnNotifyParams* params);
    void OnSampleAccurateEvents(MOnNotifyParams* params);
    void OnTabletMode(MOnNotifyParams* params);

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MPresetManagerBase* fPresets;
    MString fExchangeHost;
    MCheckBox* fExchange = nullptr;
    MButton* fExchangeNow = nullptr;
    MCheckBox* fConfirmations = nullptr;
    MCheckBox* fSampleAccurate = nullptr;
    MCheckBox* fTablet = nullptr;
};
