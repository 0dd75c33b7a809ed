// The envelope editor control and the modal envelope window: a control
// without an envelope, the percent axes of the range, and Cancel putting
// back every point and setting while Ok keeps the edits.

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "values/MGUIEnumerations.h"

namespace {

// The envelope as its stored form: every point and setting.
std::string EnvelopeEditorText(MEnvelope& envelope)
{
    MXMLItem item;
    // Ranges are forced into the stored form so that range edits such as maxY change the text; the
    // old flag value is put back after storing, so the helper leaves the envelope as it found it.
    const bool stored = envelope.rangesStored;
    envelope.rangesStored = true;
    XMLStoreContext context{1, &item};
    envelope.Store(context);
    envelope.rangesStored = stored;
    std::string text;
    // Top-level attributes become space-separated name=value pairs, so the text changes whenever
    // any envelope setting does.
    for (const MAttribute* attribute : item.GetAttributes())
        text += panes_test::Utf8(attribute->name) + "=" + panes_test::Utf8(attribute->value) + " ";
    // Each point's sub-item follows a "|" marker, so adding, removing or reordering points also
    // changes the text.
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
        text += "|";
        for (const MAttribute* attribute : item.GetSubItem(i)->GetAttributes())
            text += panes_test::Utf8(attribute->name) + "=" + panes_test::Utf8(attribute->value) + " ";
    }
    return text;
}

TEST(EnvelopeEditorControl, WithoutAnEnvelopeItIsDisabledAndEditsItsOwn)
{
    panes_test::ScriptedWindow w;
    // Built with a null envelope, the control is disabled, but its graph still holds an envelope
    // flagged as its own, and the editor has no x-axis renderer.
    MEnvelopeEditorControl control(&w.window, "envelope", nullptr, 0);
    EXPECT_FALSE(control.IsEnabled());
    ASSERT_NE(control.GetGraph().GetEnvelope(), nullptr);
    EXPECT_TRUE(control.GetGraph().HasFlag(MEnvelopeGraph::kOwnsEnvelope));
    EXPECT_EQ(control.GetGraphEditor()->GetXAxisRenderer(), nullptr);
    MEnvelope envelope(0, 2, 0, 1);
    // Handing over an outside envelope enables the control and clears the ownership flag.
    control.SetEnvelope(&envelope);
    EXPECT_TRUE(control.IsEnabled());
    EXPECT_EQ(control.GetGraph().GetEnvelope(), &envelope);
    EXPECT_FALSE(control.GetGraph().HasFlag(MEnvelopeGraph::kOwnsEnvelope));
}

TEST(EnvelopeEditorControl, ARangeOf0To2LabelsUpTo200PercentInStepsOf20)
{
    panes_test::ScriptedWindow w;
    MEnvelope envelope(0, 2, 0, 1);
    MEnvelopeEditorControl control(&w.window, "envelope", &envelope, 120);
    // X spans 0 to 2, labelled 0 to 200 percent in steps of 20, which makes 11 labels; Y spans 0
    // to 1, so 0 to 100 percent gives 6.
    EXPECT_EQ(control.GetXAxisRenderer().GetItemCount(), 11);
    EXPECT_EQ(control.GetYAxisRenderer().GetItemCount(), 6);
    EXPECT_EQ(control.GetGraphEditor()->GetXAxisRenderer(), &control.GetXAxisRenderer());
    // The last constructor argument, 120, becomes the editor's minimal width.
    EXPECT_EQ(control.GetGraphEditor()->GetMinimalSize().x, 120);
    EXPECT_DOUBLE_EQ(control.GetGraphEditor()->GetMaxX(), 2) << "the graph's ranges were taken";
}

TEST(EnvelopeEditorWindow, CancelPutsBackEveryPointAndSettingOkKeepsTheEdits)
{
    struct Case {
        const char* what;
        uint32_t key; // 0: no input, the run ends with cancel
        int32_t result;
        bool restored;
    };
    const Case cases[] = {
        {"cancelled", 0, MModalValue::Cancel, true},
        {"Escape", kKeyEscape, MModalValue::Cancel, true},
        {"Ok by Return", kKeyReturn, MModalValue::Ok, false},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MEnvelope envelope(0, 1, 0, 1);
        MEnvelopePoint& first = envelope.AddPoint(MEnvelopePoint(0.1, 0.2, 12 | PointFlagSelected));
        first.type = PointTypeSaw;
        first.c = 0.3;
        first.SmoothX1 = 0.4;
        envelope.AddPoint(MEnvelopePoint(0.7, 0.9, 8 | PointFlagFrozen)).SmoothX2 = 0.6;
        envelope.overrideUnitsY = 7;
        // The reference text is taken before the window exists, and every edit comes after it is
        // constructed, so Cancel must bring back the state from the moment of construction.
        const std::string before = EnvelopeEditorText(envelope);

        MEnvelopeEditor window("EnvelopeEditor", "Envelope", &envelope);
        // Edits while the window is open.
        envelope[0].y = 0.95;
        envelope[1].flags = 12;
        envelope.AddPoint(MEnvelopePoint(0.8, 0.1, 12));
        envelope.snapToGridX = 1;
        envelope.maxY = 3;
        const std::string edited = EnvelopeEditorText(envelope);
        ASSERT_NE(edited, before);
        // The script queues the case's key into the window while ShowModal runs; with key 0
        // nothing is queued.
        gui_test::DuringModalRun script([&] {
            if (c.key)
                gui_test::QueueKeyPress(test.system, &window, c.key);
        });
        EXPECT_EQ(window.ShowModal(nullptr), c.result) << c.what;
        // Events queued during the modal run are processed before the envelope is compared.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(EnvelopeEditorText(envelope), c.restored ? before : edited) << c.what;
    }
}

TEST(EnvelopeEditorWindow, TheCancelButtonRestoresAndNotifies)
{
    gui_test::TestWindows test;
    MEnvelope envelope(0, 1, 0, 1);
    envelope.AddPoint(MEnvelopePoint(0.5, 0.5, 12));
    MEnvelopeEditor window("EnvelopeEditor", "Envelope", &envelope);
    struct Listener : MEventTarget {
        int32_t changes = 0;
        void Changed(MOnNotifyParams*) { ++changes; }
    } listener;
    window.OnChange.AddHandler(&listener, &Listener::Changed);
    envelope[0].y = 0.1;
    // The Cancel click is fired directly, with no modal run: y is back to 0.5 at once, while the
    // OnChange notification is counted only after the event queue is processed.
    window.GetButtons().cancelButton->OnButtonClick.Fire(MOnClickParams(nullptr, window.GetButtons().cancelButton, {}));
    EXPECT_DOUBLE_EQ(envelope[0].y, 0.5);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(listener.changes, 1);
}

} // namespace
