// The modulator set's presets and the modulator menu's commands.
#include <gtest/gtest.h>

#include <functional>

#include "core/MRandom.h"

#include "presets/MPresetStandardView.h"
#include "presets/ui/MPresetWindow.h"
#include "presets/instances/modulation/MLFOsPresets.h"
#include "presets/instances/modulation/MModulationPresetAttachment.h"
#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/instances/modulation/ModulationPresetsTestSupport.h"

namespace {

using modulation_presets_test::ModulatedPlugin;
using modulation_presets_test::SetModulatorTargets;
using modulation_presets_test::SettingsText;
using modulation_presets_test::TargetIndices;

// Each test builds its own source and target plugins, with the modulator counts it needs. TearDown
// releases the target before the source.
class ModulatorSetPresets : public DataFoldersTest {
protected:
    void TearDown() override
    {
        target.reset();
        source.reset();
        DataFoldersTest::TearDown();
    }
    // These two differ only in the flag passed to Store. The reset checks compare the false form
    // with a fresh modulator and test the targets separately.
    static std::string ModulatorSettings(MLFO& modulator)
    {
        return SettingsText([&](XMLStoreContext& context) { modulator.Store(context, true); });
    }
    static std::string BehaviourSettings(MLFO& modulator)
    {
        return SettingsText([&](XMLStoreContext& context) { modulator.Store(context, false); });
    }
    // Away from the defaults: mode, frequency, on, two targets.
    static void Scramble(ModulatedPlugin& owner, MLFO& modulator, uint32_t mode)
    {
        // Four things are moved away from their defaults (mode, frequency 0.6, enabled value and
        // state, and the mix and drive targets). A read or reset that misses any of them shows up
        // in the compared text.
        modulator.mode = mode;
        modulator.records[LFOFrequency].StoreValue(0.6);
        modulator.SetEnabledValue(true);
        modulator.enabledState = true;
        SetModulatorTargets(owner, modulator, {owner.mix, owner.drive});
    }

    gui_test::TestWindows windows;
    std::unique_ptr<ModulatedPlugin> source;
    std::unique_ptr<ModulatedPlugin> target;
};

TEST_F(ModulatorSetPresets, NamedModulatorsAreReadOthersResetExtrasIgnored)
{
    // The source has two modulators and the target four. The preset therefore has no entry for
    // target modulators 2 and 3, and its added LFO4 has no counterpart in the target.
    source = std::make_unique<ModulatedPlugin>(2);
    target = std::make_unique<ModulatedPlugin>(4);
    Scramble(*source, source->Modulator(0), LFOModeEnvelope);
    // Modulator 0 is scrambled and then switched off, so the preset stores it as off.
    source->Modulator(0).SetEnabledValue(false);
    Scramble(*source, source->Modulator(1), LFOModePitch);
    // Modulator 1's target list is replaced by three targets: gain, mix and drive.
    SetModulatorTargets(*source, source->Modulator(1), {source->gain, source->mix, source->drive});
    MPresetManagerT<MLFOsPresetBase>& sourceSet = ModulatorSetPresetManager(source->Engine());
    MXMLItem preset;
    // The owner traits write the complete preset of the whole set into `preset`, with one sub-item
    // per modulator ("LFO0", "LFO1").
    ASSERT_TRUE(MPresetOwnerTraits<MLFOsPresetBase>::SavePreset(*sourceSet.GetOwner(), preset, 0, nullptr, true));
    ASSERT_NE(preset.FindFirstSubItem("LFO0"), nullptr);
    ASSERT_NE(preset.FindFirstSubItem("LFO1"), nullptr);
    EXPECT_EQ(preset.FindFirstSubItem("LFO1")->GetAttribute("Enabled", MString()), MString("1")) << "complete";
    EXPECT_NE(preset.FindFirstSubItem("LFO1")->FindFirstSubItem("ParameterListPreset"), nullptr) << "complete";
    // Names in small letters are read too; a modulator the target lacks is
    // ignored.
    preset.FindFirstSubItem("LFO0")->name = "lfo0";
    // LFO4 is beyond the target's four modulators, 0 to 3.
    MXMLItem& extra = *preset.AddSubItem("LFO4");
    extra.SetAttribute("Mode", "Random");

    // All four target modulators start in Random mode with targets, so any modulator that is
    // neither read nor reset differs from what is expected.
    for (int32_t i = 0; i < 4; ++i)
        Scramble(*target, target->Modulator(i), LFOModeRandom);
    // The preset is applied twice, over master switch values 0 and 1. The second apply goes over
    // the state the first one left.
    for (const uint8_t master : {uint8_t(0), uint8_t(1)}) {
        target->plugin->fModulatorsEnabled = master;
        ASSERT_TRUE(ModulatorSetPresetManager(target->Engine()).ApplyPreset(preset, nullptr));
        EXPECT_EQ(target->plugin->fModulatorsEnabled, master) << "the master switch is no part of a preset";
        EXPECT_EQ(ModulatorSettings(target->Modulator(0)), ModulatorSettings(source->Modulator(0)));
        EXPECT_EQ(ModulatorSettings(target->Modulator(1)), ModulatorSettings(source->Modulator(1)));
        EXPECT_FALSE(target->Modulator(0).IsEnabled()) << "stored off, applied off";
        EXPECT_TRUE(target->Modulator(1).IsEnabled());
        EXPECT_EQ(TargetIndices(target->Modulator(1)),
                  (std::vector<int32_t>{target->gain, target->mix, target->drive}));
        // Reset: the behaviour of a new modulator, off, its first target
        // kept but disabled.
        ModulatedPlugin fresh(1);
        // A brand-new single-modulator plugin gives the reference behaviour for the modulators
        // that are reset.
        const std::string defaults = BehaviourSettings(fresh.Modulator(0));
        for (int32_t i : {2, 3}) {
            EXPECT_EQ(BehaviourSettings(target->Modulator(i)), defaults) << i;
            EXPECT_FALSE(target->Modulator(i).IsEnabled()) << i;
            ASSERT_EQ(target->Modulator(i).targets.GetCount(), 1) << i;
            EXPECT_FALSE(target->Modulator(i).FirstTarget().parameterEnabled) << i;
        }
        // The extra LFO4 does not create a modulator: the engine still has four.
        EXPECT_EQ(target->Engine().modulators.GetCount(), 4);
    }
}

// Both instances report the same presets file path. A preset added through the source is therefore
// reached in the target by stepping one place forward from no current preset.
TEST_F(ModulatorSetPresets, OnePresetFileAcrossTwoInstances)
{
    source = std::make_unique<ModulatedPlugin>(2);
    target = std::make_unique<ModulatedPlugin>(2);
    Scramble(*source, source->Modulator(1), LFOModePitch);
    ASSERT_TRUE(ModulatorSetPresetManager(source->Engine()).AddPreset("Pitch pair"));
    MPresetManagerT<MLFOsPresetBase>& other = ModulatorSetPresetManager(target->Engine());
    EXPECT_EQ(other.GetPresetsFilePath(), ModulatorSetPresetManager(source->Engine()).GetPresetsFilePath());
    ASSERT_TRUE(other.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(target->Modulator(1).mode, uint32_t(LFOModePitch));
    EXPECT_EQ(PresetSuiteText(other.GetCurrentPreset().name), "Pitch pair");
}

TEST_F(ModulatorSetPresets, PresetsItemOpensTheSetsPresetWindow)
{
    // The product installs the preset windows for every manager.
    InstallPresetWindows();
    target = std::make_unique<ModulatedPlugin>(2);
    // Menu item 0 opens the modulator set's preset window.
    OnModulatorMenu(*target->plugin, 0, nullptr);
    // Each link in the chain (attachment, view port, made view, window) must have the expected
    // type. The ASSERTs stop at the first one that does not.
    auto* attached =
        dynamic_cast<MModulationPresetAttachment<MLFOsPresetBase>*>(target->Engine().modulatorSetPresets.GetAttachment());
    ASSERT_NE(attached, nullptr);
    auto* standard = dynamic_cast<MPresetStandardView*>(&attached->manager.GetViewPort());
    ASSERT_NE(standard, nullptr);
    auto* view = dynamic_cast<MPresetWindowView*>(standard->GetMadeView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetWindow(), nullptr);
    EXPECT_EQ(PresetSuiteText(view->GetWindow()->GetId()), "Presets_Oscillanes");
}

TEST_F(ModulatorSetPresets, MenuCommandsByItem)
{
    // Each row names a menu id (5, 3 or 2) and checks the plugin after that command.
    InstallModulationPresets();
    struct Row {
        int64_t id;
        const char* what;
        std::function<void(ModulatedPlugin&)> check;
    };
    const Row rows[] = {
        {5, "Enable modulators: off gives the targets their own values back",
         [](ModulatedPlugin& p) {
             // Switching off puts mix back at the 0.25 it had before the modulation moved it to
             // 0.75. Gain keeps 0.5 because its modulator is off.
             EXPECT_EQ(p.plugin->fModulatorsEnabled, 0);
             EXPECT_DOUBLE_EQ(p.plugin->GetParameter(p.mix), 0.25);
             EXPECT_DOUBLE_EQ(p.plugin->GetParameter(p.gain), 0.5) << "a modulator that is off restores nothing";
             // On again: nothing is restored.
             p.plugin->SetParameter(p.mix, 0, 0.9);
             OnModulatorMenu(*p.plugin, 5, nullptr);
             EXPECT_EQ(p.plugin->fModulatorsEnabled, 1);
             EXPECT_DOUBLE_EQ(p.plugin->GetParameter(p.mix), 0.9);
         }},
        {3, "Randomize (only enabled): the enabled modulator only, and it stays on",
         [](ModulatedPlugin& p) {
             // With id 3, only modulator 0, which was enabled, is randomized. Modulator 1 keeps
             // its single gain target and stays off. fInterpolationRestart must go from 0 to 1.
             EXPECT_TRUE(p.Modulator(0).IsEnabled());
             EXPECT_TRUE(p.Modulator(0).enabledState);
             EXPECT_FALSE(p.Modulator(1).IsEnabled());
             EXPECT_EQ(TargetIndices(p.Modulator(1)), (std::vector<int32_t>{p.gain})) << "the off one untouched";
             EXPECT_EQ(p.plugin->fInterpolationRestart, 1);
             EXPECT_DOUBLE_EQ(p.plugin->GetParameter(p.mix), 0.25) << "the enabled one's targets restored first";
             EXPECT_EQ(p.plugin->fModulatorsEnabled, 1);
         }},
        {2, "Randomize: the modulators on form a prefix of fewer than four",
         [](ModulatedPlugin& p) {
             // Counts the leading enabled modulators. Every modulator after the first one that is
             // off must also be off.
             int32_t on = 0;
             while (on < 2 && p.Modulator(on).IsEnabled())
                 ++on;
             EXPECT_DOUBLE_EQ(p.plugin->GetParameter(p.mix), 0.25) << "the targets restored first";
             for (int32_t i = on; i < 2; ++i)
                 EXPECT_FALSE(p.Modulator(i).IsEnabled()) << i;
             EXPECT_EQ(p.plugin->fModulatorsEnabled, 1);
         }},
    };
    // Each row starts from a new two-modulator plugin.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        target = std::make_unique<ModulatedPlugin>(2);
        ModulatedPlugin& p = *target;
        p.plugin->fModulatorsEnabled = 1;
        // Mix 0.25 and gain 0.5 are set before the targets are bound, so the backups hold these
        // values. Mix is then moved to 0.75, which lets a restore be seen.
        p.plugin->SetParameter(p.mix, 0, 0.25);
        p.plugin->SetParameter(p.gain, 0, 0.5);
        Scramble(p, p.Modulator(0), LFOModeEnvelope);
        SetModulatorTargets(p, p.Modulator(0), {p.mix});
        SetModulatorTargets(p, p.Modulator(1), {p.gain});
        p.Modulator(1).SetEnabledValue(false);
        p.Modulator(1).enabledState = false;
        // The modulation moved the parameters since the backups were taken.
        p.plugin->SetParameter(p.mix, 0, 0.75);
        p.plugin->SetParameter(p.gain, 0, 0.5);
        // The restart flag is cleared so that row 3 can see the randomize command set it.
        p.plugin->fInterpolationRestart = 0;
        // A fixed seed makes the randomizing rows repeatable.
        MRandom::SetSeeds(11, 11);
        OnModulatorMenu(*p.plugin, row.id, nullptr);
        row.check(p);
    }
}

TEST_F(ModulatorSetPresets, RandomizeOnlyEnabledDrawsOnTheModulatorsPresets)
{
    InstallModulationPresets();
    source = std::make_unique<ModulatedPlugin>(1);
    source->Modulator(0).mode = LFOModePitch;
    // The source modulator's library gets two Pitch presets. The target's enabled Envelope
    // modulator then draws on the same library, and turning to Pitch shows that it did.
    MPresetManagerT<MLFO>& library = ModulatorPresetManager(source->Modulator(0));
    ASSERT_TRUE(library.AddPreset("Pitch one"));
    ASSERT_TRUE(library.AddPreset("Pitch two"));

    target = std::make_unique<ModulatedPlugin>(2);
    Scramble(*target, target->Modulator(0), LFOModeEnvelope);
    Scramble(*target, target->Modulator(1), LFOModeRandom);
    target->Modulator(1).SetEnabledValue(false);
    target->Modulator(1).enabledState = false;
    MRandom::SetSeeds(3, 3);
    OnModulatorMenu(*target->plugin, 3, nullptr);
    EXPECT_EQ(target->Modulator(0).mode, uint32_t(LFOModePitch)) << "settings from the presets";
    EXPECT_TRUE(target->Modulator(0).IsEnabled());
    EXPECT_EQ(target->Modulator(1).mode, uint32_t(LFOModeRandom)) << "the switched-off one untouched";
    // Settings drawn by the randomizer leave the modulator with no current preset name.
    EXPECT_TRUE(ModulatorPresetManager(target->Modulator(0)).GetCurrentPreset().name.IsEmpty());
}

}  // namespace
