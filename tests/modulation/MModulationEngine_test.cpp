/*
 * Tests the modulation engine inside a test plug-in, mostly through the plug-in's host parameter
 * list. The fixture's helpers find parameters by group and name, count a group, and turn the
 * stored settings into XML text so two states can be compared as strings. Most tests build the
 * engine from one configuration that switches every part on, with two of each countable part. The
 * tests cover parameter layout and order, the enabled switch's target backups, random set-ups, the
 * state chunk, target slots, note handling, learning through the parameter hook and captions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MRandom.h"
#include "io/MMemoryStream.h"
#include "modulation/MModulationEngineImpl.h"
#include "tests/modulation/EngineTestSupport.h"

namespace {

class ModulationEngine : public engine_test::EngineTest {
protected:
    // Resolves a global parameter index to the automation adapter that owns it; the adapter writes
    // the index local to itself into `local`, and that local index is what GetParameterGroupName
    // takes.
    static MString GroupOf(MAudioPlugin& plugin, int32_t index)
    {
        int32_t local = 0;
        MAutomationAdapter* adapter = plugin.GetAutomationAdapters().GetAutomationAdapter(index, &local);
        return adapter->GetParameterGroupName(local);
    }
    // The global index of a parameter by its group and name; -1 when none.
    static int32_t Find(MAudioPlugin& plugin, const char* group, const char* name)
    {
        // A linear scan in index order, so the first parameter that matches wins.
        const int32_t total = plugin.GetAutomationAdapters().GetTotalParameterCount();
        for (int32_t i = 0; i < total; ++i) {
            // Both group and name must match, because names such as "Enabled" appear once in each
            // modulator's group.
            if (GroupOf(plugin, i) == MString(group) && plugin.GetParameterName(i) == MString(name))
                return i;
        }
        return -1;
    }
    // Passing "" counts the parameters that belong to no group, such as the preset triggers.
    static int32_t CountGroup(MAudioPlugin& plugin, const char* group)
    {
        int32_t count = 0;
        const int32_t total = plugin.GetAutomationAdapters().GetTotalParameterCount();
        for (int32_t i = 0; i < total; ++i)
            count += GroupOf(plugin, i) == MString(group) ? 1 : 0;
        return count;
    }
    // Stores the whole plug-in under one "settings" element and returns its text, so equal strings
    // mean equal stored state.
    static std::string Settings(MAudioPlugin& plugin)
    {
        MXMLItem settings;
        settings.name = "settings";
        XMLStoreContext context{1, &settings};
        plugin.Store(context);
        return engine_test::XMLText(settings);
    }
    // Two modulators, two multiparameters and two controller assignments let the tests check that
    // the second instance of a part sorts after the first.
    static MModulationEngineConfiguration Everything()
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = 2;
        configuration.multiParameters = 2;
        configuration.arpeggiator = true;
        configuration.controllerAssignments = 2;
        configuration.noteControllers = 1;
        return configuration;
    }
};

TEST_F(ModulationEngine, HostParameterGroupsAndTheirOrder)
{
    auto plugin = Make(Everything());
    const int32_t total = plugin->GetAutomationAdapters().GetTotalParameterCount();
    // Every record of a modulator: Enabled, the first target's three, the
    // three further target slots' nine and the 44 settings.
    EXPECT_EQ(CountGroup(*plugin, "LFO 1"), 1 + 3 + 9 + (LFORecordCount - 1));
    EXPECT_EQ(CountGroup(*plugin, "LFO 2"), CountGroup(*plugin, "LFO 1"));
    EXPECT_EQ(CountGroup(*plugin, "Arpeggiator"), ArpRecordCount);
    // Five host parameters for each of the two configured controller assignments.
    EXPECT_EQ(CountGroup(*plugin, "MIDI controllers"), 2 * 5);
    // Three host parameters serve the one configured note controller.
    EXPECT_EQ(CountGroup(*plugin, "MIDI note controllers"), 3);

    const int32_t enabled1 = Find(*plugin, "LFO 1", "Enabled");
    const int32_t enabled2 = Find(*plugin, "LFO 2", "Enabled");
    const int32_t keyThree = Find(*plugin, "LFO 1", "MaxValue");
    ASSERT_GE(enabled1, 0);
    // LFO 2's Enabled comes before LFO 1's MaxValue, so parameters are ordered by their kind first
    // and by their modulator second.
    EXPECT_LT(enabled1, enabled2);
    EXPECT_LT(enabled2, keyThree);
    // A multiparameter's Speed sorts after everything else.
    EXPECT_EQ(Find(*plugin, "MultiParameter 2", "Speed"), total - 1);
    EXPECT_EQ(Find(*plugin, "MultiParameter 1", "Speed"), total - 2);
    EXPECT_GE(Find(*plugin, "MultiParameter 1", "MultiParameter 1"), 0);
    EXPECT_GE(Find(*plugin, "MIDI controllers", "Controller 2 Value"), 0);
    EXPECT_GE(Find(*plugin, "MIDI note controllers", "Note controller 1 MaxValue"), 0);
    const int32_t previous = Find(*plugin, "", "Preset trigger - previous");
    ASSERT_GE(previous, 0);
    // The two preset triggers are ungrouped and sit at adjacent indices.
    EXPECT_EQ(Find(*plugin, "", "Preset trigger - next"), previous + 1);
    // The shape's four sections and the envelope, with their keys.
    const MLFO& m = *EngineOf(*plugin).modulators[0];
    ASSERT_EQ(m.specialParameters.GetCount(), 5);
    // Counts and keys are listed in section order: 4 + 32 + 32 + 4 + 11 = 83 parameters in all.
    // The first and last sections share key 5, and the middle three share key 78.
    const int32_t counts[] = {4, 32, 32, 4, 11};
    const int32_t keys[] = {5, 78, 78, 78, 5};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m.specialParameters[i]->fParameterCount, counts[i]) << i;
        EXPECT_EQ(m.specialParameters[i]->fOrderKey, keys[i]) << i;
        EXPECT_GE(m.specialParameters[i]->fFirstIndex, 0);
    }
    // The sub-presets are named after the product.
    EXPECT_EQ(EngineOf(*plugin).modulators[0]->parameterListPresets.GetDomainName(),
              MString("TestruneModulatorParameters"));
    EXPECT_EQ(EngineOf(*plugin).multiParameters[1]->presets.GetDomainName(), MString("TestruneMultiParameter"));
}

TEST_F(ModulationEngine, SwitchingAModulatorBacksUpAndRestoresItsTargets)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 1;
    auto plugin = Make(configuration);
    MLFO& m = *EngineOf(*plugin).modulators[0];
    const int32_t gain = IndexOf(*plugin, "Gain");
    const int32_t drive = IndexOf(*plugin, "Drive");
    const int32_t enabled = Find(*plugin, "LFO 1", "Enabled");
    ASSERT_GE(enabled, 0);
    m.FirstTarget().SetTargetParameter(gain, *plugin);
    m.FirstTarget().parameterEnabled = true;

    // Gain is set before the switch-on, so the backup taken at switch-on holds 0.3.
    plugin->SetParameter(gain, 0, 0.3);
    plugin->SetParameter(enabled, 0, 1.0);
    EXPECT_TRUE(m.enabledState);
    EXPECT_DOUBLE_EQ(m.FirstTarget().valueBackup, 0.3);
    // A target added after the switch-on has no backup.
    auto late = std::make_unique<MLFOParameter>();
    late->BindParameter(drive, *plugin);
    m.targets.list.Add(std::move(late));

    // Gain is moved while the modulator is on. Switching off writes the 0.3 backup back over this
    // 0.9, but Drive has no backup and keeps 0.6.
    plugin->SetParameter(gain, 1, 0.9);
    plugin->SetParameter(drive, 1, 0.6);
    // Clears the recorded host automation, so the check below sees only what the switch-off sends.
    adapter.automation.clear();
    plugin->SetParameter(enabled, 0, 0.0);
    EXPECT_FALSE(m.enabledState);
    EXPECT_DOUBLE_EQ(plugin->GetParameter(gain), 0.3);
    EXPECT_DOUBLE_EQ(plugin->GetParameter(drive), 0.6);
    bool sent = false;
    // The switch-off must report Enabled = 0 to the host.
    for (const auto& automation : adapter.automation)
        sent = sent || (automation.index == enabled && automation.value == 0.0);
    EXPECT_TRUE(sent);
}

TEST_F(ModulationEngine, RandomTargetCounts)
{
    struct Case {
        uint32_t state;
        int32_t count;
    };
    // Only bits 16 to 23 of the state choose the count. A value of 0 gives 0, 1 to 15 give 1, 16
    // to 80 give 2 and 81 to 255 give 3. The last case sets bit 24 and all 16 low bits around a 16
    // and still gives 2, so the other bits are ignored.
    const Case cases[] = {{0u << 16, 0},  {1u << 16, 1},  {15u << 16, 1}, {16u << 16, 2},
                          {80u << 16, 2}, {81u << 16, 3}, {255u << 16, 3}, {(1u << 24) | (16u << 16) | 0xffffu, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(RandomTargetCount(c.state), c.count) << std::hex << c.state;
}

// The same seed gives the same modulator set-up, in a fresh plug-in too.
TEST_F(ModulationEngine, SeededRandomisationIsReproducible)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 5;
    auto first = Make(configuration);
    auto second = Make(configuration);
    int32_t switchedOn = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        // Seeding both plug-ins the same way before each run makes them draw the same random
        // numbers, so their stored settings must match.
        MRandom::SetSeeds(seed * 7919u, 1);
        EngineOf(*first).RandomizeModulators();
        MRandom::SetSeeds(seed * 7919u, 1);
        EngineOf(*second).RandomizeModulators();
        EXPECT_EQ(Settings(*first), Settings(*second)) << seed;
        int32_t on = 0;
        for (MLFO* m : EngineOf(*first).modulators) {
            on += m->IsEnabled() ? 1 : 0;
            // Each modulator the random set-up switches on has an enabled, bound first target and
            // a non-negative backup.
            if (m->IsEnabled()) {
                EXPECT_TRUE(m->FirstTarget().parameterEnabled);
                EXPECT_GE(m->FirstTarget().parameterIndex, 0);
                EXPECT_GE(m->FirstTarget().valueBackup, 0);
            }
        }
        // At most three of the five modulators are switched on by one randomisation.
        EXPECT_LE(on, 3);
        switchedOn += on;
    }
    // Over the 24 seeds at least one modulator was switched on, so the per-modulator checks above
    // actually ran.
    EXPECT_GT(switchedOn, 0);
}

TEST_F(ModulationEngine, OneModulatorIsAlwaysSwitchedOffByTheRandomSetUp)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 1;
    auto plugin = Make(configuration);
    MModulationEngineImpl& engine = EngineOf(*plugin);
    MLFO& m = *engine.modulators[0];
    const int32_t gain = IndexOf(*plugin, "Gain");
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        // Each pass rebuilds an enabled modulator with backup 0.125 and Gain moved to 0.75,
        // because the previous pass switched it off.
        m.FirstTarget().SetTargetParameter(gain, *plugin);
        m.FirstTarget().parameterEnabled = true;
        m.FirstTarget().valueBackup = 0.125;
        m.enabledState = true;
        m.SetEnabledValue(true);
        plugin->SetParameter(gain, 1, 0.75);
        MRandom::SetSeeds(seed, 1);
        engine.RandomizeModulatorSet();
        EXPECT_FALSE(m.IsEnabled());
        EXPECT_FALSE(m.enabledState);
        // Switching off restored the target from its 0.125 backup.
        EXPECT_DOUBLE_EQ(plugin->GetParameter(gain), 0.125) << seed;
    }
}

// Everything the engine holds comes back through the host's state chunk.
TEST_F(ModulationEngine, WholeStateRoundTripThroughTheChunk)
{
    auto plugin = Make(Everything());
    MModulationEngineImpl& engine = EngineOf(*plugin);
    const int32_t gain = IndexOf(*plugin, "Gain");
    MLFO& m = *engine.modulators[1];
    m.FirstTarget().SetTargetParameter(gain, *plugin);
    m.FirstTarget().parameterEnabled = true;
    m.mode = LFOModeRandom;
    m.records[LFOFrequency].StoreValue(0.75);
    MMultiParameter& multi = *engine.multiParameters[0];
    multi.mode = MultiParameterBanks;
    multi.SetBankCount(7);
    multi.FirstTarget().BindParameter(gain, *plugin);
    multi.FirstTarget().parameterEnabled = true;
    multi.FirstTarget().banks[6] = 0.25f;
    engine.arp->records[ArpSteps].integer.value = 5;
    engine.arp->records[ArpEnabled].onOff.value = 1;
    engine.controllers->AttachMIDIController("Drive");
    engine.controllers->noteControllersEnabled = true;
    const std::string saved = Settings(*plugin);
    // Each part of the engine writes its own element into the stored settings.
    for (const char* element : {"<LFOs", "<LFO1", "<MultiParameters", "<MultiParameter0", "<Arp", "<Controllers"})
        EXPECT_NE(saved.find(element), std::string::npos) << element;

    MMemoryStream chunk;
    plugin->SaveStateChunk(chunk);
    std::vector<char> bytes(static_cast<size_t>(chunk.GetSize()));
    // The stream is rewound before reading, because the save left its position at the end.
    chunk.Seek(0, MStream::kFromStart);
    chunk.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    auto copy = Make(Everything());
    // The chunk is loaded into a fresh plug-in of the same configuration, whose stored text must
    // then equal the original's.
    ASSERT_TRUE(copy->LoadStateChunk(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(Settings(*copy), saved);
    MModulationEngineImpl& loaded = EngineOf(*copy);
    EXPECT_EQ(loaded.modulators[1]->mode, LFOModeRandom);
    EXPECT_EQ(loaded.multiParameters[0]->GetBankCount(), 7);
    EXPECT_FLOAT_EQ(loaded.multiParameters[0]->FirstTarget().banks[6], 0.25f);
    // `running` follows from ArpEnabled = 1 in the stored state.
    EXPECT_EQ(loaded.arp->running, 1);
    // AttachMIDIController("Drive") filled and enabled the first assignment.
    EXPECT_TRUE(loaded.controllers->assignments[0]->IsEnabled());
    // Modulator 0 never got a target, so it is not in use after loading either.
    EXPECT_FALSE(loaded.modulators[0]->IsInUse());
}

// The host parameters of target slots 2 to 4 show the loaded targets, and a
// host set reaches the target.
TEST_F(ModulationEngine, TargetSlotsFollowTheTargetsAndTheHost)
{
    auto plugin = Make(Everything());
    MModulationEngineImpl& engine = EngineOf(*plugin);
    // Gain has no attributes and keeps the defaults. Row 0 of the slot records takes the second
    // target, Drive (Value 0.125, MaxValue 0.25), and row 1 takes the third target, Mix, whose
    // Range 0.375 lands in column 2.
    const std::string targets = "<Parameter ParameterName=\"Gain\"/>"
                                "<Parameter ParameterName=\"Drive\" Value=\"0.125\" MaxValue=\"0.25\"/>"
                                "<Parameter ParameterName=\"Mix\" Range=\"0.375\"/>";
    engine_test::ReadFrom("<LFO0>" + targets + "</LFO0>",
                          [&](XMLStoreContext& context) { engine.modulators[0]->Store(context, true); });
    engine_test::ReadFrom("<MultiParameter0>" + targets + "</MultiParameter0>",
                          [&](XMLStoreContext& context) { engine.multiParameters[0]->Store(context); });
    for (auto* slots : {&engine.modulators[0]->targets.slotRecords, &engine.multiParameters[0]->targets.slotRecords}) {
        EXPECT_DOUBLE_EQ((*slots)[0][0].value, 0.125);
        EXPECT_DOUBLE_EQ((*slots)[0][1].value, 0.25);
        EXPECT_DOUBLE_EQ((*slots)[1][2].value, 0.375);
        EXPECT_DOUBLE_EQ((*slots)[2][0].value, 0.5); // no fourth target: the default
    }
    // "Parameter 3 Range" is the host parameter for the third target's range, targets[2].
    const int32_t slot = Find(*plugin, "LFO 1", "Parameter 3 Range");
    ASSERT_GE(slot, 0);
    plugin->SetParameter(slot, 0, 0.875);
    EXPECT_DOUBLE_EQ(engine.modulators[0]->targets[2].rangeRecord.value, 0.875);
    // Setting one slot leaves the other targets' records untouched.
    EXPECT_DOUBLE_EQ(engine.modulators[0]->targets[1].valueRecord.value, 0.125);
}

// Notes start and release a MIDI-triggered envelope ("single" actions only
// on the first and last note) and restart the phase by the reset settings.
TEST_F(ModulationEngine, NotesDriveTheEnvelopeAndThePhaseReset)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 1;
    auto plugin = Make(configuration);
    MModulationEngineImpl& engine = EngineOf(*plugin);
    MLFO& m = *engine.modulators[0];
    m.mode = LFOModeMIDIEnvelope;
    m.envelopeSource = 0;
    m.midiReset.enabled = 1;
    m.midiReset.minNote = 40;
    m.midiReset.phase = 0.25;
    MADSRVoiceState& voice = m.runState.voice;
    // `held` is the number of notes held once the event is counted, and it is passed in
    // channelCount: 1, 2, 1, then 0 below.
    auto note = [&](int32_t number, bool on, int32_t held) {
        MMIDINoteEvent event;
        event.note = static_cast<uint8_t>(number);
        event.kind = on ? MMIDINoteEvent::kNoteOn : MMIDINoteEvent::kNoteOff;
        event.velocity = 0.5;
        event.channelCount = held;
        engine.ProcessNote(1, event, 0);
    };
    m.runState.phase = 0.75;
    // Note 30 is below minNote 40, so the phase is kept, but the envelope still starts, leaving
    // its position above the -1e20 mark.
    note(30, true, 1); // below the reset's notes
    EXPECT_DOUBLE_EQ(m.runState.phase, 0.75);
    EXPECT_GT(voice.position, -1e20);
    // A marker value: if the envelope restarted on the next note, the position would change.
    voice.position = 1234;
    note(60, true, 2); // legato: "Start single" keeps the envelope running
    EXPECT_DOUBLE_EQ(voice.position, 1234);
    // Note 60 is at or above minNote 40, so the phase is reset to the configured 0.25.
    EXPECT_DOUBLE_EQ(m.runState.phase, 0.25);
    // One note is still held, so the envelope is not released.
    note(60, false, 1);
    EXPECT_FALSE(voice.releasePending || voice.released);
    // Releasing the last held note releases the envelope.
    note(30, false, 0);
    EXPECT_TRUE(voice.releasePending || voice.released || voice.finished);

    m.envelopeSource = 1; // audio-triggered: notes leave it alone
    // A sentinel far below -1e20; it stays there only if the note does not start the envelope.
    voice.position = -1e50;
    voice.released = voice.releasePending = voice.finished = 0;
    note(50, true, 1);
    EXPECT_LT(voice.position, -1e20);
}

// The parameter-changed hook of the plug-in object: every learning modulator
// and multiparameter takes the moved parameter as a target; the others are
// left alone.
TEST_F(ModulationEngine, TheParameterHookTeachesLearningOwners)
{
    auto plugin = Make(Everything());
    MModulationEngineImpl& engine = EngineOf(*plugin);
    const int32_t drive = IndexOf(*plugin, "Drive");
    // Makes sure Drive is not already modulator 1's target, so a learned Drive target can come
    // only from learning.
    ASSERT_NE(drive, engine.modulators[1]->FirstTarget().parameterIndex);
    engine.modulators[1]->targets.recording = true;
    // The first move becomes the learned Value (0.25) and the second becomes its MaxValue (0.75).
    for (double value : {0.25, 0.75})
        plugin->SetParameter(drive, 1, value);
    // The learned target is appended after the existing first target.
    ASSERT_EQ(engine.modulators[1]->targets.GetCount(), 2);
    const MLFOParameter& learned = engine.modulators[1]->targets[1];
    EXPECT_EQ(learned.parameterIndex, drive);
    EXPECT_TRUE(learned.parameterEnabled);
    EXPECT_DOUBLE_EQ(learned.valueRecord.value, 0.25);
    EXPECT_DOUBLE_EQ(learned.maxValueRecord.value, 0.75);
    // Modulator 0 and the multiparameter were not learning and keep their single target.
    EXPECT_EQ(engine.modulators[0]->targets.GetCount(), 1);
    EXPECT_EQ(engine.multiParameters[0]->targets.GetCount(), 1);

    // Inside a block (the processing lock held) nothing is learned: learning
    // allocates and takes the target lock.
    engine.multiParameters[0]->targets.recording = true;
    MLock& processing = plugin->GetProcessingLock();
    // A timeout of 0 tries the lock once; the test thread then holds it as a block would.
    ASSERT_EQ(processing.Lock(0), MSynchronizer::kAcquired);
    plugin->SetParameter(drive, 1, 0.5);
    processing.Unlock();
    EXPECT_EQ(engine.multiParameters[0]->targets.GetCount(), 1);
    // Once the lock is free, the same move is learned.
    plugin->SetParameter(drive, 1, 0.5);
    EXPECT_EQ(engine.multiParameters[0]->targets.GetCount(), 2);
}

// A learning modulator's caption is "REC"; the others show "Mod " and their 1-based number.
TEST_F(ModulationEngine, CaptionsNameTheModulatorOrItsRecording)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 2;
    auto plugin = Make(configuration);
    MModulationEngineImpl& engine = EngineOf(*plugin);
    engine.modulators[0]->targets.recording = true;
    EXPECT_EQ(engine.ModulatorCaption(0), MString("REC"));
    EXPECT_EQ(engine.ModulatorCaption(1), MString("Mod 2"));
}

}  // namespace
