#include "product/MTrackAlignmentTrack.h"

#include "platform/ipp/Ipp.h"
#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <cmath>

MTrackAlignmentTrack::MStepState::MStepState() = default;
MTrackAlignmentTrack::MStepState::~MStepState() = default;

MTrackAlignmentTrack::MTrackAlignmentTrack()
{
    // Made before the lock: other members' blocks wait on it.
    auto work = std::make_unique<MTrackAlignmentWork>();
    CreateSignalWindow(fWindow, kFrameSize, kSignalWindowHann, false);
    MLockGuard global(GetGlobalLock());
    fStep.Get(global).work = std::move(work);
}

MTrackAlignmentTrack::~MTrackAlignmentTrack()
{
    Unregister();
}

void MTrackAlignmentTrack::InitTrack(int32_t channels, double sampleRate)
{
    const int32_t used = std::clamp(channels, 0, kMaxChannels);
    // Made before the locks: the other members' blocks take the global one.
    const size_t room = static_cast<size_t>(GetOutputCopyRoom(GetMaximumBlockSize()));
    std::vector<float> handed[kMaxChannels], taken[kMaxChannels];
    for (int32_t c = 0; c < used; ++c) {
        if (fBlockCopies[c].size() != room)
            fBlockCopies[c].assign(room, 0.0f);
        handed[c].assign(room, 0.0f);
        taken[c].assign(room, 0.0f);
    }
    MLockGuard own(GetOwnLock());
    MTrackAlignmentTrack* self = this;
    // A step of another member may have this one: it gives it back first.
    WaitOutOfStep(&self, 1, [&](const MSynchronizerGuard& global) {
        MStepState& step = fStep.Get(global);
        fChannels.store(used, std::memory_order_relaxed);
        // The pass-through copies the channels the track uses.
        SetProcessingChannelCount(static_cast<uint32_t>(used));
        fSampleRate.store(sampleRate, std::memory_order_relaxed);
        // The replaced copies go with `handed` and `taken`, after the locks.
        for (int32_t c = 0; c < used; ++c) {
            if (step.outputCopies[c].size() != room)
                step.outputCopies[c].swap(handed[c]);
            if (step.stepCopies[c].size() != room)
                step.stepCopies[c].swap(taken[c]);
        }
        step.lastBlockSize = 0;
        step.stepBlockSize = 0;
        StartNewCycle();
        step.frameFill = 0;
        MTrackAlignmentGroups::GetRecord(GetGroup()).Write(true, [](MTrackAlignmentGroups::MCurves& curves) {
            std::fill(std::begin(curves.curveA), std::end(curves.curveA), 1.0f);
            std::fill(std::begin(curves.curveB), std::end(curves.curveB), 1.0f);
        });
        // One curve update per 4096 samples, relaxing with a 0.2 s time constant.
        const double framesPerTimeConstant = 0.2 * sampleRate / kFrameSize;
        const double coefficient =
            std::fabs(framesPerTimeConstant) < 1e-20 ? 0.0 : std::exp(-1.0 / framesPerTimeConstant);
        step.graphCoefficients[0] = step.graphCoefficients[1] = coefficient;
    });
    // The track's own lines, which its blocks use only after set-up: a
    // stored result, the manual Delay and an analysis with the widest search
    // window any member can arm fit, so arming grows no line later.
    const double window = kTopMaximumDelay * sampleRate;
    const int32_t d = std::isfinite(window) ? static_cast<int32_t>(std::clamp(window, 0.0, 1e9)) : 0;
    fDelayRoom.store(0, std::memory_order_relaxed);
    ReserveDelayRoom(std::max(GetLongestDelayFor(d), fRequestedDelay.load(std::memory_order_relaxed) + 32));
}

void MTrackAlignmentTrack::ReserveDelayRoom(int32_t samples)
{
    ReserveDelay(samples);
    if (samples > fDelayRoom.load(std::memory_order_relaxed))
        fDelayRoom.store(samples, std::memory_order_relaxed);
}

int32_t MTrackAlignmentTrack::GetOutputCopyRoom(int32_t maximumBlockSize)
{
    return std::clamp(maximumBlockSize, kFrameSize, kMaxKeptBlock);
}

int32_t MTrackAlignmentTrack::GetRecordingSize(double sampleRate)
{
    const double samples = sampleRate * 4.0;
    int64_t size = std::isfinite(samples) && samples > 0.0 ? static_cast<int64_t>(samples) : 0;
    if (size >= 3) {
        int64_t power = 1;
        while (power < size)
            power <<= 1;
        size = power;
    }
    return static_cast<int32_t>(std::min<int64_t>(size, int64_t(1) << 27));
}

std::unique_ptr<MTrackAlignmentWork::MRecordingWork> MTrackAlignmentTrack::MakeAnalysisWork()
{
    const int32_t size = GetRecordingSize(GetSampleRate());
    {
        MLockGuard global(GetGlobalLock());
        if (fStep.Get(global).work->GetRecording(size) != nullptr)
            return nullptr;
    }
    // Made without the lock, which the members' blocks take.
    return MTrackAlignmentWork::MakeRecording(size);
}

void MTrackAlignmentTrack::PrepareAnalysis()
{
    std::unique_ptr<MTrackAlignmentWork::MRecordingWork> made = MakeAnalysisWork();
    if (!made)
        return;
    // A step this track runs uses its work outside the lock; the old work
    // goes after the lock is given back.
    MTrackAlignmentTrack* self = this;
    WaitOutOfStep(&self, 1, [&](const MSynchronizerGuard& global) { fStep.Get(global).work->recording.swap(made); });
}

MTrackAlignmentTrack::MRecordingRoom MTrackAlignmentTrack::MakeRecordingRoom()
{
    MRecordingRoom room;
    room.size = GetRecordingSize(GetSampleRate());
    const int32_t channels = GetChannels();
    bool sized[kMaxChannels] = {};
    {
        MLockGuard global(GetGlobalLock());
        const MStepState& step = fStep.Get(global);
        for (int32_t c = 0; c < channels; ++c)
            sized[c] = static_cast<int32_t>(step.recording[c].size()) >= room.size;
    }
    for (int32_t c = 0; c < channels; ++c)
        if (!sized[c])
            room.buffers[c].assign(static_cast<size_t>(room.size), 0.0f);
    return room;
}

void MTrackAlignmentTrack::AllocateRecordingBuffers(MRecordingRoom& room, const MSynchronizerGuard& global)
{
    MStepState& step = fStep.Get(global);
    const int32_t size = GetRecordingSize(GetSampleRate());
    const int32_t channels = GetChannels();
    // Exactly the size, so that the recording and its transform agree after
    // the rate went down; a smaller size keeps the memory and fills nothing.
    int32_t ready = 0;
    for (; ready < channels; ++ready) {
        std::vector<float>& recording = step.recording[ready];
        const int32_t held = static_cast<int32_t>(recording.size());
        if (held > size)
            recording.resize(static_cast<size_t>(size));
        if (held >= size)
            continue;
        if (room.size != size || static_cast<int32_t>(room.buffers[ready].size()) != size)
            break;
        recording.swap(room.buffers[ready]);
    }
    // Only the channels sized now take part in this recording.
    step.recordingChannels = ready;
    step.work->PrepareRecording(size);
}

int32_t MTrackAlignmentTrack::GetLongestDelayFor(int32_t d)
{
    return static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t(std::max(d, 0)) + 2 + 32, 0, kMaxStoredDelay + 32));
}

MTrackAlignmentTrack::MRecordingFill& MTrackAlignmentTrack::MRecordingFill::operator=(int32_t fill) noexcept
{
    uint64_t state = fState.load();
    const uint64_t low = static_cast<uint32_t>(fill) & kFillBits;
    while (!fState.compare_exchange_weak(state, (((state >> 32) + 1) << 32) | low))
        ;
    return *this;
}

bool MTrackAlignmentTrack::MRecordingFill::Reserve(uint64_t state, int32_t samples) noexcept
{
    const uint64_t reserved = (state & ~kFillBits) | (static_cast<uint64_t>(Fill(state) + samples) & kFillBits);
    return fState.compare_exchange_strong(state, reserved);
}

bool MTrackAlignmentTrack::MRecordingFill::Break(uint64_t state) noexcept
{
    return fState.compare_exchange_strong(state, state | kBrokenBit);
}

namespace {

// One step of a well-mixing 64-bit hash (the finaliser of SplitMix64).
uint64_t Mix(uint64_t x) noexcept
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

void MTrackAlignmentTrack::NoteBlock(int64_t samplePosition, MSampleSource source, int32_t n, int32_t counter) noexcept
{
    // The previous block is still the one RecordBlock keeps.
    const int64_t previous = fPreviousBlock.sample;
    fBlockWentBack.store(samplePosition != kUnknownSample && previous != kUnknownSample && samplePosition < previous,
        std::memory_order_relaxed);
    fBlockWithoutPosition.store(samplePosition == kUnknownSample && source == MSampleSource::kNone,
        std::memory_order_relaxed);
    fBlockStart.store(samplePosition, std::memory_order_relaxed);
    fBlockCycle.store(counter, std::memory_order_relaxed);
    if (n > fLongestBlock.load(std::memory_order_relaxed))
        fLongestBlock.store(n, std::memory_order_relaxed);
    fStreamSamples.store(fStreamSamples.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

void MTrackAlignmentTrack::RecordBlock(int64_t samplePosition, MSampleSource source, const float* const* inputs,
    int32_t n, int32_t subBlockOffset)
{
    const MBlockPlace before = fBlockBeforePrevious;
    const MBlockPlace previous = fPreviousBlock;
    const MBlockPlace block{samplePosition, n, source};
    fBlockBeforePrevious = previous;
    fPreviousBlock = block;
    // A later part of the host's block goes on from the part before whatever
    // the host's play rate: only where the host's blocks meet does its
    // position tell the rate.
    const bool hostStep = subBlockOffset <= 0;
    if (hostStep) {
        fPreviousHostBlock = fHostBlock;
        fHostBlock = block;
    } else {
        fHostBlock.n = static_cast<int32_t>(std::min<int64_t>(int64_t(fHostBlock.n) + n, INT32_MAX));
    }
    if (fStartMark.load() == kIdle)
        return;
    // Announced before the look at the pause, which arming sets before it
    // looks at this: one of the two sees the other.
    fRecordingWrite.store(true);
    if (fRecordingPaused.load()) {
        fRecordingWrite.store(false, std::memory_order_release);
        return;
    }
    // The recording is the track's while it writes: arming waits, and a
    // step reads only a complete one.
    MStepState& step = fStep.GetTakenOut();
    const uint64_t state = step.recordingFill.Look();
    // A new start is stored before the fill's reset: a block that saw the
    // old fill fails its exchange whatever start it reads.
    const int64_t start = fRecordingStart.load();
    const int32_t half = static_cast<int32_t>(step.recording[0].size()) / 2;
    const int32_t fill = MRecordingFill::Fill(state);
    const bool known = samplePosition != kUnknownSample;
    if (start != kUndecided && !MRecordingFill::IsBroken(state) && fill < half) {
        if (fill > 0) {
            if (known)
                AppendBlock(step, state, false, hostStep, previous, block, inputs);
            else
                BreakRecording(step, state, MRecordingBreak::kNoPlace);
        } else if (before.sample == start) {
            // The second block after the track's block at the start begins
            // the recording, wherever the host's position goes from there.
            // The step chose the start while the other members played on:
            // one of them may have played the block after it meanwhile, so
            // every member lets that one pass.
            if (known)
                AppendBlock(step, state, true, hostStep, previous, block, inputs);
            else
                BreakRecording(step, state, MRecordingBreak::kNoPlace);
        } else if (known && previous.sample != kUnknownSample && previous.sample < start && start < samplePosition) {
            // Past the start without a block there: the start lay inside the
            // previous block (the host's positions for this track are not the
            // others'), or the host did not call the track there.
            const bool goesOn = previous.sample + previous.n == samplePosition;
            BreakRecording(step, state, goesOn ? MRecordingBreak::kOtherPosition : MRecordingBreak::kSkipped);
        }
    }
    fRecordingWrite.store(false, std::memory_order_release);
}

void MTrackAlignmentTrack::AppendBlock(MStepState& step, uint64_t state, bool begins, bool hostStep,
    const MBlockPlace& previous, const MBlockPlace& block, const float* const* inputs)
{
    const int64_t samplePosition = block.sample;
    const int32_t n = block.n;
    const int32_t half = static_cast<int32_t>(step.recording[0].size()) / 2;
    const int32_t fill = MRecordingFill::Fill(state);
    const int32_t k = std::min(n, half - fill);
    // Written before the exchange that makes them count; a block whose
    // exchange fails leaves them to the recording's next first block.
    const MBlockPlace& before = fPreviousHostBlock;
    if (begins) {
        step.trail = 0;
        step.trailBreaks = 0;
        step.stepSamples = 0;
        step.steadySamples = 0;
        step.drift = 0;
        step.jumps = 0;
    } else if (hostStep && before.source == MSampleSource::kHost && block.source == MSampleSource::kHost &&
        before.sample != kUnknownSample) {
        // At a play rate of 1 the host's sample goes on from one block to the
        // next but where it jumps (a loop's seam, a locate), and a rounded
        // position is off by a sample at most, back as often as forth. At
        // another rate it is off at every block: by a block or more far from
        // 1, by a sample or two near it, which add up.
        const int64_t off = samplePosition - (before.sample + before.n);
        const int64_t played = before.n;
        step.stepSamples += played;
        if (off >= -1 && off <= 1)
            step.steadySamples += played;
        if ((off >= -2 && off <= 2) || 8 * std::abs(off) <= played)
            step.drift += off;
        else
            ++step.jumps;
    }
    if (begins || previous.sample == kUnknownSample || previous.sample + previous.n != samplePosition) {
        step.trail = Mix(step.trail ^ Mix(static_cast<uint64_t>(fill)) ^ Mix(~static_cast<uint64_t>(samplePosition)));
        ++step.trailBreaks;
    }
    if (!step.recordingFill.Reserve(state, k))
        return;
    // A channel added after arming has no room for this recording and is left out.
    const int32_t channels = std::min(GetChannels(), step.recordingChannels);
    for (int32_t c = 0; c < channels; ++c)
        if (static_cast<int32_t>(step.recording[c].size()) >= 2 * half)
            ippsCopy_32f(inputs[c], step.recording[c].data() + fill, k);
}

void MTrackAlignmentTrack::BreakRecording(MStepState& step, uint64_t state, MRecordingBreak why) noexcept
{
    fBreak.store(why, std::memory_order_relaxed);
    step.recordingFill.Break(state);
}

void MTrackAlignmentTrack::KeepOutputCopy(const float* const* outputs, int32_t n)
{
    const int32_t channels = GetChannels();
    bool fits = channels > 0;
    for (int32_t c = 0; c < channels; ++c)
        fits = fits && static_cast<int32_t>(fBlockCopies[c].size()) >= n;
    if (fits)
        for (int32_t c = 0; c < channels; ++c)
            ippsCopy_32f(outputs[c], fBlockCopies[c].data(), n);
    // The group step of another member takes the copies under the global lock.
    MHeldLock taken(GetGlobalLock(), MHeldLock::MBrief{});
    if (!taken.IsHeld())
        return;
    MLockGuard global(GetGlobalLock());
    MStepState& step = fStep.Get(global);
    if (!fits) {
        step.lastBlockSize = 0;
        return;
    }
    for (int32_t c = 0; c < channels; ++c)
        step.outputCopies[c].swap(fBlockCopies[c]);
    step.lastBlockSize = n;
}

int32_t MTrackAlignmentTrack::GetTotalDelay() const
{
    const int64_t total = static_cast<int64_t>(fRequestedDelay.load(std::memory_order_relaxed)) + GetDelayValue();
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}
