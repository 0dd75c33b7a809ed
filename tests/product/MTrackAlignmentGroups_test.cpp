/*
 * Checks how registered tracks are grouped and stepped. A recording subclass registers itself on
 * construction and unregisters on destruction. It keeps a copy of each member list handed to
 * ProcessGroup, plus every added or removed notification. The tests feed positions through
 * SyncGroupBlock and compare the returned counter, the recorded steps and the member lists.
 * Counters are compared with their value at the start of each test, not with absolute numbers.
 */
#include "product/MTrackAlignmentTrack.h"

#include "core/MException.h"
#include "core/MString.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A track that notes its group steps and notifications instead of analysing.
class MRecordingTrack : public MTrackAlignmentTrack {
public:
    // The group is set before Register, and the track is initialised as one channel at 48 kHz. A
    // later change of fGroupValue takes effect on the next SyncGroupBlock, as the group-change
    // test shows.
    explicit MRecordingTrack(int32_t group)
    {
        fGroupValue = group;
        Register();
        InitTrack(1, 48000.0);
    }
    // Unregistering here is what sends InstanceRemoved to the instances still registered.
    ~MRecordingTrack() override { Unregister(); }

    // Copies the members in the order given, so a test can compare each step after the call
    // returns.
    void ProcessGroup(MTrackAlignmentTrack* const* members, int32_t count) override
    {
        steps.emplace_back(members, members + count);
    }
    void InstanceAdded(MTrackAlignmentTrack* instance) override { added.push_back(instance); }
    void InstanceRemoved(MTrackAlignmentTrack* instance, int32_t index) override
    {
        removed.push_back(instance);
        removedIndices.push_back(index);
    }

    std::vector<std::vector<MTrackAlignmentTrack*>> steps;
    std::vector<MTrackAlignmentTrack*> added, removed;
    std::vector<int32_t> removedIndices;
};

using Members = std::vector<MTrackAlignmentTrack*>;

TEST(TrackAlignmentGroups, OneInstanceRunsAStepAtEveryNewPosition)
{
    MRecordingTrack track(3);
    const int32_t start = MTrackAlignmentGroups::GetCounter(3);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&track, 0.0), start);
    EXPECT_TRUE(track.steps.empty());
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&track, 0.25), start + 1);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&track, 0.5), start + 2);
    ASSERT_EQ(track.steps.size(), 2u);
    EXPECT_EQ(track.steps[0], Members{&track});
}

// Whichever member reaches a new position first runs the step for the whole group. Here second
// leads at 0.5 and first leads at 1.0, so each records one step over both. The member that arrives
// later at the same position gets the raised counter without a step.
TEST(TrackAlignmentGroups, FirstMemberAtANewPositionClosesTheCycleOverBoth)
{
    MRecordingTrack first(0), second(0);
    const int32_t start = MTrackAlignmentGroups::GetCounter(0);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&first, 0.0), start);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&second, 0.0), start);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&second, 0.5), start + 1);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&first, 0.5), start + 1);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&first, 1.0), start + 2);
    EXPECT_EQ(MTrackAlignmentGroups::SyncGroupBlock(&second, 1.0), start + 2);
    ASSERT_EQ(second.steps.size(), 1u);
    EXPECT_EQ(second.steps[0], (Members{&first, &second}));
    ASSERT_EQ(first.steps.size(), 1u);
    EXPECT_EQ(first.steps[0], (Members{&first, &second}));
}

TEST(TrackAlignmentGroups, NearlyEqualAndRepeatedPositionsRunNoStep)
{
    struct Case {
        double second;
        bool step;
    };
    // A move of 0.000005 either way counts as the same position. A move of 0.00002 ahead counts as
    // new, and going back to -1.0 is a new position too.
    const Case cases[] = {{1.0, false}, {1.000005, false}, {0.999995, false}, {1.00002, true}, {-1.0, true}};
    for (const Case& c : cases) {
        MRecordingTrack track(4);
        MTrackAlignmentGroups::SyncGroupBlock(&track, 1.0);
        // A stopped transport repeats the position: never a step.
        for (int i = 0; i < 3; ++i)
            MTrackAlignmentGroups::SyncGroupBlock(&track, 1.0);
        MTrackAlignmentGroups::SyncGroupBlock(&track, c.second);
        EXPECT_EQ(track.steps.size(), c.step ? 1u : 0u) << c.second;
    }
}

// Groups 0 and 1 are interleaved in registration, yet GetGroupMembers lists only the group asked
// for, in registration order. Of the three positions the first only marks, so each group runs two
// steps.
TEST(TrackAlignmentGroups, GroupsNeverSeeEachOther)
{
    MRecordingTrack a1(0), b1(1), a2(0), b2(1);
    Members aMembers, bMembers;
    MTrackAlignmentGroups::GetGroupMembers(&a2, aMembers);
    MTrackAlignmentGroups::GetGroupMembers(&b1, bMembers);
    EXPECT_EQ(aMembers, (Members{&a1, &a2}));
    EXPECT_EQ(bMembers, (Members{&b1, &b2}));
    for (double position : {0.0, 1.0, 2.0})
        for (MRecordingTrack* track : {&a1, &b1, &a2, &b2})
            MTrackAlignmentGroups::SyncGroupBlock(track, position);
    for (MRecordingTrack* track : {&a1, &b1, &a2, &b2})
        for (const Members& step : track->steps)
            for (MTrackAlignmentTrack* member : step)
                EXPECT_EQ(member->GetGroup(), track->GetGroup());
    EXPECT_EQ(a1.steps.size() + a2.steps.size(), 2u);
    EXPECT_EQ(b1.steps.size() + b2.steps.size(), 2u);
}

TEST(TrackAlignmentGroups, ChangingGroupMovesTheInstanceFromItsNextBlock)
{
    MRecordingTrack stays(5), moves(5), other(6);
    MTrackAlignmentGroups::SyncGroupBlock(&stays, 0.0);
    MTrackAlignmentGroups::SyncGroupBlock(&moves, 0.0);
    MTrackAlignmentGroups::SyncGroupBlock(&other, 0.0);
    moves.fGroupValue = 6;
    MTrackAlignmentGroups::SyncGroupBlock(&moves, 1.0);
    MTrackAlignmentGroups::SyncGroupBlock(&stays, 1.0);
    MTrackAlignmentGroups::SyncGroupBlock(&other, 1.0);
    MTrackAlignmentGroups::SyncGroupBlock(&other, 2.0);
    MTrackAlignmentGroups::SyncGroupBlock(&stays, 2.0);
    ASSERT_EQ(other.steps.size(), 1u);
    EXPECT_EQ(other.steps[0], (Members{&moves, &other}));
    ASSERT_EQ(stays.steps.size(), 2u);
    EXPECT_EQ(stays.steps[0], Members{&stays});
    EXPECT_EQ(stays.steps[1], Members{&stays});
}

// Only instances already registered hear of a new one. When second goes, first hears the index
// before + 1, the slot second took at registration, and the count drops back by one.
TEST(TrackAlignmentGroups, RegistrationNotifiesEarlierAndRemainingInstances)
{
    const int32_t before = MTrackAlignmentGroups::GetInstanceCount();
    MRecordingTrack first(7);
    {
        MRecordingTrack second(7);
        EXPECT_EQ(first.added, Members{&second});
        EXPECT_TRUE(second.added.empty());
        EXPECT_EQ(MTrackAlignmentGroups::GetInstanceCount(), before + 2);
    }
    ASSERT_EQ(first.removed.size(), 1u);
    EXPECT_EQ(first.removedIndices[0], before + 1);
    EXPECT_EQ(MTrackAlignmentGroups::GetInstanceCount(), before + 1);
}

std::vector<MString> gReports;
// Collects debug reports so the test can count them.
void NoteReport(const MString& text)
{
    gReports.push_back(text);
}

TEST(TrackAlignmentGroups, RemovingAnUnknownInstanceThrowsButADestructorOnlyReports)
{
    // Never registered, so the groups don't know it.
    MTrackAlignmentTrack stranger;
    try {
        MTrackAlignmentGroups::UnregisterInstance(&stranger);
        FAIL() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), MString("Trying to remove an nonexistent plugin."));
    }
    gReports.clear();
    // The previous hook is put back afterwards, so reports outside this test go where they went
    // before.
    MDebugReportHook previous = SetDebugReportHook(NoteReport);
    {
        auto track = std::make_unique<MTrackAlignmentTrack>();
        track->Register();
        // Removed here, so the destructor's own Unregister finds nothing and reports once instead
        // of throwing.
        MTrackAlignmentGroups::UnregisterInstance(track.get());
        EXPECT_NO_THROW(track.reset());
    }
    SetDebugReportHook(previous);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_EQ(gReports[0], MString("Trying to remove an nonexistent plugin."));
}

}  // namespace
