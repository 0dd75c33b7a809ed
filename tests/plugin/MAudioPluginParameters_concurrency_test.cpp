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
