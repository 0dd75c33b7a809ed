/*
 * Holds one description per channel mode, indexed by mode number, so the order of entries is the
 * order of the mode values. Lookups clamp bad numbers to mode 0, and modes are stored and restored
 * by their storedName text.
 */
#include "plugin/MChannelModes.h"

#include "core/MString.h"

namespace {

const MChannelModeInfo kChannelModes[kChannelModeCount] = {
    {"Left + Right", "Left + Right", "L+R", 2, 2, "Default setting for stereo (or mono) processing."},
    {"Left", "Left", "L", 1, 2, "Processes the left channel only."},
    {"Right", "Right", "R", 1, 2, "Processes the right channel only."},
    {"Mono", "Mid", "M", 1, 2, "Processes mid content."},
    {"Stereo", "Side", "S", 1, 2, "Processes side content."},
    {"Mono + Stereo", "Mid + Side", "M+S", 2, 2, "Processes mid & side contents separately."},
    {"Left + Right (neg)", "Left + Right (neg)", "L+R-", 2, 2, "Processes both channels, but inverts the right one."},
    {"Left & zero Right", "Left & zero Right", "L (R0)", 1, 2, "Processes the left channel, silences right channel."},
    {"Right & zero Left", "Right & zero Left", "R (L0)", 1, 2, "Processes the right channel, silences left channel."},
    {"Mono & zero Stereo", "Mid & zero Side", "M (S0)", 1, 2, "Processes the mid channel, silences side channel."},
    {"Stereo & zero Mono", "Side & zero Mid", "S (M0)", 1, 2, "Processes the side channel, silences mid channel."},
    {"Surround", "Surround", "7.1", 8, 8, "Surround processing of up to 8 channels."},
};

}  // namespace

const MChannelModeInfo& GetChannelModeInfo(int32_t mode) noexcept
{
    // Any mode outside 0..kChannelModeCount - 1, negatives included, reads entry 0, so a stored
    // bad value can never index past the table.
    return kChannelModes[mode >= 0 && mode < kChannelModeCount ? mode : 0];
}

MString ChannelModeName(int32_t mode)
{
    return MString(GetChannelModeInfo(mode).storedName);
}

int32_t ChannelModeFromName(const MString& name)
{
    // An empty or unknown name gives Left + Right. Matching ignores case and the first matching
    // entry wins, so ChannelModeName's text always reads back as the same mode.
    if (name.IsEmpty())
        return kChannelModeLeftRight;
    for (int32_t mode = 0; mode < kChannelModeCount; ++mode) {
        if (MString::CompareNoCase(name, MString(kChannelModes[mode].storedName)) == 0)
            return mode;
    }
    return kChannelModeLeftRight;
}
