// The style wizard: its pages and selectors, the zoom step read from the
// settings, at most eight styles, and choices applied to the style at once.

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "graphics/MBitmap.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "io/MMemoryStream.h"
#include "values/MStorable.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MSelector.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MStyleWizard.h"
#include "gui/styles/MTexturedStyle.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// A manager over a base style at a zoom, with a styles folder of some files.
struct WizardSetup {
    // Members are built in declaration order, so windows, listed last, receives the system and the
    // style after they exist.
    gui_test::TemporaryHome home;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    MWindowSystemOffscreen system;
    MWindows windows{&system, &style};

    WizardSetup(double zoom, int32_t styleFiles)
    {
        // A screen the wizard fits at every zoom: its fit to the screen
        // would lower the zoom before the wizard reads it.
        const OffscreenRect screen{0, 0, 3839, 2399};
        system.GetDisplay().SetScreens({OffscreenScreen{screen, screen}});
        const std::filesystem::path folder = home.GetRoot() / "wizardstyles";
        std::filesystem::create_directories(folder);
        // Files are named A, B, C and so on, in order. The wizard offers the styles by these
        // names, as "B" for index 1 below.
        for (int32_t i = 0; i < styleFiles; ++i)
            std::ofstream((folder / (std::string(1, char('A' + i)) + ".mstyle")).string()) << "x";
        const std::string text = folder.string();
        style.SetStylesFolderOverride(MString::From8Bit(text.data(), int32_t(text.size())));
        file.LoadInto(style);
        MXMLItem record;
        // ResizeX and ResizeY carry the zoom that the wizard must read back as a step.
        // ComputeMetrics then applies it with the windows.
        record.SetAttribute("ResizeX", zoom);
        record.SetAttribute("ResizeY", zoom);
        style.Load(record);
        style.ComputeMetrics(&windows);
    }
};

TEST(StyleWizardPages, PagesSelectorsAndTheZoomRead)
{
    struct Case {
        double zoom;
        int32_t styleFiles;
        int32_t percent;
        int32_t offered;
    };
    // 1.3 rounds up to 140 as in ChooseZoomStep, and 2.6 is past every step and reads as 100. Ten
    // files are cut to eight offered styles, and no files give an empty selector.
    for (const Case& c : {Case{1.3, 3, 140, 3}, Case{2.6, 10, 100, 8}, Case{1.0, 0, 100, 0}}) {
        WizardSetup setup(c.zoom, c.styleFiles);
        MStyleWizard wizard("StyleWizard");
        EXPECT_EQ(wizard.GetPageCount(), 5);
        EXPECT_EQ(kStyleZoomPercents[wizard.GetZoomStep()], c.percent) << c.zoom;
        EXPECT_EQ(wizard.GetStyleNames().GetCount(), c.offered) << c.styleFiles;
        EXPECT_EQ(wizard.GetStyleSelector()->GetItemCount(), c.offered);
        EXPECT_EQ(wizard.GetSizeSelector()->GetItemCount(), 9);
        EXPECT_EQ(wizard.GetEditorModeSelector()->GetItemCount(), 3);
        // Without colour schemes the one item is the default scheme.
        EXPECT_EQ(wizard.GetColorSchemeSelector()->GetItemCount(), 1);
    }
}

TEST(StyleWizardChoices, SizeAndEditorModeApplyAtOnce)
{
    WizardSetup setup(1.0, 2);
    MStyleWizard wizard("StyleWizard");
    MSelector* size = wizard.GetSizeSelector();
    size->SetSelectionRef(MSelectionBinding::Set(3), true); // 120 %
    // The selection applies only when OnSizeChanged runs, and both axes move together to 1.2.
    wizard.OnSizeChanged();
    EXPECT_DOUBLE_EQ(setup.style.GetZoomX(), 1.2);
    EXPECT_DOUBLE_EQ(setup.style.GetZoomY(), 1.2);

    // The editor mode is global to MWindows, so it is set to 2 before and after, and no other test
    // sees the change.
    MWindows::SetEditorMode(2);
    wizard.GetEditorModeSelector()->SetSelectionRef(MSelectionBinding::Set(1), true);
    wizard.OnEditorModeChanged();
    EXPECT_EQ(MWindows::GetEditorMode(), 1);
    // Selector index 1 is stored in the settings by name, as "Knobs".
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("EditorMode", "")), "Knobs");
    MWindows::SetEditorMode(2);

    // A style choice asks for the style's default colours.
    wizard.GetStyleSelector()->SetSelectionRef(MSelectionBinding::Set(1), true);
    // Index 1 is the second file, B, since the files were named in order.
    wizard.OnStyleChanged();
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("Style", "")), "B");
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("SetDefaultColors", "")), "1");
}

MString WizardSchemeColor(int32_t scheme, int32_t stripe)
{
    // Each channel is two hex digits: red is 20 times the scheme plus the stripe, green 40 plus
    // the stripe, blue 200 minus the scheme, and alpha is FF. Scheme 1, stripe 2 gives 22, 42 and
    // 199, written 162AC7FF.
    return MString::Format("%02X%02X%02XFF", 20 * scheme + stripe, 40 + stripe, 200 - scheme);
}

// Ten colour schemes; the third is stored compressed and holds the same
// colours as the second; the fourth lacks its last colour.
void WizardTenSchemes(MXMLItem& tree)
{
    MXMLItem& folder = *tree.AddSubItem("folder");
    for (int32_t scheme = 0; scheme < 10; ++scheme) {
        MXMLItem& preset = *folder.AddSubItem("preset");
        MXMLItem settings;
        settings.name = "preset";
        for (int32_t stripe = 0; stripe < 4; ++stripe) {
            if (scheme == 3 && stripe == 3)
                continue; // a missing colour
            settings.SetAttribute("MainColor" + MString::FromInteger(stripe),
                                  WizardSchemeColor(scheme == 2 ? 1 : scheme, stripe));
        }
        // Every scheme but 2 is copied plain. Scheme 2 is saved compressed, then written as
        // upper-case hex, high nibble first, into the preset's text with compressed set to 1.
        if (scheme != 2) {
            XMLNodeCopy(preset, settings);
            continue;
        }
        MMemoryStream packed;
        settings.SaveCompressed(packed, "utf-8");
        std::string hex;
        for (int64_t i = 0; i < packed.GetSize(); ++i) {
            static const char digits[] = "0123456789ABCDEF";
            const uint8_t byte = uint8_t(packed.GetBytes()[i]);
            // Each byte becomes two characters; a byte of 0x3C becomes "3C".
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        preset.SetAttribute("compressed", 1);
        preset.text = MString::From8Bit(hex.data(), int32_t(hex.size()));
    }
}

std::string WizardSwatchColor(const MBitmap& swatch, int32_t x)
{
    // Returns the pixel in the swatch's top row at x as hex text, the form the scheme colours were
    // written in.
    return styles_test::StyleText(MColor::ToHexText(swatch.GetPixel(x, 0)));
}

TEST(StyleWizardSchemes, SwatchesOfTheSelectedStylesSchemes)
{
    WizardSetup setup(1.3, 2);
    styles_test::SchemeSource schemes(WizardTenSchemes);
    setup.style.SetPresetSource(&schemes);
    MStyleWizard wizard("StyleWizard");
    // The wizard opens with the first style, A, selected, so it reads that style's list and asks
    // for no more than kMaximalSchemes.
    EXPECT_EQ(styles_test::StyleText(schemes.lastList), "StyleSettings_A");
    EXPECT_EQ(schemes.lastMaximum, MStyleWizard::kMaximalSchemes) << "the wizard asks for no more than it shows";
    MSelector* selector = wizard.GetColorSchemeSelector();
    ASSERT_EQ(selector->GetItemCount(), MStyleWizard::kMaximalSchemes) << "at most eight of ten";
    // ScaleX applies the loaded zoom 1.3 itself, not the 140 % step. 24 times 1.3 is 31.2, kept as
    // 31 pixels per stripe, so a swatch is 124 pixels wide.
    const int32_t stripe = setup.style.ScaleX(24);
    ASSERT_EQ(stripe, 31);
    std::vector<std::string> shown[8];
    for (int32_t i = 0; i < selector->GetItemCount(); ++i) {
        const MContent& item = selector->GetItem(i);
        const MBitmap* swatch = item.Get().bitmap;
        ASSERT_NE(swatch, nullptr) << i;
        EXPECT_FALSE(item.HasText()) << "the swatch alone";
        ASSERT_EQ(swatch->GetWidth(), 4 * stripe);
        ASSERT_EQ(swatch->GetHeight(), setup.style.ScaleY(24));
        for (int32_t k = 0; k < 4; ++k) {
            // The first and last columns of each stripe must match, so each colour fills the whole
            // width of its stripe.
            EXPECT_EQ(WizardSwatchColor(*swatch, k * stripe), WizardSwatchColor(*swatch, (k + 1) * stripe - 1));
            shown[i].push_back(WizardSwatchColor(*swatch, k * stripe));
        }
    }
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(shown[0][size_t(k)], styles_test::StyleText(WizardSchemeColor(0, k)));
    EXPECT_EQ(shown[2], shown[1]) << "compressed and plain show the same swatch";
    // Scheme 3 has no MainColor3, so its fourth stripe is drawn in the empty colour.
    EXPECT_EQ(shown[3][3], "00000000") << "a missing colour is the empty colour";

    // Another style reads its own list and keeps the selected index.
    wizard.GetColorSchemeSelector()->SetSelectionRef(MSelectionBinding::Set(5), true);
    wizard.GetStyleSelector()->SetSelectionRef(MSelectionBinding::Set(1), true);
    // The scheme selection 5 survives the change of style and is written to the settings as
    // ColorScheme.
    wizard.OnStyleChanged();
    EXPECT_EQ(styles_test::StyleText(schemes.lastList), "StyleSettings_B");
    EXPECT_EQ(selector->GetSelection(), 5);
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("ColorScheme", "")), "5");
}

TEST(StyleWizardPreviews, DemonstrationWindowsTextsAndTheTwelveValueControls)
{
    WizardSetup setup(1.0, 1);
    MStyleWizard wizard("StyleWizard");
    for (int32_t page : {1, 2}) {
        MControl* show = nullptr;
        for (int32_t i = 0; i < wizard.GetPage(page)->GetChildCount(); ++i)
            if (styles_test::StyleText(wizard.GetPage(page)->GetChild(i)->GetId()) == "Show")
                show = wizard.GetPage(page)->GetChild(i);
        ASSERT_NE(show, nullptr) << page;
        EXPECT_EQ(show->GetLayoutBorder(), (MVector2DT<int>{30, 30}));
        // Three panels of value controls and the row, loaded from the description.
        int32_t trackers = 0, knobs = 0, valueButtons = 0;
        // The walk is recursive and tests MTracker before MValueButton and MKnob; with else-if, a
        // control is counted once.
        std::function<void(MControl*)> count = [&](MControl* control) {
            if (dynamic_cast<MTracker*>(control))
                ++trackers;
            else if (dynamic_cast<MValueButton*>(control))
                ++valueButtons;
            else if (dynamic_cast<MKnob*>(control))
                ++knobs;
            for (int32_t i = 0; i < control->GetChildCount(); ++i)
                count(control->GetChild(i));
        };
        count(show);
        EXPECT_EQ(trackers, 4) << page;
        EXPECT_EQ(valueButtons, 4) << page;
        EXPECT_EQ(knobs, 3) << page << ": two knobs and a rotator";
    }
    // The texts wrap to the page's width in a viewer.
    for (const char* id : {"Info", "Tips"}) {
        MViewer* info = nullptr;
        for (int32_t page : {0, 4})
            for (int32_t i = 0; i < wizard.GetPage(page)->GetChildCount(); ++i)
                if (styles_test::StyleText(wizard.GetPage(page)->GetChild(i)->GetId()) == id)
                    info = dynamic_cast<MViewer*>(wizard.GetPage(page)->GetChild(i));
        ASSERT_NE(info, nullptr) << id;
        EXPECT_NE(GetContentSTML(info->GetStatic()->GetContent()), nullptr) << id << " shows markup";
    }
    // Each of the three editor mode items shows markup content.
    for (int32_t mode = 0; mode < 3; ++mode)
        EXPECT_NE(GetContentSTML(wizard.GetEditorModeSelector()->GetItem(mode)), nullptr) << mode;

    // Four values in each of the three modes, one value shared by three controls.
    const MArray<MControl*>& controls = wizard.GetDemonstrationControls();
    ASSERT_EQ(controls.GetCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        // Controls come by mode in groups of four: 0 to 3 are trackers, 4 to 7 knobs and 8 to 11
        // value buttons, each inside the panel EditorMode0 to EditorMode2. For example i = 6 is
        // mode 1, a knob sharing its value with controls[2].
        const int32_t mode = i / 4;
        MControl* control = controls[i];
        EXPECT_EQ(styles_test::StyleText(control->GetParent()->GetId()), "EditorMode" + std::to_string(mode));
        EXPECT_EQ(mode == 0, dynamic_cast<MTracker*>(control) != nullptr) << i;
        EXPECT_EQ(mode == 1, dynamic_cast<MKnob*>(control) != nullptr) << i;
        EXPECT_EQ(mode == 2, dynamic_cast<MValueButton*>(control) != nullptr) << i;
        MControlValue* value = dynamic_cast<MControlValue*>(control);
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->GetValue(), dynamic_cast<MControlValue*>(controls[i % 4])->GetValue()) << i;
    }
    EXPECT_EQ(styles_test::StyleText(dynamic_cast<MControlValue*>(controls[3])->GetValue()->FormatValue()), "1000 Hz");
    // Autosave of the window's state is turned off before preparing it, and preparing must not
    // throw.
    wizard.SetFlag(MControlFlag::AutoSaveState, false);
    EXPECT_NO_THROW(wizard.PrepareWindowForDisplay());
}

// In a shipped style the previews are live windows: their captioned panels
// get caption bars, and the wizard lays out and paints every page.
TEST(StyleWizardPreviews, LaidOutAndPaintedInAShippedStyle)
{
    gui_test::TemporaryHome home;
    MTexturedStyle style;
    styles_test::LoadShipped(style, styles_test::ShippedStyleBytes(MStyleArt::Look::Default));
    MWindowSystemOffscreen system;
    MWindows windows(&system, &style);
    style.ComputeMetrics(&windows);
    MStyleWizard wizard("StyleWizard");
    wizard.SetFlag(MControlFlag::AutoSaveState, false);
    wizard.PrepareWindowForDisplay();
    // Page 0 shows first, and OnNext moves one page at a time, with the current page checked to
    // follow. windows.OnTimer runs before each page is painted.
    for (int32_t page = 0; page < wizard.GetPageCount(); ++page) {
        if (page > 0)
            wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentPage(), page);
        windows.OnTimer();
        EXPECT_NO_THROW(system.Paint(&wizard)) << page;
    }
    int32_t captioned = 0, barred = 0;
    std::function<void(MControl*)> walk = [&](MControl* control) {
        // A control counts as captioned only when it has a caption type and the style has a
        // caption element for its control type. Each such control must also have a caption panel.
        if (control->GetCaptionType() != 0 && style.GetCaptionElement(control->GetControlType(), control->GetCaptionType())) {
            ++captioned;
            barred += style.GetCaptionPanel(control) != nullptr;
        }
        for (int32_t i = 0; i < control->GetChildCount(); ++i)
            walk(control->GetChild(i));
    };
    // Page 1 is one of the two demonstration pages, holding the captioned value panels.
    walk(wizard.GetPage(1));
    EXPECT_GE(captioned, 4) << "three demonstration panels and the additional one";
    EXPECT_EQ(barred, captioned);
}

}  // namespace
