// Tracks of one group processed each on its own thread, as a host runs them,
// with "Analyse" pressed on the main thread.
#include "product/MTrackAlignmentProcessor.h"

#include "core/MString.h"
#include "core/MThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kAlignmentBlock = 512;
constexpr int32_t kMaximumDelay = 480;  // 0.01 s at 48 kHz
constexpr int32_t kBlocks = 420;        // arming, 131072 recorded samples, then the aligned sound
constexpr int32_t kMargin = 4096;

enum class Source { kBroadband, kFiltered, kDrums };

std::vector<float> MakeSource(Source kind, int32_t count, std::mt19937& generator)
{
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> s(static_cast<size_t>(count));
    switch (kind) {
    case Source::kBroadband:
        for (float& v : s)
            v = 0.3f * normal(generator);
        break;
    case Source::kFiltered: {
        float state = 0.0f;
        for (float& v : s)
            v = state = 0.9f * state + 0.1f * normal(generator);
        break;
    }
    case Source::kDrums: {
        std::uniform_int_distribution<int32_t> gap(800, 4000);
        for (float& v : s)
            v = 0.01f * normal(generator);
        for (int32_t start = gap(generator); start < count; start += gap(generator)) {
            float envelope = 1.0f;
            for (int32_t i = start; i < std::min(count, start + 900); ++i, envelope *= 0.994f)
                s[static_cast<size_t>(i)] += envelope * normal(generator);
        }
        break;
    }
    }
    return s;
}

float Rms(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float v : s)
        sum += double(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

// A microphone: the source `lag` samples late (negative: early), with gain,
// polarity, an early reflection and its own noise at the given SNR.
struct Microphone {
    int32_t lag;
    float gain, polarity, reflectionGain;
    int32_t reflectionDelay;
    float snrDecibels;
    std::vector<float> signal;
};

std::vector<Microphone> MakeMicrophones(const std::vector<float>& source, int32_t count, std::mt19937& generator)
{
    std::uniform_int_distribution<int32_t> lag(-kMaximumDelay, kMaximumDelay);
    std::uniform_real_distribution<float> gain(0.3f, 1.5f);
    std::uniform_int_distribution<int32_t> coin(0, 1), reflection(37, 160);
    const float snrs[] = {0.0f, 6.0f, 20.0f, 40.0f};
    std::normal_distribution<float> normal(0.0f, 1.0f);
    const float sourceRms = Rms(source);
    std::vector<Microphone> microphones;
    for (int32_t i = 0; i < count; ++i) {
        Microphone m;
        const bool main = i == 0;
        m.lag = main ? 0 : lag(generator);
        m.gain = main ? 1.0f : gain(generator);
        m.polarity = main || coin(generator) ? 1.0f : -1.0f;
        m.reflectionGain = main ? 0.0f : 0.35f * static_cast<float>(coin(generator));
        m.reflectionDelay = reflection(generator);
        m.snrDecibels = snrs[i % 4];
        const float noise = sourceRms * m.gain * std::pow(10.0f, -m.snrDecibels / 20.0f);
        m.signal.resize(source.size() - 2 * kMargin);
        for (size_t t = 0; t < m.signal.size(); ++t) {
            const size_t at = kMargin + t - m.lag;
            m.signal[t] = m.polarity * m.gain * (source[at] + m.reflectionGain * source[at - m.reflectionDelay]) +
                noise * normal(generator);
        }
        microphones.push_back(std::move(m));
    }
    return microphones;
}

// The editor of the instance whose "Analyse" is pressed: the poll returns as
// soon as the result is there, and tells the tracks when the group is armed.
class MHarnessEditor : public MTrackAlignmentUI {
public:
    explicit MHarnessEditor(MTrackAlignmentTrack& track, int32_t pollMilliseconds)
        : fTrack(track), fPoll(pollMilliseconds)
    {
    }
    void ShowProgress(const MString&, double) override { armed = true; }
    void ShowInformationMessage(const MString&) override { failed = true; }
    void Wait(int32_t) override
    {
        for (int32_t i = 0; i < fPoll && fTrack.fStartMark != MTrackAlignmentTrack::kIdle; ++i)
            MThread::Sleep(1);
    }
    std::atomic<bool> armed{false};
    bool failed = false;

private:
    MTrackAlignmentTrack& fTrack;
    int32_t fPoll;
};

struct Group {
    int32_t index;
    std::vector<Microphone> microphones;
    std::vector<std::unique_ptr<MTrackAlignmentProcessor>> tracks;
    std::vector<std::vector<float>> outputs;
};

Group MakeGroup(int32_t index, Source kind, int32_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    Group group;
    group.index = index;
    const std::vector<float> source = MakeSource(kind, kBlocks * kAlignmentBlock + 2 * kMargin, generator);
    group.microphones = MakeMicrophones(source, count, generator);
    for (int32_t i = 0; i < count; ++i) {
        auto track = std::make_unique<MTrackAlignmentProcessor>();
        track->SetGroup(index);
        track->Register();
        track->InitTrack(1, kRate);
        group.tracks.push_back(std::move(track));
        group.outputs.emplace_back(static_cast<size_t>(kBlocks * kAlignmentBlock));
    }
    group.tracks[0]->fMainTrack = true;
    return group;
}

// Every track on its own thread, block by block in step as a host runs them;
// `moving` false holds the transport at one position.
void Play(std::vector<Group*> groups, bool moving, std::vector<MHarnessEditor*> editors)
{
    size_t threads = 0;
    for (Group* group : groups)
        threads += group->tracks.size();
    std::barrier step(static_cast<std::ptrdiff_t>(threads));
    std::vector<std::thread> workers;
    for (Group* group : groups) {
        for (size_t i = 0; i < group->tracks.size(); ++i) {
            workers.emplace_back([&, group, i] {
                MTrackAlignmentProcessor& track = *group->tracks[i];
                const std::vector<float>& in = group->microphones[i].signal;
                std::vector<float>& out = group->outputs[i];
                for (int32_t b = 0; b < kBlocks; ++b) {
                    if (b == 8)
                        for (MHarnessEditor* editor : editors)
                            while (!editor->armed)
                                std::this_thread::yield();
                    const float* inputs[] = {in.data() + b * kAlignmentBlock};
                    float* outputs[] = {out.data() + b * kAlignmentBlock};
                    const double position = moving ? b * kAlignmentBlock / 24000.0 : 3.0;
                    track.ProcessBlock(position, moving ? int64_t(b) * kAlignmentBlock : 0, inputs, outputs, kAlignmentBlock);
                    step.arrive_and_wait();
                }
            });
        }
    }
    std::vector<std::thread> pressers;
    for (size_t g = 0; g < groups.size(); ++g)
        pressers.emplace_back([&, g] { groups[g]->tracks.back()->Analyse(); });
    for (std::thread& presser : pressers)
        presser.join();
    for (std::thread& worker : workers)
        worker.join();
}

double EnergyDecibels(const std::vector<double>& sum)
{
    double energy = 0.0;
    for (double v : sum)
        energy += v * v;
    return 10.0 * std::log10(energy + 1e-30);
}

// Every track delayed to the latest one with the right polarity, and the
// summed output equal to the coherent sum of the aligned microphones.
void ExpectAligned(const Group& group, const char* name)
{
    int32_t latest = 0;
    for (const Microphone& m : group.microphones)
        latest = std::max(latest, m.lag);
    for (size_t i = 0; i < group.tracks.size(); ++i) {
        const Microphone& m = group.microphones[i];
        EXPECT_EQ(group.tracks[i]->fRequestedDelay, latest - m.lag) << name << " track " << i;
        EXPECT_EQ(group.tracks[i]->fInvertPhase, m.polarity < 0.0f) << name << " track " << i;
    }
    // The last 40 blocks, long after the delays settled.
    const size_t from = static_cast<size_t>((kBlocks - 40) * kAlignmentBlock), to = static_cast<size_t>(kBlocks * kAlignmentBlock);
    std::vector<double> aligned(to - from, 0.0), coherent(to - from, 0.0);
    for (size_t i = 0; i < group.tracks.size(); ++i) {
        const Microphone& m = group.microphones[i];
        const int32_t delay = latest - m.lag;
        for (size_t t = from; t < to; ++t) {
            aligned[t - from] += group.outputs[i][t];
            coherent[t - from] += m.polarity * m.signal[t - static_cast<size_t>(delay)];
        }
    }
    EXPECT_NEAR(EnergyDecibels(aligned), EnergyDecibels(coherent), 0.1) << name;
}

struct Case {
    const char* name;
    int32_t tracks;
    Source source;
    uint32_t seed;
};
const Case cases[] = {
    {"2 tracks, broadband", 2, Source::kBroadband, 1},
    {"8 tracks, filtered", 8, Source::kFiltered, 2},
    {"16 tracks, drums", 16, Source::kDrums, 5},
};

TEST(AlignmentConcurrency, EveryTrackIsAlignedWhileTheHostPlays)
{
    for (const Case& c : cases) {
        Group group = MakeGroup(8, c.source, c.tracks, c.seed);
        MHarnessEditor editor(*group.tracks.back(), 100);
        group.tracks.back()->fEditor = &editor;
        Play({&group}, true, {&editor});
        EXPECT_FALSE(editor.failed) << c.name;
        ExpectAligned(group, c.name);
    }
}

TEST(AlignmentConcurrency, GroupsAnalysedAtOnceNeverSeeEachOther)
{
    Group a = MakeGroup(0, Source::kBroadband, 4, 21);
    Group b = MakeGroup(1, Source::kFiltered, 4, 22);
    MHarnessEditor editorA(*a.tracks.back(), 100), editorB(*b.tracks.back(), 100);
    a.tracks.back()->fEditor = &editorA;
    b.tracks.back()->fEditor = &editorB;
    Play({&a, &b}, true, {&editorA, &editorB});
    ExpectAligned(a, "group A");
    ExpectAligned(b, "group B");
}

TEST(AlignmentConcurrency, AStoppedTransportNeverRunsAGroupStep)
{
    Group group = MakeGroup(9, Source::kBroadband, 4, 31);
    MHarnessEditor editor(*group.tracks.back(), 1);
    group.tracks.back()->fEditor = &editor;
    const int32_t counter = MTrackAlignmentTrack::GetCounter(9);
    Play({&group}, false, {&editor});
    EXPECT_TRUE(editor.failed);
    EXPECT_EQ(MTrackAlignmentTrack::GetCounter(9), counter);
    for (auto& track : group.tracks) {
        EXPECT_EQ(track->fRequestedDelay, 0);
        EXPECT_NE(track->fStartMark, MTrackAlignmentTrack::kIdle);
    }
}

// Another thread keeps the group lock from construction until Release.
class KeptGroupLock {
public:
    KeptGroupLock()
        : fThread([this] {
              MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
              fKept.store(true);
              while (!fRelease.load())
                  std::this_thread::yield();
          })
    {
        while (!fKept.load())
            std::this_thread::yield();
    }
    ~KeptGroupLock() { Release(); }
    void Release()
    {
        fRelease.store(true);
        if (fThread.joinable())
            fThread.join();
    }

private:
    std::atomic<bool> fKept{false}, fRelease{false};
    std::thread fThread;
};

class InterleavingEditor : public MTrackAlignmentUI {
public:
    void Wait(int32_t) override { onWait(++waits); }
    void ShowInformationMessage(const MString&) override { ++messages; }
    std::function<void(int32_t)> onWait;
    int32_t waits = 0, messages = 0;
};

// Three tracks of one group, played block by block on this thread in the
// order a test gives; track 2 is inverted.
class AlignmentInterleavings : public ::testing::Test {
protected:
    static constexpr int32_t kGroup = 23;
    static constexpr int32_t kBlock = 512;
    static constexpr double kRate = 8192.0;
    static constexpr int32_t kLags[3] = {0, 10, -7};
    static constexpr int32_t kUntouched = 555;

    void SetUp() override
    {
        std::mt19937 generator(41);
        source = MakeSource(Source::kBroadband, 1 << 20, generator);
        for (int32_t i = 0; i < 3; ++i) {
            tracks.push_back(std::make_unique<MTrackAlignmentProcessor>());
            tracks.back()->SetGroup(kGroup);
            tracks.back()->Register();
            tracks.back()->InitTrack(1, kRate);
            tracks.back()->fRequestedDelay = kUntouched;
            tracks.back()->fMaximumDelayValue = 0.01;
        }
        tracks[0]->fMainTrack = true;
        tracks[2]->fEditor = &editor;
    }

    // One block of each listed track at the present position.
    void PlayBlock(std::initializer_list<int32_t> which, int32_t n = kBlock)
    {
        std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
        for (int32_t i : which) {
            for (int32_t s = 0; s < n; ++s) {
                const float value = source[static_cast<size_t>(4096 + position + s - kLags[i])];
                in[size_t(s)] = i == 2 ? -value : value;
            }
            const float* inputs[] = {in.data()};
            float* outputs[] = {out.data()};
            tracks[size_t(i)]->ProcessBlock(position / 4096.0, position, inputs, outputs, n);
        }
    }
    void PlayAll(int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b, position += kBlock)
            PlayBlock({0, 1, 2});
    }
    // Every track right, or (where `mayLeaveOut`) that track left out with its delay.
    void ExpectAligned(int32_t mayLeaveOut = -1)
    {
        int32_t latest = INT32_MIN;
        for (int32_t i = 0; i < 3; ++i)
            if (i != mayLeaveOut || tracks[size_t(i)]->fRequestedDelay != kUntouched)
                latest = std::max(latest, kLags[i]);
        for (int32_t i = 0; i < 3; ++i) {
            if (i == mayLeaveOut && tracks[size_t(i)]->fRequestedDelay == kUntouched)
                continue;
            EXPECT_EQ(tracks[size_t(i)]->fRequestedDelay, latest - kLags[i]) << i;
            EXPECT_EQ(tracks[size_t(i)]->fInvertPhase, i == 2) << i;
        }
    }
    void TearDown() override { tracks[2]->fEditor = nullptr; }

    std::vector<float> source;
    std::vector<std::unique_ptr<MTrackAlignmentProcessor>> tracks;
    InterleavingEditor editor;
    int64_t position = 0;
};

// A set-up of one member on another thread lands between the click and the
// group's next cycle, and a block of another member then misses the group
// lock: it must not record a block before the others.
TEST_F(AlignmentInterleavings, ASetUpBetweenTheClickAndTheNextCycleRecordsNoMemberEarly)
{
    PlayAll(4);
    editor.onWait = [this](int32_t wait) {
        if (wait == 1) {
            std::thread([this] { tracks[0]->InitTrack(1, kRate); }).join();
            {
                KeptGroupLock kept;
                PlayBlock({1});
            }
            PlayBlock({0, 2});
            position += kBlock;
        }
        PlayAll(8);
    };
    EXPECT_TRUE(tracks[2]->Analyse());
    EXPECT_EQ(editor.messages, 0);
    ExpectAligned();
}

// During the recording the host does not call one member for three blocks
// while another thread keeps the group lock (the others record without
// it), and the lock stays kept until every recording is complete: that
// member's recording has a gap. The group records again, or the
// member is left out with its delay; no wrong delay comes of it.
TEST_F(AlignmentInterleavings, AMemberNotPlayedWhileTheLockIsKeptIsNeverEvaluatedWithAGap)
{
    PlayAll(4);
    editor.onWait = [this](int32_t wait) {
        if (wait == 2) {
            // No step runs while the lock is kept: when it is given back,
            // every recording is complete, the gapped one too.
            KeptGroupLock kept;
            // Short blocks: the gap is shorter than the search window.
            for (int32_t b = 0; b < 3; ++b, position += 16)
                PlayBlock({0, 2}, 16);
            PlayAll(40);
        }
        PlayAll(8);
    };
    EXPECT_TRUE(tracks[2]->Analyse());
    ExpectAligned(1);
    EXPECT_NE(tracks[1]->fAnalysisNote, MTrackAlignmentTrack::MAnalysisNote::kNone)
        << "the gap was noticed and told";
}

// The editor paints the graph as often as it can while two members play on
// their own threads, one the other's negation: painting holds no step back,
// and the curves it copies fall toward full cancellation. A frame whose
// block a busy handover lost measures no cancellation (a slow build loses
// more), so the members play until the painter saw the curves most of the
// way down, ten times as long as a quiet machine needs at the most.
TEST(AlignmentCurves, TheCurvesKeepUpdatingWhileTheyArePainted)
{
    constexpr int32_t kGroup = 24;
    constexpr int32_t kBlock = 512;
    constexpr int32_t kSourceBlocks = 240;
    constexpr int32_t kMaxBlocks = 10 * kSourceBlocks;
    std::mt19937 generator(43);
    const std::vector<float> source = MakeSource(Source::kBroadband, kSourceBlocks * kBlock, generator);
    MTrackAlignmentProcessor tracks[2];
    for (MTrackAlignmentProcessor& track : tracks) {
        track.SetGroup(kGroup);
        track.Register();
        track.InitTrack(1, kRate);
    }
    const auto mostlyCancelled = [](const MTrackAlignmentGroups::MCurves& curves) {
        for (int32_t bin = 10; bin < MTrackAlignmentGroups::kCurveSize; bin += 97)
            if (curves.curveA[bin] > 0.3f)
                return false;
        return true;
    };
    {
        auto start = std::make_unique<MTrackAlignmentGroups::MCurves>();
        MTrackAlignmentGroups::GetRecord(kGroup).Read(*start);
        ASSERT_FALSE(mostlyCancelled(*start)) << "a set-up starts the curves at no cancellation";
    }
    std::atomic<bool> done{false}, cancelled{false};
    std::atomic<int32_t> reads{0};
    std::thread painter([&] {
        auto curves = std::make_unique<MTrackAlignmentGroups::MCurves>();
        while (!done.load()) {
            MTrackAlignmentGroups::GetRecord(kGroup).Read(*curves);
            reads.fetch_add(1);
            if (mostlyCancelled(*curves))
                cancelled.store(true);
        }
    });
    // Both players leave after the same block: the barrier's completion decides.
    std::atomic<bool> keepPlaying{true};
    std::atomic<int32_t> played{0};
    std::barrier step(2, [&]() noexcept {
        const int32_t blocks = played.fetch_add(1) + 1;
        keepPlaying.store(blocks < kMaxBlocks && !cancelled.load());
    });
    std::vector<std::thread> players;
    for (int32_t t = 0; t < 2; ++t) {
        players.emplace_back([&, t] {
            std::vector<float> in(kBlock), out(kBlock);
            for (int32_t b = 0; keepPlaying.load(); ++b) {
                const float* samples = source.data() + size_t(b % kSourceBlocks) * kBlock;
                for (int32_t s = 0; s < kBlock; ++s)
                    in[size_t(s)] = (t == 0 ? 1.0f : -1.0f) * samples[s];
                const float* inputs[] = {in.data()};
                float* outputs[] = {out.data()};
                tracks[t].ProcessBlock(b * kBlock / 24000.0, int64_t(b) * kBlock, inputs, outputs, kBlock);
                step.arrive_and_wait();
            }
        });
    }
    for (std::thread& player : players)
        player.join();
    done.store(true);
    painter.join();
    MTrackAlignmentGroups::MCurves curves;
    MTrackAlignmentGroups::GetRecord(kGroup).Read(curves);
    // Thirty frames relax a curve to a few thousandths.
    EXPECT_TRUE(cancelled.load()) << "after " << played.load() << " blocks and " << reads.load()
                                  << " copies the curves never read below 0.3; bin 10 ends at " << curves.curveA[10];
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
