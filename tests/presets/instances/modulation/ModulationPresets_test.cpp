// What each modulation preset library holds and what applying one of its
// presets leaves alone, the current preset through a state, and the
// word list's "PresetCreate".
#include <gtest/gtest.h>

#include <fstream>

#include "io/MClipboard.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/instances/modulation/ModulationPresetsTestSupport.h"

namespace {

using modulation_presets_test::ModulatedPlugin;
using modulation_presets_test::SetModulatorTargets;
using modulation_presets_test::TargetIndices;

// Both plug-ins are built on first use with four modulators, so a test that calls only First never
// makes a second instance. A test that calls Second late gets an instance whose managers did not
// exist before. TearDown destroys the second before the first, then runs the base TearDown.
class ModulationPresets : public DataFoldersTest {
protected:
    void TearDown() override
    {
        second.reset();
        first.reset();
        DataFoldersTest::TearDown();
    }
    ModulatedPlugin& First()
    {
        if (!first)
            first = std::make_unique<ModulatedPlugin>(4);
        return *first;
    }
    ModulatedPlugin& Second()
    {
        if (!second)
            second = std::make_unique<ModulatedPlugin>(4);
        return *second;
    }

    gui_test::TestWindows windows;
    std::unique_ptr<ModulatedPlugin> first;
    std::unique_ptr<ModulatedPlugin> second;
};

TEST_F(ModulationPresets, ArpeggiatorPresetsNeverHoldOrChangeEnabled)
{
    MArp& arp = First().Arp();
    MPresetManagerT<MArp>& manager = ArpPresetManager(arp);
    // Enabled is switched on and steps set to 5 before saving, so the decoded settings must show
    // Steps as 5 and no Enabled even though it was on.
    arp.records[ArpEnabled].onOff.value = 1;
    arp.records[ArpSteps].integer.value = 5;
    ASSERT_TRUE(manager.AddPreset("Five"));
    MXMLItem settings;
    manager.DecodePresetSettings(*manager.GetPresets().FindFirstSubItem("preset"), settings);
    EXPECT_EQ(settings.FindAttribute("Enabled"), nullptr);
    EXPECT_EQ(settings.GetAttribute("Steps", MString()), MString("5"));

    // Each way in, starting switched off: the switch stays off.
    struct Road {
        const char* what;
        std::function<bool()> apply;
    };
    const Road roads[] = {
        {"a library preset", [&] { return manager.LoadNeighbourPreset(nullptr, 1); }},
        {"a random preset", [&] { return manager.LoadRandomPreset(nullptr); }},
        {"an element that names Enabled", [&] {
             MXMLItem element;
             element.SetAttribute("Enabled", "1");
             element.SetAttribute("Steps", "5");
             return manager.ApplyPreset(element, nullptr);
         }},
    };
    // Each way starts from Enabled 0, running 0 and steps 9. The library holds only Five, so
    // stepping one forward and a random pick both land on it. Steps must become 5 while the switch
    // and running stay 0, even for the element that names Enabled as 1.
    for (const Road& road : roads) {
        arp.records[ArpEnabled].onOff.value = 0;
        arp.running = 0;
        arp.records[ArpSteps].integer.value = 9;
        ASSERT_TRUE(road.apply()) << road.what;
        EXPECT_EQ(arp.records[ArpSteps].integer.value, 5) << road.what;
        EXPECT_EQ(arp.records[ArpEnabled].onOff.value, 0) << road.what;
        EXPECT_EQ(arp.running, 0) << road.what;
    }
}

TEST_F(ModulationPresets, ArpeggiatorPasteOfEmptyOrForeignClipboardChangesNothing)
{
    MArp& arp = First().Arp();
    MPresetManagerT<MArp>& manager = ArpPresetManager(arp);
    modulation_presets_test::EventCounter changes;
    manager.GetChangeEvent().AddHandler(&changes, &modulation_presets_test::EventCounter::On);

    MXMLItem foreign;
    foreign.name = "Other";
    foreign.SetAttribute("Steps", "11");
    // SetXML throws MException where no clipboard is available, and the test is then skipped
    // rather than failed.
    try {
        MClipboard::SetXML("SomethingElse", foreign);
    } catch (const MException&) {
        GTEST_SKIP() << "no clipboard here";
    }
    arp.records[ArpSteps].integer.value = 6;
    // Under a foreign domain the paste reports false, steps stay at 6 and no change event fires.
    EXPECT_FALSE(manager.ClipboardPaste());
    EXPECT_EQ(arp.records[ArpSteps].integer.value, 6);
    EXPECT_EQ(changes.count, 0);

    // Another manager's copy reads as arpeggiator settings.
    MClipboard::SetXML(MPresetManagerBase::ClipboardDomainName(), foreign);
    EXPECT_TRUE(manager.ClipboardPaste());
    EXPECT_EQ(arp.records[ArpSteps].integer.value, 11);
    EXPECT_EQ(changes.count, 1);
}

TEST_F(ModulationPresets, MultiParameterPresetHoldsItsSettingsInData)
{
    MMultiParameter& multi = First().MultiParameter(0);
    MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);
    multi.name = "Sweep";
    multi.group = "Tone";
    multi.mode = MultiParameterBanks;
    multi.FirstTarget().BindParameter(First().drive, *First().plugin);
    ASSERT_TRUE(manager.AddPreset("Sweep"));
    MXMLItem settings;
    manager.DecodePresetSettings(*manager.GetPresets().FindFirstSubItem("preset"), settings);
    // All of the multiparameter's settings sit in the Data sub-item, with the mode written as the
    // word Banks. Mode and Parameter must not also appear at the top level.
    MXMLItem* data = settings.FindFirstSubItem("Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetAttribute("Name", MString()), MString("Sweep"));
    EXPECT_EQ(data->GetAttribute("Mode", MString()), MString("Banks"));
    EXPECT_NE(data->FindFirstSubItem("Parameter"), nullptr);
    EXPECT_EQ(settings.FindAttribute("Mode"), nullptr) << "nothing of the multiparameter outside Data";
    EXPECT_EQ(settings.FindFirstSubItem("Parameter"), nullptr) << "nothing of the multiparameter outside Data";

    // Another instance's multiparameter takes it from the shared library.
    MMultiParameter& other = Second().MultiParameter(0);
    // With one preset in the shared library, stepping one forward loads Sweep. The drive target is
    // checked against the second instance's own drive index.
    ASSERT_TRUE(MultiParameterPresetManager(other).LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(other.name, MString("Sweep"));
    EXPECT_EQ(other.group, MString("Tone"));
    EXPECT_EQ(other.mode, uint32_t(MultiParameterBanks));
    EXPECT_EQ(other.FirstTarget().parameterIndex, Second().drive);
}

TEST_F(ModulationPresets, TargetListPresetsReplaceOnlyTheTargets)
{
    ModulatedPlugin& owner = First();
    MLFO& modulator = owner.Modulator(0);
    MPresetManagerT<MLFOTargetListOwner>& manager = ParameterListPresetManager(modulator);
    SetModulatorTargets(owner, modulator, {owner.gain, owner.drive, owner.mix});
    ASSERT_TRUE(manager.AddPreset("Three"));

    // The address of the first target is kept to check that loading reuses that object instead of
    // replacing it.
    MLFOParameter* firstObject = &modulator.FirstTarget();
    SetModulatorTargets(owner, modulator, {owner.mix});
    modulator.mode = LFOModePitch;
    modulator.records[LFOFrequency].StoreValue(0.3);
    // 0.1 is the value SetModulatorTargets gives the first target, since n of 0 gives 0.1 × (0 +
    // 1). Mode Pitch and frequency 0.3 were set after saving and must survive the load.
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(TargetIndices(modulator), (std::vector<int32_t>{owner.gain, owner.drive, owner.mix}));
    EXPECT_EQ(&modulator.FirstTarget(), firstObject) << "the first target object stays";
    EXPECT_DOUBLE_EQ(modulator.FirstTarget().valueRecord.value, 0.1);
    EXPECT_EQ(modulator.mode, uint32_t(LFOModePitch));
    EXPECT_DOUBLE_EQ(modulator.records[LFOFrequency].value, 0.3);

    // Settings without "Parameter": one target from the element itself.
    MXMLItem stored;
    SetModulatorTargets(owner, modulator, {owner.drive});
    XMLStoreContext writing{1, &stored};
    StoreModulatorTargets(modulator, writing);
    MXMLItem single;
    // A lone Parameter element, copied out of the stored targets and renamed preset, gives
    // settings without a Parameter child. Applying it over two targets leaves drive only.
    XMLNodeCopy(single, *stored.FindFirstSubItem("Parameter"));
    single.name = "preset";
    SetModulatorTargets(owner, modulator, {owner.mix, owner.gain});
    ASSERT_TRUE(manager.ApplyPreset(single, nullptr));
    EXPECT_EQ(TargetIndices(modulator), (std::vector<int32_t>{owner.drive}));
}

TEST_F(ModulationPresets, SingleModulatorPresetKeepsOnOffAndTargets)
{
    ModulatedPlugin& owner = First();
    MLFO& source = owner.Modulator(0);
    source.mode = LFOModeRandom;
    source.records[LFOFrequency].StoreValue(0.8);
    source.SetEnabledValue(true);
    SetModulatorTargets(owner, source, {owner.gain});
    ASSERT_TRUE(ModulatorPresetManager(source).AddPreset("Random"));
    MXMLItem settings;
    // The stored modulator preset must hold neither the enabled state nor any target or
    // target-list preset.
    ModulatorPresetManager(source).DecodePresetSettings(
        *ModulatorPresetManager(source).GetPresets().FindFirstSubItem("preset"), settings);
    EXPECT_EQ(settings.FindAttribute("Enabled"), nullptr);
    EXPECT_EQ(settings.FindFirstSubItem("Parameter"), nullptr);
    EXPECT_EQ(settings.FindFirstSubItem("ParameterListPreset"), nullptr);

    // Off with three targets, in the other plug-in instance: the preset
    // changes its behaviour only.
    ModulatedPlugin& other = Second();
    // Modulator 2 of the second instance is off and has three targets. Stepping one forward in the
    // one-preset library must give it the Random behaviour, keep it off with drive, mix and gain
    // in order, and make Random current.
    MLFO& target = other.Modulator(2);
    target.SetEnabledValue(false);
    SetModulatorTargets(other, target, {other.drive, other.mix, other.gain});
    ASSERT_TRUE(ModulatorPresetManager(target).LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(target.mode, uint32_t(LFOModeRandom));
    EXPECT_DOUBLE_EQ(target.records[LFOFrequency].value, 0.8);
    EXPECT_FALSE(target.IsEnabled());
    EXPECT_EQ(TargetIndices(target), (std::vector<int32_t>{other.drive, other.mix, other.gain}));
    EXPECT_EQ(PresetSuiteText(ModulatorPresetManager(target).GetCurrentPreset().name), "Random");
}

TEST_F(ModulationPresets, StateRoundTripRestoresTargetsAndTheTargetListPreset)
{
    ModulatedPlugin& owner = First();
    MLFO& modulator = owner.Modulator(1);
    MPresetManagerT<MLFOTargetListOwner>& lists = ParameterListPresetManager(modulator);
    SetModulatorTargets(owner, modulator, {owner.mix, owner.gain});
    ASSERT_TRUE(lists.AddPreset("Pair"));
    ASSERT_TRUE(lists.LoadNeighbourPreset(nullptr, 1));
    ASSERT_EQ(PresetSuiteText(lists.GetCurrentPreset().name), "Pair");
    modulator.SetEnabledValue(true);

    MXMLItem state;
    state.name = "settings";
    XMLStoreContext writing{1, &state};
    // The same StoreState writes when the context's first field is 1 and reads when it is 0, here
    // with the element named settings.
    owner.Engine().StoreState(writing, false);

    // A fresh instance reads the state before any manager of it exists.
    ModulatedPlugin& restored = Second();
    XMLStoreContext reading{0, &state};
    // The restored instance reads the state before ParameterListPresetManager is first called for
    // it. The current preset Pair, both name and id, must therefore come back through the state
    // alone.
    restored.Engine().StoreState(reading, false);
    MLFO& back = restored.Modulator(1);
    EXPECT_EQ(TargetIndices(back), (std::vector<int32_t>{restored.mix, restored.gain}));
    MPresetManagerT<MLFOTargetListOwner>& restoredLists = ParameterListPresetManager(back);
    EXPECT_EQ(PresetSuiteText(restoredLists.GetCurrentPreset().name), "Pair");
    EXPECT_EQ(PresetSuiteText(restoredLists.GetCurrentPreset().id), "Pair");
    // The next step goes on from the restored preset.
    SetModulatorTargets(restored, back, {restored.drive});
    // Adding Single and stepping one forward must land on Single, so stepping starts from the
    // restored Pair.
    ASSERT_TRUE(restoredLists.AddPreset("Single"));
    ASSERT_TRUE(restoredLists.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(PresetSuiteText(restoredLists.GetCurrentPreset().name), "Single");
}

TEST_F(ModulationPresets, PresetCreateWithWordListWritesWhatZlibDecodes)
{
    ModulatedPlugin& owner = First();
    MLFO& modulator = owner.Modulator(0);
    MPresetManagerT<MLFO>& manager = ModulatorPresetManager(modulator);
    {
        // The word list file gets two words, one per line. The braces close the stream, so the
        // file is written before AddPresetWithRandomName reads it.
        std::ofstream words(PresetSuiteText(manager.GetWordListPath()));
        words << "Amber\nBasalt\n";
    }
    modulator.mode = LFOModeEnvelope;
    manager.AddPresetWithRandomName(nullptr);

    // The presets file is decoded outside the library. Its first line must be Oscillanepresets,
    // and it must contain a line holding just 1 and the Envelope mode. The preset's name must
    // contain one of the two words.
    const std::string decoded = PresetSuitePythonDecode(PresetSuiteText(manager.GetPresetsFilePath()));
    EXPECT_EQ(decoded.substr(0, decoded.find('\n')), "Oscillanepresets") << decoded;
    EXPECT_NE(decoded.find("\n1\n"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("Mode=\"Envelope\""), std::string::npos) << decoded;
    const MXMLItem* preset = manager.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(preset, nullptr);
    const std::string name = PresetSuiteText(preset->GetAttribute("name", MString()));
    EXPECT_TRUE(name.find("Amber") != std::string::npos || name.find("Basalt") != std::string::npos) << name;
}

}  // namespace
