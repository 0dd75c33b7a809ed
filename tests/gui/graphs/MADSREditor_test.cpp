// The ADSR editor: the preview's scale (short envelopes over 0.3 of the
// axis), the value controls by editor mode, and the custom face's selector
// switching the graph between the read-only result and the attack and
// release envelopes.

#include <memory>

#include <gtest/gtest.h>

#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

// The time scale is clamped to at least 1, giving t. If the length is at most 0.3·t, the divisor d
// is 0.3·t. Otherwise d is the larger of t and the length. For example, 20000 is more than 9000,
// so d is 30000. With a time scale of 0.5, t becomes 1 and d is 0.3 for a length of 0.2. Every
// point's x is divided by d, and maxX becomes 1.
TEST(ADSRPreview, ShortEnvelopesTakeThreeTenthsOfTheAxis)
{
    struct Case {
        double length, timeScale;
        double d, maxX;
    };
    const Case cases[] = {
        {1000, 30000, 9000, 1.0},        // 1000 / 9000 of the axis
        {9000, 30000, 9000, 1.0},
        {20000, 30000, 30000, 1.0},
        {45000, 30000, 45000, 1.0},      // longer than the time scale: the whole axis
        {0.5, 0, 1, 1.0},                // a time scale below 1 counts as 1
        {0.2, 0.5, 0.3, 1.0},
    };
    for (const Case& c : cases) {
        // The envelope runs from 0 to the length, with points at the start, the middle and the
        // end. The test checks the end and middle points after scaling.
        MEnvelope envelope(0, c.length, 0, 1);
        envelope.AddPoint(MEnvelopePoint(0, 0, 12));
        envelope.AddPoint(MEnvelopePoint(c.length / 2, 1, 12));
        envelope.AddPoint(MEnvelopePoint(c.length, 0, 12));
        EXPECT_DOUBLE_EQ(ScaleADSRPreview(envelope, c.timeScale), c.d) << c.length;
        EXPECT_DOUBLE_EQ(envelope.maxX, c.maxX) << c.length;
        EXPECT_DOUBLE_EQ(envelope[2].x, c.length / c.d) << c.length;
        EXPECT_DOUBLE_EQ(envelope[1].x, c.length / 2 / c.d) << c.length;
    }
}

// The stage times are set and UpdateEnvelope is called before the editor is built, so the editor
// starts from the computed envelope.
struct ADSRWindow : panes_test::ScriptedWindow {
    MADSR adsr;
    MADSREditor* editor;
    explicit ADSRWindow(int32_t mode) : panes_test::ScriptedWindow({700, 500})
    {
        adsr.attack = 0.01;
        adsr.decay = 0.005;
        adsr.release = 0.01;
        adsr.UpdateEnvelope();
        editor = new MADSREditor(&window, "ADSR", &adsr, false, mode, nullptr);
        panes_test::PlaceAt(editor, {0, 0}, {680, 480});
        Show();
    }
};

// The preview is not interactive, and the normal panel is shown while the custom panel is hidden.
// A short envelope is shown over 0.3 of the time scale, so its last point lands at length /
// (0.3·t).
TEST(ADSREditorFaces, ThePreviewShowsTheResultReadOnlyOnItsScale)
{
    ADSRWindow w(0);
    MEnvelopeGraph& preview = w.editor->GetPreviewGraph();
    EXPECT_FALSE(preview.HasFlag(MGraph::kInteractive));
    EXPECT_TRUE(w.editor->GetNormalPanel()->IsVisible());
    EXPECT_FALSE(w.editor->GetCustomPanel()->IsVisible());
    // This repeats ScaleADSRPreview's clamp of the time scale to at least 1.
    const double t = std::max(1.0, w.adsr.sampleRate);
    const double length = w.adsr.envelope.maxX;
    ASSERT_GT(length, 0);
    ASSERT_LE(length, 0.3 * t) << "a short envelope";
    EXPECT_NEAR(w.editor->GetPreviewEditor()->GetMaxX(), 0.3, 1e-12) << "seconds shown: 0.3 of the time scale";
    EXPECT_NEAR((*preview.GetEnvelope())[preview.GetEnvelope()->GetCount() - 1].x, length / (0.3 * t), 1e-12);
    EXPECT_EQ(w.editor->GetValueControlCount(), 16) << "fourteen in the grid, attack and release on the custom face";
}

// Editor mode 0 makes every value control a tracker. Modes 1 and 2 make none of them trackers.
TEST(ADSREditorFaces, EditorModesMakeTrackersOrValueButtons)
{
    struct Case {
        int32_t mode;
        bool trackers;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        ADSRWindow w(c.mode);
        for (int32_t i = 0; i < w.editor->GetValueControlCount(); ++i)
            EXPECT_EQ(dynamic_cast<MTracker*>(w.editor->GetValueControl(i)) != nullptr, c.trackers) << c.mode;
    }
}

// SetCustomShape(true) sets the ADSR's customShape and shows the custom panel. The graph starts on
// the preview, which is not interactive.
TEST(ADSREditorFaces, TheSelectorSwitchesBetweenResultAndStages)
{
    ADSRWindow w(0);
    w.editor->SetCustomShape(true);
    EXPECT_TRUE(w.adsr.customShape);
    EXPECT_TRUE(w.editor->GetCustomPanel()->IsVisible());
    MEnvelopeGraph& custom = w.editor->GetCustomGraph();
    EXPECT_FALSE(custom.HasFlag(MGraph::kInteractive)) << "Preview first";
    struct Case {
        int32_t part;
        MEnvelope* edited;
        double seconds;
    };
    // The cases go attack, then preview, then release, so the graph is checked switching away from
    // a stage and back.
    const Case cases[] = {{MADSREditor::kPartAttack, &w.adsr.attackEnvelope, w.adsr.attack},
                          {MADSREditor::kPartPreview, nullptr, 0},
                          {MADSREditor::kPartRelease, &w.adsr.releaseEnvelope, w.adsr.release}};
    for (const Case& c : cases) {
        w.editor->GetSelector()->SetSelectionRef(MSelectionBinding::Set(c.part), true);
        // Events are processed and Actualise is called so that the new selection reaches the graph
        // before the checks.
        MGetGlobalEventProcessor()->ProcessEvents();
        w.editor->Actualise();
        // A stage part binds the ADSR's own envelope for that stage. It makes the graph
        // interactive, shares the ADSR's lock and spans the stage's seconds. The preview part
        // instead holds an owned copy with no lock.
        if (c.edited) {
            EXPECT_EQ(custom.GetEnvelope(), c.edited) << c.part;
            EXPECT_TRUE(custom.HasFlag(MGraph::kInteractive)) << c.part;
            EXPECT_EQ(custom.GetLock(), w.adsr.GetLock()) << c.part;
            EXPECT_DOUBLE_EQ(w.editor->GetCustomEditor()->GetMaxX(), c.seconds) << c.part;
        } else {
            EXPECT_TRUE(custom.HasFlag(MEnvelopeGraph::kOwnsEnvelope)) << "a copy of the result";
            EXPECT_FALSE(custom.HasFlag(MGraph::kInteractive));
            EXPECT_EQ(custom.GetLock(), nullptr);
        }
    }
}

// Each heading, including the attack and release labels, is expected to have a layout placement of
// 0 and a content alignment of 0.
TEST(ADSREditorFaces, ColumnHeadingsAreCentredInTheirCells)
{
    ADSRWindow w(0);
    for (const char* id : {"Delay", "Attack", "Hold", "Decay", "Sustain", "Release", "AttackLabel", "ReleaseLabel"}) {
        auto* heading = dynamic_cast<MStaticCentered*>(panes_test::FindById(w.editor, id));
        ASSERT_NE(heading, nullptr) << id;
        EXPECT_EQ(heading->GetLayoutPlacement(), 0) << id;
        EXPECT_EQ(heading->GetContent().Get().alignment, 0) << id;
    }
}

} // namespace
