#pragma once
// A dynamically loaded library of the maker's own. After MModule::DLLLoaded
// has connected it, the record reaches that library's module and calls its
// named services.

#include "core/MString.h"

#include <cstdint>

class MModule;
struct MServiceArgument;

class MDynamicLibrary {
public:
    MDynamicLibrary() = default;
    // Closes the library when it is open.
    ~MDynamicLibrary();
    MDynamicLibrary(const MDynamicLibrary&) = delete;
    MDynamicLibrary& operator=(const MDynamicLibrary&) = delete;

    // Closes any library held, then loads the one at the path (symbols
    // resolved at once, kept local to it). Throws "Could not load dynamic
    // link library \"{0}\"." when the loader refuses it.
    void Open(const MString& path);
    // Closes the library and forgets its module.
    void Close() noexcept;

    // Throws "Dynamic link library has not been loaded." when no library is
    // held.
    void CheckLoaded() const;
    // The address of an exported symbol, or null when the library has none.
    // Needs a loaded library (CheckLoaded).
    void* FindSymbol(const MString& name) const;
    // The loaded library's module service (MModule::CallService). Needs a
    // loaded library and its module, else throws "The library does not
    // support Vantrel service access.".
    int32_t CallService(const char* name, MServiceArgument* arguments);

    const MString& GetPath() const { return fPath; }
    void* GetHandle() const { return fHandle; }
    MModule* GetModule() const { return fModule; }
    void SetModule(MModule* module) { fModule = module; }

private:
    MString fPath;
    void* fHandle = nullptr;
    MModule* fModule = nullptr;
};
