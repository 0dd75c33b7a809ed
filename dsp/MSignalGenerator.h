#pragma once
// The shape engine: settings that describe one period of a periodic shape
// and the table of 8192 samples built from them. In "Normal" mode the period
// is morphed from sixteen shapes, mixed with a drawn shape, a step sequence
// and a custom sample, then transformed; in "Harmonics" mode it is a sum of
// up to 256 harmonics, invented by the harmonics generator or analysed from
// a sample. The table changes only inside UpdateWaveTable, under the lock
// in use.

#include "core/MSynchronizer.h"
#include "dsp/MAudioSample.h"
#include "dsp/MEnvelope.h"
#include "dsp/MPresetIdentity.h"
#include "dsp/MRealFFT.h"

#include <cstdint>

class MXMLItem;

// The cyclic Gaussian smoothing of a period.
class MGaussianSmoother {
public:
    // Prepares the kernel of half-width ceil(w); a width of the same ceiling
    // keeps the kernel.
    void SetWidth(double w);
    // out = in convolved cyclically with the centred, normalised kernel; in
    // may be out. Kernels wider than 30 taps each side go through the FFT
    // when allowed.
    void Apply(float* out, const float* in, int32_t n, bool allowFFT);

    int32_t GetHalfWidth() const { return fHalfWidth; }
    const MArray<float>& GetKernel() const { return fKernel; }

private:
    void PrepareKernelSpectrum(int32_t length);

    int32_t fHalfWidth = 0;
    MArray<float> fKernel;
    int32_t fSpectrumLength = 0;
    MArray<float> fWork;
    MRealFFT fFFT;
    MArray<float> fKernelSpectrum;
    double fSum = 0;
};

enum MSignalGeneratorMode : int32_t {
    SignalGeneratorModeNormal = 0,
    SignalGeneratorModeHarmonics = 1,
};

class MSignalGenerator {
public:
    enum MHarmonicDetectionMode : int32_t {
        DetectionQuick = 0,
        DetectionAccurateByDetection = 1,
        DetectionAccurateByPitch = 2,
    };

    static constexpr int32_t kTableSize = 8192;
    static constexpr int32_t kShapeCount = 16;
    static constexpr int32_t kStepShapeCount = 37;
    static constexpr int32_t kStepShapeSize = 1024;
    static constexpr int32_t kMaxSteps = 32;
    static constexpr int32_t kMaxHarmonics = 256;

    MSignalGenerator();
    // Copies every setting, the table, both samples and the analysis; the
    // owned lock and the preset identity stay this generator's own.
    MSignalGenerator(const MSignalGenerator& other);
    MSignalGenerator& operator=(const MSignalGenerator& other);
    ~MSignalGenerator() = default;

    // Resets the settings the editors treat as defaults (not the morph,
    // normalise, the drawn shape, the steps or the transform envelopes) and
    // rebuilds.
    void SetDefaults();

    void Store(XMLStoreContext& context);
    bool Save(MXMLItem& item);
    // Reads the state (settings the element lacks keep their values or take
    // the defaults named), frees both samples and rebuilds. A "CustomSample"
    // that is not one table of floats is refused: the custom sample held
    // stays.
    bool Load(MXMLItem& item);
    // Two-way stores of parts, on the context's element itself: the
    // transformations ("Operations") with the custom sample, and the
    // harmonics generator's settings with the analysed sample spectra
    // (which are taken only as one float per harmonic).
    void StoreOperations(XMLStoreContext& context);
    void StoreHarmonicsGenerator(XMLStoreContext& context);

    // Rebuilds the table from the settings.
    void UpdateWaveTable();
    // One period of the step sequence at the given depth into out (8192).
    void RenderSteps(float* out, const double& depth) const;

    // The harmonics generator: magnitudes and phases from the settings.
    void Update();
    // Moves the harmonics settings by random amounts (amount below 1) or
    // draws new ones.
    void Randomize(const double& amount);
    // In "Harmonics" mode: new random settings, Update, UpdateWaveTable.
    void AfterRandomize();
    // Consumes the pending flags of host changes: Update when the harmonics
    // settings changed, then the rebuild. True when something was pending.
    bool ApplyPendingUpdate();

    // The custom table from a sample's first channel, peak-normalised and
    // enabled; throws "Specified sample is empty" for an empty sample.
    void SetCustomSample(const MAudioSample& sample);
    // Detects the pitch of the source sample, averages its periods and
    // turns them into the sample spectra; the message tells the result.
    void AnalyseSample();
    // The harmonics of one period (8192) into magnitudes and phases (256),
    // then "Harmonics" mode and a rebuild.
    void AnalyseTable(const float* period, float* magnitudes, float* phases);

    // The lock in use: the owned one unless the owner points it elsewhere.
    MSynchronizer* GetLock() const { return fLockInUse; }
    void SetLock(MSynchronizer* lock) { fLockInUse = lock ? lock : &fLock; }
    MPresetIdentity& GetPresetIdentity() { return fPresetIdentity; }

    const float* GetTable() const { return fTable; }
    MAudioSample& GetSourceSample() { return fSourceSample; }
    const MAudioSample& GetExtractedPeriod() const { return fExtractedPeriod; }
    const MString& GetAnalysisMessage() const { return fAnalysisMessage; }

    // Settings.
    int32_t mode = SignalGeneratorModeNormal;
    bool normalize = true;
    double shapePosition = 5;
    MEnvelope envelope{0, 1, -1, 1};
    double envelopeDepth = 0;
    bool customSampleEnabled = false;
    float customTable[kTableSize] = {};
    double customSampleDepth = 0;
    double smoothness = 0;
    float stepValues[kMaxSteps] = {};
    int32_t stepItemCount = 8;
    uint8_t stepTypes[kMaxSteps] = {};
    bool stepBaseLowest = true;
    int32_t stepQuantization = 1;
    double stepDepth = 0;
    double phase = 0;
    double skew = 0;
    double fullSkew = 0;
    double halve = 0;
    double harmonicLevels[7] = {};
    double harmonicPhases[7] = {};
    double fundamental = 1;
    bool transformEnabled = false;
    bool amplitudeTransformEnabled = false;
    MEnvelope transform{0, 1, 0, 1};
    MEnvelope amplitudeTransform{-1, 1, -1, 1};
    int32_t harmonicCount = 32;
    float magnitudes[kMaxHarmonics] = {};
    float phases[kMaxHarmonics] = {};
    double harmonicity = 0.5;
    double slope = -0.5;
    double fullness = 0.5;
    double fundamentalMinimum = 0.75;
    uint64_t seed = 0;
    double sampleRatio = 1;
    double sharpen = 0;
    double noise = 0;
    double clean = 0;
    double compress = 0;
    double harmonize = 0;
    double samplePosition = 0.2;
    double sampleAveraging = 1;
    int32_t detectionMode = DetectionAccurateByPitch;
    MString sampleFilePath;
    bool sampleAvailable = false;
    float sampleMagnitudes[kMaxHarmonics] = {};
    float samplePhases[kMaxHarmonics] = {};

    // Host changes waiting for the next block.
    uint8_t updatePending = 0;
    uint8_t harmonicsRegenerationPending = 0;

    // The index scale of one period for the table's readers.
    double periodLength = kTableSize;
    double periodLengthReciprocal = 1.0;
    double morphFraction = 0;

private:
    void CopyFrom(const MSignalGenerator& other);
    void StoreHarmonics(XMLStoreContext& context);
    void BuildNormalPeriod();
    void BuildHarmonicsPeriod();

    float fTable[kTableSize + 2] = {};
    float fA[kTableSize] = {};
    float fB[kTableSize] = {};
    float fC[kTableSize] = {};
    MGaussianSmoother fSmoother;
    MLock fLock;
    MSynchronizer* fLockInUse = &fLock;
    MPresetIdentity fPresetIdentity;
    MRealFFT fFFT;
    MAudioSample fSourceSample;
    MAudioSample fExtractedPeriod;
    MString fAnalysisMessage;
};

// The name of a mode and its lookup (case ignored; unknown names give
// "Normal", and "Accurate by pitch" for the detection modes).
int32_t SignalGeneratorModeFromName(const MString& name);
int32_t HarmonicDetectionModeFromName(const MString& name);
// The shape tables all generators share, built once per process.
void BuildShapeTables();
const float* GetShapeTable(int32_t shape);
const float* GetStepShapeTable(int32_t shape);
const char* GetStepShapeName(int32_t shape);
// dst[j] = src at j * step, cyclic over n, linear or Catmull-Rom cubic.
void ResampleCyclic(const float* src, int32_t n, float* dst, int32_t count, bool cubic, double step);
// Two-way stores of indexed attributes "<prefix><first + i>".
void StoreIndexedFloats(XMLStoreContext& context, float* values, int32_t count, const char* prefix, int32_t first);
void StoreIndexedBytes(XMLStoreContext& context, uint8_t* values, int32_t count, const char* prefix, int32_t first,
                       uint8_t defaultValue);
// A step type as stored; anything outside the step shapes is the first.
uint8_t StepTypeFromInteger(int64_t type);
// Reads "Types<i>" for the count; absent or unknown types read as 0.
void ReadStepTypes(MXMLItem& item, uint8_t* types, int32_t count);
