// The alignment job through the built plug-in library, on tracks in memory.
#include "tools/host/MAlignmentJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/MException.h"
#include "tools/host/MAlignmentReport.h"
#include "tools/wav/MWaveStream.h"

namespace {

// The aligned tracks, kept in memory.
class MAudioSink : public MAlignedTrackSink {
public:
    void Begin(size_t track, int64_t frames) override
    {
        tracks.resize(std::max(tracks.size(), track + 1));
        fTrack = track;
        fFrames = frames;
        tracks[track].channels.clear();
    }
    void Write(const float* const* channels, int32_t count) override
    {
        MWaveAudio& track = tracks[fTrack];
        if (track.channels.empty())
            track.channels.resize(fChannels);
        for (size_t c = 0; c < track.channels.size(); ++c)
            track.channels[c].insert(track.channels[c].end(), channels[c], channels[c] + count);
    }
    void End() override { EXPECT_EQ(tracks[fTrack].GetFrameCount(), fFrames); }

    size_t fChannels = 1;
    std::vector<MWaveAudio> tracks;

private:
    size_t fTrack = 0;
    int64_t fFrames = 0;
};

// A fixed generator, so every run makes the same tracks.
class Noise {
public:
    explicit Noise(uint32_t seed) : fState(seed) {}
    float Next()
    {
        fState = fState * 1664525u + 1013904223u;
        return float(int32_t(fState >> 8) - 0x800000) / 8388608.0f;
    }

private:
    uint32_t fState;
};

// Mono tracks of one noise source at 8 kHz (recordings of 16,384 samples);
// the second is late by kLag samples and inverted.
class AlignmentThroughTheLibrary : public ::testing::Test {
protected:
    static constexpr int32_t kRate = 8000;
    static constexpr int32_t kLag = 23;
    static constexpr int32_t kLength = 3 * kRate;

    void SetUp() override
    {
        options = MAlignmentOptions();
        options.libraryPath = KESTRUNE_VST2_LIBRARY;
        options.files = {"early.wav", "late.wav"};
        UseSource(MakeSource(kLength + kLag, 5));
    }

    void UseSource(const std::vector<float>& samples)
    {
        source = samples;
        tracks.assign(2, MakeTrack(kLength));
        for (size_t i = 0; i < kLength; ++i) {
            tracks[0].channels[0][i] = source[i + kLag];
            tracks[1].channels[0][i] = -source[i];
        }
    }

    static std::vector<float> MakeSource(size_t length, uint32_t seed)
    {
        std::vector<float> samples(length);
        Noise noise(seed);
        for (float& sample : samples)
            sample = noise.Next() * 0.4f;
        return samples;
    }
    static MWaveAudio MakeTrack(size_t length)
    {
        MWaveAudio track;
        track.format = {MWaveFormat::kPCM, 16, kRate};
        track.channels.assign(1, std::vector<float>(length));
        return track;
    }

    MAlignmentResult Align()
    {
        std::vector<std::unique_ptr<MWaveAudioSource>> sources;
        std::vector<MAudioSource*> pointers;
        for (const MWaveAudio& track : tracks) {
            sources.push_back(std::make_unique<MWaveAudioSource>(track));
            pointers.push_back(sources.back().get());
        }
        sink = MAudioSink();
        std::ostringstream log;
        return AlignTracks(options, pointers, sink, log);
    }

    MAlignmentOptions options;
    std::vector<float> source;
    std::vector<MWaveAudio> tracks;
    MAudioSink sink;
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
        const MAlignmentResult result = Align();
        ASSERT_EQ(result.tracks.size(), 2u);
        EXPECT_EQ(result.sampleRate, kRate);
        EXPECT_TRUE(result.AllAligned());
        // The early track waits for the late one.
        EXPECT_TRUE(result.tracks[0].mainTrack);
        EXPECT_EQ(result.tracks[0].totalDelay, kLag);
        EXPECT_FALSE(result.tracks[0].invertPhase);
        EXPECT_EQ(result.tracks[1].totalDelay, 0);
        EXPECT_EQ(result.tracks[1].invertPhase, c.inverted);
        EXPECT_FALSE(result.tracks[1].atSearchEdge);
        EXPECT_DOUBLE_EQ(result.tracks[0].milliseconds, kLag * 1000.0 / kRate);
        // Rendered to one length, the longest track and its delay; and now
        // one track is the other, sign and all.
        ASSERT_EQ(sink.tracks.size(), 2u);
        const size_t length = kLength + kLag;
        ASSERT_EQ(sink.tracks[0].channels[0].size(), length);
        ASSERT_EQ(sink.tracks[1].channels[0].size(), length);
        const float sign = c.inverted ? 1.0f : -1.0f;
        for (size_t i = 0; i < kLag; ++i)
            ASSERT_EQ(sink.tracks[0].channels[0][i], 0.0f) << i;
        for (size_t i = kLag; i < length - kLag; ++i)
            ASSERT_EQ(sink.tracks[0].channels[0][i], sign * sink.tracks[1].channels[0][i]) << i;
    }
}

// The options reach the instance where "Analyse" is pressed: a search
// shorter than the lag cannot find it, and says its answer lies on the
// edge. (A dark source: its correlation falls off smoothly from the true
// lag, so a shorter search finds its largest value on the edge.)
TEST_F(AlignmentThroughTheLibrary, DelaysOnTheEdgeOfTheSearchAreReported)
{
    std::vector<float> dark = MakeSource(kLength + kLag, 5);
    float state = 0.0f;
    for (float& sample : dark)
        sample = state = 0.9f * state + 0.1f * sample;
    UseSource(dark);
    struct Case {
        double maxDelayMilliseconds;
        int32_t window;
        bool edge;
    };
    const Case cases[] = {
        {1.0, 8, true},    // lags of -8 .. 8 are searched
        {2.0, 16, true},
        {2.875, 23, true},  // the lag itself on the edge
        {3.0, 24, false},
        {10.0, 80, false},
    };
    for (const Case& c : cases) {
        options.maxDelayMilliseconds = c.maxDelayMilliseconds;
        const MAlignmentResult result = Align();
        ASSERT_EQ(result.tracks.size(), 2u);
        EXPECT_EQ(result.maxDelaySamples, c.window) << c.maxDelayMilliseconds;
        const int32_t found = result.tracks[1].requestedDelay - result.tracks[0].requestedDelay;
        EXPECT_LE(std::abs(found), c.window) << c.maxDelayMilliseconds;
        EXPECT_EQ(std::abs(found) == c.window, c.edge) << c.maxDelayMilliseconds;
        EXPECT_EQ(result.tracks[1].atSearchEdge, c.edge) << c.maxDelayMilliseconds;
        EXPECT_FALSE(result.tracks[0].atSearchEdge);
        EXPECT_TRUE(result.AllAligned());
    }
}

// The effect hears exactly the stretch asked for, whatever the block size:
// the takes hold a loud source at another lag all around a quiet stretch,
// and a single block of it in the recording would win the correlation.
TEST_F(AlignmentThroughTheLibrary, TheEffectHearsExactlyTheChosenStretch)
{
    constexpr int64_t kRecorded = 16384;
    constexpr int32_t kOtherLag = 40;
    struct Case {
        int64_t start;
        int32_t blockSize;
    };
    const Case cases[] = {{4096, 512}, {5001, 512}, {3333, 64}, {6000, 1000}, {4097, 4096}};
    for (const Case& c : cases) {
        const size_t length = size_t(c.start + kRecorded + 9000);
        const std::vector<float> quiet = MakeSource(length + kOtherLag, 11);
        const std::vector<float> loud = MakeSource(length + kOtherLag, 12);
        tracks.assign(2, MakeTrack(length));
        for (size_t i = 0; i < length; ++i) {
            const bool inside = int64_t(i) >= c.start && int64_t(i) < c.start + kRecorded;
            tracks[0].channels[0][i] = inside ? 0.02f * quiet[i + kLag] : loud[i + kOtherLag];
            tracks[1].channels[0][i] = inside ? 0.02f * quiet[i] : loud[i];
        }
        options.analyseFromSeconds = double(c.start) / kRate;
        options.blockSize = c.blockSize;
        const MAlignmentResult result = Align();
        EXPECT_TRUE(result.analysisStartGiven);
        EXPECT_EQ(result.analysisStart, c.start);
        EXPECT_EQ(result.analysisLength, kRecorded);
        EXPECT_EQ(result.tracks[0].totalDelay, kLag) << c.start << " " << c.blockSize;
        EXPECT_FALSE(result.tracks[1].invertPhase) << c.start << " " << c.blockSize;
    }
}

// By default the stretch starts a search window before the main track rises
// out of its pre-roll, digital silence or hiss.
TEST_F(AlignmentThroughTheLibrary, PreRollIsSkipped)
{
    constexpr size_t kPreRoll = 4 * kRate;
    struct Case {
        const char* name;
        float hiss;
        float music;
    };
    const Case cases[] = {
        {"silence", 0.0f, 0.4f},
        {"hiss", 0.003f, 0.4f},
        {"loud hiss", 0.03f, 0.5f},
    };
    for (const Case& c : cases) {
        const std::vector<float> music = MakeSource(kLength + kLag, 7);
        tracks.assign(2, MakeTrack(kPreRoll + kLength));
        for (size_t t = 0; t < 2; ++t) {
            Noise hiss(uint32_t(100 + t));
            for (size_t i = 0; i < kPreRoll + kLength; ++i) {
                const float played = i < kPreRoll ? 0.0f : music[i - kPreRoll + (t == 0 ? kLag : 0)] / 0.4f * c.music;
                tracks[t].channels[0][i] = played * (t == 1 ? -1.0f : 1.0f) + c.hiss * hiss.Next();
            }
        }
        const MAlignmentResult result = Align();
        EXPECT_FALSE(result.analysisStartGiven);
        // A search window (80 samples) before the first 20 ms window above the pre-roll.
        EXPECT_LE(result.analysisStart, int64_t(kPreRoll) - 80) << c.name;
        EXPECT_GE(result.analysisStart, int64_t(kPreRoll) - 80 - 160) << c.name;
        EXPECT_EQ(result.tracks[0].totalDelay, kLag) << c.name;
        EXPECT_EQ(result.tracks[1].totalDelay, 0) << c.name;
        EXPECT_TRUE(result.tracks[1].invertPhase) << c.name;
    }
}

// A track without signal in the stretch, or shorter than it, takes no part:
// the others get the delays they get without it, and it is written as it is.
TEST_F(AlignmentThroughTheLibrary, TracksThatCannotBeAlignedTakeNoPart)
{
    struct Case {
        const char* name;
        size_t length;
        float level;
        MTrackProblem problem;
    };
    const Case cases[] = {
        {"digital silence", kLength, 0.0f, MTrackProblem::kSilent},
        {"below the noise floor", kLength, 0.00005f, MTrackProblem::kSilent},
        {"shorter than the stretch", 2 * kRate, 0.4f, MTrackProblem::kShort},
        {"empty after the stretch", 16384, 0.4f, MTrackProblem::kNone},
    };
    for (const Case& c : cases) {
        SetUp();
        options.files.push_back("third.wav");
        // Early in the source, so as a member it would set everyone's delays.
        tracks.push_back(MakeTrack(c.length));
        for (size_t i = 0; i < c.length; ++i)
            tracks[2].channels[0][i] = c.level / 0.4f * source[std::min(i + kLag + 30, source.size() - 1)];
        const MAlignmentResult result = Align();
        ASSERT_EQ(result.tracks.size(), 3u);
        EXPECT_EQ(result.tracks[2].problem, c.problem) << c.name;
        EXPECT_EQ(result.AllAligned(), c.problem == MTrackProblem::kNone) << c.name;
        if (c.problem == MTrackProblem::kNone)
            continue;
        EXPECT_EQ(result.tracks[0].totalDelay, kLag) << c.name;
        EXPECT_EQ(result.tracks[1].totalDelay, 0) << c.name;
        EXPECT_TRUE(result.tracks[1].invertPhase) << c.name;
        EXPECT_EQ(result.tracks[2].requestedDelay, 0) << c.name;
        EXPECT_FALSE(result.tracks[2].invertPhase) << c.name;
        std::vector<float> expected = tracks[2].channels[0];
        expected.resize(kLength + kLag);
        EXPECT_EQ(sink.tracks[2].channels[0], expected) << c.name;
    }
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
        {"silent main track",
         [](MAlignmentOptions&, std::vector<MWaveAudio>& t) { std::fill(t[0].channels[0].begin(), t[0].channels[0].end(), 0.0f); },
         "early.wav: the main track has no signal above the noise floor (-80.0 dB)."},
        {"main track silent where asked",
         [](MAlignmentOptions& o, std::vector<MWaveAudio>& t) {
             std::fill(t[0].channels[0].begin() + kRate, t[0].channels[0].end(), 0.0f);
             o.analyseFromSeconds = 1.0;
         },
         "early.wav: the main track has no signal above the noise floor (-80.0 dB) in the analysed stretch."},
        {"start past the end", [](MAlignmentOptions& o, std::vector<MWaveAudio>&) { o.analyseFromSeconds = 3.0; },
         "--analyse-from 3.000 s lies past the end of the main track early.wav (3.000 s)."},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(options, tracks);
        try {
            Align();
            ADD_FAILURE() << c.name << " was aligned";
        } catch (const MException& exception) {
            EXPECT_EQ(ExceptionText(exception).rfind(c.message, 0), 0u) << c.name << ": " << ExceptionText(exception);
        }
    }
}

}  // namespace
