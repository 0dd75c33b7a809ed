#pragma once
// Runs on its owner's thread, the modulators' audio thread among them: once
// the FFT set-ups exist, analysing a block allocates nothing and takes no
// lock.
//
// MAudioFFTReader gathers samples into blocks of N with a chosen overlap,
// windows each block with a Hann window, transforms it and hands the time
// block, the windowed block and the Perm spectrum to a derived analyser.
// MPitchDetectorFFT follows the fundamental of a monophonic signal.

#include "core/MObject.h"
#include "core/MString.h"
#include "dsp/MRealFFT.h"
#include "dsp/MSignalWindow.h"

#include <cstdint>

class MAudioFFTReader : public MObject {
public:
    static constexpr int32_t kMaxBlockSize = 32768;

    MAudioFFTReader();
    ~MAudioFFTReader() override;
    MAudioFFTReader(const MAudioFFTReader&) = delete;
    MAudioFFTReader& operator=(const MAudioFFTReader&) = delete;

    // After the owner changed the block size or the overlap fraction: trims
    // the block in progress to N, remakes the window when needed and sets
    // the overlap; returns it. A block size that is no power of two up to
    // kMaxBlockSize comes to the nearest one below.
    virtual int32_t Prepare();
    virtual void ProcessTimeBlock(int32_t blockSize, const float* samples);
    virtual void ProcessWindowedBlock(int32_t blockSize, const float* samples);
    virtual void ProcessSpectrum(int32_t blockSize, const float* spectrum);

    // Feeds count samples; every complete block is analysed.
    void ProcessBlock(const float* samples, int32_t count);

    int32_t GetOverlap() const { return fOverlap; }
    int32_t GetHop() const { return blockSize - fOverlap; }
    int32_t GetFill() const { return fFill; }
    double GetActualOverlapFraction() const { return fActualOverlapFraction; }

    // Settings the owner writes before Prepare.
    int32_t blockSize = 4096;
    double overlapFraction = 0;
    bool divideInverse = true;

protected:
    // The largest block size a derived analyser holds room for.
    virtual int32_t GetBlockSizeLimit() const { return kMaxBlockSize; }

private:
    float fBlock[kMaxBlockSize] = {};
    float fWork[kMaxBlockSize] = {};
    int32_t fFill = 0;
    double fActualOverlapFraction = 0;
    int32_t fOverlap = 0;
    MSignalWindow fWindow;
    MRealFFT fFFT;
};

// The analysis state of the pitch detector for blocks of up to N samples.
template <int32_t N>
struct MPitchFFTBase {
    static constexpr int32_t kBins = N / 2;

    double hopGain = 1;
    int32_t lowestBin = 0;
    int32_t highestBin = 0;
    float magnitudes[kBins] = {};
    float phases[kBins] = {};
    double binFrequencies[kBins] = {};
    double previousPhases[kBins] = {};
    double phaseStep = 0;
    double binWidth = 0;
    int32_t startBin = -1;
    // The autocorrelation that finds where the peak search starts.
    MRealFFT autocorrelationFFT;
    MArray<float> autocorrelation;
};

class MPitchDetectorFFT : public MAudioFFTReader, public MPitchFFTBase<4096> {
public:
    MPitchDetectorFFT();

    // The base's Prepare, then SetSampleRate with the current rate.
    int32_t Prepare() override;
    // Stores the rate, forgets the pitch and derives hop, bins and speed.
    void SetSampleRate(double rate);
    void UpdateFrequencyRange();
    void UpdateHoldCount();
    void UpdateSpeed();

    void ProcessTimeBlock(int32_t blockSize, const float* samples) override;
    void ProcessSpectrum(int32_t blockSize, const float* spectrum) override;

    double sampleRate = 30000;
    // The smoothed pitch in Hz, 0 before the first result.
    double pitch = 0;
    double threshold = -1;
    double lowestFrequency = 50;
    double highestFrequency = 2000;
    double lastCandidate = 0;
    double holdTime = 0;
    double speed = 1.0;
    double smoothingStep = 0;
    uint32_t smoothingOn = 0;
    int32_t holdCount = 0;
    int32_t countdown = 0;
    uint8_t lowRange = 0;

protected:
    int32_t GetBlockSizeLimit() const override { return 4096; }

private:
    void TakeCandidate(double frequency);
    void Smooth(double frequency);
};

// n = 12 log2(f / 440) + 69 + 1200 rounded half up: "A5 (+0 cents)" for
// 440 Hz; the empty text below the lowest note.
MString FormatFrequencyAsNote(double frequency);
