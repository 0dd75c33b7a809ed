// "Analyse" pressed while the members of a group play on threads of their
// own, in the schedules hosts give: jitter, a late thread, threads a few
// blocks apart, the group lock kept by another thread, a member the host
// stops calling for a while or for good, members removed and added on other
// threads. Every run ends with every member it changed right, or with none
// changed and the reason told.
#include "product/MTrackAlignmentProcessor.h"

#include "core/MString.h"
#include "core/MThread.h"
#include "formats/instance/MFormatAdapter.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/product/KestruneTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_SANITIZED
#endif
#endif

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace alignment_schedules {

// 8192 Hz records 16384 samples per member.
constexpr double kRate = 8192.0;
constexpr int32_t kMaximumDelay = 40;
constexpr int32_t kUntouched = 777;

// The same value for the same sample and stream, at any sample.
float Noise(int64_t t, uint64_t stream)
{
    uint64_t x = static_cast<uint64_t>(t) * 0x9E3779B97F4A7C15ull + stream * 0xC2B2AE3D27D4EB4Full + 1;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<float>(static_cast<int64_t>(x >> 40) - (int64_t(1) << 23)) / float(1 << 23);
}

// One track of the host: its microphone and the blocks the host calls it for.
struct Member {
    std::unique_ptr<MTrackAlignmentProcessor> track;
    int32_t lag = 0;
    float polarity = 1.0f;
    float gain = 1.0f;
    // The host's blocks this member's thread has passed, called or not.
    std::atomic<int64_t> done{0};
    std::atomic<bool> playing{false};
    std::atomic<bool> leave{false};
    // Blocks from `skipAfter` blocks after the group was armed on, `skipped`
    // of them, are not called (the host suspended the track); -1: none.
    int64_t skipAfter = -1, skipped = 0;
    int64_t lateMicroseconds = 0;
    std::thread thread;
};

// The editor of the pressed instance: the poll returns as soon as the result
// is there.
class Editor : public MTrackAlignmentUI {
public:
    explicit Editor(MTrackAlignmentTrack& track, int32_t poll) : fTrack(track), fPoll(poll) {}
    void ShowProgress(const MString&, double) override { armed.store(true); }
    void ShowInformationMessage(const MString& message) override { messages.push_back(message); }
    void Wait(int32_t) override
    {
        for (int32_t i = 0; i < fPoll && !fTrack.IsAnalysisDone(); ++i)
            MThread::Sleep(1);
    }
    std::atomic<bool> armed{false};
    std::vector<MString> messages;

private:
    MTrackAlignmentTrack& fTrack;
    int32_t fPoll;
};

struct Schedule {
    uint32_t seed;
    int32_t members;
    // Threads may run this many blocks ahead of the slowest.
    int32_t ahead;
    bool steadyBlocks;
    int32_t block;
    bool jitter;
    bool lateThread;
    bool lockHolds;
    int32_t suspended;  // -1 none
    bool stopsForGood;
    bool removes, adds;
    bool mainTrack;

    std::string Describe() const
    {
        return "seed " + std::to_string(seed) + ": " + std::to_string(members) + " members, " +
            (steadyBlocks ? "blocks of " + std::to_string(block) : std::string("blocks of 32 to 8192")) +
            ", ahead " + std::to_string(ahead) + (jitter ? ", jitter" : "") + (lateThread ? ", a late thread" : "") +
            (lockHolds ? ", lock holds" : "") +
            (suspended >= 0 ? (stopsForGood ? ", a member stops" : ", a member suspended") : "") +
            (removes ? ", one removed" : "") + (adds ? ", one added" : "") + (mainTrack ? "" : ", no main track");
    }
};

Schedule DrawSchedule(uint32_t seed)
{
    std::mt19937 random(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; };
    Schedule s{};
    s.seed = seed;
    s.members = std::uniform_int_distribution<int32_t>(2, 16)(random);
    s.ahead = chance(0.5) ? 0 : std::uniform_int_distribution<int32_t>(1, 3)(random);
    s.steadyBlocks = chance(0.6);
    s.block = 32 << std::uniform_int_distribution<int32_t>(0, 8)(random);
    s.jitter = chance(0.5);
    s.lateThread = chance(0.4);
    s.lockHolds = chance(0.5);
    s.suspended = chance(0.4) ? std::uniform_int_distribution<int32_t>(1, s.members - 1)(random) : -1;
    s.stopsForGood = s.suspended >= 0 && chance(0.3);
    s.removes = s.members > 2 && chance(0.3);
    s.adds = chance(0.3);
    s.mainTrack = chance(0.7);
    return s;
}

enum class Outcome { kExact, kNotDone };

// The host: blocks at one clock for every member, each member on its own
// thread, "Analyse" pressed on another, the group lock kept and members
// removed and added on others still.
class Host {
public:
    explicit Host(const Schedule& schedule) : fSchedule(schedule), fRandom(schedule.seed * 7919u + 1)
    {
        // The host's block sizes and where each block starts.
        fStarts.push_back(0);
        std::uniform_int_distribution<int32_t> size(32, 8192);
        for (int32_t b = 0; b < kBlocks; ++b)
            fStarts.push_back(fStarts.back() + (schedule.steadyBlocks ? schedule.block : size(fRandom)));
        fMembers.reserve(static_cast<size_t>(schedule.members) + 1);
        std::uniform_int_distribution<int32_t> lag(-kMaximumDelay / 2, kMaximumDelay / 2);
        for (int32_t i = 0; i < schedule.members + 1; ++i) {
            auto member = std::make_unique<Member>();
            member->lag = i == 0 ? 0 : lag(fRandom);
            member->polarity = i > 0 && fRandom() % 3 == 0 ? -1.0f : 1.0f;
            member->gain = 0.5f + 0.1f * static_cast<float>(fRandom() % 8);
            fMembers.push_back(std::move(member));
        }
        if (schedule.suspended >= 0) {
            Member& m = *fMembers[static_cast<size_t>(schedule.suspended)];
            m.skipAfter = 2 + static_cast<int64_t>(fRandom() % 8);
            m.skipped = schedule.stopsForGood ? INT64_MAX : 1 + static_cast<int64_t>(fRandom() % 5);
        }
        if (schedule.lateThread)
            fMembers[static_cast<size_t>(schedule.members - 1)]->lateMicroseconds = 300;
    }

    ~Host()
    {
        fStop.store(true);
        for (auto& member : fMembers)
            if (member->thread.joinable())
                member->thread.join();
    }

    void Run()
    {
        for (int32_t i = 0; i < fSchedule.members; ++i)
            AddTrack(i, 0);
        Member& pressed = *fMembers[0];
        if (fSchedule.mainTrack)
            pressed.track->fMainTrack = true;
        pressed.track->fMaximumDelayValue = kMaximumDelay / kRate;
        Editor editor(*pressed.track, 25);
        pressed.track->fEditor = &editor;
        std::thread holder;
        if (fSchedule.lockHolds)
            holder = std::thread([this] { HoldLocks(); });
        // Some playing before the click.
        WaitForBlock(8);
        std::thread changes([this, &editor] { ChangeMembers(editor); });
        fAnalysed = pressed.track->Analyse();
        fStop.store(true);
        changes.join();
        if (holder.joinable())
            holder.join();
        for (auto& member : fMembers)
            if (member->thread.joinable())
                member->thread.join();
        pressed.track->fEditor = nullptr;
        fMessages = editor.messages;
    }

    // Every changed member right against every other, a member left out
    // unchanged, and a failure told.
    Outcome Check() const
    {
        const std::string name = fSchedule.Describe();
        std::vector<const Member*> changed;
        for (const auto& member : fMembers) {
            if (!member->track)
                continue;
            const int32_t delay = member->track->fRequestedDelay.load();
            const bool inverted = member->track->fInvertPhase.load();
            if (MTrackAlignmentTrack::IsLeftOut(member->track->fAnalysisNote.load())) {
                EXPECT_EQ(delay, kUntouched) << name << ": a member left out keeps its delay";
                EXPECT_FALSE(inverted) << name << ": a member left out keeps its polarity";
            }
            if (delay != kUntouched || inverted)
                changed.push_back(member.get());
        }
        int32_t smallest = INT32_MAX;
        for (const Member* a : changed) {
            smallest = std::min(smallest, a->track->fRequestedDelay.load());
            for (const Member* b : changed) {
                EXPECT_EQ(a->track->fRequestedDelay.load() - b->track->fRequestedDelay.load(), b->lag - a->lag)
                    << name;
                EXPECT_EQ(a->track->fInvertPhase.load() != b->track->fInvertPhase.load(),
                    a->polarity != b->polarity)
                    << name;
            }
        }
        // The member with no delay may have been removed after the analysis.
        if (!changed.empty() && !fRemoved) {
            EXPECT_EQ(smallest, 0) << name;
        }
        if (::testing::Test::HasFailure())
            for (size_t i = 0; i < fMembers.size(); ++i)
                if (fMembers[i]->track)
                    std::printf("member %zu lag %d polarity %g: delay %d inverted %d note %d\n", i, fMembers[i]->lag,
                        double(fMembers[i]->polarity), fMembers[i]->track->fRequestedDelay.load(),
                        int(fMembers[i]->track->fInvertPhase.load()), int(fMembers[i]->track->fAnalysisNote.load()));
        if (!fAnalysed) {
            EXPECT_EQ(fMessages.size(), 1u) << name << ": a failure is told";
            return Outcome::kNotDone;
        }
        return changed.size() >= 2 ? Outcome::kExact : Outcome::kNotDone;
    }

private:
    static constexpr int32_t kBlocks = 60000;

    void AddTrack(int32_t index, int64_t from)
    {
        Member& member = *fMembers[static_cast<size_t>(index)];
        member.track = std::make_unique<MTrackAlignmentProcessor>();
        member.track->SetGroup(kGroupOfRuns);
        member.track->Register();
        member.track->InitTrack(1, kRate);
        member.track->fRequestedDelay = kUntouched;
        member.done.store(from);
        member.playing.store(true);
        member.thread = std::thread([this, index, from] { Play(index, from); });
    }

    int64_t SlowestDone(int32_t except) const
    {
        int64_t slowest = INT64_MAX;
        for (size_t i = 0; i < fMembers.size(); ++i)
            if (static_cast<int32_t>(i) != except && fMembers[i]->playing.load())
                slowest = std::min(slowest, fMembers[i]->done.load());
        return slowest;
    }

    void WaitForBlock(int64_t block) const
    {
        while (!fStop.load() && SlowestDone(-1) < block)
            std::this_thread::yield();
    }

    void Play(int32_t index, int64_t from)
    {
        Member& member = *fMembers[static_cast<size_t>(index)];
        std::mt19937 random(fSchedule.seed * 31u + static_cast<uint32_t>(index));
        std::vector<float> in(8192), out(8192);
        int64_t armedAt = -1;
        for (int64_t b = from; b < kBlocks && !fStop.load() && !member.leave.load(); ++b) {
            // A host lets a thread run at most `ahead` blocks before the slowest.
            while (!fStop.load() && !member.leave.load() && SlowestDone(index) < b - fSchedule.ahead)
                std::this_thread::yield();
            if (fSchedule.jitter && random() % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
            if (member.lateMicroseconds > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(member.lateMicroseconds));
            // The suspension counts from the arming, so that it falls into the recording.
            if (armedAt < 0 && fArmed.load())
                armedAt = b;
            const int64_t since = armedAt < 0 ? -1 : b - armedAt;
            const bool called =
                member.skipAfter < 0 || since < member.skipAfter || since - member.skipAfter >= member.skipped;
            if (called) {
                const int64_t start = fStarts[static_cast<size_t>(b)];
                const int32_t n = static_cast<int32_t>(fStarts[static_cast<size_t>(b) + 1] - start);
                for (int32_t s = 0; s < n; ++s) {
                    const int64_t t = start + s;
                    in[size_t(s)] = member.polarity * member.gain * Noise(t - member.lag, 0) +
                        0.01f * Noise(t, static_cast<uint64_t>(index) + 1);
                }
                const float* inputs[] = {in.data()};
                float* outputs[] = {out.data()};
                member.track->ProcessBlock(static_cast<double>(start) / 4096.0, start, inputs, outputs, n);
            }
            member.done.store(b + 1);
        }
        member.playing.store(false);
    }

    // Another thread keeps the group lock now and then, for up to 30 ms.
    void HoldLocks()
    {
        std::mt19937 random(fSchedule.seed * 131u);
        while (!fStop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
            MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 30));
        }
    }

    // Once the group is armed: a member removed on this thread, another added.
    void ChangeMembers(Editor& editor)
    {
        while (!fStop.load() && !editor.armed.load())
            std::this_thread::yield();
        fArmed.store(true);
        if (fStop.load())
            return;
        std::mt19937 random(fSchedule.seed * 17u);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        if (fSchedule.removes) {
            // Neither the pressed member nor the one suspended.
            const int32_t index = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(fSchedule.members - 1));
            if (index != fSchedule.suspended) {
                Member& member = *fMembers[static_cast<size_t>(index)];
                member.leave.store(true);
                member.thread.join();
                member.track.reset();
                fRemoved = true;
            }
        }
        if (fSchedule.adds && !fStop.load()) {
            int64_t latest = 0;
            for (const auto& member : fMembers)
                latest = std::max(latest, member->done.load());
            AddTrack(fSchedule.members, latest);
        }
    }

    static constexpr int32_t kGroupOfRuns = 21;
    const Schedule fSchedule;
    std::mt19937 fRandom;
    std::vector<int64_t> fStarts;
    std::vector<std::unique_ptr<Member>> fMembers;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fArmed{false};
    bool fAnalysed = false;
    bool fRemoved = false;
    std::vector<MString> fMessages;
};

int32_t RunCount()
{
    if (const char* runs = std::getenv("KESTRUNE_SCHEDULE_RUNS"))
        return std::max(1, std::atoi(runs));
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || defined(KESTRUNE_SANITIZED)
    return 12;
#else
    return 48;
#endif
}

TEST(AlignmentSchedules, EveryRunEndsRightOrUnchangedAndTold)
{
    const int32_t runs = RunCount();
    int32_t exact = 0;
    const int32_t first = std::getenv("KESTRUNE_SCHEDULE_FIRST") ? std::atoi(std::getenv("KESTRUNE_SCHEDULE_FIRST")) : 1;
    for (int32_t run = 0; run < runs; ++run) {
        const Schedule schedule = DrawSchedule(static_cast<uint32_t>(run + first));
        Host host(schedule);
        host.Run();
        exact += host.Check() == Outcome::kExact ? 1 : 0;
        if (::testing::Test::HasFailure())
            break;
    }
    std::printf("%d of %d runs exact, the rest not done and told\n", exact, runs);
    // The schedules are meant to be survivable: most runs find the result.
    EXPECT_GE(exact * 2, runs) << exact << " of " << runs << " runs exact";
}

}  // namespace alignment_schedules

// The timelines hosts really play, told through the product's own road: a
// plug-in object per track behind a format adapter that hands it the host's
// transport (the transport follower, the sub-blocks, the block's sample),
// each track on an audio thread of its own, a block at a time, while
// "Analyse" waits on the main thread and each of its polls lets the host
// play 100 ms. Blocks of 512, microphones 0, +37, inverted +101 and +240
// samples, "Analyse" pressed in the fourth track with a maximum delay of
// 30 ms; 12 kHz, which records 2.73 s as 44.1 and 48 kHz do, in a quarter
// of the blocks (under the sanitizers the blocks are what costs).
namespace alignment_timelines {

constexpr double kRate = 12000.0;
constexpr int32_t kBlock = 512;
constexpr int32_t kMembers = 4;
constexpr int32_t kPressed = 3;
constexpr int32_t kLags[kMembers] = {0, 37, 101, 240};
constexpr float kPolarities[kMembers] = {1.0f, 1.0f, -1.0f, 1.0f};
constexpr int32_t kUntouched = 777;
constexpr int32_t kGroup = 22;
// Blocks the host plays before the click.
constexpr int64_t kBeforeClick = 8;

using MNote = MTrackAlignmentTrack::MAnalysisNote;

// The adapter a format would be: it owns the plug-in object and hands it the
// host's transport before each block.
class TimelineAdapter final : public MFormatAdapter {
public:
    explicit TimelineAdapter(std::unique_ptr<MVantrelAudioEffectPlugin> plugin)
        : MFormatAdapter(MPluginInstance::Adopt(plugin.release()))
    {
        LinkPlugin("Timeline");
    }
    ~TimelineAdapter() { ReleasePlugin("TimelineAdapter::~TimelineAdapter"); }

    // `automatedAt`: the host changes a parameter (Delay, to the value it
    // has) that far into the block (0: not at all), which the plug-in plays
    // in two parts.
    void Block(const MHostTransport& host, const float* input, float* output, int32_t n, double automatedAt)
    {
        HandTransport(host, n);
        if (automatedAt > 0.0)
            fPlugin->ScheduleParameterChange(static_cast<int32_t>(automatedAt * n), 0, 0.5);
        float* inputs[MAudioPlugin::kChannelSlots] = {const_cast<float*>(input)};
        float* outputs[MAudioPlugin::kChannelSlots] = {output};
        fPlugin->Process(inputs, outputs, n, true);
    }

    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return false; }

protected:
    void SendValue(int32_t, double) override {}
};

// One block of the host's timeline: its length, the position the host tells
// (in samples, and in quarter notes at the tempo), and where its audio starts.
struct HostBlock {
    int32_t n;
    double sample;
    double quarters;
    double tempo;
    bool playing;
    int64_t audio;
    double rate = 1.0;  // the host's position per sample played in this block
};

enum class Expect { kExact, kNotDone, kLeftOut };

struct Timeline {
    const char* name;
    Expect expect;
    // For kNotDone the reason told; for kLeftOut the note the suspended member gets.
    const char* reason = nullptr;
    double from = 1.0;         // where playback starts, in seconds (before 0: a pre-roll)
    double loopSeconds = 0.0;  // a loop of this length from 10 s on (playing from 10 s, or from `from` in it),
    bool seamInside = false;   // its seam inside a block, not at a block's end
    double rate = 1.0;         // the host's position per sample played
    bool resampled = false;    // and the audio played at that speed
    int32_t rateBlocks = 0;    // the rate only in the first rateBlocks of every ratePeriod blocks, 1 in the others
    int32_t ratePeriod = 0;
    int32_t locateEvery = 0;   // the host locates 1.5 s ahead every this many blocks
    bool halfSample = false;   // the told position half a sample off, a hair either way: rounded up and down
    bool tempoRamp = false;    // 120 to 150 bpm over 8 s
    bool givesSamples = true;  // the host tells its sample position
    bool givesMusical = true;  // the host tells its musical position
    int32_t offset = 0;        // member m is told positions m x offset samples later
    int32_t shift = 0;         // member m plays, and is told, m x shift samples later
    int32_t madeApart = 0;     // member m is made, and first called, m x madeApart blocks after the first
    int32_t stoppedBlocks = 0; // the transport stands still for the first blocks
    int32_t suspended = -1;    // this member falls silent after the click, and its host stops calling it,
    int64_t resumedAfter = -1; // until this many blocks after the click (-1: for good)
    bool alone = false;        // the pressed track is the only one in the process
    bool automated = false;    // the host changes a parameter inside every block
    double automatedAt = 1.0 / 3.0;  // that far into it
    int32_t block = kBlock;    // the host's block
    double sampleRate = kRate;
};

// Where a timeline's audio follows the host's position, and where it is the
// audio played (the position going on at another rate or with the tempo).
bool AudioFollowsPosition(const Timeline& t)
{
    return (t.rate == 1.0 || t.resampled) && !t.tempoRamp;
}

double RateOf(const Timeline& t, int64_t b)
{
    return t.ratePeriod == 0 || b % t.ratePeriod < t.rateBlocks ? t.rate : 1.0;
}

// The microphone's signal at a place of the timeline, between two samples
// where the host plays at another speed.
float MicrophoneAt(double at, int32_t m)
{
    const double whole = std::floor(at);
    const auto sample = static_cast<int64_t>(whole);
    const float part = static_cast<float>(at - whole);
    const float source = (1.0f - part) * alignment_schedules::Noise(sample - kLags[m], 0) +
        part * alignment_schedules::Noise(sample + 1 - kLags[m], 0);
    return kPolarities[m] * source + 0.01f * alignment_schedules::Noise(sample, static_cast<uint64_t>(m) + 1);
}

double LoopStart(const Timeline& t)
{
    return 10.0 * t.sampleRate;
}

double LoopEnd(const Timeline& t)
{
    return LoopStart(t) + t.loopSeconds * t.sampleRate;
}

std::vector<HostBlock> MakeHostBlocks(const Timeline& t, int64_t count)
{
    std::vector<HostBlock> blocks;
    const double loopStart = LoopStart(t);
    const double loopEnd = LoopEnd(t);
    const double from = t.from * t.sampleRate;
    double sample = t.loopSeconds > 0.0 && (from < loopStart || from >= loopEnd) ? loopStart : from;
    double quarters = sample / t.sampleRate * 2.0;
    int64_t played = 0;
    for (int64_t b = 0; b < count; ++b) {
        HostBlock block{t.block, sample, quarters, 120.0, b >= t.stoppedBlocks, 0, RateOf(t, b)};
        if (t.tempoRamp)
            block.tempo = 120.0 + 30.0 * std::min(1.0, static_cast<double>(played) / (8.0 * t.sampleRate));
        // The host splits the block that holds the loop's end: the seam is
        // at the same place in every track. Or it plays the block whole,
        // across the seam, and the next block goes on behind it.
        if (t.loopSeconds > 0.0 && !t.seamInside && sample + t.block > loopEnd)
            block.n = static_cast<int32_t>(loopEnd - sample);
        block.audio = AudioFollowsPosition(t) ? static_cast<int64_t>(std::llround(sample)) : played;
        blocks.push_back(block);
        if (!block.playing)
            continue;
        played += block.n;
        sample += block.rate * block.n;
        quarters += block.n * block.tempo / (60.0 * t.sampleRate);
        if (t.locateEvery > 0 && (b + 1) % t.locateEvery == 0) {
            sample += 1.5 * t.sampleRate;
            quarters += 1.5 * 2.0;
        }
        if (t.loopSeconds > 0.0 && sample >= loopEnd) {
            sample -= loopEnd - loopStart;
            quarters -= (loopEnd - loopStart) / t.sampleRate * 2.0;
        }
    }
    return blocks;
}

// Where the audio of sample s of member m's block comes from.
double AudioAt(const Timeline& t, const HostBlock& block, int32_t m, int32_t s)
{
    if (t.resampled)
        return block.sample + block.rate * s;
    double at = static_cast<double>(block.audio + m * t.shift + s);
    // Across a loop's seam the audio goes on from the loop's start.
    if (t.loopSeconds > 0.0 && block.audio + s >= LoopEnd(t))
        at -= LoopEnd(t) - LoopStart(t);
    return at;
}

// What the host tells member m of one block.
MHostTransport TransportOf(const Timeline& t, const HostBlock& block, int32_t m)
{
    MHostTransport host;
    host.playing = block.playing;
    host.tempo = block.tempo;
    const int32_t moved = m * (t.offset + t.shift);
    if (t.givesSamples)
        host.samplePosition = block.sample + moved;
    if (t.givesSamples && t.halfSample)
        host.samplePosition += std::fmod(block.sample / t.block, 2.0) < 1.0 ? 0.49 : 0.51;
    if (t.givesMusical)
        host.musicalPosition = block.quarters + moved * block.tempo / (60.0 * t.sampleRate);
    return host;
}

// A step's results held back on its audio thread, once it found them and
// before it stores them, until "Analyse" looked at its track once and polled
// again, or answered: an answer that does not wait for them comes while they
// are held. The poll during which a step begins to hold them ends there (the
// host's main thread does not wait for a busy audio thread).
struct HeldResults {
    std::atomic<int32_t> holds{0};
    std::atomic<int32_t> polls{0};
    std::atomic<bool> answered{false};
    // Moves on with every block the host finished and every hold.
    std::atomic<int64_t> events{0};

    void Moved()
    {
        events.fetch_add(1);
        events.notify_all();
    }
};
HeldResults gHeld;

void HoldResults()
{
    const int32_t from = gHeld.polls.load();
    gHeld.holds.fetch_add(1);
    gHeld.Moved();
    // Generous: only a hang would take it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gHeld.answered.load() && gHeld.polls.load() <= from && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The editor of the pressed track: each poll lets the host play 100 ms.
class TimelineEditor : public MTrackAlignmentUI {
public:
    TimelineEditor(std::function<void()> poll, std::function<void()> answer)
        : fPoll(std::move(poll)), fAnswer(std::move(answer))
    {
    }
    void ShowInformationMessage(const MString& message) override
    {
        fAnswer();
        messages.push_back(message);
    }
    void Wait(int32_t) override
    {
        ++polls;
        gHeld.polls.fetch_add(1);
        fPoll();
    }
    std::vector<MString> messages;
    int32_t polls = 0;

private:
    std::function<void()> fPoll;
    std::function<void()> fAnswer;
};

class AlignmentTimelines : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        MTrackAlignmentTrack::SetBeforeResultsStoredHookForTesting(&HoldResults);
    }
    void TearDown() override
    {
        MTrackAlignmentTrack::SetBeforeResultsStoredHookForTesting(nullptr);
        DataFoldersTest::TearDown();
    }

    // Plays `timeline` and presses "Analyse"; returns what it answered.
    bool Play(const Timeline& t)
    {
        // Enough for every poll "Analyse" makes, whatever the block.
        const int64_t kBlocks = std::max<int64_t>(2000, static_cast<int64_t>(12.0 * t.sampleRate / t.block));
        const std::vector<HostBlock> blocks = MakeHostBlocks(t, kBlocks);
        for (int32_t m = 0; m < kMembers; ++m) {
            effects[m] = nullptr;
            if (t.alone && m != kPressed)
                continue;
            kestrune_test::PreparedPlugin prepared =
                kestrune_test::MakePreparedPlugin(&fakeAdapter, 1, t.sampleRate, kGroup, t.block);
            effects[m] = prepared.effect;
            effects[m]->fRequestedDelay = kUntouched;
            adapters[m] = std::make_unique<TimelineAdapter>(std::move(prepared.plugin));
        }
        if (effects[0])
            effects[0]->fMainTrack = true;
        effects[kPressed]->fParameters[KestruneAudioEffectPlugin::kMaxDelay].value = 0.03;
        // The blocks the host lets the tracks play, and those every track has
        // played; the threads sleep between them.
        std::atomic<int64_t> allowed{0};
        std::atomic<int64_t> played{0};
        std::atomic<bool> stop{false};
        const int64_t click = kBeforeClick + (kMembers - 1) * t.madeApart;
        const auto everyTrackPlayed = [&played]() noexcept {
            played.fetch_add(1);
            gHeld.Moved();
        };
        std::barrier step(kMembers, everyTrackPlayed);
        std::vector<std::thread> threads;
        for (int32_t m = 0; m < kMembers; ++m) {
            threads.emplace_back([&, m] {
                std::vector<float> in(static_cast<size_t>(t.block)), out(static_cast<size_t>(t.block));
                for (int64_t b = 0; b < kBlocks; ++b) {
                    for (int64_t now = allowed.load(); b >= now && !stop.load(); now = allowed.load())
                        allowed.wait(now);
                    if (stop.load())
                        break;
                    const HostBlock& block = blocks[size_t(b)];
                    const bool made = adapters[m] && b >= m * t.madeApart;
                    const int64_t since = b - click;
                    const bool silent =
                        m == t.suspended && since >= 0 && (t.resumedAfter < 0 || since < t.resumedAfter);
                    if (made && !silent) {
                        for (int32_t s = 0; s < block.n; ++s)
                            in[size_t(s)] = MicrophoneAt(AudioAt(t, block, m, s), m);
                        adapters[m]->Block(TransportOf(t, block, m), in.data(), out.data(), block.n,
                            t.automated ? t.automatedAt : 0.0);
                    }
                    step.arrive_and_wait();
                }
            });
        }
        // Until every track played `target` blocks, or (`untilHeld`) a step
        // begins to hold its results.
        const auto waitFor = [&](int64_t target, bool untilHeld) {
            const int32_t holds = gHeld.holds.load();
            for (int64_t seen = gHeld.events.load();
                 played.load() < target && !(untilHeld && gHeld.holds.load() != holds); seen = gHeld.events.load())
                gHeld.events.wait(seen);
        };
        // The host plays up to `block` and waits for every track.
        const auto playTo = [&](int64_t block) {
            const int64_t target = std::min(block, kBlocks);
            allowed.store(target);
            allowed.notify_all();
            waitFor(target, true);
        };
        // Each poll, 100 ms of the host's audio.
        int64_t next = click;
        int64_t pending = 0;
        // Every member's delay and polarity at the moment of the answer.
        const auto answer = [&] {
            for (int32_t m = 0; m < kMembers; ++m) {
                delays[m] = effects[m] ? effects[m]->fRequestedDelay.load() : kUntouched;
                inverted[m] = effects[m] && effects[m]->fInvertPhase.load();
            }
            gHeld.answered.store(true);
        };
        TimelineEditor editor(
            [&] {
                pending += static_cast<int64_t>(0.1 * t.sampleRate);
                while (pending > 0 && next < kBlocks)
                    pending -= blocks[size_t(next++)].n;
                playTo(next);
            },
            answer);
        playTo(click);
        gHeld.answered.store(false);
        effects[kPressed]->MTrackAlignmentTrack::fEditor = &editor;
        const bool analysed = effects[kPressed]->Analyse();
        effects[kPressed]->MTrackAlignmentTrack::fEditor = nullptr;
        if (editor.messages.empty())
            answer();
        // The blocks a held step kept back are played before the host stops.
        waitFor(allowed.load(), false);
        stop.store(true);
        allowed.fetch_add(1);
        allowed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        messages = editor.messages;
        polls = editor.polls;
        return analysed;
    }

    // Every member but `except` changed right against every other at the
    // answer, with no delay below 0.
    void ExpectRelativelyRight(const Timeline& t, int32_t except)
    {
        int32_t smallest = INT32_MAX;
        for (int32_t a = 0; a < kMembers; ++a) {
            if (a == except)
                continue;
            smallest = std::min(smallest, delays[a]);
            for (int32_t b = 0; b < kMembers; ++b) {
                if (b == except)
                    continue;
                EXPECT_EQ(delays[a] - delays[b], kLags[b] - kLags[a]) << t.name << ": " << a << " against " << b;
                EXPECT_EQ(inverted[a] != inverted[b], kPolarities[a] != kPolarities[b])
                    << t.name << ": " << a << " against " << b;
            }
        }
        EXPECT_EQ(smallest, 0) << t.name;
    }

    void Check(const Timeline& t, bool analysed)
    {
        for (int32_t m = 0; m < kMembers && t.automated; ++m)
            EXPECT_EQ(effects[m]->fParameters[KestruneAudioEffectPlugin::kDelay].integer.value, 0)
                << t.name << ": the automation sets Delay to the value it has";
        switch (t.expect) {
        case Expect::kExact:
            EXPECT_TRUE(analysed) << t.name;
            EXPECT_TRUE(messages.empty()) << t.name << ": " << (messages.empty() ? "" : ToUTF8(messages[0]));
            ExpectRelativelyRight(t, -1);
            break;
        case Expect::kNotDone:
            EXPECT_FALSE(analysed) << t.name;
            ASSERT_EQ(messages.size(), 1u) << t.name;
            EXPECT_EQ(ToUTF8(messages[0]), std::string("Analysis has not been done: ") + t.reason + ".") << t.name;
            for (int32_t m = 0; m < kMembers; ++m) {
                if (!effects[m])
                    continue;
                EXPECT_EQ(effects[m]->fRequestedDelay.load(), kUntouched) << t.name << ": " << m;
                EXPECT_FALSE(effects[m]->fInvertPhase.load()) << t.name << ": " << m;
            }
            break;
        case Expect::kLeftOut: {
            // The others are aligned without waiting for the whole 8 s; the
            // pressed track left out says so, once their results are there.
            const int32_t out = t.suspended;
            EXPECT_EQ(analysed, out != kPressed) << t.name;
            EXPECT_LT(polls, 80) << t.name;
            if (out == kPressed) {
                ASSERT_EQ(messages.size(), 1u) << t.name;
                EXPECT_EQ(ToUTF8(messages[0]),
                    std::string("The other tracks were aligned; this track was left out: ") + t.reason + ".")
                    << t.name;
            }
            EXPECT_EQ(delays[out], kUntouched) << t.name;
            EXPECT_FALSE(inverted[out]) << t.name;
            EXPECT_EQ(ToUTF8(MTrackAlignmentTrack::GetAnalysisReason(effects[out]->fAnalysisNote.load())), t.reason)
                << t.name;
            ExpectRelativelyRight(t, out);
            break;
        }
        }
    }

    plugin_test::FakeAdapter fakeAdapter;
    std::unique_ptr<TimelineAdapter> adapters[kMembers];
    KestruneAudioEffectPlugin* effects[kMembers] = {};
    int32_t delays[kMembers] = {};
    bool inverted[kMembers] = {};
    std::vector<MString> messages;
    int32_t polls = 0;
};

const char* const kDifferentPositions = "the host gave the tracks different positions";
const char* const kOtherSpeed = "the host played at another speed";
const char* const kNoPosition = "the host gave the tracks no position";

const Timeline kTimelines[] = {
    {.name = "plain playback", .expect = Expect::kExact},
    {.name = "pressed while stopped, then played", .expect = Expect::kExact, .stoppedBlocks = 30},
    {.name = "a loop of 0.5 s", .expect = Expect::kExact, .loopSeconds = 0.5},
    {.name = "a loop of 1 s", .expect = Expect::kExact, .loopSeconds = 1.0},
    {.name = "a loop of 2 s (a bar at 120 bpm)", .expect = Expect::kExact, .loopSeconds = 2.0},
    {.name = "a loop of 2.5 s", .expect = Expect::kExact, .loopSeconds = 2.5},
    {.name = "a loop of 4 s", .expect = Expect::kExact, .loopSeconds = 4.0},
    {.name = "a loop of 0.5 s, its seam inside a block", .expect = Expect::kExact, .loopSeconds = 0.5,
        .seamInside = true},
    {.name = "a loop of 8 s, its seam inside a block 1.5 s after the start", .expect = Expect::kExact,
        .from = 16.5, .loopSeconds = 8.0, .seamInside = true},
    {.name = "a play rate of 0.5", .expect = Expect::kNotDone, .reason = kOtherSpeed, .rate = 0.5},
    {.name = "a shuttle at half speed, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 0.5, .resampled = true},
    {.name = "a play rate of 0.75", .expect = Expect::kNotDone, .reason = kOtherSpeed, .rate = 0.75},
    {.name = "a play rate of 1.01", .expect = Expect::kNotDone, .reason = kOtherSpeed, .rate = 1.01},
    {.name = "a play rate of 1.5", .expect = Expect::kNotDone, .reason = kOtherSpeed, .rate = 1.5},
    {.name = "a play rate of 2", .expect = Expect::kNotDone, .reason = kOtherSpeed, .rate = 2.0},
    {.name = "a shuttle backwards (rate -1), the audio reversed", .expect = Expect::kNotDone, .reason = kOtherSpeed,
        .from = 60.0, .rate = -1.0, .resampled = true},
    {.name = "a shuttle backwards at half speed (rate -0.5), the audio played so", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .from = 60.0, .rate = -0.5, .resampled = true},
    {.name = "plain playback, a parameter automated inside every block", .expect = Expect::kExact,
        .automated = true},
    {.name = "a shuttle backwards (rate -1), a parameter automated inside every block", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .from = 60.0, .rate = -1.0, .resampled = true, .automated = true},
    {.name = "a shuttle backwards (rate -1), a parameter automated three quarters into every block",
        .expect = Expect::kNotDone, .reason = kOtherSpeed, .from = 60.0, .rate = -1.0, .resampled = true,
        .automated = true, .automatedAt = 0.75},
    {.name = "a play rate of 10, a parameter automated inside every block", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 10.0, .resampled = true, .automated = true},
    {.name = "a play rate of 4, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 4.0, .resampled = true},
    {.name = "a play rate of 10, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 10.0, .resampled = true},
    {.name = "a play rate of 32, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 32.0, .resampled = true},
    {.name = "a tempo ramp from 120 to 150 bpm at 60 s, musical position only", .expect = Expect::kExact,
        .from = 60.0, .tempoRamp = true, .givesSamples = false},
    {.name = "pre-roll from -3 s", .expect = Expect::kExact, .from = -3.0},
    {.name = "pre-roll from -10 s, a parameter automated inside every block", .expect = Expect::kExact,
        .from = -10.0, .automated = true},
    {.name = "pre-roll from -6 s without a musical position, instances made a block apart",
        .expect = Expect::kExact, .from = -6.0, .givesMusical = false, .madeApart = 1},
    {.name = "no sample or musical position", .expect = Expect::kNotDone, .reason = kNoPosition,
        .givesSamples = false, .givesMusical = false},
    {.name = "no sample or musical position, instances made a block apart", .expect = Expect::kNotDone,
        .reason = kNoPosition, .givesSamples = false, .givesMusical = false, .madeApart = 1},
    {.name = "no sample or musical position, instances made 0.5 s apart", .expect = Expect::kNotDone,
        .reason = kNoPosition, .givesSamples = false, .givesMusical = false, .madeApart = 12},
    {.name = "no sample or musical position, instances made 3 s apart", .expect = Expect::kNotDone,
        .reason = kNoPosition, .givesSamples = false, .givesMusical = false, .madeApart = 70},
    {.name = "positions told 64 samples apart per track, the audio aligned", .expect = Expect::kNotDone,
        .reason = kDifferentPositions, .offset = 64},
    {.name = "positions and audio 64 samples apart per track", .expect = Expect::kNotDone,
        .reason = kDifferentPositions, .shift = 64},
    {.name = "positions and audio a block apart per track (a host rendering ahead)", .expect = Expect::kExact,
        .shift = kBlock},
    {.name = "a track suspended while silent", .expect = Expect::kLeftOut, .reason = "it stopped playing",
        .suspended = 1},
    {.name = "a track suspended while silent, called again", .expect = Expect::kLeftOut,
        .reason = "it was not heard with the others", .suspended = 1, .resumedAfter = 60},
    {.name = "the pressed track suspended while silent, at 96 kHz", .expect = Expect::kLeftOut,
        .reason = "it stopped playing", .suspended = kPressed, .sampleRate = 96000.0},
    {.name = "the pressed track suspended while silent, at 192 kHz", .expect = Expect::kLeftOut,
        .reason = "it stopped playing", .suspended = kPressed, .sampleRate = 192000.0},
    {.name = "a loop of 0.1 s", .expect = Expect::kExact, .loopSeconds = 0.1},
    {.name = "a loop of 0.25 s", .expect = Expect::kExact, .loopSeconds = 0.25},
    {.name = "a loop of 0.1 s, its seam inside a block", .expect = Expect::kExact, .loopSeconds = 0.1,
        .seamInside = true},
    {.name = "a loop of 0.25 s, its seam inside a block", .expect = Expect::kExact, .loopSeconds = 0.25,
        .seamInside = true},
    {.name = "a loop of 0.1 s, a parameter automated inside every block", .expect = Expect::kExact,
        .loopSeconds = 0.1, .automated = true},
    {.name = "a loop shorter than two blocks, its seam inside a block: most blocks jump, told as another speed",
        .expect = Expect::kNotDone, .reason = kOtherSpeed, .loopSeconds = 0.1, .seamInside = true, .block = 1024},
    {.name = "a locate every 5 blocks (a fifth of a second)", .expect = Expect::kExact, .locateEvery = 5},
    {.name = "positions half a sample off, rounded up and down", .expect = Expect::kExact, .halfSample = true},
    {.name = "positions half a sample off in blocks of 16", .expect = Expect::kExact, .halfSample = true,
        .block = 16},
    {.name = "plain playback in blocks of 4096, eight to a recording", .expect = Expect::kExact, .block = 4096},
    {.name = "a loop of 2 s in blocks of 4096, eight to a recording", .expect = Expect::kExact, .loopSeconds = 2.0,
        .block = 4096},
    {.name = "a play rate of 1.01 in blocks of 64, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 1.01, .resampled = true, .block = 64},
    {.name = "a play rate of 0.99 in blocks of 64, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 0.99, .resampled = true, .block = 64},
    {.name = "a semitone up in blocks of 16, the audio played at that speed", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .rate = 1.0594630943592953, .resampled = true, .block = 16},
    {.name = "a play rate of 1.01 in blocks of 64, a parameter automated inside every block",
        .expect = Expect::kNotDone, .reason = kOtherSpeed, .rate = 1.01, .resampled = true, .automated = true,
        .block = 64},
    {.name = "a shuttle backwards (rate -1) in blocks of 16384 at 48 kHz", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .from = 60.0, .rate = -1.0, .resampled = true, .block = 16384,
        .sampleRate = 48000.0},
    {.name = "a play rate of 10 in blocks of 16384 at 48 kHz", .expect = Expect::kNotDone, .reason = kOtherSpeed,
        .rate = 10.0, .resampled = true, .block = 16384, .sampleRate = 48000.0},
    {.name = "backwards in 7 of every 9 blocks of 16384 at 48 kHz", .expect = Expect::kNotDone,
        .reason = kOtherSpeed, .from = 60.0, .rate = -1.0, .resampled = true, .rateBlocks = 7, .ratePeriod = 9,
        .block = 16384, .sampleRate = 48000.0},
    {.name = "a track alone in its group", .expect = Expect::kNotDone,
        .reason = "no other track of the group was heard (instances find each other only within one host process)",
        .alone = true},
};

TEST_F(AlignmentTimelines, AnalyseIsExactOrToldWhyInEveryHostTimeline)
{
    for (const Timeline& t : kTimelines) {
        const bool analysed = Play(t);
        Check(t, analysed);
        for (auto& adapter : adapters)
            adapter.reset();
    }
}

}  // namespace alignment_timelines
