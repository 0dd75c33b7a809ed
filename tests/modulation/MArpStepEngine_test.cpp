/*
 * Tests ProcessArpSteps, which advances an MArp through one block of samples using a transport and
 * sends each generated note-on and note-off to a sink. RecordingSink keeps every event in order,
 * so tests can compare pitches, sample offsets and velocities. The fixture sets 4 steps per beat
 * at 120 bpm and 48 kHz, so one step is kStep samples. It also puts the arp in the state
 * InitProcessing leaves. Notes go in through ProcessNote first, and then blocks run through
 * ProcessArpSteps. Restart returns to the set-up state between table cases.
 */
#include "modulation/MArpStepEngine.h"

#include "core/MRandom.h"
#include "dsp/MMIDIProcessor.h"
#include "modulation/MArp.h"
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// One captured event. offset is the sample offset within the block that produced it.
struct Note {
    int32_t offset;
    int32_t note;
    bool on;
    double velocity;
    double position;
};

class RecordingSink final : public MArpNoteSink {
public:
    // Events are stored in arrival order, so a note-on and its note-off sit at adjacent indices
    // when both fall in one block.
    void PerformGeneratedNote(MMIDINoteEvent& event) override
    {
        notes.push_back({event.sampleOffset, event.note, event.kind == MMIDINoteEvent::kNoteOn, event.velocity,
                         event.position});
    }
    // Drops the note-offs, leaving the sequence of pitches played.
    std::vector<int32_t> OnPitches() const
    {
        std::vector<int32_t> out;
        for (const Note& n : notes) {
            if (n.on)
                out.push_back(n.note);
        }
        return out;
    }
    std::vector<Note> notes;
};

// 48 kHz at 120 bpm: 24000 samples per beat; rate 4 plays 4 steps per beat,
// so one step is 6000 samples.
constexpr double kRate = 48000;
constexpr int32_t kStep = 6000;

class ArpStepFixture : public ::testing::Test {
protected:
    // arp takes plugin in its constructor. plugin is declared before arp, so it is built first;
    // swapping the two members would hand arp an unbuilt plugin.
    ArpStepFixture() : arp(plugin)
    {
        // A fixed seed keeps any random draws the same on every run.
        MRandom::SetSeeds(12345, 1);
        arp.running = 1;
        arp.records[ArpRate].integer.value = 4;
        arp.records[ArpSteps].integer.value = 8;
        arp.records[ArpOctaves].integer.value = 1;
        arp.records[ArpSequenceLength].integer.value = 32;
        // A note length of 1 and a shuffle of 0 give full-length notes on the plain grid.
        arp.records[ArpNoteLength].value = 1.0;
        arp.records[ArpShuffle].value = 0.0;
        // The state InitProcessing leaves.
        arp.position = -10.0;
        arp.nextStepTime = -10.0;
        std::fill(arp.counters, arp.counters + 6, 0);
        arp.currentStep = 0;
        ClearRows();
        transport.tempo = 120;
        transport.sampleRate = kRate;
    }

    void ClearRows() { std::memset(arp.matrix, 0, sizeof(arp.matrix)); }
    // Between table cases: nothing held or heard, the state after a set-up,
    // and only `row` set in the note matrix.
    void Restart(int32_t row)
    {
        sink.notes.clear();
        // One count for each of the 128 MIDI notes.
        std::fill(arp.heldCount, arp.heldCount + 128, 0);
        std::fill(arp.counters, arp.counters + 6, 0);
        arp.currentStep = 0;
        arp.position = arp.nextStepTime = -10.0;
        ClearRows();
        SetRow(row);
    }
    // The row on every step.
    void SetRow(int32_t row)
    {
        for (int32_t step = 0; step < MArp::kSteps; ++step)
            arp.matrix[row * MArp::kSteps + step] = 1;
    }
    // Each note is sent as its own note-on, with a default velocity of 1.
    void Hold(std::initializer_list<int32_t> notes, double velocity = 1.0)
    {
        for (int32_t note : notes) {
            MMIDINoteEvent event;
            event.note = static_cast<uint8_t>(note);
            event.kind = MMIDINoteEvent::kNoteOn;
            event.velocity = velocity;
            arp.ProcessNote(event, true);
        }
    }
    // n blocks of one step each.
    void RunSteps(int32_t steps)
    {
        // Each block is exactly one step long, so each call reaches one step.
        for (int32_t i = 0; i < steps; ++i)
            ProcessArpSteps(arp, transport, kStep, sink);
    }

    MAudioPlugin plugin;
    MArp arp;
    MArpTransport transport;
    RecordingSink sink;
};

// expected lists the note-on pitches in the order they play.
struct RowCase {
    const char* what;
    int32_t row;
    std::vector<int32_t> held;
    int32_t octaves;
    int32_t sequenceLength;
    std::vector<int32_t> expected;
};

TEST_F(ArpStepFixture, EachRowPlaysItsPatternStepByStep)
{
    // For example, Up over two octaves with 60 and 64 plays 60, 64, then 72 and 76 an octave
    // higher, then wraps to 60. Semitone row 0 adds 12, so 48 becomes 60, and row 5 adds 7, so 48
    // becomes 55.
    const RowCase cases[] = {
        {"Up", ArpRowUp, {60, 64, 67}, 1, 32, {60, 64, 67, 60}},
        {"Up over two octaves", ArpRowUp, {60, 64}, 2, 32, {60, 64, 72, 76, 60}},
        {"Up cut by the sequence length", ArpRowUp, {60, 64, 67}, 1, 2, {60, 64, 60, 64}},
        {"Down over two octaves", ArpRowDown, {60, 64, 67}, 2, 32, {79, 76, 72, 67, 64, 60, 79}},
        {"Up by 2", ArpRowUpBy2, {60, 62, 64, 65}, 1, 32, {60, 64, 62, 65, 60, 64}},
        {"Down by 2", ArpRowDownBy2, {60, 62, 64, 65}, 1, 32, {65, 62, 64, 60, 65}},
        {"Up/down", ArpRowUpDown, {60, 64, 67}, 1, 32, {60, 64, 67, 64, 60, 64}},
        {"Up/down 2", ArpRowUpDown2, {60, 64, 67}, 1, 32, {60, 64, 67, 67, 64, 60, 60}},
        {"+12 semitones", 0, {48}, 1, 32, {60, 60}},
        {"+7 semitones", 5, {48}, 1, 32, {55}},
        {"A is the lowest note", ArpRowA, {48, 52}, 1, 32, {48}},
        {"B", ArpRowA + 1, {48, 52}, 1, 32, {52}},
        {"C wraps over two notes", ArpRowA + 2, {48, 52}, 1, 32, {48}},
        {"All", ArpRowAll, {48, 52, 55}, 1, 32, {48, 52, 55, 48, 52, 55}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.row);
        arp.records[ArpOctaves].integer.value = c.octaves;
        arp.records[ArpSequenceLength].integer.value = c.sequenceLength;
        for (int32_t note : c.held)
            Hold({note});
        // The All row plays every held note on one step, so three held notes with six expected
        // pitches run two steps.
        const int32_t perStep = c.row == ArpRowAll ? static_cast<int32_t>(c.held.size()) : 1;
        RunSteps(static_cast<int32_t>(c.expected.size()) / perStep);
        EXPECT_EQ(sink.OnPitches(), c.expected);
    }
}

TEST_F(ArpStepFixture, NotesFallOnTheGridWithTheirLengths)
{
    struct Case {
        const char* what;
        double noteLength;
        int32_t lengthRow; // -1: none set
        // Samples from each note-on to its note-off.
        int32_t offDelay;
    };
    const Case cases[] = {
        // (6000 x 1 x length) - 2 samples.
        {"full length", 1.0, 0, 5998},
        {"half length", 0.5, 0, 2998},
        {"length row 2 (50 %)", 1.0, 2, 2998},
        {"no length row: the floor of one sample", 1.0, -1, 1},
        {"note length 0: one sample", 0.0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(ArpRowUp);
        // The length matrix is cleared in every case, so with lengthRow at -1 no row is set.
        std::memset(arp.lengthMatrix, 0, sizeof(arp.lengthMatrix));
        if (c.lengthRow >= 0) {
            for (int32_t step = 0; step < MArp::kSteps; ++step)
                arp.lengthMatrix[c.lengthRow * MArp::kSteps + step] = 1;
        }
        arp.records[ArpNoteLength].value = c.noteLength;
        Hold({60});
        // One block of three steps: on/off pairs at 0, 6000 and 12000.
        ProcessArpSteps(arp, transport, 3 * kStep, sink);
        // Each of the three steps yields a note-on and its note-off within the block.
        ASSERT_EQ(sink.notes.size(), 6u);
        for (int32_t i = 0; i < 3; ++i) {
            const Note& on = sink.notes[2 * i];
            const Note& off = sink.notes[2 * i + 1];
            EXPECT_TRUE(on.on);
            EXPECT_FALSE(off.on);
            EXPECT_EQ(on.offset, i * kStep);
            EXPECT_EQ(off.offset - on.offset, c.offDelay);
            EXPECT_EQ(off.note, on.note);
        }
    }
}

TEST_F(ArpStepFixture, ShuffleDelaysOddStepsByAThird)
{
    SetRow(ArpRowUp);
    // With shuffle at 1, odd steps start kStep / 3 = 2000 samples late, and even steps stay on the
    // grid.
    arp.records[ArpShuffle].value = 1.0;
    Hold({60});
    ProcessArpSteps(arp, transport, 4 * kStep, sink);
    std::vector<int32_t> onsets;
    for (const Note& n : sink.notes) {
        if (n.on)
            onsets.push_back(n.offset);
    }
    EXPECT_EQ(onsets, (std::vector<int32_t>{0, kStep + kStep / 3, 2 * kStep, 3 * kStep + kStep / 3}));
    // ArpShuffleSteps gives the delay in steps: 2 maps to half a step and 0 to none.
    EXPECT_DOUBLE_EQ(ArpShuffleSteps(2.0), 0.5);
    EXPECT_DOUBLE_EQ(ArpShuffleSteps(0.0), 0.0);
}

TEST_F(ArpStepFixture, PlayingHostPositionPlacesTheFirstStep)
{
    struct Case {
        double hostPosition;
        int32_t firstOffset;
    };
    // 4 steps per beat: 1.375 beats waits for the step at 1.5; 1.26 beats is
    // 0.04 step after the step at 1.25, which still plays at once.
    const Case cases[] = {{1.375, 3000}, {1.26, 0}, {2.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostPosition);
        Restart(ArpRowUp);
        Hold({60});
        transport.playing = true;
        transport.musicalPosition = c.hostPosition;
        // At 1.375 beats the next step is at 1.5, which is 0.125 beat × 24000 = 3000 samples into
        // the block.
        ProcessArpSteps(arp, transport, kStep, sink);
        ASSERT_FALSE(sink.notes.empty());
        EXPECT_EQ(sink.notes.front().offset, c.firstOffset);
    }
}

TEST_F(ArpStepFixture, VelocityOctaveAndSilence)
{
    SetRow(ArpRowUp);
    std::memset(arp.velocityMatrix, 0, sizeof(arp.velocityMatrix));
    std::memset(arp.octaveMatrix, 0, sizeof(arp.octaveMatrix));
    // The held velocity of 0.8 at 50 % gives 0.4 on step 0.
    arp.velocityMatrix[2 * MArp::kSteps + 0] = 1; // 50 %
    // On step 0, +2 octaves turns 60 into 84, and on step 1, -2 octaves turns it into 36.
    arp.octaveMatrix[0 * MArp::kSteps + 0] = 1;   // +2 octaves
    arp.octaveMatrix[4 * MArp::kSteps + 1] = 1;   // -2 octaves
    arp.ignoreVelocity = false;
    Hold({60}, 0.8);
    RunSteps(2);
    ASSERT_EQ(sink.notes.size(), 4u);
    EXPECT_EQ(sink.notes[0].note, 84);
    EXPECT_DOUBLE_EQ(sink.notes[0].velocity, 0.4);
    EXPECT_DOUBLE_EQ(sink.notes[1].velocity, 0.4); // the note-off carries it too
    EXPECT_EQ(sink.notes[2].note, 36);
    // Step 1 has no velocity row set, so its note plays at velocity 0.
    EXPECT_DOUBLE_EQ(sink.notes[2].velocity, 0.0); // no velocity row

    // An octave shift that leaves the MIDI range plays nothing.
    sink.notes.clear();
    std::memset(arp.octaveMatrix, 0, sizeof(arp.octaveMatrix)); // no row: -3 octaves
    // Clearing the counts releases 60, leaving only 20 held.
    std::fill(arp.heldCount, arp.heldCount + 128, 0);
    // Three octaves down from 20 is below 0, so no step sounds.
    Hold({20});
    RunSteps(2);
    EXPECT_TRUE(sink.notes.empty());
}

TEST_F(ArpStepFixture, WithoutHeldNotesStepsAdvanceSilently)
{
    SetRow(ArpRowUp);
    // Steps still count without held notes, and nextStepTime moves 0.25 beat per step.
    RunSteps(3);
    EXPECT_TRUE(sink.notes.empty());
    EXPECT_EQ(arp.currentStep, 3);
    EXPECT_DOUBLE_EQ(arp.nextStepTime, -10.0 + 3 * 0.25);

    // A stray note-off holds nothing; the note-on after it plays.
    MMIDINoteEvent off;
    off.note = 60;
    off.kind = MMIDINoteEvent::kNoteOff;
    // A note-off with nothing held is sent on its own.
    arp.ProcessNote(off, true);
    EXPECT_EQ(arp.heldCount[60], 0);
    RunSteps(1);
    EXPECT_TRUE(sink.notes.empty());
    Hold({60});
    RunSteps(1);
    EXPECT_EQ(sink.OnPitches(), std::vector<int32_t>{60});
}

TEST_F(ArpStepFixture, OneStepPatternAlwaysUsesColumnZero)
{
    // Column 0 has row A and column 1 has row B, but with Steps at 1 only column 0 is read, so B
    // never plays.
    arp.matrix[ArpRowA * MArp::kSteps + 0] = 1;
    arp.matrix[(ArpRowA + 1) * MArp::kSteps + 1] = 1;
    arp.records[ArpSteps].integer.value = 1;
    Hold({48, 52});
    RunSteps(3);
    EXPECT_EQ(sink.OnPitches(), (std::vector<int32_t>{48, 48, 48}));
}

TEST_F(ArpStepFixture, ShortBlocksOnlyAdvanceThePosition)
{
    SetRow(ArpRowUp);
    Hold({60});
    // The return value counts the steps the block reached: here one, the step at offset 0.
    EXPECT_EQ(ProcessArpSteps(arp, transport, kStep / 2, sink), 1); // the step at 0
    sink.notes.clear();
    const double before = arp.position;
    // The second half-step block reaches no step, so it only moves the position by 0.125 beat,
    // which is 3000 samples.
    EXPECT_EQ(ProcessArpSteps(arp, transport, kStep / 2, sink), 0);
    EXPECT_TRUE(sink.notes.empty());
    EXPECT_DOUBLE_EQ(arp.position, before + 0.125);
    // The third block starts exactly on the step at 0.25 beat, so it plays at offset 0.
    EXPECT_EQ(ProcessArpSteps(arp, transport, kStep / 2, sink), 1);
    ASSERT_FALSE(sink.notes.empty());
    EXPECT_EQ(sink.notes.front().offset, 0);
}

}  // namespace
