// The bank and target operations of the multiparameter editor on a real
// plug-in: moving, sorting, reversing, capturing and selecting banks, and
// deleting targets, with the banks beyond BankCount left alone.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "core/MException.h"
#include "modulation/editors/MMultiParameterBanks.h"
#include "tests/modulation/editors/MultiParameterEditorTestSupport.h"

namespace {

using multiparameter_test::MultiParameterTest;
using BanksFloats = std::vector<float>;

// Each value starts equal to its slot, so the array after a move shows where each original slot
// went. For example, moving 2 to 5 takes value 2 out, shifts 3, 4 and 5 down one slot and drops 2
// into slot 5.
TEST(MultiParameterBankValues, MoveOneValueInsideTheArray)
{
    struct Case {
        const char* what;
        int32_t from, to;
        // Entry i is the original slot whose value should sit in slot i after the move.
        std::vector<int> firstSeven; // a0 .. a6 after the move, by original slot
        // The slot the moved value should reach once both ends are clamped into 0 .. 32.
        int32_t movedTo;
    };
    const Case cases[] = {
        {"forward", 2, 5, {0, 1, 3, 4, 5, 2, 6}, 5},
        {"backward", 5, 2, {0, 1, 5, 2, 3, 4, 6}, 2},
        {"in place", 3, 3, {0, 1, 2, 3, 4, 5, 6}, 3},
        {"a negative source is slot 0", -4, 2, {1, 2, 0, 3, 4, 5, 6}, 2},
        {"a target above 32 is slot 32", 1, 99, {0, 2, 3, 4, 5, 6, 7}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // There are 33 slots, 0 .. 32, so an out-of-range index clamps either to the first slot or
        // to slot 32.
        float values[33];
        std::iota(values, values + 33, 0.0f);
        MoveBankValue(values, c.from, c.to);
        for (size_t i = 0; i < c.firstSeven.size(); ++i)
            EXPECT_EQ(values[i], static_cast<float>(c.firstSeven[i])) << i;
        // The moved value is its source slot clamped into range. For example, a source of -4
        // carries value 0 and a source of 1 carries value 1.
        EXPECT_EQ(values[c.movedTo], static_cast<float>(std::clamp(c.from, 0, 32)));
        float sum = 0;
        for (float v : values)
            sum += v;
        // The sum 0 + 1 + ... + 32 is 528, so any lost or doubled value changes it.
        EXPECT_EQ(sum, 528.0f) << "no value lost or doubled";
    }
}

// The record with key 0.1 starts in the middle and carries value 1.0. It must end up first, still
// holding that value.
TEST(MultiParameterBankValues, RecordsSortAscendingByKey)
{
    std::vector<MBankRecord> records(3);
    const float keys[] = {0.3f, 0.1f, 0.2f};
    for (int i = 0; i < 3; ++i) {
        records[static_cast<size_t>(i)].key = keys[i];
        records[static_cast<size_t>(i)].values = {static_cast<float>(i)};
    }
    SortBankRecords(records);
    EXPECT_EQ(records[0].key, 0.1f);
    EXPECT_EQ(records[1].key, 0.2f);
    EXPECT_EQ(records[2].key, 0.3f);
    EXPECT_EQ(records[0].values[0], 1.0f) << "the values travel with their key";
}

using MultiParameterBankOperations = MultiParameterTest;

// Moving bank 0 into slot 2 of four shifts banks 1 and 2 down, and every target gets the same
// reordering. Slot 2 of banks 0 .. 3 selects 2 / (4 - 1). Drive then takes the value now in that
// slot, 0.1.
TEST_F(MultiParameterBankOperations, MovingBankOneOfFourToThreeInEveryTarget)
{
    MMultiParameter& multi =
        MakeBanks(4, {"Drive", "Mix"}, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.6f, 0.7f, 0.8f, 0.9f}});
    ASSERT_TRUE(MoveBank(multi, 0, 2));
    EXPECT_EQ(Banks(0), (BanksFloats{0.2f, 0.3f, 0.1f, 0.4f})) << "banks 2, 3, 1, 4";
    EXPECT_EQ(Banks(1), (BanksFloats{0.7f, 0.8f, 0.6f, 0.9f}));
    EXPECT_NEAR(multi.GetValue(), 2.0 / 3.0, 1e-12) << "the moved bank is selected";
    EXPECT_NEAR(plugin->GetParameter(IndexOf(*plugin, "Drive")), 0.1, 1e-6) << "and applied";
}

// Any end outside 0 .. BankCount - 1 (here 0 .. 3) must return false. Slot 4 counts as outside
// even though the array has 33 slots.
TEST_F(MultiParameterBankOperations, MovesOutsideTheBanksInUseChangeNothing)
{
    struct Case {
        int32_t from, to;
    };
    const Case cases[] = {{0, 4}, {0, 32}, {0, 100}, {0, -1}, {4, 0}, {-1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        MMultiParameter& multi = MakeBanks(4, {"Drive"}, {{0.1f, 0.2f, 0.3f, 0.4f}});
        // A value between bank positions shows that a refused move neither snaps nor clamps the
        // selection.
        multi.valueRecord.StoreValue(0.25);
        EXPECT_FALSE(MoveBank(multi, c.from, c.to));
        // Six slots are read, so the two 0.9 slots past BankCount are checked to stay untouched as
        // well.
        EXPECT_EQ(Banks(0, 6), (BanksFloats{0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.9f}));
        EXPECT_EQ(multi.GetValue(), 0.25) << "the value never leaves 0 .. 1";
    }
}

// With five banks, slot k selects k / (5 - 1). The case k = 2 moves bank 2 onto itself and must
// still succeed.
TEST_F(MultiParameterBankOperations, AMoveWithFiveBanksSelectsKOverFour)
{
    for (int32_t k = 0; k < 5; ++k) {
        MMultiParameter& multi = MakeBanks(5, {"Drive"}, {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}});
        ASSERT_TRUE(MoveBank(multi, 4 - k, k));
        EXPECT_DOUBLE_EQ(multi.GetValue(), k / 4.0);
    }
}

// The two targets start as 0.8, 0.2, 0.5 and 0.3, 0.4, 0.6. Sorting up by target 0 gives bank
// order 1, 2, 0, so target 1 reads 0.4, 0.6, 0.3. Sorting by target 1 finds it already ascending,
// so nothing moves.
TEST_F(MultiParameterBankOperations, SortUpDownAndReverseKeepBanksTogether)
{
    struct Case {
        const char* what;
        int32_t bankCount;
        int32_t operation; // 0 up by target 0, 1 down by target 0, 2 reverse, 3 up by target 1
        BanksFloats first, second;
    };
    const Case cases[] = {
        {"up", 3, 0, {0.2f, 0.5f, 0.8f}, {0.4f, 0.6f, 0.3f}},
        {"down", 3, 1, {0.8f, 0.5f, 0.2f}, {0.3f, 0.6f, 0.4f}},
        {"reverse of three keeps the middle", 3, 2, {0.5f, 0.2f, 0.8f}, {0.6f, 0.4f, 0.3f}},
        {"up by the second target", 3, 3, {0.8f, 0.2f, 0.5f}, {0.3f, 0.4f, 0.6f}},
        {"reverse of two swaps them", 2, 2, {0.2f, 0.8f}, {0.4f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MMultiParameter& multi = MakeBanks(c.bankCount, {"Drive", "Mix"}, {{0.8f, 0.2f, 0.5f}, {0.3f, 0.4f, 0.6f}});
        // With two banks the third supplied value lies past BankCount. Setting it to 0.9 lets the
        // loop below check it like every other unused slot.
        if (c.bankCount == 2) {
            multi.targets[0].banks[2] = 0.9f;
            multi.targets[1].banks[2] = 0.9f;
        }
        switch (c.operation) {
        case 0: SortBanks(multi, 0, false); break;
        case 1: SortBanks(multi, 0, true); break;
        case 2: ReverseBanks(multi); break;
        default: SortBanks(multi, 1, false); break;
        }
        EXPECT_EQ(Banks(0), c.first);
        EXPECT_EQ(Banks(1), c.second);
        // Slots from BankCount up to 32 are expected at 0.9, the value the fixture leaves there,
        // after every operation.
        for (int32_t t = 0; t < 2; ++t)
            for (int32_t b = c.bankCount; b < 33; ++b)
                ASSERT_EQ(multi.targets[t].banks[b], 0.9f) << "bank " << b << " beyond BankCount stays";
    }
}

// Capture copies the live parameter values, 0.25 and 0.75, into bank 3 of each target and leaves
// the other banks in use alone.
TEST_F(MultiParameterBankOperations, CaptureTakesTheParametersIntoOneBankInUse)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.1f, 0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.1f}});
    plugin->SetParameter(IndexOf(*plugin, "Drive"), 1, 0.25);
    plugin->SetParameter(IndexOf(*plugin, "Mix"), 1, 0.75);
    CaptureBank(multi, 3);
    EXPECT_EQ(Banks(0), (BanksFloats{0.1f, 0.1f, 0.1f, 0.25f}));
    EXPECT_EQ(Banks(1), (BanksFloats{0.1f, 0.1f, 0.1f, 0.75f}));
    // Banks 4 and 32 lie past the four in use, and -1 and 33 lie past the array. All must throw
    // without writing. Clamping reads the slot each would hit: -1 reads slot 0 (still 0.1), and 33
    // reads slot 32 (still 0.9).
    for (int32_t bank : {4, 32, -1, 33}) {
        EXPECT_THROW(CaptureBank(multi, bank), MException) << bank;
        EXPECT_EQ(multi.targets[0].banks[std::clamp(bank, 0, 32)], bank < 0 ? 0.1f : 0.9f) << bank;
    }
}

// Selecting bank b of four sets the value to b / 3 and applies that bank's value to Drive. Bank 4
// is refused, which leaves 0.5 and the Drive value of 0.0 as they were.
TEST_F(MultiParameterBankOperations, SelectingTheEndBanksSetsZeroAndOne)
{
    struct Case {
        int32_t bank;
        double value;
        double drive;
        bool selected;
    };
    const Case cases[] = {{0, 0.0, 0.1, true}, {3, 1.0, 0.4, true}, {1, 1.0 / 3, 0.2, true}, {4, 0.5, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        MMultiParameter& multi = MakeBanks(4, {"Drive"}, {{0.1f, 0.2f, 0.3f, 0.4f}});
        multi.valueRecord.StoreValue(0.5);
        plugin->SetParameter(IndexOf(*plugin, "Drive"), 1, 0.0);
        EXPECT_EQ(SelectBank(multi, c.bank), c.selected);
        EXPECT_NEAR(multi.GetValue(), c.value, 1e-12);
        EXPECT_NEAR(plugin->GetParameter(IndexOf(*plugin, "Drive")), c.drive, 1e-6);
    }
}

// EditorBankCount only reports the count; NormalizeBankCount writes it back. Counts below 2 rise
// to 2, counts above 32 drop to 32, and counts in between are kept.
TEST_F(MultiParameterBankOperations, StoredBankCountsComeIntoTheEditorsRange)
{
    struct Case {
        int32_t stored, editor;
    };
    const Case cases[] = {{1, 2}, {2, 2}, {17, 17}, {32, 32}, {33, 32}};
    for (const Case& c : cases) {
        Multi().SetBankCount(c.stored);
        EXPECT_EQ(EditorBankCount(Multi()), c.editor) << c.stored;
        NormalizeBankCount(Multi());
        EXPECT_EQ(Multi().GetBankCount(), c.editor) << c.stored;
    }
}

// Deleting target 0 copies the second target's parameter, banks, range mode and invert flag into
// the first object rather than removing that object.
TEST_F(MultiParameterBankOperations, DeletingTheFirstOfTwoTargetsKeepsItsObject)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix"}, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.6f, 0.7f, 0.8f, 0.9f}});
    MMultiParameterParameter* first = &multi.FirstTarget();
    multi.targets[1].rangeMode = RangeUpOnly;
    multi.targets[1].invert = true;
    DeleteTarget(multi, 0);
    ASSERT_EQ(multi.targets.GetCount(), 1);
    EXPECT_EQ(&multi.FirstTarget(), first) << "host parameters point into the first object";
    EXPECT_EQ(first->parameterIndex, IndexOf(*plugin, "Mix"));
    EXPECT_EQ(Banks(0), (BanksFloats{0.6f, 0.7f, 0.8f, 0.9f}));
    EXPECT_EQ(first->rangeMode, static_cast<uint32_t>(RangeUpOnly));
    EXPECT_TRUE(first->invert);
    // Deleting the only remaining target leaves it in place.
    DeleteTarget(multi, 0);
    EXPECT_EQ(multi.targets.GetCount(), 1) << "the last target stays";
}

// Row 3 of three is past the end and throws with the list unchanged. Deleting the last row, Gain,
// keeps the order of the others.
TEST_F(MultiParameterBankOperations, DeletingARowBeyondTheListThrows)
{
    MMultiParameter& multi = MakeBanks(4, {"Drive", "Mix", "Gain"}, {{0.1f}, {0.2f}, {0.3f}});
    EXPECT_THROW(DeleteTarget(multi, 3), MException);
    EXPECT_EQ(multi.targets.GetCount(), 3);
    DeleteTarget(multi, 2);
    ASSERT_EQ(multi.targets.GetCount(), 2);
    EXPECT_EQ(multi.targets[1].parameterIndex, IndexOf(*plugin, "Mix"));
}

// Each pair of target and record sends its own value. For example, row 2, record 1 sends 0.125 +
// 0.125 + 0.015625 = 0.265625, so a value found can only come from this send.
TEST_F(MultiParameterBankOperations, TargetValuesReachTheHostOnlyForTheFirstFourTargets)
{
    MMultiParameter& multi =
        MakeBanks(4, {"Drive", "Mix", "Gain", "Cutoff", "Hidden"}, {{0.5f}, {0.5f}, {0.5f}, {0.5f}, {0.5f}});
    for (int32_t row = 0; row < 5; ++row) {
        for (int32_t which = 0; which < 3; ++which) {
            SCOPED_TRACE(testing::Message() << "target " << row << " value " << which);
            MModulationTarget& target = multi.targets[row];
            MPluginParameterInfo& record =
                which == 0 ? target.valueRecord : which == 1 ? target.maxValueRecord : target.rangeRecord;
            const double sent = 0.125 + 0.0625 * row + 0.015625 * which;
            record.StoreValue(sent);
            // Clearing first leaves only the automation caused by this one send.
            adapter.automation.clear();
            SendTargetValueAutomation(multi, row, which);
            bool found = false;
            for (const auto& automation : adapter.automation)
                found = found || std::fabs(automation.value - sent) < 1e-12;
            // Targets 0 to 3 must reach the host; target 4 must send nothing at all.
            EXPECT_EQ(found, row <= 3);
            if (row > 3) {
                EXPECT_TRUE(adapter.automation.empty());
            }
        }
    }
}

}  // namespace
