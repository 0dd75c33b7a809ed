#pragma once
// The surround settings window of the channel-mode menu: one check box per
// surround channel, bound to the plug-in's channel flag, with the channel's
// name in the 5.1, 6.1 and 7.1 layouts. A change prepares processing again
// at once; the window has no OK or Cancel. Main thread.

#include <cstdint>

#include "gui/MWindow.h"

class MAudioPlugin;
class MCheckBox;

class MSurroundSettingsWindow : public MWindow {
public:
    static constexpr int32_t kChannels = 8;

    explicit MSurroundSettingsWindow(MAudioPlugin& plugin);
    ~MSurroundSettingsWindow() override;

    // Channel 1 to 8.
    MCheckBox* GetChannelBox(int32_t channel) const { return fBoxes[channel - 1]; }
    // The name of a channel in a layout (0 5.1, 1 6.1, 2 7.1), or null.
    static const char* GetChannelName(int32_t layout, int32_t channel);

    void OnChannelEnabled(MOnNotifyParams* params);

private:
    MAudioPlugin& fPlugin;
    MCheckBox* fBoxes[kChannels] = {};
};

// Shows the window modally over the editor window until it is closed.
void RunSurroundSettingsWindow(MControl* owner, MAudioPlugin& plugin);
