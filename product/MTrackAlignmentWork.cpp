/*
 * Sets up the group step's FFTs and buffers before the step runs. The constructor prepares the
 * frame transform and the curve scratch memory. PrepareRecording keeps at most one recording's
 * work and replaces it only when a new valid power-of-two size is asked for. Every recording array
 * comes from aligned allocation, is zero-filled at once, and is freed by MAlignedRelease.
 */
#include "product/MTrackAlignmentWork.h"

#include <algorithm>
#include <new>

#include "core/MException.h"

namespace {

// Uses nothrow aligned new so a failed allocation returns null and becomes MThrow's "Out of
// memory." instead of std::bad_alloc. The zero fill touches every page now, so the audio thread
// does not fault on first use.
MTrackAlignmentWork::MAlignedFloats MakeZeroedArray(int32_t count)
{
    MTrackAlignmentWork::MAlignedFloats array(static_cast<float*>(::operator new[](
        sizeof(float) * static_cast<size_t>(count), std::align_val_t{MTrackAlignmentWork::kAlignment},
        std::nothrow)));
    if (!array)
        MThrow("Out of memory.");
    std::fill_n(array.get(), count, 0.0f);
    return array;
}

}  // namespace

// curveWork holds the frame (4096 floats) and then four per-bin arrays (4 x 2048), 12288 floats in
// all, left uninitialised.
MTrackAlignmentWork::MTrackAlignmentWork() : curveWork(std::make_unique_for_overwrite<float[]>(kFrameSize + 4 * kBins))
{
    frameFFT.Prepare(kFrameOrder);
}

MTrackAlignmentWork::MRecordingWork::MRecordingWork(int32_t recordingSize)
    : size(recordingSize),
      referenceSpectrum(MakeZeroedArray(recordingSize + 2)),
      spectrum(MakeZeroedArray(recordingSize + 2)),
      signal(MakeZeroedArray(recordingSize)),
      correlation(MakeZeroedArray(recordingSize))
{
    // Finds the smallest order with 2^order >= size; for a power of two this is exact, e.g. 65536
    // gives order 16.
    int32_t order = 0;
    while ((int32_t(1) << order) < recordingSize)
        ++order;
    fft.Prepare(order);
    fft.RequestMeasuredPlans();
}

std::unique_ptr<MTrackAlignmentWork::MRecordingWork> MTrackAlignmentWork::MakeRecording(int32_t size)
{
    // size & (size - 1) clears the lowest set bit, so it is zero only for powers of two: 64 & 63 =
    // 0 is accepted, while 48 & 47 = 32 is rejected, as are zero and negatives.
    if (size < 1 || (size & (size - 1)) != 0)
        return nullptr;
    return std::make_unique<MRecordingWork>(size);
}

void MTrackAlignmentWork::PrepareRecording(int32_t size)
{
    if (GetRecording(size) != nullptr)
        return;
    // A rejected size returns null here, so the previous recording's work stays in place.
    if (std::unique_ptr<MRecordingWork> made = MakeRecording(size))
        recording = std::move(made);
}

// The alignment must match the align_val_t used in MakeZeroedArray, or the aligned delete would
// not pair with its new.
void MTrackAlignmentWork::MAlignedRelease::operator()(float* values) const noexcept
{
    ::operator delete[](values, std::align_val_t{kAlignment});
}

const MTrackAlignmentWork::MRecordingWork* MTrackAlignmentWork::GetRecording(int32_t size) const noexcept
{
    return recording && recording->size == size ? recording.get() : nullptr;
}
