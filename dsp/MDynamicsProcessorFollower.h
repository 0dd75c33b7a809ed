#pragma once
// The level follower of the modulators: the side chain that prepares each
// input channel (prefilter, band limits, side-chain equaliser, spectral
// smoothing) and the attack and release processor that turns signal power
// into an amplitude envelope. Process and ProcessSideChain run on the audio
// thread: they never allocate, lock or throw. Everything else is set-up.

#include "dsp/MAudioFilters.h"
#include "dsp/MEnvelope.h"
#include "dsp/MEnvelopeComputer.h"
#include "dsp/MEqualizerBase.h"
#include "dsp/MSlidingWindow.h"

#include <cstdint>

struct XMLStoreContext;
struct MAttackReleaseState;

enum ReleaseTimeMode : int32_t {
    kReleaseManual = 0,
    kReleaseAutomatic = 1,
    kReleaseAutomaticFast = 2,
    kReleaseLinear1 = 3,
    kReleaseLinear2 = 4,
    kReleaseOpto = 5,
};

struct MAttackReleaseSettings {
    double sampleRate = 44100;
    double attack = 0.001;
    double release = 0.01;
    double autoReleaseSpeed = 0.1;
    double threshold = 0.3;
    double rmsLength = 0;
    double peakHold = 0;
    bool trueRMS = true;
    bool trueHold = true;
    int32_t releaseTimeMode = kReleaseManual;
    int32_t attackMode = 3;
    int32_t releaseMode = 3;
};

// Per input channel: the states of every side-chain filter.
struct MSideChainChannelState {
    MAudioFilters::FilterState lowPass;
    MAudioFilters::FilterState highPass;
    MEqualizerChannelState equalizer;
    MAudioFilters::FilterState psychoAcoustic[4];
    MAudioFilters::FilterState phaseSplitter[8];
};

class MDynamicsProcessorFollower {
public:
    class MAttackReleaseProcessor {
    public:
        enum Mode : int32_t {
            kSlowest = 0,
            kSlow = 1,
            kMedium = 2,
            kFast = 3,
            kFastest = 4,
            kExtreme = 5,
            kCustom = 6,
            kCustomLogarithmic = 7,
        };
        static constexpr int32_t kModeCount = 8;

        // One step of the envelope towards v with coefficient c.
        using Kernel = void (*)(MAttackReleaseState& state, double v, double c);
        using ReleaseUpdate = void (*)(const double* parameters, MAttackReleaseState& state);

        MAttackReleaseProcessor();

        double sampleRate = 44100;
        bool trueRMS = true;
        bool noAveraging = true;
        double rmsSamples = 0;
        double rmsInput = 1;
        double rmsDecay = 0;
        bool holdActive = false;
        double holdDecay = 0;
        int32_t holdSamples = 0;
        double attackCoefficient = 0;
        int32_t releaseTimeMode = kReleaseManual;
        double manualReleaseCoefficient = 0;
        // x is the level step, y the speed factor.
        MEnvelope attackShape;
        MEnvelope releaseShape;
        MEnvelopeComputer attackShapeCurve;
        MEnvelopeComputer releaseShapeCurve;
        double autoRelease[6] = {};
        ReleaseUpdate releaseUpdate = nullptr;
        Kernel attackKernel = nullptr;
        Kernel releaseKernel = nullptr;
    };

    MDynamicsProcessorFollower();

    bool enabled = false;
    double minFrequency = 20;
    double maxFrequency = 20000;
    double resonance = 0.707;
    double maxQ = 0.5;
    bool psychoAcoustic = false;
    bool threePhase = false;
    bool eqEnabled = false;
    MEqualizerBase equalizer;
    double sampleRate = 44100;
    MAudioFilters::Filter<double> lowPass;
    MAudioFilters::Filter<double> highPass;
    bool lowPassActive = false;
    bool highPassActive = false;
    MAudioFilters::Filter<double> psychoSections[4];
    int32_t psychoSectionCount = 4;
    MAudioFilters::PhaseSplitter phaseSplitter;

    // Spectral smoothing works through the block in pieces of this size, so
    // its three work buffers never grow on the audio thread.
    static constexpr int kScratchLength = 256;
    float scratchA[kScratchLength];
    float scratchB[kScratchLength];
    float scratchWork[kScratchLength];

    void SetSampleRate(double fs);
    void ResetState(MSideChainChannelState& state);
};

using MAttackReleaseProcessor = MDynamicsProcessorFollower::MAttackReleaseProcessor;

struct MAttackReleaseState {
    double smoothed = 0;
    double envelope = 0;
    double blockPeak = 0;
    double releaseCoefficient = 0;
    double releaseTime = 0;
    MSlidingWindow rmsWindow;
    MSlidingMaximum holdMaximum;
    int8_t updateCounter = 0;
    MAttackReleaseProcessor* processor = nullptr;
};

// --- The attack and release processor ----------------------------------------

void SetDefaultSettings(MAttackReleaseSettings& settings);
void SetDefaultShapes(MAttackReleaseProcessor& processor);
// "Attack" .. "ReleaseMode"; reading keeps a missing value, except
// "TrueHold", which reads as false, and brings the numbers into the ranges
// the processor can run with.
void StoreSettings(MAttackReleaseSettings& settings, XMLStoreContext& context);
int32_t ModeFromName(const MString& name);
int32_t ReleaseTimeModeFromName(const MString& name);
const char* GetModeName(int32_t mode);
const char* GetReleaseTimeModeName(int32_t mode);
void Configure(MAttackReleaseProcessor& processor, const MAttackReleaseSettings& settings);
void ClearState(MAttackReleaseState& state);
void PrepareState(MAttackReleaseProcessor& processor, MAttackReleaseState& state);
// Power in, envelope out, in place; sets blockPeak.
void Process(MAttackReleaseProcessor& processor, MAttackReleaseState& state, float* x, int n) noexcept;

// --- The side chain ------------------------------------------------------------

void SetDefaultSideChain(MDynamicsProcessorFollower& follower);
void StoreSideChain(MDynamicsProcessorFollower& follower, XMLStoreContext& context, bool withFrequencies);
void InitSideChain(MDynamicsProcessorFollower& follower, double fs);
bool IsSideChainActive(const MDynamicsProcessorFollower& follower);
void ProcessSideChain(MDynamicsProcessorFollower& follower, MSideChainChannelState& state, const float* in, float* out,
                      int n, bool allowSmoothing) noexcept;
void FreeSideChainStates(MDynamicsProcessorFollower& follower, MSideChainChannelState& state);
void UpdateSideChainEq(MDynamicsProcessorFollower& follower);
