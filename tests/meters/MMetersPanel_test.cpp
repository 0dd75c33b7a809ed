// The meters panel in a headless window: the buttons switch the mode,
// zoom, freeze and enable the meters, and the views' parts live in it.

#include <gtest/gtest.h>

#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/controls/MStatic.h"
#include "tests/meters/MetersEditorFixture.h"

using namespace MMeters;

namespace {

struct MetersPanelWindow : meters_test::MetersEditor {
    void Press(const char* name)
    {
        MButton* button = set.fMeters.GetControlButton(name);
        ASSERT_NE(button, nullptr) << name;
        ClickIn(button);
    }
};

}  // namespace

TEST(MetersPanelButtons, ModeZoomFreezeAndEnable)
{
    MetersPanelWindow panel;
    ::MMeters::MMeters& meters = panel.set.fMeters;
    ASSERT_NE(meters.GetMetersPanel(), nullptr);
    ASSERT_NE(panel.set.fInput.fMeter->GetPanel(), nullptr);
    EXPECT_EQ(panel.set.fInput.fMeter->GetPanel()->GetParent(), meters.GetMetersPanel());
    // The left level scale of the time graph starts as "dB".
    EXPECT_EQ(meters.fAxis1, 1);
    ASSERT_NE(meters.GetTimeGraphControl(), nullptr);
    auto* left = static_cast<MAxisRendererLevelGeneralized*>(meters.GetTimeGraphControl()->GetYAxisRenderer());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetType(), MAxisRendererLevelGeneralizedType::dB);
    // In bar mode the time-graph buttons are off.
    EXPECT_FALSE(meters.GetControlButton("TimePlus")->IsEnabled());
    panel.Press("TimeGraphSwitch");
    EXPECT_TRUE(meters.fMode);
    EXPECT_TRUE(meters.GetControlButton("TimePlus")->IsEnabled());
    panel.Press("TimePlus");
    EXPECT_DOUBLE_EQ(meters.GetSecondsPerPixel(), 0.005 * 0.75);
    panel.Press("TimeMinus");
    panel.Press("TimeMinus");
    EXPECT_DOUBLE_EQ(meters.GetSecondsPerPixel(), 0.005 * 0.75 / 0.75 / 0.75);

    panel.Press("Freeze");
    EXPECT_TRUE(meters.fFreeze);
    EXPECT_FALSE(meters.IsGraphProcessingEnabled(panel.set.fOutput.fGraph));
    panel.Press("Freeze");
    EXPECT_TRUE(meters.IsGraphProcessingEnabled(panel.set.fOutput.fGraph));
    // The bars are not processed while the time graphs show.
    EXPECT_FALSE(meters.IsProcessingEnabled(panel.set.fOutput.fMeter));

    panel.Press("Enable");
    EXPECT_FALSE(meters.fEnabled);
    EXPECT_FALSE(meters.GetControlButton("TimeGraphSwitch")->IsEnabled());
    EXPECT_FALSE(meters.IsGraphProcessingEnabled(panel.set.fOutput.fGraph));
}
