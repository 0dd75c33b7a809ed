#pragma once
// The note envelope: delay, attack, hold, decay, sustain and release with
// curved segments, or an attack and a release drawn by the user, plus a
// tremolo shaped by a signal generator. UpdateEnvelope rebuilds under the
// lock behind the lock pointer (the modulator set-up points it at the
// plug-in's processing lock); StartNote, Release and UpdateTremoloTiming run
// on the audio thread under that lock and allocate nothing once the voice's
// computer holds as many items as the ADSR's.

#include "dsp/MEnvelope.h"
#include "dsp/MEnvelopeComputer.h"
#include "dsp/MPresetIdentity.h"

#include <cstdint>
#include <memory>

class MSignalGenerator;
class MSynchronizer;

// The running state of one voice.
struct MADSRVoiceState {
    double t[6] = {};
    double tremoloFadeInStep = 1;
    double releaseStep = 1;
    MEnvelopeComputer computer;
    // The ADSR build whose items `computer` holds clones of (0: none), so a
    // note clones them only after the envelope changed.
    uint64_t computerBuild = 0;
    uint8_t released = 0;
    uint8_t releasePending = 0;
    uint8_t finished = 0;
    // Samples; negative means not started yet.
    double position = -1e50;
    // Samples until the release stage begins; 1e50 when none.
    double releaseCountdown = 1e50;
    double releaseGain = 1;
    double tremoloPhase = 0;
    double tremoloGain = 0;
};

class MADSR : public MPresetBaseWithStore {
public:
    MADSR();
    MADSR(const MADSR& other);
    MADSR& operator=(const MADSR& other);
    ~MADSR() override;

    // Rebuilds stage times, envelope, computer and tremolo timing from the
    // settings and the sample rate.
    void UpdateEnvelope();
    // Stores the tempo and derives the tremolo's per-sample values.
    void UpdateTremoloTiming(double tempo);
    // Prepares the voice for a new note starting offset samples into the
    // block; a voice still sounding continues from its level.
    void StartNote(MADSRVoiceState& voice, double offset);
    // Starts or schedules the release.
    void Release(MADSRVoiceState& voice, bool noteOff, double offset);
    // The envelope's level for the voice at its position, without moving it.
    double GetLevel(MADSRVoiceState& voice) const;

    // Two-way store; reading ends with UpdateEnvelope.
    void Store(XMLStoreContext& context) override;
    // Keeps the tremolo in one call of three.
    void AfterRandomize() override;

    MSynchronizer* GetLock() const { return fLock; }
    void SetLock(MSynchronizer* lock) { fLock = lock; }
    MSignalGenerator& GetTremoloShape() { return *fTremoloShape; }
    MPresetIdentity& GetPresetIdentity() { return fPresetIdentity; }
    const MEnvelopeComputer& GetComputer() const { return fComputer; }

    // Settings (times in seconds).
    double delay = 0;
    double attack = 0.01;
    double hold = 0;
    double decay = 0.01;
    double release = 0.05;
    double tremoloFadeIn = 0;
    double sustain = 0.5;
    double smoothing = 0;
    double holdLevel = 1;
    double tremolo = 0;
    double attackShape = 0;
    double decayShape = 0;
    double releaseShape = 0;
    double tremoloRate = 0.7781512503836436; // log10 of 6 Hz
    int32_t tempoSync = 0;
    bool customShape = false;
    MEnvelope attackEnvelope{0, 1, 0, 1};
    MEnvelope releaseEnvelope{0, 1, 0, 1};
    bool immediateRelease = true;
    bool tremoloInDecayStage = false;
    bool tremoloInReleaseStage = false;
    bool tremoloRandomPhase = false;

    // Set by the owner: the time scale of the stage times.
    double sampleRate = 30000;

    // Derived by UpdateEnvelope (stage times in samples).
    double t[6] = {-1e50, -1e50, -1e50, -1e50, -1e50, -1e50};
    double tremoloFadeInStep = -1e50;
    double releaseStep = -1e50;
    double tempo = 120;
    double tremoloRatePerSample = 0;
    double tremoloDepthInUse = 0;
    bool tremoloActive = false;
    MEnvelope envelope{0, 1, 0, 1};

private:
    void CopySettings(const MADSR& other);

    MEnvelopeComputer fComputer;
    // Unique in the process for every build of fComputer.
    uint64_t fComputerBuild = 0;
    MSynchronizer* fLock = nullptr;
    std::unique_ptr<MSignalGenerator> fTremoloShape;
    MPresetIdentity fPresetIdentity;
};

// Cycles per whole note of a tempo-sync index (0 for "Off" or outside).
double TempoSyncCyclesPerWholeNote(int32_t index);
