// The shared base between the host's audio thread and the threads that send
// automation or reconfigure the plug-in object: the audio thread never waits
// for the gesture lock or the set-up lock, and what a busy lock turns away
// comes with the next block, without memory taken on the audio thread.
#include "formats/instance/MFormatAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/formats/instance/FormatAdapterTestSupport.h"
#include "tests/support/AllocationCounter.h"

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

// Holds the plug-in's set-up lock on another thread, as a reconfiguration on
// the main thread does.
class SetupHolder {
public:
    explicit SetupHolder(MLock& lock)
        : fThread([&] {
              lock.Lock(MSynchronizer::kWaitForever);
              fHeld = true;
              while (!fRelease)
                  std::this_thread::yield();
              lock.Unlock();
          })
    {
        while (!fHeld)
            std::this_thread::yield();
    }
    ~SetupHolder()
    {
        fRelease = true;
        fThread.join();
    }

private:
    std::atomic<bool> fHeld{false};
    std::atomic<bool> fRelease{false};
    std::thread fThread;
};

TEST(FormatAdapterBusySetUp, ABusySetUpKeepsTheBlockForTheNextWithoutMemory)
{
    TestAdapter adapter(new NotePlugin());
    const std::vector<TestAdapter::HostItem> block = {
        {false, 10, 3, 0.2}, {true, 5, 60, 0.0}, {false, 20, 3, 0.4}, {false, 0, 5, 0.9}, {true, 9, 61, 0.0}};
    {
        SetupHolder setup(adapter.Plugin().GetSetupLock());
        AllocationCounter counter;
        adapter.Block(block);
        EXPECT_EQ(counter.Count(), 0);
    }
    // Nothing reached the plug-in; the latest value per id and every note wait.
    EXPECT_TRUE(adapter.calls.empty());
    EXPECT_TRUE(adapter.Plugin().notes.empty());
    EXPECT_EQ(adapter.GetKeptChangeCount(), 2);
    EXPECT_EQ(adapter.GetKeptEventCount(), 2);

    // The next block plays them first, at its start, then its own.
    adapter.Block({{false, 7, 8, 0.1}, {true, 0, 62, 0.0}});
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'c', 3, 0, 0.4}, {'c', 5, 0, 0.9}, {'c', 8, 7, 0.1}}));
    EXPECT_EQ(adapter.Plugin().notes, (std::vector<int32_t>{60, 61, 62}));
    EXPECT_EQ(adapter.GetKeptChangeCount(), 0);
    EXPECT_EQ(adapter.GetKeptEventCount(), 0);
}

// Beyond the room made on the main thread nothing more is kept: the audio
// thread never allocates for it.
TEST(FormatAdapterBusySetUp, KeepingStopsAtItsRoom)
{
    TestAdapter adapter(new NotePlugin());
    using Item = TestAdapter::HostItem;
    std::vector<Item> block;
    for (int32_t id = 0; id < 6; ++id)
        block.push_back({false, 0, id, 0.5});
    for (size_t n = 0; n < MFormatAdapter::kKeptEventRoom + 10; ++n)
        block.push_back({true, 0, int32_t(n % 128), 0.0});
    {
        SetupHolder setup(adapter.Plugin().GetSetupLock());
        AllocationCounter counter;
        adapter.Block(block);
        EXPECT_EQ(counter.Count(), 0);
    }
    EXPECT_EQ(adapter.GetKeptChangeCount(), 4);
    EXPECT_EQ(adapter.GetKeptEventCount(), int32_t(MFormatAdapter::kKeptEventRoom));
}

// With the set-up free but the processing lock held by a short main-thread
// step, a change waits for the next block.
TEST(FormatAdapterBusySetUp, ABusyProcessingLockKeepsTheChange)
{
    TestAdapter adapter(new NotePlugin());
    {
        SetupHolder processing(adapter.Plugin().GetProcessingLock());
        adapter.Block({{false, 3, 1, 0.25}});
    }
    EXPECT_TRUE(adapter.calls.empty());
    adapter.Block({});
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'c', 1, 0, 0.25}}));
}

}  // namespace
