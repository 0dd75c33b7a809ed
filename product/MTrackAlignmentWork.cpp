#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <new>

#include "core/MException.h"

MTrackAlignmentFFT::MTrackAlignmentFFT(int32_t order) : fOrder(order)
{
    IppsFFTSpec_R_32f* spec = nullptr;
    ippsFFTInitAlloc_R_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
    fSpec.reset(spec);
    if (!fSpec)
        MThrowUntranslated("Out of memory.");
    int bytes = 0;
    ippsFFTGetBufSize_R_32f(fSpec.get(), &bytes);
    fBuffer = std::make_unique_for_overwrite<Ipp8u[]>(static_cast<size_t>(std::max(bytes, 1)));
}

MTrackAlignmentWork::MTrackAlignmentWork() : curveWork(std::make_unique_for_overwrite<float[]>(kFrameSize + 4 * kBins))
{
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
    auto fft = std::make_unique<MTrackAlignmentFFT>(order);
    std::unique_ptr<float[], MAlignedRelease> array(static_cast<float*>(
        ::operator new[](sizeof(float) * static_cast<size_t>(size), std::align_val_t{kAlignment})));
    recordingFFT = std::move(fft);
    correlation = std::move(array);
}

void MTrackAlignmentWork::MAlignedRelease::operator()(float* values) const noexcept
{
    ::operator delete[](values, std::align_val_t{kAlignment});
}

const MTrackAlignmentFFT* MTrackAlignmentWork::GetRecordingFFT(int32_t size) const noexcept
{
    return recordingFFT && recordingFFT->GetSize() == size ? recordingFFT.get() : nullptr;
}
