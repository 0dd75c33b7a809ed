// The envelope graph's menu: its title and controls for no, one, two and
// all points, the flags its boxes write, Distribute and Randomize leaving
// locked and fixed points in place, the step sequencer turning the envelope
// into "Stairs" points, and the snap pop-up.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MRandom.h"
#include "dsp/MEnvelope.h"
#include "gui/MDocumentation.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MSelector.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MEnvelopeGraphMenu.h"
#include "gui/lists/MMenu.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

// An envelope of four points at x 0, 0.1, 0.7, 1 in a shown editor.
struct EnvelopeMenuFixture {
    // A 200 by 150 editor showing one graph over an envelope with the range 0 to 1 on both axes;
    // the envelope is a member of the fixture, not of the graph.
    graphs_test::EditorWindow w{{200, 150}};
    MEnvelope envelope{0, 1, 0, 1};
    MEnvelopeGraph graph;

    EnvelopeMenuFixture()
    {
        // Four points at x 0, 0.1, 0.7 and 1, all at y 0.5 and carrying only PointFlagLockSides,
        // so any other flag seen later was written by the menu.
        for (double x : {0.0, 0.1, 0.7, 1.0})
            envelope.AddPoint(MEnvelopePoint(x, 0.5, PointFlagLockSides));
        graph.SetEnvelope(&envelope, false);
        w.editor->AddGraph(&graph, true);
        graphs_test::RecordingDrawer drawer = w.MakeDrawer();
        w.Paint(drawer); // the grid lines that snapping offers
    }
    // The graph leaves the editor before the fixture's members are destroyed.
    ~EnvelopeMenuFixture() { w.editor->RemoveGraph(&graph); }
    // Builds a menu at the fixed position (20, 30) over the given point indices; insert says
    // whether Insert is offered.
    std::unique_ptr<MEnvelopeGraphMenu> Menu(std::vector<int32_t> indices, bool insert = true)
    {
        MArray<int32_t> points;
        for (int32_t i : indices)
            points.Add(i);
        return std::make_unique<MEnvelopeGraphMenu>(w.editor, &graph, MVector2DT<int>{20, 30}, points, insert);
    }
};

std::string EnvelopeMenuCaption(MControl& control) { return panes_test::Utf8(control.GetCaption()); }

TEST(EnvelopeGraphMenu, TitleAndControlsFollowThePointsListed)
{
    struct Case {
        std::vector<int32_t> points;
        const char* title;
        bool distribute, panels;
    };
    // One point gets a singular title, a subset its count and all four points the word all;
    // Distribute appears only from three points on, while curvature, smoothing and the step
    // sequencer appear in every case.
    const Case cases[] = {
        {{2}, "Point properties", false, true},
        {{1, 2}, "Properties of 2 points", false, true},
        {{0, 1, 2}, "Properties of 3 points", true, true},
        {{0, 1, 2, 3}, "Properties of all points", true, true},
    };
    for (const Case& c : cases) {
        EnvelopeMenuFixture f;
        auto menu = f.Menu(c.points);
        EXPECT_EQ(EnvelopeMenuCaption(*menu), c.title);
        EXPECT_EQ(panes_test::FindById(menu.get(), "Distribute") != nullptr, c.distribute) << c.title;
        EXPECT_EQ(panes_test::FindById(menu.get(), "Curvature") != nullptr, c.panels) << c.title;
        EXPECT_NE(panes_test::FindById(menu.get(), "Smoothing"), nullptr) << c.title;
        EXPECT_NE(panes_test::FindById(menu.get(), "StepSequencer"), nullptr) << c.title;
        ASSERT_NE(menu->GetCurvatureSelector(), nullptr);
        // The curvature selector lists 12 types, and a preview, here the one at index 8, is 48
        // pixels wide.
        EXPECT_EQ(menu->GetCurvatureSelector()->GetItemCount(), 12);
        EXPECT_EQ(menu->GetPreview(8).GetWidth(), 48);
    }
}

TEST(EnvelopeGraphMenu, AnEmptyListEndsAfterTheStepSequencerWithoutPreviews)
{
    // An empty list counts as all points over an empty envelope, and as 0 points over four points.
    for (bool emptyEnvelope : {true, false}) {
        EnvelopeMenuFixture f;
        if (emptyEnvelope)
            while (f.envelope.GetCount() > 0)
                f.envelope.points.RemoveAt(0, false, false);
        auto menu = f.Menu({});
        EXPECT_EQ(EnvelopeMenuCaption(*menu), emptyEnvelope ? "Properties of all points" : "Properties of 0 points");
        // With no points listed, Locked reads checked, since all of none are locked.
        EXPECT_EQ(menu->GetCheckBox("Locked")->GetState(), 1) << "all of none are locked";
        EXPECT_NE(panes_test::FindById(menu.get(), "StepSequencer"), nullptr);
        // The menu ends after the step sequencer: Randomize, Clear, Curvature and Smoothing are
        // not built.
        for (const char* id : {"Randomize", "Clear", "Curvature", "Smoothing"})
            EXPECT_EQ(panes_test::FindById(menu.get(), id), nullptr) << id;
        EXPECT_EQ(menu->GetPreview(0).GetWidth(), 0) << "no previews drawn";
    }
}

TEST(EnvelopeGraphMenu, InsertAndClearFollowTheCountsAndTheClick)
{
    struct Case {
        bool insert;
        int32_t minimum, maximum;
        bool insertShown, insertEnabled, clearEnabled;
    };
    // Without the insert argument there is no Insert button; with minimum and maximum both 4 and
    // four points present, neither Insert nor Clear is enabled.
    const Case cases[] = {
        {true, 0, 100, true, true, true},
        {false, 0, 100, false, false, true},
        {true, 4, 4, true, false, false},
    };
    for (const Case& c : cases) {
        EnvelopeMenuFixture f;
        f.graph.SetMinimumPointCount(c.minimum);
        f.graph.SetMaximumPointCount(c.maximum);
        auto menu = f.Menu({1}, c.insert);
        auto* insert = dynamic_cast<MButton*>(panes_test::FindById(menu.get(), "Insert"));
        EXPECT_EQ(insert != nullptr, c.insertShown);
        if (insert) {
            EXPECT_EQ(insert->IsEnabled(), c.insertEnabled);
            // Insert and Clear each close the menu with their own result code.
            EXPECT_EQ(insert->GetModalValue(), MEnvelopeGraphMenu::kResultInsert);
        }
        auto* clear = dynamic_cast<MButton*>(panes_test::FindById(menu.get(), "Clear"));
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->IsEnabled(), c.clearEnabled);
        EXPECT_EQ(clear->GetModalValue(), MEnvelopeGraphMenu::kResultClear);
    }
}

TEST(EnvelopeGraphMenu, BoxesShowTheFirstPointAndWriteEveryListedPoint)
{
    EnvelopeMenuFixture f;
    // Point 1 is Frozen with Saw curvature; point 2 is plain.
    f.envelope[1].flags |= PointFlagFrozen;
    f.envelope[1].type = PointTypeSaw;
    auto menu = f.Menu({1, 2});
    MCheckBox* locked = menu->GetCheckBox("Locked");
    // The box named Locked reads PointFlagFrozen and shows 0 because only one of the two listed
    // points has it; LockSides shows 1 because both do.
    EXPECT_EQ(locked->GetState(), 0) << "only one of two is locked";
    EXPECT_EQ(menu->GetCheckBox("LockSides")->GetState(), 1);
    // The selector shows the first listed point's type.
    EXPECT_EQ(menu->GetCurvatureSelector()->GetSelection(), static_cast<int32_t>(PointTypeSaw));
    // Toggling writes the flag to every listed point, from mixed to set and then back to clear;
    // point 0 is not listed and is never touched.
    locked->Toggle();
    for (int32_t i : {1, 2})
        EXPECT_TRUE(f.envelope[i].flags & PointFlagFrozen) << i;
    locked->Toggle();
    for (int32_t i : {1, 2})
        EXPECT_FALSE(f.envelope[i].flags & PointFlagFrozen) << i;
    EXPECT_FALSE(f.envelope[0].flags & PointFlagFrozen);
    menu->GetCheckBox("Proportional")->Toggle();
    // Proportional reaches the listed point 2 but not the unlisted point 3.
    EXPECT_TRUE(f.envelope[2].flags & PointFlagProportional);
    EXPECT_FALSE(f.envelope[3].flags & PointFlagProportional);
    // FasterSmoothness sets point 1's smoothing type to mode 2.
    menu->GetCheckBox("FasterSmoothness")->Toggle();
    EXPECT_EQ(f.envelope[1].smoothingType, static_cast<uint32_t>(SmoothingTypeMode2));
    f.envelope[2].c = 0.4;
    f.envelope[2].SmoothX2 = 0.1;
    // Clearing curvature and smoothing zeroes c and SmoothX2 of the listed point 2.
    menu->OnClearCurvature();
    menu->OnClearSmoothing();
    EXPECT_EQ(f.envelope[2].c, 0.0);
    EXPECT_EQ(f.envelope[2].SmoothX2, 0.0);
}

TEST(EnvelopeGraphMenu, DistributeSpacesThePointsButLeavesLockedAndFixedOnes)
{
    struct Case {
        uint32_t flags; // of point 1
        double x1, x2;
    };
    // Unfixed, the inner points go to 1/3 and 2/3 of the span between the end points; a Frozen or
    // Locked point 1 stays at 0.1 while point 2 still goes to 2/3, so spacing is still by index
    // over the whole span.
    const Case cases[] = {
        {0, 1.0 / 3, 2.0 / 3},
        {PointFlagFrozen, 0.1, 2.0 / 3},
        {PointFlagLocked, 0.1, 2.0 / 3},
    };
    for (const Case& c : cases) {
        EnvelopeMenuFixture f;
        f.envelope[1].flags |= c.flags;
        // A y of 0.9 on point 2 shows that distributing changes x only.
        f.envelope[2].y = 0.9;
        auto menu = f.Menu({0, 1, 2, 3});
        menu->OnDistribute();
        EXPECT_DOUBLE_EQ(f.envelope[0].x, 0.0);
        EXPECT_NEAR(f.envelope[1].x, c.x1, 1e-12) << c.flags;
        EXPECT_NEAR(f.envelope[2].x, c.x2, 1e-12) << c.flags;
        EXPECT_DOUBLE_EQ(f.envelope[3].x, 1.0);
        EXPECT_EQ(f.envelope[2].y, 0.9) << "y untouched";
    }
}

TEST(EnvelopeGraphMenu, RandomizeMovesByATenthAtMostSparesLockedPointsAndClamps)
{
    EnvelopeMenuFixture f;
    f.envelope[0].y = 0.99;
    f.envelope[1].flags |= PointFlagFrozen;
    f.envelope[2].flags |= PointFlagPinned;
    auto menu = f.Menu({0, 1, 2, 3});
    // The seeds are set and the same sequence is computed here: each step multiplies and adds,
    // then keeps 15 bits, which gives 0 to 32767.
    MRandom::SetSeeds(4242, 1);
    uint32_t seed = 4242;
    double expected[4];
    // One value is drawn for each listed point in order, the locked points 1 and 2 included, since
    // point 3 must get the fourth value.
    for (int32_t i = 0; i < 4; ++i) {
        seed = seed * 214013u + 2531011u;
        // Offset = (bits - 16383) / 16384 × 0.1, from about -0.09999 at bits 0 to exactly 0.1 at
        // bits 32767, so a point moves by a tenth at most.
        expected[i] = f.envelope[i].y + ((int32_t((seed >> 16) & 0x7fff)) - 16383) / 16384.0 * 0.1;
    }
    menu->OnRandomize();
    // Point 0 starts at 0.99, so any offset above 0.01 would leave the range and is cut to 1.
    EXPECT_EQ(f.envelope[0].y, std::min(1.0, expected[0])) << "clamped into the range";
    EXPECT_EQ(f.envelope[1].y, 0.5) << "locked";
    EXPECT_EQ(f.envelope[2].y, 0.5) << "fixed in Y";
    EXPECT_NEAR(f.envelope[3].y, std::clamp(expected[3], 0.0, 1.0), 1e-12);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_LE(std::abs(f.envelope[i].y - (i == 0 ? 0.99 : 0.5)), 0.1) << i;
}

TEST(EnvelopeGraphMenu, TheStepSequencerTurnsTheEnvelopeIntoStairs)
{
    EnvelopeMenuFixture f;
    f.envelope.minX = 0;
    f.envelope.maxX = 2;
    // The range is widened to 0 to 2, and new steps start at level 0.25.
    f.graph.GetStepSequence().defaultLevel = 0.25;
    auto menu = f.Menu({1});
    // While the step sequencer window runs, Return is queued into it to confirm.
    gui_test::DuringModalRun script([&] {
        for (MControl* window : MWindows::Get()->GetWindows())
            if (window->GetId() == "EnvelopeStepSequencerEditor")
                gui_test::QueueKeyPress(f.w.test.system, window, kKeyReturn);
    });
    menu->OnStepSequencer();
    ASSERT_TRUE(script.HasRun());
    const MEnvelopeGraph::StepSequence& steps = f.graph.GetStepSequence();
    EXPECT_EQ(steps.count, 8) << "the first use starts with eight steps";
    ASSERT_EQ(f.envelope.GetCount(), 8);
    // Eight steps over 0 to 2 are 0.25 apart, so points sit at 0, 0.25 and so on up to 1.75, each
    // at level 0.25, of Stairs type, with flags replaced by exactly LockSides and Proportional.
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(f.envelope[k].x, k * 0.25) << k;
        EXPECT_EQ(f.envelope[k].y, 0.25) << k;
        EXPECT_EQ(f.envelope[k].type, static_cast<uint32_t>(PointTypeStairs)) << k;
        EXPECT_EQ(f.envelope[k].flags, static_cast<uint32_t>(PointFlagLockSides | PointFlagProportional)) << k;
    }
    // A later confirmed sequence with other steps.
    f.graph.GetStepSequence().count = 3;
    f.graph.GetStepSequence().levels[2] = 0.75f;
    // Applied directly, without the window: three steps over 0 to 2 place points at 0, 2/3 and
    // 4/3, and the third takes level 0.75.
    menu->ApplyStepSequence();
    ASSERT_EQ(f.envelope.GetCount(), 3);
    EXPECT_DOUBLE_EQ(f.envelope[2].x, 4.0 / 3) << "no point sits at MaxX";
    EXPECT_EQ(f.envelope[2].y, 0.75);
    f.graph.GetStepSequence().count = 500; // a stored count beyond the levels
    menu->ApplyStepSequence();
    // A count of 500 yields 32 points, so the count is held to 32.
    EXPECT_EQ(f.envelope.GetCount(), 32);
}

// The graph's right click runs the menu at the pointer; "Insert" closes it
// with its result and the graph then adds a point at the click.
TEST(EnvelopeGraphMenu, TheGraphsContextMenuCarriesOutInsert)
{
    EnvelopeMenuFixture f;
    bool clicked = false;
    // During the menu's modal run, the script clicks Insert in the EnvelopeMenu window.
    gui_test::DuringModalRun script([&] {
        for (MControl* window : MWindows::Get()->GetWindows())
            if (window->GetId() == "EnvelopeMenu")
                if (auto* insert = dynamic_cast<MButton*>(panes_test::FindById(window, "Insert"))) {
                    insert->Click(0, 0);
                    clicked = true;
                }
    });
    const MRectT<int>& r = f.w.editor->GetGraphRect();
    // The right release is at the middle of the graph area, about x 0.5 and y 0.5.
    const MGUIMessage message = f.w.Message(kMsgRightUp, {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2});
    MArray<int32_t> points;
    for (int32_t i = 0; i < 4; ++i)
        points.Add(i);
    // All four points are listed and Insert is offered.
    f.graph.ShowContextMenu(f.w.editor, message, points, true);
    ASSERT_TRUE(clicked);
    ASSERT_EQ(f.envelope.GetCount(), 5);
    // The new point falls between 0.1 and 0.7, so it becomes index 2.
    EXPECT_NEAR(f.envelope[2].x, 0.5, 0.02) << "between 0.1 and 0.7, at the click";
    EXPECT_NEAR(f.envelope[2].y, 0.5, 0.02);
}

TEST(EnvelopeGraphMenu, TheSnapPopUpOffersDisableAndThreeToSixteen)
{
    struct Case {
        int32_t current;
        int32_t checkedRow; // -1: none
        int64_t chosen;
        int32_t stored;
    };
    // Rows have id 0, then 3 to 16; the checked row is the one whose id equals the current units:
    // 0 on row 0, 7 on row 5 and 3 on row 1, while 20 matches none.
    const Case cases[] = {{0, 0, 5, 5}, {7, 5, 0, 0}, {20, -1, 16, 16}, {3, 1, 2, 0}};
    for (const Case& c : cases) {
        EnvelopeMenuFixture f;
        f.envelope.overrideUnitsY = c.current;
        auto menu = f.Menu({1});
        std::unique_ptr<MMenu> popup(menu->BuildSnapMenu(1));
        ASSERT_EQ(popup->GetItemCount(), 15);
        for (int32_t row = 0; row < 15; ++row) {
            const int64_t id = popup->GetItem(row)->id;
            EXPECT_EQ(id, row == 0 ? 0 : row + 2) << row;
            // SnapItemIcon returns 100 for the row that matches the current units and 99 for every
            // other row.
            EXPECT_EQ(MEnvelopeGraphMenu::SnapItemIcon(c.current, id), row == c.checkedRow ? 100 : 99)
                << c.current << " " << row;
        }
        // Axis 1 writes overrideUnitsY only; choosing 2, which the pop-up never offers, stores 0,
        // like Disable.
        menu->ApplySnapUnits(1, c.chosen);
        EXPECT_EQ(f.envelope.overrideUnitsY, c.stored);
        EXPECT_EQ(f.envelope.overrideUnitsX, 0);
    }
}

// Documentation written into a folder of its own: the text and the bytes of
// the one window picture.
struct EnvelopeMenuDocRun {
    // The generated documentation text and the raw bytes of EnvelopeMenu.png.
    std::string text;
    std::string picture;
};

template <class Document>
EnvelopeMenuDocRun DocumentEnvelopeMenu(const std::filesystem::path& folder, Document document)
{
    // The folder is created first and then named as the images folder, where the picture is looked
    // for afterwards.
    std::filesystem::create_directories(folder);
    const std::string images = folder.string();
    MMemoryStream output;
    MDocumentationContext context{&output};
    context.imagesFolder = images.c_str();
    document(&context);
    EnvelopeMenuDocRun run;
    // The text is read back from the start of the memory stream; Read is skipped when nothing was
    // written.
    run.text.resize(size_t(output.GetSize()));
    output.Seek(0, 0);
    if (!run.text.empty())
        output.Read(run.text.data(), int32_t(run.text.size()));
    // If no picture was written, the file does not open and picture stays empty.
    std::ifstream file(folder / "EnvelopeMenu.png", std::ios::binary);
    run.picture.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return run;
}

// The editor documents its envelope graph's menu as a sub-window, built over
// the selected points (all of them when none is selected) with Insert offered:
// its picture is the one of the menu made directly over those points.
TEST(EnvelopeGraphMenu, TheGraphEditorDocumentsTheMenuOfTheSelectedPoints)
{
    struct Case {
        std::vector<int32_t> selected, expected, other;
    };
    // With nothing selected, the editor documents the menu over all four points, and otherwise
    // over exactly the selected ones; other is a different set whose picture must differ.
    const Case cases[] = {{{}, {0, 1, 2, 3}, {1, 2}}, {{1, 2}, {1, 2}, {0, 1, 2, 3}}, {{0, 1, 3}, {0, 1, 3}, {3}}};
    int32_t run = 0;
    for (const Case& c : cases) {
        EnvelopeMenuFixture f;
        for (int32_t i : c.selected)
            f.envelope[i].flags |= PointFlagSelected;
        // Each run writes into folders named with the run number under the test home, so pictures
        // of different runs and point sets stay apart.
        const std::filesystem::path root = f.w.test.home.GetRoot();
        const EnvelopeMenuDocRun documented = DocumentEnvelopeMenu(
            root / ("graph" + std::to_string(run)), [&](MDocumentationContext* context) { f.w.editor->GenerateDocCallback(context); });
        const auto direct = [&](const std::vector<int32_t>& points, const char* name) {
            return DocumentEnvelopeMenu(root / (name + std::to_string(run)), [&](MDocumentationContext* context) {
                auto menu = f.Menu(points, true);
                // The directly built menu is prepared for display before it is documented as a
                // sub-window.
                menu->PrepareWindowForDisplay();
                menu->ShowSubWindowForDocumentation(context, MString(), 0);
            });
        };
        const EnvelopeMenuDocRun expected = direct(c.expected, "expected");
        const EnvelopeMenuDocRun other = direct(c.other, "other");
        ++run;
        // The text must contain a sub-window block titled Envelope graph menu.
        EXPECT_NE(documented.text.find("<div class=\"subwindow\">"), std::string::npos) << documented.text;
        EXPECT_NE(documented.text.find("Envelope graph menu"), std::string::npos) << documented.text;
        ASSERT_FALSE(documented.picture.empty());
        EXPECT_EQ(documented.picture, expected.picture) << "the menu of the selected points, Insert offered";
        EXPECT_NE(documented.picture, other.picture) << "a different set of points shows a different menu";
        // Selection flags after documenting still match the case's selection.
        for (int32_t i = 0; i < f.envelope.GetCount(); ++i)
            EXPECT_EQ((f.envelope[i].flags & PointFlagSelected) != 0,
                      std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end())
                << "documenting changes no point";
    }
}

} // namespace
