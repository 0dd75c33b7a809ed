// The alignment job's two threads: the audio thread plays every instance
// while the main thread presses "Analyse" through the product interface
// function (also run under ThreadSanitizer).
#include "tools/host/MAlignmentJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/MException.h"

namespace {

// Two tracks of one noise at 8 kHz (a short recording); the second is late
// and inverted.
class AlignmentThroughTheLibrary : public ::testing::Test {
protected:
    static constexpr int32_t kRate = 8000;
    static constexpr int32_t kLag = 23;

    void SetUp() override
    {
        options = MAlignmentOptions();
        options.libraryPath = KESTRUNE_VST2_LIBRARY;
        options.files = {"early.wav", "late.wav"};
        std::vector<float> source(3 * kRate + kLag);
        uint32_t state = 5;
        for (float& sample : source) {
            state = state * 1664525u + 1013904223u;
            sample = float(int32_t(state >> 8) - 0x800000) / 8388608.0f * 0.4f;
        }
        tracks.resize(2);
        for (MWaveAudio& track : tracks) {
            track.format = {MWaveFormat::kPCM, 16, kRate};
            track.channels.assign(1, std::vector<float>(3 * kRate));
        }
        for (size_t i = 0; i < tracks[0].channels[0].size(); ++i) {
            tracks[0].channels[0][i] = source[i + kLag];
            tracks[1].channels[0][i] = -source[i];
        }
    }

    MAlignmentResult Align(std::vector<MWaveAudio>& aligned)
    {
        std::ostringstream log;
        return AlignTracks(options, tracks, aligned, log);
    }

    MAlignmentOptions options;
    std::vector<MWaveAudio> tracks;
};

TEST_F(AlignmentThroughTheLibrary, RenderedTracksLineUp)
{
    struct Case {
        int32_t algorithm;
        double maxDelayMilliseconds;  // negative: the effect's 10 ms
        double noiseFloorDecibels;    // 0: the effect's own
        bool inverted;
    };
    const Case cases[] = {
        {1, -1.0, 0.0, true},
        {0, -1.0, 0.0, false},
        {1, 3.0, -60.0, true},  // 24 samples: the lag of 23 is just inside
    };
    for (const Case& c : cases) {
        options.algorithm = c.algorithm;
        options.maxDelayMilliseconds = c.maxDelayMilliseconds;
        options.noiseFloorSet = c.noiseFloorDecibels != 0.0;
        options.noiseFloorDecibels = c.noiseFloorDecibels;
        std::vector<MWaveAudio> aligned;
        const MAlignmentResult result = Align(aligned);
        ASSERT_EQ(result.tracks.size(), 2u);
        EXPECT_EQ(result.sampleRate, kRate);
        // The early track waits for the late one.
        EXPECT_TRUE(result.tracks[0].mainTrack);
        EXPECT_EQ(result.tracks[0].totalDelay, kLag);
        EXPECT_FALSE(result.tracks[0].invertPhase);
        EXPECT_EQ(result.tracks[1].totalDelay, 0);
        EXPECT_EQ(result.tracks[1].invertPhase, c.inverted);
        EXPECT_DOUBLE_EQ(result.tracks[0].milliseconds, kLag * 1000.0 / kRate);
        // Rendered to one length, the longest track and its delay; and now
        // one track is the other, sign and all.
        ASSERT_EQ(aligned.size(), 2u);
        const size_t length = tracks[0].channels[0].size() + kLag;
        ASSERT_EQ(aligned[0].channels[0].size(), length);
        ASSERT_EQ(aligned[1].channels[0].size(), length);
        const float sign = c.inverted ? 1.0f : -1.0f;
        for (size_t i = 0; i < kLag; ++i)
            ASSERT_EQ(aligned[0].channels[0][i], 0.0f) << i;
        for (size_t i = kLag; i < length - kLag; ++i)
            ASSERT_EQ(aligned[0].channels[0][i], sign * aligned[1].channels[0][i]) << i;
    }
}

// The options reach the instance where "Analyse" is pressed: a search
// shorter than the lag cannot find it.
TEST_F(AlignmentThroughTheLibrary, MaximumDelayLimitsTheSearch)
{
    options.maxDelayMilliseconds = 1.0;  // 8 samples
    std::vector<MWaveAudio> aligned;
    const MAlignmentResult result = Align(aligned);
    ASSERT_EQ(result.tracks.size(), 2u);
    // Lags of -7 to 9 samples are searched.
    EXPECT_LE(std::max(result.tracks[0].totalDelay, result.tracks[1].totalDelay), 9);
}

TEST_F(AlignmentThroughTheLibrary, RefusesWhatItCannotAlign)
{
    struct Case {
        const char* name;
        void (*change)(MAlignmentOptions&, std::vector<MWaveAudio>&);
        const char* message;
    };
    const Case cases[] = {
        {"one track", [](MAlignmentOptions& o, std::vector<MWaveAudio>& t) { t.pop_back(); o.files.pop_back(); },
         "Alignment needs at least two tracks."},
        {"main track", [](MAlignmentOptions& o, std::vector<MWaveAudio>&) { o.mainTrack = 2; },
         "The main track must be one of the 2 tracks."},
        {"rates", [](MAlignmentOptions&, std::vector<MWaveAudio>& t) { t[1].format.sampleRate = 44100; },
         "late.wav: the sample rate differs from the first track's (8000 Hz)."},
        {"empty", [](MAlignmentOptions&, std::vector<MWaveAudio>& t) { t[1].channels[0].clear(); },
         "late.wav: the track holds no audio."},
        {"channels", [](MAlignmentOptions&, std::vector<MWaveAudio>& t) { t[0].channels.resize(3, t[0].channels[0]); },
         "The effect takes at most 2 channels, the track has 3."},
        {"library", [](MAlignmentOptions& o, std::vector<MWaveAudio>&) { o.libraryPath = "/nonexistent/libkestrune.so"; },
         "The plug-in library cannot be loaded: /nonexistent/libkestrune.so"},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(options, tracks);
        std::vector<MWaveAudio> aligned;
        try {
            Align(aligned);
            ADD_FAILURE() << c.name << " was aligned";
        } catch (const MException& exception) {
            EXPECT_EQ(ExceptionText(exception).rfind(c.message, 0), 0u) << c.name << ": " << ExceptionText(exception);
        }
    }
}

}  // namespace
