// The signal generator editor: the mode buttons and panels, the convert
// button only in the normal mode, the grid's columns by editor mode, the
// harmonics axis following the count, the reset values, the "value" state,
// the element's "type", the events for listeners, the sub-windows and their
// refresh hooks, the shape menu with its thumbnails and the documentation.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MRandom.h"
#include "dsp/MSignalGenerator.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "gui/graphs/MSignalGeneratorViewer.h"
#include "gui/MDocumentation.h"
#include "gui/MGUIMessage.h"
#include "gui/lists/MMenu.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/gui/MenuTestSupport.h"

namespace {

// The editor edits the member generator in place, so tests read results straight from w.generator.
// The editor mode and layout argument are passed through as they are.
struct GeneratorWindow : panes_test::ScriptedWindow {
    MSignalGenerator generator;
    MSignalGeneratorEditor* editor;
    explicit GeneratorWindow(int32_t editorMode = 0, int32_t layoutArgument = -1)
        : panes_test::ScriptedWindow({600, 400})
    {
        editor = new MSignalGeneratorEditor(&window, "Generator", &generator, false, editorMode, layoutArgument);
        // The editor fills the 600 by 400 window, less a 20-pixel margin.
        panes_test::PlaceAt(editor, {0, 0}, {580, 380});
        Show();
    }
};

using panes_test::FindById;

// Records what reaches the editor's events: one probe per event.
struct GeneratorListener : MEventTarget {
    // Each probe knows its event index, so one handler function can tell which entry of the
    // editor's event arrays fired.
    struct Probe : MEventTarget {
        GeneratorListener* owner = nullptr;
        int32_t index = 0;
        void Notified(MOnNotifyParams*) { owner->notified.push_back(index); }
        void Item(MOnItemParams<int>* params) { owner->items.push_back({index, params->item}); }
    };
    std::vector<int32_t> notified;               // the notify event indices, in order
    std::vector<std::pair<int32_t, int>> items;  // (item event index, item)
    int32_t changes = 0;
    // The listener owns the probes; the editor's handlers point at them.
    std::vector<std::unique_ptr<Probe>> probes;

    void Attach(MSignalGeneratorEditor& editor)
    {
        // One probe for every notify event index and one for every item event index, so a test
        // sees exactly which events fired and in what order.
        for (int32_t i = 0; i < MSignalGeneratorEditor::kNotifyEventCount; ++i)
            editor.OnNotify[i].AddHandler(NewProbe(i), &Probe::Notified);
        for (int32_t i = 0; i < MSignalGeneratorEditor::kItemEventCount; ++i)
            editor.OnItem[i].AddHandler(NewProbe(i), &Probe::Item);
        editor.OnChange.AddHandler(this, &GeneratorListener::Changed);
    }
    Probe* NewProbe(int32_t index)
    {
        probes.push_back(std::make_unique<Probe>());
        probes.back()->owner = this;
        probes.back()->index = index;
        return probes.back().get();
    }
    void Changed(MOnNotifyParams*) { ++changes; }
    // Resets the records between cases; probes stay attached.
    void Clear()
    {
        notified.clear();
        items.clear();
        changes = 0;
    }
};

// The editor and its viewer grow both ways in a layout, and the editor keeps
// its help button without a help text of its own.
TEST(SignalGeneratorEditor, EditorAndViewerGrowBothWaysAndTheEditorDocumentsItself)
{
    GeneratorWindow w;
    MSignalGeneratorViewer viewer(nullptr, "viewer", &w.generator);
    struct Case {
        const char* what;
        MControl* control;
        bool ownHelp;
    };
    const Case cases[] = {{"editor", w.editor, true}, {"viewer", &viewer, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->GetResizeMode(), 3) << c.what;
        EXPECT_EQ(c.control->HasOwnHelp(), c.ownHelp) << c.what;
    }
}

TEST(SignalGeneratorEditor, ModeButtonsSwitchPanelsAndTheConvertButton)
{
    GeneratorWindow w;
    // Going 0, 1, 0 checks switching back as well as forward.
    for (int32_t mode : {0, 1, 0}) {
        w.editor->SetMode(mode);
        EXPECT_EQ(w.generator.mode, mode);
        EXPECT_EQ(w.editor->GetModeButton(0)->IsSwitched(), mode == 0);
        EXPECT_EQ(w.editor->GetModeButton(1)->IsSwitched(), mode == 1);
        EXPECT_EQ(w.editor->GetModePanel(0)->IsVisible(), mode == 0);
        EXPECT_EQ(w.editor->GetModePanel(1)->IsVisible(), mode == 1);
        EXPECT_EQ(w.editor->GetConvertButton()->IsEnabled(), mode == 0) << "convert only in the normal mode";
    }
    // Converting moves the generator to the harmonics mode, where convert is disabled.
    w.editor->ConvertToHarmonics();
    EXPECT_EQ(w.generator.mode, 1);
    EXPECT_FALSE(w.editor->GetConvertButton()->IsEnabled());
}

TEST(SignalGeneratorEditor, TheGridHasFiveColumnsInTheCompactArrangement)
{
    struct Case {
        int32_t editorMode, layoutArgument, columns;
    };
    // Five columns only for editor mode 2 with layout argument 0 and editor mode 0 with argument
    // 1. Every other pairing here gets three.
    const Case cases[] = {{2, -1, 3}, {2, 0, 5}, {0, 1, 5}, {1, -1, 3}, {0, 0, 3}};
    for (const Case& c : cases) {
        GeneratorWindow w(c.editorMode, c.layoutArgument);
        EXPECT_EQ(w.editor->GetGridColumns(), c.columns) << c.editorMode << " " << c.layoutArgument;
    }
}

TEST(SignalGeneratorEditor, TheHarmonicsAxisFollowsTheCount)
{
    GeneratorWindow w;
    // The axis has one more item than the harmonic count, and both harmonics editors share this
    // one axis.
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), w.generator.harmonicCount + 1);
    EXPECT_EQ(w.editor->GetHarmonicsEditor(0)->GetXAxisRenderer(), &w.editor->GetHarmonicsAxis());
    EXPECT_EQ(w.editor->GetHarmonicsEditor(1)->GetXAxisRenderer(), &w.editor->GetHarmonicsAxis());
    w.generator.harmonicCount = 8;
    // The count is set on the generator directly, so the hook is called by hand. The axis follows:
    // 8 gives 9 items and 0 gives 1.
    w.editor->OnHarmonicsCountChanged();
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), 9);
    w.generator.harmonicCount = 0;
    w.editor->OnHarmonicsCountChanged();
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), 1);
}

TEST(SignalGeneratorEditor, ResetStateAndTheValueState)
{
    GeneratorWindow w;
    w.generator.smoothness = 0.9;
    w.generator.envelopeDepth = 0.7;
    // Reset sets both depths to 0.25 and smoothness to 0.5.
    w.editor->ResetState();
    EXPECT_DOUBLE_EQ(w.generator.envelopeDepth, 0.25);
    EXPECT_DOUBLE_EQ(w.generator.stepDepth, 0.25);
    EXPECT_DOUBLE_EQ(w.generator.smoothness, 0.5);
    w.generator.shapePosition = 7.5;
    w.generator.harmonicCount = 12;
    MXMLItem state;
    // The state carries a "value" sub-item. Loading it puts back the shape position and the
    // harmonic count and rebuilds the axis: 12 harmonics give 13 items.
    EXPECT_TRUE(w.editor->SaveState(state));
    ASSERT_NE(state.FindFirstSubItem("value"), nullptr);
    w.generator.shapePosition = 1;
    w.generator.harmonicCount = 3;
    w.editor->LoadState(state);
    EXPECT_DOUBLE_EQ(w.generator.shapePosition, 7.5);
    EXPECT_EQ(w.generator.harmonicCount, 12);
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), 13);
}

TEST(SignalGeneratorEditor, TheElementsTypeSetsTheShape)
{
    // A stored morph position, or a shape's name (case ignored).
    const std::pair<const char*, double> cases[] = {{"3.5", 3.5}, {"rect-SAW", 12.0}, {"Sine", 5.0}};
    // For each case, an editor is loaded from markup, and its type attribute decides where the
    // shape starts.
    for (const auto& [type, shape] : cases) {
        gui_test::TestWindows test;
        MControl root(nullptr, "root");
        auto* editor = dynamic_cast<MSignalGeneratorEditor*>(graphs_test::LoadFirstControl(
            root, std::string("<window><signalgeneratoreditor id=\"Gen\" type=\"") + type + "\"/></window>"));
        ASSERT_NE(editor, nullptr) << type;
        EXPECT_DOUBLE_EQ(editor->GetGenerator().shapePosition, shape) << type;
    }
}

TEST(SignalGeneratorEditorEvents, EachPartFiresItsNotification)
{
    GeneratorWindow w;
    GeneratorListener listener;
    listener.Attach(*w.editor);
    struct Case {
        const char* what;
        std::function<void(GeneratorWindow&)> act;
        int32_t event;
    };
    // Each action raises exactly one notify index and at least one on-change.
    const Case cases[] = {
        {"a value control", [](GeneratorWindow& g) { FindById(g.editor, "Smoothness")->ExecuteOnChange(); },
         MSignalGeneratorEditor::kNotifyValues},
        {"the viewer's wheel",
         [](GeneratorWindow& g) {
             MGUIMessage wheel;
             wheel.kind = kMsgWheel;
             wheel.wheel = 120;
             g.editor->GetViewer()->OnMessage(wheel);
         },
         MSignalGeneratorEditor::kNotifyPhase},
        {"a mode button", [](GeneratorWindow& g) { g.editor->SetMode(1); }, MSignalGeneratorEditor::kNotifyMode},
        {"the harmonics count", [](GeneratorWindow& g) { FindById(g.editor, "Harmonics")->ExecuteOnChange(); },
         MSignalGeneratorEditor::kNotifyHarmonics},
    };
    for (const Case& c : cases) {
        listener.Clear();
        c.act(w);
        // Events posted while acting are delivered before the listener is read.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(listener.notified, std::vector<int32_t>{c.event}) << c.what;
        EXPECT_GE(listener.changes, 1) << c.what << " runs the editor's on-change";
    }
    // One wheel step of 120 on the viewer leaves the phase at 0.01.
    EXPECT_DOUBLE_EQ(w.generator.phase, 0.01) << "the wheel moved the phase";
}

TEST(SignalGeneratorEditorEvents, TheRandomButtonDrawsNewHarmonics)
{
    // Some draws give the plain sine the editor starts with: a fixed seed
    // keeps the test from depending on the clock.
    MRandom::SetSeeds(20261214u, 20261214u);
    GeneratorWindow w;
    w.editor->SetMode(1);
    GeneratorListener listener;
    listener.Attach(*w.editor);
    auto* random = static_cast<MButton*>(FindById(w.editor, "Random"));
    ASSERT_NE(random, nullptr);
    // The magnitudes and the wave table are snapshotted, so the click is seen to change both.
    const std::vector<float> before(std::begin(w.generator.magnitudes), std::end(w.generator.magnitudes));
    const std::vector<float> table(w.generator.GetTable(), w.generator.GetTable() + MSignalGenerator::kTableSize);
    // The click event is fired directly, without mouse input.
    random->OnButtonClick.Fire(MOnClickParams(nullptr, random, {}));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_NE(std::vector<float>(std::begin(w.generator.magnitudes), std::end(w.generator.magnitudes)), before);
    EXPECT_NE(std::vector<float>(w.generator.GetTable(), w.generator.GetTable() + MSignalGenerator::kTableSize),
              table)
        << "the wave table was rebuilt";
    EXPECT_EQ(listener.notified, std::vector<int32_t>{MSignalGeneratorEditor::kNotifyHarmonics});
    EXPECT_EQ(listener.changes, 1);
}

TEST(SignalGeneratorEditorEvents, AdvancedItemsSplitByParity)
{
    GeneratorWindow w;
    GeneratorListener listener;
    listener.Attach(*w.editor);
    // An even k goes to the even item and an odd k to the odd item, with k / 2 as the item: 0 and
    // 1 give 0, 6 and 7 give 3. The -1 raises nothing.
    for (int32_t k : {0, 1, 6, 7, -1})
        w.editor->ForwardAdvancedItem(k);
    const std::vector<std::pair<int32_t, int>> expected = {
        {MSignalGeneratorEditor::kItemAdvancedEven, 0},
        {MSignalGeneratorEditor::kItemAdvancedOdd, 0},
        {MSignalGeneratorEditor::kItemAdvancedEven, 3},
        {MSignalGeneratorEditor::kItemAdvancedOdd, 3},
    };
    EXPECT_EQ(listener.items, expected);
}

// Documentation written to memory, its pictures into the test's home.
struct GeneratorDocOutput {
    // The context writes into this memory stream.
    MMemoryStream output;
    MDocumentationContext context{&output};
    std::string images;
    explicit GeneratorDocOutput(const std::filesystem::path& home) : images((home / "images").string())
    {
        std::filesystem::create_directories(images);
        context.imagesFolder = images.c_str(); // borrowed: the member outlives the context's use
    }
    std::string Written()
    {
        // Reads everything written so far from the start, so later calls return the earlier text
        // too. An empty stream returns at once.
        std::string text(size_t(output.GetSize()), '\0');
        if (text.empty())
            return text;
        output.Seek(0, 0);
        output.Read(text.data(), int32_t(text.size()));
        return text;
    }
};

// A sub-window of the later layers: counts its placements and deaths.
struct ProbeSubWindow : MControl {
    // Static, so it persists across tests; the tests that use it reset it to 0 first.
    static inline int32_t alive = 0;
    int32_t kind;
    int32_t placements = 0;
    explicit ProbeSubWindow(int32_t windowKind) : MControl(nullptr, "Sub"), kind(windowKind)
    {
        ++alive;
        // The probe saves no state of its own, and its help text is what the documentation test
        // looks for.
        SetFlag(MControlFlag::AutoSaveState, false);
        InitAsWindow(nullptr, "", 0, {50, 50}, {120, 80}, false);
        panes_test::PlaceAt(this, {50, 50}, {120, 80});
        SetHelp("Probe window help.");
    }
    ~ProbeSubWindow() override { --alive; }
    // Counts each layout pass, so the editor's refresh hooks can be seen reaching the window.
    void UpdatePlacement() override
    {
        ++placements;
        MControl::UpdatePlacement();
    }
};

// Ignores the editor and makes a probe of the kind asked for.
MControl* MakeProbeSubWindow(int32_t kind, MSignalGeneratorEditor&)
{
    return new ProbeSubWindow(kind);
}

// Installs the probe factory for a scope; a failed assertion cannot leave it
// installed for the next test.
struct ProbeFactoryScope {
    ProbeFactoryScope() { MSignalGeneratorEditor::SetSubWindowFactory(&MakeProbeSubWindow); }
    ~ProbeFactoryScope() { MSignalGeneratorEditor::SetSubWindowFactory(nullptr); }
};

TEST(SignalGeneratorEditorSubWindows, ButtonsReplaceTheirWindowAndTheHooksRefreshIt)
{
    // The counter is static, so it is reset before counting this test's windows.
    ProbeSubWindow::alive = 0;
    {
        GeneratorWindow w;
        GeneratorListener listener;
        listener.Attach(*w.editor);
        // No sub-window is open yet, so the refresh hook finds nothing to do.
        w.editor->UpdateAdvancedView(); // nothing open: nothing happens
        // Without a factory the editor makes its own advanced window.
        auto* advanced = static_cast<MButton*>(FindById(w.editor, "Advanced"));
        ASSERT_NE(advanced, nullptr);
        advanced->OnButtonClick.Fire(MOnClickParams(nullptr, advanced, {}));
        EXPECT_NE(dynamic_cast<MSignalGeneratorEditorAdvanced*>(
                      w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowAdvanced)),
                  nullptr);

        // From here until the block ends, the factory is installed. It still is when the editor is
        // deleted below.
        const ProbeFactoryScope factory;
        advanced->OnButtonClick.Fire(MOnClickParams(nullptr, advanced, {}));
        auto* first = static_cast<ProbeSubWindow*>(w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowAdvanced));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->kind, MSignalGeneratorEditor::kSubWindowAdvanced);
        EXPECT_TRUE(first->HasFlag(MControlFlag::Shown));
        advanced->OnButtonClick.Fire(MOnClickParams(nullptr, advanced, {}));
        // The second click deletes the first probe before making the next, so one advanced window
        // is alive.
        EXPECT_EQ(ProbeSubWindow::alive, 1) << "the open window of the kind was deleted";
        auto* second = static_cast<ProbeSubWindow*>(w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowAdvanced));

        const int32_t placed = second->placements;
        w.editor->UpdateAdvancedView();
        EXPECT_GT(second->placements, placed) << "the refresh hook lays the open window out again";
        // The step sequencer window is not open, so this refresh has nothing to lay out.
        w.editor->UpdateStepSequencerView(); // not open

        // The custom shape window's change reaches the editor and its event.
        auto* edit = static_cast<MButton*>(FindById(w.editor, "edit"));
        ASSERT_NE(edit, nullptr);
        // With the factory installed, the custom shape window is a probe too.
        edit->OnButtonClick.Fire(MOnClickParams(nullptr, edit, {}));
        MControl* custom = w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowCustomShape);
        ASSERT_NE(custom, nullptr);
        listener.Clear();
        custom->ExecuteOnChange();
        EXPECT_EQ(listener.notified, std::vector<int32_t>{MSignalGeneratorEditor::kNotifyCustomShape});
        EXPECT_EQ(listener.changes, 1);
        second->ExecuteOnChange();
        EXPECT_EQ(listener.changes, 2) << "every sub-window's change runs the editor's on-change";

        auto* generatorButton = static_cast<MButton*>(FindById(w.editor, "Generator"));
        generatorButton->OnButtonClick.Fire(MOnClickParams(nullptr, generatorButton, {}));
        EXPECT_NE(w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowHarmonicsGenerator), nullptr);
        // Three probes are alive: the advanced, the custom shape and the harmonics generator
        // windows.
        EXPECT_EQ(ProbeSubWindow::alive, 3);
        // The editor is deleted while the factory scope is still alive, so the count after the
        // block shows what the editor itself deleted.
        delete w.editor;
    }
    EXPECT_EQ(ProbeSubWindow::alive, 0) << "the editor deletes its sub-windows";
}

// Input for a window of the test's display at a point of one of its
// controls, then the events the controls posted on the way.
void GeneratorWindowInput(GeneratorWindow& w, MControl* control, MVector2DT<int> at,
                          std::initializer_list<OffscreenInput::Kind> kinds, int32_t clicks = 1)
{
    // Input positions are display coordinates: the window's frame, plus the control's origin, plus
    // the offset inside the control. Every event in the script shares the one point and click
    // count.
    MControl* window = control->GetWindow();
    const MRectT<int> frame = w.test.system.GetFrame(window);
    std::vector<OffscreenInput> script;
    for (OffscreenInput::Kind kind : kinds) {
        OffscreenInput input;
        input.kind = kind;
        input.window = w.test.system.GetWindowNumber(window);
        input.x = frame.x1 + control->GetOrigin().x + at.x;
        input.y = frame.y1 + control->GetOrigin().y + at.y;
        input.clicks = clicks;
        script.push_back(input);
    }
    // The script is delivered to the window, and the events the controls post are processed.
    w.test.Deliver(script, window);
}

// Moves to the control's centre, then presses and releases there; clicks = 2 makes the press a
// double click.
void GeneratorClick(GeneratorWindow& w, MControl* control, int32_t clicks = 1)
{
    ASSERT_NE(control, nullptr);
    const MVector2DT<int> size = control->GetCurrentSize();
    GeneratorWindowInput(w, control, {size.x / 2, size.y / 2},
                         {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}, clicks);
}

// The step sequencer and custom shape windows show without a modal run and
// edit the generator at once. Opened by the editor's "Edit" buttons and
// edited as a user does, they are closed by the window manager's close
// (where the caption's close button leads too), Escape, their Cancel or
// OK: every way but OK puts back what the window started with.
TEST(SignalGeneratorEditorSubWindows, EveryCloseButOkPutsBackWhatTheWindowStartedWith)
{
    enum class Way { WindowManager, Escape, Cancel, Ok };
    struct Case {
        const char* what;
        int32_t window;
        Way way;
        bool kept;
    };
    const Case cases[] = {
        {"steps, the window manager's close", MSignalGeneratorEditor::kSubWindowStepSequencer, Way::WindowManager,
         false},
        {"steps, Escape", MSignalGeneratorEditor::kSubWindowStepSequencer, Way::Escape, false},
        {"steps, Cancel", MSignalGeneratorEditor::kSubWindowStepSequencer, Way::Cancel, false},
        {"steps, OK", MSignalGeneratorEditor::kSubWindowStepSequencer, Way::Ok, true},
        {"custom shape, the window manager's close", MSignalGeneratorEditor::kSubWindowCustomShape,
         Way::WindowManager, false},
        {"custom shape, Escape", MSignalGeneratorEditor::kSubWindowCustomShape, Way::Escape, false},
        {"custom shape, Cancel", MSignalGeneratorEditor::kSubWindowCustomShape, Way::Cancel, false},
        {"custom shape, OK", MSignalGeneratorEditor::kSubWindowCustomShape, Way::Ok, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratorWindow w;
        MSignalGenerator& generator = w.editor->GetGenerator();
        const bool steps = c.window == MSignalGeneratorEditor::kSubWindowStepSequencer;
        // What the window edits: the steps' values, or the custom shape's points.
        const auto edited = [&] {
            // The custom shape is judged only by its point count, held as a one-element vector so
            // both windows compare the same way.
            return steps ? std::vector<float>(std::begin(generator.stepValues), std::end(generator.stepValues))
                         : std::vector<float>{float(generator.envelope.GetCount())};
        };
        const std::vector<float> before = edited();
        // The mode panel's "Edit" buttons: the custom shape's, then the steps'.
        std::vector<MControl*> buttons;
        // Depth-first through every child; the custom shape's button is met before the steps'.
        const std::function<void(MControl*)> collect = [&](MControl* control) {
            for (int32_t i = 0; i < control->GetChildCount(); ++i) {
                if (control->GetChild(i)->GetId() == MString("edit"))
                    buttons.push_back(control->GetChild(i));
                collect(control->GetChild(i));
            }
        };
        collect(w.editor);
        ASSERT_EQ(buttons.size(), 2u);
        GeneratorClick(w, buttons[steps ? 1 : 0]);
        MControl* window = w.editor->GetSubWindow(c.window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsVisible());
        MButton* cancel = nullptr;
        MButton* ok = nullptr;
        if (steps) {
            auto* stepWindow = dynamic_cast<MStepSequencerEditor*>(window);
            ASSERT_NE(stepWindow, nullptr);
            cancel = stepWindow->GetButtons().cancelButton;
            ok = stepWindow->GetButtons().okButton;
            // Fixed seeds make the random step values the same on every run.
            MRandom::SetSeeds(5, 1);
            GeneratorClick(w, FindById(window, "RandomValues"));
        } else {
            auto* shapeWindow = dynamic_cast<MEnvelopeEditor*>(window);
            ASSERT_NE(shapeWindow, nullptr);
            cancel = shapeWindow->GetButtons().cancelButton;
            ok = shapeWindow->GetButtons().okButton;
            // A double click in the graph adds a point.
            MGraphEditor* graph = shapeWindow->GetGraphEditor();
            const MRectT<int>& area = graph->GetGraphRect();
            const MVector2DT<int> middle{(area.x1 + area.x2) / 2, (area.y1 + area.y2) / 2};
            // A first click, then a press and release with a click count of two: the second click
            // makes the double click that adds a point.
            GeneratorWindowInput(w, graph, middle, {OffscreenInput::Move, OffscreenInput::Press,
                                                    OffscreenInput::Release});
            GeneratorWindowInput(w, graph, middle, {OffscreenInput::Press, OffscreenInput::Release}, 2);
        }
        const std::vector<float> changed = edited();
        ASSERT_NE(changed, before) << "the edit reached the generator at once";
        switch (c.way) {
        case Way::WindowManager:
            // A close message at the window's origin, as the window manager sends it.
            GeneratorWindowInput(w, window, {0, 0}, {OffscreenInput::Close});
            break;
        case Way::Escape:
            // The key is queued for the window and handled there, and then the events it posted
            // are processed.
            gui_test::QueueKeyPress(w.test.system, window, kKeyEscape);
            w.test.system.ProcessEvents(window);
            MGetGlobalEventProcessor()->ProcessEvents();
            break;
        case Way::Cancel:
            GeneratorClick(w, cancel);
            break;
        case Way::Ok:
            GeneratorClick(w, ok);
            break;
        }
        EXPECT_FALSE(window->IsVisible()) << "the window is open";
        // Only OK keeps the edited values; every other close brings back the snapshot taken before
        // the window opened.
        EXPECT_EQ(edited(), c.kept ? changed : before);
    }
}

TEST(SignalGeneratorEditorSubWindows, ButtonsDocumentTheirWindowAsASubWindow)
{
    ProbeSubWindow::alive = 0;
    GeneratorWindow w;
    GeneratorDocOutput doc(w.test.home.GetRoot());
    MDocumentationContext& context = doc.context;
    auto* advanced = static_cast<MButton*>(FindById(w.editor, "Advanced"));
    // Without a factory the button documents the editor's own advanced window and leaves no
    // sub-window open.
    advanced->GenerateDocCallback(&context);
    const std::string own = doc.Written();
    EXPECT_NE(own.find("<h1>Advanced settings</h1>"), std::string::npos) << "without a factory, the editor's own window";
    EXPECT_NE(own.find("Custom sample panel"), std::string::npos) << own;
    EXPECT_EQ(w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowAdvanced), nullptr);
    {
        const ProbeFactoryScope factory;
        // With the factory installed, a probe is made for the documentation and deleted once it is
        // written.
        advanced->GenerateDocCallback(&context);
    }
    EXPECT_EQ(ProbeSubWindow::alive, 0) << "the documented window is gone again";
    EXPECT_EQ(w.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowAdvanced), nullptr);
    // Written returns the whole stream, so the first part is cut off to leave only what the probe
    // added.
    const std::string written = doc.Written().substr(own.size());
    EXPECT_NE(written.find("subwindow"), std::string::npos) << written;
    EXPECT_NE(written.find("Probe window help."), std::string::npos) << written;
}

TEST(SignalGeneratorShapeMenu, ListsTheShapesThenTheCommands)
{
    GeneratorWindow w;
    MMenu* menu = w.editor->BuildShapeMenu();
    // 21 items: the 16 shapes with ids 0 to 15, then three items not checked here, then randomize
    // and normalize last.
    ASSERT_EQ(menu->GetItemCount(), 21);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(menu->GetItem(i)->id, i);
    EXPECT_EQ(menu->GetItem(19)->id, MSignalGeneratorEditor::kMenuRandomize);
    EXPECT_EQ(menu->GetItem(20)->id, MSignalGeneratorEditor::kMenuNormalize);
    EXPECT_EQ(menu->GetId(), "SignalTypeMenu");
    w.editor->BuildShapeMenu();
    EXPECT_EQ(w.editor->GetShapeMenu()->GetItemCount(), 21) << "a new menu replaces the last one";
    // The same bitmap comes back each time, so a shape's thumbnail is made once and kept.
    EXPECT_EQ(w.editor->GetShapeIcon(3), w.editor->GetShapeIcon(3)) << "thumbnails are drawn once";
}

TEST(SignalGeneratorShapeMenu, ChoicesSetTheShapeOrRunTheirCommand)
{
    GeneratorWindow w;
    w.editor->SetMode(1);
    GeneratorListener listener;
    listener.Attach(*w.editor);
    // Normalize toggles the flag, so later cases expect the toggled value carried over.
    const bool normalized = w.generator.normalize;
    struct Case {
        int64_t id;
        double shape;
        bool normalize;
        std::vector<std::pair<int32_t, int>> items;
        int32_t changes;
    };
    // A shape id within 0 to 15 sets the shape and raises one item and one change. The ids -1 and
    // 16 do nothing. Normalize raises a command item, then the normalize item with its new flag.
    // Presets raises only its command item, with no change event.
    const Case cases[] = {
        {3, 3.0, normalized, {{MSignalGeneratorEditor::kItemShapeChosen, 3}}, 1},
        {-1, 3.0, normalized, {}, 0},
        {MSignalGeneratorEditor::kMenuNormalize, 3.0, !normalized,
         {{MSignalGeneratorEditor::kItemMenuCommand, 102}, {MSignalGeneratorEditor::kItemNormalize, !normalized}}, 1},
        {MSignalGeneratorEditor::kMenuPresets, 3.0, !normalized, {{MSignalGeneratorEditor::kItemMenuCommand, 100}}, 0},
        {15, 15.0, !normalized, {{MSignalGeneratorEditor::kItemShapeChosen, 15}}, 1},
        {16, 15.0, !normalized, {}, 0},
    };
    for (const Case& c : cases) {
        listener.Clear();
        w.editor->ExecuteShapeMenuChoice(c.id);
        EXPECT_DOUBLE_EQ(w.generator.shapePosition, c.shape) << c.id;
        EXPECT_EQ(w.generator.normalize, c.normalize) << c.id;
        EXPECT_EQ(listener.items, c.items) << c.id;
        EXPECT_EQ(listener.changes, c.changes) << c.id;
        EXPECT_EQ(w.generator.mode, 1) << "a choice keeps the harmonics mode";
    }
}

TEST(SignalGeneratorShapeMenu, TheShownMenuChoosesByKeys)
{
    GeneratorWindow w;
    MMenu* menu = w.editor->BuildShapeMenu();
    // The keys are queued first; RunShapeMenu then shows the menu and reads them. Two Downs and
    // Return end on shape 2.
    QueueMenuInput(w.test.system, OffscreenInput::Key, menu, {0, 0}, kKeyDown);
    QueueMenuInput(w.test.system, OffscreenInput::Key, menu, {0, 0}, kKeyDown);
    QueueMenuInput(w.test.system, OffscreenInput::Key, menu, {0, 0}, kKeyReturn);
    w.editor->RunShapeMenu();
    EXPECT_DOUBLE_EQ(w.generator.shapePosition, 2.0);
    const double before = w.generator.shapePosition;
    w.editor->BuildShapeMenu();
    // Escape closes the rebuilt menu without a choice.
    QueueMenuInput(w.test.system, OffscreenInput::Key, w.editor->GetShapeMenu(), {0, 0}, kKeyEscape);
    w.editor->RunShapeMenu();
    EXPECT_DOUBLE_EQ(w.generator.shapePosition, before) << "no choice changes nothing";
}

TEST(SignalGeneratorShapeMenu, ARightClickOnTheViewerOrTheShapeControlOpensIt)
{
    GeneratorWindow w;
    for (MControl* control : {static_cast<MControl*>(w.editor->GetViewer()), FindById(w.editor, "Shape")}) {
        // A mark on the last menu: a new one comes without it.
        w.editor->BuildShapeMenu()->GetItem(0)->SetEnabled(false);
        w.Click(control, {5, 5}, 1);
        w.Run();
        // The menu ran without input, so nothing was chosen.
        EXPECT_TRUE(w.editor->GetShapeMenu()->GetItem(0)->flags & MMenuItem::kEnabledFlag)
            << control->GetId().ToUTF8(true).GetBytes();
        // With no input, the shape stays at the editor's starting 5.
        EXPECT_DOUBLE_EQ(w.generator.shapePosition, 5.0);
    }
}

TEST(SignalGeneratorShapeMenu, ThumbnailsDrawTheShapeInTheContrastingColour)
{
    GeneratorWindow w;
    const MColor white{255, 255, 255, 255}; // the contrast of the test style's colour 1 (64, 64, 64)
    for (int32_t shape : {1, 5, 11, 13}) {
        MBitmap* icon = w.editor->GetShapeIcon(shape);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->GetWidth(), 54);
        ASSERT_EQ(icon->GetHeight(), 25);
        const float* table = GetShapeTable(shape);
        for (int32_t x = 0; x < 54; ++x) {
            // Row 12 is the middle of the 25-row icon, and a table value of 1 or -1 reaches row 0
            // or row 24. Column 27, for example, reads table index 27 × 8192 / 54 = 4096.
            const double y = 12 - 12 * table[x * 8192 / 54];
            // Clamped so that a value slightly past ±1 still names a row of the icon.
            const int32_t row = std::clamp(int32_t(y), 0, 24);
            // The bar from the middle to the value is opaque in the colour
            // (the curve drawn over it blends the same colour, within rounding).
            for (int32_t r = std::min(12, row); r <= std::max(12, row); ++r) {
                const MColor p = icon->GetPixel(x, r);
                EXPECT_EQ(p.alpha, 255) << shape << ": " << x << "," << r;
                EXPECT_GE(std::min({p.red, p.green, p.blue}), white.red - 3) << shape << ": " << x << "," << r;
            }
            // Far from the bar and the curve nothing is drawn.
            for (int32_t r = 0; r < 25; ++r) {
                // Rows within two of the bar are skipped, leaving room for rounding and
                // anti-aliasing.
                if (r >= std::min(12, row) - 2 && r <= std::max(12, row) + 2)
                    continue;
                // The curve's segments to the neighbouring columns span the
                // rows between their values; anti-aliasing adds a row or two.
                double low = y, high = y;
                for (int32_t nx : {x - 1, x + 1}) {
                    // The edge columns have only one neighbour.
                    if (nx < 0 || nx > 53)
                        continue;
                    const double ny = 12 - 12 * table[nx * 8192 / 54];
                    low = std::min(low, ny);
                    high = std::max(high, ny);
                }
                const bool nearCurve = r >= low - 2 && r <= high + 2;
                if (!nearCurve) {
                    EXPECT_EQ(icon->GetPixel(x, r).alpha, 0) << shape << ": " << x << "," << r;
                }
            }
        }
    }
}

TEST(SignalGeneratorEditorDocs, GraphNamesSitInsideTheHarmonicsEditors)
{
    GeneratorWindow w;
    w.editor->SetMode(1);
    for (int32_t i = 0; i < 2; ++i) {
        MControl* name = w.editor->GetGraphName(i);
        ASSERT_NE(name, nullptr);
        // Each harmonics editor holds a name control of its own, placed entirely left of its graph
        // rectangle.
        EXPECT_EQ(name->GetId(), "GraphName");
        EXPECT_EQ(name->GetParent(), w.editor->GetHarmonicsEditor(i));
        // On the editor's left, clear of the plotting area.
        EXPECT_GE(name->GetPosition().x, 0);
        EXPECT_GT(name->GetSize().x, 0);
        EXPECT_LT(name->GetPosition().x + name->GetSize().x, w.editor->GetHarmonicsEditor(i)->GetGraphRect().x1);
    }
}

// A window whose module documentation folder holds the generator's texts.
struct DocumentedGeneratorWindow : panes_test::ScriptedWindow {
    struct DocModule : MModule {
        // The documentation folder name points the module at the DocGenerator folder made below.
        DocModule() { SetDocumentationFolderName("DocGenerator"); }
    } module;
    MSignalGenerator generator;
    MSignalGeneratorEditor* editor = nullptr;

    DocumentedGeneratorWindow() : panes_test::ScriptedWindow({600, 400})
    {
        const std::filesystem::path folder = test.home.GetRoot() / "machine" / "Data" / "DocGenerator";
        std::filesystem::create_directories(folder);
        for (const char* key : {"F_SignalGenerator", "F_SignalGenerator_Normal", "F_SignalGenerator_Harmonics"})
            std::ofstream(folder / (std::string(key) + ".txt")) << "[" << key << "]";
        test.windows.SetModule(&module);
        editor = new MSignalGeneratorEditor(&window, "Generator", &generator, false, 0, -1);
        panes_test::PlaceAt(editor, {0, 0}, {580, 380});
        Show();
    }
    // The module member is destroyed right after this body runs, so the windows must stop pointing
    // at it first.
    ~DocumentedGeneratorWindow() { test.windows.SetModule(nullptr); }
};

std::string GeneratorDocText(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    // An empty conversion may give no bytes pointer, so an empty string is built instead.
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

TEST(SignalGeneratorEditorDocs, HelpIsFollowedByTheGeneratorsDocumentation)
{
    DocumentedGeneratorWindow w;
    // Each mode panel's help is the file text for its mode.
    EXPECT_EQ(GeneratorDocText(w.editor->GetModePanel(0)->GetHelp()), "[F_SignalGenerator_Normal]");
    EXPECT_EQ(GeneratorDocText(w.editor->GetModePanel(1)->GetHelp()), "[F_SignalGenerator_Harmonics]");
    MXMLItem withoutHelp;
    // With no help on the editor, no info attribute is written.
    w.editor->GenerateDoc(&withoutHelp);
    EXPECT_EQ(withoutHelp.FindAttribute(MDocumentationNames::kInfo), nullptr) << "no help, no documentation";
    w.editor->SetHelp("Shapes.");
    MXMLItem info;
    w.editor->GenerateDoc(&info);
    // With help set, the generator's file text is added after it.
    EXPECT_EQ(GeneratorDocText(info.GetAttribute(MDocumentationNames::kInfo, MString())),
              "Shapes.[F_SignalGenerator]");
}

TEST(SignalGeneratorEditorDocs, TheHiddenHarmonicsPanelIsDocumented)
{
    DocumentedGeneratorWindow w;
    GeneratorDocOutput doc(w.test.home.GetRoot());
    MDocumentationContext& context = doc.context;
    ASSERT_EQ(w.generator.mode, 0);
    // Zeroed magnitudes make the conversion for the picture visible.
    std::fill(std::begin(w.generator.magnitudes), std::end(w.generator.magnitudes), 0.0f);
    // Documenting from the normal mode shows the harmonics panel for its picture, converting the
    // shape first, and then returns to the normal mode.
    w.editor->GenerateDocCallback(&context);
    EXPECT_EQ(w.generator.mode, 0) << "back in the normal mode";
    EXPECT_TRUE(w.editor->GetModePanel(0)->IsVisible());
    EXPECT_FALSE(w.editor->GetModePanel(1)->IsVisible());
    EXPECT_TRUE(std::any_of(std::begin(w.generator.magnitudes), std::end(w.generator.magnitudes),
                            [](float m) { return m > 0.1f; }))
        << "the shape was converted for the picture";
    const std::string written = doc.Written();
    EXPECT_NE(written.find("Magnitudes graph"), std::string::npos) << written;
}

} // namespace
