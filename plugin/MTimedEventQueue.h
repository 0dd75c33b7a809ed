#pragma once

#include <cstdint>

// One queued host event: a parameter change or a MIDI event at a sample
// offset from the start of the current block.
struct MTimedEvent {
    enum : uint8_t { kParameter = 0, kMIDI = 1 };
    uint8_t kind = kParameter;
    uint8_t midi[4] = {0, 0, 0, 0};
    int32_t sampleOffset = 0;
    int32_t parameterIndex = 0;
    double value = 0.0;
};

// The timed event list: a fixed number of records, reserved once, kept in
// order of offset with equal offsets in arrival order. Touched only on the
// audio thread, so it takes no lock and never allocates after construction.
//
// Offsets count from the start of the current block. The sub-block driver
// consumes samples with Advance; the records' offsets are lowered by the
// block length in one pass (EndBlock) rather than at every cut.
class MTimedEventQueue {
public:
    // Large enough for 16 events per sample-accurate step of a 256-sample
    // block; when it is full, the owner applies the earliest record at once
    // to make room (nothing is dropped).
    static constexpr int32_t kCapacity = 4096;

    MTimedEventQueue();
    ~MTimedEventQueue();
    MTimedEventQueue(const MTimedEventQueue&) = delete;
    MTimedEventQueue& operator=(const MTimedEventQueue&) = delete;

    int32_t GetCount() const noexcept { return fCount - fHead; }
    bool IsEmpty() const noexcept { return fCount == fHead; }
    bool IsFull() const noexcept { return GetCount() >= kCapacity; }

    // Inserts after every record with an offset at or below the new one.
    // The queue must not be full.
    void Add(const MTimedEvent& event) noexcept;
    // Removes the earliest record into `event`; false when empty.
    bool TakeEarliest(MTimedEvent& event) noexcept;
    // The earliest record's offset in samples from the current position;
    // only for a non-empty queue.
    int32_t GetEarliestOffset() const noexcept { return fEvents[fHead].sampleOffset - fConsumed; }
    // Moves the current position on by n samples.
    void Advance(int32_t samples) noexcept { fConsumed += samples; }
    // Makes the offsets count from the current position again.
    void EndBlock() noexcept;
    // Removes the waiting records first..last (inclusive, counted from the
    // earliest); nothing for first < 0, last < first or last >= the count.
    // The storage stays: the audio thread never reallocates it.
    void RemoveTimedEvents(int32_t first, int32_t last) noexcept;

private:
    void Compact() noexcept;

    MTimedEvent* fEvents;
    int32_t fHead = 0;   // records before it have been taken
    int32_t fCount = 0;  // one past the last record
    int32_t fConsumed = 0;
};
