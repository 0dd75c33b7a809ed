#pragma once
// The built bundle's module as a host holds it for a whole process: opened
// once through dlopen and its module entry, with a home of its own that the
// library writes into and the host context its factory keeps; closed at the
// end, module first. The shipped bundle's binary is KESTRUNE_VST3_MODULE.

#include <dlfcn.h>

#include "tests/formats/vst3/Vst3TestHost.h"
#ifdef KESTRUNE_VST3_MODULE
#include "tests/support/gui/StyleSettingsFiles.h"
#endif

namespace Vst3Test {

// The product's class in the bundle's factory.
inline constexpr char kKestruneClassID[] = "VantrelpKstnKstn";

class BundleModule {
public:
    using EntryFunction = bool (*)(void*);
    using ExitFunction = bool (*)();
    using GetFactoryFunction = IPluginFactory* (*)();

    explicit BundleModule(const char* path)
    {
        handle = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
        exit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
        getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
        if (entry != nullptr && entry(handle) && getFactory != nullptr)
            factory = getFactory();
    }
    ~BundleModule()
    {
        if (factory != nullptr)
            factory->release();
        if (exit != nullptr)
            exit();
        if (handle != nullptr)
            dlclose(handle);
    }
#ifdef KESTRUNE_VST3_MODULE
    BundleModule() : BundleModule(KESTRUNE_VST3_MODULE) {}
#endif
    BundleModule(const BundleModule&) = delete;
    BundleModule& operator=(const BundleModule&) = delete;

    void* handle = nullptr;
    EntryFunction entry = nullptr;
    ExitFunction exit = nullptr;
    GetFactoryFunction getFactory = nullptr;
    IPluginFactory* factory = nullptr;
};

#ifdef KESTRUNE_VST3_MODULE
// What lives as long as the process: the home (with the style settings of
// an earlier start: the editors open without the first-run wizard), the
// host context the factory is given and the module, closed first.
struct BundleProcess {
    TemporaryHome home;
    gui_test::EarlierStyleSettings styleSettings;
    HostApplication context;
    BundleModule module;
};

inline BundleProcess& TheBundleProcess()
{
    static BundleProcess process;
    return process;
}

inline BundleModule& TheModule()
{
    return TheBundleProcess().module;
}

#endif

}  // namespace Vst3Test
