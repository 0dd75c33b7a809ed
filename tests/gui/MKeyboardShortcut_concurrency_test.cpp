#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gui/MKeyboardShortcut.h"

namespace {

struct ShortcutConcurrencyListener : MEventTarget {
    void Fired(MOnKeyboardShortcutParams*) {}
};

// Threads adding the first shortcuts of a fresh event at once, with a
// release test racing them: every shortcut lands and answers its release.
TEST(KeyboardShortcutConcurrency, FirstShortcutsAddedFromManyThreads)
{
    constexpr int kThreads = 4;
    for (int round = 0; round < 100; ++round) {
        MOnKeyboardShortcut event;
        ShortcutConcurrencyListener listeners[kThreads];
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                MKeyboardShortcut shortcut;
                shortcut.key = 'A' + static_cast<uint32_t>(t);
                event.AddShortcut(&listeners[t], &ShortcutConcurrencyListener::Fired, shortcut);
            });
        while (ready.load() < kThreads) {
        }
        event.HasReleaseEntry('A', 0, false); // a reader racing the first shortcut
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(event.GetHandlerCount(), kThreads) << "round " << round;
        for (int t = 0; t < kThreads; ++t)
            ASSERT_TRUE(event.HasReleaseEntry('A' + static_cast<uint32_t>(t), 0, false))
                << "round " << round << ", thread " << t;
        event.RemoveTarget(&listeners[1]);
        ASSERT_FALSE(event.HasReleaseEntry('B', 0, false)) << "round " << round;
    }
}

}  // namespace
