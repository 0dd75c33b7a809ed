// A host sets a special parameter on its audio thread: inside a block the
// thread already holds the processing lock, outside one another thread may
// hold it for a set-up. Either way the set returns at once, stores the value
// and announces it.

#include "plugin/MSpecialParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/MAudioThread.h"
#include "core/MSynchronizer.h"
#include "dsp/MADSR.h"
#include "tests/support/LockHolder.h"

namespace {

struct Counter : MEventTarget {
    void OnEvent(MOnNotifyParams*) { ++count; }
    std::atomic<int> count{0};
};

enum class Holder { None, AudioThread, OtherThread };

struct SetCase {
    const char* name;
    Holder holder;
};

class SpecialParameterFromAudioThread : public ::testing::TestWithParam<SetCase> {};

TEST_P(SpecialParameterFromAudioThread, StoresWithoutWaiting)
{
    MADSR adsr;
    MLock processing;
    ParameterADSRT parameter(adsr);
    parameter.fLock = &processing;
    Counter changes;
    parameter.fChangedEvent.AddHandler(&changes, &Counter::OnEvent);

    std::unique_ptr<LockHolder> other;
    if (GetParam().holder == Holder::OtherThread)
        other = std::make_unique<LockHolder>(processing);
    std::atomic<bool> finished{false};
    std::thread audio([&] {
        const MAudioThreadScope audioThread;
        const bool holds = GetParam().holder == Holder::AudioThread;
        if (holds)
            processing.Lock(MSynchronizer::kWaitForever);
        parameter.SetParameter(1, 0, 0.5); // the attack
        if (holds)
            processing.Unlock();
        finished = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished.load()) << "the audio thread waited for the processing lock";
    if (other)
        other->Release();
    audio.join();
    EXPECT_DOUBLE_EQ(adsr.attack, 0.625);
    EXPECT_EQ(changes.count.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialParameterFromAudioThread,
                         ::testing::Values(SetCase{"LockFree", Holder::None},
                                           SetCase{"HeldByTheAudioThread", Holder::AudioThread},
                                           SetCase{"HeldByAnotherThread", Holder::OtherThread}),
                         [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

}  // namespace
