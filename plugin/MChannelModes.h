#pragma once

#include <cstdint>

class MString;

// The channel modes: how a stereo pair (or up to 8 surround channels) is
// arranged before the effect processes it.
enum MChannelMode : int32_t {
    kChannelModeLeftRight = 0,
    kChannelModeLeft = 1,
    kChannelModeRight = 2,
    kChannelModeMid = 3,
    kChannelModeSide = 4,
    kChannelModeMidSide = 5,
    kChannelModeLeftRightNegated = 6,
    kChannelModeLeftZeroRight = 7,
    kChannelModeRightZeroLeft = 8,
    kChannelModeMidZeroSide = 9,
    kChannelModeSideZeroMid = 10,
    kChannelModeSurround = 11,
    kChannelModeCount = 12,
};

struct MChannelModeInfo {
    const char* storedName;  // in stored state
    const char* menuName;
    const char* shortName;
    int32_t effectLimit;     // channels the effect processes
    int32_t hostLimit;       // host channels per bus
    const char* description;
};

// The mode's names and limits; a mode outside 0..11 answers mode 0's.
const MChannelModeInfo& GetChannelModeInfo(int32_t mode) noexcept;

// The name a mode is stored under; the index must be 0..11.
MString ChannelModeName(int32_t mode);
// The mode of a stored name, compared without regard to case; 0 for an empty
// or unknown name.
int32_t ChannelModeFromName(const MString& name);
