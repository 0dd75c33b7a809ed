/*
 * Tests the LFO synchronization panel without a visible GUI. The fixture builds an LFO over an
 * audio plugin and finds controls by id with a depth-first walk of the panel's children. One test
 * edits length, type and phase through their value controls. After each event pass it checks the
 * modulator's records, the sync factor and the OnChange count. The other test checks that the
 * Enable caption button appears only when asked for, and that a sync with no records makes the
 * builder throw.
 */
#include "modulation/editors/MLFOSyncPanel.h"

#include "core/MException.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MControlValue.h"
#include "gui/MWindow.h"
#include "gui/controls/MStatic.h"
#include "values/MStorable.h"
#include "modulation/MLFO.h"
#include "plugin/MAudioPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct LFOSyncPanelFixture : ::testing::Test {
    LFOSyncPanelFixture() : modulator(std::make_unique<MLFO>(plugin)) {}
    // A node is checked before its own subtree, so the first match in depth-first order wins. It
    // returns nullptr when no descendant has the id.
    static MControl* Find(MControl& parent, const char* id)
    {
        for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
            MControl* child = parent.GetChild(i);
            if (child->GetId() == MString(id))
                return child;
            if (MControl* found = Find(*child, id))
                return found;
        }
        return nullptr;
    }
    // It gives nullptr both when the id is missing and when the control found is not an
    // MControlValue.
    MControlValue* Control(MControl& panel, const char* id) { return dynamic_cast<MControlValue*>(Find(panel, id)); }

    // Declared first, so it is constructed before the plugin and the modulator and destroyed after
    // them.
    gui_test::TestWindows test;
    MAudioPlugin plugin;
    std::unique_ptr<MLFO> modulator;
};

TEST_F(LFOSyncPanelFixture, ControlsEditTheModulatorsRecordsAndApply)
{
    MWindow window(nullptr, "sync", "", 1);
    auto* panel = new MPanel(&window, "Synchronization");
    CreateLFOSyncPanel(modulator->sync, panel, true);
    EXPECT_EQ(ToUTF8(panel->GetCaption()), "Synchronization");

    struct Listener : MEventTarget {
        int calls = 0;
        void OnChange(MOnNotifyParams*) { ++calls; }
    } listener;
    modulator->sync.OnChange.AddHandler(&listener, &Listener::OnChange);

    MControlValue* length = Control(*panel, "synclength");
    MControlValue* type = Control(*panel, "synctype");
    MControlValue* phase = Control(*panel, "syncphase");
    ASSERT_TRUE(length && type && phase);
    EXPECT_EQ(ToUTF8(length->GetValue()->GetValueText()), "1");
    EXPECT_EQ(ToUTF8(type->GetValue()->GetValueText()), "Straight");

    struct Case {
        MControlValue* control;
        const char* text;
        int32_t lengthIndex;
        int32_t typeIndex;
        double factor;
    };
    // The cases run in order, and each starts from the state the one before left behind. So length
    // index 9 from "1 / 4" holds through both type changes. Straight gives 4, Triplets 4 × 1.5 =
    // 6, Dotted 4 × 4/3 = 16/3, and "128" (index 0) keeps Dotted's 4/3 divided by 128.
    const Case cases[] = {
        {length, "1 / 4", 9, 0, 4},
        {type, "Triplets", 9, 1, 6},
        {type, "Dotted", 9, 2, 16.0 / 3.0},
        {length, "128", 0, 2, 4.0 / 3.0 / 128},
    };
    int expectedCalls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(c.control->GetValue()->SetFromUserText(c.text));
        // The change is fired by hand and the global event queue is drained, and the records, the
        // factor and the listener count are read only after that.
        c.control->OnChange.Fire(MOnNotifyParams{});
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(modulator->records[SyncLength].integer.value, c.lengthIndex);
        EXPECT_EQ(modulator->records[SyncType].integer.value, c.typeIndex);
        EXPECT_DOUBLE_EQ(modulator->sync.factor, c.factor);
        EXPECT_EQ(listener.calls, ++expectedCalls);
    }
    phase->GetValue()->SetFromUserText("90");
    // 90 degrees is a quarter turn, so the stored phase is 90 / 360 = 0.25.
    EXPECT_NEAR(modulator->records[SyncPhase].value, 0.25, 1e-9) << "the phase is shown in degrees";
}

TEST_F(LFOSyncPanelFixture, TheEnableSwitchIsOptional)
{
    for (bool withEnable : {false, true}) {
        MWindow window(nullptr, "sync", "", 1);
        auto* panel = new MPanel(&window, "Synchronization");
        CreateLFOSyncPanel(modulator->sync, panel, withEnable);
        EXPECT_EQ(panel->GetCaptionButtonCount(), withEnable ? 1 : 0);
    }
    // A default-constructed MLFOSync has no records to bind, so the builder is expected to throw
    // MException.
    MLFOSync bare;
    MWindow window(nullptr, "sync", "", 1);
    auto* panel = new MPanel(&window, "Synchronization");
    EXPECT_THROW(CreateLFOSyncPanel(bare, panel, false), MException) << "without records there is nothing to bind";
}

} // namespace
