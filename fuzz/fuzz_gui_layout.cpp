// GUI descriptions place controls with layouts read from XML: any layout
// element with any children must load (or refuse with MException), arrange
// and measure without touching memory outside the grid's rows, and keep a
// grid's column count within its row record.
//
// Input: an XML document. The root names the layout ("grid", "corner",
// "top", "left", "right", "bottom", "vertical", "horizontal", "overlay",
// "occupyborder"); each child element is a control with its content and
// placement attributes, plus "sizex", "sizey", "ratiox", "ratioy".

#include "XMLFuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gui/MContentDrawing.h"
#include "gui/MControl.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MXmlAttributes.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool Named(const MXMLItem& item, const char* name)
{
    return MString::CompareNoCase(item.name, 0, MString(name), 0, 0x7fffffff) == 0;
}

MLayout* MakeLayout(MControl& owner, const MXMLItem& root)
{
    if (Named(root, "corner"))
        return new MLayoutCorner(&owner);
    if (Named(root, "top"))
        return new MLayoutTop(&owner);
    if (Named(root, "left"))
        return new MLayoutLeft(&owner);
    if (Named(root, "right"))
        return new MLayoutRight(&owner);
    if (Named(root, "bottom"))
        return new MLayoutBottom(&owner);
    if (Named(root, "vertical"))
        return new MLayoutVertical(&owner);
    if (Named(root, "horizontal"))
        return new MLayoutHorizontal(&owner);
    if (Named(root, "overlay"))
        return new MLayoutSwitch(&owner, true);
    if (Named(root, "occupyborder"))
        return new MLayoutOccupyBorder(&owner);
    return new MLayoutGrid(&owner, 1, 0);
}

int32_t Read(const MXMLItem& item, const char* name, int32_t low, int32_t high)
{
    int32_t value = 0;
    ReadIntAttribute(item, name, value);
    return std::clamp(value, low, high);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    MControl owner(nullptr, "owner");
    MLayout* layout = MakeLayout(owner, root);
    try {
        layout->LoadFromXml(root);
    } catch (const MException&) {
    }
    const int32_t count = std::min(root.GetSubItemCount(), 200);
    for (int32_t i = 0; i < count; ++i) {
        const MXMLItem& element = *root.GetSubItem(i);
        MControl* control = new MControl(&owner, "");
        control->StoreSize({Read(element, "sizex", 0, 4000), Read(element, "sizey", 0, 4000)});
        control->SetLayoutRatio({Read(element, "ratiox", 0, 1000000), Read(element, "ratioy", 0, 1000000)});
        control->SetFlag(MControlFlag::Visible, (i % 5) != 4);
        MContent content;
        try {
            LoadContentFromXml(content, element);
        } catch (const MException&) {
        }
        try {
            layout->AddControl(control);
            layout->LoadControlPlacement(control, element);
        } catch (const MException&) {
        }
    }
    if (auto* grid = dynamic_cast<MLayoutGrid*>(layout))
        Check(grid->GetColumns() >= 1 && grid->GetColumns() <= MLayoutGrid::kMaximalColumns);
    try {
        const MRectT<int> rect{0, 0, Read(root, "width", 0, 5000) - 1, Read(root, "height", 0, 5000) - 1};
        layout->Arrange(&owner, rect);
        MLayoutSizes minimal, current;
        layout->ComputeMinimalSize(&owner, minimal);
        layout->ComputeCurrentSize(&owner, current);
        Check(minimal.clientWidth >= 0 && minimal.clientHeight >= 0);
    } catch (const MException&) {
    }
    return 0;
}
