// The modulation objects' preset managers in the checks every preset
// manager instance passes. Each kind is a plug-in instance of its own, so
// the suite's second kind is a second plug-in sharing the library.
#include "presets/instances/modulation/MLFOsPresets.h"
#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/instances/modulation/ModulationPresetsTestSupport.h"

namespace {

using modulation_presets_test::ModulatedPlugin;
using modulation_presets_test::SetModulatorTargets;
using modulation_presets_test::SettingsText;

// Each kind gives the suite a name, an owning plug-in and the manager under test. Change sets one
// of two states that can be told apart: variant 1, or any other value. Settings returns the state
// as XML text, with the current-preset attributes stripped by SettingsText.
struct ModulationKindMultiParameter {
    static constexpr const char* kName = "TestruneMultiParameter";
    ModulatedPlugin owner;
    MMultiParameter& Object() { return owner.MultiParameter(0); }
    MPresetManagerBase& Manager() { return MultiParameterPresetManager(Object()); }
    // The name, mode, speed and first target all differ between the two variants, so either state
    // is distinct in Settings.
    void Change(int variant)
    {
        Object().name = variant == 1 ? "Sweep" : "Other";
        Object().mode = variant == 1 ? MultiParameterSwitch : MultiParameterNormal;
        Object().speedRecord.StoreValue(variant == 1 ? 1.5 : 0.25);
        // The bound parameter is gain for variant 1 and drive otherwise. The owner looks up both
        // indices when it is constructed.
        Object().FirstTarget().BindParameter(variant == 1 ? owner.gain : owner.drive, *owner.plugin);
    }
    std::string Settings()
    {
        return SettingsText([&](XMLStoreContext& context) { Object().Store(context); });
    }
};

struct ModulationKindArp {
    static constexpr const char* kName = "TestruneArpeggiator";
    ModulatedPlugin owner;
    MPresetManagerBase& Manager() { return ArpPresetManager(owner.Arp()); }
    void Change(int variant)
    {
        MArp& arp = owner.Arp();
        arp.records[ArpSteps].integer.value = variant == 1 ? 7 : 12;
        arp.monophonic = variant == 1;
        // Clearing the whole matrix first leaves exactly one cell set, so no cell from the
        // previous variant survives. Variant 1 sets the first step of the down row; any other
        // value sets the fourth step (offset 3) of the up row.
        std::fill(std::begin(arp.matrix), std::end(arp.matrix), 0);
        arp.matrix[variant == 1 ? ArpRowDown * MArp::kSteps : ArpRowUp * MArp::kSteps + 3] = 1;
    }
    std::string Settings()
    {
        return SettingsText([&](XMLStoreContext& context) { owner.Arp().Store(context, true); });
    }
};

struct ModulationKindTargetList {
    static constexpr const char* kName = "TestruneModulatorParameters";
    ModulatedPlugin owner;
    MPresetManagerBase& Manager() { return ParameterListPresetManager(owner.Modulator(0)); }
    void Change(int variant)
    {
        // Variant 1 leaves three targets (gain, drive, mix) and any other value leaves one
        // (drive), so the target count itself differs.
        if (variant == 1)
            SetModulatorTargets(owner, owner.Modulator(0), {owner.gain, owner.drive, owner.mix});
        else
            SetModulatorTargets(owner, owner.Modulator(0), {owner.drive});
    }
    std::string Settings()
    {
        // Only the target list of modulator 0 is written, through StoreModulatorTargets.
        return SettingsText([&](XMLStoreContext& context) { StoreModulatorTargets(owner.Modulator(0), context); });
    }
};

struct ModulationKindModulator {
    static constexpr const char* kName = "Oscillane";
    ModulatedPlugin owner;
    MPresetManagerBase& Manager() { return ModulatorPresetManager(owner.Modulator(0)); }
    void Change(int variant)
    {
        MLFO& modulator = owner.Modulator(0);
        // The mode, the frequency record and hiSpeed all switch with the variant.
        modulator.mode = variant == 1 ? LFOModeRandom : LFOModeNormal;
        modulator.records[LFOFrequency].StoreValue(variant == 1 ? 0.75 : 0.25);
        modulator.hiSpeed = variant == 1;
    }
    std::string Settings()
    {
        return SettingsText([&](XMLStoreContext& context) { owner.Modulator(0).Store(context, false); });
    }
};

struct ModulationKindModulatorSet {
    static constexpr const char* kName = "Oscillanes";
    ModulatedPlugin owner;
    MPresetManagerBase& Manager() { return ModulatorSetPresetManager(owner.Engine()); }
    void Change(int variant)
    {
        MLFO& first = owner.Modulator(0);
        MLFO& second = owner.Modulator(1);
        // In each variant the two modulators' enabled values are opposite, and the second
        // modulator's targets change too, so the set's settings differ in more than one modulator.
        first.SetEnabledValue(variant == 1);
        first.mode = variant == 1 ? LFOModePitch : LFOModeNormal;
        second.SetEnabledValue(variant != 1);
        SetModulatorTargets(owner, second, variant == 1 ? std::initializer_list<int32_t>{owner.gain, owner.mix}
                                                        : std::initializer_list<int32_t>{owner.drive});
    }
    std::string Settings()
    {
        return SettingsText([&](XMLStoreContext& context) {
            for (int32_t i = 0; i < 2; ++i) {
                // Each modulator is written into its own sub-item, LFO0 or LFO1, with the same
                // leading 1 that the writing contexts in these tests pass. The loop covers the two
                // modulators a ModulatedPlugin has by default.
                XMLStoreContext sub{1, context.item->AddSubItem(MString("LFO") + MString::FromInteger(i))};
                owner.Modulator(i).Store(sub, true);
            }
        });
    }
};

using ModulationPresetKinds = ::testing::Types<ModulationKindMultiParameter, ModulationKindArp,
                                               ModulationKindTargetList, ModulationKindModulator,
                                               ModulationKindModulatorSet>;
// Runs every test of the typed suite once for each of the five kinds, under the prefix Modulation.
INSTANTIATE_TYPED_TEST_SUITE_P(Modulation, PresetInstanceSuite, ModulationPresetKinds);

}  // namespace
