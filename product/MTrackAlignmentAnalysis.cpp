// The group step: runs on the audio thread of the member that opens a block
// cycle, inside that member's own lock and the global lock.
#include "product/MTrackAlignmentTrack.h"

#include "core/MRandom.h"
#include "platform/ipp/Ipp.h"
#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <cmath>

namespace {

Ipp32fc* AsComplex(float* data)
{
    return reinterpret_cast<Ipp32fc*>(data);
}

// The track's recording as one gated mono signal in its first half, zeros
// after, transformed: the reference is reversed in time so that the product
// of two spectra is their cross-correlation.
void PrepareRecordingSpectrum(MTrackAlignmentTrack& track, int32_t size, bool reverse, const MRealFFT& fft)
{
    const int32_t half = size / 2;
    float* signal = track.fRecording[0].data();
    const int32_t channels = std::min(track.fChannels, track.fRecordingChannels);
    for (int32_t c = 1; c < channels; ++c)
        if (static_cast<int32_t>(track.fRecording[c].size()) >= size)
            ippsAdd_32f_I(track.fRecording[c].data(), signal, half);
    const float noiseFloor = static_cast<float>(track.GetNoiseFloorValue());
    const float gate = noiseFloor * noiseFloor;
    for (int32_t i = 0; i < half; ++i)
        if (std::fabs(signal[i]) < gate)
            signal[i] = 0.0f;
    if (reverse)
        ippsFlip_32f_I(signal, half);
    ippsZero_32f(signal + half, size - half);
    fft.Forward(signal);
    ippsAddC_32f_I(1e-15f, signal, size);
}

// Fills every member's graph frame from its last output and, each time all
// frames are full, relaxes the group's two cancellation curves toward the
// frame's measurement.
void UpdateCancellationCurves(MTrackAlignmentTrack& runner, MTrackAlignmentTrack* const* members, int32_t count)
{
    constexpr int32_t kFrame = MTrackAlignmentWork::kFrameSize;
    constexpr int32_t kBins = MTrackAlignmentWork::kBins;
    const MRealFFT& fft = runner.fWork->frameFFT;
    float* sum = runner.fWork->curveWork.get();
    float* magnitudes = sum + kFrame;
    float* summedMagnitudes = magnitudes + kBins;
    float* ratio = summedMagnitudes + kBins;
    float* weighted = ratio + kBins;
    MTrackAlignmentGroups::MGroupRecord& record = MTrackAlignmentGroups::GetRecord(runner.GetGroup());
    int32_t offset = 0;
    for (;;) {
        const int32_t fill = members[0]->fFrameFill;
        bool incomplete = false;
        int32_t lastTaken = 0;
        for (int32_t i = 0; i < count; ++i) {
            MTrackAlignmentTrack& member = *members[i];
            member.fFrameFill = fill;
            const int32_t k = std::min(member.fLastBlockSize - offset, kFrame - fill);
            lastTaken = k;
            if (k < 1) {
                if (fill < kFrame)
                    return;
                break;
            }
            float* frame = member.fFrame.data() + fill;
            const int32_t channels = std::max(member.fChannels, 1);
            ippsCopy_32f(member.fOutputCopies[0].data() + offset, frame, k);
            for (int32_t c = 1; c < channels; ++c)
                ippsAdd_32f_I(member.fOutputCopies[c].data() + offset, frame, k);
            member.fFrameFill = fill + k;
            if (member.fFrameFill < kFrame) {
                incomplete = true;
                continue;
            }
            ippsMul_32f(member.fFrame.data(), runner.fWindow.values.GetData(), member.fFrame.data(), kFrame);
            fft.Forward(member.fFrame.data());
            ippsAddC_32f_I(1e-15f, member.fFrame.data(), kFrame);
        }
        if (incomplete)
            return;

        ippsZero_32f(sum, kFrame);
        ippsZero_32f(summedMagnitudes, kBins);
        for (int32_t i = 0; i < count; ++i) {
            MTrackAlignmentTrack& member = *members[i];
            member.fFrameFill = 0;
            ippsAdd_32f_I(member.fFrame.data(), sum, kFrame);
            ippsMagnitude_32fc(AsComplex(member.fFrame.data()), magnitudes, kBins);
            ippsCopy_32f(magnitudes, member.fFrame.data(), kBins);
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

        const float a = static_cast<float>(runner.fGraphCoefficients[0]);
        {
            MLockGuard curves(record.lock);
            for (int32_t b = 0; b < kBins; ++b)
                record.curveA[b] = record.curveA[b] * a + ratio[b] * (1.0f - a);
        }
        // Cancellation weighted by the bin's share of the loudest bin.
        const float inversePeak = peak < 1e-10f ? 1e10f : 1.0f / peak;
        ippsMulC_32f(summedMagnitudes, inversePeak, weighted, kBins);
        for (int32_t b = 0; b < kBins; ++b)
            weighted[b] = 1.0f - weighted[b] * (1.0f - ratio[b]);
        const float c = static_cast<float>(runner.fGraphCoefficients[1]);
        {
            MLockGuard curves(record.lock);
            for (int32_t b = 0; b < kBins; ++b)
                record.curveB[b] = record.curveB[b] * c + weighted[b] * (1.0f - c);
        }
        // A member whose block ended exactly with the frame adds nothing; a
        // negative step would go back over the same samples for ever.
        offset += std::max(lastTaken, 0);
    }
}

// Finds every member's delay and polarity against the reference once the
// runner's recording is complete.
void AlignRecordings(MTrackAlignmentTrack& runner, MTrackAlignmentTrack* const* members, int32_t count)
{
    const int32_t size = static_cast<int32_t>(runner.fRecording[0].size());
    const int32_t half = size / 2;
    if (size < 1 || runner.fRecordingFill != half)
        return;

    MTrackAlignmentTrack* kept[MTrackAlignmentGroups::kMaxStepMembers];
    int32_t keptCount = 0;
    count = std::min(count, MTrackAlignmentGroups::kMaxStepMembers);
    MTrackAlignmentTrack* candidate = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        MTrackAlignmentTrack* member = members[i];
        if (static_cast<int32_t>(member->fRecording[0].size()) == size && member->fRecordingFill == half) {
            kept[keptCount++] = member;
            if (member->fMainTrack.load(std::memory_order_relaxed))
                candidate = member;
        }
        // A member recorded at another rate stays armed and records again.
        member->fRecordingFill = 0;
    }
    if (keptCount < 2) {
        if (keptCount == 1)
            kept[0]->fStartMark.store(MTrackAlignmentTrack::kIdle, std::memory_order_relaxed);
        return;
    }
    if (!candidate)
        candidate = kept[(MRandom::Next() >> 16) % static_cast<uint32_t>(keptCount)];
    MTrackAlignmentTrack& reference = *candidate;
    keptCount = static_cast<int32_t>(std::remove(kept, kept + keptCount, candidate) - kept);

    // Made when the runner was armed for a recording of this size.
    const MRealFFT* recordingFFT = runner.fWork->GetRecordingFFT(size);
    if (recordingFFT == nullptr)
        return;
    const MRealFFT& fft = *recordingFFT;
    PrepareRecordingSpectrum(reference, size, true, fft);
    const float* referenceSpectrum = reference.fRecording[0].data();

    // Lags -d .. d: the peak of a track delayed by L lies at half - 1 + L.
    const int32_t d = std::max(runner.fMaximumDelay, 0);
    const int32_t low = std::max(0, half - 1 - d);
    const int32_t high = std::min(size - 1, half - 1 + d);
    const int32_t width = high - low + 1;
    int32_t minimum = MTrackAlignmentTrack::kIdle;
    for (int32_t i = 0; i < keptCount; ++i) {
        MTrackAlignmentTrack& member = *kept[i];
        PrepareRecordingSpectrum(member, size, false, fft);
        const float* memberSpectrum = member.fRecording[0].data();
        float* c = runner.fWork->correlation.get();
        c[0] = referenceSpectrum[0] * memberSpectrum[0];
        if (size > 1)
            c[1] = referenceSpectrum[1] * memberSpectrum[1];
        if (half > 1)
            ippsMul_32fc(reinterpret_cast<const Ipp32fc*>(referenceSpectrum + 2),
                reinterpret_cast<const Ipp32fc*>(memberSpectrum + 2), AsComplex(c + 2), half - 1);
        fft.Inverse(c);
        int32_t chosen = 0;
        if (width > 0) {
            float largest = 0.0f, smallest = 0.0f;
            int32_t largestIndex = 0, smallestIndex = 0;
            ippsMaxIndx_32f(c + low, width, &largest, &largestIndex);
            ippsMinIndx_32f(c + low, width, &smallest, &smallestIndex);
            chosen = std::fabs(smallest) > std::fabs(largest) ? smallestIndex : largestIndex;
        }
        const int32_t n = low + chosen;
        member.fFoundDelay = half - n - 1;
        minimum = std::min(minimum, member.fFoundDelay);
        member.fInvertPhase.store(runner.fAnalysisAlgorithm == 1 && c[n] < 0.0f, std::memory_order_relaxed);
    }
    reference.fInvertPhase.store(false, std::memory_order_relaxed);
    if (minimum >= 0) {
        reference.fRequestedDelay.store(0, std::memory_order_relaxed);
        minimum = 0;
    } else {
        reference.fRequestedDelay.store(-minimum, std::memory_order_relaxed);
    }
    reference.fStartMark.store(MTrackAlignmentTrack::kIdle, std::memory_order_relaxed);
    for (int32_t i = 0; i < keptCount; ++i) {
        kept[i]->fRequestedDelay.store(kept[i]->fFoundDelay - minimum, std::memory_order_relaxed);
        kept[i]->fStartMark.store(MTrackAlignmentTrack::kIdle, std::memory_order_relaxed);
    }
}

}  // namespace

void MTrackAlignmentTrack::ProcessGroup(MTrackAlignmentTrack* const* members, int32_t count)
{
    if (count < 1)
        return;
    UpdateCancellationCurves(*this, members, count);
    AlignRecordings(*this, members, count);
}
