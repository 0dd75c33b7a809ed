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
    MLockGuard own(GetOwnLock());
    MLockGuard global(GetGlobalLock());
    MStepState& step = fStep.Get(global);
    const int32_t used = std::clamp(channels, 0, kMaxChannels);
    fChannels.store(used, std::memory_order_relaxed);
    // The pass-through copies the channels the track uses.
    SetProcessingChannelCount(static_cast<uint32_t>(used));
    fSampleRate.store(sampleRate, std::memory_order_relaxed);
    // Blocks up to a frame long keep their output copy without allocating.
    for (int32_t c = 0; c < used; ++c)
        step.outputCopies[c].reserve(kFrameSize);
    // A stored result, the manual Delay and an analysis with this track's
    // own search window fit in the delay as it is.
    const double window = GetMaximumDelayValue() * sampleRate;
    const int32_t d = std::isfinite(window) ? static_cast<int32_t>(std::clamp(window, 0.0, 1e9)) : 0;
    ReserveDelay(std::max(GetLongestDelayFor(d), fRequestedDelay.load(std::memory_order_relaxed) + 32));
    StartNewCycle();
    step.frameFill = 0;
    MTrackAlignmentGroups::MGroupRecord& record = MTrackAlignmentGroups::GetRecord(GetGroup());
    {
        MLockGuard held(record.lock);
        MTrackAlignmentGroups::MCurves& curves = record.curves.Get(held);
        std::fill(std::begin(curves.curveA), std::end(curves.curveA), 1.0f);
        std::fill(std::begin(curves.curveB), std::end(curves.curveB), 1.0f);
    }
    // One curve update per 4096 samples, relaxing with a 0.2 s time constant.
    const double framesPerTimeConstant = 0.2 * sampleRate / kFrameSize;
    const double coefficient = std::fabs(framesPerTimeConstant) < 1e-20 ? 0.0 : std::exp(-1.0 / framesPerTimeConstant);
    step.graphCoefficients[0] = step.graphCoefficients[1] = coefficient;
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

void MTrackAlignmentTrack::PrepareAnalysis()
{
    const int32_t size = GetRecordingSize(GetSampleRate());
    {
        MLockGuard global(GetGlobalLock());
        if (fStep.Get(global).work->GetRecording(size) != nullptr)
            return;
    }
    // Made without the lock, which the members' blocks take; the old work
    // goes after the lock is given back.
    std::unique_ptr<MTrackAlignmentWork::MRecordingWork> made = MTrackAlignmentWork::MakeRecording(size);
    if (!made)
        return;
    MLockGuard global(GetGlobalLock());
    fStep.Get(global).work->recording.swap(made);
}

void MTrackAlignmentTrack::AllocateRecordingBuffers(const MSynchronizerGuard& global)
{
    MStepState& step = fStep.Get(global);
    const int32_t size = GetRecordingSize(GetSampleRate());
    const int32_t channels = GetChannels();
    // Exactly the size, so that the recording and its transform agree after
    // the rate went down; a smaller size keeps the memory.
    for (int32_t c = 0; c < channels; ++c)
        if (static_cast<int32_t>(step.recording[c].size()) != size)
            step.recording[c].resize(static_cast<size_t>(size), 0.0f);
    // Only the channels sized now take part in this recording.
    step.recordingChannels = channels;
    step.work->PrepareRecording(size);
}

int32_t MTrackAlignmentTrack::GetLongestDelayFor(int32_t d)
{
    return static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t(std::max(d, 0)) + 2 + 32, 0, kMaxStoredDelay + 32));
}

void MTrackAlignmentTrack::RecordBlock(int32_t counter, const float* const* inputs, int32_t n)
{
    MLockGuard global(GetGlobalLock());
    if (counter <= fStartMark.load(std::memory_order_relaxed))
        return;
    MStepState& step = fStep.Get(global);
    const int32_t size = static_cast<int32_t>(step.recording[0].size());
    const int32_t k = std::min(size / 2 - step.recordingFill, n);
    if (k < 1)
        return;
    // A channel added after arming has no room for this recording and is left out.
    const int32_t channels = std::min(GetChannels(), step.recordingChannels);
    for (int32_t c = 0; c < channels; ++c)
        if (static_cast<int32_t>(step.recording[c].size()) >= size)
            ippsCopy_32f(inputs[c], step.recording[c].data() + step.recordingFill, k);
    step.recordingFill += k;
}

void MTrackAlignmentTrack::KeepOutputCopy(const float* const* outputs, int32_t n)
{
    // Under the global lock: the group step of another member reads the copies.
    MLockGuard global(GetGlobalLock());
    MStepState& step = fStep.Get(global);
    const int32_t channels = GetChannels();
    for (int32_t c = 0; c < channels; ++c) {
        if (static_cast<int32_t>(step.outputCopies[c].size()) < n)
            step.outputCopies[c].resize(static_cast<size_t>(n), 0.0f);
        ippsCopy_32f(outputs[c], step.outputCopies[c].data(), n);
    }
    step.lastBlockSize = channels > 0 ? n : 0;
}

int32_t MTrackAlignmentTrack::GetTotalDelay() const
{
    const int64_t total = static_cast<int64_t>(fRequestedDelay.load(std::memory_order_relaxed)) + GetDelayValue();
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}
