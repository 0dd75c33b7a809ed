// The group step: runs on the audio thread of the member that opens a block
// cycle. Its first half holds the global lock for a few swaps and choices;
// the transforms run without it, on members the registry keeps for the step.
#include "product/MTrackAlignmentTrack.h"

#include "core/MRandom.h"
#include "platform/ipp/Ipp.h"
#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

Ipp32fc* AsComplex(float* data)
{
    return reinterpret_cast<Ipp32fc*>(data);
}

// The track's recording as one gated mono signal in the first half of the
// work's signal array (whose second half stays zero), transformed into
// `spectrum` (CCS): the reference is reversed in time so that the product of
// two spectra is their cross-correlation.
void TransformRecording(MTrackAlignmentTrack& track, MTrackAlignmentTrack::MStepState& step,
    const MTrackAlignmentWork::MRecordingWork& work, bool reverse, float* spectrum)
{
    const int32_t size = work.size;
    const int32_t half = size / 2;
    float* signal = work.signal.get();
    const float* source = step.recording[0].data();
    const int32_t channels = std::min(track.GetChannels(), step.recordingChannels);
    for (int32_t c = 1; c < channels; ++c) {
        // Channels added in order, as one sum per sample.
        if (static_cast<int32_t>(step.recording[c].size()) >= size) {
            ippsAdd_32f(source, step.recording[c].data(), signal, half);
            source = signal;
        }
    }
    const float noiseFloor = static_cast<float>(track.GetNoiseFloorValue());
    const float gate = noiseFloor * noiseFloor;
    for (int32_t i = 0; i < half; ++i) {
        const float value = source[i];
        signal[i] = std::fabs(value) < gate ? 0.0f : value;
    }
    if (reverse)
        ippsFlip_32f_I(signal, half);
    work.fft.ForwardToCCS(signal, spectrum);
}

// A tiny offset on every value of a spectrum but the two zero imaginary
// parts keeps the bins away from denormals.
constexpr float kSpectrumOffset = 1e-15f;

void OffsetSpectrum(float* spectrum, int32_t size)
{
    ippsAddC_32f_I(kSpectrumOffset, spectrum, 1);
    if (size > 1)
        ippsAddC_32f_I(kSpectrumOffset, spectrum + 2, size - 1);
}

// The member's spectrum, offset, times the reference's in one pass: the real
// DC and Nyquist bins alone, then the complex ones.
void MultiplyOffsetSpectrum(const float* reference, float* spectrum, int32_t size)
{
    spectrum[0] = reference[0] * (spectrum[0] + kSpectrumOffset);
    if (size > 1)
        spectrum[size] = reference[size] * (spectrum[size] + kSpectrumOffset);
    for (int32_t k = 2; k < size; k += 2) {
        const float re = spectrum[k] + kSpectrumOffset;
        const float im = spectrum[k + 1] + kSpectrumOffset;
        spectrum[k] = reference[k] * re - reference[k + 1] * im;
        spectrum[k + 1] = reference[k] * im + reference[k + 1] * re;
    }
}

// Fills every member's graph frame from the last output the step took and,
// each time all frames are full, relaxes the group's two cancellation curves
// toward the frame's measurement. A member that handed over less than the
// longest block adds silence for the rest, so that a block lost to a busy
// lock leaves the others' frames in step and the curves going. Runs without
// the global lock.
void UpdateCancellationCurves(MTrackAlignmentTrack& runner, MTrackAlignmentTrack* const* members, int32_t count)
{
    constexpr int32_t kFrame = MTrackAlignmentWork::kFrameSize;
    constexpr int32_t kBins = MTrackAlignmentWork::kBins;
    MTrackAlignmentTrack::MStepState& runnerStep = runner.fStep.GetTakenOut();
    const MRealFFT& fft = runnerStep.work->frameFFT;
    float* sum = runnerStep.work->curveWork.get();
    float* magnitudes = sum + kFrame;
    float* summedMagnitudes = magnitudes + kBins;
    float* ratio = summedMagnitudes + kBins;
    float* weighted = ratio + kBins;
    int32_t block = 0;
    for (int32_t i = 0; i < count; ++i)
        block = std::max(block, members[i]->fStep.GetTakenOut().stepBlockSize);
    if (block < 1)
        return;
    int32_t offset = 0;
    while (offset < block) {
        const int32_t fill = members[0]->fStep.GetTakenOut().frameFill;
        const int32_t k = std::min(block - offset, kFrame - fill);
        for (int32_t i = 0; i < count; ++i) {
            MTrackAlignmentTrack::MStepState& member = members[i]->fStep.GetTakenOut();
            float* frame = member.frame.data() + fill;
            const int32_t held = std::clamp(member.stepBlockSize - offset, 0, k);
            if (held > 0) {
                const int32_t channels = std::max(members[i]->GetChannels(), 1);
                ippsCopy_32f(member.stepCopies[0].data() + offset, frame, held);
                for (int32_t c = 1; c < channels; ++c)
                    ippsAdd_32f_I(member.stepCopies[c].data() + offset, frame, held);
            }
            if (held < k)
                ippsZero_32f(frame + held, k - held);
            member.frameFill = fill + k;
        }
        offset += k;
        if (fill + k < kFrame)
            return;

        ippsZero_32f(sum, kFrame);
        ippsZero_32f(summedMagnitudes, kBins);
        for (int32_t i = 0; i < count; ++i) {
            MTrackAlignmentTrack::MStepState& member = members[i]->fStep.GetTakenOut();
            member.frameFill = 0;
            ippsMul_32f(member.frame.data(), runner.fWindow.values.GetData(), member.frame.data(), kFrame);
            fft.Forward(member.frame.data());
            ippsAddC_32f_I(1e-15f, member.frame.data(), kFrame);
            ippsAdd_32f_I(member.frame.data(), sum, kFrame);
            ippsMagnitude_32fc(AsComplex(member.frame.data()), magnitudes, kBins);
            ippsCopy_32f(magnitudes, member.frame.data(), kBins);
            ippsAdd_32f_I(magnitudes, summedMagnitudes, kBins);
        }
        float* summed = magnitudes;
        ippsMagnitude_32fc(AsComplex(sum), summed, kBins);
        float peak = 0.0f;
        ippsMax_32f(summedMagnitudes, kBins, &peak);
        ippsThreshold_LTVal_32f_I(summed, kBins, 1e-10f, 1e-10f);
        ippsThreshold_LTVal_32f_I(summedMagnitudes, kBins, 1e-10f, 1e-10f);
        // 1 where the tracks add up in phase, toward 0 where they cancel.
        ippsDiv_32f_A24(summed, summedMagnitudes, ratio, kBins);
        // Cancellation weighted by the bin's share of the loudest bin.
        const float inversePeak = peak < 1e-10f ? 1e10f : 1.0f / peak;
        ippsMulC_32f(summedMagnitudes, inversePeak, weighted, kBins);
        for (int32_t b = 0; b < kBins; ++b)
            weighted[b] = 1.0f - weighted[b] * (1.0f - ratio[b]);

        // Painting copies without a lock; only another step of the group
        // writing at this moment makes this frame leave the curves as they are.
        const float a = static_cast<float>(runnerStep.graphCoefficients[0]);
        const float c = static_cast<float>(runnerStep.graphCoefficients[1]);
        MTrackAlignmentGroups::GetRecord(runner.GetGroup()).Write(false, [&](MTrackAlignmentGroups::MCurves& curves) {
            for (int32_t b = 0; b < kBins; ++b)
                curves.curveA[b] = curves.curveA[b] * a + ratio[b] * (1.0f - a);
            for (int32_t b = 0; b < kBins; ++b)
                curves.curveB[b] = curves.curveB[b] * c + weighted[b] * (1.0f - c);
        });
    }
}

std::atomic<void (*)()> gBeforeResultsStored{nullptr};

using MNote = MTrackAlignmentTrack::MAnalysisNote;
using MBreak = MTrackAlignmentTrack::MRecordingBreak;
constexpr int32_t kMaxMembers = MTrackAlignmentTrack::Groups::kMaxStepMembers;

bool IsArmed(const MTrackAlignmentTrack& track)
{
    return track.fStartMark.load(std::memory_order_relaxed) != MTrackAlignmentTrack::kIdle;
}

// One armed member's recording as one step sees it under the global lock.
struct MMemberRecording {
    MTrackAlignmentTrack* track = nullptr;
    // The fill, read once before the member's writing flag: a fill read
    // again later might be one its track is still copying into.
    int32_t fill = 0;
    bool broken = false;
    int32_t size = 0;
    // Samples the member played since the start was chosen.
    int64_t played = 0;
    bool IsComplete() const { return !broken && size > 0 && fill == size / 2; }
};

// What the armed members of the closed cycle's group have recorded.
struct MGroupRecording {
    MMemberRecording armed[kMaxMembers];
    int32_t count = 0;
    // An armed member another step has, or one the registry could not give
    // this step: nothing is decided for the group until it is back.
    bool elsewhere = false;
    // A member is at its recording now (it announces that before it looks at the fill).
    bool writing = false;
    bool undecided = false;
    // Where the host is now, and the longest block any armed member played.
    int64_t clock = MTrackAlignmentTrack::kUnknownSample;
    int32_t longestBlock = 1;
};

MGroupRecording LookAtRecordings(MTrackAlignmentTrack& runner, MTrackAlignmentTrack* const* members, int32_t count,
    int32_t counter, const MSynchronizerGuard& global)
{
    MGroupRecording group;
    int32_t groupSize = 0;
    MTrackAlignmentTrack::Groups::ForEachInGroup(runner.GetGroup(), global, [&](MTrackAlignmentTrack* member) {
        ++groupSize;
        if (IsArmed(*member) && std::find(members, members + count, member) == members + count)
            group.elsewhere = true;
    });
    // Where the host is now: the latest block start of the members that
    // played in the last cycles (a cycle per member and block where their
    // positions differ), the furthest along the way the host's positions
    // go: the largest, or the smallest where most of them went back (a
    // tempo ramp's positions worked out from the musical position, a host
    // playing backwards).
    const int32_t recent = counter - 2 - 2 * groupSize;
    int64_t largest = INT64_MIN, smallest = INT64_MAX;
    int32_t back = 0, on = 0;
    MTrackAlignmentTrack::Groups::ForEachInGroup(runner.GetGroup(), global, [&](MTrackAlignmentTrack* member) {
        const int32_t cycle = member->fBlockCycle.load(std::memory_order_relaxed);
        const int64_t start = member->fBlockStart.load(std::memory_order_relaxed);
        if (cycle == MTrackAlignmentTrack::Groups::kUnknownCounter || cycle < recent ||
            start == MTrackAlignmentTrack::kUnknownSample)
            return;
        largest = std::max(largest, start);
        smallest = std::min(smallest, start);
        (member->fBlockWentBack.load(std::memory_order_relaxed) ? back : on) += 1;
    });
    if (back + on > 0)
        group.clock = back > on ? smallest : largest;
    for (int32_t i = 0; i < count && group.count < kMaxMembers; ++i) {
        MTrackAlignmentTrack* member = members[i];
        if (!IsArmed(*member) || member->GetGroup() != runner.GetGroup())
            continue;
        MMemberRecording& look = group.armed[group.count++];
        const MTrackAlignmentTrack::MStepState& step = member->fStep.Get(global);
        const uint64_t state = step.recordingFill.Look();
        look.track = member;
        look.fill = MTrackAlignmentTrack::MRecordingFill::Fill(state);
        look.broken = MTrackAlignmentTrack::MRecordingFill::IsBroken(state);
        look.size = static_cast<int32_t>(step.recording[0].size());
        // Read after the fill: a block that completed it was announced before.
        group.writing = group.writing || member->fRecordingWrite.load();
        const int64_t stream = member->fStreamSamples.load(std::memory_order_relaxed);
        look.played = stream - step.streamAtStart;
        group.undecided =
            group.undecided || member->fRecordingStart.load(std::memory_order_relaxed) == MTrackAlignmentTrack::kUndecided;
        group.longestBlock = std::max(group.longestBlock, member->fLongestBlock.load(std::memory_order_relaxed));
    }
    return group;
}

// Every armed member records again, from the second block after its block
// at the start the host is at now: the member that played it begins with
// its second next block, and the others, a few blocks behind at most, when
// they get there.
void StartRecordings(const MGroupRecording& group, const MSynchronizerGuard& global)
{
    if (group.clock == MTrackAlignmentTrack::kUnknownSample)
        return;
    for (int32_t i = 0; i < group.count; ++i) {
        MTrackAlignmentTrack& member = *group.armed[i].track;
        MTrackAlignmentTrack::MStepState& step = member.fStep.Get(global);
        member.fRecordingStart.store(group.clock);
        step.streamAtStart = member.fStreamSamples.load(std::memory_order_relaxed);
        step.playedSeen = 0;
        step.furthestWhenSeen = 0;
        step.recordingFill = 0;
    }
}

void TellArmed(const MGroupRecording& group, MNote note)
{
    for (int32_t i = 0; i < group.count; ++i)
        group.armed[i].track->fAnalysisNote.store(note);
}

// A recording the host played at another rate than 1, back or forth, slow
// or fast: less than half of it went on from one host's block to the next
// (where every block is off, or most are), or its blocks' small offsets add
// up to more than the rounding of a position allows, which leaves each
// stretch between two jumps off by a sample at most. A loop's seams and a
// locate jump now and then, and the blocks between go on.
bool PlayedAtAnotherSpeed(const MTrackAlignmentTrack::MStepState& step)
{
    if (step.stepSamples > 0 && 2 * step.steadySamples < step.stepSamples)
        return true;
    return std::abs(step.drift) > int64_t(step.jumps) + 1;
}

// Where an armed member's recording stands.
enum class MStanding { kPending, kOtherSize, kComplete, kBroken, kStopped, kLagging, kMissedStart };

// A second, or eight of the longest blocks: more than hosts let one
// track's thread run ahead of another's.
int64_t GraceOf(const MTrackAlignmentTrack& member, const MGroupRecording& group)
{
    const double rate = member.GetSampleRate();
    return std::max(static_cast<int64_t>(std::clamp(rate, 1.0, 1e7)), 8 * int64_t(group.longestBlock));
}

// Why the group records again, or why a member was left out, from what
// became of its recording.
MNote RestartNoteOf(MStanding standing, MBreak why)
{
    if (standing == MStanding::kBroken && why == MBreak::kOtherPosition)
        return MNote::kDifferentPositions;
    if (standing == MStanding::kStopped)
        return MNote::kTrackStopped;
    // A block without a position: the host stopped playing, which the
    // plain failure message tells.
    if (standing == MStanding::kBroken && why == MBreak::kNoPlace)
        return MNote::kNone;
    return MNote::kNotHeardTogether;
}

MNote LeftOutNoteOf(MStanding standing, MBreak why)
{
    switch (RestartNoteOf(standing, why)) {
    case MNote::kDifferentPositions:
        return MNote::kLeftOutOtherPosition;
    case MNote::kTrackStopped:
        return MNote::kLeftOutStopped;
    default:
        return MNote::kLeftOutNotHeard;
    }
}

// The most telling reason first: another speed, other positions, then
// blocks not heard together, then a stop.
int32_t RankOf(MNote note)
{
    switch (note) {
    case MNote::kOtherSpeed:
        return 4;
    case MNote::kDifferentPositions:
        return 3;
    case MNote::kNotHeardTogether:
        return 2;
    case MNote::kTrackStopped:
        return 1;
    default:
        return 0;
    }
}

// Decides what becomes of the group's recordings; every armed member is
// here, none at its recording, and a start was chosen. A member is waited
// for while it records, unless it played a grace less than the member that
// played most since the start (it stopped playing when it played nothing
// while that member played a grace, else the host called it less often)
// or played a whole recording and a grace without beginning (it missed the
// start); and not at all once fewer than two members can still be
// evaluated. The complete members whose trails are equal, the most of them
// (with a tie, those whose positions jumped least), are evaluated; every
// other member is left out and told why, keeping its delay and polarity,
// once the others' results are stored; members of another size record
// again. Without two members to evaluate, or when their host's samples went
// at another speed than their blocks, the whole group records again and is
// told why, unless it had one member to record, which is told that no other
// track was heard. Under the lock.
void DecideRecordings(MTrackAlignmentTrack& runner, MGroupRecording& group, const MSynchronizerGuard& global)
{
    // The size: the main track's, else the first complete member's.
    int32_t size = 0;
    for (int32_t i = 0; i < group.count; ++i) {
        const MMemberRecording& look = group.armed[i];
        if (look.IsComplete() && (size == 0 || look.track->fMainTrack.load(std::memory_order_relaxed)))
            size = look.size;
    }
    int64_t furthest = 0;
    for (int32_t i = 0; i < group.count; ++i)
        furthest = std::max(furthest, group.armed[i].played);
    MStanding standing[kMaxMembers];
    int32_t pending = 0, complete = 0, others = 0;
    for (int32_t i = 0; i < group.count; ++i) {
        const MMemberRecording& look = group.armed[i];
        MTrackAlignmentTrack::MStepState& step = look.track->fStep.Get(global);
        if (look.played != step.playedSeen) {
            step.playedSeen = look.played;
            step.furthestWhenSeen = furthest;
        }
        const int64_t grace = GraceOf(*look.track, group);
        if (size != 0 && look.size != size)
            standing[i] = MStanding::kOtherSize;
        else if (look.IsComplete())
            standing[i] = MStanding::kComplete;
        else if (look.broken)
            standing[i] = MStanding::kBroken;
        else if (furthest - look.played >= grace)
            standing[i] = furthest - step.furthestWhenSeen >= grace ? MStanding::kStopped : MStanding::kLagging;
        else if (look.fill == 0 && look.played >= look.size / 2 + grace)
            standing[i] = MStanding::kMissedStart;
        else
            standing[i] = MStanding::kPending;
        pending += standing[i] == MStanding::kPending ? 1 : 0;
        complete += standing[i] == MStanding::kComplete ? 1 : 0;
        others += standing[i] == MStanding::kOtherSize ? 0 : 1;
    }
    // Waited for while it can still make two to evaluate.
    if (pending > 0 && (pending + complete >= 2 || others < 2))
        return;

    // The evaluated class: equal trails, the most members, then the fewest jumps.
    const auto stepOf = [&](int32_t i) -> const MTrackAlignmentTrack::MStepState& {
        return group.armed[i].track->fStep.Get(global);
    };
    const auto sameTrail = [&](int32_t a, int32_t b) {
        return stepOf(a).trail == stepOf(b).trail && stepOf(a).trailBreaks == stepOf(b).trailBreaks;
    };
    int32_t best = -1, bestCount = 0;
    bool tied = false;
    for (int32_t i = 0; i < group.count && pending == 0; ++i) {
        if (standing[i] != MStanding::kComplete || (best >= 0 && sameTrail(i, best)))
            continue;
        int32_t same = 0;
        for (int32_t j = 0; j < group.count; ++j)
            same += standing[j] == MStanding::kComplete && sameTrail(i, j) ? 1 : 0;
        const int32_t breaks = stepOf(i).trailBreaks;
        if (best < 0 || same > bestCount || (same == bestCount && breaks < stepOf(best).trailBreaks)) {
            tied = false;
            best = i;
            bestCount = same;
        } else if (same == bestCount && breaks == stepOf(best).trailBreaks) {
            tied = true;
        }
    }
    const auto evaluated = [&](int32_t i) {
        return !tied && best >= 0 && standing[i] == MStanding::kComplete && sameTrail(i, best);
    };
    const int32_t usable = tied ? 0 : bestCount;
    // Blocks whose host's sample went at another speed than they played,
    // alike in every member whose trail is the best's: the delays heard
    // need not be the tracks' own, so nothing is evaluated.
    const bool otherSpeed = usable > 0 &&
        PlayedAtAnotherSpeed(stepOf(best));
    if (otherSpeed || (usable < 2 && !(usable == 1 && others == 1))) {
        // Nothing to evaluate: the whole group records again.
        MNote note = otherSpeed ? MNote::kOtherSpeed : MNote::kNone;
        for (int32_t i = 0; i < group.count; ++i) {
            if (standing[i] == MStanding::kOtherSize || standing[i] == MStanding::kPending || evaluated(i))
                continue;
            const MNote why = RestartNoteOf(standing[i], group.armed[i].track->fBreak.load(std::memory_order_relaxed));
            if (RankOf(why) > RankOf(note))
                note = why;
        }
        StartRecordings(group, global);
        if (note != MNote::kNone)
            TellArmed(group, note);
        return;
    }
    MTrackAlignmentTrack::MStepState::MEvaluation& evaluation = runner.fStep.Get(global).evaluation;
    MTrackAlignmentTrack* candidate = nullptr;
    for (int32_t i = 0; i < group.count; ++i) {
        MTrackAlignmentTrack* member = group.armed[i].track;
        MTrackAlignmentTrack::MStepState& step = member->fStep.Get(global);
        if (standing[i] == MStanding::kOtherSize) {
            // A member recorded at another rate stays armed and records again.
            step.recordingFill = 0;
        } else if (!evaluated(i)) {
            // Out of this analysis, with its delay and polarity; it stays
            // armed until the others' results are stored, so that "Analyse"
            // pressed in it answers with them there.
            member->fAnalysisNote.store(LeftOutNoteOf(standing[i], member->fBreak.load(std::memory_order_relaxed)));
            step.recordingFill = 0;
            evaluation.leftOut[evaluation.leftOutCount++] = member;
        } else {
            member->fAnalysisNote.store(MNote::kNone);
            evaluation.members[evaluation.count++] = member;
            if (member->fMainTrack.load(std::memory_order_relaxed))
                candidate = member;
        }
    }
    if (evaluation.count < 2) {
        // The group's only member to record: nothing to align it with, and
        // no delay changes.
        MTrackAlignmentTrack& alone = *evaluation.members[0];
        alone.fAnalysisNote.store(MNote::kNoOtherTrack);
        alone.fStartMark.store(MTrackAlignmentTrack::kIdle);
        alone.fStep.Get(global).recordingFill = 0;
        evaluation.count = 0;
        return;
    }
    if (!candidate)
        candidate = evaluation.members[(MRandom::Next() >> 16) % static_cast<uint32_t>(evaluation.count)];
    evaluation.reference = candidate;
    evaluation.count = static_cast<int32_t>(
        std::remove(evaluation.members, evaluation.members + evaluation.count, candidate) - evaluation.members);
    evaluation.size = size;
}

// Finds every chosen member's delay and polarity against the reference.
// Runs without the global lock: the recordings are complete, so their
// tracks write nothing into them, and the registry keeps the members. The
// reference's transform serves: it was made for its recording's size.
void AlignRecordings(MTrackAlignmentTrack& runner)
{
    MTrackAlignmentTrack::MStepState& runnerStep = runner.fStep.GetTakenOut();
    const MTrackAlignmentTrack::MStepState::MEvaluation& evaluation = runnerStep.evaluation;
    if (evaluation.reference == nullptr)
        return;
    const int32_t size = evaluation.size;
    const int32_t half = size / 2;
    MTrackAlignmentTrack& reference = *evaluation.reference;
    MTrackAlignmentTrack::MStepState& referenceStep = reference.fStep.GetTakenOut();
    const MTrackAlignmentWork::MRecordingWork* work = referenceStep.work->GetRecording(size);
    if (work != nullptr) {
        // The reference's spectrum serves every member.
        float* referenceSpectrum = work->referenceSpectrum.get();
        TransformRecording(reference, referenceStep, *work, true, referenceSpectrum);
        OffsetSpectrum(referenceSpectrum, size);

        // Lags -d .. d: the peak of a track delayed by L samples lies at half - 1 + L.
        // Every armed member has the window and algorithm of the "Analyse" that armed it; the runner may be a
        // member that was not armed at all.
        const int32_t d = std::max(referenceStep.maximumDelay, 0);
        const int32_t low = std::max(0, half - 1 - d);
        const int32_t high = std::min(size - 1, half - 1 + d);
        const int32_t width = high - low + 1;
        // The inverse is not divided by the size: dividing by a power of two is
        // exact, so the window's order and signs are those of the divided values.
        const float inverseSize = 1.0f / static_cast<float>(size);
        int32_t minimum = MTrackAlignmentTrack::kIdle;
        for (int32_t i = 0; i < evaluation.count; ++i) {
            MTrackAlignmentTrack& member = *evaluation.members[i];
            MTrackAlignmentTrack::MStepState& step = member.fStep.GetTakenOut();
            float* spectrum = work->spectrum.get();
            float* c = work->correlation.get();
            TransformRecording(member, step, *work, false, spectrum);
            MultiplyOffsetSpectrum(referenceSpectrum, spectrum, size);
            work->fft.InverseFromCCS(spectrum, c);
            int32_t chosen = 0;
            if (width > 0) {
                float largest = 0.0f, smallest = 0.0f;
                int32_t largestIndex = 0, smallestIndex = 0;
                ippsMaxIndx_32f(c + low, width, &largest, &largestIndex);
                ippsMinIndx_32f(c + low, width, &smallest, &smallestIndex);
                chosen = std::fabs(smallest) > std::fabs(largest) ? smallestIndex : largestIndex;
            }
            const int32_t n = low + chosen;
            step.foundDelay = half - n - 1;
            minimum = std::min(minimum, step.foundDelay);
            step.foundInverted = referenceStep.analysisAlgorithm == 1 && c[n] * inverseSize < 0.0f;
        }
        if (void (*hook)() = gBeforeResultsStored.load())
            hook();
        reference.fInvertPhase.store(false, std::memory_order_relaxed);
        if (minimum >= 0) {
            reference.fRequestedDelay.store(0, std::memory_order_relaxed);
            minimum = 0;
        } else {
            reference.fRequestedDelay.store(-minimum, std::memory_order_relaxed);
        }
        for (int32_t i = 0; i < evaluation.count; ++i) {
            MTrackAlignmentTrack& member = *evaluation.members[i];
            const MTrackAlignmentTrack::MStepState& step = member.fStep.GetTakenOut();
            member.fRequestedDelay.store(step.foundDelay - minimum, std::memory_order_relaxed);
            member.fInvertPhase.store(step.foundInverted, std::memory_order_relaxed);
        }
    }
    // The marks go idle before the fills go back to the start, so no track
    // records into a finished recording; without the work the tracks stay
    // armed and record again.
    const auto finish = [work](MTrackAlignmentTrack& track) {
        if (work != nullptr) {
            track.fEvaluations.fetch_add(1);
            track.fStartMark.store(MTrackAlignmentTrack::kIdle);
        }
        track.fStep.GetTakenOut().recordingFill = 0;
    };
    finish(reference);
    for (int32_t i = 0; i < evaluation.count; ++i)
        finish(*evaluation.members[i]);
    // The members left out are told only now, with the others' results
    // stored; without the work nothing was aligned, and they stay armed
    // with the others.
    for (int32_t i = 0; i < evaluation.leftOutCount && work != nullptr; ++i)
        evaluation.leftOut[i]->fStartMark.store(MTrackAlignmentTrack::kIdle);
}

}  // namespace

bool MTrackAlignmentTrack::PrepareGroupStep(MTrackAlignmentTrack* const* members, int32_t count, int32_t counter,
    const MSynchronizerGuard& global)
{
    if (count < 1)
        return false;
    // The outputs the members handed over become the step's.
    bool handed = false;
    for (int32_t i = 0; i < count; ++i) {
        MStepState& step = members[i]->fStep.Get(global);
        for (int32_t c = 0; c < kMaxChannels; ++c)
            step.stepCopies[c].swap(step.outputCopies[c]);
        step.stepBlockSize = step.lastBlockSize;
        step.lastBlockSize = 0;
        handed = handed || step.stepBlockSize > 0;
    }
    MStepState::MEvaluation& evaluation = fStep.Get(global).evaluation;
    evaluation = {};
    // On the stack of the audio thread that runs the step: no allocation.
    MGroupRecording group = LookAtRecordings(*this, members, count, counter, global);
    if (group.count > 0 && !group.elsewhere && !group.writing) {
        if (group.undecided)
            // The first step after arming chooses where the recordings start.
            StartRecordings(group, global);
        else
            DecideRecordings(*this, group, global);
    }
    // Without a block or a recording to evaluate the step has nothing to do.
    return handed || evaluation.reference != nullptr;
}

void MTrackAlignmentTrack::SetBeforeResultsStoredHookForTesting(void (*hook)())
{
    gBeforeResultsStored.store(hook);
}

void MTrackAlignmentTrack::RunGroupStep(MTrackAlignmentTrack* const* members, int32_t count)
{
    if (count < 1)
        return;
    UpdateCancellationCurves(*this, members, count);
    AlignRecordings(*this);
}

void MTrackAlignmentTrack::ProcessGroup(MTrackAlignmentTrack* const* members, int32_t count,
    const MSynchronizerGuard& global)
{
    if (PrepareGroupStep(members, count, GetCounter(GetGroup()), global))
        RunGroupStep(members, count);
}
