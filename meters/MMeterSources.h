#pragma once
// The measuring half of a meter view. Process, ProcessChannel and what they
// call run on the host's audio thread under the plug-in's processing lock:
// they never allocate (the buffers are sized on the main thread by Init,
// SetMaximumBlockSize, SetSamplesPerPixel and ReserveHistory), never lock and
// never throw. The bar refresh reads the level getters on the main thread
// without a lock; those values are relaxed atomics.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MObject.h"
#include "core/MString.h"
#include "meters/MRelaxed.h"

class MSynchronizer;
struct XMLStoreContext;

namespace MMeters {

class MMeters;

inline constexpr int32_t kMaxMeterChannels = 8;

// Release and hold of one measured level.
class MChannel : public MObject {
public:
    // Coefficients and hold length for the rate (the 256-sample defaults
    // until the first call).
    void Init(double sampleRate) noexcept;
    void Reset(double initialValue) noexcept;
    // Peak with release: the squared level falls by c^count, the held peak
    // is replaced by a higher value or after the hold length.
    void Decay(double value, int32_t count) noexcept;

    MRelaxed<double> squaredLevel{0.0};
    MRelaxed<double> heldPeak{0.0};
    MRelaxed<double> maximum{0.0};
    double oneMinusC = 0.0038986305298824853;
    double c = 0.9961013694701175;
    int32_t holdCounter = 0;
    int32_t holdLength = 256;
};

// The display value of the peak graphs: the pixel's peak held for four
// pixels, then falling with a 5 ms time constant.
struct MDisplayHold {
    void Init(double sampleRate) noexcept;
    void Process(double value, int32_t count) noexcept;

    MRelaxed<double> square{0.0};
    double oneMinusC2 = 0.0038986305298824853;
    double c2 = 0.9961013694701175;
    int32_t counter = 0;
    int32_t holdLength = 256;
};

// One value per time-graph pixel, oldest at the write position. The
// capacity grows only on the main thread (ReserveHistory); the length moves
// within it.
struct MHistoryRing {
    std::vector<float> values;
    int32_t position = 0;

    int32_t Length() const noexcept { return static_cast<int32_t>(values.size()); }
};

class MSource : public MObject {
public:
    ~MSource() override = default;
};

class MSourceSingleValue : public MSource {
public:
    MSourceSingleValue();
    ~MSourceSingleValue() override;

    virtual bool HasStoredState(XMLStoreContext& context);
    virtual void Store(XMLStoreContext& context);
    virtual void Init(int32_t channelCount, double sampleRate);
    virtual void Reset();
    virtual void ClearHistory();
    virtual void SetHistoryPosition(int32_t position);
    virtual void ProcessChannel(int32_t channel, const float* samples, int32_t count);
    virtual void Process(const float* const* channels, int32_t count, int32_t channelCount);
    virtual MString FormatValue(double value);
    virtual void SetHistoryLength(int32_t length);
    virtual double TransformForMeter(double value);
    virtual double TransformForGraph(double value);
    virtual double GetValue();
    virtual double GetPeakHold();
    virtual double GetMax();
    virtual int32_t GetHistory(std::vector<float>& list);
    virtual double GetChannelValue(int32_t channel);
    virtual double GetChannelPeakHold(int32_t channel);
    virtual double GetChannelMax(int32_t channel);
    virtual int32_t GetIntervalHistory(int32_t which, std::vector<float>& list);
    virtual void ProcessValue(double value, int32_t count);
    virtual void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount);
    virtual void PushHistory();

    // --- Sizing (main thread; the container holds the processing lock
    //     where the audio thread could see the change) ---------------------
    // Both allocate (only ever growing) before taking lock and swap the
    // buffers in under it. Gather buffers for blocks of up to this many
    // samples per channel: ProcessChannel keeps no more than that of one call.
    void SetMaximumBlockSize(int32_t samples, MSynchronizer* lock);
    // Pixel buffers of this many samples for this many channels (at most 8);
    // the new length takes effect at once (a partly filled pixel starts
    // again). Blocks with more channels measure only these.
    void SetSamplesPerPixel(int32_t samples, int32_t channels, MSynchronizer* lock);
    // Grows the history ring's capacity to at least length values; the
    // allocation happens before lock is taken, only the swap under it.
    void ReserveHistory(int32_t length, MSynchronizer* lock);

    MMeters* GetContainer() const noexcept { return fContainer; }
    void SetContainer(MMeters* container) noexcept { fContainer = container; }
    int32_t GetChannelCapacity() const noexcept { return fChannelCapacity; }
    int32_t GetChannelCount() const noexcept { return fChannelCount; }
    double GetSampleRate() const noexcept { return fSampleRate; }
    int32_t GetSamplesPerPixel() const noexcept { return fSamplesPerPixel; }
    int32_t GetHistoryLength() const noexcept { return fMain.ring.Length(); }
    int32_t GetHistoryWritePosition() const noexcept { return fMain.ring.position; }
    const std::vector<float>& GetRing() const noexcept { return fMain.ring.values; }

    float fInitialValue = 0.0f;

protected:
    struct MainChannel : MChannel {
        MHistoryRing ring;
    };

    // The graph transform's lower bound (dB), from the container.
    double GraphLowerBound() const noexcept;
    // Grows a ring's capacity: allocated before the lock, swapped under it.
    static void ReserveRing(MHistoryRing& ring, int32_t length, MSynchronizer* lock);
    // 20 log10 of the value raised to at least 1e-20.
    static double Decibels(double value) noexcept;
    static double LargestMagnitude(const float* samples, int32_t count) noexcept;
    static double LargestValue(const float* samples, int32_t count) noexcept;
    static double SmallestValue(const float* samples, int32_t count) noexcept;

    MMeters* fContainer = nullptr;
    int32_t fChannelCapacity = 1;
    int32_t fChannelCount = 0;
    double fSampleRate = 0.0;
    MainChannel fMain;

private:
    void StepPixels(const float* const* channels, int32_t count, int32_t channelCount);

    int32_t fMaximumBlock = 0;
    std::unique_ptr<float[]> fGather;
    const float* fReading[kMaxMeterChannels] = {};
    int32_t fSamplesPerPixel = 1;
    int32_t fPixelCapacity = 0;
    int32_t fPixelChannels = 0;
    std::unique_ptr<float[]> fPixels;
    int32_t fPixelFill = 0;
};

class MSourceSingleValueMaximize : public MSourceSingleValue {
public:
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;
    virtual float MeasureChannel(int32_t channel, const float* samples, int32_t count);
};

class MSourcePeakSingleChannel : public MSourceSingleValueMaximize {
public:
    void Init(int32_t channelCount, double sampleRate) override;
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;
    void ProcessValue(double value, int32_t count) override;
    double GetValue() override;
    double GetPeakHold() override;
    virtual float CombineChannels(float* work, const float* const* channels, int32_t count) = 0;

protected:
    // Longer stretches are combined in pieces of this many samples.
    static constexpr int32_t kWorkPiece = 512;

    MDisplayHold fDisplay;
    float fWork[kWorkPiece] = {};
};

// Mid: half the peak magnitude of left + right.
class MSourcePeakMid : public MSourcePeakSingleChannel {
public:
    float CombineChannels(float* work, const float* const* channels, int32_t count) override;
};

// Side: half the peak magnitude of left - right.
class MSourcePeakSide : public MSourcePeakMid {
public:
    float CombineChannels(float* work, const float* const* channels, int32_t count) override;
};

class MSourceSingleValueMultiChannel : public MSourceSingleValue {
public:
    MSourceSingleValueMultiChannel();

    void Init(int32_t channelCount, double sampleRate) override;
    void Reset() override;
    void ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount) override;
    double GetChannelValue(int32_t channel) override;
    double GetChannelPeakHold(int32_t channel) override;
    double GetChannelMax(int32_t channel) override;
    virtual float MeasureChannel(int32_t channel, const float* samples, int32_t count);
    virtual void ProcessChannelValue(int32_t channel, double value, int32_t count);

protected:
    // Whether further channels join by maximum (true) or minimum.
    virtual bool JoinsByMaximum() const noexcept = 0;
    // Called before the pixel's channels are measured.
    virtual void BeginPixel() {}
    static bool ValidChannel(int32_t channel) noexcept { return channel >= 0 && channel < kMaxMeterChannels; }

    MChannel fChannels[kMaxMeterChannels];
};

class MSourceSingleValueMultiChannelMaximize : public MSourceSingleValueMultiChannel {
protected:
    bool JoinsByMaximum() const noexcept override { return true; }
};

class MSourcePeak : public MSourceSingleValueMultiChannelMaximize {
public:
    void Init(int32_t channelCount, double sampleRate) override;
    void ProcessValue(double value, int32_t count) override;
    void ProcessChannelValue(int32_t channel, double value, int32_t count) override;
    double GetValue() override;

protected:
    void BeginPixel() override;

    MDisplayHold fDisplay;
};

// Sources of gains: the levels are reduction factors 1/v (1 to 100000),
// read back as gains between 0 and 1.
class MSourceSingleValueMultiChannelMinimize : public MSourceSingleValueMultiChannel {
public:
    void ProcessValue(double value, int32_t count) override;
    void ProcessChannelValue(int32_t channel, double value, int32_t count) override;
    double GetValue() override;
    double GetPeakHold() override;
    double GetMax() override;
    double GetChannelValue(int32_t channel) override;
    double GetChannelPeakHold(int32_t channel) override;
    double GetChannelMax(int32_t channel) override;

    static double ReductionFactor(double value) noexcept;
    static double GainOf(double factor) noexcept;

protected:
    bool JoinsByMaximum() const noexcept override { return false; }
};

// 1 below full scale, else 1 / peak.
class MSourceExcessOver1 : public MSourceSingleValueMultiChannelMinimize {
public:
    float MeasureChannel(int32_t channel, const float* samples, int32_t count) override;
};

// The samples are gains: the smallest one.
class MSourceGainReduction : public MSourceSingleValueMultiChannelMinimize {
public:
    float MeasureChannel(int32_t channel, const float* samples, int32_t count) override;
};

// --- Level transforms ---------------------------------------------------------
// Bar: -80..0 dB (Log1) or -40..0 dB (Log2) onto 0..1. Graph: the
// container's lower bound..0 dB onto 0..1. Values outside are not clamped.

template <class X>
class MSourceTransformMLog1 : public X {
public:
    double TransformForMeter(double value) override { return (X::Decibels(value) + 80.0) * 0.0125; }
};

template <class X>
class MSourceTransformMLog2 : public X {
public:
    double TransformForMeter(double value) override { return (X::Decibels(value) + 40.0) * 0.025; }
};

template <class X>
class MSourceTransformTLogByMeter : public X {
public:
    double TransformForGraph(double value) override
    {
        const double low = X::GraphLowerBound();
        return (X::Decibels(value) - low) / (0.0 - low);
    }
};

template <class X>
class MSourceTransformLog1 : public MSourceTransformTLogByMeter<MSourceTransformMLog1<X>> {};

template <class X>
class MSourceTransformLog2 : public MSourceTransformTLogByMeter<MSourceTransformMLog2<X>> {};

// One range of its own for the bar and the graph. Its channels hold and
// release like the peak's.
template <class X>
class MSourceTransformLogSpecifiedRange : public X {
public:
    double TransformForMeter(double value) override { return (X::Decibels(value) - low) / (high - low); }
    double TransformForGraph(double value) override { return TransformForMeter(value); }
    void ProcessChannelValue(int32_t channel, double value, int32_t count) override
    {
        if (X::ValidChannel(channel))
            X::fChannels[channel].Decay(value, count);
    }

    double low = -48.0;
    double high = 48.0;
};

}  // namespace MMeters
