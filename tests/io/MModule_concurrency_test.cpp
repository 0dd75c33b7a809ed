// Plug-in instances of several formats start on different host threads at
// once: the module lock lets exactly one of them make the module.
#include "io/MModule.h"

#include "io/MWindowsModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counted atomically because modules are built and destroyed from the worker threads.
std::atomic<int> gCreated{0};
std::atomic<int> gDestroyed{0};

class CountedModule : public MWindowsModule {
public:
    CountedModule() { ++gCreated; }
    ~CountedModule() override { ++gDestroyed; }
};

TEST(ModuleConcurrency, SimultaneousStartsMakeOneModule)
{
    MSetModuleFactory([]() -> MModule* { return new CountedModule(); });
    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // Every thread spins on go, so all six call EnsureModuleInstance at nearly the same
        // moment.
        std::atomic<bool> go{false};
        std::vector<MModule*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                while (!go.load())
                    std::this_thread::yield();
                EnsureModuleInstance();
                seen[size_t(i)] = MGetModule();
            });
        }
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        // All threads must see the same module. One release per round destroys it, so creations
        // and destructions must both equal the round count.
        for (MModule* module : seen)
            EXPECT_EQ(module, seen[0]);
        ASSERT_NE(seen[0], nullptr);
        ReleaseModuleInstance();
    }
    EXPECT_EQ(gCreated.load(), kRounds);
    EXPECT_EQ(gDestroyed.load(), kRounds);
    // Clears the factory so later tests are not given CountedModule.
    MSetModuleFactory(nullptr);
}

}  // namespace
