#include "plugin/MAudioPluginParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugin/MAutomationAdapter.h"

namespace {

struct CountingAdapter : MAutomationAdapter {
    std::atomic<int> refreshes{0};
    void UpdateEditor() override { ++refreshes; }
};

// Many plainly named parameters: "Band <n> Gain".
struct NamedBandsAdapter : MAutomationAdapter {
    explicit NamedBandsAdapter(int32_t count) { fParameterCount = count; }
    MString GetParameterName(int32_t index) override
    {
        return MString("Band ") + MString::FromInteger(index) + MString(" Gain");
    }
};

} // namespace

// The audio thread queues editor refreshes while the main thread drains
// them: every adapter queued is refreshed by a later drain, and an adapter
// is never refreshed more often than it was queued.
TEST(AutomationAdapterRefresh, QueuingWhileDrainingLosesNothing)
{
    constexpr int kAdapters = 8;
    constexpr int kRounds = 2000;
    MAudioPluginParameters parameters;
    std::vector<CountingAdapter> adapters(kAdapters);
    for (CountingAdapter& adapter : adapters) {
        adapter.fOwned = 0;
        parameters.AddAutomationAdapter(&adapter);
    }
    parameters.InitializeAutomationAdapters();

    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (CountingAdapter& adapter : adapters)
                parameters.NeedUpdateEditor(&adapter);
        }
        done = true;
    });
    while (!done)
        parameters.OnEditorTimer();
    audio.join();
    parameters.OnEditorTimer();
    for (CountingAdapter& adapter : adapters) {
        EXPECT_GE(adapter.refreshes.load(), 1);
        EXPECT_LE(adapter.refreshes.load(), kRounds);
    }
    const int before = adapters[0].refreshes;
    parameters.OnEditorTimer(); // nothing left
    EXPECT_EQ(adapters[0].refreshes, before);
}

// State loads and the editor look names up from their own threads; the
// first lookups build the identifier tables, which must be built once and
// whole whichever thread gets there first.
TEST(ParameterNameLookup, FirstLookupsFromSeveralThreadsAllFindTheirParameters)
{
    constexpr int32_t kParameters = 400;
    constexpr int kThreads = 4;
    for (int round = 0; round < 20; ++round) {
        MAudioPluginParameters parameters;
        NamedBandsAdapter adapter(kParameters);
        adapter.fOwned = 0;
        parameters.AddAutomationAdapter(&adapter);
        parameters.InitializeAutomationAdapters();
        std::atomic<int> wrong{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                for (int32_t i = t; i < kParameters; i += 7) {
                    // An exact name, then an older form found through the
                    // normalised table.
                    MString exact = MString("Band ") + MString::FromInteger(i) + MString(" Gain");
                    MString older = MString("Gain (Band ") + MString::FromInteger(i) + MString(")");
                    if (parameters.FindParameterIndex(exact) != i || parameters.FindParameterIndex(older) != i)
                        ++wrong;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}
