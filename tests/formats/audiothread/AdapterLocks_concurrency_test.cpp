// Another thread holds one of the locks the plug-in shares between its
// threads (the process-wide event lock, the editor-refresh lock, the set-up,
// editor and processing locks) for as long as it likes, while the host's
// audio thread runs blocks with parameter changes, bypass switches, program
// changes, panics and notes through the VST 2 or VST 3 adapter. Every block
// must come back: a host's audio thread never waits for such a holder. Once
// the lock is free again, what the blocks carried arrives as it would have
// without the holder: the same parameter values and bypass as a reference
// instance that met no held lock, and every program change on the main
// thread, in the order sent.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/MProcessLocks.h"
#include "tests/formats/audiothread/AudioThreadHost.h"
#include "tests/support/LockHolder.h"

namespace {

using namespace audiothread_test;

Vst3Test::TemporaryHome gHome;

enum class HeldLock { Event, Refresh, Setup, Editor, Processing };

const char* LockName(HeldLock lock)
{
    switch (lock) {
    case HeldLock::Event:
        return "Event";
    case HeldLock::Refresh:
        return "Refresh";
    case HeldLock::Setup:
        return "Setup";
    case HeldLock::Editor:
        return "Editor";
    case HeldLock::Processing:
        return "Processing";
    }
    return "";
}

MSynchronizer& LockOf(HeldLock lock, MAudioPlugin& plugin)
{
    switch (lock) {
    case HeldLock::Event:
        return *MGetEventLockPointer();
    case HeldLock::Refresh:
        return plugin.GetParameterRefreshLock();
    case HeldLock::Setup:
        return plugin.GetSetupLock();
    case HeldLock::Editor:
        return plugin.GetEditorLock();
    case HeldLock::Processing:
        return plugin.GetProcessingLock();
    }
    return plugin.GetProcessingLock();
}

constexpr int32_t kWarmUp = 4;
constexpr int32_t kBlocks = 24;
// The warm-up, the blocks that meet the holder and the one after it.
constexpr int32_t kTotal = kWarmUp + kBlocks + 1;
// Far beyond what 24 blocks take even under a sanitizer; a block that waits
// for the holder never makes it.
constexpr auto kDeadline = std::chrono::seconds(10);

struct Outcome {
    std::vector<double> values;
    int32_t bypass = 0;
};

Outcome OutcomeOf(MAudioPlugin& plugin)
{
    Outcome outcome;
    for (int32_t i = 0; i < std::min(plugin.GetParameterCount(), int32_t(4)); ++i)
        outcome.values.push_back(plugin.GetParameter(i));
    outcome.bypass = plugin.fBypass;
    return outcome;
}

// The blocks on an audio thread of their own, then one empty block once the
// lock is free again (which plays what busy locks made the blocks keep).
void RunBlocks(AudioThreadHost& host, int32_t parameters, int32_t first, int32_t count)
{
    for (int32_t k = first; k < first + count; ++k) {
        host.Prepare(MakeBlock(k, kTotal, parameters));
        host.Run();
    }
}

class AdapterLocks : public ::testing::TestWithParam<std::tuple<HostFormat, HeldLock>> {};

TEST_P(AdapterLocks, EveryBlockReturnsWhileAnotherThreadHoldsTheLock)
{
    const auto [format, held] = GetParam();
    // The reference meets no held lock.
    AudioThreadHost reference(format);
    AudioThreadHost host(format);
    ASSERT_NE(reference.Plugin(), nullptr);
    ASSERT_NE(host.Plugin(), nullptr);
    MAudioPlugin& plugin = *host.Plugin();
    const int32_t parameters = plugin.GetParameterCount();
    ProgramWatcher watcher;
    plugin.fProgramChangeEvent.AddHandler(&watcher, &ProgramWatcher::OnProgram);

    // Warmed up without the holder, on an audio thread of its own.
    std::thread([&] { RunBlocks(host, parameters, 0, kWarmUp); }).join();
    std::thread([&] { RunBlocks(reference, parameters, 0, kWarmUp); }).join();
    MGetGlobalEventProcessor()->ProcessEvents();
    watcher.programs.clear();

    LockHolder holder(LockOf(held, plugin));
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread audio([&] {
        RunBlocks(host, parameters, kWarmUp, kBlocks);
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        finished.notify_all();
    });
    bool inTime;
    {
        std::unique_lock<std::mutex> guard(mutex);
        inTime = finished.wait_for(guard, kDeadline, [&] { return done; });
    }
    // Free in every case, so a late block ends and nothing hangs.
    holder.Release();
    audio.join();
    EXPECT_TRUE(inTime) << "a block waited for the " << LockName(held) << " lock held by another thread";

    std::thread([&] { RunBlocks(host, parameters, kWarmUp + kBlocks, 1); }).join();
    std::thread([&] { RunBlocks(reference, parameters, kWarmUp, kBlocks + 1); }).join();
    MGetGlobalEventProcessor()->ProcessEvents();

    const Outcome expected = OutcomeOf(*reference.Plugin());
    const Outcome outcome = OutcomeOf(plugin);
    ASSERT_EQ(outcome.values.size(), expected.values.size());
    for (size_t i = 0; i < expected.values.size(); ++i)
        EXPECT_NEAR(outcome.values[i], expected.values[i], 1e-6) << "parameter " << i;
    EXPECT_EQ(outcome.bypass, expected.bypass);
    std::vector<int32_t> sent;
    for (int32_t k = kWarmUp; k < kTotal; ++k)
        sent.push_back(MakeBlock(k, kTotal, parameters).program);
    EXPECT_EQ(watcher.programs, sent);
}

INSTANTIATE_TEST_SUITE_P(
    LockByFormat, AdapterLocks,
    ::testing::Combine(::testing::Values(HostFormat::VST2, HostFormat::VST3),
                       ::testing::Values(HeldLock::Event, HeldLock::Refresh, HeldLock::Setup, HeldLock::Editor,
                                         HeldLock::Processing)),
    [](const ::testing::TestParamInfo<std::tuple<HostFormat, HeldLock>>& info) {
        return std::string(FormatName(std::get<0>(info.param))) + "_" + LockName(std::get<1>(info.param));
    });

}  // namespace
