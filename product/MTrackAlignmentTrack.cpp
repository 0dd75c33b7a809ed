// RecordBlock, KeepOutputCopy and GetTotalDelay run on the track's audio thread.
#include "product/MTrackAlignmentTrack.h"

#include "core/MException.h"
#include "platform/ipp/Ipp.h"
#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <cmath>

namespace {
const int32_t kDefaultGroup = 0;
}

MTrackAlignmentTrack::MTrackAlignmentTrack()
    : fFrame(kFrameSize, 0.0f), fWork(std::make_unique<MTrackAlignmentWork>()), fGroupReference(&fGroupValue)
{
    CreateSignalWindow(fWindow, kFrameSize, kSignalWindowHann, false);
}

MTrackAlignmentTrack::~MTrackAlignmentTrack()
{
    Unregister();
}

void MTrackAlignmentTrack::Register()
{
    if (fRegistered)
        return;
    MTrackAlignmentGroups::RegisterInstance(this);
    fRegistered = true;
}

void MTrackAlignmentTrack::Unregister() noexcept
{
    if (!fRegistered)
        return;
    fRegistered = false;
    try {
        MTrackAlignmentGroups::UnregisterInstance(this);
    } catch (const MException& exception) {
        DebugReport(exception.GetMessage());
    } catch (...) {
        MReportSystemException("MTrackAlignmentTrack::Unregister");
    }
}

int32_t MTrackAlignmentTrack::GetGroup() const
{
    const int32_t* group = fGroupReference ? fGroupReference : &kDefaultGroup;
    return std::clamp(*group, 0, MTrackAlignmentGroups::kGroupCount - 1);
}

void MTrackAlignmentTrack::InitTrack(int32_t channels, double sampleRate)
{
    MLockGuard own(GetOwnLock());
    MLockGuard global(MTrackAlignmentGroups::GetGlobalLock());
    fChannels = std::clamp(channels, 0, kMaxChannels);
    fSampleRate = sampleRate;
    // Blocks up to a frame long keep their output copy without allocating.
    for (int32_t c = 0; c < fChannels; ++c)
        fOutputCopies[c].reserve(kFrameSize);
    // A stored result, the manual Delay and an analysis with this track's
    // own search window fit in the delay as it is.
    const double window = GetMaximumDelayValue() * sampleRate;
    const int32_t d = std::isfinite(window) ? static_cast<int32_t>(std::clamp(window, 0.0, 1e9)) : 0;
    ReserveDelay(std::max(GetLongestDelayFor(d), fRequestedDelay.load(std::memory_order_relaxed) + 32));
    MTrackAlignmentGroups::SetLastPosition(GetGroup(), -1.0);
    fProcessed = false;
    fFrameFill = 0;
    MTrackAlignmentGroups::MGroupRecord& record = MTrackAlignmentGroups::GetRecord(GetGroup());
    {
        MLockGuard curves(record.lock);
        std::fill(std::begin(record.curveA), std::end(record.curveA), 1.0f);
        std::fill(std::begin(record.curveB), std::end(record.curveB), 1.0f);
    }
    // One curve update per 4096 samples, relaxing with a 0.2 s time constant.
    const double framesPerTimeConstant = 0.2 * sampleRate / kFrameSize;
    const double coefficient = std::fabs(framesPerTimeConstant) < 1e-20 ? 0.0 : std::exp(-1.0 / framesPerTimeConstant);
    fGraphCoefficients[0] = fGraphCoefficients[1] = coefficient;
}

void MTrackAlignmentTrack::AllocateRecordingBuffers()
{
    double seconds = fSampleRate * 4.0;
    int64_t size = std::isfinite(seconds) && seconds > 0.0 ? static_cast<int64_t>(seconds) : 0;
    if (size >= 3) {
        int64_t power = 1;
        while (power < size)
            power <<= 1;
        size = power;
    }
    size = std::min<int64_t>(size, int64_t(1) << 27);
    for (int32_t c = 0; c < fChannels; ++c)
        if (static_cast<int64_t>(fRecording[c].size()) < size)
            fRecording[c].resize(static_cast<size_t>(size), 0.0f);
    // Only the channels sized now take part in this recording.
    fRecordingChannels = fChannels;
    fWork->PrepareRecording(static_cast<int32_t>(size));
}

int32_t MTrackAlignmentTrack::GetLongestDelayFor(int32_t d)
{
    return static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t(std::max(d, 0)) + 2 + 32, 0, kMaxStoredDelay + 32));
}

void MTrackAlignmentTrack::RecordBlock(int32_t counter, const float* const* inputs, int32_t n)
{
    MLockGuard global(MTrackAlignmentGroups::GetGlobalLock());
    if (counter <= fStartMark.load(std::memory_order_relaxed))
        return;
    const int32_t size = static_cast<int32_t>(fRecording[0].size());
    const int32_t k = std::min(size / 2 - fRecordingFill, n);
    if (k < 1)
        return;
    // A channel added after arming has no room for this recording and is left out.
    const int32_t channels = std::min(fChannels, fRecordingChannels);
    for (int32_t c = 0; c < channels; ++c)
        if (static_cast<int32_t>(fRecording[c].size()) >= size)
            ippsCopy_32f(inputs[c], fRecording[c].data() + fRecordingFill, k);
    fRecordingFill += k;
}

void MTrackAlignmentTrack::KeepOutputCopy(const float* const* outputs, int32_t n)
{
    // Under the global lock: the group step of another member reads the copies.
    MLockGuard global(MTrackAlignmentGroups::GetGlobalLock());
    for (int32_t c = 0; c < fChannels; ++c) {
        if (static_cast<int32_t>(fOutputCopies[c].size()) < n)
            fOutputCopies[c].resize(static_cast<size_t>(n), 0.0f);
        ippsCopy_32f(outputs[c], fOutputCopies[c].data(), n);
    }
    fLastBlockSize = fChannels > 0 ? n : 0;
}

int32_t MTrackAlignmentTrack::GetTotalDelay() const
{
    const int64_t total = static_cast<int64_t>(fRequestedDelay.load(std::memory_order_relaxed)) + GetDelayValue();
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
}
