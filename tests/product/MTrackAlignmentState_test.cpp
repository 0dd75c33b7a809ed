/*
 * Checks conversions and saved state of a single track: latency in seconds to samples, and the
 * tail from the requested delay and offset. It also covers the extra keys written and read back
 * through an XML item, group bypass being restored by a load, and latency shared across one group
 * with a change notification to each member.
 */
#include "product/MTrackAlignmentTrack.h"

#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TrackAlignmentState, LatencyIsTruncatedAndTheTailNeverNegative)
{
    struct Case {
        double rate, latency;
        int32_t samples;
    };
    // Latency is truncated: 48000 × 0.0104 = 499.2 gives 499. A zero rate gives 0 whatever the
    // latency.
    const Case cases[] = {{48000.0, 0.0104, 499}, {44100.0, 0.0, 0}, {96000.0, 0.1, 9600}, {0.0, 0.05, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MTrackAlignmentTrack::GetLatencySamples(c.rate, c.latency), c.samples) << c.latency;

    struct TailCase {
        int32_t requested, delay, tail;
    };
    // The tail is the requested delay plus the offset, held at zero: 12 − 20 gives 0, and 12 + 5
    // gives 17.
    const TailCase tails[] = {{12, -20, 0}, {12, 5, 17}, {0, 0, 0}};
    for (const TailCase& c : tails) {
        MTrackAlignmentTrack track;
        track.fRequestedDelay = c.requested;
        track.fDelayValue = c.delay;
        EXPECT_EQ(track.GetTailSamples(), c.tail) << c.requested << " " << c.delay;
    }
}

TEST(TrackAlignmentState, ExtraKeysRoundTripAndBypassIsTheGroups)
{
    MTrackAlignmentTrack saved, loaded, sameGroup;
    for (MTrackAlignmentTrack* track : {&saved, &loaded, &sameGroup})
        track->SetGroup(2);  // "C"
    saved.fRequestedDelay = 37;
    saved.fMainTrack = true;
    MTrackAlignmentGroups::SetGroupBypass(2, true);
    MXMLItem settings;
    saved.SaveExtraState(settings);
    EXPECT_EQ(settings.GetAttribute(MString("RequestedDelay"), MString()), MString("37"));
    EXPECT_EQ(settings.GetAttribute(MString("InvertPhase"), MString()), MString("0"));

    // Bypass is cleared before loading, so finding it on afterwards through sameGroup shows the
    // load set it for the whole group.
    MTrackAlignmentGroups::SetGroupBypass(2, false);
    loaded.LoadExtraState(settings);
    EXPECT_EQ(loaded.fRequestedDelay, 37);
    EXPECT_TRUE(loaded.fMainTrack);
    EXPECT_FALSE(loaded.fInvertPhase);
    EXPECT_TRUE(MTrackAlignmentGroups::GetGroupBypass(sameGroup.GetGroup()));

    // An item with no keys resets every value to its default, group bypass included.
    MXMLItem empty;
    loaded.fInvertPhase = true;
    loaded.LoadExtraState(empty);
    EXPECT_EQ(loaded.fRequestedDelay, 0);
    EXPECT_FALSE(loaded.fMainTrack);
    EXPECT_FALSE(loaded.fInvertPhase);
    EXPECT_FALSE(MTrackAlignmentGroups::GetGroupBypass(2));
}

// Registers in a group without InitTrack and records each parameter index it is told of.
class MNotifyingTrack : public MTrackAlignmentTrack {
public:
    explicit MNotifyingTrack(int32_t group)
    {
        SetGroup(group);
        Register();
    }
    ~MNotifyingTrack() override { Unregister(); }
    void NotifyParameterChange(int32_t index) override { notified.push_back(index); }
    std::vector<int32_t> notified;
};

TEST(TrackAlignmentState, LatencyIsSharedByTheGroupOnly)
{
    MNotifyingTrack b1(1), a(0), b2(1), b3(1);
    // Shared from the middle member: b1 and b3 take the value as well. Each member of group 1, b2
    // included, gets one notification of index 4, and a in group 0 gets none.
    b2.fLatencyValue = 0.02;
    b2.ShareLatency();
    for (MNotifyingTrack* track : {&b1, &b2, &b3}) {
        EXPECT_EQ(track->fLatencyValue, 0.02);
        EXPECT_EQ(track->notified, std::vector<int32_t>{4});
    }
    EXPECT_EQ(a.fLatencyValue, 0.0);
    EXPECT_TRUE(a.notified.empty());
}

}  // namespace
