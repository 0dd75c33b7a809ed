// The window manager's retreat that makes a window fit the screen: the most
// compact editor mode, smaller zoom steps, the default zoom and at last the
// compact "Minimalistic" style with its default colours.

#include <algorithm>
#include <memory>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MXMLItem.h"

namespace {

// The editor mode tried first when the window is too big; 2 is the index of "Buttons" in
// MWindowsStyles.cpp's editor mode names.
constexpr int32_t kFitEditorModeButtons = 2;

// A zoom factor of the settings as a decimal number; 1.0 when missing.
double FitZoomFactor(const MXMLItem& settings, const char* name)
{
    // A missing attribute counts as 1.0, so a style saved without a zoom skips both zoom steps
    // below (1.0 is under 1.5).
    const MAttribute* attribute = settings.FindAttribute(name);
    return attribute ? attribute->value.ToDouble() : 1.0;
}

}  // namespace

bool MWindows::EnsureWindowFitsTheScreen(MControl* window, bool save, int32_t marginX, int32_t marginY,
                                         RebuildWindow rebuild, void* rebuildOwner)
{
    return MEntryPoint(
        "MWindows::EnsureWindowFitsTheScreen",
        [&] {
            // The default style is the one changed, and PrepareChangeStyle is called before any
            // Load of it.
            MStyle* style = fDefaultStyle;
            PrepareChangeStyle(style);
            const MRectT<int> screen = fWindowSystem->GetCachedScreenRect(nullptr);
            // The screen rectangle is inclusive, hence the +1: x1 0 and x2 1919 give 1920. The
            // 64-bit width keeps the sum with a margin from overflowing.
            const int64_t screenWidth = int64_t(screen.x2) + 1 - screen.x1;
            const int64_t screenHeight = int64_t(screen.y2) + 1 - screen.y1;
            const auto fits = [&] {
                // ComputeSizesNow runs before GetMinimalSize, so each check reads the sizes of the
                // settings applied last.
                window->ComputeSizesNow();
                const MVector2DT<int> minimal = window->GetMinimalSize();
                // For example, a minimal width of 1800 with marginX 100 fits a screen 1920 wide,
                // because 1900 <= 1920.
                return int64_t(minimal.x) + marginX <= screenWidth && int64_t(minimal.y) + marginY <= screenHeight;
            };
            const auto succeed = [&] {
                // Only a step that changed something is saved; a window that fits at once returns
                // true below without saving.
                if (save)
                    SaveStyleSettings(-1);
                return true;
            };
            if (fits())
                return true;
            // Without a rebuild callback the editor mode is left alone, since the window could not
            // be rebuilt in the new mode.
            if (rebuild && GetEditorMode() != kFitEditorModeButtons) {
                SetEditorMode(kFitEditorModeButtons);
                rebuild(rebuildOwner, window);
                window->RecomputeSize();
                if (fits())
                    return succeed();
            }
            // A snapshot of the style's settings. Each later step edits this copy and reloads the
            // whole style from it, so the steps build on each other.
            auto settings = std::make_unique<MXMLItem>();
            style->Save(*settings);
            const auto apply = [&] {
                style->Load(*settings);
                // Metrics are recomputed and every window of the style is updated, not only this
                // window, before the check.
                style->ComputeMetrics(this);
                RecomputeWindowsOfStyle(style);
                window->RecomputeSize();
                return fits();
            };
            // The tolerance lets a zoom of exactly 1.9 count as 1.9.
            const double zoom = std::min(FitZoomFactor(*settings, "ResizeX"), FitZoomFactor(*settings, "ResizeY")) + 1e-20;
            // Zoom 2.0 tries 1.8, then 1.4, then no zoom, then "Minimalistic". Zoom 1.6 starts at
            // 1.4. Zoom 1.2 goes straight to "Minimalistic" with its zoom kept.
            if (zoom >= 1.9) {
                settings->SetAttribute("ResizeX", "1.8");
                settings->SetAttribute("ResizeY", "1.8");
                if (apply())
                    return succeed();
            }
            if (zoom >= 1.5) {
                settings->SetAttribute("ResizeX", "1.4");
                settings->SetAttribute("ResizeY", "1.4");
                if (apply())
                    return succeed();
                // With both zoom attributes gone, the style loads with its own default zoom.
                settings->RemoveAttribute("ResizeX");
                settings->RemoveAttribute("ResizeY");
                if (apply())
                    return succeed();
            }
            // This step is reached when every earlier one failed. On a false result the style
            // stays as this last apply left it.
            settings->SetAttribute("Style", "Minimalistic");
            settings->SetAttribute("SetDefaultColors", "1");
            if (apply())
                return succeed();
            return false;
        },
        false);
}
