// Menu-bar definitions come from XML GUI files a skin or a user may change:
// any "menubar" element must load (or refuse with MException), its entries
// and nested menus must measure, lay out and paint, and a saved state read
// back into its menus must leave every item without marks, all without
// touching memory the bar does not own.
//
// Input: an XML document whose root element is the "menubar": its common
// attributes, then "item" elements with content attributes and nested
// "item" elements (text, icon, id) for the menus.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MControl.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuBar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    auto window = std::make_unique<MControl>(nullptr, "fuzzed");
    window->SetFlag(MControlFlag::AutoSaveState, false);
    auto* bar = new MMenuBar(window.get(), "bar");
    try {
        bar->LoadFromXml(root);
    } catch (const MException&) {
    }
    try {
        window->InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
        window->PrepareWindowForDisplay();
        MBitmap target(MVector2DT<int>{64, 32});
        MDrawerToMBitmap drawer(&target);
        drawer.SetClipRect({0, 0, 63, 31});
        bar->Paint(&drawer);
        for (int32_t i = 0; i < bar->GetItemCount(); ++i) {
            // An entry's left edge hits it or, where entries overlap, one to
            // its left; an entry with no width (an empty text) cannot be hit.
            const MRectT<int> rect = bar->GetItemRect(i);
            if (rect.x2 >= rect.x1)
                FuzzCheck(bar->GetItemAt({rect.x1, 0}) <= i);
            MMenu* menu = bar->GetItem(i)->menu;
            if (!menu)
                continue;
            menu->PrepareWindowForDisplay();
            MXMLItem state;
            menu->LoadState(state);
            for (int32_t j = 0; j < menu->GetItemCount(); ++j)
                FuzzCheck((menu->GetItem(j)->flags & (MMenuItem::kCheckMask | MMenuItem::kSelectedFlag)) == 0);
        }
    } catch (const MException&) {
    }
    return 0;
}
