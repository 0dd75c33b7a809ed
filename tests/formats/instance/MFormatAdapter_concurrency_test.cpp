// The shared base between the host's audio thread and the threads that send
// automation or reconfigure the plug-in object: the audio thread never waits
// for the gesture lock or the processing lock, and what a busy lock turns
// away comes with the next block. (The busy set-up with its allocation count
// is in the base's other tests: the allocation counter and the thread
// sanitizer do not go together.)
#include "formats/instance/MFormatAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/formats/instance/FormatAdapterTestSupport.h"

using namespace format_instance_test;

namespace {

// Automation sent on another thread holds the gesture lock while it calls the
// host: the block does not wait, and its samples count toward the next one.
TEST(FormatAdapterGestureLock, ABusyGestureLockCarriesTheBlocksSamplesToTheNext)
{
    TestAdapter adapter(new NotePlugin());
    adapter.Plugin().fHostSampleRate = 1000.0;
    adapter.SendAutomation(1, 0.5);
    // The second gesture lasts long, so only the first one can end here.
    adapter.Plugin().fHostSampleRate = 100000.0;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    adapter.whileBeginning = [&] {
        holding = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    std::thread sender([&] { adapter.SendAutomation(2, 0.5); });
    while (!holding)
        std::this_thread::yield();

    const auto start = std::chrono::steady_clock::now();
    adapter.CountDown(600);
    adapter.CountDown(300);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5));
    release = true;
    sender.join();
    adapter.whileBeginning = nullptr;
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'b', 1, 0, 0.0}, {'b', 2, 0, 0.0}}));

    // 900 carried samples and 100 more end the first gesture.
    adapter.CountDown(100);
    EXPECT_EQ(adapter.calls.back(), (Call{'e', 1, 0, 0.0}));
    EXPECT_EQ(adapter.GetTouchedCount(), 1);
}

// --- What a busy set-up keeps --------------------------------------------------------------------

// With the set-up free but the processing lock held by a short main-thread
// step, a change waits for the next block.
TEST(FormatAdapterProcessingLock, ABusyProcessingLockKeepsTheChange)
{
    TestAdapter adapter(new NotePlugin());
    {
        LockHolder processing(adapter.Plugin().GetProcessingLock());
        adapter.Block({{false, 3, 1, 0.25}});
    }
    EXPECT_TRUE(adapter.calls.empty());
    adapter.Block({});
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'c', 1, 0, 0.25}}));
}

}  // namespace
