// Runs on the audio thread (after construction).
#include "plugin/MTimedEventQueue.h"

#include <cstring>

MTimedEventQueue::MTimedEventQueue() : fEvents(new MTimedEvent[kCapacity]) {}

MTimedEventQueue::~MTimedEventQueue()
{
    delete[] fEvents;
}

void MTimedEventQueue::Compact() noexcept
{
    if (fHead == 0)
        return;
    std::memmove(fEvents, fEvents + fHead, static_cast<size_t>(fCount - fHead) * sizeof(MTimedEvent));
    fCount -= fHead;
    fHead = 0;
}

void MTimedEventQueue::Add(const MTimedEvent& event) noexcept
{
    if (fCount == kCapacity)
        Compact();
    MTimedEvent stored = event;
    stored.sampleOffset += fConsumed;
    // Hosts deliver events in order, so the place is almost always the end.
    int32_t position = fCount;
    while (position > fHead && fEvents[position - 1].sampleOffset > stored.sampleOffset)
        --position;
    std::memmove(fEvents + position + 1, fEvents + position,
                 static_cast<size_t>(fCount - position) * sizeof(MTimedEvent));
    fEvents[position] = stored;
    ++fCount;
}

bool MTimedEventQueue::TakeEarliest(MTimedEvent& event) noexcept
{
    if (IsEmpty())
        return false;
    event = fEvents[fHead++];
    event.sampleOffset -= fConsumed;
    if (fHead == fCount)
        fHead = fCount = 0;
    return true;
}

void MTimedEventQueue::EndBlock() noexcept
{
    if (fConsumed == 0)
        return;
    for (int32_t i = fHead; i < fCount; ++i)
        fEvents[i].sampleOffset -= fConsumed;
    fConsumed = 0;
}

void MTimedEventQueue::RemoveTimedEvents(int32_t first, int32_t last) noexcept
{
    if (first < 0 || last < first || last >= GetCount())
        return;
    MTimedEvent* from = fEvents + fHead;
    std::memmove(from + first, from + last + 1, static_cast<size_t>(GetCount() - last - 1) * sizeof(MTimedEvent));
    fCount -= last - first + 1;
    if (fHead == fCount)
        fHead = fCount = 0;
}
