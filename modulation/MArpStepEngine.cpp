// The arpeggiator's block engine. Runs on the audio thread.
#include "modulation/MArpStepEngine.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MRandom.h"
#include "dsp/MMIDIProcessor.h"
#include "modulation/MArp.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MValueTexts.h"

namespace {

// Caps the steps one call handles; if more steps fall inside the block, the rest wait for the next
// call, which keeps the return value at 100 or below.
constexpr int32_t kMaxStepsPerCall = 100;
constexpr double kSampleTolerance = 1e-3;

// One draw of the process-wide generator: 0 .. 65535.
int32_t Draw() noexcept
{
    // Each use takes the draw modulo 5 or modulo a pattern length, so it needs only to be
    // non-negative.
    return static_cast<int32_t>(MRandom::Next() >> 16);
}

// The first set row of a column, or -1.
int32_t FirstSetRow(const uint8_t* matrix, int32_t rows, int32_t column) noexcept
{
    // The matrix is row-major with MArp::kSteps entries per row, so when several rows of a column
    // are set, the lowest row index wins.
    for (int32_t row = 0; row < rows; ++row) {
        if (matrix[row * MArp::kSteps + column] != 0)
            return row;
    }
    return -1;
}

// The settings one call reads, brought into their ranges.
struct StepSettings {
    // Clamped to 1 .. MArp::kSteps; the step counter wraps modulo this value.
    int32_t steps;
    // Converted from the clamped rate index, so an out-of-range index still maps to a valid rate.
    double stepsPerBeat;
    int32_t octaves;
    // A fraction 0 .. 1 of a step's duration, scaled again by the step's length row.
    double noteLength;
    // Already in steps, from ArpShuffleSteps; odd steps are delayed by this many steps.
    double shuffle;
    // Clamped to 1 .. MArp::kSteps here, and later clamped again to the number of pattern
    // positions.
    int32_t sequenceLength;
};

// Reads every setting once per call, so all steps of one call use the same values even if a
// setting changes mid-block.
StepSettings ReadSettings(const MArp& arp) noexcept
{
    StepSettings s;
    s.steps = std::clamp(arp.IntegerValue(ArpSteps), int32_t(1), int32_t(MArp::kSteps));
    s.stepsPerBeat = MArp::StepsPerBeat(std::clamp(arp.IntegerValue(ArpRate), int32_t(0), MArp::kRates - 1));
    s.octaves = std::clamp(arp.IntegerValue(ArpOctaves), int32_t(1), int32_t(MArp::kOctaveRows));
    s.noteLength = std::clamp(arp.FloatValue(ArpNoteLength), 0.0, 1.0);
    s.shuffle = ArpShuffleSteps(arp.FloatValue(ArpShuffle));
    s.sequenceLength = std::clamp(arp.IntegerValue(ArpSequenceLength), int32_t(1), int32_t(MArp::kSteps));
    return s;
}

// A pattern position p of T = c x octaves positions: held index p mod c,
// octave p / c.
struct PatternNote {
    int32_t index;
    int32_t octave;
};

// The division needs held > 0; Play only runs when at least one note is held. Example: with 3 held
// notes, p = 7 gives index 1 and octave 2.
PatternNote AtPosition(int32_t p, int32_t held) noexcept
{
    return {p % held, p / held};
}

// The "by 2" rows: restart at 0 after an odd position, at 1 after an even.
int32_t NextByTwo(int32_t p, int32_t end, int32_t total) noexcept
{
    // Example with sequence 5 and a step of 2: p runs 0, 2, 4, then 6 is even and wraps to 1; then
    // 1, 3, and 5 is odd and wraps to 0, so even and odd positions alternate. With total 1 the
    // wrap is always 0.
    if (p < end)
        return p;
    return (p & 1) != 0 ? 0 : std::min(total - 1, int32_t(1));
}

// Built for a single step over the held notes, which are in ascending pitch order. It stores the
// step's velocity, chance and timing, then emits a note-on/note-off pair for each note a set row
// selects.
class StepPlayer {
public:
    StepPlayer(MArp& arp, const StepSettings& settings, const int32_t* held, int32_t heldCount,
               MArpNoteSink& sink) noexcept
        : fArp(arp), fSettings(settings), fHeld(held), fCount(heldCount), fSink(sink)
    {
    }

    // Plays the step in `column` at sample `offset`, time t, note-off delay.
    void Play(int32_t column, int32_t offset, double t, double end, int32_t offDelay) noexcept
    {
        // Row 0 shifts up two octaves, row 2 gives no shift and row 4 shifts down two octaves;
        // with no row set, the shift is -3 octaves.
        const int32_t octaveRow = FirstSetRow(fArp.octaveMatrix, MArp::kOctaveRows, column);
        const int32_t octaveShift = octaveRow < 0 ? -3 : 2 - octaveRow;
        const int32_t velocityRow = FirstSetRow(fArp.velocityMatrix, MArp::kFactorRows, column);
        // Row 0 gives full velocity and row 3 gives 0.25; with no row set, the factor is 0.
        fVelocity = velocityRow < 0 ? 0.0 : 1.0 - 0.25 * velocityRow;
        const int32_t chanceRow = FirstSetRow(fArp.probabilityMatrix, MArp::kFactorRows, column);
        // Sound keeps a note only when Draw() % 5 < fChance, so row 0 (5) always plays and row 4
        // (1) plays one time in five; with no row set, the value is 1.
        fChance = chanceRow < 0 ? 1 : 5 - chanceRow;
        fOffset = offset;
        fTime = t;
        fEnd = end;
        fOffDelay = offDelay;

        const int32_t c = fCount;
        const int32_t octaves = fSettings.octaves;
        // Example: 3 held notes over 2 octaves give total 6, so a sequence length of 8 becomes 6
        // and the pattern wraps inside the notes that exist.
        const int32_t total = c * octaves;
        const int32_t sequence = std::min(fSettings.sequenceLength, total);
        // These counters live in the arpeggiator, so patterns continue across steps and calls
        // until a resynchronisation zeroes them.
        int32_t* counters = fArp.counters;
        // Every set row sounds on its own, so one column can play several notes at once.
        for (int32_t row = 0; row < MArp::kNoteRows; ++row) {
            if (fArp.matrix[row * MArp::kSteps + column] == 0)
                continue;
            if (row < ArpRowA) {
                // These rows play the lowest held note, transposed up 12 - row semitones: row 0
                // adds an octave and row 5 adds 7 semitones.
                Sound(0, 12 - row, octaveShift);
            } else if (row < ArpRowRandom) {
                // These rows pick a held note by row offset modulo the held count; with 2 held
                // notes, row ArpRowA + 3 picks index 1.
                Sound((row - ArpRowA) % c, 0, octaveShift);
            } else if (row == ArpRowRandom) {
                // Draws a position in 0 .. total - 1, covering every held note in every octave.
                const PatternNote n = AtPosition(Draw() % total, c);
                Sound(n.index, 12 * n.octave, octaveShift);
            } else if (row == ArpRowUp || row == ArpRowDown) {
                // Up and Down each keep a separate position in counters 0 and 2.
                int32_t& p = counters[row == ArpRowUp ? 0 : 2];
                if (p >= sequence)
                    p = 0;
                SoundPattern(p, row == ArpRowDown, octaveShift);
                p += 1;
            } else if (row == ArpRowUpBy2 || row == ArpRowDownBy2) {
                // The "by 2" rows use counters 1 and 3; NextByTwo wraps the position before it is
                // played.
                int32_t& p = counters[row == ArpRowUpBy2 ? 1 : 3];
                p = NextByTwo(p, sequence, total);
                SoundPattern(p, row == ArpRowDownBy2, octaveShift);
                p += 2;
            } else if (row == ArpRowUpDown) {
                int32_t& p = counters[4];
                // The cycle is 2 * total - 2 long, so the top and bottom notes are not repeated.
                // With total 3, p = 0 .. 3 plays positions 0, 1, 2, 1. This limit uses the
                // unclamped sequence length.
                if (p >= std::min(2 * total - 2, fSettings.sequenceLength))
                    p = 0;
                SoundPattern(p < total ? p : 2 * total - 2 - p, false, octaveShift);
                p += 1;
            } else if (row == ArpRowUpDown2) {
                int32_t& p = counters[5];
                // The cycle is 2 * total long and repeats both ends: with total 3, the positions
                // are 0, 1, 2, 2, 1, 0.
                if (p >= std::min(2 * total, fSettings.sequenceLength))
                    p = 0;
                SoundPattern(p < total ? p : 2 * total - 1 - p, false, octaveShift);
                p += 1;
            } else {
                // Any other note row plays every held note together.
                for (int32_t i = 0; i < c; ++i)
                    Sound(i, 0, octaveShift);
            }
        }
    }

private:
    void SoundPattern(int32_t p, bool down, int32_t octaveShift) noexcept
    {
        // A negative position is treated as 0. Down mirrors both parts: with 3 notes over 2
        // octaves, p = 1 plays index 1 raised by one octave.
        const PatternNote n = AtPosition(std::max(p, int32_t(0)), fCount);
        if (down)
            Sound(fCount - 1 - n.index, 12 * (fSettings.octaves - 1 - n.octave), octaveShift);
        else
            Sound(n.index, 12 * n.octave, octaveShift);
    }

    void Sound(int32_t index, int32_t semitones, int32_t octaveShift) noexcept
    {
        const int32_t heldNote = fHeld[index];
        const int32_t pitch = heldNote + semitones + 12 * octaveShift;
        // The pitch range is checked before the chance draw, so a note that is out of range uses
        // no random draw.
        if (pitch < 0 || pitch > 127)
            return;
        if (Draw() % 5 >= fChance)
            return;
        MMIDINoteEvent note;
        note.sampleOffset = fOffset;
        note.position = fTime;
        note.channel = 0;
        note.note = static_cast<uint8_t>(pitch);
        note.kind = MMIDINoteEvent::kNoteOn;
        // Scaled by the velocity recorded for the held key unless ignoreVelocity is set.
        note.velocity = fVelocity * (fArp.ignoreVelocity ? 1.0 : fArp.velocities[heldNote]);
        // Read before the call, because the sink receives the event by non-const reference.
        const double velocity = note.velocity;
        fSink.PerformGeneratedNote(note);
        MMIDINoteEvent off;
        // The note-off is emitted at once with a later offset, so each note-on is paired with its
        // note-off at the moment it is generated.
        off.sampleOffset = fOffset + fOffDelay;
        off.position = fEnd;
        off.channel = 0;
        off.note = static_cast<uint8_t>(pitch);
        off.kind = MMIDINoteEvent::kNoteOff;
        off.velocity = velocity;
        fSink.PerformGeneratedNote(off);
    }

    MArp& fArp;
    // This refers to the caller's local settings, so a player must not outlive the ProcessArpSteps
    // call that builds it.
    const StepSettings& fSettings;
    // This points to the caller's ascending list of held notes; indices below fCount are valid.
    const int32_t* fHeld;
    int32_t fCount;
    MArpNoteSink& fSink;
    double fVelocity = 0;
    int32_t fChance = 0;
    int32_t fOffset = 0;
    double fTime = 0;
    double fEnd = 0;
    int32_t fOffDelay = 1;
};

}  // namespace

double ArpShuffleSteps(double shuffle)
{
    if (std::fabs(shuffle) < 1e-20)
        return 0.0;
    // Example: shuffle 0.5 gives 1/6 step, 1 gives 1/3, and 2 gives 1/6 + 1/3 = 0.5 step.
    return shuffle <= 1.0 ? shuffle / 3.0 : (shuffle - 1.0) / 6.0 + 1.0 / 3.0;
}

int32_t ProcessArpSteps(MArp& arp, const MArpTransport& transport, int32_t samples, MArpNoteSink& sink) noexcept
{
    return MEntryPoint(
        "MArp::Process",
        [&]() -> int32_t {
            // These comparisons also reject a NaN tempo or sample rate, since a comparison with
            // NaN is false.
            if (!arp.IsRunning() || samples <= 0 || !(transport.tempo > 0) || !(transport.sampleRate > 0))
                return 0;
            const StepSettings settings = ReadSettings(arp);
            const double r = settings.stepsPerBeat;
            // Example: 44100 Hz at 120 bpm gives 22050 samples per beat.
            const double samplesPerBeat = transport.sampleRate * 60.0 / transport.tempo;
            const double s = settings.shuffle;
            const bool shuffleOn = s != 0.0;

            double blockStart = arp.position;
            // While the host plays, its musical position leads. When stopped, the engine's own
            // position runs on by block lengths.
            if (transport.playing) {
                blockStart = transport.musicalPosition;
                // A jump of a beat or more, such as a loop or a seek, re-bases the position and
                // moves the next step to the first step boundary at or after it. Example: with r =
                // 4 and a block start of 10.3, ceil(41.2) = 42 gives 10.5.
                if (std::fabs(arp.position - blockStart) >= 1.0) {
                    arp.position = blockStart;
                    arp.nextStepTime = std::ceil(r * blockStart) / r;
                }
            }
            // Example: a 512-sample block at 22050 samples per beat adds about 0.0232 beats.
            arp.position += samples / samplesPerBeat;

            int32_t held[128];
            // A value of -1 means the held list is not built yet; it is built only once a step
            // falls inside the block.
            int32_t heldCount = -1;
            int32_t processed = 0;
            for (; processed < kMaxStepsPerCall; ++processed) {
                // With shuffle on, resynchronisation waits for an even step, so a shuffled pair is
                // not cut in half.
                if (arp.resynchronise && !(shuffleOn && (arp.currentStep & 1) != 0)) {
                    double k = std::ceil(r * blockStart);
                    // A step that began less than 0.1 step ago still plays.
                    if (k - r * blockStart > 0.9)
                        k -= 1;
                    arp.currentStep = 0;
                    // Zeroes all six pattern counters, so every pattern restarts at the first
                    // step.
                    std::fill(arp.counters, arp.counters + 6, 0);
                    arp.resynchronise = false;
                    if (shuffleOn)
                        k = 2.0 * std::floor(k * 0.5);
                    arp.nextStepTime = k / r;
                }
                // The position adds up sub-block lengths in quarter notes; a
                // thousandth of a sample keeps its rounding from moving a step
                // one sample early.
                const double offsetSamples =
                    std::floor((arp.nextStepTime - blockStart) * samplesPerBeat + kSampleTolerance);
                // A step time before the block start gives offset 0, so the step plays at once.
                // The 2e9 cap keeps the conversion inside int32_t.
                const int32_t offset = offsetSamples > 0 ? static_cast<int32_t>(std::min(offsetSamples, 2e9)) : 0;
                // The step belongs to a later block, and nextStepTime is kept for it.
                if (offset >= samples)
                    break;

                const double t = arp.nextStepTime;
                const double x = r * t;
                const bool odd = (arp.currentStep & 1) != 0;
                // Odd steps sit s steps late, so s is removed before rounding back to the grid
                // index.
                const double g = RoundHalfUp(odd ? x - s : x);
                // Example with r = 4 and s = 0.5: an even step at t = 10 gives g = 40 and t2 =
                // 41.5 / 4 = 10.375. The odd step there gives x - s = 41, so g = 41 and t2 = 42 /
                // 4 = 10.5.
                const double t2 = (odd ? g + 1 : g + 1 + s) / r;

                if (heldCount < 0) {
                    heldCount = 0;
                    // Scans the keys in ascending order, so held[] is sorted by pitch.
                    for (int32_t note = 0; note < 128; ++note) {
                        if (arp.heldCount[note] > 0)
                            held[heldCount++] = note;
                    }
                }
                // With no held notes, the step still passes and the counter advances, so timing
                // stays on the grid while nothing sounds.
                if (heldCount > 0) {
                    const int32_t column = std::clamp(arp.currentStep, int32_t(0), int32_t(MArp::kSteps - 1));
                    const int32_t lengthRow = FirstSetRow(arp.lengthMatrix, MArp::kFactorRows, column);
                    // Length row 0 gives the full step length and row 3 gives a quarter; with no
                    // row set, the factor is 0.
                    const double lengthFactor = lengthRow < 0 ? 0.0 : 1.0 - 0.25 * lengthRow;
                    // Example: a 0.25-beat step with factor 1 and note length 0.5 ends 0.125 beats
                    // after t.
                    const double end = t + (t2 - t) * lengthFactor * settings.noteLength;
                    const double delay = std::floor((end - t) * samplesPerBeat) - 2;
                    // Example: 0.125 beats at 22050 samples per beat is 2756.25 samples, floored
                    // to 2756, minus 2 gives 2754. The minimum of 1 keeps the note-off after the
                    // note-on.
                    const int32_t offDelay = delay >= 1 ? static_cast<int32_t>(std::min(delay, 2e9)) : 1;
                    StepPlayer(arp, settings, held, heldCount, sink).Play(column, offset, t, end, offDelay);
                }
                arp.nextStepTime = t2;
                // The step counter wraps at the current step count, so lowering Steps restarts
                // from 0 at the next wrap.
                arp.currentStep = (arp.currentStep + 1) % settings.steps;
            }
            if (processed > 0)
                arp.stepsAdvanced.fetch_add(processed, std::memory_order_relaxed);
            return processed;
        },
        int32_t(0));
}

namespace {

// Forwards each generated note unchanged to the plug-in's own PerformGeneratedNote.
class PluginNoteSink final : public MArpNoteSink {
public:
    explicit PluginNoteSink(MAudioEffectPluginToAudioPluginAdapter& plugin) : fPlugin(plugin) {}
    void PerformGeneratedNote(MMIDINoteEvent& event) override { fPlugin.PerformGeneratedNote(event); }

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
};

}  // namespace

int32_t ProcessArp(MArp& arp, MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t samples) noexcept
{
    // The transport is rebuilt from the plug-in's fields on every call, so tempo and position
    // changes take effect at the next block.
    MArpTransport transport;
    transport.tempo = plugin.tempo;
    transport.sampleRate = plugin.processingSampleRate;
    transport.playing = plugin.playing != 0;
    transport.musicalPosition = plugin.musicalPosition;
    PluginNoteSink sink(plugin);
    return ProcessArpSteps(arp, transport, samples, sink);
}
