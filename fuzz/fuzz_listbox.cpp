// List-box definitions and saved list state come from files that anything
// may have happened to: any document must load into a list box (or be
// refused with MException), lay out, hit-test and paint without a crash,
// and leave the indices inside the list.
//
// Input: an XML document whose root is read as a "listbox" definition and
// whose first "state" child, when there is one, as the list's saved state.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>

#include "gui/lists/MListBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MWindowSystemOffscreen& system = FuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    MControl window(nullptr, "w");
    MListBox* list = new MListBox(&window, "list");
    list->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    list->SetFlag(MControlFlag::StyleSize, false);
    list->SetMinimalSize({90, 70});
    list->StoreSize({90, 70});
    window.InitAsWindow(nullptr, "", 0, {10, 40}, {120, 100}, false);
    try {
        list->LoadFromXml(root);
        window.PrepareWindowForDisplay();
        if (MXMLItem* state = root.FindFirstSubItem("state"))
            list->LoadState(*state);
        system.Show(&window);
        system.Paint(&window);
    } catch (const MException&) {
        return 0;
    }
    const int32_t count = list->GetItemCount();
    FuzzCheck(list->GetColumnCount() >= 1 && list->GetColumnWidth() >= 1 && list->GetItemHeight() >= 1);
    if (count > 0) {
        FuzzCheck(list->IsValidIndex(list->GetCurrentIndex()));
        FuzzCheck(list->GetFirstVisible() >= 0 && list->GetFirstVisible() < count);
        for (int32_t y = -40; y < 120; y += 13)
            for (int32_t x = -10; x < 100; x += 23)
                FuzzCheck(list->IsValidIndex(list->GetItemIndexAt(x, y)));
    }
    MXMLItem saved;
    list->SaveState(saved);
    MGetGlobalEventProcessor()->ProcessEvents();
    return 0;
}
