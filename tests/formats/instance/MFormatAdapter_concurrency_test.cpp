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

#include "core/MAudioThread.h"
#include "tests/formats/instance/FormatAdapterTestSupport.h"

using namespace format_instance_test;

namespace {

// Automation of one parameter sent on another thread, whose host call (the
// gesture's begin) holds the gesture lock until Release.
class BusyGestureLock {
public:
    BusyGestureLock(TestAdapter& adapter, int32_t index) : fAdapter(adapter)
    {
        adapter.whileBeginning = [this] {
            fHolding = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!fRelease && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        };
        fSender = std::thread([this, index] { fAdapter.SendAutomation(index, 0.5); });
        while (!fHolding)
            std::this_thread::yield();
    }
    ~BusyGestureLock() { Release(); }
    void Release()
    {
        fRelease = true;
        if (fSender.joinable())
            fSender.join();
        fAdapter.whileBeginning = nullptr;
    }

private:
    TestAdapter& fAdapter;
    std::atomic<bool> fHolding{false};
    std::atomic<bool> fRelease{false};
    std::thread fSender;
};

// Automation sent on another thread holds the gesture lock while it calls the
// host: the block does not wait, and its samples count toward the next one.
TEST(FormatAdapterGestureLock, ABusyGestureLockCarriesTheBlocksSamplesToTheNext)
{
    TestAdapter adapter(new NotePlugin());
    adapter.Plugin().fHostSampleRate = 1000.0;
    adapter.SendAutomation(1, 0.5);
    // The second gesture lasts long, so only the first one can end here.
    adapter.Plugin().fHostSampleRate = 100000.0;
    BusyGestureLock busy(adapter, 2);

    const auto start = std::chrono::steady_clock::now();
    adapter.CountDown(600);
    adapter.CountDown(300);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5));
    busy.Release();
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'b', 1, 0, 0.0}, {'b', 2, 0, 0.0}}));

    // 900 carried samples and 100 more end the first gesture.
    adapter.CountDown(100);
    EXPECT_EQ(adapter.calls.back(), (Call{'e', 1, 0, 0.0}));
    EXPECT_EQ(adapter.GetTouchedCount(), 1);
}

// Automation sent on the audio thread while another thread holds the gesture
// lock (its own automation calling the host): the send does not wait, the
// value goes to the host at once, and the gesture opens with the next block.
TEST(FormatAdapterGestureLock, AudioThreadAutomationMeetingABusyLockOpensItsGestureWithTheNextBlock)
{
    TestAdapter adapter(new NotePlugin());
    adapter.Plugin().fHostSampleRate = 100000.0;
    BusyGestureLock busy(adapter, 2);

    std::atomic<bool> sent{false};
    std::thread audio([&] {
        const MAudioThreadScope audioThread;
        adapter.SendAutomation(3, 0.25);
        sent = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!sent && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_TRUE(sent.load()) << "the audio thread waited for the gesture lock";
    busy.Release();
    audio.join();
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'b', 2, 0, 0.0}}));
    ASSERT_EQ(adapter.sent.size(), size_t(2));
    EXPECT_EQ(adapter.sent[0].first + adapter.sent[1].first, 5);

    // The next block opens it.
    {
        const MAudioThreadScope audioThread;
        adapter.CountDown(10);
    }
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'b', 2, 0, 0.0}, {'b', 3, 0, 0.0}}));
    EXPECT_EQ(adapter.GetTouchedCount(), 2);
    EXPECT_EQ(adapter.GetUnopenedGestureCount(), 0u);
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

// Blocks of note-ons at their start while another thread takes the
// processing lock again and again and, holding only it, takes away what the
// notes reached (as an editor's special-parameter set changes what a block's
// MIDI reaches): the two never meet, and every note arrives once, in order.
// Fewer blocks than the kept note-ons' room (each keeps room for its
// note-off): on two busy cores the other thread may win every try, and then
// every note waits in that room.
TEST(FormatAdapterProcessingLock, BlockStartNotesNeverMeetAStepHoldingTheProcessingLock)
{
    constexpr int32_t kBlocks = 500;
    static_assert(2 * size_t(kBlocks) <= MFormatAdapter::kKeptEventRoom);
    TestAdapter adapter(new NotePlugin());
    NotePlugin& plugin = adapter.Plugin();
    std::vector<int32_t> taken;
    taken.reserve(kBlocks);
    std::atomic<bool> done{false};
    std::atomic<int32_t> steps{0};
    std::thread main([&] {
        while (!done.load()) {
            MLockGuard processing(plugin.GetProcessingLock());
            taken.insert(taken.end(), plugin.notes.begin(), plugin.notes.end());
            plugin.notes.clear();
            steps.fetch_add(1);
        }
    });
    for (int32_t block = 0; block < kBlocks; ++block) {
        // The step has run at least once before the blocks end.
        if (block == kBlocks - 1)
            while (steps.load() == 0)
                std::this_thread::yield();
        adapter.Block({{true, 0, block % 128, 0.0}});
    }
    done = true;
    main.join();
    // The last notes kept wait for a block with the lock free.
    while (adapter.GetKeptEventCount() > 0)
        adapter.Block({});
    taken.insert(taken.end(), plugin.notes.begin(), plugin.notes.end());
    ASSERT_EQ(taken.size(), size_t(kBlocks));
    for (int32_t block = 0; block < kBlocks; ++block)
        ASSERT_EQ(taken[size_t(block)], block % 128) << "note " << block;
}

}  // namespace
