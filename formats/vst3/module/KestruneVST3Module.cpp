// The entries a VST3 host looks up in Kestrune.so. Whichever comes first
// installs the product (its interface function and its description), unless
// one is installed already, so every instance the factory makes carries it,
// and the main editor's builder. The host runs no main loop of ours: each
// instance holds our message thread, which plays the main thread while no
// host run loop does.
#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "editor/MMainEditor.h"
#include "formats/vst3/MVST3Factory.h"
#include "product/KestruneModule.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"

namespace {

void InstallLibrary()
{
    InstallKestrune();
    MInstallMainEditor();
    MInstallTrackAlignmentEditor();
    MGUIDriver::SetInstancesHoldThread(true);
}

}  // namespace

#define KESTRUNE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The product's module from the start: a loader of the maker may ask for it
// (MLibraryDLLInitialize) before any plug-in entry.
[[maybe_unused]] const bool gModuleInstalled = (InstallKestruneModule(), true);

}  // namespace

// Every call answers the same factory with one more reference.
KESTRUNE_EXPORT Vst3::IPluginFactory* GetPluginFactory()
{
    return MEntryPoint(
        "GetPluginFactory",
        [] {
            InstallLibrary();
            return MGetVST3Factory();
        },
        static_cast<Vst3::IPluginFactory*>(nullptr));
}

KESTRUNE_EXPORT bool ModuleEntry(void*)
{
    return MEntryPoint(
        "ModuleEntry",
        [] {
            InstallLibrary();
            return MVST3ModuleEntry();
        },
        false);
}

KESTRUNE_EXPORT bool ModuleExit()
{
    return MEntryPoint("ModuleExit", [] { return MVST3ModuleExit(); }, false);
}

KESTRUNE_EXPORT bool bundleEntry(void* bundle)
{
    return ModuleEntry(bundle);
}

KESTRUNE_EXPORT bool bundleExit()
{
    return ModuleExit();
}
