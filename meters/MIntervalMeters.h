#pragma once
// Meters of a range instead of a level: a source with a lower and an upper
// value and a history of each, a bar lit between the two, and a time graph
// filled between the two histories. The loudness range and the waveform
// build on them. Threads as for every source, bar meter and time graph.

#include <cstdint>
#include <vector>

#include "meters/MMeterBars.h"
#include "meters/MMeterSources.h"
#include "meters/MMeterTimeGraph.h"

class MSynchronizer;

namespace MMeters {

// The main channel holds the lower value and its history, the upper
// channel the upper value and its; every ring operation acts on both.
class MSourceSingleValueInterval : public MSourceSingleValue {
public:
    void Init(int32_t channelCount, double sampleRate) override;
    void Reset() override;
    void ClearHistory() override;
    void SetHistoryPosition(int32_t position) override;
    void SetHistoryLength(int32_t length) override;
    double GetPeakHold() override;
    // 0: the lower history, as GetHistory; any other: the upper one.
    int32_t GetIntervalHistory(int32_t which, std::vector<float>& list) override;
    void ProcessValue(double value, int32_t count) override;
    void PushHistory() override;
    virtual void ProcessUpperValue(double value, int32_t count);
    virtual void SetMaximum(double value, int32_t count);

    // Main thread: the upper ring's room for length values, allocated before
    // the lock is taken and swapped in under it.
    void ReserveUpperHistory(int32_t length, MSynchronizer* lock);
    const std::vector<float>& GetUpperRing() const noexcept { return fUpper.ring.values; }
    int32_t GetUpperWritePosition() const noexcept { return fUpper.ring.position; }

protected:
    // Runs a main-ring operation of the base on the upper ring: the rings
    // change places for the call (no allocation, under the caller's lock).
    template <class Operation>
    void OnUpperRing(Operation operation)
    {
        std::swap(fMain.ring.values, fUpper.ring.values);
        std::swap(fMain.ring.position, fUpper.ring.position);
        operation();
        std::swap(fMain.ring.values, fUpper.ring.values);
        std::swap(fMain.ring.position, fUpper.ring.position);
    }

    MainChannel fUpper;
};

// Lights each bar from the lower to the upper value.
class MMeterInterval : public MMeterClassic {
public:
    using MMeterClassic::MMeterClassic;
    void SetBar(int32_t channel, double value, double heldPeak) override;
};

// The band between the lower and the upper history.
class MTimeGraphInterval : public MTimeGraph {
public:
    explicit MTimeGraphInterval(const MString& name);

    void PrepareWidth(int32_t width, MSynchronizer* lock) override;
    void Update(int32_t width) override;

    std::vector<float> fUpperValues;
    int32_t fUpperStartIndex = 0;
};

}  // namespace MMeters
