// The colour editor and colour buttons: the keeping rules of black and
// grey, sliders, hex entry, swatches, the field under the mouse, the
// "VantrelColor" clipboard (round trip, empty, failing), state and XML, and
// the select button's modal run (ok keeps, cancel restores, every change
// reported).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControlXmlLoader.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MColorEditor.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MTracker.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "tests/gui/controls/BasicControlsWindow.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "values/MGUIEnumerations.h"

namespace {

using basic_test::ControlsWindow;
using basic_test::NotifyCounter;

// Hue, saturation and value as whole numbers; the defaulted equality lets one EXPECT_EQ compare
// all three, for the sliders and for the field alike.
struct HSVBytes {
    int h, s, v;
    bool operator==(const HSVBytes&) const = default;
};

// Reads the three slider values, so tests can check that the sliders match the field.
HSVBytes SliderHSV(MColorEditor& editor)
{
    return {editor.GetComponentValue(MColorEditor::kHue)->GetValue(),
            editor.GetComponentValue(MColorEditor::kSaturation)->GetValue(),
            editor.GetComponentValue(MColorEditor::kValue)->GetValue()};
}

HSVBytes FieldHSV(MColorEditor& editor)
{
    MColorEditorField* field = editor.GetField();
    return {field->GetHue(), field->GetSaturation(), field->GetValue()};
}

// The TestWindows member is built first, so the window system exists before the parentless editor
// is created.
struct EditorFixture {
    gui_test::TestWindows test;
    MColorEditor editor{nullptr, "colors"};
    NotifyCounter changes;
    EditorFixture() { editor.OnChange.AddHandler(&changes, &NotifyCounter::Count); }
    // Change notifications are delivered through the global event processor, so pending events are
    // processed before the count is read.
    int32_t Changes()
    {
        MGetGlobalEventProcessor()->ProcessEvents();
        return changes.count;
    }
};

TEST(ColorEditorBuild, StartValuesSwatchesAndChildren)
{
    EditorFixture f;
    // At the start the colour is white, but the field shows 0, 128, 128 and the hex text is empty:
    // field and text are only filled once a colour is set.
    EXPECT_EQ(f.editor.GetColor(), MColor(255, 255, 255, 255));
    EXPECT_EQ(FieldHSV(f.editor), (HSVBytes{0, 128, 128}));
    EXPECT_EQ(f.editor.GetField()->GetMode(), MColorEditorField::kValue);
    EXPECT_EQ(f.editor.GetHexEdit()->GetText(), MString()) << "no colour set yet";
    // Mode box 2 is the value mode and box 0 the hue mode (switching box 0 sets kHue below).
    EXPECT_EQ(f.editor.GetModeCheck(2)->GetState(), 1);
    EXPECT_EQ(f.editor.GetModeCheck(0)->GetState(), 0);
    // 9 grey swatches followed by 80 coloured ones.
    ASSERT_EQ(f.editor.GetSwatchCount(), 9 + 80);
    struct Case {
        int32_t swatch;
        MColor color;
    };
    // The grey ramp runs 0, 127, 255 over swatches 0, 4 and 8. The coloured ones start at index 9
    // with full red; ten swatches further on, saturation 127 mixes in white, giving 255, 128, 128;
    // index 9 + 60 has value 63, giving 63, 0, 0.
    const Case cases[] = {
        {0, {0, 0, 0, 255}},       {4, {127, 127, 127, 255}}, {8, {255, 255, 255, 255}},
        {9, {255, 0, 0, 255}},     // value 255, saturation 255, hue 0
        {9 + 10, {255, 128, 128, 255}}, // the second group of a row: saturation 127
        {9 + 60, {63, 0, 0, 255}}, // the last row: value 63
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.editor.GetSwatch(c.swatch)->GetColor(), c.color) << c.swatch;
    EXPECT_EQ(f.editor.GetCaptionButtonCount(), 2);
    for (int32_t i = 0; i < MColorEditor::kComponentCount; ++i)
        EXPECT_EQ(f.editor.GetComponentValue(i)->GetValue(), 255);
}

// Black has no hue or saturation of its own and grey has no hue, so the editor keeps the last
// known ones rather than resetting them.
TEST(ColorEditorSetColor, BlackKeepsHueAndSaturationGreyKeepsHue)
{
    EditorFixture f;
    struct Case {
        MColor color;
        HSVBytes sliders;
        const char* hex;
    };
    // One editor, in order: each colour starts from what the last one left.
    const Case cases[] = {
        {{0, 0, 255, 200}, {170, 255, 255}, "0000FFC8"},
        {{0, 0, 0, 255}, {170, 255, 0}, "000000FF"},      // only value moves
        {{128, 128, 128, 255}, {170, 0, 128}, "808080FF"}, // hue stays
        {{255, 0, 128, 255}, {235, 255, 255}, "FF0080FF"}, // a negative hue wraps
    };
    for (const Case& c : cases) {
        f.editor.SetColor(c.color, true);
        EXPECT_EQ(f.editor.GetColor(), c.color);
        EXPECT_EQ(SliderHSV(f.editor), c.sliders) << c.hex;
        EXPECT_EQ(FieldHSV(f.editor), c.sliders) << c.hex;
        EXPECT_EQ(f.editor.GetHexEdit()->GetText(), MString(c.hex));
    }
    // SetColor changes the sliders, field and text but posts nothing, unlike the user inputs
    // below.
    EXPECT_EQ(f.Changes(), 0) << "SetColor itself posts no change";
}

TEST(ColorEditorSetColor, AnOutsideColourIsWrittenInPlace)
{
    gui_test::TestWindows test;
    MColor owners(1, 2, 3, 4);
    // An external binding makes the editor edit the caller's MColor itself, so a later SetColor
    // with a plain colour writes into owners.
    MColorEditor editor(nullptr, "bound", MColorBinding::External(&owners));
    editor.SetColor(MColorBinding::External(&owners), true);
    EXPECT_EQ(editor.GetColor(), MColor(1, 2, 3, 4));
    editor.SetColor(MColor(9, 8, 7, 6), true);
    EXPECT_EQ(owners, MColor(9, 8, 7, 6));
}

TEST(ColorEditorInput, SlidersHexAndSwatchesEachChangeTheColour)
{
    struct Case {
        const char* what;
        void (*act)(MColorEditor&);
        MColor expected;
    };
    // Each case starts from a fresh editor holding 255, 0, 0 with alpha 100.
    const Case cases[] = {
        {"the hue slider keeps alpha",
         [](MColorEditor& e) {
             // Setting the value alone does not change the colour; ExecuteOnChange runs the
             // slider's change handling, as a drag would.
             e.GetComponentValue(MColorEditor::kHue)->SetValue(85);
             e.GetSlider(MColorEditor::kHue)->ExecuteOnChange();
         },
         {1, 255, 0, 100}},
        {"the alpha slider",
         [](MColorEditor& e) {
             e.GetComponentValue(MColorEditor::kAlpha)->SetValue(7);
             e.GetSlider(MColorEditor::kAlpha)->ExecuteOnChange();
         },
         {255, 0, 0, 7}},
        {"six hex digits are opaque",
         [](MColorEditor& e) {
             e.GetHexEdit()->SetText("ff8000");
             // The hex text only takes effect on Enter, so OnEnter is fired. Six digits give alpha
             // 255.
             e.GetHexEdit()->OnEnter.Fire(MOnNotifyParams(nullptr, e.GetHexEdit()));
         },
         {255, 128, 0, 255}},
        {"eight hex digits carry alpha",
         [](MColorEditor& e) {
             e.GetHexEdit()->SetText("FF800080");
             // The last two digits, 80, give alpha 128.
             e.GetHexEdit()->OnEnter.Fire(MOnNotifyParams(nullptr, e.GetHexEdit()));
         },
         {255, 128, 0, 128}},
        {"a swatch",
         [](MColorEditor& e) {
             MColorButton* swatch = e.GetSwatch(2);
             swatch->OnButtonClick.Fire(MOnClickParams(nullptr, swatch, {0, 0}));
         },
         {63, 63, 63, 255}},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.editor.SetColor(MColor(255, 0, 0, 100), true);
        c.act(f.editor);
        EXPECT_EQ(f.editor.GetColor(), c.expected) << c.what;
        // After each input the hex text shows the new colour in ToHexText form.
        EXPECT_EQ(f.editor.GetHexEdit()->GetText(), MColor::ToHexText(c.expected)) << c.what;
        // Each input posts exactly one change.
        EXPECT_EQ(f.Changes(), 1) << c.what;
    }
}

// Switching mode only redraws the field's square: the colour stays the same and no change is
// posted.
TEST(ColorEditorInput, AnotherModeRedrawsTheFieldWithoutAChange)
{
    EditorFixture f;
    f.editor.SetColor(MColor(0, 0, 255, 255), true);
    const MColor before = f.editor.GetField()->GetArea().GetPixel(0, 0);
    f.editor.GetModeCheck(0)->Toggle();
    EXPECT_EQ(f.editor.GetField()->GetMode(), MColorEditorField::kHue);
    // Mode hue: the square is saturation across, value up; its top left is white.
    EXPECT_EQ(f.editor.GetField()->GetArea().GetPixel(0, 0), MColor(255, 255, 255, 255));
    EXPECT_NE(before, f.editor.GetField()->GetArea().GetPixel(0, 0));
    // Switching on box 0 clears box 2.
    EXPECT_EQ(f.editor.GetModeCheck(2)->GetState(), 0) << "the boxes are one radio group";
    EXPECT_EQ(f.Changes(), 0);
}

// The field alone under scripted input: where a press picks, and the
// clamps of a drag that leaves the field.
TEST(ColorEditorField, PressesAndDragsPickByPosition)
{
    struct Step {
        int32_t x, y;
        // In value mode the square picks hue from x and saturation from y (255 at the top), and
        // the bar picks value from y, keeping the other two components.
        HSVBytes expected; // mode value: hue across, saturation up, value on the bar
    };
    struct Case {
        const char* what;
        std::vector<Step> steps; // a press at the first, moves to the rest
    };
    const Case cases[] = {
        {"x 264 already picks on the bar", {{264, 55, {10, 20, 200}}}},
        {"x 263 is the square, clamped to 255", {{263, 55, {255, 200, 30}}}},
        {"a drag above and below the bar", {{280, 100, {10, 20, 155}}, {280, -40, {10, 20, 255}}, {280, 400, {10, 20, 0}}}},
        {"a drag left of the square", {{100, 100, {100, 155, 30}}, {-20, 300, {0, 0, 30}}}},
    };
    for (const Case& c : cases) {
        ControlsWindow w;
        auto* field = w.Place(new MColorEditorField(&w.window, "field"), {0, 0}, {312, 256});
        NotifyCounter changes;
        field->OnChange.AddHandler(&changes, &NotifyCounter::Count);
        w.Show();
        // Components set before any input, so every expected triple starts from 10, 20, 30.
        field->SetComponents(10, 20, 30);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            OffscreenInput move = ControlsWindow::Kind(OffscreenInput::Move);
            // Converts field coordinates into the window coordinates the queued input uses.
            const MVector2DT<int> at = w.At(field, step.x, step.y);
            move.x = at.x;
            move.y = at.y;
            w.Queue(move);
            // Only the first step adds a press, so every later step is a move with the button
            // held.
            if (i == 0)
                w.Queue(ControlsWindow::Kind(OffscreenInput::Press));
            w.Run();
            EXPECT_EQ((HSVBytes{field->GetHue(), field->GetSaturation(), field->GetValue()}), step.expected)
                << c.what << " step " << i;
        }
        // The release posts no change: the count equals the number of steps, one for the press and
        // one for each drag move.
        w.Release();
        w.Run();
        EXPECT_EQ(changes.count, int32_t(c.steps.size())) << c.what;
    }
}

TEST(ColorEditorField, AMoveWithoutAPressPicksNothing)
{
    ControlsWindow w;
    auto* field = w.Place(new MColorEditorField(&w.window, "field"), {0, 0}, {312, 256});
    w.Show();
    field->SetComponents(10, 20, 30);
    // Without a press a move picks nothing, and the components stay as set.
    w.Move(field, 50, 50);
    w.Run();
    EXPECT_EQ((HSVBytes{field->GetHue(), field->GetSaturation(), field->GetValue()}), (HSVBytes{10, 20, 30}));
}

TEST(ColorEditorField, RenderedPixelsFollowTheMode)
{
    gui_test::TestWindows test;
    MColorEditorField field(nullptr, "field");
    // Hue 0 with full saturation and value, in value mode.
    field.SetComponents(0, 255, 255);
    field.SetMode(MColorEditorField::kValue); // hue across, saturation up, value on the bar
    struct Case {
        int32_t x, y;
        MColor color;
    };
    // Top left is pure red (hue 0, saturation 255) and bottom left is white (saturation 0). At x
    // 255 the hue is almost a full turn, so the colour is red with a little blue, 255, 0, 5.
    const Case cases[] = {{0, 0, {255, 0, 0, 255}}, {0, 255, {255, 255, 255, 255}}, {255, 0, {255, 0, 5, 255}}};
    for (const Case& c : cases)
        EXPECT_EQ(field.GetArea().GetPixel(c.x, c.y), c.color) << c.x << "," << c.y;
    // The bar: value from 255 at the top row down to 0 at the bottom.
    EXPECT_EQ(field.GetBar().GetPixel(0, 0), MColor(255, 0, 0, 255));
    // The bar is 24 pixels wide and 256 tall, so 23, 255 is its bottom right pixel, where value 0
    // is black.
    EXPECT_EQ(field.GetBar().GetPixel(23, 255), MColor(0, 0, 0, 255));
}

// The pasteboard is reset both before and after each test, so items written by one test are never
// read by the next.
struct ClipboardFixture : EditorFixture {
    ClipboardFixture() { PasteboardStandIn::Reset(); }
    ~ClipboardFixture() { PasteboardStandIn::Reset(); }
};

TEST(ColorEditorClipboard, CopyThenPasteInAnotherEditor)
{
    ClipboardFixture f;
    f.editor.SetColor(MColor(255, 128, 0, 64), true);
    // A copy writes one pasteboard item with a single flavour of the editor's own type.
    f.editor.OnCopy(nullptr);
    const std::vector<PasteboardStandIn::Flavor> flavors = PasteboardStandIn::GetItem(1);
    ASSERT_EQ(flavors.size(), 1u);
    EXPECT_EQ(flavors[0].type, "VantrelColor");
    MXMLItem copied;
    MClipboard::GetXML("VantrelColor", copied);
    EXPECT_EQ(copied.name, MString("MColor"));
    // The copied element holds the colour as eight hex digits in red, green, blue, alpha order:
    // 255, 128, 0, 64 becomes FF800040.
    EXPECT_EQ(copied.text, MString("FF800040"));

    MColorEditor other(nullptr, "other");
    NotifyCounter changes;
    other.OnChange.AddHandler(&changes, &NotifyCounter::Count);
    // Pasting into a second editor sets that editor's colour and posts one change once events are
    // processed.
    other.OnPaste(nullptr);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(other.GetColor(), MColor(255, 128, 0, 64));
    EXPECT_EQ(changes.count, 1);
}

TEST(ColorEditorClipboard, AnEmptyForeignOrFailingClipboardChangesNothing)
{
    struct Case {
        const char* what;
        void (*prepare)();
    };
    const Case cases[] = {
        {"empty", [] {}},
        {"only text", [] { PasteboardStandIn::PutForeignItem({{"public.utf8-plain-text", {'F', 'F'}}}); }},
        {"not XML", [] { PasteboardStandIn::PutForeignItem({{"VantrelColor", {'F', 'F', '0', '0'}}}); }},
        {"reading fails",
         [] {
             // The data would parse as an element, but reading the flavour data fails.
             PasteboardStandIn::PutForeignItem({{"VantrelColor", {'<', 'M', '>', '0', '<', '/', 'M', '>'}}});
             PasteboardStandIn::InjectFailure(PasteboardStandIn::Call::CopyItemFlavorData, -25130);
         }},
    };
    for (const Case& c : cases) {
        ClipboardFixture f;
        f.editor.SetColor(MColor(1, 2, 3, 4), true);
        c.prepare();
        f.editor.OnPaste(nullptr);
        EXPECT_EQ(f.editor.GetColor(), MColor(1, 2, 3, 4)) << c.what;
        EXPECT_EQ(f.editor.GetHexEdit()->GetText(), MString("01020304")) << c.what;
        EXPECT_EQ(f.Changes(), 0) << c.what;
    }
    // A copy into a failing clipboard throws nothing out of the handler.
    ClipboardFixture f;
    // The put call fails; OnCopy must still return without throwing.
    PasteboardStandIn::InjectFailure(PasteboardStandIn::Call::PutItemFlavor, -25130);
    EXPECT_NO_THROW(f.editor.OnCopy(nullptr));
}

TEST(ColorEditorState, PresetsStateAndXml)
{
    EditorFixture f;
    f.editor.SetColor(MColor(18, 52, 86, 120), true);
    MXMLItem preset;
    EXPECT_TRUE(f.editor.SaveColor(preset));
    // A preset uses the value attribute and the state uses the color attribute; both hold eight
    // digits, with 18, 52, 86, 120 written as 12, 34, 56, 78.
    EXPECT_EQ(preset.GetAttribute("value", MString()), MString("12345678"));
    MXMLItem state;
    EXPECT_TRUE(f.editor.SaveState(state));
    EXPECT_EQ(state.GetAttribute("color", MString()), MString("12345678"));

    MColorEditor other(nullptr, "other");
    EXPECT_TRUE(other.LoadColor(preset));
    EXPECT_EQ(other.GetColor(), MColor(18, 52, 86, 120));
    // Without "savesubcontrolstate" (as built) the state's colour is not read back.
    state.SetAttribute("color", "00FF00");
    // The editor is built without the SaveSubControlState flag, so LoadState ignores the colour;
    // once the flag is set, six digits load as an opaque colour.
    other.LoadState(state);
    EXPECT_EQ(other.GetColor(), MColor(18, 52, 86, 120));
    other.SetFlag(MControlFlag::SaveSubControlState, true);
    other.LoadState(state);
    EXPECT_EQ(other.GetColor(), MColor(0, 255, 0, 255));

    MContent content;
    MXMLItem swatch;
    swatch.SetAttribute("value", "FF0000FF");
    // Builds a 48 by 24 swatch bitmap filled with the preset colour; 47, 23 is its bottom right
    // pixel.
    EXPECT_TRUE(f.editor.LoadColorToContent(&f.editor, swatch, content));
    ASSERT_NE(content.Get().bitmap, nullptr);
    EXPECT_EQ(content.Get().bitmap->GetSize(), (MVector2DT<int>{48, 24}));
    EXPECT_EQ(content.Get().bitmap->GetPixel(47, 23), MColor(255, 0, 0, 255));
}

TEST(ColorButton, SetColorRepaintsOnlyOnAChange)
{
    ControlsWindow w;
    auto* button = w.Place(new MColorButton(&w.window, "b", MColorBinding::Set({10, 20, 30, 255})), {10, 10},
                           {40, 20});
    w.Show();
    // An equal colour leaves no paint pending; a change of one in blue makes a paint pending.
    button->SetColor(MColorBinding::Set({10, 20, 30, 255}));
    EXPECT_FALSE(button->GetPaintingInfo().hasPending) << "the same colour does not repaint";
    button->SetColor(MColorBinding::Set({10, 20, 31, 255}));
    EXPECT_TRUE(button->GetPaintingInfo().hasPending);
    MColor owners(5, 5, 5, 5);
    button->SetColor(MColorBinding::External(&owners));
    EXPECT_EQ(button->GetColor(), owners);
    // While bound externally, Set writes into owners, so the button's own colour keeps 10, 20, 31,
    // and Own switches back to it.
    button->SetColor(MColorBinding::Set({6, 6, 6, 6}));
    EXPECT_EQ(owners, MColor(6, 6, 6, 6)) << "an outside colour is edited in place";
    button->SetColor(MColorBinding::Own());
    EXPECT_EQ(button->GetColor(), MColor(10, 20, 31, 255)) << "back to the own colour";
}

TEST(ColorButton, StateAndXmlUseTheColorAttribute)
{
    gui_test::TestWindows test;
    MControl root(nullptr, "root");
    MXMLItem element;
    element.name = "colorselectbutton";
    element.SetAttribute("color", "00ff00");
    // A control created for XML starts as opaque white until LoadFromXml reads its color
    // attribute.
    MControl* loaded = MColorSelectButton::CreateForXml(&root);
    auto* button = static_cast<MColorSelectButton*>(loaded);
    EXPECT_EQ(button->GetColor(), MColor(255, 255, 255, 255)) << "opaque white until the colour is read";
    button->LoadFromXml(element);
    EXPECT_EQ(button->GetColor(), MColor(0, 255, 0, 255));
    MXMLItem state;
    EXPECT_TRUE(button->SaveState(state));
    // The state is written as eight upper-case digits, so the six digits read from XML come back
    // with FF as alpha.
    EXPECT_EQ(state.GetAttribute("color", MString()), MString("00FF00FF"));
    state.SetAttribute("color", "#123456");
    button->LoadState(state);
    EXPECT_EQ(button->GetColor(), MColor(0, 0, 0, 255)) << "a number sign reads as opaque black";
}

TEST(ColorButton, TheSwatchTakesTheFrameAlphaNotItsOwn)
{
    ControlsWindow w;
    MColorButton* buttons[3];
    // Transparent red, opaque red and opaque blue, placed side by side 50 pixels apart.
    const MColor colors[3] = {{255, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 255, 255}};
    for (int32_t i = 0; i < 3; ++i)
        buttons[i] = w.Place(new MColorButton(&w.window, MString::FromInteger(i), MColorBinding::Set(colors[i])),
                             {10 + 50 * i, 10}, {40, 20});
    w.Show();
    MBitmap picture;
    ASSERT_TRUE(w.window.CaptureWindowImage(picture));
    MColor centre[3];
    for (int32_t i = 0; i < 3; ++i) {
        const MRectT<int>& client = buttons[i]->GetClientRect();
        const MVector2DT<int> origin = buttons[i]->GetOrigin();
        // The centre of each client rect, moved by the button's origin into window coordinates of
        // the captured image.
        centre[i] = picture.GetPixel(origin.x + (client.x1 + client.x2) / 2, origin.y + (client.y1 + client.y2) / 2);
    }
    // The two reds paint alike, so the swatch ignores the colour's own alpha.
    EXPECT_EQ(centre[0], centre[1]) << "transparent red paints as opaque red";
    EXPECT_GT(centre[0].red, centre[0].blue);
    EXPECT_GT(centre[2].blue, centre[2].red);
}

// The select button's modal run, answered from inside it.
struct SelectFixture {
    ControlsWindow w;
    MColorSelectButton* button;
    NotifyCounter changes;
    SelectFixture()
    {
        // The button starts at opaque blue, which the editor must show on opening.
        button = w.Place(new MColorSelectButton(&w.window, "pick", MColorBinding::Set({0, 0, 255, 255})), {10, 10},
                         {40, 20});
        button->OnChange.AddHandler(&changes, &NotifyCounter::Count);
        w.Show();
    }
};

// Searches direct children only, matching by id; the result is cast to MButton without a check,
// and nullptr means no child has that id.
MButton* FindButton(MControl& window, const char* id)
{
    for (int32_t i = 0; i < window.GetChildCount(); ++i)
        if (window.GetChild(i)->GetId() == MString(id))
            return static_cast<MButton*>(window.GetChild(i));
    return nullptr;
}

TEST(ColorSelectButton, OkKeepsCancelRestoresEveryChangeReported)
{
    struct Case {
        const char* closeWith;
        MColor after;
    };
    const Case cases[] = {{"buttonok", {1, 255, 0, 255}}, {"buttoncancel", {0, 0, 255, 255}}};
    for (const Case& c : cases) {
        SelectFixture f;
        std::vector<MColor> seenDuring;
        MString title;
        // The script runs its handler on the window with id pickEditor while the button's modal
        // run is in progress.
        gui_test::DialogScript script(f.w.test.windows,
                                      {{"pickEditor", [&](MControl& window) {
                                            auto& editor = static_cast<MColorEditor&>(window);
                                            title = editor.GetCaption();
                                            seenDuring.push_back(f.button->GetColor());
                                            // Two hue moves, each delivered before the next.
                                            for (int hue : {100, 85}) {
                                                editor.GetComponentValue(MColorEditor::kHue)->SetValue(hue);
                                                editor.GetSlider(MColorEditor::kHue)->ExecuteOnChange();
                                                // Events are processed after each move, so the
                                                // button's colour is read only after the change has
                                                // reached it.
                                                MGetGlobalEventProcessor()->ProcessEvents();
                                                seenDuring.push_back(f.button->GetColor());
                                            }
                                            MButton* close = FindButton(editor, c.closeWith);
                                            ASSERT_NE(close, nullptr);
                                            close->Click(0, 0);
                                        }}});
        // The click starts the modal run; the script answers it from inside, so by the time
        // ProcessEvents returns the editor is closed.
        f.button->Click(0, 0);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_TRUE(script.GetMissed().empty()) << c.closeWith;
        EXPECT_EQ(title, MString("Select a color"));
        ASSERT_EQ(seenDuring.size(), 3u) << c.closeWith;
        EXPECT_EQ(seenDuring[0], MColor(0, 0, 255, 255)) << "the editor starts from the button's colour";
        EXPECT_NE(seenDuring[1], seenDuring[0]) << "the button follows the editor live";
        // The last move, hue 85, leaves 1, 255, 0 on the button. Ok keeps that colour and cancel
        // restores blue, yet both report three changes.
        EXPECT_EQ(seenDuring[2], MColor(1, 255, 0, 255));
        EXPECT_EQ(f.button->GetColor(), c.after) << c.closeWith;
        EXPECT_EQ(f.changes.count, 3) << c.closeWith << ": two live changes and the final one";
    }
}

} // namespace
