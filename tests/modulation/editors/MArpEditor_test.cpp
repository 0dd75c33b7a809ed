// The arpeggiator editor on a real plug-in object with an arpeggiator: its
// window and grids, scripted clicks on the grids as matrix bytes, the
// Monophonic switch, Randomize and Clear, the step count and the step
// marker, the Enable switch reaching the host, the opener, the bound
// controls' automation and the captions kept untranslated.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MTranslate.h"
#include "editor/parameters/MParameterControls.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckGrid.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MTracker.h"
#include "modulation/MArp.h"
#include "modulation/MArpStepEngine.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MArpEditor.h"
#include "plugin/MAutomationAdapter.h"
#include "plugin/MSubEditors.h"
#include "presets/MPresetManagerT.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

// A preset owner that stores nothing: the presets bar of the window is what
// is tested.
struct ArpTestPresetOwner {};
// Save and Load both report success without touching the owner, so a preset manager can exist
// without any stored state.
template <>
struct MPresetOwnerTraits<ArpTestPresetOwner> {
    static bool SavePreset(ArpTestPresetOwner&, MXMLItem&, int32_t, MControl*, bool) { return true; }
    static bool LoadPreset(ArpTestPresetOwner&, MXMLItem&, MControl*) { return true; }
};

namespace {

// Returned by ArpTestPresetSource; set only during the presets-bar test and null otherwise.
MPresetManagerT<ArpTestPresetOwner>* gArpTestPresets = nullptr;
// Installed as the arpeggiator's preset manager source; it gives the same manager for any plug-in.
MPresetManagerBase* ArpTestPresetSource(MAudioEffectPluginToAudioPluginAdapter&)
{
    return gArpTestPresets;
}

// Steps in one matrix row. Matrices are row-major, so cell (row, step) is byte row * kArpTestSteps
// + step. Tests below write the same layout with the literal 32, the grids' column count.
constexpr int32_t kArpTestSteps = MArp::kSteps;

// A renderer that notes every rectangle marked dirty, per control.
class ArpTestSpyRenderer : public MRenderer_MBitmap {
public:
    // Keeps each rectangle with its control, then passes it on so normal drawing still happens.
    bool AddDirtyRect(MControl* control, const MRectT<int>& rect) override
    {
        marked.push_back({control, rect});
        return MRenderer_MBitmap::AddDirtyRect(control, rect);
    }
    struct Mark {
        MControl* control;
        MRectT<int> rect;
    };
    std::vector<Mark> marked;
};

// Notes nothing sent; collects the generated notes of the step engine.
class ArpTestSink : public MArpNoteSink {
public:
    // Only counts notes, so a test can check how many the step engine generated.
    void PerformGeneratedNote(MMIDINoteEvent&) override { ++notes; }
    int32_t notes = 0;
};

// Builds a plug-in with just an arpeggiator. Each test opens an MArpEditor over it, either hidden
// or shown on the offscreen system.
class ArpEditorTest : public modulation_editor_test::PluginWindowTest<MArpEditor> {
protected:
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        configuration.arpeggiator = true;
        return configuration;
    }
    MArp& Arp() { return *EngineOf(*plugin).arp; }
    // Editor mode 0, 1 or 2 gives trackers, knobs or value buttons for the parameter controls, as
    // the six-controls test checks. The mode is set globally before the window is built.
    MArpEditor& Open(int32_t editorMode = 2)
    {
        MWindows::SetEditorMode(editorMode);
        window = std::make_unique<MArpEditor>(Arp(), *plugin, &CreateParameterControlWithLabel);
        return *window;
    }
    // Opens, lays out and shows the window on the offscreen system.
    MArpEditor& Shown(int32_t editorMode = 2)
    {
        // The window is prepared and shown, then pending events are delivered so layout is done
        // before any scripted click.
        Open(editorMode);
        window->PrepareWindowForDisplay();
        gui->system.Show(window.get());
        Deliver();
        return *window;
    }
    // A scripted press and release at the centre of a cell.
    void ClickCell(MArpEditor::Grid which, int32_t column, int32_t row, int32_t button, uint8_t modifiers,
                   bool controlKey = false)
    {
        // Screen point is the frame origin plus the grid origin plus the cell centre. For a cell
        // from x 40 to 50, in a grid at x 10, in a frame at x 100, the press lands at 100 + 10 +
        // 45 = 155.
        MCheckGrid* grid = window->GetGrid(which);
        const MRectT<int> cell = grid->CellRect(column, row);
        const MRectT<int> frame = gui->system.GetFrame(window.get());
        OffscreenInput press;
        press.window = gui->system.GetWindowNumber(window.get());
        press.x = frame.x1 + grid->GetOrigin().x + (cell.x1 + cell.x2) / 2;
        press.y = frame.y1 + grid->GetOrigin().y + (cell.y1 + cell.y2) / 2;
        // A move comes first so the pointer is over the cell before the press. The release copies
        // the press, so it lands on the same point with the same button and modifiers.
        std::vector<OffscreenInput> script;
        OffscreenInput move = press;
        move.kind = OffscreenInput::Move;
        script.push_back(move);
        press.kind = OffscreenInput::Press;
        press.button = button;
        press.modifiers = modifiers;
        press.controlKey = controlKey;
        script.push_back(press);
        OffscreenInput release = press;
        release.kind = OffscreenInput::Release;
        script.push_back(release);
        gui->Deliver(script, window.get());
    }
    // The rows on in one step of a matrix.
    static std::vector<int32_t> RowsOn(const uint8_t* matrix, int32_t rows, int32_t step)
    {
        std::vector<int32_t> on;
        for (int32_t row = 0; row < rows; ++row)
            if (matrix[row * kArpTestSteps + step])
                on.push_back(row);
        return on;
    }
    static uint8_t* MatrixOf(MArp& arp, MArpEditor::Grid grid) { return MArpEditor::MatrixOf(arp, grid); }
    static int32_t RowsOf(MArpEditor::Grid grid) { return MArpEditor::RowsOf(grid); }
    void SetSteps(int32_t steps) { Arp().records[ArpSteps].integer.value = steps; }
    // The host index is the automation adapter's first index, or -1 when the record's parameter is
    // not an MAutomationAdapter.
    int32_t HostIndexOf(MArpRecord record)
    {
        auto* adapter = dynamic_cast<MAutomationAdapter*>(Arp().records[record].parameter);
        return adapter ? adapter->fFirstIndex : -1;
    }
    // Counts the automation events sent to the host for one index.
    int32_t AutomationCount(int32_t index)
    {
        int32_t count = 0;
        for (const auto& sent : adapter.automation)
            count += sent.index == index;
        return count;
    }
};

// The five grids, in the order the loops below visit them.
const MArpEditor::Grid kArpTestGrids[] = {MArpEditor::kNotes, MArpEditor::kOctaves, MArpEditor::kVelocities,
                                          MArpEditor::kLengths, MArpEditor::kProbabilities};

// --- The window ------------------------------------------------------------------------------------

TEST_F(ArpEditorTest, TheWindowHoldsFiveLinkedGridsOverTheMatrices)
{
    MArpEditor& editor = Open();
    EXPECT_EQ(ToUTF8(editor.GetId()), "Arp_Editor");
    EXPECT_EQ(ToUTF8(editor.GetCaption()), "Arpeggiator");
    EXPECT_FALSE(editor.HasFlag(MControlFlag::SaveSubControlState));

    struct Case {
        MArpEditor::Grid grid;
        const char* id;
        int32_t rows;
        const char* firstLabel;
        const char* lastLabel;
        bool onePerColumn, allowOff;
        MArpEditor::Grid next;
    };
    // Per grid: id, row count, first and last row labels, the one-per-column and allow-off flags,
    // and the grid whose linked width it shares. The next fields form a ring from notes through
    // probabilities back to notes.
    const Case cases[] = {
        {MArpEditor::kNotes, "Matrix", 25, "+12 semitones", "All", false, true, MArpEditor::kOctaves},
        {MArpEditor::kOctaves, "OctaveMatrix", 5, "+2 oct", "-2 oct", true, false, MArpEditor::kVelocities},
        {MArpEditor::kVelocities, "VelocityMatrix", 4, "Vel 100%", "Vel 25%", true, false, MArpEditor::kLengths},
        {MArpEditor::kLengths, "LengthMatrix", 4, "Length 100%", "Length 25%", true, false,
         MArpEditor::kProbabilities},
        {MArpEditor::kProbabilities, "ProbabilityMatrix", 4, "Prob 100%", "Prob 25%", true, false,
         MArpEditor::kNotes},
    };
    MCheckGrid* notes = editor.GetGrid(MArpEditor::kNotes);
    EXPECT_EQ(notes->GetParent(), &editor);
    EXPECT_EQ(ToUTF8(editor.GetGrid(MArpEditor::kOctaves)->GetRowLabels()[2]), "+0 oct");
    EXPECT_EQ(ToUTF8(notes->GetRowLabels()[ArpRowUp]), "Up");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MCheckGrid* grid = editor.GetGrid(c.grid);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(ToUTF8(grid->GetId()), c.id);
        EXPECT_EQ(grid->GetColumnCount(), 32);
        EXPECT_EQ(grid->GetRowCount(), c.rows);
        EXPECT_EQ(ToUTF8(grid->GetRowLabels()[0]), c.firstLabel);
        EXPECT_EQ(ToUTF8(grid->GetRowLabels()[c.rows - 1]), c.lastLabel);
        EXPECT_EQ(ToUTF8(grid->GetColumnLabels()[0]), "1");
        EXPECT_EQ(ToUTF8(grid->GetColumnLabels()[31]), "32");
        EXPECT_EQ((grid->GetGridFlags() & MCheckGrid::kOnePerColumn) != 0, c.onePerColumn);
        EXPECT_EQ((grid->GetGridFlags() & MCheckGrid::kAllowOff) != 0, c.allowOff);
        EXPECT_NE(grid->GetGridFlags() & MCheckGrid::kNoGaps, 0) << "compact cells";
        // The four grids other than notes are children of the notes grid with a vertical layout
        // ratio of 0.
        if (c.grid != MArpEditor::kNotes) {
            EXPECT_EQ(grid->GetParent(), notes);
            EXPECT_EQ(grid->GetLayoutRatio().y, 0);
        }
        // The cells are the arpeggiator's bytes: a write shows in the grid.
        uint8_t* matrix = MatrixOf(Arp(), c.grid);
        // Row 1, step 7: the byte shows in IsCellOn at once, without any update call, and clearing
        // it hides the cell again.
        matrix[1 * 32 + 7] = 1;
        EXPECT_TRUE(grid->IsCellOn(7, 1));
        matrix[1 * 32 + 7] = 0;
        EXPECT_FALSE(grid->IsCellOn(7, 1));
        // Each grid's linked width equals the next one's, so all five share one width.
        EXPECT_EQ(grid->GetLinkedSizes().x, editor.GetGrid(c.next)->GetLinkedSizes().x) << "one ring";
        ASSERT_NE(editor.GetRandomizeButton(c.grid), nullptr);
        ASSERT_NE(editor.GetClearButton(c.grid), nullptr);
        EXPECT_EQ(editor.GetRandomizeButton(c.grid)->GetParent(), grid);
        EXPECT_EQ(ToUTF8(editor.GetClearButton(c.grid)->GetId()), "Clear");
    }
}

TEST_F(ArpEditorTest, TheCaptionBarHoldsEnableAndTheTwoFlagSwitches)
{
    MArpEditor& editor = Open();
    // Without a preset manager the caption bar holds three buttons: Enable, Monophonic and
    // IgnoreVelocity.
    ASSERT_EQ(editor.GetCaptionButtonCount(), 3) << "no preset manager: no presets bar";
    EXPECT_EQ(editor.GetCaptionButton(0), editor.GetEnableButton());
    EXPECT_EQ(ToUTF8(editor.GetCaptionButton(1)->GetName()), "Monophonic");
    EXPECT_EQ(ToUTF8(editor.GetCaptionButton(2)->GetName()), "IgnoreVelocity");
    EXPECT_TRUE(editor.GetMonophonicButton()->IsSwitch());
    EXPECT_EQ(editor.GetMonophonicButton()->GetBinding(), &Arp().monophonic);
    EXPECT_EQ(editor.GetIgnoreVelocityButton()->GetBinding(), &Arp().ignoreVelocity);

    // Ignore velocity flips its flag and changes nothing else.
    const std::vector<int32_t> before = RowsOn(Arp().matrix, MArp::kNoteRows, 0);
    // The click's second argument is the new state: false switches ignore-velocity off, and step
    // 0's note rows must stay as they were.
    editor.GetIgnoreVelocityButton()->Click(&editor, false);
    Deliver();
    EXPECT_FALSE(Arp().ignoreVelocity);
    EXPECT_EQ(RowsOn(Arp().matrix, MArp::kNoteRows, 0), before);
}

// With a preset manager source installed, the presets bar comes first: Random is first, the
// manager's presets button second, and Paste just before Enable.
TEST_F(ArpEditorTest, ThePresetsBarComesFirstAndItsChangesActualise)
{
    ArpTestPresetOwner owner;
    MPresetManagerT<ArpTestPresetOwner> presets;
    presets.Initialize(&owner, MString("ArpTest"), nullptr);
    gArpTestPresets = &presets;
    MSetArpPresetManagerSource(&ArpTestPresetSource);
    {
        MArpEditor& editor = Open();
        const int32_t count = editor.GetCaptionButtonCount();
        ASSERT_GT(count, 3);
        EXPECT_EQ(ToUTF8(editor.GetCaptionButton(0)->GetName()), "Random");
        EXPECT_EQ(editor.GetCaptionButton(count - 3), editor.GetEnableButton()) << "the presets bar comes first";
        EXPECT_EQ(ToUTF8(editor.GetCaptionButton(count - 4)->GetName()), "Paste");
        EXPECT_EQ(presets.GetPresetsButton(), editor.GetCaptionButton(1));
        // Settings loaded by the manager show at once.
        Arp().monophonic = true;
        presets.FireChanged();
        Deliver();
        EXPECT_NE(editor.GetGrid(MArpEditor::kNotes)->GetGridFlags() & MCheckGrid::kOnePerColumn, 0);
        // The window is freed while the manager, a local, still exists, and before the source is
        // uninstalled.
        window.reset();
    }
    MSetArpPresetManagerSource(nullptr);
    gArpTestPresets = nullptr;
}

TEST_F(ArpEditorTest, SixParameterControlsInEveryEditorMode)
{
    struct Case {
        int32_t mode;
        const char* kind;
    };
    const Case cases[] = {{0, "tracker"}, {1, "knob"}, {2, "button"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MArpEditor& editor = Open(c.mode);
        // Six controls in each mode, and each has help text.
        ASSERT_EQ(editor.GetParameterControls().size(), 6u);
        for (MControl* control : editor.GetParameterControls()) {
            EXPECT_FALSE(control->GetHelp().IsEmpty());
            // Rate and Octaves have few values: their kind is the declaration's.
            if (control->GetId() == "Rate" || control->GetId() == "Octaves")
                continue;
            // Mode 0 expects trackers, 1 knobs, and 2 value buttons.
            const bool matches = c.mode == 0   ? dynamic_cast<MTracker*>(control) != nullptr
                                 : c.mode == 1 ? dynamic_cast<MKnob*>(control) != nullptr
                                               : dynamic_cast<MValueButton*>(control) != nullptr;
            EXPECT_TRUE(matches) << ToUTF8(control->GetId());
        }
        // Picks the first layout that is an MLayoutGrid; it must have 6 columns and 2 rows.
        MLayoutGrid* grid = nullptr;
        for (int32_t i = 0; i < editor.GetLayoutCount() && !grid; ++i)
            grid = dynamic_cast<MLayoutGrid*>(editor.GetLayout(i));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetColumns(), 6);
        EXPECT_EQ(grid->GetRows(), 2) << "two rows of three parameters";
    }
}

// --- Clicks on the grids --------------------------------------------------------------------------

TEST_F(ArpEditorTest, ScriptedClicksWriteTheMatrixBytes)
{
    // Passed as the press's modifiers; the cases expect it, with a left click, to clear a note the
    // way a right click does.
    constexpr uint8_t command = 16;
    struct Case {
        const char* what;
        MArpEditor::Grid grid;
        bool monophonic;
        std::vector<int32_t> before; // rows on in step 5 (others keep their defaults)
        int32_t row, button;
        uint8_t modifiers;
        bool controlKey;
        std::vector<int32_t> after;
    };
    // Each case sets step 5 of one matrix to before, clicks one row there, and expects after. On
    // the note grid a left click adds a row and a right click, or left with command or control,
    // clears it; in monophonic mode a left click leaves only the clicked row. On the
    // one-per-column grids a left click moves the mark, and clearing the only mark keeps it.
    const Case cases[] = {
        {"a left click adds a note row", MArpEditor::kNotes, false, {ArpRowUp}, 3, 0, 0, false, {3, ArpRowUp}},
        {"monophonic: a left click leaves one row", MArpEditor::kNotes, true, {3, ArpRowUp}, 7, 0, 0, false, {7}},
        {"a right click clears a note", MArpEditor::kNotes, false, {3, ArpRowUp}, ArpRowUp, 1, 0, false, {3}},
        {"command and left clears a note", MArpEditor::kNotes, false, {ArpRowUp}, ArpRowUp, 0, command, false, {}},
        {"control and left clears a note", MArpEditor::kNotes, false, {ArpRowUp}, ArpRowUp, 0, 0, true, {}},
        {"a right click on the only octave mark keeps it", MArpEditor::kOctaves, false, {2}, 2, 1, 0, false, {2}},
        {"a left click moves the octave mark", MArpEditor::kOctaves, false, {2}, 0, 0, 0, false, {0}},
        {"command and left keeps the only velocity", MArpEditor::kVelocities, false, {0}, 0, 0, command, false, {0}},
        {"a left click moves the length", MArpEditor::kLengths, false, {0}, 3, 0, 0, false, {3}},
        {"a left click moves the probability", MArpEditor::kProbabilities, false, {0}, 1, 0, 0, false, {1}},
    };
    Shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defaults are restored for each case so earlier clicks do not carry over; step 5 of the
        // clicked matrix is then cleared and set to before.
        Arp().SetDefaults();
        Arp().monophonic = c.monophonic;
        uint8_t* matrix = MatrixOf(Arp(), c.grid);
        const int32_t rows = RowsOf(c.grid);
        for (int32_t row = 0; row < rows; ++row)
            matrix[row * 32 + 5] = 0;
        for (int32_t row : c.before)
            matrix[row * 32 + 5] = 1;
        // A neighbour with two notes that the click must not touch.
        Arp().matrix[3 * 32 + 6] = 1;
        // The grid is refreshed from the bytes before the click, so the click acts on the state
        // just set.
        window->Actualise();
        ClickCell(c.grid, 5, c.row, c.button, c.modifiers, c.controlKey);
        EXPECT_EQ(RowsOn(matrix, rows, 5), c.after);
        EXPECT_EQ(RowsOn(Arp().matrix, MArp::kNoteRows, 6), (std::vector<int32_t>{3, ArpRowUp}));
    }
}

TEST_F(ArpEditorTest, StepsBeyondTheStepCountIgnoreClicks)
{
    Shown();
    // With 4 steps, every grid's active range ends at column 3. A click at column 6 changes
    // nothing, while one at column 3 adds row 3.
    SetSteps(4);
    window->Actualise();
    for (MArpEditor::Grid grid : kArpTestGrids)
        EXPECT_EQ(window->GetGrid(grid)->GetActiveRange().lastColumn, 3);
    ClickCell(MArpEditor::kNotes, 6, 3, 0, 0);
    EXPECT_EQ(RowsOn(Arp().matrix, MArp::kNoteRows, 6), (std::vector<int32_t>{ArpRowUp}));
    ClickCell(MArpEditor::kNotes, 3, 3, 0, 0);
    EXPECT_EQ(RowsOn(Arp().matrix, MArp::kNoteRows, 3), (std::vector<int32_t>{3, ArpRowUp}));
}

TEST_F(ArpEditorTest, MonophonicSwitchMakesTheNoteGridOnePerStep)
{
    MArpEditor& editor = Open();
    MCheckGrid* notes = editor.GetGrid(MArpEditor::kNotes);
    EXPECT_EQ(notes->GetGridFlags() & MCheckGrid::kOnePerColumn, 0);
    Arp().matrix[3 * 32 + 9] = 1; // step 10 holds two notes
    // Switching monophonic on makes the note grid one-per-column, yet step index 9 keeps both of
    // its notes until it is edited.
    editor.GetMonophonicButton()->Click(&editor, true);
    Deliver();
    EXPECT_TRUE(Arp().monophonic);
    EXPECT_NE(notes->GetGridFlags() & MCheckGrid::kOnePerColumn, 0);
    EXPECT_EQ(RowsOn(Arp().matrix, MArp::kNoteRows, 9), (std::vector<int32_t>{3, ArpRowUp}))
        << "steps keep their notes until edited";
    editor.GetMonophonicButton()->Click(&editor, false);
    Deliver();
    EXPECT_EQ(notes->GetGridFlags() & MCheckGrid::kOnePerColumn, 0);
}

// --- Randomize and Clear ------------------------------------------------------------------------------

TEST_F(ArpEditorTest, ClearPutsTheDefaultRowIntoAllSteps)
{
    struct Case {
        MArpEditor::Grid grid;
        int32_t row;
    };
    const Case cases[] = {{MArpEditor::kNotes, ArpRowUp},
                          {MArpEditor::kOctaves, 2},
                          {MArpEditor::kVelocities, 0},
                          {MArpEditor::kLengths, 0},
                          {MArpEditor::kProbabilities, 0}};
    // A step count of 3 is set before Clear, and Clear is then checked on all 32 steps. Each grid,
    // after being filled with ones, must hold only its default row in every step, hidden steps
    // included.
    MArpEditor& editor = Open();
    SetSteps(3);
    editor.Actualise();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.grid));
        uint8_t* matrix = MatrixOf(Arp(), c.grid);
        std::fill(matrix, matrix + RowsOf(c.grid) * 32, uint8_t(1));
        editor.GetClearButton(c.grid)->Click(0, 0);
        Deliver();
        for (int32_t step = 0; step < 32; ++step)
            ASSERT_EQ(RowsOn(matrix, RowsOf(c.grid), step), (std::vector<int32_t>{c.row})) << "step " << step;
    }
}

TEST_F(ArpEditorTest, RandomizeFillsEveryStepAndMonophonicKeepsOneNote)
{
    MArpEditor& editor = Open();
    // Eight rounds in monophonic mode. After Randomize, each of the 32 steps of every grid holds
    // exactly one row, and no note step gets a row below ArpRowA.
    Arp().monophonic = true;
    for (int32_t round = 0; round < 8; ++round) {
        for (MArpEditor::Grid grid : kArpTestGrids) {
            uint8_t* matrix = MatrixOf(Arp(), grid);
            std::fill(matrix, matrix + RowsOf(grid) * 32, uint8_t(0));
            editor.GetRandomizeButton(grid)->Click(0, 0);
            Deliver();
            for (int32_t step = 0; step < 32; ++step)
                ASSERT_EQ(RowsOn(matrix, RowsOf(grid), step).size(), 1u) << int(grid) << " step " << step;
        }
        // Note rows come from "A" on: never a semitone row.
        for (int32_t step = 0; step < 32; ++step)
            EXPECT_GE(RowsOn(Arp().matrix, MArp::kNoteRows, step)[0], ArpRowA);
    }
}

// --- Step count and marker ------------------------------------------------------------------------------

TEST_F(ArpEditorTest, StepCountIsReadAsOneToThirtyTwo)
{
    struct Case {
        int32_t value;
        int32_t steps;
    };
    // Values below 1 read as 1 and values above 32 read as 32: -5 gives 1 and 40 gives 32.
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {8, 8}, {32, 32}, {40, 32}};
    for (const Case& c : cases) {
        SetSteps(c.value);
        EXPECT_EQ(ArpEditorStepCount(Arp()), c.steps) << c.value;
    }
    // The smoothed second value wins while the record is being ramped.
    SetSteps(8);
    // While the record is flagged as interpolating, the secondary value is read: with 8 as the
    // value and 0 as the secondary, the count is 0 clamped up to 1.
    Arp().records[ArpSteps].SetFlag(MPluginParameterInfo::FlagInterpolating, true);
    Arp().records[ArpSteps].integer.secondaryValue = 0;
    EXPECT_EQ(ArpEditorStepCount(Arp()), 1);
}

TEST_F(ArpEditorTest, MarkerColumnIsTheStepBeforeTheCounter)
{
    struct Case {
        int64_t counter;
        int32_t steps;
        int32_t column;
    };
    // The column is (counter - 1) modulo steps, kept non-negative, with step counts below 1
    // treated as 1. Counter 0 of 8 gives 7, counter 6 of 4 gives 5 mod 4 = 1, and counter -17 of 8
    // gives -18 mod 8 = 6. Any counter with 0 or -3 steps gives 0. The last case takes a counter
    // past 32 bits: (c + 6) mod 7 equals (c - 1) mod 7.
    const Case cases[] = {{0, 8, 7},  {1, 8, 0},  {8, 8, 7},  {6, 4, 1},  {31, 32, 30},
                          {5, 1, 0},  {0, 1, 0},  {3, 0, 0},  {7, -3, 0}, {-1, 8, 6},
                          {-17, 8, 6}, {2147483647LL * 3, 7, int32_t((2147483647LL * 3 + 6) % 7)}};
    for (const Case& c : cases)
        EXPECT_EQ(ArpEditorMarkerColumn(c.counter, c.steps), c.column) << c.counter << " / " << c.steps;
}

TEST_F(ArpEditorTest, TheStepCountBoundsAllGridsAndMovesTheMarker)
{
    MArpEditor& editor = Open();
    struct Case {
        int32_t steps;
        int32_t counter;
        int32_t marker;
    };
    // From 8 steps down to the counter's side of the new count, up again.
    const Case cases[] = {{8, 6, 5}, {4, 6, 1}, {1, 6, 0}, {0, 6, 0}, {32, 6, 5}};
    // Step index 20 lies past the 8, 4, 1 and 0 step counts but must still be on after the count
    // returns to 32.
    Arp().matrix[3 * 32 + 20] = 1; // a hidden step's mark survives
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        SetSteps(c.steps);
        Arp().currentStep = c.counter;
        // The step-count control's change actualises the window.
        editor.GetParameterControls()[0]->ExecuteOnChange();
        Deliver();
        // A count of 0 still leaves one active column, so the last column is 0.
        const int32_t last = std::max(c.steps, 1) - 1;
        for (MArpEditor::Grid grid : kArpTestGrids) {
            EXPECT_EQ(editor.GetGrid(grid)->GetActiveRange().lastColumn, last);
            ASSERT_EQ(editor.GetGrid(grid)->GetHighlightedColumns().GetCount(), 1);
            EXPECT_EQ(editor.GetGrid(grid)->GetHighlightedColumns()[0], c.marker);
        }
    }
    EXPECT_TRUE(editor.GetGrid(MArpEditor::kNotes)->IsCellOn(20, 3));
}

TEST_F(ArpEditorTest, PlayedStepsMoveTheMarkerOnTheNextTick)
{
    MArpEditor& editor = Open();
    // Nothing has played yet, so there are no steps to report.
    EXPECT_FALSE(editor.PollSteps()) << "nothing played yet";
    MArp& arp = Arp();
    // Running, with key 60 held, so the step engine generates notes. 400 blocks of 512 samples at
    // 48000 Hz give 204800 samples, about 4.3 seconds at 120 bpm.
    arp.running = 1;
    arp.heldCount[60] = 1;
    arp.velocities[60] = 1;
    MArpTransport transport;
    transport.playing = true;
    transport.tempo = 120;
    transport.sampleRate = 48000;
    ArpTestSink sink;
    int32_t played = 0;
    for (int32_t block = 0; block < 400; ++block)
        played += ProcessArpSteps(arp, transport, 512, sink);
    ASSERT_GT(played, 1);
    // The first poll after steps were played reports true and moves the marker to the current
    // counter's column, in every grid. A second poll reports false.
    EXPECT_TRUE(editor.PollSteps());
    EXPECT_EQ(editor.GetMarkerColumn(), ArpEditorMarkerColumn(arp.currentStep, ArpEditorStepCount(arp)));
    EXPECT_EQ(editor.GetGrid(MArpEditor::kVelocities)->GetHighlightedColumns()[0], editor.GetMarkerColumn());
    EXPECT_FALSE(editor.PollSteps()) << "the steps were taken";
}

TEST_F(ArpEditorTest, AMarkerMoveRepaintsOnlyTheOldAndTheNewColumn)
{
    MArpEditor& editor = Shown();
    // The spy is installed after Shown, so the window's first paint is not recorded.
    auto* spy = new ArpTestSpyRenderer;
    editor.SetRenderer(spy);
    Arp().currentStep = 1; // column 0
    editor.UpdateStepMarkers();
    // The first update settles the marker in column 0. The record is cleared so only later marks
    // count, and a repeat update with no move must mark nothing.
    spy->marked.clear();
    editor.UpdateStepMarkers();
    EXPECT_TRUE(spy->marked.empty()) << "no move, no repaint";
    Arp().currentStep = 4; // column 3
    editor.UpdateStepMarkers();
    // Ten marks: in each of the five grids, one for the old column 0 and one for the new column 3.
    ASSERT_EQ(spy->marked.size(), 10u);
    for (MArpEditor::Grid which : kArpTestGrids) {
        MCheckGrid* grid = editor.GetGrid(which);
        std::vector<MRectT<int>> rects;
        for (const auto& mark : spy->marked)
            if (mark.control == grid)
                rects.push_back(mark.rect);
        ASSERT_EQ(rects.size(), 2u) << int(which);
        EXPECT_EQ(rects[0].x1, grid->ColumnRect(0).x1);
        EXPECT_EQ(rects[1].x1, grid->ColumnRect(3).x1);
        // A width under an eighth of the grid's shows a column-sized rectangle, not a repaint of
        // the whole grid.
        EXPECT_LT(rects[1].x2 - rects[1].x1, grid->GetCurrentSize().x / 8) << "a column, not the grid";
    }
}

// --- Enable, automation and the opener ------------------------------------------------------------------

TEST_F(ArpEditorTest, EnableSwitchesTheArpeggiatorAndReachesTheHost)
{
    MArpEditor& editor = Open();
    // The host index of the Enable record; it must exist so sent automation can be matched to it.
    const int32_t index = HostIndexOf(ArpEnabled);
    ASSERT_GE(index, 0);
    adapter.automation.clear();
    editor.GetEnableButton()->Click(&editor, true);
    Deliver();
    EXPECT_EQ(Arp().records[ArpEnabled].onOff.value, 1);
    // The switch record and its running copy change together, and exactly one automation event
    // with the new value reaches the host.
    EXPECT_EQ(Arp().running, 1) << "the processing copy changes with it";
    ASSERT_EQ(AutomationCount(index), 1);
    EXPECT_EQ(adapter.automation.back().value, 1.0);
    editor.GetEnableButton()->Click(&editor, false);
    Deliver();
    EXPECT_EQ(Arp().running, 0);
    EXPECT_EQ(adapter.automation.back().value, 0.0);
    // Switched from elsewhere: the window's switch follows on Actualise.
    Arp().records[ArpEnabled].onOff.value = 1;
    editor.Actualise();
    EXPECT_TRUE(editor.GetEnableButton()->GetState().Get());
}

TEST_F(ArpEditorTest, ParameterControlsSendTheirOwnParameterOnly)
{
    MArpEditor& editor = Open();
    adapter.automation.clear();
    // The controls in order: steps, rate, octaves, note length, shuffle and sequence length. Each
    // change must send exactly one automation event, for its own host index.
    const MArpRecord records[] = {ArpSteps, ArpRate, ArpOctaves, ArpNoteLength, ArpShuffle, ArpSequenceLength};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        adapter.automation.clear();
        editor.GetParameterControls()[i]->ExecuteOnChange();
        Deliver();
        ASSERT_EQ(adapter.automation.size(), 1u);
        EXPECT_EQ(adapter.automation[0].index, HostIndexOf(records[i]));
    }
}

TEST_F(ArpEditorTest, TheOpenerShowsTheSameWindowAgain)
{
    // The factory is saved and put back at the end, since installing the arpeggiator editor
    // changes the global one.
    MSubEditorFactory* before = MGetSubEditorFactory();
    MInstallArpEditor(&CreateParameterControlWithLabel);
    MSubEditorWindow* first = plugin->OpenArpEditor(true);
    ASSERT_NE(first, nullptr);
    MArpEditor* editor = MGetArpEditor(first);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(&editor->GetArp(), &Arp());
    // The opener toggles: a second call closes the window and a third shows the same one, which
    // still resolves to the same MArpEditor.
    EXPECT_EQ(plugin->OpenArpEditor(true), nullptr) << "a second click closes it";
    EXPECT_EQ(plugin->OpenArpEditor(true), first) << "a third shows the same window";
    EXPECT_EQ(MGetArpEditor(first), editor);
    // The user's close box: the next click shows the kept window again.
    editor->Close(0);
    Deliver();
    EXPECT_EQ(plugin->OpenArpEditor(true), first);
    // The sub-editors are closed while the factory installed here is still in place.
    plugin->CloseSubEditors();
    MSetSubEditorFactory(before);
}

TEST_F(ArpEditorTest, WithoutAnArpeggiatorNothingOpens)
{
    MSubEditorFactory* before = MGetSubEditorFactory();
    MInstallArpEditor(&CreateParameterControlWithLabel);
    auto bare = Make(MModulationEngineConfiguration{});
    EXPECT_EQ(bare->OpenArpEditor(true), nullptr);
    // With no arpeggiator there is nothing to open and nothing to switch, and the call must not
    // throw.
    SyncArpEnabled(*bare, true); // no arpeggiator: nothing to switch, nothing thrown
    bare.reset();
    MSetSubEditorFactory(before);
}

TEST_F(ArpEditorTest, UntranslatedCaptionsStaySoUnderADictionary)
{
    // Four texts are given translations with a "T:" prefix. Only the window caption and Enable use
    // them; Monophonic, Ignore velocity and the Up row label stay as written.
    auto* dictionary = new MTranslationDictionary;
    for (const char* text : {"Arpeggiator", "Enable", "Monophonic", "Ignore velocity"})
        dictionary->Add(MString(text), MString(), MString("T:") + MString(text));
    MInstallTranslationDictionary(dictionary);
    MArpEditor& editor = Open();
    EXPECT_EQ(ToUTF8(editor.GetCaption()), "T:Arpeggiator");
    EXPECT_EQ(ToUTF8(editor.GetEnableButton()->GetContent().GetText()), "T:Enable");
    EXPECT_EQ(ToUTF8(editor.GetMonophonicButton()->GetContent().GetText()), "Monophonic");
    EXPECT_EQ(ToUTF8(editor.GetIgnoreVelocityButton()->GetContent().GetText()), "Ignore velocity");
    EXPECT_EQ(ToUTF8(editor.GetGrid(MArpEditor::kNotes)->GetRowLabels()[ArpRowUp]), "Up");
    window.reset();
    // The dictionary is released only after the window that used it has been destroyed.
    MReleaseTranslationDictionary();
}

// --- Pictures ----------------------------------------------------------------------------------------------

TEST_F(ArpEditorTest, GoldenPicturesInTheThreeEditorModes)
{
    // One picture per editor mode, each from the same state: defaults, plus row 3 in step index 2,
    // step index 4's octave mark moved from row 2 to row 0, counter 3 and 12 steps.
    const char* names[] = {"arp_editor_sliders", "arp_editor_knobs", "arp_editor_buttons"};
    for (int32_t mode = 0; mode < 3; ++mode) {
        Arp().SetDefaults();
        Arp().matrix[3 * 32 + 2] = 1;
        Arp().octaveMatrix[2 * 32 + 4] = 0;
        Arp().octaveMatrix[0 * 32 + 4] = 1;
        Arp().currentStep = 3;
        SetSteps(12);
        MArpEditor& editor = Shown(mode);
        // One timer tick runs before the shot is taken.
        gui->windows.OnTimer();
        MBitmap shot;
        ASSERT_TRUE(gui->system.GetScreenShot(&editor, shot)) << names[mode];
        ASSERT_GT(shot.GetWidth(), 300) << names[mode];
        gui_test::ExpectMatchesGolden(shot, names[mode]);
        window.reset();
    }
}

}  // namespace

namespace {

// The test plug-in with its main editor: the editor's installation brings
// the arpeggiator window with its parameter controls.
class ArpEditorOnTestrune : public ::testing::Test {
protected:
    // Declared before session, so the test windows outlive the editor session on destruction.
    gui_test::TestWindows gui;
    testrune::EditorSession session;
};

TEST_F(ArpEditorOnTestrune, TheMainEditorOpensTheArpeggiatorWindow)
{
    // Runs with and without an arpeggiator. With one, the main editor's installation opens a
    // window with six controls, whose second caption button is the arpeggiator's own presets
    // button, and the opener toggles as usual. Without one, nothing opens.
    for (bool arpeggiator : {true, false}) {
        SCOPED_TRACE(arpeggiator);
        testrune::Configuration configuration;
        configuration.arpeggiator = arpeggiator;
        ASSERT_TRUE(session.Open(configuration));
        MSubEditorWindow* opened = session.plugin->OpenArpEditor(true);
        EXPECT_EQ(opened != nullptr, arpeggiator);
        // The editor checks run only when the opened window is an arpeggiator editor.
        if (MArpEditor* editor = MGetArpEditor(opened)) {
            EXPECT_EQ(editor->GetParameterControls().size(), 6u);
            // The installed editor takes the arpeggiator's own preset library.
            auto* engine = static_cast<MModulationEngineImpl*>(session.plugin->GetModulationEngine());
            MCaptionButton* presets = ArpPresetManager(*engine->arp).GetPresetsButton();
            ASSERT_NE(presets, nullptr);
            EXPECT_EQ(presets, editor->GetCaptionButton(1));
            EXPECT_EQ(session.plugin->OpenArpEditor(true), nullptr) << "a second click closes it";
            EXPECT_EQ(session.plugin->OpenArpEditor(true), opened) << "a third shows the same window";
        }
        // Each configuration gets a fresh session, closed before the next one opens.
        session.Close();
    }
}

}  // namespace
