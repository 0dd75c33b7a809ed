/*
 * Decides whether a new window gets a GPU view. There is none when the GPU level is 0 or no maker
 * is set; otherwise the maker's result is used. An MException from the maker switches the process
 * to software painting and is reported in a native message box.
 */
#include "gui/MWindowGPUView.h"

#include "core/MException.h"
#include "core/MString.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

namespace {

constexpr const char* kGPUFallbackText =
    "Sorry, your system is out of GPU resources. The software will switch to CPU emulated mode. Please consider "
    "buying a modern graphics card. Check software settings or documentation about disabling this message by "
    "permanently switching to CPU emulated mode.\n\nInformation: ";

}  // namespace

std::unique_ptr<MWindowGPUView> MCreateWindowGPUView(MWindowGPUViewMaker maker, MControl* window,
                                                     MWindowSystem& system)
{
    if (MWindows::GetGPULevel() == 0 || !maker)
        return nullptr;
    try {
        // A null from the maker passes straight through: that window paints in software and no
        // message is shown.
        return maker(window);
    } catch (const MException& exception) {
        MWindows::FallBackToSoftware();
        system.ShowNativeMessageBox(MString(kGPUFallbackText) + exception.GetMessage());
        return nullptr;
    }
}
