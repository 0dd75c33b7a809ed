// Where instances hold the GUI driver's message thread (a plug-in library
// inside a host), that thread plays the main thread from the first instance
// to the last: the module's tick and the deferred event queue run with no
// editor and no host driving them. Once the last instance is gone no thread
// of ours is left and nothing ticks.
#include <dirent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/MEvent.h"
#include "core/MGUIDriver.h"
#include "io/MModule.h"
#include "io/MWindowsModule.h"
#include "plugin/MPluginInstance.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/WaitFor.h"

namespace {

// The threads of this process, as the system lists them.
int ThreadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}

struct MainThreadWork : MEventTarget {
    void OnTick(MOnNotifyParams*) { ++ticks; }
    void OnDeferred(MOnNotifyParams*) { ++deferred; }
    std::atomic<int> ticks{0};
    std::atomic<int> deferred{0};
};

// Every test runs under its own HOME and data folders.
class InstancesHoldTheThread : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        MGUIDriver::SetInstancesHoldThread(true);
    }
    void TearDown() override
    {
        MGUIDriver::SetInstancesHoldThread(false);
        DataFoldersTest::TearDown();
    }
};

using InstancesWithoutTheLibrarysEntry = DataFoldersTest;

TEST_F(InstancesHoldTheThread, TheMessageThreadRunsTheMainThreadsWorkUntilTheLastInstanceGoes)
{
    ASSERT_EQ(MGetModule(), nullptr);
    ASSERT_FALSE(MGUIDriver::IsThreadRunning());
    const int threadsBefore = ThreadCount();
    MainThreadWork work;
    MOnNotifyEvent deferred;
    deferred.AddHandler(&work, &MainThreadWork::OnDeferred);
    {
        MPluginInstance first = MPluginInstance::Create(&TestEffectInterface, &TestProductDescription());
        MPluginInstance second = MPluginInstance::Create(&TestEffectInterface, &TestProductDescription());
        ASSERT_NE(first.Get(), nullptr);
        EXPECT_TRUE(MGUIDriver::IsThreadRunning());
        // Two instances, one thread.
        EXPECT_EQ(ThreadCount(), threadsBefore + 1);
        auto* module = dynamic_cast<MWindowsModule*>(MGetModule());
        ASSERT_NE(module, nullptr);
        {
            // Main-thread code holds the GUI lock while the thread may tick.
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            module->OnTick.AddHandler(&work, &MainThreadWork::OnTick);
        }
        // A post from another thread (an audio thread's) runs without a host.
        std::thread([&] { deferred.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, nullptr)); }).join();
        EXPECT_TRUE(test_support::WaitFor([&] { return work.ticks.load() >= 2 && work.deferred.load() == 1; }))
            << work.ticks.load() << " ticks, " << work.deferred.load() << " deferred";

        // The first instance goes: the other keeps the thread.
        first = MPluginInstance();
        EXPECT_TRUE(MGUIDriver::IsThreadRunning());
        const int ticks = work.ticks.load();
        EXPECT_TRUE(test_support::WaitFor([&] { return work.ticks.load() > ticks; }));
    }
    // The last one went: the thread is joined, the module with its timer gone.
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    EXPECT_EQ(MGetModule(), nullptr);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    const int ticks = work.ticks.load();
    const long pumps = MGUIDriver::GetPumpCount();
    deferred.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(work.ticks.load(), ticks);
    EXPECT_EQ(MGUIDriver::GetPumpCount(), pumps);
    EXPECT_EQ(work.deferred.load(), 1);
    // A new first instance starts a new thread that runs what waited.
    {
        const MPluginInstance again = MPluginInstance::Create(&TestEffectInterface, &TestProductDescription());
        EXPECT_TRUE(MGUIDriver::IsThreadRunning());
        EXPECT_TRUE(test_support::WaitFor([&] { return work.deferred.load() == 2; }));
    }
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

// Without the library's entry (a process that runs the main loop itself)
// instances hold no thread.
TEST_F(InstancesWithoutTheLibrarysEntry, HoldNoThread)
{
    const int threadsBefore = ThreadCount();
    {
        const MPluginInstance instance = MPluginInstance::Create(&TestEffectInterface, &TestProductDescription());
        EXPECT_FALSE(MGUIDriver::IsThreadRunning());
        EXPECT_EQ(ThreadCount(), threadsBefore);
    }
    EXPECT_EQ(MGetModule(), nullptr);
}

}  // namespace
