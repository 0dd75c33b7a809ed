// Stored state and host reports of a track (main thread).
#include "product/MTrackAlignmentTrack.h"

#include "io/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t MTrackAlignmentTrack::GetLatencySamples(double sampleRate, double latencySeconds)
{
    const double samples = sampleRate * latencySeconds;
    if (!std::isfinite(samples))
        return 0;
    // For example, 48000 Hz x 0.0125 s gives 600. A non-finite product gives 0, and the clamp
    // sends a negative one to 0 and a huge one to INT32_MAX before the cast truncates.
    return static_cast<int32_t>(std::clamp(samples, 0.0, 2147483647.0));
}

void MTrackAlignmentTrack::ShareLatency()
{
    // The index of the Latency declaration.
    constexpr int32_t kLatencyIndex = 4;
    const double latency = GetLatencyValue();
    std::vector<MTrackAlignmentTrack*> members;
    GetGroupMembers(this, members);
    // The members are gathered before the global lock is taken, and each one gets the value and
    // tells its host while the lock is held.
    MLockGuard global(GetGlobalLock());
    for (MTrackAlignmentTrack* member : members) {
        member->SetLatencyValue(latency);
        member->NotifyParameterChange(kLatencyIndex);
    }
}

void MTrackAlignmentTrack::SaveExtraState(MXMLItem& settings) const
{
    settings.SetAttribute(MString("RequestedDelay"), static_cast<int>(fRequestedDelay.load()));
    settings.SetAttribute(MString("MainTrack"), fMainTrack.load() ? 1 : 0);
    settings.SetAttribute(MString("InvertPhase"), fInvertPhase.load() ? 1 : 0);
    // The bypass is the group's flag, so it is read through the group rather than from this track.
    settings.SetAttribute(MString("GroupBypass"), MTrackAlignmentGroups::GetGroupBypass(GetGroup()) ? 1 : 0);
}

namespace {
int64_t ReadInteger(MXMLItem& settings, const char* key)
{
    if (!settings.HasAttribute(MString(key)))
        return 0;
    // A missing key gives 0, and any other value is parsed in base 10.
    return settings.GetCachedAttribute().ToInteger(10);
}
}  // namespace

void MTrackAlignmentTrack::LoadExtraState(MXMLItem& settings)
{
    const int64_t requested = ReadInteger(settings, "RequestedDelay");
    // The clamp to ±kMaxStoredDelay keeps a stored value from having the audio thread grow a delay
    // line without bound.
    fRequestedDelay.store(static_cast<int32_t>(std::clamp<int64_t>(requested, -kMaxStoredDelay, kMaxStoredDelay)));
    fMainTrack.store(ReadInteger(settings, "MainTrack") != 0);
    fInvertPhase.store(ReadInteger(settings, "InvertPhase") != 0);
    // Loading any member sets the flag for its whole group, and the last member loaded wins.
    MTrackAlignmentGroups::SetGroupBypass(GetGroup(), ReadInteger(settings, "GroupBypass") != 0);
    UpdateLog();
}
