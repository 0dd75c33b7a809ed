// The group registry as the members' audio threads meet it: a block never
// waits on the global lock, and the group step's work runs without it while
// the registry keeps the step's members from every other change.
#include "plugin/MAudioEffectMultiPlugin.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using test_support::WaitFor;

// A member whose step's work waits at a gate, so the test can look at the
// registry while the step runs.
class MGated : public MAudioEffectMultiPlugin<MGated> {
public:
    explicit MGated(int32_t group)
    {
        SetGroup(group);
        Register();
        StartNewCycle();
    }
    ~MGated() override { Unregister(); }

    bool PrepareGroupStep(MGated* const* /*members*/, int32_t count, int32_t /*counter*/,
        const MSynchronizerGuard& /*global*/)
    {
        ++steps;
        lastCount = count;
        return true;
    }
    void RunGroupStep(MGated* const* /*members*/, int32_t /*count*/)
    {
        inside.store(true);
        while (!gate.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inside.store(false);
    }

    std::atomic<bool> gate{true};
    std::atomic<bool> inside{false};
    std::atomic<int32_t> steps{0};
    std::atomic<int32_t> lastCount{0};
};

using Registry = MAudioEffectMultiPlugin<MGated>;

// While another thread keeps the global lock, a block returns at once with
// the counter its cycle has or will have, joins nothing and runs no step.
TEST(GroupRegistryLocks, ABlockGoesOnWhileAnotherThreadKeepsTheLock)
{
    struct Case {
        const char* name;
        double position;
        int32_t counter;  // counted from the group's counter before the block
        // The members the step closing the open cycle takes: the block
        // counts for the cycle it belongs to.
        int32_t stepMembers;
    };
    const Case cases[] = {
        {"the open cycle's position", 1.0, 0, 2},
        {"a later position, whose cycle nobody opened yet", 1.5, 1, 1},
        {"an earlier position: the transport went back", 0.5, 1, 1},
    };
    for (const Case& c : cases) {
        MGated first(4), second(4);
        Registry::SyncGroupBlock(&first, 0.0);
        Registry::SyncGroupBlock(&second, 0.0);
        Registry::SyncGroupBlock(&first, 1.0);
        const int32_t before = Registry::GetCounter(4);
        const int32_t steps = first.steps + second.steps;
        std::atomic<bool> done{false};
        int32_t counter = -2;
        std::thread audio;
        {
            MLockGuard held(Registry::GetGlobalLock());
            audio = std::thread([&] {
                counter = Registry::SyncGroupBlock(&second, c.position);
                done.store(true);
            });
            EXPECT_TRUE(WaitFor([&] { return done.load(); })) << c.name;
        }
        audio.join();
        EXPECT_EQ(counter, before + c.counter) << c.name;
        EXPECT_EQ(first.steps + second.steps, steps) << c.name;
        EXPECT_EQ(Registry::GetCounter(4), before) << c.name;
        // It played all the same: at the next position it opens the cycle,
        // and the step closing the open one takes it when its block was there.
        EXPECT_EQ(Registry::SyncGroupBlock(&second, 7.0), before + 1) << c.name;
        EXPECT_EQ(second.steps, 1) << c.name;
        EXPECT_EQ(second.lastCount, c.stepMembers) << c.name;
    }
}

// The step's work runs without the global lock; its members sit out the
// next cycle's step, and a main thread that changes them, or removes one,
// waits until the step gives them back.
TEST(GroupRegistryLocks, TheStepRunsWithoutTheLockAndKeepsItsMembers)
{
    MGated runner(9), member(9);
    MGated* const other = &member;
    auto leaving = std::make_unique<MGated>(9);
    Registry::SyncGroupBlock(&runner, 0.0);
    Registry::SyncGroupBlock(other, 0.0);
    Registry::SyncGroupBlock(leaving.get(), 0.0);
    const int32_t before = Registry::GetCounter(9);
    runner.gate.store(false);
    std::thread audio([&] { Registry::SyncGroupBlock(&runner, 1.0); });
    ASSERT_TRUE(WaitFor([&] { return runner.inside.load(); }));
    EXPECT_EQ(runner.lastCount, 3);

    {
        MHeldLock free(Registry::GetGlobalLock(), MSynchronizer::kTryOnce);
        EXPECT_TRUE(free.IsHeld()) << "the step's work keeps the global lock";
    }
    // The other member's blocks go on, and the next cycle's step leaves out
    // the members this one has.
    EXPECT_EQ(Registry::SyncGroupBlock(other, 1.0), before + 1);
    EXPECT_EQ(Registry::SyncGroupBlock(other, 2.0), before + 2);
    EXPECT_EQ(other->steps, 0);

    std::atomic<bool> changed{false}, removed{false};
    std::thread change([&] {
        MGated* members[] = {other};
        Registry::WaitOutOfStep(members, 1, [&](const MSynchronizerGuard&) { changed.store(true); });
    });
    std::thread removal([&] {
        leaving.reset();
        removed.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(changed.load()) << "a change reached a member the step has";
    EXPECT_FALSE(removed.load()) << "a member the step has was removed";
    runner.gate.store(true);
    audio.join();
    change.join();
    removal.join();
    EXPECT_TRUE(changed.load());
    EXPECT_TRUE(removed.load());
    EXPECT_FALSE(runner.IsInGroupStep());
}

}  // namespace

namespace {

// An instance whose removal notice takes a while, as a T's own bookkeeping may.
class MSlowNotified : public MAudioEffectMultiPlugin<MSlowNotified> {
public:
    MSlowNotified() { Register(); }
    ~MSlowNotified() override { Unregister(); }
    bool PrepareGroupStep(MSlowNotified* const*, int32_t, int32_t, const MSynchronizerGuard&) { return false; }
    void RunGroupStep(MSlowNotified* const*, int32_t) {}
    void InstanceRemoved(MSlowNotified* /*instance*/, int32_t /*index*/)
    {
        notices.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::atomic<int32_t> notices{0};
};

// Instances removed on several threads at once: each removal tells every
// instance that remains, and none is told after it is gone (the sanitizers
// see the reads).
TEST(GroupRegistryLocks, RemovalsOnSeveralThreadsTellOnlyInstancesThatRemain)
{
    constexpr int32_t kCount = 6;
    std::vector<std::unique_ptr<MSlowNotified>> instances;
    for (int32_t i = 0; i < kCount; ++i)
        instances.push_back(std::make_unique<MSlowNotified>());
    std::atomic<bool> go{false};
    std::vector<std::thread> removers;
    for (int32_t i = 0; i + 1 < kCount; ++i) {
        removers.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            instances[size_t(i)].reset();
        });
    }
    go.store(true);
    for (std::thread& remover : removers)
        remover.join();
    // The one left heard of every removal.
    EXPECT_EQ(instances.back()->notices.load(), kCount - 1);
    EXPECT_EQ(MAudioEffectMultiPlugin<MSlowNotified>::GetInstanceCount(), 1);
}

}  // namespace
