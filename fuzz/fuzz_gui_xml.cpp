// XML GUI descriptions come from files a skin or a user may change: any
// description must load into a window (or refuse with MException, leaving
// what was made so far to the window), and the window must then lay out
// without touching memory it does not own.
//
// Input: an XML document whose root element is the window: its common
// attributes, then layouts, controls and values below it.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gui/MControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    auto window = std::make_unique<MControl>(nullptr, "fuzzed");
    try {
        window->LoadFromXml(root);
    } catch (const MException&) {
    }
    // No state file is read or written for a fuzzed window.
    window->SetFlag(MControlFlag::AutoSaveState, false);
    try {
        window->InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
        window->PrepareWindowForDisplay();
    } catch (const MException&) {
    }
    return 0;
}
