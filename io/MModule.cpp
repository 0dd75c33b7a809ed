/*
 * Keeps the process's one MModule in gModule. EnsureModuleInstance creates it under the module
 * lock, through the registered factory or else an MWindowsModule, then loads the embedded resource
 * blob and initializes it; ReleaseModuleInstance deletes it, including at library exit. The
 * factory, the blob and the font engine hooks are atomics that affect only a module created after
 * they are set. A host loading another library passes it memory functions, event lock and path
 * through MLibraryDLLInitialize and keeps the module returned.
 */
#include "io/MModule.h"

#include "core/MException.h"
#include "core/MMemory.h"
#include "core/MPath.h"
#include "core/MProcessLocks.h"
#include "core/MTranslate.h"
#include "io/MDataPaths.h"
#include "io/MDynamicLibrary.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MStdFileStream.h"
#include "io/MWindowsModule.h"
#include "platform/bundle/Bundle.h"

#include <atomic>
#include <cstdlib>

namespace {

// Written under the module lock (or before any instance exists), read by
// the main thread.
MModule* gModule = nullptr;
std::atomic<bool> gUnloading{false};
std::atomic<MModuleFactory> gModuleFactory{nullptr};

std::atomic<const void*> gEmbeddedBytes{nullptr};
std::atomic<int32_t> gEmbeddedLength{0};

std::atomic<void (*)()> gFontEngineStart{nullptr};
std::atomic<void (*)()> gFontEngineStop{nullptr};

MModule* CreateDefaultModule()
{
    return new MWindowsModule();
}

// The exit handler runs when this library's image goes (its own exit list
// runs at dlclose, the program's at exit). It is registered once a module
// exists, so it runs before the static objects made before the module are
// gone; the objects made later that the module's end uses (the fonts'
// FreeType library) outlive every static destructor of the image.
void RegisterExitHandler()
{
    // The static local's initializer runs once, so the handler is registered a single time however
    // many modules are initialized.
    static const bool registered = (std::atexit(&MLibraryExitHandler), true);
    (void)registered;
}

void InitializeModule(MModule& module)
{
    module.Initialize();
    RegisterExitHandler();
}

}  // namespace

// ---- MModule -----------------------------------------------------------------

MModule::MModule() : fConsole(std::make_unique<MConsoleStream>(stdin, stdout))
{
    // The font engine starts only if MSetFontEngine was called before this module is built; the
    // destructor stops it the same way.
    if (void (*start)() = gFontEngineStart.load())
        start();
}

MModule::~MModule()
{
    if (void (*stop)() = gFontEngineStop.load())
        stop();
    MReleaseTranslationDictionary();
}

void MModule::RegisterAllPlugins(const char*) {}

MString MModule::GetLibraryLocation()
{
    return MStringFromPlatformText(BundleGetLibraryPath().c_str());
}

void MModule::AddService(const char* name, ServiceMethod method)
{
    if (fServiceCount >= kMaxServices)
        MThrow("Too many module services.");
    fServices[fServiceCount++] = {name, method};
}

int32_t MModule::CallService(const char* name, MServiceArgument* arguments)
{
    const MString wanted(name);
    // Checked before the table, so this name always reaches RegisterAllPlugins, with the first
    // argument's value as text, and a service added under it is never called.
    if (MString::CompareNoCase(wanted, "MRegisterAllPlugins") == 0) {
        RegisterAllPlugins(reinterpret_cast<const char*>(arguments[0].value));
        return 0;
    }
    for (int32_t i = 0; i < fServiceCount; ++i) {
        if (MString::CompareNoCase(wanted, fServices[i].name) == 0)
            return (this->*fServices[i].method)(arguments);
    }
    return -1;
}

void MModule::Initialize()
{
    MEntryPoint("MModule::Initialize", [this] {
        if (fPath.IsEmpty())
            fPath = GetLibraryLocation();
        // Runs before the count check below, so when it has added resources no file is read.
        MLoadGlobalResources();
        if (fName.IsEmpty())
            fName = MFile::GetFileNameWithoutExtension(fPath);
        if (fResources.GetCount() == 0) {
            // The library path with the extension changed to mrf, else that file name under the
            // path's Contents/Resources folder; if neither exists the resources stay empty.
            MString candidate = MFile::ChangeFileExtension(fPath, "mrf");
            if (!MFile::Exists(candidate)) {
                MString bundleResources = fPath;
                bundleResources += "/Contents/Resources";
                candidate = JoinPath(bundleResources, MFile::GetFileName(candidate));
            }
            if (MFile::Exists(candidate)) {
                MFileStream file(candidate, MFileStream::kRead);
                fResources.Load(file);
            }
        }
    });
}

void MModule::DLLLoaded(MDynamicLibrary& library)
{
    MEntryPoint("MModule::DLLLoaded", [&library] {
        MLibraryDLLParameters parameters{&MGetMemoryFunctions(), MGetEventLockPointer(), library.GetPath()};
        using Initializer = MModule* (*)(MLibraryDLLParameters*);
        // A library without this symbol is left with no module, and no error is raised.
        void* symbol = library.FindSymbol("MLibraryDLLInitialize");
        if (!symbol)
            return;
        Initializer initialize = reinterpret_cast<Initializer>(symbol);
        library.SetModule(initialize(&parameters));
    });
}

// ---- The process's module ----------------------------------------------------

MModule* MGetModule() noexcept
{
    return gModule;
}

void MSetModuleFactory(MModuleFactory factory) noexcept
{
    gModuleFactory.store(factory);
}

void MRegisterEmbeddedResources(const void* blob, int32_t length) noexcept
{
    gEmbeddedBytes.store(blob);
    gEmbeddedLength.store(blob ? length : 0);
}

void MSetFontEngine(void (*start)(), void (*stop)()) noexcept
{
    gFontEngineStart.store(start);
    gFontEngineStop.store(stop);
}

void MCreateModuleInstance() noexcept
{
    MEntryPoint("MCreateModuleInstance", [] {
        MModuleFactory factory = gModuleFactory.load();
        // Overwrites gModule unconditionally, so callers check it first: EnsureModuleInstance
        // under the module lock, MLibraryDLLInitialize without it.
        gModule = factory ? factory() : CreateDefaultModule();
    });
}

void MLoadGlobalResources() noexcept
{
    MEntryPoint("MLoadGlobalResources", [] {
        const void* blob = gEmbeddedBytes.load();
        if (!blob || !gModule)
            return;
        MMemoryStream stream;
        stream.Attach(blob, gEmbeddedLength.load());
        gModule->GetResources().LoadFromMemory(stream);
    });
}

void EnsureModuleInstance()
{
    // The lock and the check make concurrent first calls create only one module; a factory that
    // returns null leaves nothing to load or initialize.
    MLockGuard guard(MGetModuleLock());
    if (gModule)
        return;
    MCreateModuleInstance();
    if (gModule) {
        MLoadGlobalResources();
        InitializeModule(*gModule);
    }
}

void MLibraryExitHandler() noexcept
{
    gUnloading.store(true);
    ReleaseModuleInstance();
}

void ReleaseModuleInstance() noexcept
{
    try {
        if (gUnloading.load()) {
            // No other thread may use the library while it is unloaded.
            MModule* module = gModule;
            // gModule is cleared before the delete, so code reached from the destructor gets no
            // module from MGetModule.
            gModule = nullptr;
            delete module;
            return;
        }
        MLockGuard guard(MGetModuleLock());
        MModule* module = gModule;
        gModule = nullptr;
        delete module;
    } catch (const MException&) {
    } catch (...) {
        DebugReport("SYSTEM EXCEPTION! ReleaseModuleInstance");
    }
}

extern "C" MModule* MLibraryDLLInitialize(MLibraryDLLParameters* parameters)
{
    return MEntryPoint<MModule*>(
        "MLibraryDLLInitialize",
        [parameters]() -> MModule* {
            // The host's memory functions and event lock are adopted on every call, before a
            // module is created or an existing one returned.
            MSetMemoryFunctions(*parameters->memoryFunctions);
            MSetEventLockPointer(parameters->eventLock);
            if (gModule)
                return gModule;
            MCreateModuleInstance();
            if (!gModule)
                return nullptr;
            // Set before Initialize so it is not replaced by this image's own location; the name
            // and the resource file follow from it.
            gModule->SetPath(parameters->path);
            InitializeModule(*gModule);
            return gModule;
        },
        nullptr);
}
