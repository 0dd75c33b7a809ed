// A second library of the maker for the module tests: it carries its own
// copy of the framework (its own module, memory table and event lock) and
// is connected to the test program's module through MLibraryDLLInitialize.
#include "TestPluginReport.h"

#include "core/MBuffer.h"
#include "core/MMemory.h"
#include "core/MProcessLocks.h"
#include "io/MWindowsModule.h"
#include "platform/bundle/Bundle.h"

namespace {

int* gDestroyedCounter = nullptr;

std::string Utf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

class PluginModule : public MWindowsModule {
public:
    PluginModule() { AddService("TestPluginReport", static_cast<ServiceMethod>(&PluginModule::Report)); }
    ~PluginModule() override
    {
        if (gDestroyedCounter)
            ++*gDestroyedCounter;
    }

    void RegisterAllPlugins(const char* text) override { fRegistered = text ? text : ""; }

    int32_t Report(MServiceArgument* arguments)
    {
        TestPluginReport& report = *reinterpret_cast<TestPluginReport*>(arguments[0].value);
        report.location = BundleGetLibraryPath();
        report.moduleName = Utf8(GetName());
        report.modulePath = Utf8(GetPath());
        report.allocate = reinterpret_cast<void*>(MGetMemoryFunctions().allocate);
        report.eventLock = MGetEventLockPointer();
        report.windowManager = MGetWindowManager();
        report.registeredPlugins = fRegistered;
        return 7;
    }

private:
    std::string fRegistered;
};

MModule* CreatePluginModule()
{
    return new PluginModule();
}

const bool gFactoryInstalled = (MSetModuleFactory(&CreatePluginModule), true);

}  // namespace

extern "C" void TestPluginSetDestroyedCounter(int* counter)
{
    gDestroyedCounter = counter;
}

// The image's unloading, as dlclose would run it if the loader let the image
// go (objects with unique symbols stay loaded until the program ends).
extern "C" void TestPluginUnload()
{
    MLibraryExitHandler();
}
