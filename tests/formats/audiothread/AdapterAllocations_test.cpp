// After a warm-up, the host's audio thread calls of the VST 2 and VST 3
// adapters allocate nothing through 2,000 blocks whose notes grow from 1 to
// 64 a block, with parameter changes, bypass switches, program changes and
// panics. The main thread drains the deferred queue now and then, as its
// tick does, outside the counted calls. A state a host hands over past what
// a chunk may hold is refused with no more than that in memory.

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "io/MXMLItem.h"
#include "tests/formats/audiothread/AudioThreadHost.h"
// Before the counter, which defines realloc: glibc's declaration differs.
#include "tests/support/HeapBytes.h"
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

constexpr int64_t kHostStateBytes = int64_t(1) << 30;
// What a refusal may take besides the bound: the reading's pieces, the
// parser's first blocks.
constexpr int64_t kStateRefusalSlack = int64_t(1) << 20;

// A VST 3 host's stream of zero bytes, of a size it tells when it seeks, or
// that it does not tell (a seek fails, as a pipe's does); it keeps the most
// the heap held beyond what it held at the first read, as each read finds it.
class ZeroStateStream : public Vst3Test::StackObject<Vst3::IBStream> {
public:
    ZeroStateStream(int64_t size, bool tellsSize) : fSize(size), fTellsSize(tellsSize) {}
    Vst3::tresult read(void* buffer, int32_t count, int32_t* given) override
    {
        const int64_t held = int64_t(HeldHeapBytes());
        if (fPosition == 0)
            fHeldAtStart = held;
        fMostHeld = std::max(fMostHeld, held - fHeldAtStart);
        const int32_t n = int32_t(std::max<int64_t>(0, std::min<int64_t>(count, fSize - fPosition)));
        std::memset(buffer, 0, size_t(n));
        fPosition += n;
        if (given != nullptr)
            *given = n;
        return Vst3::kResultOk;
    }
    Vst3::tresult write(void*, int32_t, int32_t*) override { return Vst3::kResultFalse; }
    Vst3::tresult seek(int64_t position, int32_t mode, int64_t* result) override
    {
        if (!fTellsSize)
            return Vst3::kResultFalse;
        fPosition = mode == kIBSeekSet ? position : mode == kIBSeekCur ? fPosition + position : fSize + position;
        if (result != nullptr)
            *result = fPosition;
        return Vst3::kResultOk;
    }
    Vst3::tresult tell(int64_t* position) override
    {
        if (!fTellsSize)
            return Vst3::kResultFalse;
        *position = fPosition;
        return Vst3::kResultOk;
    }
    int64_t Given() const { return fPosition; }
    int64_t MostHeld() const { return fMostHeld; }

private:
    int64_t fSize;
    bool fTellsSize;
    int64_t fPosition = 0;
    int64_t fHeldAtStart = 0;
    int64_t fMostHeld = 0;
};

// 1 GiB of the host's own memory holding zeros, which nothing touches
// until it is read.
struct HostStateBytes {
    HostStateBytes()
        : bytes(mmap(nullptr, size_t(kHostStateBytes), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~HostStateBytes()
    {
        if (bytes != MAP_FAILED)
            munmap(bytes, size_t(kHostStateBytes));
    }
    void* bytes;
};

// A state of 1 GiB is refused before it is copied: the VST 2 chunk where the
// host holds it, a VST 3 stream that tells its size before a byte is read,
// one that does not tell it once the bound is passed, each with no more
// than the bound (and a little) taken from the heap. The state before
// stays.
TEST_P(AdapterAllocations, AHostsStatePastTheBoundIsRefusedWithNoMoreThanTheBoundInMemory)
{
    AudioThreadHost host(GetParam());
    ASSERT_NE(host.Plugin(), nullptr);
    const std::string before = host.SaveState();
    ASSERT_FALSE(before.empty());
    const int64_t bound = MXMLItem::kMaximumDocumentBytes;
    if (GetParam() == HostFormat::VST2) {
        HostStateBytes state;
        ASSERT_NE(state.bytes, MAP_FAILED);
        AllocationCounter counter;
        EXPECT_FALSE(host.LoadStateBytes(state.bytes, kHostStateBytes));
        EXPECT_LE(counter.Bytes(), kStateRefusalSlack);
    } else {
        for (const bool tellsSize : {true, false}) {
            SCOPED_TRACE(tellsSize ? "the stream tells its size" : "the stream does not tell its size");
            ZeroStateStream stream(kHostStateBytes, tellsSize);
            AllocationCounter counter;
            EXPECT_FALSE(host.LoadStateStream(stream));
            if (tellsSize) {
                EXPECT_EQ(stream.Given(), 0);
                EXPECT_LE(counter.Bytes(), kStateRefusalSlack);
            } else {
                EXPECT_LE(stream.Given(), bound + kStateRefusalSlack);
                EXPECT_LE(stream.MostHeld(), bound + kStateRefusalSlack);
            }
        }
    }
    EXPECT_EQ(host.SaveState(), before);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, AdapterAllocations, ::testing::Values(HostFormat::VST2, HostFormat::VST3),
                         [](const ::testing::TestParamInfo<HostFormat>& info) {
                             return std::string(FormatName(info.param));
                         });

}  // namespace
