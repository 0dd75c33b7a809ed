// The library's entry points: the host calls them by name through dlsym.

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "editor/MMainEditor.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneModule.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"

namespace {

// The product's module from the start: a loader of the maker may ask for it
// (MLibraryDLLInitialize) before any plug-in entry.
[[maybe_unused]] const bool gModuleInstalled = (InstallKestruneModule(), true);

}  // namespace

using namespace Vst2;

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master)
{
    if (master == nullptr || master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return MEntryPoint(
        "VSTPluginMain",
        [&] {
            // The product, unless a test installed its own first.
            InstallKestrune();
            MInstallMainEditor();
            MInstallTrackAlignmentEditor();
            // The host runs no main loop of ours: each instance holds our
            // message thread, which plays the main thread while no editor does.
            MGUIDriver::SetInstancesHoldThread(true);
            auto* adapter = new MAudioPluginVSTAdapter(master, MPluginInstance::Create());
            return adapter->getAeffect();
        },
        static_cast<AEffect*>(nullptr));
}

// Hosts from before VST 2.4 look for "main". C++ reserves the name, so the
// symbol is an alias of the real entry under an assembler name.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMainLegacy(audioMasterCallback master)
    __asm__("main") __attribute__((alias("VSTPluginMain")));
