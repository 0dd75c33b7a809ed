// The band settings window and the equaliser's editing side: the caption,
// the rows of type buttons and their kinds and slopes, the controls a type
// enables, the Q value's text both ways, gain inversion, what each change
// reports to the host (and that inverting and pasting report too), the
// value controls by editor mode, and the values that keep the band's
// numbers when they are made.

#include <memory>
#include <string>
#include <vector>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dsp/MEqualizerBandPoint.h"
#include "dsp/MEqualizerBase.h"
#include "dsp/MEqualizerGraphSettings.h"
#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "gui/graphs/MGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "gui/graphs/equaliser/MEqualizerBandEditing.h"
#include "gui/graphs/equaliser/MEqualizerBandSettingsWindow.h"
#include "gui/graphs/equaliser/MEqualizerEditorBuilder.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// The host's side of the band parameters: each parameter's normalised value
// is read from the band (frequency, gain, Q, type, depth, semitones, order
// as number 0), and every sent index is recorded.
class RecordingBandParameters : public MEqualizerBandParameters {
public:
    // Host indices start at 100; the tests expect band 1's gain, for example, as 100 + 7 + 2.
    explicit RecordingBandParameters(MEqualizerBandPoints& bands) : fBands(bands)
    {
        firstHostIndex = 100;
        // cached starts out equal to the band, so a later report finds only the values changed
        // since construction.
        for (int32_t i = 0; i < kCount; ++i)
            cached[i] = GetNormalizedValue(i);
    }
    bool IsAttached() const override { return true; }
    double GetNormalizedValue(int32_t index) override
    {
        // The quotient picks the band and the remainder the parameter. With seven per band, as the
        // expected indices count, index 9 is band 1's gain.
        const MEqualizerBandPoint& band = fBands[index / kParametersPerBand];
        switch (index % kParametersPerBand) {
        case 1: return band.X;
        case 2: return band.Y;
        case 3: return band.q;
        case 4: return band.type;
        case 5: return band.harmonicsDepth;
        case 6: return band.harmonicsSemitones;
        // Remainder 0, the order, falls to the default branch.
        default: return band.order;
        }
    }
    // Nothing goes to a host; sent just lists the indices in the order they were reported.
    void SendAutomation(int32_t hostIndex) override { sent.push_back(hostIndex); }

    std::vector<int32_t> sent;

private:
    MEqualizerBandPoints& fBands;
};

struct BandWindowFixture {
    gui_test::TestWindows test;
    // Declared before bands, editing and parameters, which all refer to it, so it is built first
    // and destroyed last.
    MEqualizerBase equalizer{true, true};
    MEqualizerBandPoints& bands = equalizer.bandPoints;
    MEqualizerBandEditing editing{equalizer};
    RecordingBandParameters parameters{bands};
    // editing keeps a pointer to mode, so it must live as long as the fixture.
    int32_t mode;
    std::unique_ptr<MEqualizerBandSettingsWindow> window;

    explicit BandWindowFixture(int32_t editorMode = 2, int32_t index = 1) : mode(editorMode)
    {
        editing.parameters = &parameters;
        editing.editorMode = &mode;
        // The band is enabled before the window is made on it.
        bands[index].enabled = true;
        window = std::make_unique<MEqualizerBandSettingsWindow>(&bands[index], &editing, index);
    }
    void ClickType(int32_t type)
    {
        // A click with no sender and the type's button as target at (0,0), passed straight to the
        // window's handler.
        MOnClickParams params(nullptr, window->GetTypeButton(type), {0, 0});
        window->OnFilterTypeClicked(&params);
    }
};

// Searches depth first by id, the root included, and returns the first match or null.
MControl* FindEqualizerControl(MControl* root, const std::string& id)
{
    if (Text(root->GetId()) == id)
        return root;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (MControl* found = FindEqualizerControl(root->GetChild(i), id))
            return found;
    return nullptr;
}

std::string EqualizerButtonText(MButton* button)
{
    MSTML* tree = GetContentSTML(button->GetContent());
    // Gives empty text when the button's content has no STML tree.
    return tree ? Text(DumpSTML(*tree)) : std::string();
}

TEST(EqualizerBandWindow, CaptionAndTypeRows)
{
    for (int32_t index : {0, 5}) {
        BandWindowFixture f(2, index);
        // The caption counts from 1, so index 0 reads "Band 1 settings" and index 5 "Band 6
        // settings".
        EXPECT_EQ(Text(f.window->GetCaption()), "Band " + std::to_string(index + 1) + " settings");
        EXPECT_EQ(Text(f.window->GetId()), "EqBandSettings");
    }
    BandWindowFixture f;
    MControl* column = FindEqualizerControl(f.window.get(), "bandtype");
    ASSERT_NE(column, nullptr);
    std::vector<std::string> rows;
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < column->GetChildCount(); ++i) {
        rows.push_back(Text(column->GetChild(i)->GetId()));
        counts.push_back(column->GetChild(i)->GetChildCount());
    }
    // Row ids are "0", "1", "3", "5" and "7", with one button in the first row and two in each of
    // the others: nine buttons, one for each type the next test loops over.
    EXPECT_EQ(rows, (std::vector<std::string>{"0", "1", "3", "5", "7"}));
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 2, 2, 2}));
    std::vector<std::string> captions;
    for (int32_t i = 0; i < f.window->GetCaptionButtonCount(); ++i)
        captions.push_back(Text(f.window->GetCaptionButton(i)->GetName()));
    EXPECT_EQ(captions, (std::vector<std::string>{"copy", "paste"}));
}

TEST(EqualizerBandWindow, ATypeEnablesWhatItUses)
{
    struct Case {
        int32_t type;
        bool gain, Q, order;
    };
    // LowPass6 uses only the order; Peak and HighShelf use gain and Q; BandPass uses only Q;
    // HighPass uses Q and the order.
    const Case cases[] = {
        {MAudioFilters::kFilterLowPass6, false, false, true},
        {MAudioFilters::kFilterPeak, true, true, false},
        {MAudioFilters::kFilterBandPass, false, true, false},
        {MAudioFilters::kFilterHighShelf, true, true, false},
        {MAudioFilters::kFilterHighPass, false, true, true},
    };
    BandWindowFixture f;
    const int32_t panel = MControlType::EnumFromName("panel");
    const int32_t checkBox = MControlType::EnumFromName("checkbox");
    for (const Case& c : cases) {
        f.ClickType(c.type);
        EXPECT_EQ(f.bands[1].type, c.type);
        EXPECT_EQ(f.window->GetGainControl()->IsEnabled(), c.gain) << c.type;
        EXPECT_EQ(f.window->GetQControl()->IsEnabled(), c.Q) << c.type;
        EXPECT_EQ(f.window->GetOrderControl()->IsEnabled(), c.order) << c.type;
        // The chosen type's button becomes a panel, and the other eight stay check boxes.
        for (int32_t t = 0; t < 9; ++t)
            EXPECT_EQ(f.window->GetTypeButton(t)->GetControlType(), t == c.type ? panel : checkBox) << c.type;
    }
}

TEST(EqualizerBandWindow, TheOrderShowsOnTheSlopedTypes)
{
    BandWindowFixture f;
    // With order 9, types 3 and 4 show 120 dB/oct and types 5 and 6 show 60.
    f.bands[1].order = 9;
    f.window->GetOrderControl()->Actualise(); // as a refresh of the band's views does
    f.window->UpdateFromBand();
    EXPECT_EQ(Text(static_cast<MControlContent*>(f.window->GetOrderControl())->GetContent().GetText()), "120 dB/oct");
    struct Case {
        int32_t type;
        const char* slope; // "" none
    };
    // Types 0, 1, 7 and 8 show no slope text at all.
    const Case cases[] = {{3, "120 dB/oct"}, {4, "120 dB/oct"}, {5, "60 dB/oct"}, {6, "60 dB/oct"},
                          {0, ""},           {1, ""},           {7, ""},          {8, ""}};
    MBitmap picture({4, 4});
    // Only type 5 is given a picture, so after the update it appears on that button alone, and
    // type 4's button has no image 0.
    f.editing.typeImages[5] = &picture;
    f.window->UpdateFromBand();
    EXPECT_EQ(GetContentSTML(f.window->GetTypeButton(5)->GetContent())->FindImage(0), &picture)
        << "image 0 of a type button is the type's picture";
    EXPECT_EQ(GetContentSTML(f.window->GetTypeButton(4)->GetContent())->FindImage(0), nullptr);
    for (const Case& c : cases) {
        const std::string text = EqualizerButtonText(f.window->GetTypeButton(c.type));
        if (*c.slope)
            EXPECT_NE(text.find(c.slope), std::string::npos) << c.type << ": " << text;
        else
            EXPECT_EQ(text.find("dB/oct"), std::string::npos) << c.type << ": " << text;
    }
}

TEST(EqualizerBandWindow, QValueTextsBothWays)
{
    MEqualizerBandPoint band;
    // The value is bound to band.q: formatting reads the stored shape as Q text, and parsing
    // writes a shape back.
    MEqualizerValueQ value(MValueBinding<double>::Variable(band.q), &band);
    struct Shown {
        double shape;
        const char* text;
    };
    // Shape 0 shows Q 20.00, shape 1 shows 0.05, and the default shape shows 0.71.
    const Shown shown[] = {{0, "20.00"}, {1, "0.05"}, {MEqualizerBandPoint::kDefaultShape, "0.71"}};
    for (const Shown& c : shown) {
        band.q = c.shape;
        EXPECT_EQ(Text(value.FormatValue()), c.text);
    }
    struct Typed {
        const char* text;
        double shape;
    };
    // Typed values past the ends clamp, 30 to shape 0 and 0.01 to shape 1, and "abc" also lands on
    // shape 1. Each parse returns true because q starts at 0.5 and so changes.
    const Typed typed[] = {{"20", 0}, {"0.05", 1}, {"30", 0}, {"0.01", 1}, {"abc", 1}, {"0.7071067811865476",
                                                                                        MEqualizerBandPoint::kDefaultShape}};
    for (const Typed& c : typed) {
        band.q = 0.5;
        EXPECT_TRUE(value.ParseText(c.text)) << c.text;
        EXPECT_NEAR(band.q, c.shape, 1e-9) << c.text;
    }
    band.q = 0;
    // q is already at shape 0, so typing 20 leaves it as it is and ParseText returns false.
    EXPECT_FALSE(value.ParseText("20")) << "no change";
}

TEST(EqualizerBandWindow, EachChangeReportsItsParameters)
{
    BandWindowFixture f;
    // A gain change: only parameter 2 of band 1, though the frequency moved too.
    f.bands[1].Y = 5;
    f.bands[1].X = 2.2;
    // The gain control names its parameter, so only the gain is reported and the moved frequency
    // stays unsent.
    f.editing.ReportBandParameterChanges(f.window->GetGainControl());
    EXPECT_EQ(f.parameters.sent, (std::vector<int32_t>{100 + 7 + 2}));

    f.parameters.sent.clear();
    // A type click reports only parameter 4, the type.
    f.ClickType(MAudioFilters::kFilterNotch);
    EXPECT_EQ(f.parameters.sent, (std::vector<int32_t>{100 + 7 + 4}));

    // The order switcher carries no parameter number: all seven are read
    // again and only the moved ones (order and frequency) are sent.
    f.parameters.sent.clear();
    f.bands[1].order = 2;
    f.editing.ReportBandParameterChanges(f.window->GetOrderControl());
    EXPECT_EQ(f.parameters.sent, (std::vector<int32_t>{100 + 7 + 0, 100 + 7 + 1}));

    f.parameters.sent.clear();
    f.editing.ReportBandParameterChanges(nullptr);
    EXPECT_TRUE(f.parameters.sent.empty()) << "no sender: nothing reported";
}

TEST(EqualizerBandWindow, InvertingAndPastingReportTheBand)
{
    struct Case {
        double gain, inverted;
        bool reported;
    };
    // A gain of 0 stays 0, and a gain as small as 1e-21 becomes exactly 0; neither case sends the
    // gain. 6 and −3.5 flip sign and are sent.
    const Case cases[] = {{6, -6, true}, {0, 0, false}, {1e-21, 0, false}, {-3.5, 3.5, true}};
    for (const Case& c : cases) {
        BandWindowFixture f;
        f.bands[1].Y = c.gain;
        // The cached gain is made to match the band, so only the inversion can count as a change.
        f.parameters.cached[7 + 2] = c.gain;
        // OnInvertGain is called with no click parameters.
        f.window->OnInvertGain(nullptr);
        EXPECT_EQ(f.bands[1].Y, c.inverted) << c.gain;
        EXPECT_EQ(f.parameters.sent, c.reported ? std::vector<int32_t>{100 + 7 + 2} : std::vector<int32_t>{})
            << c.gain;
    }

    PasteboardStandIn::Reset();
    BandWindowFixture f;
    MXMLItem element;
    // The XML gives X, Y, type and order but no q.
    ASSERT_TRUE(LoadText(element, "<EqBand X=\"3.5\" Y=\"-9\" type=\"LowPass\" Order=\"1\"/>"));
    MClipboard::SetXML("EqBand", element);
    f.window->GetClipboard().Paste();
    // The checks follow ProcessEvents, after the paste's posted notification has run.
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(f.bands[1].type, MAudioFilters::kFilterLowPass);
    EXPECT_EQ(f.parameters.sent, (std::vector<int32_t>{100 + 7 + 0, 100 + 7 + 1, 100 + 7 + 2, 100 + 7 + 3,
                                                        100 + 7 + 4}))
        << "order, frequency, gain, Q (the missing q reads as the widest) and type";
    EXPECT_TRUE(f.window->GetOrderControl()->IsEnabled()) << "the window follows the pasted type";
    EXPECT_FALSE(f.window->GetGainControl()->IsEnabled());
    // A section count above zero shows the sections were rebuilt from the pasted band.
    EXPECT_GT(f.equalizer.bandSectionCount, 0) << "the equaliser was updated";
    PasteboardStandIn::Reset();
}

TEST(EqualizerBandWindow, TheLinearSwitchSetsTheBandAndRebuildsItsSections)
{
    BandWindowFixture f;
    f.bands[1].harmonicsDepth = 1;
    f.bands[1].harmonicsMaxCount = 2;
    f.bands[1].X = 2; // 100 Hz
    // A gain of 6 gives the band and its harmonics a response to build sections for.
    f.bands[1].Y = 6;
    MControl* panel = FindEqualizerControl(f.window.get(), "Harmonics");
    ASSERT_NE(panel, nullptr);
    MCaptionButton* linear = nullptr;
    for (int32_t i = 0; i < panel->GetCaptionButtonCount(); ++i)
        if (Text(panel->GetCaptionButton(i)->GetName()) == "Linear")
            linear = panel->GetCaptionButton(i);
    ASSERT_NE(linear, nullptr);
    struct Case {
        bool on;
        double third; // Hz of the second harmonic
    };
    // From the 100 Hz band, the checked section sits at 300 Hz with Linear on and at 400 Hz with
    // it off.
    const Case cases[] = {{true, 300}, {false, 400}};
    for (const Case& c : cases) {
        // Clicks the caption button with the panel as its parent and the wanted state.
        linear->Click(panel, c.on);
        EXPECT_EQ(f.bands[1].harmonicsLinear, c.on);
        // Band 3 (on by the reset) comes after band 1's three sections.
        ASSERT_GE(f.equalizer.bandSectionCount, 3) << c.on;
        // Section 2 is the third of band 1's sections.
        EXPECT_NEAR(f.equalizer.bandSections[2].frequency, c.third, 1e-9) << c.on;
    }
}

TEST(EqualizerBandWindow, ValueControlsFollowTheEditorMode)
{
    struct Case {
        int32_t mode;
        bool knobs, trackers;
    };
    // Mode 2 makes value buttons, mode 1 knobs and mode 0 trackers.
    const Case cases[] = {{2, false, false}, {1, true, false}, {0, false, true}};
    for (const Case& c : cases) {
        BandWindowFixture f(c.mode);
        // Each mode makes six value controls.
        ASSERT_EQ(f.window->GetValueControls().GetCount(), 6);
        for (MControl* control : f.window->GetValueControls()) {
            EXPECT_EQ(dynamic_cast<MKnob*>(control) != nullptr, c.knobs) << c.mode;
            EXPECT_EQ(dynamic_cast<MTracker*>(control) != nullptr, c.trackers) << c.mode;
            // Each control is of exactly one of the three kinds.
            EXPECT_EQ(dynamic_cast<MValueButton*>(control) != nullptr, !c.knobs && !c.trackers) << c.mode;
        }
    }
}

TEST(EqualizerBandWindow, MakingTheValuesKeepsSemitonesAndCount)
{
    gui_test::TestWindows test;
    MEqualizerBase equalizer(true, true);
    MEqualizerBandPoints& bands = equalizer.bandPoints;
    MEqualizerBandEditing editing(equalizer);
    const int32_t mode = 2;
    editing.editorMode = &mode;
    bands[2].harmonicsSemitones = 60;
    bands[2].harmonicsMaxCount = 40;
    bands[2].X = 9;
    bands[2].harmonicsDepth = -3;
    // Building the window builds its value controls on band 2. They clamp X to its maximum and the
    // depth to −1, but keep semitones at 60 and the count at 40.
    MEqualizerBandSettingsWindow window(&bands[2], &editing, 2);
    EXPECT_EQ(bands[2].harmonicsSemitones, 60);
    EXPECT_EQ(bands[2].harmonicsMaxCount, 40);
    EXPECT_EQ(bands[2].X, MEqualizerBandPoint::kMaximumX) << "the frequency value clamps";
    EXPECT_EQ(bands[2].harmonicsDepth, -1) << "the depth value clamps";
}

} // namespace

namespace {

struct EqualizerEditorFixture {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MGraphEditor* editor = new MGraphEditor(&window, "EqEditor");
    MGraph graphs[5];
    MEqualizerBase equalizer{true, true};
    MEqualizerBandPoints& bands = equalizer.bandPoints;
    MEqualizerBandEditing editing{equalizer};

    EqualizerEditorFixture()
    {
        // editing holds pointers into graphs; graphs is declared before editing, so it outlives
        // them.
        for (int32_t i = 0; i < 5; ++i)
            editing.graphs[i] = &graphs[i];
    }
};

TEST(EqualizerBandEditingGraph, PreparationSetsRangesTextsAndForegroundGraphs)
{
    EqualizerEditorFixture f;
    // Preparing sets X to the band's frequency limits and Y to −24 through 24 dB.
    f.editing.PrepareGraphEditor(f.editor);
    EXPECT_EQ(f.editing.GetGraphEditor(), f.editor);
    EXPECT_EQ(f.editor->GetMinX(), MEqualizerBandPoint::kMinimumX);
    EXPECT_EQ(f.editor->GetMaxX(), MEqualizerBandPoint::kMaximumX);
    EXPECT_EQ(f.editor->GetMinY(), -24);
    EXPECT_EQ(f.editor->GetMaxY(), 24);
    // Of the five graphs, only graph 1 is not foreground.
    const bool foreground[5] = {true, false, true, true, true};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(f.graphs[i].HasFlag(MGraph::kForeground), foreground[i]) << i;
    // Gains are formatted with a sign, two decimals and "dB".
    EXPECT_EQ(Text(FormatGainDecibels(6)), "+6.00 dB");
    EXPECT_EQ(Text(FormatGainDecibels(-2.5)), "-2.50 dB");
}

// The graph shows round frequencies along X and the gain every 6 dB up Y,
// each label whole inside the editor.
TEST(EqualizerBandEditingGraph, AxesShowRoundFrequenciesAndGains)
{
    // The editor window is 400 by 240.
    graphs_test::EditorWindow w({400, 240});
    MGraph graphs[5];
    MEqualizerBase equalizer{true, true};
    MEqualizerBandEditing editing{equalizer};
    for (int32_t i = 0; i < 5; ++i)
        editing.graphs[i] = &graphs[i];
    editing.PrepareGraphEditor(w.editor);
    EXPECT_EQ(w.editor->GetXAxisRenderer(), &editing.frequencyAxis);
    EXPECT_EQ(w.editor->GetYAxisRenderer(), &editing.gainAxis);
    // The drawer records each text with its rectangle as the editor paints.
    graphs_test::RecordingDrawer drawer = w.MakeDrawer();
    w.Paint(drawer);
    std::set<std::string> shown;
    const MVector2DT<int> size = w.editor->GetSize();
    for (const graphs_test::RecordedText& text : drawer.texts) {
        shown.insert(text.text);
        // Every label stays within columns 0 to width − 1.
        EXPECT_GE(text.rect.x1, 0) << text.text;
        EXPECT_LT(text.rect.x2, size.x) << text.text;
    }
    // Each of these labels is drawn exactly once.
    for (const char* label : {"20", "100", "1k", "20k", "-24 dB", "0 dB", "24 dB"})
        EXPECT_EQ(shown.count(label), 1u) << label;
}

TEST(EqualizerBandEditingGraph, ResponseGraphsByTheirTwoFlags)
{
    struct Case {
        bool shown, second;
        bool firstVisible, secondVisible;
        uint8_t firstAlpha;
    };
    // Graph 3 is visible only when both flags are set. Graph 2 follows the shown flag alone, and
    // its alpha is 255 with the second flag and 0 without.
    const Case cases[] = {
        {true, false, true, false, 0},
        {false, false, false, false, 0},
        {true, true, true, true, 255},
        {false, true, false, false, 255},
    };
    for (const Case& c : cases) {
        EqualizerEditorFixture f;
        // Graph 3 is made visible first, so hiding it can be seen.
        f.graphs[3].SetFlag(MGraph::kVisible, true);
        f.editing.responseGraphsShown = c.shown;
        f.editing.secondResponseGraph = c.second;
        f.editing.UpdateResponseGraphs();
        EXPECT_EQ(f.graphs[2].IsVisible(), c.firstVisible) << c.shown << c.second;
        EXPECT_EQ(f.graphs[3].IsVisible(), c.secondVisible) << c.shown << c.second;
        EXPECT_EQ(f.graphs[2].GetOwnColor().alpha, c.firstAlpha) << c.shown << c.second;
        if (c.second) {
            EXPECT_EQ(f.graphs[2].GetOwnColor().blue, 120);
            EXPECT_EQ(f.graphs[3].GetOwnColor().green, 160);
        } else {
            // Without the second graph, graph 2 uses colour index 1.
            EXPECT_EQ(f.graphs[2].GetColorIndex(), 1u);
        }
    }
}

TEST(EqualizerBandEditingGraph, BandControlsFollowTheBand)
{
    EqualizerEditorFixture f;
    MControl* frequency = new MControl(&f.window, "f");
    MControl* gain = new MControl(&f.window, "g");
    MControl* q = new MControl(&f.window, "q");
    // Band 2's controls: all three are in controls, gain is also a gain control, and q is the Q
    // control.
    MEqualizerBandEditing::BandControls& controls = f.editing.GetBandControls(2);
    controls.controls.Add(frequency);
    controls.controls.Add(gain);
    controls.controls.Add(q);
    controls.gainControls.Add(gain);
    controls.qControl = q;
    struct Case {
        bool enabled;
        int32_t type;
        bool frequencyOn, gainOn, qOn;
    };
    // A disabled band disables all three controls; LowPass6 keeps only the frequency; Notch keeps
    // the frequency and Q.
    const Case cases[] = {
        {false, MAudioFilters::kFilterPeak, false, false, false},
        {true, MAudioFilters::kFilterPeak, true, true, true},
        {true, MAudioFilters::kFilterLowPass6, true, false, false},
        {true, MAudioFilters::kFilterNotch, true, false, true},
    };
    for (const Case& c : cases) {
        f.bands[2].enabled = c.enabled;
        f.bands[2].type = c.type;
        f.editing.RefreshBandControls(2);
        EXPECT_EQ(frequency->IsEnabled(), c.frequencyOn) << c.enabled << " " << c.type;
        EXPECT_EQ(gain->IsEnabled(), c.gainOn) << c.enabled << " " << c.type;
        EXPECT_EQ(q->IsEnabled(), c.qOn) << c.enabled << " " << c.type;
    }
}

} // namespace

namespace {

TEST(EqualizerEditorBuilder, TheEqualizerMakesItsPreparedEditorInItsParent)
{
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    MEqualizerBase equalizer(true, true);
    // The factory is set only around the two CreateEditor calls and cleared right after them.
    MEqualizerBase::SetEditorFactory(&BuildEqualizerEditor);
    MObject* made = equalizer.CreateEditor(&window);
    MObject* refused = equalizer.CreateEditor(nullptr); // no control to hold it
    MEqualizerBase::SetEditorFactory(nullptr);
    auto* editor = dynamic_cast<MGraphEditor*>(made);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(Text(editor->GetId()), "EqEditor");
    EXPECT_EQ(editor->GetParent(), &window);
    // A maximum Y of 24 shows that PrepareGraphEditor ran on the new editor.
    EXPECT_EQ(editor->GetMaxY(), 24) << "prepared";
    // GetEqualizerEditing finds the editing attached to an editor, and returns null for a plain
    // one.
    MEqualizerBandEditing* editing = GetEqualizerEditing(editor);
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->GetGraphEditor(), editor);
    EXPECT_EQ(&editing->GetEqualizer(), &equalizer);
    MGraphEditor plain(&window, "other");
    EXPECT_EQ(GetEqualizerEditing(&plain), nullptr);

    // An edit through the editor's side rebuilds the equaliser's sections.
    equalizer.GetBand(0).enabled = true;
    editing->OnBandChanged();
    // With only band 0 newly enabled, the rebuild gives two sections.
    EXPECT_EQ(equalizer.bandSectionCount, 2);
}

} // namespace
