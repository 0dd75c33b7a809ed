// The step sequencer window in both forms: its axes and base for the count,
// quantisation and "Base on 0%", the palette's stamping under drags, seeded
// random values and shapes, Cancel, the generator's window, and the preset
// content it stores and reads back.

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MRandom.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

// Counts OnChange notifications. Each test attaches it only after its setup, so the count covers
// just the action under test.
struct StepWindowChanges : MEventTarget {
    int32_t count = 0;
    void Changed(MOnNotifyParams*) { ++count; }
};

// A signal generator editor in a shown window, and its step sequencer window
// laid out and shown.
struct StepSequencerFixture {
    panes_test::ScriptedWindow w{{600, 500}};
    MSignalGeneratorEditor* owner = new MSignalGeneratorEditor(&w.window, "generator");
    MSignalGenerator& generator = owner->GetGenerator();
    std::unique_ptr<MSignalGeneratorStepSequencerEditor> window;

    StepSequencerFixture()
    {
        // Every one of the 32 slots is seeded, not just the eight counted steps: value 0.25 and
        // types cycling 0, 1, 2. Any change, including one past the count (index 8 keeps 0.25 and
        // type 8 % 3 = 2), then shows against the seed.
        generator.stepItemCount = 8;
        for (int32_t i = 0; i < 32; ++i) {
            generator.stepValues[i] = 0.25f;
            generator.stepTypes[i] = static_cast<uint8_t>(i % 3);
        }
        // The window is built only after the generator is seeded, then prepared and shown, so the
        // graph rect that Mouse reads has a layout.
        window = std::make_unique<MSignalGeneratorStepSequencerEditor>(*owner);
        window->PrepareWindowForDisplay();
        w.test.system.Show(window.get());
    }
    MGraphEditor* Editor() const { return window->GetGraphEditor(); }
    // A press or drag at the middle of a step, a row from the graph's top.
    int32_t Mouse(uint32_t kind, int32_t step, int32_t row, uint8_t modifiers = 0)
    {
        const MRectT<int>& r = Editor()->GetGraphRect();
        // The graph rect includes x2, so its width is x2 + 1 - x1. For example, x1 = 10 and x2 =
        // 409 give 400 px over 8 steps, or 50 px a step; step 2's middle then lands at 10 + 2.5 *
        // 50 = 135, plus the editor's origin.
        const double stepWidth = (r.x2 + 1.0 - r.x1) / generator.stepItemCount;
        MGUIMessage message;
        message.kind = kind;
        message.x = Editor()->GetOrigin().x + r.x1 + static_cast<int32_t>((step + 0.5) * stepWidth);
        // Row 0 is the graph's top edge, which the drag test expects to stamp the value 1.0.
        message.y = Editor()->GetOrigin().y + r.y1 + row;
        message.modifiers = modifiers;
        // Returns the graph's own OnMouse result; the tests expect 1 where the press or drag was
        // handled.
        return window->GetGraph().OnMouse(Editor(), message);
    }
};

TEST(StepSequencerEditor, AxesAndBaseFollowCountQuantisationAndTheBaseSwitch)
{
    struct Case {
        int32_t count;
        int32_t quantisation;
        bool lowest;
        int32_t stepLabels;
        bool quantised; // the level list, else the percent axis
        int32_t levelLabels;
        double base;
        double editorMinimumY;
    };
    // Step labels are the count plus one, but a count of 100 still gives 33, the same as 32. A
    // quantisation of 1 uses the percent axis (11 labels, or 6 with the lowest base); above 1 it
    // uses the level list, and 500 yields only 100 levels. The lowest base moves the base to -1
    // and the editor's minimum Y to 0.
    const Case cases[] = {
        {8, 1, false, 9, false, 11, 0.0, -1.0}, {8, 1, true, 9, false, 6, -1.0, 0.0},
        {2, 5, false, 3, true, 5, 0.0, -1.0},   {32, 5, true, 33, true, 5, -1.0, 0.0},
        {100, 2, false, 33, true, 2, 0.0, -1.0}, {8, 500, false, 9, true, 100, 0.0, -1.0},
    };
    for (const Case& c : cases) {
        StepSequencerFixture f;
        f.generator.stepItemCount = c.count;
        f.generator.stepQuantization = c.quantisation;
        f.generator.stepBaseLowest = c.lowest;
        // The fields are written straight into the generator, so this call is what rebuilds the
        // axes, base and graph quantisation from them before the checks.
        f.window->UpdateAxes();
        MGraphEditor* editor = f.Editor();
        EXPECT_EQ(f.window->GetStepAxis().GetItemCount(), c.stepLabels) << c.count;
        EXPECT_EQ(editor->GetXAxisRenderer(), &f.window->GetStepAxis());
        MAxisRenderer* vertical = c.quantised ? static_cast<MAxisRenderer*>(&f.window->GetQuantizationAxis())
                                              : static_cast<MAxisRenderer*>(&f.window->GetPercentAxis());
        EXPECT_EQ(editor->GetYAxisRenderer(), vertical) << c.quantisation;
        EXPECT_EQ(static_cast<MAxisRendererList*>(vertical)->GetItemCount(), c.levelLabels) << c.quantisation;
        EXPECT_EQ(f.window->GetGraph().GetBaseValue(), c.base);
        EXPECT_EQ(editor->GetMinY(), c.editorMinimumY);
        // The graph's quantisation is expected to be capped at 100, matching the 500 case.
        EXPECT_EQ(f.window->GetGraph().GetQuantisation(), std::min(c.quantisation, 100));
    }
}

TEST(StepSequencerEditor, TheWindowHasTheGeneratorFormsControls)
{
    StepSequencerFixture f;
    EXPECT_EQ(f.window->GetId(), MString("SignalGenerator_StepSequencer"));
    ASSERT_NE(f.window->GetCountControl(), nullptr);
    EXPECT_EQ(f.window->GetCountControl()->GetId(), MString("Count"));
    ASSERT_NE(f.window->GetQuantizationControl(), nullptr);
    ASSERT_NE(f.window->GetBaseButton(), nullptr);
    EXPECT_EQ(f.window->GetBaseButton()->GetName(), MString("StepBaseLowest"));
    EXPECT_EQ(f.window->GetBaseButton()->GetBinding(), &f.generator.stepBaseLowest);
    // There are 37 shape buttons, with ids Type0 through Type36.
    for (int32_t type = 0; type < 37; ++type) {
        ASSERT_NE(f.window->GetTypeButton(type), nullptr);
        EXPECT_EQ(f.window->GetTypeButton(type)->GetId(), MString::Format("Type%d", type));
    }
    EXPECT_NE(panes_test::FindById(f.window.get(), "RandomValues"), nullptr);
    EXPECT_NE(panes_test::FindById(f.window.get(), "RandomShapes"), nullptr);
    // No shape is selected when the window opens; -1 means none.
    EXPECT_EQ(f.window->GetGraph().GetCurrentType(), -1);
}

TEST(StepSequencerEditor, TheTypeIconFillsBelowTheShapeInTheContrastingColour)
{
    StepSequencerFixture f;
    MBitmap* constant = f.window->GetTypeIcon(0);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->GetWidth(), 32);
    // A second request for the same shape returns the same bitmap pointer, so icons are built once
    // and kept.
    EXPECT_EQ(constant, f.window->GetTypeIcon(0)) << "made once";
    // 37 is one past the last shape, so there is no icon for it.
    EXPECT_EQ(f.window->GetTypeIcon(37), nullptr);
    // Shape 0 is the constant 1: every column is filled from row 0 down.
    for (int32_t x = 1; x < 31; ++x)
        EXPECT_NE(constant->GetPixel(x, 20).alpha, 0) << x;
}

TEST(StepSequencerEditor, ADragWithATypeSelectedStampsOnlyTheStepsItCrosses)
{
    StepSequencerFixture f;
    MButton* five = f.window->GetTypeButton(5);
    five->Click(0, 0);
    EXPECT_EQ(f.window->GetGraph().GetCurrentType(), 5);
    StepWindowChanges changes;
    // Attached after the selection, so only the three stamped steps are counted.
    f.window->OnChange.AddHandler(&changes, &StepWindowChanges::Changed);
    // Step 2 gets a left press and steps 3 and 4 get moves with the left button held, each aimed
    // at the top row.
    for (int32_t step = 2; step <= 4; ++step)
        EXPECT_EQ(f.Mouse(step == 2 ? kMsgLeftDown : kMsgMouseMove, step, 0, step == 2 ? 0 : kModLeftButton), 1);
    for (int32_t i = 0; i < 8; ++i) {
        const bool crossed = i >= 2 && i <= 4;
        // Only the crossed steps 2 to 4 take shape 5 and value 1.0 from the top row; every other
        // step keeps the fixture's i % 3 and 0.25.
        EXPECT_EQ(f.generator.stepTypes[i], crossed ? 5 : i % 3) << i;
        EXPECT_EQ(f.generator.stepValues[i], crossed ? 1.0f : 0.25f) << i;
    }
    EXPECT_EQ(changes.count, 3);
    // Switching the button off again: no more stamping.
    five->Click(0, 0);
    EXPECT_EQ(f.window->GetGraph().GetCurrentType(), -1);
    // With no shape selected, a press at step 6 leaves its type at the fixture's 6 % 3 = 0.
    f.Mouse(kMsgLeftDown, 6, 0);
    EXPECT_EQ(f.generator.stepTypes[6], 0);
}

// The process-wide generator of random choices, stepped as the window does.
uint32_t StepSequencerNextDraw(uint32_t& seed)
{
    // Mirrors the window's draws: a linear congruential step on the seed, returning its upper 16
    // bits. Callers mask the result to 15 bits where the window does.
    seed = seed * 214013u + 2531011u;
    return seed >> 16;
}

TEST(StepSequencerEditor, RandomValuesFollowTheSeedAndKeepTheShapes)
{
    for (int32_t quantisation : {1, 5}) {
        StepSequencerFixture f;
        f.generator.stepQuantization = quantisation;
        f.window->UpdateAxes();
        // The process seed and the local copy start equal, so the local sequence yields the same
        // draw for each step, taken in step order.
        MRandom::SetSeeds(20261214, 1);
        uint32_t seed = 20261214;
        f.window->OnRandomValues();
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t d = static_cast<int32_t>(StepSequencerNextDraw(seed) & 0x7fff);
            // With quantisation below 2, d in 0..32767 maps to -16383/16384 (about -0.99994) up to
            // 1.0. With 5 levels, d is scaled to 0..4, rounded and halved minus 1; for example d =
            // 16384 gives floor(2.00006 + 0.5) = 2, so the value is 0.0.
            const double expected = quantisation < 2 ? (d - 16383) / 16384.0
                                                     : std::floor(d / 32767.0 * 4 + 0.5) / 2.0 - 1.0;
            EXPECT_FLOAT_EQ(f.generator.stepValues[i], static_cast<float>(expected)) << i;
            EXPECT_EQ(f.generator.stepTypes[i], i % 3) << "the shapes stay";
        }
        if (quantisation == 5) {
            const std::set<float> levels{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
            for (int32_t i = 0; i < 8; ++i)
                EXPECT_TRUE(levels.count(f.generator.stepValues[i])) << f.generator.stepValues[i];
        }
        // Index 8 lies past the count of 8, so it keeps the seed value.
        EXPECT_EQ(f.generator.stepValues[8], 0.25f) << "beyond the count nothing changes";
    }
}

TEST(StepSequencerEditor, RandomShapesFollowTheSeedAndKeepTheValues)
{
    StepSequencerFixture f;
    MRandom::SetSeeds(77, 1);
    uint32_t seed = 77;
    f.window->OnRandomShapes();
    for (int32_t i = 0; i < 8; ++i) {
        // One draw per step, and its remainder by 37 picks one of the 37 shapes.
        EXPECT_EQ(f.generator.stepTypes[i], StepSequencerNextDraw(seed) % 37) << i;
        EXPECT_EQ(f.generator.stepValues[i], 0.25f);
    }
    EXPECT_EQ(f.generator.stepTypes[8], 8 % 3);
}

TEST(StepSequencerEditor, CancelRestoresValuesCountAndTypesButNotQuantisationOrBase)
{
    StepSequencerFixture f;
    // Snapshots of all 32 slots taken before anything changes, so the restore can be checked slot
    // by slot.
    float before[32];
    uint8_t typesBefore[32];
    std::copy(std::begin(f.generator.stepValues), std::end(f.generator.stepValues), before);
    std::copy(std::begin(f.generator.stepTypes), std::end(f.generator.stepTypes), typesBefore);
    MRandom::SetSeeds(5, 1);
    f.window->OnRandomValues();
    f.window->OnRandomShapes();
    // Slot 31 lies beyond the count, so restoring it shows Cancel brings back the whole array, not
    // just the counted steps.
    f.generator.stepValues[31] = -0.125f;
    f.generator.stepItemCount = 17;
    f.generator.stepQuantization = 7;
    f.generator.stepBaseLowest = false;
    StepWindowChanges changes;
    f.window->OnChange.AddHandler(&changes, &StepWindowChanges::Changed);
    // Cancel is fired through the button's own click event, so the button's wiring to the cancel
    // path is exercised.
    f.window->GetButtons().cancelButton->OnButtonClick.Fire(
        MOnClickParams(nullptr, f.window->GetButtons().cancelButton, {}));
    EXPECT_EQ(f.generator.stepItemCount, 8);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(f.generator.stepValues[i], before[i]) << i;
        EXPECT_EQ(f.generator.stepTypes[i], typesBefore[i]) << i;
    }
    // Quantisation and the base switch keep the values the test set after opening.
    EXPECT_EQ(f.generator.stepQuantization, 7);
    EXPECT_FALSE(f.generator.stepBaseLowest);
    // The restore sends exactly one change notification.
    EXPECT_EQ(changes.count, 1);
}

TEST(StepSequencerEditor, ThePlainFormHasOnlyBarsCountPresetsAndButtons)
{
    gui_test::TestWindows test;
    float values[32] = {};
    int32_t count = 4;
    // The plain form edits a count and a value array that the caller owns, with no generator
    // behind it.
    MStepSequencerEditor window("EnvelopeStepSequencerEditor", "Step sequencer", &count, values, 2, nullptr, nullptr);
    EXPECT_EQ(window.GetQuantizationControl(), nullptr);
    EXPECT_EQ(window.GetBaseButton(), nullptr);
    EXPECT_EQ(window.GetTypeButton(0), nullptr);
    EXPECT_EQ(panes_test::FindById(&window, "RandomValues"), nullptr);
    ASSERT_NE(window.GetCountControl(), nullptr);
    // Five labels for a count of 4, again the count plus one.
    EXPECT_EQ(window.GetStepAxis().GetItemCount(), 5);
    EXPECT_EQ(window.GetGraph().GetBaseValue(), 0.0);
    MRandom::SetSeeds(9, 1);
    window.OnRandomShapes(); // nothing to do without a generator
    // The seed is untouched, so OnRandomShapes drew nothing in this form.
    EXPECT_EQ(MRandom::gSeed, 9u);
    values[1] = 0.5f;
    count = 9;
    // Cancel restores the caller's count and values to what they held when the window was built.
    window.OnCancel();
    EXPECT_EQ(count, 4);
    EXPECT_EQ(values[1], 0.0f);
}

TEST(StepSequencerEditor, TheGeneratorEditorOpensItsStepWindowAndHearsItsSteps)
{
    panes_test::ScriptedWindow w{{600, 500}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    struct StepValueEvents : MEventTarget {
        std::vector<int32_t> steps;
        void Stepped(MOnItemParams<int>* params) { steps.push_back(params->item); }
    } events;
    // Each step value the window changes is expected to reach this handler as its step index.
    owner->OnItem[MSignalGeneratorEditor::kItemStepValue].AddHandler(&events, &StepValueEvents::Stepped);
    auto* window =
        dynamic_cast<MStepSequencerEditor*>(owner->OpenSubWindow(MSignalGeneratorEditor::kSubWindowStepSequencer));
    ASSERT_NE(window, nullptr);
    // The owner keeps the opened window and hands back the same pointer.
    EXPECT_EQ(owner->GetSubWindow(MSignalGeneratorEditor::kSubWindowStepSequencer), window);
    MGraphEditor* editor = window->GetGraphEditor();
    const MRectT<int>& r = editor->GetGraphRect();
    ASSERT_GT(r.x2, r.x1);
    MGUIMessage message;
    message.kind = kMsgLeftDown;
    // A press at the rect's right edge x2 and top row y1 lands in the last step and sets it to the
    // top value.
    message.x = editor->GetOrigin().x + r.x2;
    message.y = editor->GetOrigin().y + r.y1;
    EXPECT_EQ(window->GetGraph().OnMouse(editor, message), 1);
    const int32_t last = owner->GetGenerator().stepItemCount - 1;
    EXPECT_EQ(owner->GetGenerator().stepValues[last], 1.0f);
    EXPECT_EQ(events.steps, std::vector<int32_t>{last});
}

TEST(StepSequencerEditor, TheCustomShapeWindowEditsTheGeneratorsEnvelope)
{
    panes_test::ScriptedWindow w{{600, 500}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    auto* window =
        dynamic_cast<MSignalGeneratorEnvelopeEditor*>(owner->OpenSubWindow(MSignalGeneratorEditor::kSubWindowCustomShape));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetId(), MString("SignalGenerator_EnvelopeEditor"));
    EXPECT_EQ(panes_test::Utf8(window->GetCaption()), "Edit signal shape");
    // The shape window's graph edits the generator's own envelope in place, at the same address.
    EXPECT_EQ(window->GetGraph().GetEnvelope(), &owner->GetGenerator().envelope);
    EXPECT_EQ(owner->GetSubWindow(MSignalGeneratorEditor::kSubWindowCustomShape), window);
}

// --- The preset content ---------------------------------------------------------

std::string StepPresetAttribute(const MXMLItem& item, const char* name)
{
    const MAttribute* attribute = item.FindAttribute(name);
    return attribute ? panes_test::Utf8(attribute->value) : std::string("<none>");
}

TEST(StepSequencerEditor, APresetHoldsAll32ItemsTheCountAndOnlyNonZeroTypes)
{
    StepSequencerFixture f;
    f.generator.stepItemCount = 4;
    f.generator.stepValues[0] = -0.5f;
    f.generator.stepValues[20] = 0.123456789f;
    MXMLItem preset;
    // Stale attributes are written in first. Quantization is expected to be removed while
    // quantisation is 1, and Types1 to be overwritten.
    preset.SetAttribute("Quantization", "9"); // left from before: removed for 1
    preset.SetAttribute("Types1", "3");
    f.window->SavePresetSettings(preset);
    EXPECT_EQ(StepPresetAttribute(preset, "Count"), "4");
    EXPECT_EQ(StepPresetAttribute(preset, "Quantization"), "<none>");
    // Values are written with six decimals, so 0.123456789 becomes 0.123457. Item31 is written
    // even though the count is only 4.
    EXPECT_EQ(StepPresetAttribute(preset, "Item0"), "-0.500000");
    EXPECT_EQ(StepPresetAttribute(preset, "Item20"), "0.123457");
    EXPECT_EQ(StepPresetAttribute(preset, "Item31"), "0.250000");
    // Types 0 1 2 0 for the four steps: only the non-zero ones.
    EXPECT_EQ(StepPresetAttribute(preset, "Types0"), "<none>");
    EXPECT_EQ(StepPresetAttribute(preset, "Types1"), "1");
    EXPECT_EQ(StepPresetAttribute(preset, "Types2"), "2");
    EXPECT_EQ(StepPresetAttribute(preset, "Types3"), "<none>");
    // Step 4's type is 4 % 3 = 1, which is non-zero, yet it is absent: types are written only
    // within the count.
    EXPECT_EQ(StepPresetAttribute(preset, "Types4"), "<none>");
    f.generator.stepQuantization = 5;
    f.window->SavePresetSettings(preset);
    // With quantisation 5, above 1, the attribute is written again.
    EXPECT_EQ(StepPresetAttribute(preset, "Quantization"), "5");
}

TEST(StepSequencerEditor, LoadingAPresetReadsWhatIsThereAndHoldsTheCountInRange)
{
    struct Case {
        const char* what;
        const char* text;
        int32_t count;
        int32_t quantisation;
        float item0, item1, item5;
        uint8_t type0, type1, type3;
    };
    // Counts are clamped to 2..32 and quantisation to 1..100. The fixture's quantisation of 3
    // becomes 1 when the attribute is missing, and absent items read as 0 rather than keeping
    // 0.25. Items may also be child elements carrying a value attribute. NaN reads as 0, and other
    // values are clamped to -1..1.
    const Case cases[] = {
        {"all there", "<p Count=\"6\" Quantization=\"5\" Item0=\"0.5\" Item1=\"-1\" Item5=\"0.25\" Types1=\"7\"/>", 6, 5, 0.5f,
         -1.0f, 0.25f, 0, 7, 0},
        {"no count, no quantisation, no items", "<p/>", 8, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0},
        {"items as elements", "<p Count=\"4\"><Item1 value=\"0.75\"/><Types3 value=\"36\"/></p>", 4, 1, 0.0f, 0.75f, 0.0f,
         0, 0, 36},
        {"a count beyond the steps", "<p Count=\"1000\" Quantization=\"100000\"/>", 32, 100, 0.0f, 0.0f, 0.0f, 0, 0, 0},
        {"a count below two", "<p Count=\"-3\" Quantization=\"-4\"/>", 2, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0},
        // Types outside the shapes read as the first shape.
        {"values out of range", "<p Item0=\"nan\" Item1=\"7\" Item5=\"-9\" Types0=\"200\" Types1=\"-1\"/>", 8, 1, 0.0f, 1.0f,
         -1.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        StepSequencerFixture f;
        f.generator.stepQuantization = 3;
        MXMLItem settings;
        ASSERT_TRUE(LoadText(settings, c.text)) << c.what;
        StepWindowChanges changes;
        f.window->OnChange.AddHandler(&changes, &StepWindowChanges::Changed);
        f.window->LoadPresetSettings(settings);
        EXPECT_EQ(f.generator.stepItemCount, c.count) << c.what;
        EXPECT_EQ(f.generator.stepQuantization, c.quantisation) << c.what;
        EXPECT_EQ(f.generator.stepValues[0], c.item0) << c.what;
        EXPECT_EQ(f.generator.stepValues[1], c.item1) << c.what;
        EXPECT_EQ(f.generator.stepValues[5], c.item5) << c.what;
        EXPECT_EQ(f.generator.stepTypes[0], c.type0) << c.what;
        EXPECT_EQ(f.generator.stepTypes[1], c.type1) << c.what;
        EXPECT_EQ(f.generator.stepTypes[3], c.type3) << c.what;
        // The step axis is rebuilt for the loaded count, with one label more than the count.
        EXPECT_EQ(f.window->GetStepAxis().GetItemCount(), c.count + 1) << c.what;
        // Each load, whatever it reads, sends exactly one change notification.
        EXPECT_EQ(changes.count, 1) << c.what;
    }
}

// An Item element without its value attribute throws MException. Items 0 and 1, read before it,
// stay loaded, while item 2 keeps the fixture's 0.25.
TEST(StepSequencerEditor, AnItemElementWithoutItsValueStopsTheLoadAfterTheEarlierItems)
{
    StepSequencerFixture f;
    MXMLItem settings;
    ASSERT_TRUE(LoadText(settings, "<p Item0=\"0.5\" Item1=\"0.5\"><Item2 other=\"1\"/></p>"));
    try {
        f.window->LoadPresetSettings(settings);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(panes_test::Utf8(e.GetMessage()), "Could not find required attribute (value).");
    }
    EXPECT_EQ(f.generator.stepValues[1], 0.5f);
    EXPECT_EQ(f.generator.stepValues[2], 0.25f);
}

} // namespace
