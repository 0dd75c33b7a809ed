#include "product/MTrackAlignmentProcessor.h"

#include "core/MString.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(TrackAlignmentCommands, LogRowsInCentimetresUpToAMetreThenInMetres)
{
    struct Case {
        int32_t samples;
        double rate;
        const char* values[4];
        bool metres;
    };
    const Case cases[] = {
        {11, 44100.0, {"11", "0.2", "8.6", "3.4"}, false},
        {301, 48000.0, {"301", "6.3", "2.2", "7.1"}, true},
        {139, 48000.0, {"139", "2.9", "99.4", "39.1"}, false},
        {140, 48000.0, {"140", "2.9", "1.0", "3.3"}, true},
        {0, 48000.0, {"0", "0.0", "0.0", "0.0"}, false},
        {25, 0.0, {"25", "0.0", "0.0", "0.0"}, false},
    };
    for (const Case& c : cases) {
        const char* units[4] = {"samples", "ms", c.metres ? "m" : "cm", c.metres ? "ft" : "inch"};
        MString expected("<tr>");
        for (int i = 0; i < 4; ++i) {
            expected += i == 0 ? "<td width=25%><center><l3>" : "<td width=25%><l3>";
            expected += c.values[i];
            expected += "</l3> ";
            expected += units[i];
            expected += "</td>";
        }
        expected += "</tr>";
        EXPECT_EQ(MTrackAlignmentTrack::FormatLogRow(c.samples, c.rate), expected) << c.samples;
    }
}

// An editor whose poll interval plays blocks of the whole group instead of sleeping.
class MFakeEditor : public MTrackAlignmentUI {
public:
    void ShowProgress(const MString& message, double stages) override
    {
        progressMessage = message;
        progressStages = stages;
    }
    void AdvanceProgress(double step) override { progress += step; }
    void SetProgressNote(const MString& note) override { progressNote = note; }
    void ShowInformationMessage(const MString& message) override { messages.push_back(message); }
    void SetLog(const MString& row, bool invert, bool bypass, bool main) override
    {
        log = row;
        invertPhase = invert;
        groupBypass = bypass;
        mainTrack = main;
        ++logUpdates;
    }
    void Wait(int32_t milliseconds) override
    {
        EXPECT_EQ(milliseconds, 100);
        ++waits;
        if (onWait)
            onWait();
    }

    std::function<void()> onWait;
    MString progressMessage, progressNote, log;
    double progressStages = 0.0, progress = 0.0;
    std::vector<MString> messages;
    bool invertPhase = false, groupBypass = false, mainTrack = false;
    int32_t logUpdates = 0, waits = 0;
};

// A group of one-channel tracks at 8192 Hz (recordings of 32768 samples).
class TrackAlignmentCommandsGroup : public ::testing::Test {
protected:
    static constexpr int32_t kGroup = 20;
    static constexpr int32_t kBlock = 1024;

    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            tracks.push_back(std::make_unique<MTrackAlignmentProcessor>());
            tracks.back()->SetGroup(kGroup);
            tracks.back()->Register();
            tracks.back()->InitTrack(1, 8192.0);
            tracks.back()->fEditor = &editors[i];
        }
        std::mt19937 generator(11);
        std::normal_distribution<float> normal(0.0f, 0.3f);
        source.resize(1 << 20);
        for (float& value : source)
            value = normal(generator);
    }
    void TearDown() override { MTrackAlignmentGroups::SetGroupBypass(kGroup, false); }

    // One block of every track the host calls; track i hears the source
    // `lags[i]` samples late, and its host tells it the position
    // `offsets[i]` samples off the others'.
    void PlayBlock(bool moving, int32_t notCalled = -1, const int32_t* offsets = nullptr)
    {
        const int32_t lags[] = {0, 9, -3};
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (static_cast<int32_t>(i) == notCalled || !tracks[i])
                continue;
            std::vector<float> in(kBlock), out(kBlock);
            for (int32_t s = 0; s < kBlock; ++s)
                in[s] = source[static_cast<size_t>(1000 + position + s - lags[i])];
            const float* inputs[] = {in.data()};
            float* outputs[] = {out.data()};
            const int32_t told = position + (offsets ? offsets[i] : 0);
            tracks[i]->ProcessBlock(told / 1000.0, told, inputs, outputs, kBlock);
        }
        if (moving)
            position += kBlock;
    }

    std::vector<std::unique_ptr<MTrackAlignmentProcessor>> tracks;
    MFakeEditor editors[3];
    std::vector<float> source;
    int32_t position = 0;
};

TEST_F(TrackAlignmentCommandsGroup, AnalyseArmsWaitsAndRefreshesEveryLog)
{
    tracks[0]->fMainTrack = true;
    tracks[1]->fMaximumDelayValue = 0.0001;  // only the pressed instance's values count
    tracks[2]->fAlgorithmValue = 0;
    editors[2].onWait = [this] {
        for (int i = 0; i < 8; ++i)
            PlayBlock(true);
    };
    ASSERT_TRUE(tracks[2]->Analyse());
    EXPECT_EQ(editors[2].progressMessage, MString("Analysing audio..."));
    EXPECT_EQ(editors[2].progressStages, 40.0);
    EXPECT_TRUE(editors[2].messages.empty());
    EXPECT_LT(editors[2].waits, 80);
    const int32_t expected[] = {9, 0, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks[i]->fRequestedDelay, expected[i]) << i;
        MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
        EXPECT_EQ(tracks[i]->fStep.Get(global).maximumDelay, 81) << i;
        EXPECT_EQ(tracks[i]->fStep.Get(global).analysisAlgorithm, 0) << i;
        EXPECT_EQ(tracks[i]->fStartMark, MTrackAlignmentTrack::kIdle) << i;
        EXPECT_EQ(editors[i].log, MTrackAlignmentTrack::FormatLogRow(expected[i], 8192.0)) << i;
    }
}

TEST_F(TrackAlignmentCommandsGroup, AStoppedTransportFailsAndTheGroupStaysArmed)
{
    tracks[0]->fMainTrack = true;
    PlayBlock(true);
    editors[0].onWait = [this] { PlayBlock(false); };
    EXPECT_FALSE(tracks[0]->Analyse());
    EXPECT_EQ(editors[0].waits, 80);
    EXPECT_EQ(editors[0].progress, 80.0);
    ASSERT_EQ(editors[0].messages.size(), 1u);
    EXPECT_EQ(editors[0].messages[0],
        MString("Analysis has not been done. Typical reasons:\n- The playback wasn't active\n- The plugin is bypassed, "
                "so that it doesn't receive any signal from the host."));
    for (auto& track : tracks)
        EXPECT_NE(track->fStartMark, MTrackAlignmentTrack::kIdle);
    // Playback later completes the analysis without a new click.
    for (int i = 0; i < 40 && tracks[0]->fStartMark != MTrackAlignmentTrack::kIdle; ++i)
        PlayBlock(true);
    EXPECT_EQ(tracks[0]->fRequestedDelay, 9);
    EXPECT_EQ(tracks[2]->fRequestedDelay, 12);
}

TEST_F(TrackAlignmentCommandsGroup, MainTrackIsExclusiveAndBypassIsShared)
{
    tracks[0]->ToggleMainTrack();
    tracks[1]->ToggleMainTrack();
    EXPECT_FALSE(tracks[0]->fMainTrack);
    EXPECT_TRUE(tracks[1]->fMainTrack);
    EXPECT_TRUE(editors[1].mainTrack);
    EXPECT_FALSE(editors[0].mainTrack);
    tracks[1]->ToggleMainTrack();
    EXPECT_FALSE(tracks[1]->fMainTrack);

    tracks[2]->ToggleGroupBypass();
    EXPECT_TRUE(MTrackAlignmentGroups::GetGroupBypass(kGroup));
    for (const MFakeEditor& editor : editors)
        EXPECT_TRUE(editor.groupBypass);
    tracks[0]->ToggleGroupBypass();
    EXPECT_FALSE(editors[1].groupBypass);

    tracks[1]->fRequestedDelay = 3;
    tracks[1]->fDelayValue = -5;
    tracks[1]->UpdateLog();
    EXPECT_EQ(editors[1].log, MTrackAlignmentTrack::FormatLogRow(0, 8192.0));
}

// What "Analyse" tells when the host does not call every track from the
// start to the end of the recording, or tells them different positions: the
// message, the progress window and the logs say why, and only right delays
// are ever set. A track left out keeps its delay while the others are
// aligned; the group records again while fewer than two tracks remain.
TEST_F(TrackAlignmentCommandsGroup, AnalyseTellsWhyWhenATrackIsNotHeardThroughout)
{
    enum Host { kSkipsTrack1, kSkipsTracks1And2, kStopsTrack1, kMovesTrack1, kMovesTracks1And2 };
    struct Case {
        const char* name;
        Host host;
        int32_t pressed;
        bool analysed;
        const char* message;  // none when null
        const char* progressNote;
        // The delays afterwards, and the log of the pressed track and of track 1.
        int32_t delays[3];
        const char* pressedLog;  // the delay's row when null
        const char* track1Log;
    };
    const char* const kNotHeard = "Last analysis: left out, it was not heard with the others.";
    const char* const kStopped = "Last analysis: left out, it stopped playing.";
    const Case cases[] = {
        {"a track with gaps, pressed in another", kSkipsTrack1, 2, true, nullptr, "", {0, 77, 3}, nullptr, kNotHeard},
        {"a track with gaps, pressed in it", kSkipsTrack1, 1, false,
            "The other tracks were aligned; this track was left out: it was not heard with the others.", "",
            {0, 77, 3}, kNotHeard, kNotHeard},
        {"a track stopped, pressed in another", kStopsTrack1, 2, true, nullptr, "", {0, 77, 3}, nullptr, kStopped},
        {"a track stopped, pressed in it", kStopsTrack1, 1, false,
            "The other tracks were aligned; this track was left out: it stopped playing.", "", {0, 77, 3}, kStopped,
            kStopped},
        {"two tracks with gaps of their own", kSkipsTracks1And2, 2, false,
            "Analysis has not been done: the tracks were not heard together.",
            "Recording again: the tracks were not heard together.", {77, 77, 77},
            "Last analysis: the tracks were not heard together.", nullptr},
        {"a track told another position, pressed in it", kMovesTrack1, 1, false,
            "The other tracks were aligned; this track was left out: the host gave it another position.", "",
            {0, 77, 3}, "Last analysis: left out, the host gave it another position.",
            "Last analysis: left out, the host gave it another position."},
        {"every track told another position", kMovesTracks1And2, 0, false,
            "Analysis has not been done: the host gave the tracks different positions.",
            "Recording again: the host gave the tracks different positions.", {77, 77, 77},
            "Last analysis: the host gave the tracks different positions.", nullptr},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            tracks[i]->fRequestedDelay = 77;
            tracks[i]->ShowAnalysisReason(MString());
            editors[i] = MFakeEditor();
        }
        MFakeEditor& editor = editors[c.pressed];
        int32_t block = 0;
        // Told 100 samples early, 200 late: the start lies inside their blocks.
        const bool moves = c.host == kMovesTrack1 || c.host == kMovesTracks1And2;
        const int32_t offsets[] = {0, moves ? -100 : 0, c.host == kMovesTracks1And2 ? 200 : 0};
        // The host's positions as they are before the click.
        PlayBlock(true, -1, offsets);
        editor.onWait = [&] {
            for (int i = 0; i < 4; ++i, ++block) {
                int32_t skipped = c.host == kStopsTrack1 ? 1 : -1;
                if (c.host != kStopsTrack1 && !moves && block % 2 == 0)
                    skipped = 1;
                if (c.host == kSkipsTracks1And2 && block % 3 == 0)
                    skipped = 2;
                PlayBlock(true, skipped, offsets);
            }
        };
        EXPECT_EQ(tracks[c.pressed]->Analyse(), c.analysed) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tracks[i]->fRequestedDelay, c.delays[i]) << c.name << " " << i;
        ASSERT_EQ(editor.messages.size(), c.message ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_EQ(ToUTF8(editor.messages[0]), c.message) << c.name;
        }
        EXPECT_EQ(ToUTF8(editor.progressNote), c.progressNote) << c.name;
        // The log of a track the analysis did not reach says why, in place of its delay.
        const auto row = [](const char* text) { return std::string("<tr><td width=100%><center>") + text + "</td></tr>"; };
        EXPECT_EQ(ToUTF8(editor.log),
            c.pressedLog ? row(c.pressedLog) : ToUTF8(MTrackAlignmentTrack::FormatLogRow(c.delays[c.pressed], 8192.0)))
            << c.name;
        if (c.track1Log) {
            EXPECT_EQ(ToUTF8(editors[1].log), row(c.track1Log)) << c.name << ", the track left out";
        }
        // The next analysis starts afresh.
        for (auto& track : tracks)
            track->fStartMark = MTrackAlignmentTrack::kIdle;
    }
}

// "Analyse" in a track that has no other member of its group to align with,
// alone in its host process or left alone while it records, answers that
// nothing was done and why, and changes nothing.
TEST_F(TrackAlignmentCommandsGroup, AnalyseWithoutAnotherTrackIsNotDone)
{
    struct Case {
        const char* name;
        bool aloneAtTheClick;  // else the others are removed at the first poll
    };
    const Case cases[] = {
        {"alone in its host process", true},
        {"the others removed while it records", false},
    };
    for (const Case& c : cases) {
        for (int i = 1; i < 3; ++i) {
            if (tracks[i])
                continue;
            tracks[i] = std::make_unique<MTrackAlignmentProcessor>();
            tracks[i]->SetGroup(kGroup);
            tracks[i]->Register();
            tracks[i]->InitTrack(1, 8192.0);
            tracks[i]->fEditor = &editors[i];
        }
        tracks[0]->fMainTrack = true;
        tracks[0]->fRequestedDelay = 77;
        tracks[0]->fInvertPhase = true;
        tracks[0]->ShowAnalysisReason(MString());
        editors[0] = MFakeEditor();
        const auto removeOthers = [this] {
            tracks[1].reset();
            tracks[2].reset();
        };
        if (c.aloneAtTheClick)
            removeOthers();
        editors[0].onWait = [&] {
            if (tracks[1])
                removeOthers();
            for (int i = 0; i < 8; ++i)
                PlayBlock(true);
        };
        EXPECT_FALSE(tracks[0]->Analyse()) << c.name;
        ASSERT_EQ(editors[0].messages.size(), 1u) << c.name;
        EXPECT_EQ(ToUTF8(editors[0].messages[0]),
            "Analysis has not been done: no other track of the group was heard (instances find each other only "
            "within one host process).")
            << c.name;
        EXPECT_EQ(ToUTF8(editors[0].log),
            "<tr><td width=100%><center>Last analysis: no other track of the group was heard.</td></tr>")
            << c.name;
        EXPECT_EQ(tracks[0]->fRequestedDelay, 77) << c.name;
        EXPECT_TRUE(tracks[0]->fInvertPhase) << c.name;
        // Answered once its recording was there, or at once; nothing stays armed.
        EXPECT_LT(editors[0].waits, c.aloneAtTheClick ? 1 : 80) << c.name;
        EXPECT_TRUE(tracks[0]->IsAnalysisDone()) << c.name;
    }
}

// A member removed on another thread while "Analyse" waits: the others are
// aligned, and nothing reads the removed one afterwards (the sanitizers see
// every read).
TEST_F(TrackAlignmentCommandsGroup, AMemberRemovedDuringTheWaitIsNotReadAfterwards)
{
    tracks[0]->fMainTrack = true;
    bool removed = false;
    editors[0].onWait = [&] {
        if (!removed) {
            std::thread([&] { tracks[1].reset(); }).join();
            removed = true;
        }
        for (int i = 0; i < 8; ++i)
            PlayBlock(true);
    };
    EXPECT_TRUE(tracks[0]->Analyse());
    EXPECT_EQ(tracks[0]->fRequestedDelay, 0);
    EXPECT_EQ(tracks[2]->fRequestedDelay, 3);
    EXPECT_EQ(editors[2].log, MTrackAlignmentTrack::FormatLogRow(3, 8192.0));
    EXPECT_EQ(MTrackAlignmentTrack::GetInstanceCount(), 2);
}

}  // namespace
