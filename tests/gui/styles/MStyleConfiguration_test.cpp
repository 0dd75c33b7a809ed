// The style configuration's state: zoom steps from a factor, the style
// selector's columns, linked zoom changes applied at once, and Cancel.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MSelector.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MTexturedStyle.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// The zoom cases fit the rule of the smallest step not below the factor. 1.25 and 1.3 both go up
// to 140, 1.194 goes to 120 and 1.995 to 200, while 0.1 and -1.0 reach the lowest step, 80. A
// factor past every step, as 2.6, and NaN both give 100 %. The column cases fit the integer square
// root capped at four. 9 styles give 3, 24 give 4 and 30 are held at 4, and zero or a negative
// count gives no columns.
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
    // Each pass can assert zoom 1.0 below only because the previous pass ended with Cancel.
    for (const Case& c : {Case{true, 1.2, 1.2}, Case{false, 1.2, 1.0}}) {
        style.ComputeMetrics(nullptr);
        ASSERT_DOUBLE_EQ(style.GetZoomX(), 1.0);
        // The window is built without a parent over the style and starts at the style's own step,
        // 100 %, unchanged until a control or ChangeZoom acts.
        MTexturedStyleConfiguration window(nullptr, &style);
        EXPECT_FALSE(window.IsChanged());
        EXPECT_EQ(window.GetStyleNames().GetCount(), 0) << "no style files: an empty selector";
        EXPECT_EQ(window.GetSelectedStyle(), -1);
        EXPECT_EQ(kStyleZoomPercents[window.GetZoomStep(0)], 100);
        window.SetLinked(c.linked);
        // Axis 0 is X, and step 3 of the percent table is 120 %. So X becomes 1.2, and Y follows
        // only when linked; unlinked, Y stays at 1.0.
        window.ChangeZoom(0, 3); // 120 %
        EXPECT_TRUE(window.IsChanged());
        EXPECT_DOUBLE_EQ(style.GetZoomX(), c.zoomX) << c.linked;
        EXPECT_DOUBLE_EQ(style.GetZoomY(), c.zoomY) << c.linked;
        window.ChangeZoom(1, 99); // not a step: nothing
        EXPECT_DOUBLE_EQ(style.GetZoomY(), c.zoomY) << c.linked;
        // Cancel puts both axes back to 1.0 whatever was linked, but the window stays marked as
        // changed.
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
    // Nine zoom steps are offered, and selection 2 is the 100 % step that the style's zoom 1.0
    // maps to.
    EXPECT_EQ(zoomX->GetItemCount(), 9);
    EXPECT_EQ(zoomX->GetSelection(), 2);

    // The user picks 140 % for Y: both axes follow while linked.
    zoomY->SetSelectionRef(MSelectionBinding::Set(4), true);
    // Setting the selection alone applies nothing. The change runs through ExecuteOnChange, and
    // ProcessEvents then dispatches what it posted. Since the window starts linked, Y at 1.4 also
    // moves X and the X selector.
    zoomY->ExecuteOnChange();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_DOUBLE_EQ(style.GetZoomY(), 1.4);
    EXPECT_DOUBLE_EQ(style.GetZoomX(), 1.4);
    EXPECT_EQ(zoomX->GetSelection(), 4);

    MButton* cancel = dynamic_cast<MButton*>(window.FindPart("cancel"));
    ASSERT_NE(cancel, nullptr);
    // Firing the Cancel button's click directly does what Cancel() does: the zoom goes back to 1.0
    // and the window stays changed.
    cancel->OnButtonClick.Fire(MOnClickParams(nullptr, cancel, {1, 1}));
    EXPECT_DOUBLE_EQ(style.GetZoomX(), 1.0);
    EXPECT_TRUE(window.IsChanged());
}

// Applying a style or a size lays out again the windows drawn in the
// configured style; the configuration window is refreshed as well when it is
// drawn in another one, so that it shows the choices just applied.
TEST(StyleConfigurationApply, TheWindowShowsAnApplyWhicheverStyleItIsDrawnIn)
{
    gui_test::TestWindows test;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    file.LoadInto(style);
    for (bool ownStyle : {true, false}) {
        SCOPED_TRACE(ownStyle ? "drawn in the configured style" : "drawn in another style");
        style.ComputeMetrics(&test.windows);
        MTexturedStyleConfiguration window(nullptr, &style);
        // With ownStyle false the window is drawn in the test windows' style, so only the explicit
        // refresh of the configuration window can invalidate it.
        window.SetStyle(ownStyle ? static_cast<MStyle*>(&style) : &test.style);
        window.Show();
        MBitmap shot;
        ASSERT_TRUE(test.system.GetScreenShot(&window, shot));
        // The screenshot, flush and paint leave no invalid area, so anything invalid after
        // ChangeZoom comes from that call alone.
        window.FlushDirtyRegion();
        test.system.Paint(&window);
        ASSERT_TRUE(test.system.GetInvalidRect(&window).IsEmpty()) << "all painted";
        window.ChangeZoom(0, 3);
        const MVector2DT<int> size = window.GetCurrentSize();
        // The expected rectangle has inclusive corners, hence size minus one on each axis; a 300
        // by 200 window gives {0, 0, 299, 199}.
        EXPECT_EQ(test.system.GetInvalidRect(&window), (MRectT<int>{0, 0, size.x - 1, size.y - 1}))
            << "laid out again and to be painted anew";
        EXPECT_TRUE(window.HasFlag(MControlFlag::LaidOut));
        // Cancel returns the zoom to 1.0 so that the second pass starts from the same state.
        window.Cancel();
    }
}

// One stored scheme: two colours, inverted, not upper case.
void ConfigurationOneScheme(MXMLItem& tree)
{
    // MainColor0 carries eight digits with alpha and MainColor2 only six, which the scheme test
    // reads as opaque. Colours 1 and 3 are absent, so loading must keep the configured ones.
    MXMLItem& scheme = *tree.AddSubItem("preset");
    scheme.SetAttribute("MainColor0", "102030FF");
    scheme.SetAttribute("MainColor2", "E0E0E0");
    scheme.SetAttribute("InvertColors", 1);
    scheme.SetAttribute("EnableUpperCase", 0);
}

// Holds the test windows, a style file and the flat style. The constructor writes four main
// colours into the file's root before loading, so every test built on it starts from the same
// configured colours and switches.
struct ConfigurationColorFixture {
    gui_test::TestWindows test;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;

    ConfigurationColorFixture()
    {
        static const char* const colors[4] = {"202020FF", "404040FF", "E0E0E0FF", "FF8000FF"};
        for (int32_t i = 0; i < 4; ++i)
            file.Root().SetAttribute("MainColor" + MString::FromInteger(i), colors[i]);
        file.LoadInto(style);
        style.ComputeMetrics(nullptr);
    }
    // Reads an attribute of the style's loaded definition as text, giving "-" when the key is
    // absent.
    std::string Root(const char* key) { return styles_test::StyleText(style.GetDefinition().GetAttribute(key, "-")); }
};

TEST(StyleConfigurationColors, ColourButtonsAndSwitchesApplyAtOnceAndCancelRestores)
{
    ConfigurationColorFixture fixture;
    MBaseStyle& style = fixture.style;
    MTexturedStyleConfiguration window(nullptr, &style);
    ASSERT_NE(window.FindPart("colors"), nullptr);
    MColorSelectButton* buttons[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        // Buttons are found by the ids maincoloreditor0 to maincoloreditor3. Each must show the
        // configured colour and sit in the colors panel.
        buttons[i] = dynamic_cast<MColorSelectButton*>(window.FindPart(("maincoloreditor" + std::to_string(i)).c_str()));
        ASSERT_NE(buttons[i], nullptr) << i;
        EXPECT_EQ(buttons[i]->GetColor(), style.GetConfiguredMainColor(i)) << i;
        EXPECT_EQ(buttons[i]->GetParent(), window.FindPart("colors"));
    }
    EXPECT_FALSE(window.IsChanged());

    // A colour chosen on "Text & shapes" reaches the definition and the
    // computed colours before the window closes.
    buttons[2]->SetColor(MColorBinding::Set(MColor(0x10, 0x80, 0x20, 0xFF)));
    // PostOnChange only posts the change, so ProcessEvents is needed before the definition and the
    // computed colours change.
    buttons[2]->PostOnChange();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(fixture.Root("MainColor2"), "108020FF");
    EXPECT_EQ(style.GetMainColor(2), MColor(0x10, 0x80, 0x20, 0xFF));
    EXPECT_TRUE(window.IsChanged());

    // The caption buttons switch inversion and upper case.
    MCaptionButton* invert = window.GetInvertButton();
    MCaptionButton* upperCase = window.GetUpperCaseButton();
    ASSERT_NE(invert, nullptr);
    ASSERT_NE(upperCase, nullptr);
    EXPECT_EQ(styles_test::StyleText(invert->GetName()), "InvertColors");
    EXPECT_EQ(styles_test::StyleText(upperCase->GetName()), "EnableUpperCase");
    EXPECT_FALSE(invert->GetState().Get());
    EXPECT_TRUE(upperCase->GetState().Get());
    // The second argument of Click is the new state. Turning inversion on writes "1" into the
    // definition and recomputes the effective colours.
    invert->Click(&window, true);
    EXPECT_TRUE(style.IsInverted());
    EXPECT_EQ(fixture.Root("InvertColors"), "1");
    MColor inverted = MColor(0x20, 0x20, 0x20, 0xFF);
    // The expected effective colour is derived by InvertColorBrightness from the configured
    // 202020FF, which itself must stay as it was.
    InvertColorBrightness(inverted);
    EXPECT_EQ(style.GetMainColor(0), inverted) << "the effective colour is inverted, the configured one kept";
    EXPECT_EQ(style.GetConfiguredMainColor(0), MColor(0x20, 0x20, 0x20, 0xFF));
    upperCase->Click(&window, false);
    EXPECT_FALSE(style.IsUpperCase());
    EXPECT_EQ(fixture.Root("EnableUpperCase"), "0");

    // Cancel restores the colours, both switches and the colour shown on the buttons to their
    // state before the window's changes.
    window.Cancel();
    EXPECT_FALSE(style.IsInverted());
    EXPECT_TRUE(style.IsUpperCase());
    EXPECT_EQ(style.GetMainColor(2), MColor(0xE0, 0xE0, 0xE0, 0xFF));
    EXPECT_EQ(buttons[2]->GetColor(), MColor(0xE0, 0xE0, 0xE0, 0xFF)) << "the button shows the style's colour";
    EXPECT_FALSE(window.IsInvertOn()) << "the switches follow the restored style";
    EXPECT_TRUE(window.IsUpperCaseOn());
}

TEST(StyleConfigurationColors, StoredSchemeTakenAsTheConfiguredColours)
{
    ConfigurationColorFixture fixture;
    MTexturedStyleConfiguration window(nullptr, &fixture.style);
    // Without a preset source the load fails, and the failure is not counted as a change.
    EXPECT_FALSE(window.LoadColorScheme(0)) << "no scheme source";
    EXPECT_FALSE(window.IsChanged());

    styles_test::SchemeSource schemes(ConfigurationOneScheme);
    fixture.style.SetPresetSource(&schemes);
    // Index 1 is past the single stored scheme, so the call fails and the configured colours stay
    // at the fixture's.
    EXPECT_FALSE(window.LoadColorScheme(1)) << "one scheme only";
    EXPECT_EQ(fixture.style.GetConfiguredMainColor(0), MColor(0x20, 0x20, 0x20, 0xFF));
    // Loading scheme 0 asks the source for a list whose name starts with StyleSettings_, limited
    // to index plus one schemes. It then takes only the attributes the scheme has and applies its
    // switches.
    ASSERT_TRUE(window.LoadColorScheme(0));
    EXPECT_EQ(styles_test::StyleText(schemes.lastList), "StyleSettings_");
    EXPECT_EQ(schemes.lastMaximum, 1) << "the schemes up to the one asked for";
    EXPECT_EQ(fixture.style.GetConfiguredMainColor(0), MColor(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(fixture.style.GetConfiguredMainColor(1), MColor(0x40, 0x40, 0x40, 0xFF)) << "not in the scheme: kept";
    EXPECT_EQ(fixture.style.GetConfiguredMainColor(2), MColor(0xE0, 0xE0, 0xE0, 0xFF)) << "six digits: opaque";
    EXPECT_TRUE(fixture.style.IsInverted());
    EXPECT_FALSE(fixture.style.IsUpperCase());
    EXPECT_TRUE(window.IsInvertOn());
    EXPECT_EQ(fixture.Root("MainColor0"), "102030FF");
    EXPECT_TRUE(window.IsChanged());
}

// In the textured style the two switches are buttons of the colours
// panel's caption bar; pressing one there switches the style.
TEST(StyleConfigurationColors, TheCaptionBarsSwitchesActOnTheStyle)
{
    gui_test::TemporaryHome home;
    // A shipped style file is written into a temporary folder, and that folder is set as the
    // style's styles folder, so the folder holds this one style.
    const std::filesystem::path folder = home.GetRoot() / "configurationstyles";
    std::filesystem::create_directories(folder);
    const std::string& bytes = styles_test::ShippedStyleBytes(MStyleArt::Look::Default);
    std::ofstream((folder / "Shipped.mstyle").string(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    MTexturedStyle style;
    style.SetStylesFolderOverride(MString::From8Bit(folder.string().data(), int32_t(folder.string().size())));
    styles_test::LoadShipped(style, bytes);
    MWindowSystemOffscreen system;
    MWindows windows(&system, &style);
    style.ComputeMetrics(&windows);
    MTexturedStyleConfiguration window(nullptr, &style);
    window.SetFlag(MControlFlag::AutoSaveState, false);
    // The caption bar buttons are looked up only after PrepareWindowForDisplay has run.
    window.PrepareWindowForDisplay();
    // GetCaptionButtonControl maps each switch of the window to the MButton that the textured
    // style placed in the caption panel of the colors part.
    auto* invert = dynamic_cast<MButton*>(style.GetCaptionButtonControl(window.GetInvertButton()));
    auto* upperCase = dynamic_cast<MButton*>(style.GetCaptionButtonControl(window.GetUpperCaseButton()));
    ASSERT_NE(invert, nullptr);
    ASSERT_NE(upperCase, nullptr);
    EXPECT_EQ(invert->GetParent(), style.GetCaptionPanel(window.FindPart("colors")));
    EXPECT_EQ(styles_test::StyleText(invert->GetContent().GetText()), "Invert");
    EXPECT_TRUE(upperCase->IsSwitched()) << "the shipped style starts in upper case";

    const bool inverted = style.IsInverted();
    // The click is fired directly instead of through a press, so the switched state is set by hand
    // first; the click then applies the button's state to the style.
    invert->SetSwitched(!inverted);
    invert->OnButtonClick.Fire(MOnClickParams(nullptr, invert, {1, 1}));
    EXPECT_EQ(style.IsInverted(), !inverted);
    upperCase->SetSwitched(false);
    upperCase->OnButtonClick.Fire(MOnClickParams(nullptr, upperCase, {1, 1}));
    EXPECT_FALSE(style.IsUpperCase());
    EXPECT_TRUE(window.IsChanged());
    // Cancel restores both switches to the shipped style's starting state.
    window.Cancel();
    EXPECT_EQ(style.IsInverted(), inverted);
    EXPECT_TRUE(style.IsUpperCase());
}

}  // namespace
