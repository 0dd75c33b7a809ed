// After a warm-up, the host's audio thread calls of the VST 2 and VST 3
// adapters allocate nothing through 2,000 blocks whose notes grow from 1 to
// 64 a block, with parameter changes, bypass switches, program changes and
// panics. The main thread drains the deferred queue now and then, as its
// tick does, outside the counted calls.

#include <gtest/gtest.h>

#include "tests/formats/audiothread/AudioThreadHost.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace audiothread_test;

Vst3Test::TemporaryHome gHome;

constexpr int32_t kWarmUpBlocks = 64;
constexpr int32_t kCountedBlocks = 2000;
// Blocks between two turns of the main thread's tick.
constexpr int32_t kTickEvery = 10;

class AdapterAllocations : public ::testing::TestWithParam<HostFormat> {};

TEST_P(AdapterAllocations, AudioThreadCallsAllocateNothingAfterWarmUp)
{
    AudioThreadHost host(GetParam());
    ASSERT_NE(host.Plugin(), nullptr);
    const int32_t parameters = host.Plugin()->GetParameterCount();
    ASSERT_GT(parameters, 0);
    ProgramWatcher watcher;
    host.Plugin()->fProgramChangeEvent.AddHandler(&watcher, &ProgramWatcher::OnProgram);

    // The warm-up sends every kind of block but only one note each: room for
    // more must have been made when processing was set up.
    for (int32_t k = 0; k < kWarmUpBlocks; ++k) {
        BlockInput input = MakeBlock(k, kWarmUpBlocks, parameters);
        input.notes = 1;
        host.Prepare(input);
        host.Run();
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    watcher.programs.clear();

    int allocations = 0;
    int firstAllocatingBlock = -1;
    for (int32_t k = 0; k < kCountedBlocks; ++k) {
        host.Prepare(MakeBlock(k, kCountedBlocks, parameters));
        int counted;
        {
            AllocationCounter counter;
            host.Run();
            counted = counter.Count();
        }
        if (counted > 0 && firstAllocatingBlock < 0)
            firstAllocatingBlock = k;
        allocations += counted;
        if (k % kTickEvery == kTickEvery - 1)
            MGetGlobalEventProcessor()->ProcessEvents();
    }
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(allocations, 0) << "first in block " << firstAllocatingBlock;
    // The program changes still reached the main thread, every one in order.
    ASSERT_EQ(watcher.programs.size(), size_t(kCountedBlocks));
    for (int32_t k = 0; k < kCountedBlocks; ++k)
        ASSERT_EQ(watcher.programs[size_t(k)], MakeBlock(k, kCountedBlocks, parameters).program) << "block " << k;
}

INSTANTIATE_TEST_SUITE_P(BothFormats, AdapterAllocations, ::testing::Values(HostFormat::VST2, HostFormat::VST3),
                         [](const ::testing::TestParamInfo<HostFormat>& info) {
                             return std::string(FormatName(info.param));
                         });

}  // namespace
