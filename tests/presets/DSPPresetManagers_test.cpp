// The managers the ADSR and the signal generator embed: one per object,
// the current preset kept with the object's state, the post-processing of
// random settings, and the editors' bars, refresh and menu entries.

#include "core/MRandom.h"
#include "dsp/MADSR.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "io/MXMLItem.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string DSPPresetsText(const MString& text)
{
    // Builds a std::string from the buffer's byte count, using an empty literal when the buffer
    // has no pointer, since std::string cannot be built from null.
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// Counts how often its handler fires; used for the editor's change event and the manager's
// random-settings event.
struct DSPPresetsCounter : MEventTarget {
    int count = 0;
    void Count(MOnNotifyParams*) { ++count; }
};

// A view that records the preset windows asked for.
struct DSPPresetsView : MPresetViewPort {
    int windows = 0;
    MControl* parent = nullptr;
    // Counts the requests and keeps the last control passed as the parent, instead of opening a
    // window.
    void ShowPresetWindow(MControl* control, bool) override
    {
        ++windows;
        parent = control;
    }
};

}  // namespace

class DSPPresetManagersTest : public DataFoldersTest {
protected:
    // Each test gets a 400×400 owner window for its editors, on top of DataFoldersTest's own
    // set-up.
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        window.InitAsWindow(nullptr, "", 0, {10, 10}, {400, 400}, false);
    }
    void TearDown() override
    {
        // Clears the editors' presets makers, so one set during a test does not reach the next.
        MADSREditor::SetPresetsMaker(nullptr);
        MSignalGeneratorEditor::SetPresetsMaker(nullptr);
        DataFoldersTest::TearDown();
    }

    // Declared before window, so it is constructed before it and destroyed after it.
    gui_test::TestWindows windows;
    MControl window{nullptr, "owner"};
};

TEST_F(DSPPresetManagersTest, EachObjectEmbedsItsOwnManagerNamedByItsKind)
{
    MADSR adsr;
    MPresetManagerT<MADSR>& manager = ADSRPresetManager(adsr);
    EXPECT_EQ(&ADSRPresetManager(adsr), &manager) << "made once";
    EXPECT_EQ(manager.GetOwner(), &adsr);
    EXPECT_EQ(DSPPresetsText(manager.GetName()), "MADSR");
    // The tremolo shape is an MSignalGenerator inside the ADSR, and its manager has that generator
    // as owner.
    MPresetManagerT<MSignalGenerator>& tremolo = SignalGeneratorPresetManager(adsr.GetTremoloShape());
    EXPECT_EQ(DSPPresetsText(tremolo.GetName()), "MSignalGenerator");
    EXPECT_EQ(tremolo.GetOwner(), &adsr.GetTremoloShape());

    // A copy is another object with a manager of its own.
    MADSR copy(adsr);
    EXPECT_NE(&ADSRPresetManager(copy), &manager);
    // Assigning from adsr must not carry adsr's manager over: the copy's manager still points at
    // the copy.
    copy = adsr;
    EXPECT_EQ(ADSRPresetManager(copy).GetOwner(), &copy);
}

TEST_F(DSPPresetManagersTest, TheCurrentPresetTravelsWithTheADSRsState)
{
    MADSR adsr;
    MPresetManagerT<MADSR>& manager = ADSRPresetManager(adsr);
    adsr.attack = 0.25;
    ASSERT_TRUE(manager.AddPreset("Slow"));
    adsr.attack = 0.5;
    // Stepping one preset forward from the changed settings reaches "Slow", restores attack 0.25
    // and names "Slow" as current.
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(adsr.attack, 0.25);
    EXPECT_EQ(DSPPresetsText(adsr.GetPresetIdentity().current.name), "Slow");

    // The state written carries it, a state read brings it to the manager.
    MXMLItem state;
    // The context built with 1 writes into state; the one built with 0 further on reads from it.
    XMLStoreContext writing{1, &state};
    adsr.Store(writing);
    EXPECT_EQ(DSPPresetsText(state.GetAttribute("CurrentPresetName", MString())), "Slow");
    EXPECT_EQ(DSPPresetsText(state.GetAttribute("CurrentPresetID", MString())), "Slow");
    MADSR other;
    XMLStoreContext reading{0, &state};
    other.Store(reading);
    // other's manager was never used before the read, so the name can only come from the stored
    // state.
    EXPECT_EQ(DSPPresetsText(ADSRPresetManager(other).GetCurrentPreset().name), "Slow");

    // Random settings empty it.
    manager.GenerateRandomSettings();
    EXPECT_TRUE(adsr.GetPresetIdentity().current.name.IsEmpty());
}

TEST_F(DSPPresetManagersTest, RandomSettingsKeepTheTremoloOneTimeInThree)
{
    // Fixed seeds make the 10000 draws repeatable; the 0.02 tolerance accepts an off rate between
    // about 0.647 and 0.687.
    MRandom::SetSeeds(12345, 1);
    MADSR adsr;
    constexpr int kRuns = 10000;
    int off = 0;
    for (int i = 0; i < kRuns; ++i) {
        // Reset before every run, so each run checks one fresh post-processing of an active
        // tremolo at 0.5.
        adsr.tremolo = 0.5;
        adsr.tremoloActive = true;
        MPresetOwnerTraits<MADSR>::PostProcessRandomSettings(adsr);
        if (adsr.tremolo == 0) {
            EXPECT_FALSE(adsr.tremoloActive);
            ++off;
        } else {
            EXPECT_EQ(adsr.tremolo, 0.5);
        }
    }
    EXPECT_NEAR(double(off) / kRuns, 2.0 / 3.0, 0.02);
}

TEST_F(DSPPresetManagersTest, RandomSettingsPostProcessTheTremoloUnlessTheFolderForbidsIt)
{
    struct Case {
        const char* allow; // the source folder's "AllowPostProcessing"; null: absent
        bool tremoloMayGo;
    };
    // An absent switch and "1" both allow the tremolo post-processing; only "0" forbids it.
    for (const Case& c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.allow ? c.allow : "absent");
        MADSR adsr;
        MPresetManagerT<MADSR>& manager = ADSRPresetManager(adsr);
        manager.LoadPresets(false, nullptr);
        MXMLItem& root = manager.GetPresets();
        // The loaded tree is emptied and rebuilt as Randomizer/Tremolos with three presets that
        // all set Tremolo to 0.5.
        root.Clear();
        MXMLItem* randomizer = root.AddSubItem("Directory");
        randomizer->SetAttribute("Name", "Randomizer");
        // The switch belongs to the sub-folder the presets come from.
        MXMLItem* folder = randomizer->AddSubItem("Directory");
        folder->SetAttribute("Name", "Tremolos");
        if (c.allow)
            folder->SetAttribute("AllowPostProcessing", c.allow);
        for (const char* name : {"a", "b", "c"}) {
            MXMLItem* preset = folder->AddSubItem("preset");
            preset->SetAttribute("name", name);
            preset->SetAttribute("Tremolo", "0.5");
        }
        int removed = 0;
        MRandom::SetSeeds(99, 1);
        for (int i = 0; i < 60; ++i) {
            // Zeroed before each generation, and the assertion requires each generation to
            // succeed, so a 0 afterwards counts a run whose loaded 0.5 was cleared.
            adsr.tremolo = 0;
            ASSERT_GT(manager.GenerateRandomSettings(), 0);
            removed += adsr.tremolo == 0 ? 1 : 0;
        }
        // At the two-in-three rate about 40 of 60 runs lose the tremolo; the bounds only demand
        // some but not all.
        if (c.tremoloMayGo) {
            EXPECT_GT(removed, 20);
            EXPECT_LT(removed, 60);
        } else {
            EXPECT_EQ(removed, 0);
        }
    }
}

TEST_F(DSPPresetManagersTest, GeneratorsPostProcessOnlyInTheHarmonicsMode)
{
    for (const int32_t mode : {int32_t(SignalGeneratorModeNormal), int32_t(SignalGeneratorModeHarmonics)}) {
        SCOPED_TRACE(mode);
        MSignalGenerator generator;
        generator.mode = mode;
        generator.seed = 5;
        generator.slope = 0.125;
        generator.shapePosition = 3;
        MPresetOwnerTraits<MSignalGenerator>::PostProcessRandomSettings(generator);
        EXPECT_EQ(generator.shapePosition, 3);
        // Only the harmonics mode gets a new seed; in the normal mode seed and slope stay as set.
        if (mode == SignalGeneratorModeHarmonics)
            EXPECT_NE(generator.seed, 5u) << "new harmonics-generator settings";
        else
            EXPECT_TRUE(generator.seed == 5u && generator.slope == 0.125) << "left as mixed";
    }
}

TEST_F(DSPPresetManagersTest, TheADSREditorShowsTheBarAndFollowsAppliedPresets)
{
    InstallADSRPresets();
    MADSR adsr;
    // Made with window as parent after the ADSR presets are installed; its presets bar's button
    // must belong to this editor.
    auto* editor = new MADSREditor(&window, "ADSR", &adsr, false, 0, nullptr);
    ASSERT_NE(editor->GetPresets(), nullptr);
    MPresetManagerT<MADSR>& manager = ADSRPresetManager(adsr);
    ASSERT_NE(manager.GetPresetsButton(), nullptr);
    EXPECT_EQ(manager.GetPresetsButton()->GetOwnerControl(), editor);

    DSPPresetsCounter changes;
    editor->OnChange.AddHandler(&changes, &DSPPresetsCounter::Count);
    adsr.sustain = 0.25;
    ASSERT_TRUE(manager.AddPreset("Quarter"));
    adsr.sustain = 0.75;
    // Loading through the manager also runs the editor's change action once and puts the preset
    // name on the button.
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(adsr.sustain, 0.25);
    EXPECT_EQ(changes.count, 1) << "the editor ran its change action";
    EXPECT_EQ(DSPPresetsText(manager.GetPresetsButton()->GetContent().GetText()), "Quarter");

    // Deleting the editor must clear the manager's button pointer, and the manager must keep
    // loading presets without it.
    delete editor;
    EXPECT_EQ(manager.GetPresetsButton(), nullptr) << "the manager forgets the bar";
    adsr.sustain = 0.5;
    EXPECT_TRUE(manager.LoadNeighbourPreset(nullptr, 1)) << "and stays usable";
    EXPECT_EQ(adsr.sustain, 0.25);
}

TEST_F(DSPPresetManagersTest, TheGeneratorEditorsMenuAndButtonOpenPresetsAndRandomize)
{
    InstallSignalGeneratorPresets();
    MSignalGenerator generator;
    auto* editor = new MSignalGeneratorEditor(&window, "generator", &generator, false, 0, -1);
    ASSERT_NE(editor->GetPresets(), nullptr);
    MPresetManagerT<MSignalGenerator>& manager = SignalGeneratorPresetManager(generator);
    DSPPresetsView view;
    // The view receives the presets-window request instead of a real window opening.
    manager.SetViewPort(&view);
    DSPPresetsCounter randomized;
    manager.GetRandomSettingsEvent().AddHandler(&randomized, &DSPPresetsCounter::Count);

    editor->ExecuteShapeMenuChoice(MSignalGeneratorEditor::kMenuPresets);
    EXPECT_EQ(view.windows, 1);
    EXPECT_EQ(view.parent, editor);
    EXPECT_EQ(randomized.count, 0);
    // Randomize fires the random-settings event and opens no window.
    editor->ExecuteShapeMenuChoice(MSignalGeneratorEditor::kMenuRandomize);
    EXPECT_EQ(randomized.count, 1);
    EXPECT_EQ(view.windows, 1);

    // The editor's "Randomize" button takes the same path.
    MButton* button = nullptr;
    // Finds the child whose id is "Randomize" and casts it; the assertion below fails if there is
    // none or it is not an MButton.
    for (int32_t i = 0; i < editor->GetChildCount(); ++i)
        if (editor->GetChild(i)->GetId() == "Randomize")
            button = dynamic_cast<MButton*>(editor->GetChild(i));
    ASSERT_NE(button, nullptr);
    MOnClickParams click(nullptr, button, {0, 0});
    // Firing the click event directly, as a click would, must reach the same random-settings event
    // and raise the count to 2.
    button->OnButtonClick.Fire(click);
    EXPECT_EQ(randomized.count, 2);
    // Detached before the local view goes out of scope.
    manager.SetViewPort(nullptr);
    delete editor;
}
