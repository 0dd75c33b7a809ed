// Runs on the audio thread.
#include "plugin/MPassThroughDelay.h"

#include <cstdlib>
#include <cstring>

#include "core/MException.h"
#include "platform/ipp/Ipp.h"

void MDelayLineTable::DelayedCopy(MArrayQueue<float>& line, const float* input, float* output, int32_t samples)
{
    if (samples <= 0)
        return;
    // An empty line means no delay, so the samples go straight across and the queue is never
    // touched.
    if (line.GetLength() == 0) {
        if (input != output)
            ippsCopy_32f(input, output, samples);
        return;
    }
    // Pushing before popping lets a block longer than the delay pass: with a delay of 100 and 256
    // samples, the queue briefly holds 356 and hands back the oldest 256, keeping 100.
    line.Push(input, samples);
    line.Pop(output, samples);
}

void MDelayLineTable::HoldZeros(MArrayQueue<float>& line, int32_t length)
{
    // Emptying first drops every held sample, so only zeros remain.
    line.SetLength(0.0f, 0);
    line.PushRepeated(0.0f, length);
}

void MDelayLineTable::BringToLength(MArrayQueue<float>& line, int32_t length)
{
    line.SetLength(0.0f, length);
}

MSampleBuffer::~MSampleBuffer()
{
    std::free(fData);
}

float* MSampleBuffer::Grow(int32_t samples, bool zeroGrowth)
{
    // Powers of two, so a host that varies its block size settles quickly.
    int32_t capacity = 64;
    while (capacity < samples && capacity < (1 << 30))
        capacity *= 2;
    void* grown = std::realloc(fData, static_cast<size_t>(capacity) * sizeof(float));
    if (grown == nullptr)
        MThrowUntranslated("Out of memory.");
    fData = static_cast<float*>(grown);
    if (zeroGrowth)
        std::memset(fData + fCapacity, 0, static_cast<size_t>(capacity - fCapacity) * sizeof(float));
    fCapacity = capacity;
    return fData;
}
