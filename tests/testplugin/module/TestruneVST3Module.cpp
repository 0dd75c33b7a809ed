// The entries a VST3 host looks up in Testrune.so: the framework with the
// test effect in place of Kestrune. Whichever comes first installs the test
// product and the main editor's builder.
#include "formats/vst3/MVST3Factory.h"
#include "tests/testplugin/TestruneProduct.h"

#define TESTRUNE_EXPORT extern "C" __attribute__((visibility("default")))

TESTRUNE_EXPORT Vst3::IPluginFactory* GetPluginFactory()
{
    InstallTestrune();
    return MGetVST3Factory();
}

TESTRUNE_EXPORT bool ModuleEntry(void*)
{
    InstallTestrune();
    return MVST3ModuleEntry();
}

TESTRUNE_EXPORT bool ModuleExit()
{
    return MVST3ModuleExit();
}

TESTRUNE_EXPORT bool bundleEntry(void* bundle)
{
    return ModuleEntry(bundle);
}

TESTRUNE_EXPORT bool bundleExit()
{
    return ModuleExit();
}
