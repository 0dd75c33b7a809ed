#pragma once
// The library module: the one process-wide object that stands for the loaded
// library. Every plug-in instance of every format in a host process shares
// it; the first instance creates it (EnsureModuleInstance), the last one
// releases it (ReleaseModuleInstance). It knows the library's location and
// name, holds the library's resources, offers named services to other
// libraries of the maker and finds the data folders (MDataPaths.cpp).

#include "core/MEvent.h"
#include "core/MString.h"
#include "io/MResources.h"

#include <cstdint>
#include <memory>

class MConsoleStream;
class MDynamicLibrary;
class MSynchronizer;
struct MMemoryFunctions;

// One entry of a service's argument block (always kServiceArgumentCount
// entries).
struct MServiceArgument {
    enum : int32_t {
        kValue = 1,  // a plain value
        kObject = 2, // an object the caller deletes after the call
    };
    int32_t kind;
    intptr_t value;
};
constexpr int32_t kServiceArgumentCount = 4;

class MModule : public MEventTarget {
public:
    using ServiceMethod = int32_t (MModule::*)(MServiceArgument* arguments);
    static constexpr int32_t kMaxServices = 64;

    // Special folders, by index (GetDataPath_GlobalRoots).
    enum : int32_t {
        kFolderGlobalData = 0,
        kFolderUserData = 1,
        kFolderHome = 2,
        kFolderSharedDocuments = 3,
        kFolderDocuments = 4,
        kFolderApplications = 5,
        kFolderSystemLibrary = 6,
        kFolderGlobalMenu = 7,
        kFolderUserMenu = 8,
        kFolderGlobalMenu2 = 9,
        kFolderUserMenu2 = 10,
        kFolderDesktop = 11,
        kFolderDesktop2 = 12,
        kFolderSystem = 13,
        kFolderFonts = 14,
        kFolderDownloads = 15,
        kFolderMusic = 16,
        kFolderMovies = 17,
        kFolderPictures = 18,
        kFolderGlobalTemporary = 19,
        kFolderUserTemporary = 20,
        kFolderCount = 21,
    };

    MModule();
    ~MModule() override;
    MModule(const MModule&) = delete;
    MModule& operator=(const MModule&) = delete;

    // Connects a library of the maker that this library has loaded: hands it
    // this library's memory functions and event lock through its
    // "MLibraryDLLInitialize" and keeps its module in the record. A library
    // without that entry is left alone. Never throws.
    virtual void DLLLoaded(MDynamicLibrary& library);
    // Completes the module: path (the library's own file when empty),
    // resources, name (the path's file name without extension when empty),
    // and the external resource file "<path>.mrf" when nothing is embedded.
    // Never throws.
    virtual void Initialize();
    // Does nothing here.
    virtual void RegisterAllPlugins(const char* text);

    // "MRegisterAllPlugins" (any case) calls RegisterAllPlugins with the C
    // text the first argument points to and returns 0; any other name calls
    // the first service of that name (any case) and returns its result; -1
    // when none has the name.
    int32_t CallService(const char* name, MServiceArgument* arguments);
    // Appends a service; throws (code 0) beyond kMaxServices.
    void AddService(const char* name, ServiceMethod method);
    int32_t GetServiceCount() const { return fServiceCount; }

    // Where this library lies: its own file as the system loaded it.
    static MString GetLibraryLocation();

    const MString& GetPath() const { return fPath; }
    void SetPath(const MString& path) { fPath = path; }
    const MString& GetName() const { return fName; }
    void SetName(const MString& name) { fName = name; }
    MResources& GetResources() { return fResources; }
    MConsoleStream& GetConsole() { return *fConsole; }
    const MString& GetDocumentationFolderName() const { return fDocumentationFolderName; }
    void SetDocumentationFolderName(const MString& name) { fDocumentationFolderName = name; }

    // ---- Data folders (MDataPaths.cpp); all return normalised paths -------

    // The special folder of an index 0 to 20. Only the maker's own folders
    // (the data roots, the menu and temporary folders) are created when
    // missing; the user's and the system's folders are only named. Index 20
    // throws when it cannot be created; the others are returned regardless.
    static MString GetDataPath_GlobalRoots(int32_t index);
    // The same folder, only named: nothing is created.
    static MString GetSpecialFolderPath(int32_t index);
    // The sub-folder of the user's data root, created when missing; with
    // fallBack a missing one gives the machine-wide sub-folder instead.
    static MString GetDataPath_User(const MString& subFolder, bool fallBack);
    // The sub-folder of the machine-wide data root, created when missing.
    static MString GetDataPath_Global(const MString& subFolder);
    // The user's copy of a data file (in the module's own sub-folder when
    // inModuleFolder is set); copied from the machine-wide file on first use.
    static MString GetDataPath_File_User(const MModule* module, const MString& name, bool inModuleFolder);
    static MString GetDataPath_File_Global(const MModule* module, const MString& name, bool inModuleFolder);
    // The text of "<name>.txt" in the documentation folder; empty when it
    // is missing or cannot be read.
    static MString LoadDocumentation(const MModule* module, const MString& name);
    // The documentation folder: Data/<documentation folder name> under the
    // machine-wide root.
    static MString GetDocumentationFolder(const MModule* module);

private:
    struct Service {
        const char* name;
        ServiceMethod method;
    };

    MString fPath;
    MString fName;
    MResources fResources;
    Service fServices[kMaxServices];
    int32_t fServiceCount = 0;
    std::unique_ptr<MConsoleStream> fConsole;
    MString fDocumentationFolderName = "Doc";
};

// ---- The process's module ----------------------------------------------------

// The module, or null.
MModule* MGetModule() noexcept;
// Makes the module when there is none: creates it, loads the embedded
// resources and initialises it, under the module lock.
void EnsureModuleInstance();
// Destroys the module (under the module lock, except while the library is
// being unloaded). Never throws.
void ReleaseModuleInstance() noexcept;
// The library's exit handler, run when its image is unloaded (registered
// when the first module is made): from then on the library is unloading,
// and a module still present is destroyed without the module lock.
void MLibraryExitHandler() noexcept;
// Creates the module through the installed factory and makes it the
// process's module; a failure leaves none. Never throws.
void MCreateModuleInstance() noexcept;
// Loads the module's resources from the registered embedded blob. Never
// throws.
void MLoadGlobalResources() noexcept;

// The class of the process's module: the product installs a factory that
// makes its own module (with its name and documentation folder); without
// one the module is a plain MWindowsModule.
using MModuleFactory = MModule* (*)();
void MSetModuleFactory(MModuleFactory factory) noexcept;

// The embedded resource blob of the library (its constant data); a static
// initialiser of the product registers it. Null: none.
void MRegisterEmbeddedResources(const void* blob, int32_t length) noexcept;

// The font engine's start and stop, installed by the drawing layer: the
// module starts it when made and stops it (after deleting every font
// object) when destroyed. Null: no font engine.
void MSetFontEngine(void (*start)(), void (*stop)()) noexcept;

// ---- Sharing with the maker's other libraries --------------------------------

// The parameter block of MLibraryDLLInitialize.
struct MLibraryDLLParameters {
    const MMemoryFunctions* memoryFunctions; // five entries, copied
    MSynchronizer* eventLock;                // becomes this library's event lock
    MString path;                            // the initialised library's path
};

// Exported by every library of the maker: adopts the loader's memory
// functions and event lock, then returns the module (made and initialised
// when there is none yet, without the module lock); null when none could be
// made. Never throws.
extern "C" MModule* MLibraryDLLInitialize(MLibraryDLLParameters* parameters);
