// "Analyse" pressed while the members of a group play on threads of their
// own, in the schedules hosts give: jitter, a late thread, threads a few
// blocks apart, the group lock kept by another thread, a member the host
// stops calling for a while or for good, members removed and added on other
// threads. Every run ends with every member it changed right, or with none
// changed and the reason told.
#include "product/MTrackAlignmentProcessor.h"

#include "core/MString.h"
#include "core/MThread.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_SANITIZED
#endif
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
