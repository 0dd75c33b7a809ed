#pragma once
// The arpeggiator: turns held MIDI notes into a rhythmic note sequence in
// time with the host. Its sequence is a matrix of 32 steps by 25 generator
// rows, with four further 32-step matrices for octave, velocity, length and
// probability. It is one child of the plug-in's MIDI processor tree: a
// note-on stores the velocity of its note and asks for a resynchronisation,
// a note-off lowers the note's count. The step engine that plays it reads
// the fields below on the audio thread.

#include "core/MString.h"
#include "dsp/MMIDIProcessor.h"
#include "dsp/MPresetIdentity.h"
#include "values/MPluginParameterInfo.h"

#include <atomic>
#include <cstdint>

class MAudioPlugin;
class MXMLItem;
struct XMLStoreContext;

enum MArpRecord : int32_t {
    ArpEnabled,
    ArpSteps,
    ArpRate,
    ArpOctaves,
    ArpNoteLength,
    ArpShuffle,
    ArpSequenceLength,
    ArpRecordCount,
};

// Generator rows of the note matrix.
enum MArpRow : int32_t {
    ArpRowSemitonesFirst = 0, // rows 0 .. 11: +12 .. +1 semitones
    ArpRowA = 12,             // rows 12 .. 16: held notes A .. E
    ArpRowRandom = 17,
    ArpRowUp = 18,
    ArpRowUpBy2 = 19,
    ArpRowDown = 20,
    ArpRowDownBy2 = 21,
    ArpRowUpDown = 22,
    ArpRowUpDown2 = 23,
    ArpRowAll = 24,
};

class MArp : public MMIDIProcessorBase {
public:
    static constexpr int32_t kSteps = 32;
    static constexpr int32_t kNoteRows = 25;
    static constexpr int32_t kOctaveRows = 5;
    static constexpr int32_t kFactorRows = 4;
    static constexpr int32_t kRates = 10;

    // Declares the records and sets the defaults.
    explicit MArp(MAudioPlugin& plugin);
    ~MArp() override;

    // The defaults: records, flags and matrices (row "Up" on every step,
    // octave 0, 100 % velocity and length, full probability).
    void SetDefaults();
    // Two-way store; the running switch only with storeEnabled. Every
    // number read is clamped into its range; a matrix of the wrong size
    // reads as its default.
    void Store(XMLStoreContext& context, bool storeEnabled);
    // A preset: read under the plug-in's processing lock, on/off untouched.
    bool StoreLocked(MXMLItem& item);

    // The preset manager's random settings, from the process-wide seed.
    void Randomize();
    void RandomizeNoteMatrix();
    void RandomizeOctaveMatrix();
    // The octave row of a draw v mod 9 (0 .. 8): 4, 3, 2, 2, 2, 2, 2, 1, 0.
    static int32_t OctaveRow(uint32_t v);
    // A 4-row matrix: row 0 on every step, except on a draw divisible by 3.
    static void RandomizeMatrix(uint8_t* matrix);
    // Every cell of a matrix off, then the row on in all 32 steps: the
    // default a stored state without the matrix gets.
    static void SetRowOnEveryStep(uint8_t* matrix, int32_t rows, int32_t row);

    void ProcessNotePerform(MMIDINoteEvent& event) override;

    // Steps per quarter note of a rate index: 1, 1.5, 2, 3 .. 24.
    static double StepsPerBeat(int32_t rate);
    // The integer and continuous records' values (the second value when the
    // record is smoothed).
    int32_t IntegerValue(MArpRecord record) const;
    double FloatValue(MArpRecord record) const;
    bool IsRunning() const { return running; }

    MPluginParameterInfo records[ArpRecordCount];
    // The copy of Enabled that the processing obeys; also the MIDI tree's
    // on/off switch for this processor.
    uint8_t running = 0;
    bool monophonic = false;
    bool ignoreVelocity = true;
    int32_t heldCount[128] = {};
    double velocities[128] = {};

    // Playback state.
    double position = 0;
    double nextStepTime = 0;
    int32_t currentStep = 0;
    int32_t counters[6] = {};
    bool resynchronise = true;
    // Steps taken since the editor last looked (the step-advanced signal):
    // the audio thread adds, the editor's main-thread tick takes them.
    std::atomic<int32_t> stepsAdvanced{0};

    // One byte per cell (1 = set), row after row, 32 steps per row.
    uint8_t matrix[kNoteRows * kSteps];
    uint8_t octaveMatrix[kOctaveRows * kSteps];
    uint8_t velocityMatrix[kFactorRows * kSteps];
    uint8_t lengthMatrix[kFactorRows * kSteps];
    uint8_t probabilityMatrix[kFactorRows * kSteps];

    MPresetIdentity presets;
    MAudioPlugin& GetPlugin() const { return *fPlugin; }

private:
    void DeclareRecords();
    void SetDefaultMatrices();

    MAudioPlugin* fPlugin;
};
