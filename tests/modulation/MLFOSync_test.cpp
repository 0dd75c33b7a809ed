/*
 * Tests MLFOSync, the tempo sync of an LFO modulator whose length, type and phase settings live in
 * the modulator's records. UpdateFactor turns length and type into a cycles-per-whole-note factor.
 * ComputeRate then writes a per-sample rate from tempo and sample rate, and writes a phase only
 * when the transport has a musical position. Store reads or writes a Sync element, clamping what
 * it reads and writing only what differs from the defaults. The modulator's own Store and block
 * evaluation both reach it.
 */
#include "modulation/MLFOSync.h"

#include "io/MXMLItem.h"
#include "modulation/MLFO.h"
#include "modulation/MModulatorBlock.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginDescription.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A modulator on its own, whose records the sync points at.
struct LFOSyncFixture : ::testing::Test {
    // plugin is declared before modulator, so it is already constructed when it is passed here.
    LFOSyncFixture() : modulator(std::make_unique<MLFO>(plugin)) {}
    MLFOSync& Sync() { return modulator->sync; }
    // Writes the three settings straight into the modulator's records without applying them. The
    // factor changes only through UpdateFactor, a reading Store, a control change or a block
    // evaluation.
    void Set(int32_t length, int32_t type, double phase = MLFOSync::kDefaultPhase)
    {
        modulator->records[SyncLength].integer.value = length;
        modulator->records[SyncType].integer.value = type;
        modulator->records[SyncPhase].value = phase;
    }
    std::string Attribute(const MXMLItem& item, const char* name)
    {
        const MAttribute* attribute = item.FindAttribute(name);
        return attribute ? ToUTF8(attribute->value) : "(absent)";
    }

    MAudioPlugin plugin;
    std::unique_ptr<MLFO> modulator;
};

// The tested lengths give a factor of 2^(length - 7): 0 gives 1/128, 7 gives 1, 9 gives 4 and 14
// gives 128.
constexpr int32_t kLFOSyncQuarter = 9; // "1 / 4"

TEST_F(LFOSyncFixture, RateFollowsTempoLengthAndType)
{
    struct Case {
        const char* what;
        int32_t length;
        int32_t type;
        double factor;
    };
    // Types scale the straight factor: triplets by 3/2, dotted by 4/3 and tuplets by 5/4, so a
    // quarter gives 6, 16/3 and 5.
    const Case cases[] = {
        {"1 / 4 straight: one cycle a quarter note", kLFOSyncQuarter, 0, 4},
        {"triplets", kLFOSyncQuarter, 1, 6},
        {"dotted", kLFOSyncQuarter, 2, 16.0 / 3.0},
        {"tuplets", kLFOSyncQuarter, 3, 5},
        {"128 whole notes", 0, 0, 1.0 / 128},
        {"1", 7, 0, 1},
        {"1 / 128", 14, 0, 128},
    };
    MPluginProcessInfo transport;
    transport.tempo = 120;
    const double sampleRate = 48000;
    Sync().enabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.length, c.type);
        Sync().UpdateFactor();
        EXPECT_NEAR(Sync().factor, c.factor, 1e-15);
        double phase = 0.5, rate = 0;
        Sync().ComputeRate(&transport, &phase, &rate, &sampleRate);
        // Tempo 120 is 120/240 = 0.5 whole notes a second. Dividing by 48000 samples and
        // multiplying by the factor, a quarter gives 4 × 0.5 / 48000 = 1/24000 cycles a sample, as
        // checked below.
        EXPECT_NEAR(rate, 120.0 / (48000.0 * 240.0) * c.factor, 1e-18);
        EXPECT_EQ(phase, 0.5) << "no position: the phase stays";
    }
    Set(kLFOSyncQuarter, 0);
    Sync().UpdateFactor();
    double phase = 0, rate = 0;
    Sync().ComputeRate(&transport, &phase, &rate, &sampleRate);
    EXPECT_NEAR(rate, 1.0 / 24000.0, 1e-18);
}

TEST_F(LFOSyncFixture, WithoutSyncOrTempoNothingIsWritten)
{
    struct Case {
        const char* what;
        bool enabled;
        double tempo;
        double position;
        double rate;
        double phase;
    };
    // Length "1 / 4", phase offset 0.25: factor 4.
    const Case cases[] = {
        {"sync off", false, 120, 2, -7, -7},
        {"no tempo", true, -1, 2, -7, -7},
        {"tempo without position: the rate only", true, 120, -1, 120.0 / (48000.0 * 240.0) * 4, -7},
        {"tempo and position", true, 120, 2.5, 120.0 / (48000.0 * 240.0) * 4, 0.25 + 2.5 * 4 * 0.25},
    };
    // Tempo -1 and position -1 mean absent. The position counts quarter notes: 2.5 quarters are
    // 0.625 whole notes, and times factor 4 that gives 2.5 cycles. Added to the 0.25 offset, the
    // phase is an unwrapped 2.75.
    Set(kLFOSyncQuarter, 0, 0.25);
    Sync().UpdateFactor();
    const double sampleRate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MPluginProcessInfo transport;
        transport.tempo = c.tempo;
        transport.musicalPosition = c.position;
        Sync().enabled = c.enabled;
        double phase = -7, rate = -7;
        Sync().ComputeRate(&transport, &phase, &rate, &sampleRate);
        EXPECT_DOUBLE_EQ(rate, c.rate);
        EXPECT_DOUBLE_EQ(phase, c.phase);
    }
    Sync().enabled = true;
    double phase = -7, rate = -7;
    Sync().ComputeRate(nullptr, &phase, &rate, &sampleRate);
    EXPECT_EQ(rate, -7);
}

TEST_F(LFOSyncFixture, AnEmptySyncElementReadsAsTheDefaults)
{
    Sync().enabled = true;
    Set(2, 3, 0.9);
    MXMLItem element;
    // Context mode 0 reads from the element and mode 1 writes to it, as in the tests below.
    XMLStoreContext reading{0, &element};
    // Every attribute is missing, so each setting takes its default and the factor is recomputed
    // from those defaults.
    Sync().Store(reading);
    EXPECT_FALSE(Sync().enabled);
    EXPECT_EQ(modulator->records[SyncLength].integer.value, MLFOSync::kDefaultLength);
    EXPECT_EQ(modulator->records[SyncType].integer.value, 0);
    EXPECT_EQ(modulator->records[SyncPhase].value, 0.25);
    EXPECT_EQ(Sync().factor, 1) << "reading applies the settings";
}

TEST_F(LFOSyncFixture, StoringWritesOnlyWhatDiffersFromTheDefaults)
{
    struct Case {
        const char* what;
        bool enabled;
        int32_t length;
        int32_t type;
        double phase;
        const char* enabledText;
        const char* lengthText;
        const char* typeText;
        const char* phaseText;
    };
    // Length is written in each case as its index minus 7, so 7 gives 0, 0 gives -7 and 14 gives
    // 7. Enabled, Type and Phase appear only when they differ from their defaults.
    const Case cases[] = {
        {"defaults", false, 7, 0, 0.25, "(absent)", "0", "(absent)", "(absent)"},
        {"128", false, 0, 0, 0.25, "(absent)", "-7", "(absent)", "(absent)"},
        {"everything set", true, 14, 2, 0.5, "1", "7", "2", "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MXMLItem element;
        // Attributes left by an earlier store go when the value is back at its default.
        element.SetAttribute("Type", 3);
        element.SetAttribute("Phase", "0.75");
        element.SetAttribute("Enabled", 1);
        Sync().enabled = c.enabled;
        Set(c.length, c.type, c.phase);
        XMLStoreContext writing{1, &element};
        Sync().Store(writing);
        EXPECT_EQ(Attribute(element, "Enabled"), c.enabledText);
        EXPECT_EQ(Attribute(element, "Length"), c.lengthText);
        EXPECT_EQ(Attribute(element, "Type"), c.typeText);
        EXPECT_EQ(Attribute(element, "Phase"), c.phaseText);

        // Reading the element back into a fresh modulator restores every setting, along with the
        // factor that Factor(length, type) gives.
        auto copy = std::make_unique<MLFO>(plugin);
        XMLStoreContext reading{0, &element};
        copy->sync.Store(reading);
        EXPECT_EQ(copy->sync.enabled, c.enabled);
        EXPECT_EQ(copy->records[SyncLength].integer.value, c.length);
        EXPECT_EQ(copy->records[SyncType].integer.value, c.type);
        EXPECT_DOUBLE_EQ(copy->records[SyncPhase].value, c.phase);
        EXPECT_DOUBLE_EQ(copy->sync.factor, MLFOSync::Factor(c.length, c.type));
    }
}

TEST_F(LFOSyncFixture, StoredValuesOutsideTheirRangesAreClamped)
{
    MXMLItem element;
    element.SetAttribute("Length", "-99");
    element.SetAttribute("Type", "12");
    element.SetAttribute("Phase", "nan");
    XMLStoreContext reading{0, &element};
    Sync().Store(reading);
    // Length is stored as index minus 7, so a stored -99 lies below the first index and clamps to
    // it, and 99 clamps to the last index. Type 12 clamps to the last type.
    EXPECT_EQ(modulator->records[SyncLength].integer.value, 0);
    EXPECT_EQ(modulator->records[SyncType].integer.value, MLFOSync::kTypeCount - 1);
    EXPECT_GE(modulator->records[SyncPhase].value, 0);
    EXPECT_LE(modulator->records[SyncPhase].value, 1);
    element.SetAttribute("Length", "99");
    Sync().Store(reading);
    EXPECT_EQ(modulator->records[SyncLength].integer.value, MLFOSync::kLengthCount - 1);
}

TEST_F(LFOSyncFixture, WithoutAPhaseRecordThePhaseIsNeitherReadNorWritten)
{
    MLFOSync sync;
    MPluginParameterInfo length;
    length.SetInteger("Length", "Length", "", 0, 14, 7, "", nullptr);
    sync.length = &length;
    MXMLItem element;
    element.SetAttribute("Phase", "0.6");
    XMLStoreContext reading{0, &element};
    sync.Store(reading);
    EXPECT_EQ(sync.PhaseOffset(), 0);
    MXMLItem written;
    XMLStoreContext writing{1, &written};
    sync.Store(writing);
    // Without those records, Phase and Type are skipped on writing while Length is still written.
    EXPECT_EQ(Attribute(written, "Phase"), "(absent)");
    EXPECT_EQ(Attribute(written, "Type"), "(absent)");
    EXPECT_EQ(Attribute(written, "Length"), "0");
}

TEST_F(LFOSyncFixture, TheModulatorStoresItsSyncElement)
{
    Sync().enabled = true;
    Set(kLFOSyncQuarter, 1, 0.5);
    MXMLItem state;
    XMLStoreContext writing{1, &state};
    // The modulator writes its sync as a Sync sub-element, and quarter index 9 is written as 9 - 7
    // = 2.
    modulator->Store(writing, true);
    MXMLItem* element = state.FindFirstSubItem("Sync");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(Attribute(*element, "Length"), "2");
    EXPECT_EQ(Attribute(*element, "Type"), "1");

    auto copy = std::make_unique<MLFO>(plugin);
    XMLStoreContext reading{0, &state};
    copy->Store(reading, true);
    EXPECT_TRUE(copy->sync.enabled);
    EXPECT_EQ(copy->sync.factor, 6);
}

TEST_F(LFOSyncFixture, TheBlockProcessingRunsAtTheSyncedRate)
{
    // Prepares at 1000 samples a second, so 125 samples are an eighth of a second.
    modulator->Prepare(1000.0);
    MPluginProcessInfo transport;
    transport.tempo = 120; // two quarter notes a second
    MModulatorBlockContext context;
    context.info = &transport;
    modulator->records[LFOFrequency].value = 0.1;
    Sync().enabled = true;
    // The panel changed Length to "1 / 4" without applying: the block
    // brings the factor up to date itself.
    Set(kLFOSyncQuarter, 0, 0.25);
    modulator->runState.phase = 0;
    EvaluateModulator(*modulator, context, 125);
    // Tempo 120 is 0.5 whole notes a second, and times factor 4 that is 2 cycles a second. The 125
    // samples at 1000 Hz add 0.25, and with no position the offset is not added.
    EXPECT_NEAR(modulator->runState.phase, 0.25, 1e-12);

    // With a position the phase starts from it: 0.25 + 1.25 quarter notes
    // at one cycle each, then a quarter cycle on.
    transport.musicalPosition = 1.25;
    EvaluateModulator(*modulator, context, 125);
    // The sum 1.75 is reduced to its fractional part, 0.75.
    EXPECT_NEAR(modulator->runState.phase, 0.75, 1e-12);

    // Without sync the modulator's own frequency drives it.
    Sync().enabled = false;
    modulator->runState.phase = 0;
    EvaluateModulator(*modulator, context, 1000);
    // The 0.1 frequency record over 1000 samples at 1000 Hz moves the phase by 0.1.
    EXPECT_NEAR(modulator->runState.phase, 0.1, 1e-12);
}

TEST_F(LFOSyncFixture, AControlChangeAppliesAndForwardsTheNotification)
{
    struct Listener : MEventTarget {
        int calls = 0;
        double factorSeen = 0;
        MLFOSync* sync = nullptr;
        void OnChange(MOnNotifyParams*)
        {
            ++calls;
            factorSeen = sync->factor;
        }
    } listener;
    listener.sync = &Sync();
    Sync().OnChange.AddHandler(&listener, &Listener::OnChange);
    Set(kLFOSyncQuarter, 3);
    MOnNotifyParams params;
    // OnControlChanged applies the records first and then raises OnChange, so the listener reads
    // factor 5, a quarter tuplet.
    Sync().OnControlChanged(&params);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.factorSeen, 5) << "the listener sees the applied factor";
}

} // namespace
