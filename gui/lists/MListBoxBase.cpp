// The list-box base, and the parts of the list-box template that do not
// depend on the item class.

#include "gui/lists/MListBoxBase.h"

#include <algorithm>
#include <cstdlib>

#include "core/MSynchronizationObject.h"
#include "graphics/MFont.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MControlDoc.h"
#include "gui/controls/MScrollBar.h"
#include "gui/lists/MListBoxParts.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

MListBoxBase::MListBoxBase(MControl* parent, const MString& id, bool treeMode) : MControl(parent, id)
{
    MStyle* style = GetStyle();
    // The row height comes from the tree or list metric, or 0 without a style, which
    // HasFixedItemHeight reads as rows as tall as their content.
    fItemHeight = style ? style->GetMetric(treeMode ? kTreeItemHeightMetric : kListItemHeightMetric) : 0;
    SetListFlag(MListFlag::ItemChecks, false);
    SetListFlag(MListFlag::AbsoluteItemHeight, false);
    // The bar is a child placed by a right-edge layout; the list's row layout later replaces its
    // range and page.
    fScrollBar = new MScrollBar(this, "VScrollBar", MScrollBar::kVertical, 0, 100, 0, 10, 1);
    (new MLayoutRight(this))->AddControl(fScrollBar);
}

MListBoxBase::~MListBoxBase() = default;

void MListBoxBase::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MReadListFlag(element, "itemchecks", *this, MListFlag::ItemChecks);
    // Held so that a row's height times the shown rows stays within 32 bits.
    ReadDistanceAttribute(element, "itemheight", fItemHeight);
    // The count is read with kXmlMaximalLines as its limit, and a negative count is raised to 0.
    if (ReadCountAttribute(element, "minvisiblerows", kXmlMaximalLines, fMinimalVisibleRows))
        fMinimalVisibleRows = std::max(fMinimalVisibleRows, 0);
}

void MListBoxBase::SetItemHeight(int32_t height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (height == fItemHeight)
        return;
    fItemHeight = height;
    // Before the window is shown there is no relayout; the height takes effect at the first
    // layout.
    if (IsWindowShown())
        Actualise();
}

int32_t MListBoxBase::GetItemHeight() const
{
    int32_t height = fItemHeight;
    // The setting is scaled by the style's vertical factor unless AbsoluteItemHeight is set.
    if (!HasListFlag(MListFlag::AbsoluteItemHeight))
        if (MStyle* style = GetStyle())
            height = style->ScaleY(height);
    // A height that scales to 0 would stall every division of the layout.
    return std::max({height, fMinimalItemHeight, 1});
}

int32_t MListBoxBase::GetCheckBoxSize() const
{
    MStyle* style = GetStyle();
    return style ? style->GetMetric(kCheckBoxSizeMetric) : 0;
}

void MListBoxBase::PostNotification(MOnNotifyEvent& event)
{
    // The notification is posted to the global event processor, so handlers run later from its
    // queue, not inside this call.
    event.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

// --- Shared parts of the template ------------------------------------------------------------

int32_t MListControlType(const char* name)
{
    return MControlType::EnumFromName(name);
}

void MReadListFlag(const MXMLItem& element, const char* name, MListBoxBase& list, MListFlag flag)
{
    int32_t value = 0;
    // Only a present attribute changes the flag, and any non-zero integer sets it.
    if (ReadIntAttribute(element, name, value))
        list.SetListFlag(flag, value != 0);
}

int32_t MListFontHeight(MControl& control)
{
    MFont* font = control.GetFont();
    return font ? font->GetLineHeight() : 0;
}

void MWriteListBoxDoc(MXMLItem* item, bool multiSelect, bool itemMovable)
{
    item->SetAttribute(MDocumentationNames::kControlName,
                       MTranslateControlDoc(multiSelect ? "Multi-selection listbox" : "Listbox"));
    // Options that are off leave null entries that the loop skips: a movable single-selection list
    // gets five lines.
    const char* const lines[] = {
        "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
        "checked/unchecked.",
        itemMovable ? "<control>Left mouse button drag</control> changes the order of items by moving selected "
                      "item(s)."
                    : nullptr,
        "<control>Mouse-wheel</control> scrolls the view.",
        "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> move the "
        "selection.",
        // Space is left to the host (a play key), so the help does not offer it.
        "<control>Home</control> key selects the first item, <control>End</control> selects the last one.",
        multiSelect ? "<control>Click with Ctrl</control> switches items selection state." : nullptr,
        multiSelect ? "<control>Click with Shift</control> selects all items from the clicked one to the selected "
                      "one."
                    : nullptr,
    };
    for (const char* line : lines)
        if (line)
            item->AddSubItem(MDocumentationNames::kControlItem)->text = MTranslateControlDoc(line);
}

int32_t MListWheelSteps(int32_t delta)
{
    // Whole notches divide with truncation: 240 gives 2, -360 gives -3, and 200 gives 1; a partial
    // delta such as 40 gives its sign, and 0 gives 0.
    if (std::abs(delta) >= 120)
        return delta / 120;
    return (delta > 0) - (delta < 0);
}

MRectT<int> MListCheckBoxRect(const MRectT<int>& item, int32_t height, int32_t margin, int32_t size)
{
    MRectT<int> box;
    box.x1 = item.x1 + margin;
    box.x2 = box.x1 + size - 1;
    // The box is centred on the given height: an item at y1 10 and x1 0, height 20, margin 4 and
    // size 13 gives a box from (4, 14) to (16, 26).
    box.y1 = item.y1 + height / 2 - size / 2;
    box.y2 = box.y1 + size - 1;
    return box;
}
