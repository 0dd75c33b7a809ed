/*
 * Tests the per-class registry that MAudioEffectMultiPlugin keeps for MProbe: how SyncGroupBlock
 * opens and closes each group's cycles and returns its counter, how members are listed and moved
 * between groups, the add and remove notices, and the error for an unknown removal. Each MProbe
 * stores the member names of every group step in the instance whose block ran it. The cycle test
 * replays tables of blocks against those records. Because the registry outlives the probes,
 * counters are read before each case and expectations are taken relative to them.
 */
#include "plugin/MAudioEffectMultiPlugin.h"

#include "core/MException.h"
#include "core/MString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An instance that notes its group steps and notifications. Its class has a
// registry of its own, apart from every effect's.
class MProbe : public MAudioEffectMultiPlugin<MProbe> {
public:
    // The group is set first, then the instance is registered, then a cycle is started.
    MProbe(const char* name, int32_t group) : fName(name)
    {
        SetGroup(group);
        Register();
        StartNewCycle();
    }
    ~MProbe() override { Unregister(); }

    // Runs with the global lock held, which the first check asserts. It joins the members' names
    // with spaces in the order the registry passes them, so "a1 a2" lists registration order.
    // Returning true lets the step go on to RunGroupStep.
    bool PrepareGroupStep(MProbe* const* members, int32_t count, int32_t /*counter*/, const MSynchronizerGuard& global)
    {
        EXPECT_TRUE(global.Holds(GetGlobalLock()));
        std::string names;
        for (int32_t i = 0; i < count; ++i)
            names += (i ? " " : "") + members[i]->fName;
        steps.push_back(names);
        return true;
    }
    // The work part of the step, where the lock count must be zero and every member must report
    // that it is in the step.
    void RunGroupStep(MProbe* const* members, int32_t count)
    {
        // No thread holds the lock through the step's work.
        EXPECT_EQ(GetGlobalLock().GetLockCount(), 0);
        for (int32_t i = 0; i < count; ++i)
            EXPECT_TRUE(members[i]->IsInGroupStep());
    }
    void InstanceAdded(MProbe* instance) { added.push_back(instance); }
    // The index is the removed instance's place in registration order, so the second of two
    // instances is reported as 1.
    void InstanceRemoved(MProbe* instance, int32_t index)
    {
        removed.push_back(instance);
        removedIndices.push_back(index);
    }

    std::string fName;
    std::vector<std::string> steps;
    std::vector<MProbe*> added, removed;
    std::vector<int32_t> removedIndices;
};

using Registry = MAudioEffectMultiPlugin<MProbe>;

// Two members in each of two groups, registered in the order a1, b1, a2, b2.
struct Call {
    const char* probe;
    double position;
    int32_t counter;   // returned, counted from the group's counter before the case
    const char* step;  // the members of the step this call ran, "-" for none
};
struct CycleCase {
    const char* name;
    std::vector<Call> calls;
};

// Worked reading of the third case: 1.000005 and 0.999995 lie within 0.00001 of 1.0 and run
// nothing. 1.00002 is past the tolerance, so it steps and returns +1. A jump back to -1.0 is a new
// position too, so it returns +2.
const CycleCase cycleCases[] = {
    {"the first block only opens the cycle; every later new position runs a step",
     {{"a1", 0.0, 0, "-"}, {"a1", 0.25, 1, "a1"}, {"a1", 0.5, 2, "a1"}}},
    {"the first member at a new position closes the cycle over both; the other only joins",
     {{"a1", 0.0, 0, "-"}, {"a2", 0.0, 0, "-"}, {"a2", 0.5, 1, "a1 a2"}, {"a1", 0.5, 1, "-"},
      {"a1", 1.0, 2, "a1 a2"}, {"a2", 1.0, 2, "-"}}},
    {"a stopped transport and positions within 0.00001 run no step",
     {{"a1", 1.0, 0, "-"}, {"a1", 1.0, 0, "-"}, {"a1", 1.000005, 0, "-"}, {"a1", 0.999995, 0, "-"},
      {"a1", 1.00002, 1, "a1"}, {"a1", -1.0, 2, "a1"}}},
    {"groups keep their own cycles and counters",
     {{"a1", 0.0, 0, "-"}, {"b1", 0.0, 0, "-"}, {"a2", 0.0, 0, "-"}, {"b2", 0.0, 0, "-"},
      {"b2", 1.0, 1, "b1 b2"}, {"a1", 1.0, 1, "a1 a2"}, {"b1", 1.0, 1, "-"}, {"a2", 1.0, 1, "-"},
      {"a2", 2.0, 2, "a1 a2"}, {"b1", 2.0, 2, "b1 b2"}}},
    {"a member new to the cycles opens the next one at a new position: one counter per position",
     {{"a1", 0.0, 0, "-"}, {"a1", 1.0, 1, "a1"}, {"a2", 2.0, 2, "a1"}, {"a1", 2.0, 2, "-"}, {"a1", 3.0, 3, "a1 a2"}}},
    {"a member that started no block in the cycle is left out of its step",
     {{"a1", 0.0, 0, "-"}, {"b1", 0.0, 0, "-"}, {"a1", 1.0, 1, "a1"}, {"a2", 1.0, 1, "-"},
      {"a2", 2.0, 2, "a1 a2"}, {"b1", 5.0, 1, "b1"}}},
};

TEST(MultiPluginRegistry, CycleRulesOverTwoGroups)
{
    for (const CycleCase& c : cycleCases) {
        MProbe a1("a1", 0), b1("b1", 1), a2("a2", 0), b2("b2", 1);
        MProbe* probes[] = {&a1, &b1, &a2, &b2};
        // One start value per group, because the counters keep running in the static registry from
        // one case to the next.
        const int32_t start[] = {Registry::GetCounter(0), Registry::GetCounter(1)};
        for (const Call& call : c.calls) {
            MProbe* probe = nullptr;
            for (MProbe* candidate : probes)
                if (candidate->fName == call.probe)
                    probe = candidate;
            ASSERT_NE(probe, nullptr);
            const size_t stepsBefore = probe->steps.size();
            EXPECT_EQ(Registry::SyncGroupBlock(probe, call.position), start[probe->GetGroup()] + call.counter)
                << c.name << ": " << call.probe << " at " << call.position;
            // A step is charged to the probe whose call ran it, so a call that only joined an open
            // cycle reads "-".
            const std::string step = probe->steps.size() > stepsBefore ? probe->steps.back() : "-";
            EXPECT_EQ(step, call.step) << c.name << ": " << call.probe << " at " << call.position;
        }
    }
}

TEST(MultiPluginRegistry, MembersAreListedInRegistrationOrderPerGroup)
{
    MProbe a1("a1", 0), b1("b1", 1), a2("a2", 0), b2("b2", 1);
    std::vector<MProbe*> aMembers, bMembers;
    Registry::GetGroupMembers(&a2, aMembers);
    Registry::GetGroupMembers(&b1, bMembers);
    EXPECT_EQ(aMembers, (std::vector<MProbe*>{&a1, &a2}));
    EXPECT_EQ(bMembers, (std::vector<MProbe*>{&b1, &b2}));
    // Out-of-range groups are clamped.
    MProbe high("high", 40);
    // Group 40 is above the range and is clamped to the last group.
    EXPECT_EQ(high.GetGroup(), Registry::kGroupCount - 1);
}

TEST(MultiPluginRegistry, ChangingGroupMovesTheInstanceFromItsNextBlock)
{
    MProbe stays("stays", 5), moves("moves", 5), other("other", 6);
    Registry::SyncGroupBlock(&stays, 0.0);
    Registry::SyncGroupBlock(&moves, 0.0);
    Registry::SyncGroupBlock(&other, 0.0);
    moves.SetGroup(6);
    Registry::SyncGroupBlock(&moves, 1.0);
    Registry::SyncGroupBlock(&stays, 1.0);
    Registry::SyncGroupBlock(&other, 1.0);
    Registry::SyncGroupBlock(&other, 2.0);
    Registry::SyncGroupBlock(&stays, 2.0);
    // The blocks at 0.0 put "moves" in group 5's open cycle. After SetGroup(6), its block at 1.0
    // counts for group 6. Group 6's step at 2.0 therefore takes it, while both of group 5's steps
    // list "stays" alone.
    EXPECT_EQ(other.steps, std::vector<std::string>{"moves other"});
    EXPECT_EQ(stays.steps, (std::vector<std::string>{"stays", "stays"}));
}

TEST(MultiPluginRegistry, RegistrationNotifiesEarlierAndRemainingInstances)
{
    // This assumes no MProbe from an earlier test is still alive.
    EXPECT_EQ(Registry::GetInstanceCount(), 0);
    {
        MProbe first("first", 7);
        {
            MProbe second("second", 7);
            // Only instances already registered hear of a new one, so the newcomer's own list
            // stays empty.
            EXPECT_EQ(first.added, std::vector<MProbe*>{&second});
            EXPECT_TRUE(second.added.empty());
            EXPECT_EQ(Registry::GetInstanceCount(), 2);
        }
        EXPECT_EQ(first.removed.size(), 1u);
        EXPECT_EQ(first.removedIndices, std::vector<int32_t>{1});
        EXPECT_EQ(Registry::GetInstanceCount(), 1);
    }
    EXPECT_EQ(Registry::GetInstanceCount(), 0);
}

std::vector<MString> gReports;
void NoteReport(const MString& text)
{
    gReports.push_back(text);
}

TEST(MultiPluginRegistry, RemovingAnUnknownInstanceThrowsButADestructorOnlyReports)
{
    auto stranger = std::make_unique<MProbe>("stranger", 0);
    // The probe is taken out by hand first, so the explicit removal that follows targets an
    // instance the registry no longer has.
    stranger->Unregister();
    try {
        Registry::UnregisterInstance(stranger.get());
        FAIL() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), MString("Trying to remove an nonexistent plugin."));
    }
    gReports.clear();
    // The hook collects the debug report that a destructor's failed removal makes instead of
    // throwing. The previous hook is restored afterwards.
    MDebugReportHook previous = SetDebugReportHook(NoteReport);
    {
        auto probe = std::make_unique<MProbe>("probe", 0);
        Registry::UnregisterInstance(probe.get());
        EXPECT_NO_THROW(probe.reset());
    }
    SetDebugReportHook(previous);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_EQ(gReports[0], MString("Trying to remove an nonexistent plugin."));
}

}  // namespace
