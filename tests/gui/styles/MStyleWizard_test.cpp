// The style wizard: its pages and selectors, the zoom step read from the
// settings, at most eight styles, and choices applied to the style at once.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MSelector.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MStyleWizard.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// A manager over a base style at a zoom, with a styles folder of some files.
struct WizardSetup {
    gui_test::TemporaryHome home;
    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    MWindowSystemOffscreen system;
    MWindows windows{&system, &style};

    WizardSetup(double zoom, int32_t styleFiles)
    {
        const std::filesystem::path folder = home.GetRoot() / "wizardstyles";
        std::filesystem::create_directories(folder);
        for (int32_t i = 0; i < styleFiles; ++i)
            std::ofstream((folder / (std::string(1, char('A' + i)) + ".mstyle")).string()) << "x";
        const std::string text = folder.string();
        style.SetStylesFolderOverride(MString::From8Bit(text.data(), int32_t(text.size())));
        file.LoadInto(style);
        MXMLItem record;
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
    wizard.OnSizeChanged();
    EXPECT_DOUBLE_EQ(setup.style.GetZoomX(), 1.2);
    EXPECT_DOUBLE_EQ(setup.style.GetZoomY(), 1.2);

    MWindows::SetEditorMode(2);
    wizard.GetEditorModeSelector()->SetSelectionRef(MSelectionBinding::Set(1), true);
    wizard.OnEditorModeChanged();
    EXPECT_EQ(MWindows::GetEditorMode(), 1);
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("EditorMode", "")), "Knobs");
    MWindows::SetEditorMode(2);

    // A style choice asks for the style's default colours.
    wizard.GetStyleSelector()->SetSelectionRef(MSelectionBinding::Set(1), true);
    wizard.OnStyleChanged();
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("Style", "")), "B");
    EXPECT_EQ(styles_test::StyleText(wizard.GetSettings().GetAttribute("SetDefaultColors", "")), "1");
}

}  // namespace
