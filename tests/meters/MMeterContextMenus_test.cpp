// The views' context menus in a headless editor: a right click on a bar or
// on the value text opens the view's menu without blocking, and the item
// chosen in it reaches the view when the menu closes.

#include <gtest/gtest.h>

#include <functional>

#include "gui/MMenu.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MBarMeter.h"
#include "tests/meters/MetersEditorFixture.h"
#include "tests/support/gui/MenuTestSupport.h"

using namespace MMeters;

namespace {

struct ContextMenuEditor : meters_test::MetersEditor {
    ContextMenuEditor()
        : MetersEditor([](MPluginMeterSet& meters) {
              for (MRelaxed<bool>* on : {&meters.fCrestOn, &meters.fLoudnessOn, &meters.fStereoOn})
                  *on = true;
          })
    {
    }

    // Press and release of the right button over the control.
    void RightClickIn(MControl* control)
    {
        for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
            Queue(control, kind);
            script.back().button = 1;
        }
        Deliver();
    }
};

}  // namespace

TEST(MeterContextMenus, RightClicksOpenTheMenuAndTheChoiceReachesTheView)
{
    struct Case {
        const char* what;
        std::function<MView&(MPluginMeterSet&)> view;
        std::function<MMeterClassic*(MPluginMeterSet&)> meter;
        bool valueText;  // click the value text instead of the first bar
        int32_t item;
        std::function<bool(MPluginMeterSet&)> applied;
    };
    const Case cases[] = {
        {"crest: 1 ms window", [](MPluginMeterSet& s) -> MView& { return s.fCrest; },
         [](MPluginMeterSet& s) -> MMeterClassic* { return s.fCrest.fMeter; }, false, 0,
         [](MPluginMeterSet& s) { return s.fCrest.fSource->fMeasure.GetWindowLength(0) == 44; }},
        {"crest: prefilter", [](MPluginMeterSet& s) -> MView& { return s.fCrest; },
         [](MPluginMeterSet& s) -> MMeterClassic* { return s.fCrest.fMeter; }, true, 5,
         [](MPluginMeterSet& s) { return s.fCrest.fSource->fMeasure.GetPrefiltering(); }},
        {"loudness: integrated", [](MPluginMeterSet& s) -> MView& { return s.fLoudness; },
         [](MPluginMeterSet& s) -> MMeterClassic* { return s.fLoudness.fMeter; }, false, 2,
         [](MPluginMeterSet& s) { return s.fLoudness.fSource->GetMeasure().GetMode() == kLoudnessIntegrated; }},
        {"stereo: prefilter off", [](MPluginMeterSet& s) -> MView& { return s.fStereo; },
         [](MPluginMeterSet& s) -> MMeterClassic* { return s.fStereo.fMeter; }, true, 0,
         [](MPluginMeterSet& s) { return !s.fStereo.fSource->fPrefiltering; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContextMenuEditor editor;
        MView& view = c.view(editor.set);
        ASSERT_FALSE(c.applied(editor.set));
        MMeterClassic* meter = c.meter(editor.set);
        ASSERT_NE(meter, nullptr);
        MControl* target = c.valueText ? static_cast<MControl*>(meter->GetValueButton())
                                       : static_cast<MControl*>(meter->GetBar(0));
        ASSERT_NE(target, nullptr);
        editor.RightClickIn(target);
        MMenu* menu = view.GetContextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->IsShown());
        // Nothing happens until a choice is made.
        EXPECT_FALSE(c.applied(editor.set));
        ASSERT_TRUE(ChooseMenuItem(*menu, c.item));
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_TRUE(c.applied(editor.set));
    }
}

TEST(MeterContextMenus, ANewRightClickReplacesTheMenuAndClosingChoosesNothing)
{
    ContextMenuEditor editor;
    MViewLoudnessEBU& view = editor.set.fLoudness;
    MMeterClassic* meter = view.fMeter;
    ASSERT_NE(meter->GetBar(0), nullptr);
    editor.RightClickIn(meter->GetBar(0));
    ASSERT_NE(view.GetContextMenu(), nullptr);
    view.GetContextMenu()->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(view.fSource->GetMeasure().GetMode(), kLoudnessMomentary);

    // A second menu while a choice of the first is still queued (the bar's
    // notify straight after the choice): the first goes with its choice,
    // the second's choice counts.
    editor.RightClickIn(meter->GetBar(0));
    MMenu* first = view.GetContextMenu();
    ASSERT_TRUE(ChooseMenuItem(*first, 1));
    meter->fNotify.Fire(MOnNotifyParams(nullptr, meter));
    MMenu* second = view.GetContextMenu();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsShown());
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(view.fSource->GetMeasure().GetMode(), kLoudnessMomentary);
    ASSERT_TRUE(ChooseMenuItem(*second, 2));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(view.fSource->GetMeasure().GetMode(), kLoudnessIntegrated);
}
