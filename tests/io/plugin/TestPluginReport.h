#pragma once
// What the test plug-in library tells the module tests through its service
// "TestPluginReport" (the block's first argument points to one).

#include <string>

class MSynchronizer;
class MWindows;

struct TestPluginReport {
    std::string location;          // where the library found itself
    std::string moduleName;
    std::string modulePath;
    void* allocate = nullptr;      // its memory table's allocate entry
    MSynchronizer* eventLock = nullptr;
    MWindows* windowManager = nullptr;
    std::string registeredPlugins; // the last text RegisterAllPlugins got
};

// Exported by the test plug-in: the counter its module's destructor raises.
using TestPluginSetDestroyedCounterFunction = void (*)(int* counter);
// Exported by the test plug-in: runs its image's exit handler.
using TestPluginUnloadFunction = void (*)();
