// Window state files are read back from the user's folder, where anything
// may have happened to them: any document must load into a window tree (or
// be refused with MException) and leave the window inside the screen.
//
// Input: an XML document, read as a window's "ControlState" element.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>

#include "gui/MControl.h"

namespace {

class GrowingWindow : public MControl {
public:
    using MControl::MControl;
    int32_t GetResizeMode() override { return 3; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MWindowSystemOffscreen& system = FuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    GrowingWindow window(nullptr, "Editor");
    MControl* panel = new MControl(&window, "panel");
    MControl* list = new MControl(panel, "list");
    panel->SetFlag(MControlFlag::Collapsable);
    list->SetFlag(MControlFlag::Collapsable);
    list->SetMinimalSize({20, 20});
    window.InitAsWindow(nullptr, "", 0, {10, 40}, {100, 80}, false);
    try {
        window.LoadState(root);
        window.PrepareWindowForDisplay();
    } catch (const MException&) {
        return 0;
    }
    // Whatever the file said, the window ends up within the work area.
    const MRectT<int> area = system.GetCachedScreenRect(nullptr);
    const MRectT<int> frame = system.GetFrame(&window);
    FuzzCheck(frame.x1 >= area.x1 && frame.y1 >= 0);
    FuzzCheck(frame.x2 - frame.x1 <= area.x2 - area.x1);
    return 0;
}
