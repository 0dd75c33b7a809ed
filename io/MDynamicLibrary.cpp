/*
 * Loads a shared library through dlopen and keeps its handle, its path and the module that
 * SetModule attaches. CallService reaches that module only after SetModule has set it, and Close
 * drops both the handle and the module.
 */
#include "io/MDynamicLibrary.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MModule.h"

#include <dlfcn.h>

MDynamicLibrary::~MDynamicLibrary()
{
    Close();
}

void MDynamicLibrary::Open(const MString& path)
{
    // Any library held earlier is released first, so a failed Open leaves the object closed.
    Close();
    const MCHARBuffer name = path.ToUTF8(true);
    void* handle = dlopen(name.GetPointer(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        MThrow(MStringFormatter::Format(MTranslateMessage("Could not load dynamic link library \"{0}\"."), path));
    // Path and handle are set only after dlopen succeeds.
    fPath = path;
    fHandle = handle;
}

void MDynamicLibrary::Close() noexcept
{
    if (fHandle)
        dlclose(fHandle);
    fHandle = nullptr;
    // The module is forgotten with the library, so CallService throws until SetModule is called
    // again.
    fModule = nullptr;
}

void MDynamicLibrary::CheckLoaded() const
{
    if (!fHandle)
        MThrow("Dynamic link library has not been loaded.");
}

void* MDynamicLibrary::FindSymbol(const MString& name) const
{
    CheckLoaded();
    const MCHARBuffer symbol = name.ToUTF8(true);
    // dlsym gives null when the library exports no such name.
    return dlsym(fHandle, symbol.GetPointer());
}

int32_t MDynamicLibrary::CallService(const char* name, MServiceArgument* arguments)
{
    CheckLoaded();
    if (!fModule)
        MThrow("The library does not support Vantrel service access.");
    return fModule->CallService(name, arguments);
}
