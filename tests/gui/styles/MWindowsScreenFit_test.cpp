// The window manager's retreat that makes a window fit the screen: editor
// mode, zoom steps, default zoom, the minimalistic style, and what is saved.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/TestStyle.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// A style that keeps only what the retreat changes: its zoom and name.
class FitTestStyle : public gui_test::TestStyle {
public:
    double zoom = 1.0;
    std::string name = "Default";
    bool defaultColors = false;
    int32_t loads = 0, computes = 0;

    void Save(MXMLItem& record) override
    {
        // The zoom goes under both keys; the test reads ResizeX back from the saved file.
        record.SetAttribute("ResizeX", zoom);
        record.SetAttribute("ResizeY", zoom);
        record.SetAttribute("Style", MString::From8Bit(name.data(), int32_t(name.size())));
    }
    void Load(MXMLItem& record) override
    {
        ++loads;
        // A record without ResizeX sets the zoom back to 1.0 instead of keeping the previous
        // value.
        zoom = record.FindAttribute("ResizeX") ? record.GetAttribute("ResizeX", "1").ToDouble() : 1.0;
        const MString style = record.GetAttribute("Style", "Default");
        name.clear();
        for (int32_t i = 0; i < style.GetLength(); ++i)
            name += char(style.GetChar(i));
        // The cases expect this to be true exactly when the style ends as Minimalistic.
        defaultColors = record.GetAttribute("SetDefaultColors", "0").ToInteger() == 1;
    }
    void ComputeMetrics(MWindows* owner) override
    {
        MStyle::ComputeMetrics(owner);
        // Counted so the test can check that every load was followed by one computation.
        ++computes;
    }
};

// A window whose content grows with the style's zoom, is half as large in
// the minimalistic style and shrinks by its rebuild factor once rebuilt.
class FitTestWindow : public MControl {
public:
    FitTestWindow(FitTestStyle& style, MVector2DT<int> base) : MControl(nullptr, "fit"), fStyle(style), fBase(base) {}
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        // For example, base 900 at zoom 1.2 in the minimalistic style gives 900 * 1.2 * 0.5 = 540,
        // within the 1000-pixel work area.
        const double factor = fStyle.zoom * (fStyle.name == "Minimalistic" ? 0.5 : 1.0) * (rebuilt ? 0.5 : 1.0);
        width = int32_t(fBase.x * factor);
        height = int32_t(fBase.y * factor);
    }
    bool rebuilt = false;
    int32_t rebuilds = 0;

private:
    FitTestStyle& fStyle;
    MVector2DT<int> fBase;
};

void RebuildFitTestWindow(void* owner, MControl* window)
{
    // The test passes the window itself as the owner argument, so both pointers must be the same.
    EXPECT_EQ(owner, window);
    FitTestWindow* fit = static_cast<FitTestWindow*>(window);
    // A rebuilt window halves its content: base 1500 becomes 750 and fits.
    fit->rebuilt = true;
    ++fit->rebuilds;
}

TEST(WindowsScreenFit, RetreatsStepByStep)
{
    struct Case {
        const char* what;
        double zoom;
        MVector2DT<int> base;
        // The margin adds to the height: base 480 at zoom 2.0 is 960 + 50 = 1010, too tall, while
        // at 1.8 it is 864 + 50 = 914.
        int32_t marginY;
        int32_t editorMode; // -1: no rebuild handler
        bool fits;
        double zoomAfter;
        const char* styleAfter;
        int32_t rebuilds;
        bool saved;
    };
    // A 1000 x 1000 work area.
    const Case cases[] = {
        {"fits at once", 2.5, {300, 300}, 0, -1, true, 2.5, "Default", 0, false},
        {"2.5 fits at 1.8", 2.5, {500, 500}, 0, -1, true, 1.8, "Default", 0, true},
        {"exactly 1.9 goes to 1.8", 1.9, {540, 540}, 0, -1, true, 1.8, "Default", 0, true},
        {"the margin counts", 2.0, {300, 480}, 50, -1, true, 1.8, "Default", 0, true},
        {"1.6 fits at 1.4", 1.6, {700, 100}, 0, -1, true, 1.4, "Default", 0, true},
        {"1.6 fits at the default", 1.6, {800, 100}, 0, -1, true, 1.0, "Default", 0, true},
        {"1.2 goes to the minimalistic style", 1.2, {100, 900}, 0, -1, true, 1.2, "Minimalistic", 0, true},
        {"never fits", 1.0, {3000, 100}, 0, -1, false, 1.0, "Minimalistic", 0, false},
        {"the buttons mode and a rebuild", 1.0, {1500, 100}, 0, 0, true, 1.0, "Default", 1, true},
        {"already buttons: no rebuild", 1.0, {1500, 100}, 0, 2, true, 1.0, "Minimalistic", 0, true},
    };
    for (const Case& c : cases) {
        // Each case has its own home, so the settings file checked below can come only from this
        // case.
        gui_test::TemporaryHome home;
        FitTestStyle style;
        style.zoom = c.zoom;
        MWindowSystemOffscreen system;
        system.GetDisplay().SetScreens({{{0, 0, 999, 999}, {0, 0, 999, 999}}});
        MWindows windows(&system, &style);
        FitTestWindow window(style, c.base);
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false);
        // Without a rebuild handler the mode is 0; the rebuild cases start in the mode they name.
        MWindows::SetEditorMode(c.editorMode < 0 ? 0 : c.editorMode);
        const bool fits = windows.EnsureWindowFitsTheScreen(&window, true, 0, c.marginY,
                                                            c.editorMode < 0 ? nullptr : &RebuildFitTestWindow, &window);
        EXPECT_EQ(fits, c.fits) << c.what;
        EXPECT_DOUBLE_EQ(style.zoom, c.zoomAfter) << c.what;
        EXPECT_EQ(style.name, c.styleAfter) << c.what;
        EXPECT_EQ(style.defaultColors, std::string(c.styleAfter) == "Minimalistic") << c.what;
        EXPECT_EQ(window.rebuilds, c.rebuilds) << c.what;
        EXPECT_EQ(style.loads, style.computes) << c.what;
        if (c.editorMode >= 0) {
            EXPECT_EQ(MWindows::GetEditorMode(), 2) << c.what;
        }
        const std::filesystem::path settings = std::filesystem::path(
            [&] {
                const MString path = windows.GetStyleSettingsPath(-1);
                std::string text;
                for (int32_t i = 0; i < path.GetLength(); ++i)
                    text += char(path.GetChar(i));
                return text;
            }());
        // A case that fits at once, or never fits, leaves no settings file.
        EXPECT_EQ(std::filesystem::exists(settings), c.saved) << c.what;
        if (c.saved) {
            MXMLItem saved;
            saved.LoadFromFile(settings.c_str());
            EXPECT_DOUBLE_EQ(saved.GetAttribute("ResizeX", "0").ToDouble(), c.zoomAfter) << c.what;
        }
        // The editor mode is process-wide, so it goes back to 2 before the next case.
        MWindows::SetEditorMode(2);
    }
}

}  // namespace
