// The basic controls' entries of a window state file come back from the
// user's folder, where anything may have happened to them: any document
// must load into check boxes, buttons, a scroll bar, a zoomer and a
// collapsable container (or be refused with MException), leave each in a
// state it can show, paint, and save again.
//
// Input: an XML document, read as a window's "ControlState" element.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gui/MControl.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MZoomer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    int32_t group = 0;
    MControl window(nullptr, "Editor");
    auto* check = new MCheckBox(&window, "check", MContent::FromText("Bypass"));
    check->SetMode(MCheckBox::kThreeState, true);
    auto* toggle = new MButton(&window, "toggle");
    toggle->SetMode(MButton::kSwitchable, true);
    auto* radio = new MButton(&window, "radio");
    radio->SetSwitchedValue(2);
    radio->SetRadioGroup(&group);
    auto* bar = new MScrollBar(&window, "bar");
    auto* zoomer = new MZoomer(&window, "zoomer", MScrollBar::kHorizontal, 7, 0.0, 1.0, 0.01);
    auto* collapsing = new MCollapsableContainer(&window, "collapsing", 2, 2);
    new MProgressBar(collapsing->GetInnerContainer(), "progress");
    window.InitAsWindow(nullptr, "", 0, {10, 40}, {200, 160}, false);
    try {
        window.LoadState(root);
        window.PrepareWindowForDisplay();
    } catch (const MException&) {
        return 0;
    }
    FuzzCheck(check->GetState() >= 0 && check->GetState() <= 2);
    FuzzCheck(group == 0 || group == 2);
    // A range with a page inside it keeps the position inside too.
    if (bar->GetMaximum() >= bar->GetMinimum() && bar->GetPageSize() > 0) {
        FuzzCheck(bar->GetPosition() >= bar->GetMinimum());
        FuzzCheck(int64_t(bar->GetPosition()) + bar->GetPageSize() - 1 <= bar->GetMaximum());
    }
    const double view = zoomer->GetViewSize();
    FuzzCheck(std::isnan(view) || view >= zoomer->GetMinimalPageSize());
    window.MarkAllDirty();
    window.PaintNow();
    MXMLItem saved;
    window.SaveState(saved);
    return 0;
}
