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

void MTrackAlignmentTrack::NoteBlock(int64_t samplePosition, int32_t n, int32_t counter) noexcept
{
    fBlockEnd.store(samplePosition >= 0 ? samplePosition + n : -1, std::memory_order_relaxed);
    fBlockCycle.store(counter, std::memory_order_relaxed);
    if (n > fLongestBlock.load(std::memory_order_relaxed))
        fLongestBlock.store(n, std::memory_order_relaxed);
}

void MTrackAlignmentTrack::RecordBlock(int64_t samplePosition, const float* const* inputs, int32_t n)
{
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
    const int32_t size = static_cast<int32_t>(step.recording[0].size());
    const int32_t fill = MRecordingFill::Fill(state);
    if (start != kUndecided && !MRecordingFill::IsBroken(state) && fill < size / 2) {
        const int64_t next = start + fill;
        const int64_t end = samplePosition + n;
        // A transport that went this far back before the start is no late
        // thread: two seconds, or eight of the longest blocks.
        const int64_t farBefore = std::max<int64_t>(static_cast<int64_t>(2.0 * GetSampleRate()),
            8 * int64_t(fLongestBlock.load(std::memory_order_relaxed)));
        if (samplePosition < 0 || samplePosition > next) {
            // A block of unknown place, a gap, or the start missed.
            step.recordingFill.Break(state);
        } else if (end <= next) {
            // Before the start it waits; over recorded samples, or far back, the host went back.
            if (fill > 0 || next - end > farBefore)
                step.recordingFill.Break(state);
        } else {
            const int32_t offset = static_cast<int32_t>(next - samplePosition);
            const int32_t k = std::min(n - offset, size / 2 - fill);
            if (step.recordingFill.Reserve(state, k)) {
                // A channel added after arming has no room for this recording and is left out.
                const int32_t channels = std::min(GetChannels(), step.recordingChannels);
                for (int32_t c = 0; c < channels; ++c)
                    if (static_cast<int32_t>(step.recording[c].size()) >= size)
                        ippsCopy_32f(inputs[c] + offset, step.recording[c].data() + fill, k);
            }
        }
    }
    fRecordingWrite.store(false, std::memory_order_release);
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
