// A host saves and loads the plug-in's state on its main thread while its
// audio thread runs blocks, as hosts do when a project is saved during
// playback or a preset is recalled while playing. Neither side waits for the
// other for long, the blocks keep returning, and a state loaded during
// processing is what the plug-in saves afterwards. Under ThreadSanitizer
// no unsynchronised access between the two threads is allowed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/formats/audiothread/AudioThreadHost.h"

namespace {

using namespace audiothread_test;

Vst3Test::TemporaryHome gStateHome;

class StateDuringProcessing : public ::testing::TestWithParam<HostFormat> {};

TEST_P(StateDuringProcessing, SavesAndLoadsWhileBlocksRun)
{
    AudioThreadHost host(GetParam());
    ASSERT_NE(host.Plugin(), nullptr);
    const std::string saved = host.SaveState();
    ASSERT_FALSE(saved.empty());

    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::thread audio([&] {
        while (!stop) {
            BlockInput block;
            block.notes = 2;
            host.Prepare(block);
            host.Run();
            ++blocks;
        }
    });
    constexpr int kRounds = 20;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
        host.LoadState(saved);
        EXPECT_FALSE(host.SaveState().empty());
    }
    const int32_t before = blocks.load();
    while (blocks.load() < before + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    audio.join();
    EXPECT_EQ(rounds, kRounds) << "saving and loading took beyond the deadline";
    EXPECT_GE(blocks.load(), before + 2) << "the audio thread stopped returning";
    host.LoadState(saved);
    EXPECT_EQ(host.SaveState(), saved);
}

INSTANTIATE_TEST_SUITE_P(Formats, StateDuringProcessing, ::testing::Values(HostFormat::VST2, HostFormat::VST3),
                         [](const ::testing::TestParamInfo<HostFormat>& info) { return std::string(FormatName(info.param)); });

}  // namespace
