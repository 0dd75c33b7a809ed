// Window state files: the window's position, size, maximized and collapsed
// states and whatever its controls keep, as a tree of elements that mirrors
// the tree of controls.

#include <algorithm>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MRects.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"

namespace {

// The "windowposx" that marks a position never to restore.
constexpr int64_t kNoSavedPosition = 2147483647;

// Saves and restores a window's state as attributes of an XML element that mirrors the control
// tree. SaveState writes the collapsed state and switch caption buttons, plus the position and
// size for the control that is its own window, then recurses into children that enable saving,
// each under a sub-element named by the child's id. LoadState reads the same shape back; it
// restores the frame through RestoreWindowFrame, which fits the saved rectangle onto the current
// screen area. SaveStateFile and LoadStateFile wrap the tree in a "ControlState" root and store it
// in a per-window file under the user data path. Saving holds the control's lock for reading and
// loading holds it for writing.
int64_t IntegerAttribute(const MXMLItem& item, const char* name, int64_t fallback)
{
    const MAttribute* attribute = item.FindAttribute(name);
    return attribute ? attribute->value.ToInteger() : fallback;
}

// Clamps a 64-bit coordinate read from a file into the int range.
int32_t Coordinate(int64_t value)
{
    // Values are limited to plus or minus 0x40000000 rather than the full int range: 5000000000
    // becomes 1073741824 and -5000000000 becomes -1073741824.
    return static_cast<int32_t>(std::clamp<int64_t>(value, -0x40000000LL, 0x40000000LL));
}

}  // namespace

bool MControl::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Only the collapsed state, the saved position or a child that wrote something set this. A
    // parent deletes the element of any child that returns false.
    bool wrote = false;
    if (fFlags.Has(MControlFlag::Collapsable)) {
        item.SetAttribute("collapsed", IsCollapsed() ? 1 : 0);
        wrote = true;
    }
    // Each switch button is stored under its own name as 1 or 0.
    for (MCaptionButton* button : fCaptionButtons)
        if (button->IsSwitch())
            item.SetAttribute(button->GetName(), button->GetState().Get() ? 1 : 0);
    // Only the control that is its own window saves a frame; controls inside it skip this block.
    if (fWindow == this) {
        if (fFlags.Has(MControlFlag::SaveWindowPosition)) {
            item.SetAttribute("windowposx", fPosition.x);
            item.SetAttribute("windowposy", fPosition.y);
            wrote = true;
        }
        if (fFlags.Has(MControlFlag::SaveWindowSize)) {
            item.SetAttribute("windowsizex", fSize.x);
            item.SetAttribute("windowsizey", fSize.y);
            // Removing the mark when the window is not maximized keeps a reused element from
            // restoring an earlier maximized state.
            if (IsMaximized())
                item.SetAttribute("maximized", 1);
            else
                item.RemoveAttribute("maximized");
        }
    }
    if (fFlags.Has(MControlFlag::SaveSubControlState)) {
        for (MControl* child : fChildren) {
            if (!child->HasFlag(MControlFlag::EnableSaveState))
                continue;
            // The child's id names its sub-element, so LoadState can find it again with
            // FindFirstSubItem.
            MXMLItem* element = item.GetOrCreateSubItem(child->GetId());
            // A child that wrote nothing has its element deleted, so the file keeps no empty
            // entries.
            if (child->SaveState(*element))
                wrote = true;
            else
                MXMLItem::Delete(element);
        }
    }
    return wrote;
}

void MControl::LoadState(MXMLItem& item)
{
    // The lock is taken for writing because loading changes the collapsed state, switches, bounds
    // and children.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A collapsable control without "collapsed" is expanded.
    if (fFlags.Has(MControlFlag::Collapsable))
        SetCollapsed(IntegerAttribute(item, "collapsed", 0) != 0);
    // An absent attribute leaves that switch as it is, not off.
    if (fFlags.Has(MControlFlag::SaveSubControlState))
        for (MCaptionButton* button : fCaptionButtons)
            if (button->IsSwitch())
                if (const MAttribute* attribute = item.FindAttribute(button->GetName()))
                    button->SetSwitchValue(attribute->value.ToInteger() != 0);
    // The frame is restored only on the window's own control and only when at least one of the two
    // save flags is set.
    if (fWindow == this &&
        (fFlags.Has(MControlFlag::SaveWindowPosition) || fFlags.Has(MControlFlag::SaveWindowSize)))
        RestoreWindowFrame(item);
    if (fFlags.Has(MControlFlag::SaveSubControlState)) {
        for (MControl* child : fChildren) {
            if (!child->HasFlag(MControlFlag::EnableSaveState))
                continue;
            // A child without an element in the file is set to its default instead of keeping its
            // current state.
            if (MXMLItem* element = item.FindFirstSubItem(child->GetId()))
                child->LoadState(*element);
            else
                child->SetToDefault();
        }
    }
}

void MControl::RestoreWindowFrame(MXMLItem& item)
{
    // Maximized takes precedence: no saved position or size is applied, but the position still
    // counts as restored.
    if (IntegerAttribute(item, "maximized", 0) != 0) {
        Maximize();
        fFlags.Set(MControlFlag::PositionRestored);
        return;
    }
    // The sentinel fallback means an absent "windowposx", or one equal to the sentinel, leaves the
    // frame untouched.
    const int64_t savedX = IntegerAttribute(item, "windowposx", kNoSavedPosition);
    if (savedX == kNoSavedPosition)
        return;
    // Minimal sizes are made valid before the new bounds are set.
    if (!fFlags.Has(MControlFlag::MinimalSizesValid))
        ComputeMinimalSizes();
    int64_t x = Coordinate(savedX);
    // A missing "windowposy", "windowsizex" or "windowsizey" falls back to the current position or
    // size.
    int64_t y = Coordinate(IntegerAttribute(item, "windowposy", fPosition.y));
    // A damaged file's sizes below one pixel count as one.
    const int64_t w = std::max<int64_t>(1, Coordinate(IntegerAttribute(item, "windowsizex", fSize.x)));
    const int64_t h = std::max<int64_t>(1, Coordinate(IntegerAttribute(item, "windowsizey", fSize.y)));
    // Right and bottom are inclusive: x 100 with width 50 gives right 149.
    int64_t right = x + w - 1, bottom = y + h - 1;
    const MRectT<int> area = GetScreenArea();
    // The area's corners are inclusive, so x1 0 and x2 1919 give a width of 1920.
    const int64_t sw = int64_t(area.x2) + 1 - area.x1, sh = int64_t(area.y2) + 1 - area.y1;
    // With a 1920-pixel screen, x -2000 or right 3840 rejects the whole frame, while x -500 is
    // still moved onto the screen.
    if (y < -sh || x < -sw || right >= 2 * sw || bottom >= 2 * sh)
        return; // too far outside the screen
    ShiftSpanInto<int64_t>(x, right, area.x1, area.x2);
    ShiftSpanInto<int64_t>(y, bottom, area.y1, area.y2);
    // Any start still negative is moved to zero with its span kept: y -30 and bottom 470 become 0
    // and 500.
    const int64_t dx = std::max<int64_t>(0, -x), dy = std::max<int64_t>(0, -y);
    x += dx, right += dx, y += dy, bottom += dy;
    // Each side is capped at the screen area: a saved width of 2500 on a 1920-pixel screen becomes
    // 1920.
    const MVector2DT<int> size{int32_t(std::min(right + 1 - x, sw)), int32_t(std::min(bottom + 1 - y, sh))};
    // A collapsed window takes its size from the style, and a zero component keeps the saved one.
    if (IsCollapsed())
        if (MStyle* style = GetStyle())
            fCollapsedSize = style->GetCollapsedSize(this);
    MVector2DT<int> effective = size;
    if (IsCollapsed()) {
        if (fCollapsedSize.x != 0)
            effective.x = fCollapsedSize.x;
        if (fCollapsedSize.y != 0)
            effective.y = fCollapsedSize.y;
    }
    // The position field is set before SetBounds, which receives inclusive corners.
    fPosition = {int32_t(x), int32_t(y)};
    SetBounds({int32_t(x), int32_t(y), int32_t(x) + effective.x - 1, int32_t(y) + effective.y - 1});
    fFlags.Set(MControlFlag::PositionRestored);
}

MString MControl::GetStateFilePath()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MWindows* windows = MWindows::Get();
    // The file is "Window_" plus the window's id plus ".winstate"; without MWindows the module
    // passed is null.
    return MModule::GetDataPath_File_User(windows ? windows->GetModule() : nullptr,
                                          "Window_" + fWindow->GetId() + ".winstate", true);
}

void MControl::SaveStateFile()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MXMLItem item;
    item.name = "ControlState";
    // The result is ignored, so a root with no attributes is still written.
    SaveState(item);
    try {
        // Written to a temporary and renamed: a failure leaves the previous file whole.
        item.SaveToFile(GetStateFilePath(), false, "utf-8");
    } catch (const MException& failure) {
        // The failure is only reported; the caller is not told.
        DebugReport("The window state could not be saved: " + failure.GetMessage());
    }
}

bool MControl::LoadStateFile()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    try {
        const MString path = GetStateFilePath();
        MXMLItem item;
        item.LoadFromFile(path);
        LoadState(item);
        // The sense is inverted: false means the file was read and applied, true means it failed.
        return false;
    } catch (const MException&) {
        return true; // no file, or a damaged one: what was applied stays
    }
}
