// The plug-in object's delay lines for passed and bypassed channels. The
// audio DSP library's delay filter is to replace the line itself; the table
// and its three operations are all the plug-in object needs of it.
#pragma once

#include <cstdint>

#include "core/MArrayQueue.h"

// A delay line is a sample queue that holds exactly its delay: a delayed
// copy appends the input and takes the oldest samples out, so the output
// lags the input by the delay and the queue keeps its length. Runs on the
// audio thread; once a line has held delay + block samples it never
// allocates again.
class MDelayLineTable {
public:
    static constexpr int32_t kBuses = 16;
    static constexpr int32_t kChannels = 8;

    MArrayQueue<float>& GetLine(int32_t bus, int32_t channel) noexcept { return fLines[bus][channel]; }

    // Output lags input by the line's length; a line that holds nothing
    // makes a plain copy (nothing when input and output are one buffer).
    static void DelayedCopy(MArrayQueue<float>& line, const float* input, float* output, int32_t samples);
    // The line holds exactly `length` zeros afterwards; its storage stays.
    static void HoldZeros(MArrayQueue<float>& line, int32_t length);
    // Zeros are appended to a shorter line, the oldest samples dropped from
    // a longer one; the samples it holds stay.
    static void BringToLength(MArrayQueue<float>& line, int32_t length);

private:
    MArrayQueue<float> fLines[kBuses][kChannels];
};

// A float buffer that only grows, for the internal channels and the fill
// buffers of the block road.
class MSampleBuffer {
public:
    MSampleBuffer() = default;
    ~MSampleBuffer();
    MSampleBuffer(const MSampleBuffer&) = delete;
    MSampleBuffer& operator=(const MSampleBuffer&) = delete;

    // Room for at least `samples` floats; new room is zero when zeroGrowth
    // is set (the silent input), left as it comes otherwise. Throws
    // "Out of memory." when the system gives nothing.
    float* Ensure(int32_t samples, bool zeroGrowth)
    {
        return samples <= fCapacity ? fData : Grow(samples, zeroGrowth);
    }
    float* GetData() const noexcept { return fData; }
    int32_t GetCapacity() const noexcept { return fCapacity; }

private:
    float* Grow(int32_t samples, bool zeroGrowth);

    float* fData = nullptr;
    int32_t fCapacity = 0;
};
