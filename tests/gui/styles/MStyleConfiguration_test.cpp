// The style configuration's state: zoom steps from a factor, the style
// selector's columns, linked zoom changes applied at once, and Cancel.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "gui/styles/MStyleConfiguration.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

TEST(StyleConfigurationChoices, ZoomStepAndSelectorColumns)
{
    struct ZoomCase {
        double zoom;
        int32_t percent;
    };
    const ZoomCase zooms[] = {
        {1.3, 140}, {1.25, 140}, {2.6, 100}, {0.7, 80},  {1.0, 100}, {2.5, 250}, {1.995, 200},
        {1.194, 120}, {0.1, 80}, {-1.0, 80}, {std::numeric_limits<double>::quiet_NaN(), 100},
    };
    for (const ZoomCase& c : zooms)
        EXPECT_EQ(kStyleZoomPercents[MTexturedStyleConfiguration::ChooseZoomStep(c.zoom)], c.percent) << c.zoom;

    struct ColumnCase {
        int32_t styles, columns;
    };
    for (const ColumnCase& c : {ColumnCase{0, 0}, ColumnCase{1, 1}, ColumnCase{3, 1}, ColumnCase{4, 2}, ColumnCase{9, 3},
                                ColumnCase{24, 4}, ColumnCase{30, 4}, ColumnCase{-5, 0}})
        EXPECT_EQ(MTexturedStyleConfiguration::StyleSelectorColumns(c.styles), c.columns) << c.styles;
}

TEST(StyleConfigurationApply, LinkedZoomAndCancel)
{
    struct Case {
        bool linked;
        double zoomX, zoomY;
    };
    gui_test::TestWindows test;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    file.LoadInto(style);
    for (const Case& c : {Case{true, 1.2, 1.2}, Case{false, 1.2, 1.0}}) {
        style.ComputeMetrics(nullptr);
        ASSERT_DOUBLE_EQ(style.GetZoomX(), 1.0);
        MTexturedStyleConfiguration window(nullptr, &style);
        EXPECT_FALSE(window.IsChanged());
        EXPECT_EQ(window.GetStyleNames().GetCount(), 0) << "no style files: an empty selector";
        EXPECT_EQ(window.GetSelectedStyle(), -1);
        EXPECT_EQ(kStyleZoomPercents[window.GetZoomStep(0)], 100);
        window.SetLinked(c.linked);
        window.ChangeZoom(0, 3); // 120 %
        EXPECT_TRUE(window.IsChanged());
        EXPECT_DOUBLE_EQ(style.GetZoomX(), c.zoomX) << c.linked;
        EXPECT_DOUBLE_EQ(style.GetZoomY(), c.zoomY) << c.linked;
        window.ChangeZoom(1, 99); // not a step: nothing
        EXPECT_DOUBLE_EQ(style.GetZoomY(), c.zoomY) << c.linked;
        window.Cancel();
        EXPECT_DOUBLE_EQ(style.GetZoomX(), 1.0);
        EXPECT_DOUBLE_EQ(style.GetZoomY(), 1.0);
        EXPECT_TRUE(window.IsChanged()) << "Cancel counts as a change";
    }
}

TEST(StyleConfigurationApply, TheWindowsControlsApplyAtOnce)
{
    gui_test::TestWindows test;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    file.LoadInto(style);
    style.ComputeMetrics(nullptr);
    MTexturedStyleConfiguration window(nullptr, &style);
    MSelector* styles = dynamic_cast<MSelector*>(window.FindPart("Styles"));
    MSelector* zoomX = dynamic_cast<MSelector*>(window.FindPart("resizex"));
    MSelector* zoomY = dynamic_cast<MSelector*>(window.FindPart("resizey"));
    ASSERT_NE(styles, nullptr);
    ASSERT_NE(zoomX, nullptr);
    ASSERT_NE(zoomY, nullptr);
    ASSERT_NE(window.FindPart("Link"), nullptr);
    EXPECT_EQ(styles->GetItemCount(), 0);
    EXPECT_EQ(zoomX->GetItemCount(), 9);
    EXPECT_EQ(zoomX->GetSelection(), 2);

    // The user picks 140 % for Y: both axes follow while linked.
    zoomY->SetSelectionRef(MSelectionBinding::Set(4), true);
    zoomY->ExecuteOnChange();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_DOUBLE_EQ(style.GetZoomY(), 1.4);
    EXPECT_DOUBLE_EQ(style.GetZoomX(), 1.4);
    EXPECT_EQ(zoomX->GetSelection(), 4);

    MButton* cancel = dynamic_cast<MButton*>(window.FindPart("cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->OnButtonClick.Fire(MOnClickParams(nullptr, cancel, {1, 1}));
    EXPECT_DOUBLE_EQ(style.GetZoomX(), 1.0);
    EXPECT_TRUE(window.IsChanged());
}

}  // namespace
