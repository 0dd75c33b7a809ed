// Every preset manager instance through the shared suite: the test owner,
// the colour editor, the envelope editor, the step sequencer, the
// harmonics generator and advanced windows, the ADSR, the signal generator
// and a style's colours.

#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/PresetRowsSuite.h"
#include "tests/presets/PresetOperationsSuite.h"
#include "tests/presets/PresetRandomizerSuite.h"
#include "tests/presets/PresetWindowInstanceSuite.h"

#include "dsp/MADSR.h"
#include "dsp/MEnvelope.h"
#include "dsp/MSignalGenerator.h"
#include "graphics/MColor.h"
#include "gui/controls/MColorEditor.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "presets/MColorEditorPresets.h"
#include "presets/MEnvelopeGraphPresets.h"
#include "presets/MSignalGeneratorWindowPresets.h"
#include "presets/MStepSequencePresets.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MPluginGroupPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"
#include "presets/instances/MStylePresets.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/presets/PresetTestSupport.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Prints with 17 significant digits, enough to round-trip any double, so two values that differ in
// any bit give different text and the suites can compare settings as strings.
std::string PresetKindsNumber(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// A shown window that holds a control of a kind.
struct PresetKindsWindow {
    // Each kind's control is parented to this top-level 400 by 400 window, which is shown before
    // the kind builds on it.
    PresetKindsWindow()
    {
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {400, 400}, false);
        window->Show();
    }
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "owner");
};

struct PresetKindTestOwner {
    static constexpr const char* kName = "Test";
    // Hands the value of the HOME environment variable to the owned manager; Change and Settings
    // work only on the owner's one string, "value 1" or "value 2".
    PresetKindTestOwner() : owned(std::getenv("HOME")) {}
    MPresetManagerBase& Manager() { return owned.manager; }
    void Change(int variant) { owned.owner.value = "value " + std::to_string(variant); }
    std::string Settings() { return owned.owner.value; }

    presettest::OwnedManager owned;
};

struct PresetKindColour {
    static constexpr const char* kName = "mcolor";
    PresetKindColour()
    {
        // The colour presets maker is installed only around the editor's construction and cleared
        // right after it, so only this editor is built with it.
        InstallColorEditorPresets();
        editor = new MColorEditor(holder.window.get(), "colors");
        MColorEditor::SetPresetsMaker(nullptr);
    }
    // GetPresets is cast to the colour editor's own preset manager; a control built without that
    // maker would make the cast throw std::bad_cast.
    MPresetManagerBase& Manager() { return dynamic_cast<MColorEditorPresetManager&>(*editor->GetPresets()).GetManager(); }
    // Variant 1 gives (40, 10, 199, 255) and variant 2 gives (80, 10, 198, 255), so the two suite
    // variants always differ.
    void Change(int variant) { editor->SetColor(MColor(uint8_t(40 * variant), 10, uint8_t(200 - variant), 255), true); }
    std::string Settings() { return PresetSuiteText(MColor::ToHexText(editor->GetColor())); }

    // Declared first, so the window exists before the constructor body passes it to the editor.
    PresetKindsWindow holder;
    MColorEditor* editor = nullptr;
};

struct PresetKindEnvelope {
    static constexpr const char* kName = "menvelope";
    PresetKindEnvelope()
    {
        // Two points at x 0 and 1 with y 0.25 and 0.75; Change moves only their y values.
        envelope.AddPoint(MEnvelopePoint(0, 0.25, 12));
        envelope.AddPoint(MEnvelopePoint(1, 0.75, 12));
        InstallEnvelopeGraphPresets();
        control = new MEnvelopeEditorControl(holder.window.get(), "envelope", &envelope, 0);
        MEnvelopeEditorControl::SetPresetsMaker(nullptr);
    }
    MPresetManagerBase& Manager()
    {
        return dynamic_cast<MEnvelopeGraphPresetManager&>(*control->GetPresets()).GetManager();
    }
    void Change(int variant)
    {
        // Variant 1 sets y to 0.1 and 0.8, variant 2 to 0.2 and 0.6.
        envelope[0].y = 0.1 * variant;
        envelope[1].y = 1 - 0.2 * variant;
    }
    std::string Settings()
    {
        std::string text;
        // Walks GetCount points, so a preset that adds or drops points also changes the text.
        for (int32_t i = 0; i < envelope.GetCount(); ++i)
            text += PresetKindsNumber(envelope[i].x) + "," + PresetKindsNumber(envelope[i].y) + ";";
        return text;
    }

    // The window and envelope are built before the constructor body, which hands the editor a
    // pointer to the envelope.
    PresetKindsWindow holder;
    MEnvelope envelope{0, 1, 0, 1};
    MEnvelopeEditorControl* control = nullptr;
};

struct PresetKindStepSequence {
    static constexpr const char* kName = "MStepSequence";
    PresetKindStepSequence()
    {
        // The step-sequencer editor keeps pointers to count and values, which are declared before
        // it and so outlive it: members are destroyed in reverse order.
        InstallStepSequencePresets();
        window = std::make_unique<MStepSequencerEditor>("EnvelopeStepSequencerEditor", "Step sequencer", &count, values,
                                                        2, nullptr, nullptr);
        MStepSequencerEditor::SetPresetsMaker(nullptr);
    }
    MPresetManagerBase& Manager()
    {
        return dynamic_cast<MStepSequencePresetManager&>(*window->GetPresets()).GetManager();
    }
    void Change(int variant)
    {
        // Count becomes 5 or 6. Each of the 32 values is (i % 5) * 0.125 * variant - 0.25, so for
        // i = 4 it is 0.25 in variant 1 and 0.75 in variant 2.
        count = 4 + variant;
        for (int32_t i = 0; i < 32; ++i)
            values[i] = float((i % 5) * 0.125 * variant - 0.25);
    }
    std::string Settings()
    {
        std::string text = std::to_string(count) + ":";
        // Prints all 32 values, not just the first count, so the whole array is compared.
        for (float value : values)
            text += PresetKindsNumber(value) + ",";
        return text;
    }

    float values[32] = {};
    int32_t count = 4;
    std::unique_ptr<MStepSequencerEditor> window;
};

struct PresetKindHarmonics {
    static constexpr const char* kName = "MSignalGenerator_HarmonicGenerator";
    PresetKindHarmonics()
    {
        InstallSignalGeneratorWindowPresets();
        window = std::make_unique<MSignalGeneratorEditorHarmonicsGenerator>(&generator, nullptr, 0);
        // Both signal-generator window makers are cleared after construction, the advanced one as
        // well.
        MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(nullptr);
        MSignalGeneratorEditorAdvanced::SetPresetsMaker(nullptr);
    }
    MPresetManagerBase& Manager()
    {
        return dynamic_cast<MHarmonicsGeneratorPresetManager&>(*window->GetPresets()).GetManager();
    }
    void Change(int variant)
    {
        // Variant 1 gives slope -0.25, harmonicity 0.125 and seed 77; variant 2 gives -0.5, 0.25
        // and 154.
        generator.slope = -0.25 * variant;
        generator.harmonicity = 0.125 * variant;
        generator.seed = uint64_t(77 * variant);
    }
    std::string Settings()
    {
        return PresetKindsNumber(generator.slope) + "/" + PresetKindsNumber(generator.harmonicity) + "/" +
               std::to_string(generator.seed);
    }

    // Declared before the window that points at it, so it is destroyed after it.
    MSignalGenerator generator;
    std::unique_ptr<MSignalGeneratorEditorHarmonicsGenerator> window;
};

struct PresetKindAdvanced {
    static constexpr const char* kName = "MSignalGenerator_AdvancedSettings";
    PresetKindAdvanced()
    {
        InstallSignalGeneratorWindowPresets();
        window = std::make_unique<MSignalGeneratorEditorAdvanced>(&generator, nullptr, 0);
        // Same clearing of both makers as for the harmonics window.
        MSignalGeneratorEditorHarmonicsGenerator::SetPresetsMaker(nullptr);
        MSignalGeneratorEditorAdvanced::SetPresetsMaker(nullptr);
    }
    MPresetManagerBase& Manager()
    {
        return dynamic_cast<MGeneratorAdvancedPresetManager&>(*window->GetPresets()).GetManager();
    }
    void Change(int variant)
    {
        // Variant 1 gives phase 0.25, skew -0.125 and fundamental 0.75; variant 2 gives 0.5, -0.25
        // and 0.5.
        generator.phase = 0.25 * variant;
        generator.skew = -0.125 * variant;
        generator.fundamental = 1 - 0.25 * variant;
    }
    std::string Settings()
    {
        return PresetKindsNumber(generator.phase) + "/" + PresetKindsNumber(generator.skew) + "/" +
               PresetKindsNumber(generator.fundamental);
    }

    MSignalGenerator generator;
    std::unique_ptr<MSignalGeneratorEditorAdvanced> window;
};

struct PresetKindADSR {
    static constexpr const char* kName = "MADSR";
    // Asks ADSRPresetManager for the manager of this adsr on every call; the kind keeps no manager
    // of its own.
    MPresetManagerBase& Manager() { return ADSRPresetManager(adsr); }
    void Change(int variant)
    {
        adsr.attack = 0.02 * variant;
        adsr.sustain = 0.3 * variant;
        adsr.tremolo = 0.1 * variant;
        // True only in variant 1, so the flag also tells variants 1 and 2 apart.
        adsr.immediateRelease = variant == 1;
        // Reaches into the tremolo shape, setting 2.0 or 4.0, so nested state is covered by the
        // presets too.
        adsr.GetTremoloShape().shapePosition = 2.0 * variant;
    }
    std::string Settings()
    {
        return PresetKindsNumber(adsr.attack) + "/" + PresetKindsNumber(adsr.sustain) + "/" +
               PresetKindsNumber(adsr.tremolo) + "/" + std::to_string(adsr.immediateRelease) + "/" +
               PresetKindsNumber(adsr.GetTremoloShape().shapePosition);
    }

    MADSR adsr;
};

struct PresetKindSignalGenerator {
    static constexpr const char* kName = "MSignalGenerator";
    MPresetManagerBase& Manager() { return SignalGeneratorPresetManager(generator); }
    void Change(int variant)
    {
        generator.shapePosition = 1.5 * variant;
        generator.smoothness = 0.25 * variant;
        // Step item count becomes 4 or 5.
        generator.stepItemCount = 3 + variant;
    }
    std::string Settings()
    {
        return PresetKindsNumber(generator.shapePosition) + "/" + PresetKindsNumber(generator.smoothness) + "/" +
               std::to_string(generator.stepItemCount);
    }

    MSignalGenerator generator;
};

struct PresetKindStyle {
    static constexpr const char* kName = "StyleSettings_Suite";
    PresetKindStyle()
    {
        // The style is loaded and its metrics computed before the manager is pointed at it. The
        // name "Suite" given to SetStyle matches the end of kName.
        file.LoadInto(style);
        style.ComputeMetrics(nullptr);
        manager.style = &style;
        manager.SetStyle("Suite");
    }
    MPresetManagerBase& Manager() { return manager; }
    void Change(int variant)
    {
        // The four main colours become (30 * variant + i, i, 5, 255 - variant), e.g. (31, 1, 5,
        // 254) for i = 1 in variant 1.
        for (int32_t i = 0; i < 4; ++i)
            style.ConfiguredMainColorRef(i) = MColor(uint8_t(30 * variant + i), uint8_t(i), 5, uint8_t(255 - variant));
        // Inverted only in variant 2 and upper case only in variant 1, so each flag differs
        // between the two variants.
        style.SetInverted(variant == 2);
        style.SetUpperCase(variant == 1);
    }
    std::string Settings()
    {
        std::string text;
        for (int32_t i = 0; i < 4; ++i)
            text += PresetSuiteText(MColor::ToHexText(style.GetConfiguredMainColor(i))) + ",";
        // Appends the two flags as the digits 0 or 1.
        return text + std::to_string(style.IsInverted()) + std::to_string(style.IsUpperCase());
    }

    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    MBaseStylePresetManager manager;
};

// A plug-in's group of one parameter, "parameterCutoff".
struct PresetKindGroup : MPresetGroupHost {
    static constexpr const char* kName = "GroupFilter";
    // The manager is given this object as its host; cutoff is declared earlier, so it is already
    // set when the manager is built.
    PresetKindGroup() : manager(*this, 0, kName, nullptr, true) {}
    MPresetManagerBase& Manager() { return manager; }
    void Change(int variant) { cutoff = "cutoff " + std::to_string(variant); }
    std::string Settings() { return cutoff; }

    // The group index is ignored because the host has a single group, stored as the one attribute
    // parameterCutoff.
    void StoreParameterGroup(int32_t, MXMLItem& element) override
    {
        element.SetAttribute("parameterCutoff", presettest::FromUTF8(cutoff));
    }
    void LoadParameterGroup(int32_t, MXMLItem& element) override
    {
        // A missing attribute yields the empty MString default.
        cutoff = PresetSuiteText(element.GetAttribute("parameterCutoff", MString()));
    }
    // Nothing else depends on cutoff, so these change notifications do nothing.
    void OnParametersChanged() override {}
    void NotifyParameterChange(int32_t) override {}
    // Lets the manager refresh its presets button whenever the group's presets change.
    void UpdateGroupPresetButtons() override { manager.UpdateCaptionButton(); }

    std::string cutoff = "cutoff 0";
    MPluginGroupPresetManager manager;
};

using PresetInstanceKinds =
    ::testing::Types<PresetKindTestOwner, PresetKindColour, PresetKindEnvelope, PresetKindStepSequence,
                     PresetKindHarmonics, PresetKindAdvanced, PresetKindADSR, PresetKindSignalGenerator,
                     PresetKindStyle, PresetKindGroup>;

}  // namespace

// Each of the five typed suites runs every test over all ten kinds under the prefix Instances.
INSTANTIATE_TYPED_TEST_SUITE_P(Instances, PresetInstanceSuite, PresetInstanceKinds);
INSTANTIATE_TYPED_TEST_SUITE_P(Instances, PresetRowsSuite, PresetInstanceKinds);
INSTANTIATE_TYPED_TEST_SUITE_P(Instances, PresetOperationsSuite, PresetInstanceKinds);
INSTANTIATE_TYPED_TEST_SUITE_P(Instances, PresetRandomizerSuite, PresetInstanceKinds);
INSTANTIATE_TYPED_TEST_SUITE_P(Instances, PresetWindowInstanceSuite, PresetInstanceKinds);
