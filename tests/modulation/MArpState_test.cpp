/*
 * Tests for how MArp keeps its state: storing and loading settings and matrices as XML, clamping
 * loaded numbers, checking matrix sizes, seeded randomisation, presets and held-note counts. The
 * fixture builds a plugin with the arpeggiator enabled and keeps a pointer to its MArp. Store and
 * Load both go through MArp::Store with an XMLStoreContext. Written collects what that call
 * writes, and ReadFrom hands it parsed text, so one method serves both directions. RowsSet counts
 * the set cells in one column of a row-major matrix that has kSteps cells per row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MRandom.h"
#include "modulation/MArp.h"
#include "tests/modulation/EngineTestSupport.h"

namespace {

using engine_test::ReadFrom;
using engine_test::Written;

class ArpState : public engine_test::EngineTest {
protected:
    // The base SetUp runs first so that Make has the engine support ready. A fatal failure in
    // ASSERT_NE skips the test body, so the tests below can dereference arp without checking it.
    void SetUp() override
    {
        EngineTest::SetUp();
        MModulationEngineConfiguration configuration;
        configuration.arpeggiator = true;
        plugin = Make(configuration);
        arp = EngineOf(*plugin).arp.get();
        ASSERT_NE(arp, nullptr);
    }
    // Returns the serialised text, so two calls can compare whole states as strings.
    std::string Store(MArp& a, bool storeEnabled)
    {
        return Written([&](XMLStoreContext& context) { a.Store(context, storeEnabled); });
    }
    // The same Store call reads here, because ReadFrom supplies a context built from the parsed
    // text.
    void Load(MArp& a, const std::string& text, bool storeEnabled)
    {
        ReadFrom(text, [&](XMLStoreContext& context) { a.Store(context, storeEnabled); });
    }
    // Cell (row, step) sits at row * kSteps + step. Cells hold 0 or 1, so the sum is the number of
    // rows set in that column.
    static int32_t RowsSet(const uint8_t* matrix, int32_t rows, int32_t step)
    {
        int32_t count = 0;
        for (int32_t row = 0; row < rows; ++row)
            count += matrix[row * MArp::kSteps + step];
        return count;
    }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    // Points into the engine that plugin owns, so it stays valid only while plugin lives.
    MArp* arp = nullptr;
};

TEST_F(ArpState, RoundTripKeepsSettingsAndMatrices)
{
    // Seeding before Randomize makes the stored matrices differ from their defaults, and the same
    // on every run.
    MRandom::SetSeeds(12345, 1);
    arp->Randomize();
    arp->records[ArpEnabled].onOff.value = 1;
    arp->records[ArpSteps].integer.value = 12;
    arp->records[ArpRate].integer.value = 7;
    arp->records[ArpOctaves].integer.value = 3;
    arp->records[ArpNoteLength].StoreValue(0.5);
    arp->records[ArpShuffle].StoreValue(1.25);
    arp->records[ArpSequenceLength].integer.value = 5;
    arp->monophonic = true;
    arp->ignoreVelocity = false;
    const std::string text = Store(*arp, true);

    // A fresh MArp on the same plugin proves the state comes from the text and not from shared
    // memory.
    MArp copy(*plugin);
    Load(copy, text, true);
    // Storing the loaded copy must give back the same text, byte for byte.
    EXPECT_EQ(Store(copy, true), text);
    // With storeEnabled set, the stored Enabled switch reaches running.
    EXPECT_EQ(copy.running, 1);
    EXPECT_EQ(copy.IntegerValue(ArpSteps), 12);
    EXPECT_EQ(copy.IntegerValue(ArpRate), 7);
    EXPECT_EQ(copy.IntegerValue(ArpOctaves), 3);
    EXPECT_DOUBLE_EQ(copy.FloatValue(ArpNoteLength), 0.5);
    EXPECT_DOUBLE_EQ(copy.FloatValue(ArpShuffle), 1.25);
    EXPECT_EQ(copy.IntegerValue(ArpSequenceLength), 5);
    EXPECT_TRUE(copy.monophonic);
    EXPECT_FALSE(copy.ignoreVelocity);
    EXPECT_EQ(std::memcmp(copy.matrix, arp->matrix, sizeof copy.matrix), 0);
    EXPECT_EQ(std::memcmp(copy.octaveMatrix, arp->octaveMatrix, sizeof copy.octaveMatrix), 0);
    EXPECT_EQ(std::memcmp(copy.velocityMatrix, arp->velocityMatrix, sizeof copy.velocityMatrix), 0);
    EXPECT_EQ(std::memcmp(copy.lengthMatrix, arp->lengthMatrix, sizeof copy.lengthMatrix), 0);
    EXPECT_EQ(std::memcmp(copy.probabilityMatrix, arp->probabilityMatrix, sizeof copy.probabilityMatrix), 0);
}

TEST_F(ArpState, StoredNumbersAreClamped)
{
    struct Case {
        const char* attribute;
        MArpRecord record;
        double expected;
    };
    // Each case holds one attribute and the value expected after clamping. For example, Steps 40
    // becomes 32, Steps 0 becomes 1, and a NaN note length becomes 0.
    const Case cases[] = {
        {"Steps=\"40\"", ArpSteps, 32},          {"Steps=\"0\"", ArpSteps, 1},
        {"Rate=\"-1\"", ArpRate, 0},             {"Rate=\"12\"", ArpRate, 9},
        {"Octaves=\"9\"", ArpOctaves, 5},        {"SequenceLength=\"0\"", ArpSequenceLength, 1},
        {"Shuffle=\"3\"", ArpShuffle, 2},        {"NoteLength=\"-1\"", ArpNoteLength, 0},
        {"NoteLength=\"nan\"", ArpNoteLength, 0},
    };
    for (const Case& c : cases) {
        Load(*arp, std::string("<Arp ") + c.attribute + "/>", true);
        // Integer records are read through IntegerValue, and all others through FloatValue.
        const double value = arp->records[c.record].kind == MPluginParameterInfo::KindInteger
                                 ? arp->IntegerValue(c.record)
                                 : arp->FloatValue(c.record);
        EXPECT_EQ(value, c.expected) << c.attribute;
        // The raw stored field is checked too, which shows the clamp happens at load and not only
        // when read.
        EXPECT_EQ(arp->records[c.record].kind == MPluginParameterInfo::KindInteger
                      ? arp->records[c.record].integer.value
                      : arp->records[c.record].value,
                  c.expected)
            << c.attribute;
    }
}

// A matrix of the wrong size reads as its default; the note matrix takes
// any data.
TEST_F(ArpState, MatricesOfTheWrongSizeReadAsTheirDefault)
{
    // Builds an Arp element with one child whose binary text is `bytes` copies of `fill`.
    auto matrixElement = [](const char* name, int32_t bytes, uint8_t fill) {
        MXMLItem arpItem;
        arpItem.name = "Arp";
        std::string data(static_cast<size_t>(bytes), static_cast<char>(fill));
        arpItem.AddSubItem(name)->WriteBinaryTextFromBuffer(data.data(), bytes, true);
        return engine_test::XMLText(arpItem);
    };
    // Clearing first means a passing check can only come from the default that the load restores.
    std::memset(arp->octaveMatrix, 0, sizeof arp->octaveMatrix);
    // 100 bytes is the wrong size, so the default is used: row 2 set on every step.
    Load(*arp, matrixElement("OctaveMatrix", 100, 1), true);
    for (int32_t step = 0; step < MArp::kSteps; ++step) {
        EXPECT_EQ(RowsSet(arp->octaveMatrix, MArp::kOctaveRows, step), 1);
        EXPECT_EQ(arp->octaveMatrix[2 * MArp::kSteps + step], 1);
    }
    // 129 bytes is rejected as well, leaving one velocity row per step.
    Load(*arp, matrixElement("VelocityMatrix", 129, 1), true);
    EXPECT_EQ(RowsSet(arp->velocityMatrix, MArp::kFactorRows, 7), 1);
    // 128 bytes is accepted, and every byte of 7 reads as a set cell, so all rows are set at step
    // 7.
    Load(*arp, matrixElement("LengthMatrix", 128, 7), true);
    EXPECT_EQ(RowsSet(arp->lengthMatrix, MArp::kFactorRows, 7), 4); // cells hold 0 or 1
    EXPECT_EQ(arp->lengthMatrix[3 * MArp::kSteps], 1);
    // 64 bytes: rows 0 and 1 on every step, the rest cleared.
    Load(*arp, matrixElement("Matrix", 64, 1), true);
    // Steps 0 and 31 are the first and last columns.
    for (int32_t step : {0, 31}) {
        EXPECT_EQ(RowsSet(arp->matrix, MArp::kNoteRows, step), 2);
        EXPECT_EQ(arp->matrix[MArp::kSteps + step], 1);
    }
}

TEST_F(ArpState, OctaveRowsOfTheDraws)
{
    // Draws 0 to 8 map to rows: 0 gives row 4, 1 gives row 3, 2 to 6 give row 2, 7 gives row 1 and
    // 8 gives row 0.
    const int32_t expected[9] = {4, 3, 2, 2, 2, 2, 2, 1, 0};
    for (uint32_t v = 0; v < 9; ++v)
        EXPECT_EQ(MArp::OctaveRow(v), expected[v]) << v;
}

// The same seed gives the same matrices; each matrix keeps its shape.
TEST_F(ArpState, SeededRandomisationIsReproducible)
{
    // The checks run once for polyphonic and once for monophonic randomisation.
    for (bool monophonic : {false, true}) {
        arp->monophonic = monophonic;
        MRandom::SetSeeds(777, 1);
        arp->Randomize();
        // first only stores the copy of the matrices from the first draw.
        MArp first(*plugin);
        std::memcpy(first.matrix, arp->matrix, sizeof first.matrix);
        std::memcpy(first.probabilityMatrix, arp->probabilityMatrix, sizeof first.probabilityMatrix);
        // Re-seeding with the same pair must reproduce both matrices exactly.
        MRandom::SetSeeds(777, 1);
        arp->Randomize();
        EXPECT_EQ(std::memcmp(first.matrix, arp->matrix, sizeof first.matrix), 0);
        EXPECT_EQ(std::memcmp(first.probabilityMatrix, arp->probabilityMatrix, sizeof first.probabilityMatrix), 0);
        for (int32_t step = 0; step < MArp::kSteps; ++step) {
            const int32_t notes = RowsSet(arp->matrix, MArp::kNoteRows, step);
            if (monophonic)
                EXPECT_EQ(notes, 1);
            else
                EXPECT_TRUE(notes >= 1 && notes <= 4) << notes;
            // Neither "All" nor the semitone rows.
            for (int32_t row = 0; row < ArpRowA; ++row)
                EXPECT_EQ(arp->matrix[row * MArp::kSteps + step], 0);
            EXPECT_EQ(arp->matrix[ArpRowAll * MArp::kSteps + step], 0);
            // The octave, velocity and probability matrices each get exactly one row per step.
            EXPECT_EQ(RowsSet(arp->octaveMatrix, MArp::kOctaveRows, step), 1);
            EXPECT_EQ(RowsSet(arp->velocityMatrix, MArp::kFactorRows, step), 1);
            EXPECT_EQ(RowsSet(arp->probabilityMatrix, MArp::kFactorRows, step), 1);
        }
    }
    // Different seeds on two MArp instances must give different note matrices.
    MRandom::SetSeeds(778, 1);
    arp->Randomize();
    MArp other(*plugin);
    MRandom::SetSeeds(779, 1);
    other.Randomize();
    EXPECT_NE(std::memcmp(other.matrix, arp->matrix, sizeof other.matrix), 0);
}

TEST_F(ArpState, PresetLeavesTheSwitchAlone)
{
    arp->running = 1;
    arp->records[ArpEnabled].onOff.value = 1;
    // The preset asks to switch the arpeggiator off and to set Steps to 3.
    std::unique_ptr<MXMLItem> preset = engine_test::ParseXML("<Arp Enabled=\"0\" Steps=\"3\"/>");
    EXPECT_TRUE(arp->StoreLocked(*preset));
    // StoreLocked ignores Enabled, so running and the switch stay at 1, while Steps still applies.
    EXPECT_EQ(arp->running, 1);
    EXPECT_EQ(arp->records[ArpEnabled].onOff.value, 1);
    EXPECT_EQ(arp->IntegerValue(ArpSteps), 3);
}

TEST_F(ArpState, NoteCountsNeverGoBelowZero)
{
    MMIDINoteEvent off;
    off.note = 60;
    off.kind = MMIDINoteEvent::kNoteOff;
    MMIDINoteEvent on = off;
    on.kind = MMIDINoteEvent::kNoteOn;
    on.velocity = 0.75;
    arp->resynchronise = false;
    // A note-off with nothing held leaves the count at 0.
    arp->ProcessNotePerform(off);
    EXPECT_EQ(arp->heldCount[60], 0);
    // A note-on adds one to the count, asks for resynchronisation and records the note's velocity.
    arp->ProcessNotePerform(on);
    EXPECT_EQ(arp->heldCount[60], 1);
    EXPECT_TRUE(arp->resynchronise);
    EXPECT_DOUBLE_EQ(arp->velocities[60], 0.75);
    // Two note-offs after one note-on bring the count to 0, not to -1.
    arp->ProcessNotePerform(off);
    arp->ProcessNotePerform(off);
    EXPECT_EQ(arp->heldCount[60], 0);
}

}  // namespace
