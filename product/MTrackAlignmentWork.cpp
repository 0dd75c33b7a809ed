#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <new>

#include "core/MException.h"

MTrackAlignmentWork::MTrackAlignmentWork() : curveWork(std::make_unique_for_overwrite<float[]>(kFrameSize + 4 * kBins))
{
    frameFFT.Prepare(kFrameOrder);
}

void MTrackAlignmentWork::PrepareRecording(int32_t size)
{
    if (GetRecordingFFT(size) != nullptr)
        return;
    int32_t order = 0;
    while ((int32_t(1) << order) < size)
        ++order;
    if ((int32_t(1) << order) != size)
        return;
    auto fft = std::make_unique<MRealFFT>();
    fft->Prepare(order);
    auto makeSpectrum = [size] {
        return std::unique_ptr<float[], MAlignedRelease>(static_cast<float*>(
            ::operator new[](sizeof(float) * (static_cast<size_t>(size) + 2), std::align_val_t{kAlignment})));
    };
    auto reference = makeSpectrum();
    auto array = makeSpectrum();
    recordingFFT = std::move(fft);
    referenceSpectrum = std::move(reference);
    correlation = std::move(array);
}

void MTrackAlignmentWork::MAlignedRelease::operator()(float* values) const noexcept
{
    ::operator delete[](values, std::align_val_t{kAlignment});
}

const MRealFFT* MTrackAlignmentWork::GetRecordingFFT(int32_t size) const noexcept
{
    return recordingFFT && recordingFFT->GetSize() == size ? recordingFFT.get() : nullptr;
}
