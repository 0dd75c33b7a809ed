#include "product/MTrackAlignmentTrack.h"

#include "core/MRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// 8192 Hz records 32768 samples per track (N = 65536): the same analysis as
// at 48 kHz on a quarter of the data.
constexpr double kRate = 8192.0;

std::vector<float> Noise(int32_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    std::vector<float> noise(static_cast<size_t>(count));
    for (float& value : noise)
        value = normal(generator);
    return noise;
}

// What the group step shares with the track; the caller holds the global lock.
MTrackAlignmentTrack::MStepState& Step(MTrackAlignmentTrack& track, const MSynchronizerGuard& global)
{
    return track.fStep.Get(global);
}

// A track armed for an analysis whose recording is complete: source delayed
// by `lag` samples (negative: earlier) and multiplied by `gain`; armed once
// before at `earlierRate` when that is given.
std::unique_ptr<MTrackAlignmentTrack> CompleteTrack(const std::vector<float>& source, int32_t lag, float gain,
    double rate = kRate, double earlierRate = 0.0)
{
    auto track = std::make_unique<MTrackAlignmentTrack>();
    if (earlierRate > 0.0) {
        track->InitTrack(1, earlierRate);
        track->PrepareAnalysis();
        MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
        MTrackAlignmentTrack::MRecordingRoom room = track->MakeRecordingRoom();
        track->AllocateRecordingBuffers(room, global);
    }
    track->InitTrack(1, rate);
    track->PrepareAnalysis();
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    MTrackAlignmentTrack::MRecordingRoom room = track->MakeRecordingRoom();
    track->AllocateRecordingBuffers(room, global);
    const int32_t half = static_cast<int32_t>(Step(*track, global).recording[0].size()) / 2;
    const int32_t margin = 2048;
    for (int32_t i = 0; i < half; ++i)
        Step(*track, global).recording[0][i] = gain * source[static_cast<size_t>(margin + i - lag)];
    Step(*track, global).recordingFill = half;
    track->fRecordingStart = 0;
    track->fStartMark = 0;
    return track;
}

struct Result {
    int32_t requestedDelay;
    bool invertPhase;
};

struct AlignmentCase {
    const char* name;
    int32_t lag;         // second track against the main track
    float gain;          // of the second track
    int32_t algorithm;
    int32_t maximumDelay;
    Result main, second;
};

const AlignmentCase alignmentCases[] = {
    {"second later by 20", 20, 1.0f, 1, 441, {20, false}, {0, false}},
    {"second earlier by 20", -20, 1.0f, 1, 441, {0, false}, {20, false}},
    {"negated, with phase", 0, -1.0f, 1, 441, {0, false}, {0, true}},
    {"negated, standard", 0, -1.0f, 0, 441, {0, false}, {0, false}},
    {"negated and later, standard", 7, -0.5f, 0, 441, {7, false}, {0, false}},
    // The window reaches exactly the maximum delay both ways.
    {"later by the maximum", 4, 1.0f, 1, 4, {4, false}, {0, false}},
    {"earlier by the maximum", -4, 1.0f, 1, 4, {0, false}, {4, false}},
};

TEST(TrackAlignmentAnalysis, FindsDelayAndPolarityAgainstTheMainTrack)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 1);
    for (const AlignmentCase& c : alignmentCases) {
        auto main = CompleteTrack(source, 0, 1.0f);
        auto second = CompleteTrack(source, c.lag, c.gain);
        main->fMainTrack = true;
        second->fRequestedDelay = 99;
        second->fInvertPhase = true;
        Step(*main, global).analysisAlgorithm = c.algorithm;
        Step(*main, global).maximumDelay = c.maximumDelay;
        MTrackAlignmentTrack* members[] = {second.get(), main.get()};
        main->ProcessGroup(members, 2, global);
        EXPECT_EQ(main->fRequestedDelay, c.main.requestedDelay) << c.name;
        EXPECT_EQ(main->fInvertPhase, c.main.invertPhase) << c.name;
        EXPECT_EQ(second->fRequestedDelay, c.second.requestedDelay) << c.name;
        EXPECT_EQ(second->fInvertPhase, c.second.invertPhase) << c.name;
        EXPECT_EQ(Step(*second, global).foundDelay, -c.lag) << c.name;
        for (MTrackAlignmentTrack* track : members) {
            EXPECT_EQ(track->fStartMark, MTrackAlignmentTrack::kIdle) << c.name;
            EXPECT_EQ(Step(*track, global).recordingFill, 0) << c.name;
        }
    }
}

TEST(TrackAlignmentAnalysis, ALagBeyondTheMaximumIsNotFound)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 2);
    for (int32_t lag : {5, -5}) {
        auto main = CompleteTrack(source, 0, 1.0f);
        auto second = CompleteTrack(source, lag, 1.0f);
        main->fMainTrack = true;
        Step(*main, global).maximumDelay = 4;
        MTrackAlignmentTrack* members[] = {main.get(), second.get()};
        main->ProcessGroup(members, 2, global);
        EXPECT_LE(std::abs(Step(*second, global).foundDelay), 4) << lag;
    }
}

TEST(TrackAlignmentAnalysis, WithoutAMainTrackOneDrawPicksTheReference)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 3);
    for (uint32_t seed : {0u, 1u, 7u, 12345u, 99999u}) {
        std::vector<std::unique_ptr<MTrackAlignmentTrack>> tracks;
        const int32_t lags[] = {0, 10, -6};
        for (int32_t lag : lags)
            tracks.push_back(CompleteTrack(source, lag, 1.0f));
        // Arming gives every member the pressed instance's window.
        for (auto& track : tracks)
            Step(*track, global).maximumDelay = 50;
        MTrackAlignmentTrack* members[] = {tracks[0].get(), tracks[1].get(), tracks[2].get()};
        MRandom::SetSeeds(seed, 1);
        const uint32_t drawn = MRandom::Step(seed);
        tracks[0]->ProcessGroup(members, 3, global);
        EXPECT_EQ(MRandom::gSeed, drawn) << "one draw";
        const size_t reference = (drawn >> 16) % 3;
        // Whichever track is the reference, everyone lines up with the latest.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(tracks[i]->fRequestedDelay, 10 - lags[i]) << seed << " " << i;
        EXPECT_FALSE(tracks[reference]->fInvertPhase);
    }
}

TEST(TrackAlignmentAnalysis, AMemberRecordedAtAnotherRateIsLeftOutAndStaysArmed)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(80000, 4);
    auto main = CompleteTrack(source, 0, 1.0f);
    auto second = CompleteTrack(source, 12, 1.0f);
    auto other = CompleteTrack(source, 30, 1.0f, 2 * kRate);
    main->fMainTrack = true;
    Step(*main, global).maximumDelay = 100;
    other->fRequestedDelay = 77;
    other->fStartMark = 5;
    MTrackAlignmentTrack* members[] = {main.get(), other.get(), second.get()};
    main->ProcessGroup(members, 3, global);
    EXPECT_EQ(main->fRequestedDelay, 12);
    EXPECT_EQ(second->fRequestedDelay, 0);
    EXPECT_EQ(other->fRequestedDelay, 77);
    EXPECT_EQ(other->fStartMark, 5);
    EXPECT_EQ(Step(*other, global).recordingFill, 0);
}

// Every member lines up with the latest one, whatever the group's size; the
// reference's one transform serves them all.
TEST(TrackAlignmentAnalysis, GroupsOfOneToTwentySixMembersLineUp)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 8);
    auto lagOf = [](int32_t i) { return (i * 7) % 23 - 11; };
    for (int32_t count = 1; count <= 26; ++count) {
        std::vector<std::unique_ptr<MTrackAlignmentTrack>> tracks;
        std::vector<MTrackAlignmentTrack*> members;
        int32_t latest = lagOf(0);
        for (int32_t i = 0; i < count; ++i) {
            tracks.push_back(CompleteTrack(source, lagOf(i), 1.0f));
            tracks.back()->fRequestedDelay = 99;
            members.push_back(tracks.back().get());
            latest = std::max(latest, lagOf(i));
        }
        tracks[0]->fMainTrack = true;
        // Arming gives every member the pressed instance's window; the runner,
        // the last member, lends its curve buffers, the reference its transform.
        for (auto& track : tracks)
            Step(*track, global).maximumDelay = 30;
        tracks.back()->ProcessGroup(members.data(), count, global);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(tracks[i]->fStartMark, MTrackAlignmentTrack::kIdle) << count << " " << i;
            // A single member keeps its delay.
            EXPECT_EQ(tracks[i]->fRequestedDelay, count == 1 ? 99 : latest - lagOf(i)) << count << " " << i;
        }
    }
}

// After the rate went down the recording is evaluated by the transform made
// for it, not left armed for ever.
TEST(TrackAlignmentAnalysis, AnAnalysisArmedAgainAtALowerRateIsEvaluated)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 9);
    auto main = CompleteTrack(source, 0, 1.0f, kRate, 2 * kRate);
    auto second = CompleteTrack(source, 9, 1.0f, kRate, 2 * kRate);
    main->fMainTrack = true;
    Step(*main, global).maximumDelay = 20;
    MTrackAlignmentTrack* members[] = {second.get(), main.get()};
    main->ProcessGroup(members, 2, global);
    EXPECT_EQ(main->fStartMark, MTrackAlignmentTrack::kIdle);
    EXPECT_EQ(main->fRequestedDelay, 9);
    EXPECT_EQ(second->fRequestedDelay, 0);
}

// Nothing to align it with: its delay stays, and it is told so.
TEST(TrackAlignmentAnalysis, ASingleCompleteMemberOnlyBecomesIdle)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 5);
    auto alone = CompleteTrack(source, 0, 1.0f);
    alone->fRequestedDelay = 8;
    alone->fInvertPhase = true;
    MTrackAlignmentTrack* members[] = {alone.get()};
    alone->ProcessGroup(members, 1, global);
    EXPECT_EQ(alone->fStartMark, MTrackAlignmentTrack::kIdle);
    EXPECT_EQ(alone->fRequestedDelay, 8);
    EXPECT_TRUE(alone->fInvertPhase);
    EXPECT_EQ(alone->fAnalysisNote.load(), MTrackAlignmentTrack::MAnalysisNote::kNoOtherTrack);
}

TEST(TrackAlignmentAnalysis, AnIncompleteRecordingIsNotEvaluated)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(40000, 6);
    auto main = CompleteTrack(source, 0, 1.0f);
    auto second = CompleteTrack(source, 3, 1.0f);
    Step(*main, global).recordingFill = Step(*main, global).recordingFill - 1;
    MTrackAlignmentTrack* members[] = {main.get(), second.get()};
    main->ProcessGroup(members, 2, global);
    EXPECT_EQ(main->fStartMark, 0);
    EXPECT_EQ(second->fStartMark, 0);
    EXPECT_EQ(Step(*second, global).recordingFill, static_cast<int32_t>(Step(*second, global).recording[0].size()) / 2);
}

// What the group step makes of four members' recordings: the complete
// members whose trails are equal, the most of them (then those whose
// positions jumped least), are evaluated; every other member is left out
// with its delay and told why; with fewer than two to evaluate, or with
// recordings whose samples went at another speed, nothing changes and the
// whole group is told why it records again; a member still recording is
// waited for.
TEST(TrackAlignmentAnalysis, TheMembersWhoseTrailsAgreeAreEvaluatedAndTheOthersToldWhy)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    using MNote = MTrackAlignmentTrack::MAnalysisNote;
    using MBreak = MTrackAlignmentTrack::MRecordingBreak;
    enum Kind { kComplete, kBroken, kStopped, kRecording };
    struct Member {
        Kind kind;
        uint64_t trail = 1;  // complete members: the trail and its jumps
        int32_t breaks = 1;
        MBreak why = MBreak::kNone;  // broken members
    };
    // How the host's sample went on over the recording of every complete
    // member, in 40 host's blocks of 512 samples.
    struct Played {
        int64_t stepSamples = 40 * 512;
        int64_t steadySamples = 40 * 512;
        int64_t drift = 0;
        int32_t jumps = 0;
    };
    struct Case {
        const char* name;
        Member members[4];
        bool decided;
        MNote notes[4];  // kNone: evaluated, when decided
        Played played = {};
    };
    constexpr MNote N = MNote::kNone;
    constexpr MNote S = MNote::kOtherSpeed;
    const Case cases[] = {
        {"every trail alike", {{kComplete}, {kComplete}, {kComplete}, {kComplete}}, true, {N, N, N, N}},
        {"one trail apart", {{kComplete}, {kComplete, 2, 2}, {kComplete}, {kComplete}}, true,
            {N, MNote::kLeftOutNotHeard, N, N}},
        {"two against two, the fewer jumps win", {{kComplete, 2, 2}, {kComplete, 2, 2}, {kComplete}, {kComplete}},
            true, {MNote::kLeftOutNotHeard, MNote::kLeftOutNotHeard, N, N}},
        {"two against two alike in jumps", {{kComplete, 2}, {kComplete, 2}, {kComplete}, {kComplete}}, true,
            {MNote::kNotHeardTogether, MNote::kNotHeardTogether, MNote::kNotHeardTogether,
                MNote::kNotHeardTogether}},
        {"one told another position", {{kComplete}, {kBroken, 1, 1, MBreak::kOtherPosition}, {kComplete}, {kComplete}},
            true, {N, MNote::kLeftOutOtherPosition, N, N}},
        {"one skipped at the start", {{kComplete}, {kComplete}, {kBroken, 1, 1, MBreak::kSkipped}, {kComplete}}, true,
            {N, N, MNote::kLeftOutNotHeard, N}},
        {"one stopped", {{kComplete}, {kComplete}, {kComplete}, {kStopped}}, true, {N, N, N, MNote::kLeftOutStopped}},
        {"three told other positions",
            {{kComplete}, {kBroken, 1, 1, MBreak::kOtherPosition}, {kBroken, 1, 1, MBreak::kOtherPosition},
                {kBroken, 1, 1, MBreak::kSkipped}},
            true,
            {MNote::kDifferentPositions, MNote::kDifferentPositions, MNote::kDifferentPositions,
                MNote::kDifferentPositions}},
        {"three stopped", {{kComplete}, {kStopped}, {kStopped}, {kStopped}}, true,
            {MNote::kTrackStopped, MNote::kTrackStopped, MNote::kTrackStopped, MNote::kTrackStopped}},
        {"off at every host's block (backwards, slow or fast)", {{kComplete}, {kComplete}, {kComplete}, {kComplete}},
            true, {S, S, S, S}, {40 * 512, 0, 0, 40}},
        {"off at 31 of 40 host's blocks", {{kComplete}, {kComplete}, {kComplete}, {kComplete}}, true, {S, S, S, S},
            {40 * 512, 9 * 512, 0, 31}},
        {"off at 20 of 40 host's blocks (a loop about two blocks long)",
            {{kComplete}, {kComplete}, {kComplete}, {kComplete}}, true, {N, N, N, N}, {40 * 512, 20 * 512, 0, 20}},
        {"off at a few host's blocks (a loop's seams, a locate)", {{kComplete}, {kComplete}, {kComplete}, {kComplete}},
            true, {N, N, N, N}, {40 * 512, 36 * 512, 0, 4}},
        {"a sample off in most host's blocks, adding up (a play rate near 1)",
            {{kComplete}, {kComplete}, {kComplete}, {kComplete}}, true, {S, S, S, S}, {40 * 512, 40 * 512, 30, 0}},
        {"a sample off now and then, one way, over a few jumps", {{kComplete}, {kComplete}, {kComplete}, {kComplete}},
            true, {S, S, S, S}, {40 * 512, 36 * 512, -6, 4}},
        {"a sample off now and then, no more than a rounding between jumps",
            {{kComplete}, {kComplete}, {kComplete}, {kComplete}}, true, {N, N, N, N}, {40 * 512, 36 * 512, 5, 4}},
        {"one still recording", {{kComplete}, {kRecording}, {kComplete}, {kComplete}}, false, {N, N, N, N}},
    };
    const std::vector<float> source = Noise(40000, 10);
    const int32_t lags[] = {0, 6, -4, 9};
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<MTrackAlignmentTrack>> tracks;
        MTrackAlignmentTrack* members[4];
        for (int32_t i = 0; i < 4; ++i) {
            tracks.push_back(CompleteTrack(source, lags[i], 1.0f));
            MTrackAlignmentTrack& track = *tracks.back();
            MTrackAlignmentTrack::MStepState& step = Step(track, global);
            const Member& m = c.members[i];
            track.fRequestedDelay = 99;
            step.maximumDelay = 30;
            step.trail = m.trail;
            step.trailBreaks = m.breaks;
            step.stepSamples = c.played.stepSamples;
            step.steadySamples = c.played.steadySamples;
            step.drift = c.played.drift;
            step.jumps = c.played.jumps;
            // A second at this rate played since the start; a member that
            // stopped played none of it, one still recording nearly all.
            track.fStreamSamples = m.kind == kStopped ? 0 : m.kind == kRecording ? 8000 : 8192;
            if (m.kind == kRecording || m.kind == kStopped)
                step.recordingFill = 100;
            if (m.kind == kBroken) {
                track.fBreak = m.why;
                step.recordingFill.Break(step.recordingFill.Look());
            }
            members[i] = &track;
        }
        tracks[0]->fMainTrack = true;
        tracks[0]->ProcessGroup(members, 4, global);
        int32_t latest = INT32_MIN;
        for (int32_t i = 0; i < 4; ++i)
            if (c.decided && c.notes[i] == N)
                latest = std::max(latest, lags[i]);
        for (int32_t i = 0; i < 4; ++i) {
            const MTrackAlignmentTrack& track = *tracks[size_t(i)];
            EXPECT_EQ(track.fAnalysisNote.load(), c.notes[i]) << c.name << " " << i;
            const bool evaluated = c.decided && c.notes[i] == N;
            EXPECT_EQ(track.fRequestedDelay.load(), evaluated ? latest - lags[i] : 99) << c.name << " " << i;
            // Left out: done with its delay; recording again or waited for: still armed.
            EXPECT_EQ(track.IsAnalysisDone(), evaluated || MTrackAlignmentTrack::IsLeftOut(c.notes[i]))
                << c.name << " " << i;
        }
    }
}

// Blocks of output fed to the group step until the curves settle; `silent`,
// when given, is a member listed first that never hands over a block.
void FeedCurves(MTrackAlignmentTrack& first, MTrackAlignmentTrack& second, float secondGain, int32_t frames,
    MTrackAlignmentTrack* silent = nullptr)
{
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    const std::vector<float> source = Noise(4096 * frames, 7);
    for (int32_t offset = 0; offset + 512 <= static_cast<int32_t>(source.size()); offset += 512) {
        for (MTrackAlignmentTrack* track : {&first, &second}) {
            std::vector<float> block(source.begin() + offset, source.begin() + offset + 512);
            if (track == &second)
                for (float& value : block)
                    value *= secondGain;
            const float* outputs[] = {block.data()};
            track->KeepOutputCopy(outputs, 512);
        }
        MTrackAlignmentTrack* members[] = {silent, &first, &second};
        first.ProcessGroup(silent ? members : members + 1, silent ? 3 : 2, global);
    }
}

TEST(TrackAlignmentAnalysis, CancellationCurvesFollowThePhaseOfTheTracks)
{
    // The test thread stands in for the registry: it holds the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    struct Case {
        float secondGain;
        float low, high;  // bounds of both curves after settling
    };
    const Case cases[] = {{1.0f, 0.999f, 1.001f}, {-1.0f, 0.0f, 0.01f}};
    for (const Case& c : cases) {
        MTrackAlignmentTrack first, second;
        first.SetGroup(12);
        second.SetGroup(12);
        first.InitTrack(1, 48000.0);
        second.InitTrack(1, 48000.0);
        FeedCurves(first, second, c.secondGain, 60);
        MTrackAlignmentGroups::MCurves curves;
        MTrackAlignmentGroups::GetRecord(12).Read(curves);
        for (int32_t bin = 10; bin < MTrackAlignmentGroups::kCurveSize; bin += 97) {
            EXPECT_GE(curves.curveA[bin], c.low) << bin;
            EXPECT_LE(curves.curveA[bin], c.high) << bin;
            EXPECT_GE(curves.curveB[bin], c.secondGain > 0 ? c.low : 0.0f) << bin;
            EXPECT_LE(curves.curveB[bin], c.high > 0.5f ? c.high : 1.0f) << bin;
        }
        EXPECT_EQ(Step(first, global).frameFill, 0);
    }
}

// A member whose blocks miss the handover (its thread found the lock kept)
// adds silence: the others' frames go on and the curves keep following them.
TEST(TrackAlignmentAnalysis, AMemberThatHandsOverNothingLeavesTheCurvesGoing)
{
    MTrackAlignmentTrack silent, first, second;
    for (MTrackAlignmentTrack* track : {&silent, &first, &second}) {
        track->SetGroup(11);
        track->InitTrack(1, 48000.0);
    }
    FeedCurves(first, second, -1.0f, 60, &silent);
    MTrackAlignmentGroups::MCurves curves;
    MTrackAlignmentGroups::GetRecord(11).Read(curves);
    for (int32_t bin = 10; bin < MTrackAlignmentGroups::kCurveSize; bin += 97)
        EXPECT_LE(curves.curveA[bin], 0.01f) << bin;
}

}  // namespace
