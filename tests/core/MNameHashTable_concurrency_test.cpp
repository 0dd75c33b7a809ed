/*
 * Checks that a name table, which builds itself on its first lookup, answers correctly when six
 * threads make their first lookups together. Each round makes a fresh, unbuilt table, releases the
 * threads at once through an atomic flag, and counts wrong results across all threads.
 */
#include "core/MNameHashTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/MString.h"

namespace {

const char* const kNames[] = {"arrow", "ibeam", "wait", "cross", "uparrow", "size", "icon",
                              "sizenwse", "sizenesw", "sizewe", "sizens", "sizeall", "no", "hand"};

// The first lookups of a list race to build its table; every one of them
// must see the finished table.
TEST(MNameHashTableConcurrency, FirstLookupsFromManyThreadsAllSucceed)
{
    for (int round = 0; round < 20; ++round) {
        MNameHashTableT<14> table(kNames);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                // Spinning on the flag starts all threads at nearly the same moment, so they race
                // on the first build.
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 14; ++i) {
                    // Each thread starts at a different name, so threads probe different slots at
                    // once.
                    const int32_t index = (i + t) % 14;
                    if (table.Find(kNames[index]) != index)
                        ++wrong;
                }
                if (EnumFromName(table, "not a cursor", 0) != 0)
                    ++wrong;
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_TRUE(table.IsBuilt());
    }
}

}  // namespace
