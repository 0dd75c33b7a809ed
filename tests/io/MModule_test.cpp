/*
 * Tests the module lifecycle: EnsureModuleInstance makes the single module through the installed
 * factory, MGetModule returns it, and ReleaseModuleInstance destroys it. The fixture installs
 * TestModule, which counts its lives in gCounts and can take a path before it starts, and sends
 * debug reports into gReports; TearDown resets every global that the fixture or a test changed.
 * Tests cover initialisation, embedded and external resources, creation failures, service lookup,
 * the service table limit, library start-up from a loader, the module tick, and connecting,
 * calling and unloading the shared test plugin.
 */
#include "io/MModule.h"

#include "ModuleTestSupport.h"
#include "TestPluginReport.h"

#include "core/MMemory.h"
#include "core/MProcessLocks.h"
#include "io/MDynamicLibrary.h"
#include "io/MWindowsModule.h"
#include "platform/carbon/EventLoop.h"

#include "io/MDataPaths.h"

#include <dlfcn.h>
#include <functional>
#include <limits.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The module class the tests install, counting its lives.
struct Counts {
    int created = 0;
    int destroyed = 0;
    std::string registered;
    std::string path; // set before Initialize when not empty
};
Counts gCounts;

class TestModule : public MWindowsModule {
public:
    // A path set by the test before the module starts is used for the module's name and the search
    // for its resource file.
    TestModule()
    {
        ++gCounts.created;
        if (!gCounts.path.empty())
            SetPath(FromUTF8(gCounts.path));
    }
    ~TestModule() override { ++gCounts.destroyed; }
    // Keeps the text passed to the register service so tests can check the argument arrived.
    void RegisterAllPlugins(const char* text) override { gCounts.registered = text; }
};

MModule* CreateTestModule()
{
    return new TestModule();
}

// One plug-in instance of a format adapter: the adapter's process-wide
// count decides when the module goes.
int gInstanceCount = 0;
struct PluginInstance {
    // Only the first instance makes the module and later ones find it; the destructor releases it
    // only when the count falls to zero.
    PluginInstance()
    {
        EnsureModuleInstance();
        ++gInstanceCount;
    }
    ~PluginInstance()
    {
        if (--gInstanceCount == 0)
            ReleaseModuleInstance();
    }
};

// Builds a resource file image: three 32-bit words in host byte order (a zero, the index length
// and the data length), then an XML index naming one resource at offset 0, then the data. For
// "logo bytes" the data word is 10.
std::string Blob(const std::string& id, const std::string& data)
{
    const std::string index = "<resources><resources><resource id=\"" + id + "\" offset=\"0\" size=\"" +
                              std::to_string(data.size()) + "\"/></resources></resources>";
    auto word = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    return word(0) + word(uint32_t(index.size())) + word(uint32_t(data.size())) + index + data;
}

std::vector<std::string> gReports;
// Stores each debug report as text, so tests can require that none, or particular ones, were
// raised.
void CollectReport(const MString& text)
{
    gReports.push_back(Text(text));
}

class ModuleTest : public TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        gCounts = Counts();
        gReports.clear();
        MSetModuleFactory(&CreateTestModule);
        // The previous hook is kept so TearDown can put it back.
        fPreviousHook = SetDebugReportHook(&CollectReport);
    }
    void TearDown() override
    {
        // Releases any module a test left, then resets the factory, embedded resources, window
        // manager, memory functions and event lock, so no test sees another's globals.
        ReleaseModuleInstance();
        MSetModuleFactory(nullptr);
        MRegisterEmbeddedResources(nullptr, 0);
        MSetWindowManager(nullptr);
        MSetMemoryFunctions(MDefaultMemoryFunctions());
        MSetEventLockPointer(nullptr);
        SetDebugReportHook(fPreviousHook);
        TemporaryFolderTest::TearDown();
    }

    MDebugReportHook fPreviousHook = nullptr;
};

TEST_F(ModuleTest, InstancesShareOneModuleThatStartsOnceAndEndsWithTheLast)
{
    auto* first = new PluginInstance();
    MModule* module = MGetModule();
    ASSERT_NE(module, nullptr);
    auto* second = new PluginInstance();
    auto* third = new PluginInstance();
    EXPECT_EQ(MGetModule(), module);
    EXPECT_EQ(gCounts.created, 1);

    delete first;
    delete third;
    EXPECT_EQ(MGetModule(), module);
    EXPECT_EQ(gCounts.destroyed, 0);
    delete second;
    EXPECT_EQ(MGetModule(), nullptr);
    EXPECT_EQ(gCounts.destroyed, 1);

    // A later instance builds a new module.
    PluginInstance again;
    EXPECT_NE(MGetModule(), nullptr);
    EXPECT_EQ(gCounts.created, 2);
}

TEST_F(ModuleTest, InitializeCompletesTheModule)
{
    EnsureModuleInstance();
    MModule* module = MGetModule();
    ASSERT_NE(module, nullptr);
    // The code is linked into the test program, so the library is the program.
    char program[PATH_MAX];
    // On Linux, realpath of /proc/self/exe gives the running program's full path, which the module
    // must report as its own.
    ASSERT_NE(realpath("/proc/self/exe", program), nullptr);
    EXPECT_EQ(Text(module->GetPath()), program);
    EXPECT_EQ(Text(module->GetName()), "io_tests");
    EXPECT_EQ(Text(module->GetDocumentationFolderName()), "Doc");
    // A fresh module has three services, no resources since nothing is embedded or beside the
    // program, and raises no reports.
    EXPECT_EQ(module->GetServiceCount(), 3);
    EXPECT_TRUE(static_cast<TestModule*>(module)->IsRunning());
    EXPECT_EQ(module->GetResources().GetCount(), 0);
    EXPECT_TRUE(gReports.empty());
}

TEST_F(ModuleTest, EmbeddedResourcesAreLoadedInPlace)
{
    // Static, so the bytes outlive the module, which points into them: the resource's data must
    // lie inside the blob rather than in a copy. The lookup "logo" finds the id "Logo".
    static const std::string blob = Blob("Logo", "logo bytes");
    MRegisterEmbeddedResources(blob.data(), int32_t(blob.size()));
    EnsureModuleInstance();
    MResource& logo = MGetModule()->GetResources().Find("logo");
    const MMemoryStream& bytes = logo.GetMemoryStream();
    EXPECT_GE(bytes.GetBytes(), blob.data());
    EXPECT_LT(bytes.GetBytes(), blob.data() + blob.size());
    EXPECT_EQ(logo.GetStoredSize(), 10);
}

TEST_F(ModuleTest, CorruptEmbeddedResourcesLeaveAModuleWithoutResources)
{
    // Thirty bytes are the 12 header bytes plus part of the index, so the resources cannot be
    // read; the module is still made, with none and without reports.
    static const std::string blob = Blob("Logo", "logo bytes").substr(0, 30);
    MRegisterEmbeddedResources(blob.data(), int32_t(blob.size()));
    EnsureModuleInstance();
    ASSERT_NE(MGetModule(), nullptr);
    EXPECT_EQ(MGetModule()->GetResources().GetCount(), 0);
    EXPECT_TRUE(gReports.empty());
}

TEST_F(ModuleTest, ExternalResourceFileIsUsedWhenNothingIsEmbedded)
{
    struct Case {
        const char* what;
        std::string library;
        std::string file;
    };
    const Case cases[] = {
        {"beside the library", "Plug.so", "Plug.mrf"},
        {"inside the bundle", "Plug.vst", "Plug.vst/Contents/Resources/Plug.mrf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Creates the folder that holds the resource file: none is found in the first case, so the
        // path part is empty, and in the second it is the bundle's Resources folder.
        MFile::CreatePath(At(c.file.substr(0, c.file.rfind('/') == std::string::npos ? 0 : c.file.rfind('/'))));
        WriteFile(c.file, Blob("Knob", "knob"));
        // Set before EnsureModuleInstance so the constructor uses it; the name "Plug" comes from
        // the library file name without its extension.
        gCounts.path = Path(c.library);
        EnsureModuleInstance();
        ASSERT_NE(MGetModule(), nullptr);
        EXPECT_EQ(Text(MGetModule()->GetName()), "Plug");
        EXPECT_TRUE(MGetModule()->GetResources().Has("knob"));
        // Released in each round, so the next case makes a new module with the new path.
        ReleaseModuleInstance();
    }
}

TEST_F(ModuleTest, CreationFailureLeavesNoModuleAndTheNextCallTriesAgain)
{
    struct Case {
        MModuleFactory factory;
        std::vector<std::string> reports;
    };
    // An MThrow failure is absorbed without a report, while a standard exception raises one;
    // either way no module is made, and the next call with a working factory succeeds.
    const Case cases[] = {
        {[]() -> MModule* { MThrow("cannot"); }, {}},
        {[]() -> MModule* { throw std::runtime_error("other"); }, {"SYSTEM EXCEPTION! MCreateModuleInstance"}},
    };
    for (const Case& c : cases) {
        gReports.clear();
        MSetModuleFactory(c.factory);
        EnsureModuleInstance();
        EXPECT_EQ(MGetModule(), nullptr);
        EXPECT_EQ(gReports, c.reports);
        MSetModuleFactory(&CreateTestModule);
        EnsureModuleInstance();
        EXPECT_NE(MGetModule(), nullptr);
        ReleaseModuleInstance();
    }
}

TEST_F(ModuleTest, CallServiceFindsServicesIgnoringCase)
{
    EnsureModuleInstance();
    MModule& module = *MGetModule();
    static const char kText[] = "all plug-ins";
    // The first argument carries the text pointer as an intptr_t value; the other three are empty.
    MServiceArgument arguments[kServiceArgumentCount] = {
        {MServiceArgument::kValue, reinterpret_cast<intptr_t>(kText)}, {0, 0}, {0, 0}, {0, 0}};
    // The lower-case name still finds the register service, which returns 0; an unknown name
    // returns -1.
    EXPECT_EQ(module.CallService("mregisterallplugins", arguments), 0);
    EXPECT_EQ(gCounts.registered, kText);
    EXPECT_EQ(module.CallService("NoSuchService", arguments), -1);
    // The style services are there and answer as handled.
    EXPECT_EQ(module.CallService("mwindowsregisterstyle", arguments), 0);

    // The configuration service shares a window manager when there is none.
    MWindows* manager = reinterpret_cast<MWindows*>(&module);
    // Only the address is compared after the call, so any pointer value serves here.
    arguments[0] = {MServiceArgument::kValue, reinterpret_cast<intptr_t>(manager)};
    EXPECT_EQ(module.CallService("MWINDOWSCONFIGURATION", arguments), 0);
    EXPECT_EQ(MGetWindowManager(), manager);
}

TEST_F(ModuleTest, ServiceTableHoldsAtMostItsCapacity)
{
    EnsureModuleInstance();
    MModule& module = *MGetModule();
    // Fills the table to kMaxServices with any method; the next AddService must throw and leave
    // the count at the limit.
    while (module.GetServiceCount() < MModule::kMaxServices)
        module.AddService("Filler", static_cast<MModule::ServiceMethod>(&MWindowsModule::WindowsCreateStyle));
    Thrown([&] { module.AddService("OneTooMany", nullptr); });
    EXPECT_EQ(module.GetServiceCount(), MModule::kMaxServices);
}

// Memory functions of a loader, told apart from ours by their addresses.
void* LoaderAllocate(uint64_t size)
{
    // Both forward to the default allocator so they work; they differ only in their addresses,
    // which the test compares.
    return MDefaultMemoryFunctions().allocate(size);
}
void* OtherLoaderAllocate(uint64_t size)
{
    return MDefaultMemoryFunctions().allocate(size);
}

TEST_F(ModuleTest, LibraryInitializeAdoptsTheLoadersMemoryAndEventLockEveryTime)
{
    // The locks outlive the module, which uses the event lock as it goes.
    static MLock loaderLock;
    static MLock otherLock;
    MMemoryFunctions table = MDefaultMemoryFunctions();
    table.allocate = &LoaderAllocate;
    // The fields are the memory function table, the event lock and the library path.
    MLibraryDLLParameters parameters{&table, &loaderLock, At("Loaded.so")};

    MModule* module = MLibraryDLLInitialize(&parameters);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(MGetModule(), module);
    EXPECT_EQ(Text(module->GetPath()), Path("Loaded.so"));
    EXPECT_EQ(Text(module->GetName()), "Loaded");
    EXPECT_EQ(MGetMemoryFunctions().allocate, &LoaderAllocate);
    EXPECT_EQ(MGetEventLockPointer(), &loaderLock);

    table.allocate = &OtherLoaderAllocate;
    parameters.eventLock = &otherLock;
    // A second call returns the same module without making another, but adopts the new allocator
    // and event lock.
    EXPECT_EQ(MLibraryDLLInitialize(&parameters), module);
    EXPECT_EQ(gCounts.created, 1);
    EXPECT_EQ(MGetMemoryFunctions().allocate, &OtherLoaderAllocate);
    EXPECT_EQ(MGetEventLockPointer(), &otherLock);
}

TEST_F(ModuleTest, LibraryInitializeReturnsNoneWhenNoModuleCanBeMade)
{
    MSetModuleFactory([]() -> MModule* { MThrow("cannot"); });
    // With a factory that throws, MLibraryDLLInitialize returns null.
    MLibraryDLLParameters parameters{&MDefaultMemoryFunctions(), &MGetGlobalEventLock(), MString()};
    EXPECT_EQ(MLibraryDLLInitialize(&parameters), nullptr);
}

struct Receiver : MEventTarget {
    int calls = 0;
    void OnNotify(MOnNotifyParams*) { ++calls; }
};

TEST_F(ModuleTest, ModuleTickRunsTheDeferredEventQueue)
{
    // Virtual time lets MainEventLoopAdvance step the loop by exact amounts.
    MainEventLoopSetVirtualTime(true);
    EnsureModuleInstance();
    Receiver ticks;
    Receiver deferred;
    static_cast<TestModule*>(MGetModule())->OnTick.AddHandler(&ticks, &Receiver::OnNotify);
    MOnNotifyEvent event;
    event.AddHandler(&deferred, &Receiver::OnNotify);
    event.Post(MGetGlobalEventProcessor(), MOnNotifyParams());

    // At 24 ms nothing has run; by 26 ms the first tick has run the deferred event and OnTick
    // once, and 50 ms more bring OnTick to 3.
    MainEventLoopAdvance(0.024);
    EXPECT_EQ(deferred.calls, 0);
    MainEventLoopAdvance(0.002);
    EXPECT_EQ(deferred.calls, 1);
    EXPECT_EQ(ticks.calls, 1);
    MainEventLoopAdvance(0.050);
    EXPECT_EQ(ticks.calls, 3);

    // The module's timer goes with it.
    ReleaseModuleInstance();
    // After the release the timer is gone, so further time brings no more ticks.
    MainEventLoopAdvance(0.050);
    EXPECT_EQ(ticks.calls, 3);
    MainEventLoopSetVirtualTime(false);
}

// ---- Libraries of the maker ----------------------------------------------------

TEST_F(ModuleTest, LoadedLibraryIsConnectedAndSharesMemoryEventLockAndWindowManager)
{
    EnsureModuleInstance();
    MModule& module = *MGetModule();
    MWindows* manager = reinterpret_cast<MWindows*>(&module);
    MSetWindowManager(manager);

    MDynamicLibrary library;
    library.Open(KESTRUNE_TEST_PLUGIN);
    // DLLLoaded connects the library, which gets its own module, distinct from the program's.
    module.DLLLoaded(library);
    ASSERT_NE(library.GetModule(), nullptr);
    EXPECT_NE(library.GetModule(), &module);

    TestPluginReport report;
    MServiceArgument arguments[kServiceArgumentCount] = {
        {MServiceArgument::kValue, reinterpret_cast<intptr_t>(&report)}, {0, 0}, {0, 0}, {0, 0}};
    // The plugin's report service fills the report and returns 7; its fields show the plugin got
    // its real path, the program's allocator, event lock and window manager.
    EXPECT_EQ(library.CallService("testpluginreport", arguments), 7);
    char expected[PATH_MAX];
    ASSERT_NE(realpath(KESTRUNE_TEST_PLUGIN, expected), nullptr);
    EXPECT_EQ(report.location, expected);
    EXPECT_EQ(report.modulePath, KESTRUNE_TEST_PLUGIN);
    EXPECT_EQ(report.moduleName, "libio_test_plugin");
    EXPECT_EQ(report.allocate, reinterpret_cast<void*>(MGetMemoryFunctions().allocate));
    EXPECT_EQ(report.eventLock, MGetEventLockPointer());
    EXPECT_EQ(report.windowManager, manager);

    static const char kText[] = "from the loader";
    arguments[0] = {MServiceArgument::kValue, reinterpret_cast<intptr_t>(kText)};
    // Names are matched without regard to case here as well; the second report call picks up the
    // registered text.
    EXPECT_EQ(library.CallService("MRegisterAllPlugins", arguments), 0);
    arguments[0] = {MServiceArgument::kValue, reinterpret_cast<intptr_t>(&report)};
    library.CallService("TestPluginReport", arguments);
    EXPECT_EQ(report.registeredPlugins, kText);
    EXPECT_EQ(library.CallService("Unknown", arguments), -1);
    EXPECT_TRUE(gReports.empty());
}

TEST_F(ModuleTest, LibrariesThatCannotBeConnectedAreLeftAlone)
{
    EnsureModuleInstance();
    MModule& module = *MGetModule();

    MDynamicLibrary notLoaded;
    // A library never opened, and one without the initialisation entry, are left with no module
    // and raise no reports.
    module.DLLLoaded(notLoaded);
    EXPECT_EQ(notLoaded.GetModule(), nullptr);

    // A library of someone else: no "MLibraryDLLInitialize".
    MDynamicLibrary foreign;
    foreign.Open("libz.so.1");
    module.DLLLoaded(foreign);
    EXPECT_EQ(foreign.GetModule(), nullptr);
    EXPECT_TRUE(gReports.empty());
}

TEST_F(ModuleTest, DynamicLibraryFailures)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    MDynamicLibrary empty;
    MDynamicLibrary foreign;
    foreign.Open("libz.so.1");
    MServiceArgument arguments[kServiceArgumentCount] = {};
    // Each call must throw with the given message; for the missing file the message quotes the
    // full path.
    const Case cases[] = {
        {"check without library", [&] { empty.CheckLoaded(); }, "Dynamic link library has not been loaded."},
        {"service without library", [&] { empty.CallService("X", arguments); },
         "Dynamic link library has not been loaded."},
        {"symbol without library", [&] { empty.FindSymbol("X"); }, "Dynamic link library has not been loaded."},
        {"service without module", [&] { foreign.CallService("X", arguments); },
         "The library does not support Vantrel service access."},
        {"missing file", [&] { empty.Open(At("missing.so")); },
         "Could not load dynamic link library \"" + Path("missing.so") + "\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Thrown(c.call).GetMessage()), c.message) << c.what;
    // FindSymbol returns null for an absent symbol instead of throwing, and Close clears the
    // handle.
    EXPECT_NE(foreign.FindSymbol("inflate"), nullptr);
    EXPECT_EQ(foreign.FindSymbol("NoSuchSymbol"), nullptr);
    foreign.Close();
    EXPECT_EQ(foreign.GetHandle(), nullptr);
}

TEST_F(ModuleTest, UnloadingALibraryDestroysItsModuleOnce)
{
    int destroyed = 0;
    MDynamicLibrary library;
    library.Open(KESTRUNE_TEST_PLUGIN);
    auto setCounter =
        reinterpret_cast<TestPluginSetDestroyedCounterFunction>(library.FindSymbol("TestPluginSetDestroyedCounter"));
    auto unload = reinterpret_cast<TestPluginUnloadFunction>(library.FindSymbol("TestPluginUnload"));
    ASSERT_NE(setCounter, nullptr);
    ASSERT_NE(unload, nullptr);
    // The plugin increments this counter when its module is destroyed.
    setCounter(&destroyed);
    EnsureModuleInstance();
    MGetModule()->DLLLoaded(library);
    ASSERT_NE(library.GetModule(), nullptr);

    // The first unload destroys the plugin's module once; the second finds nothing left.
    unload();
    EXPECT_EQ(destroyed, 1);
    unload(); // nothing is left to destroy
    EXPECT_EQ(destroyed, 1);
    // Cleared so the plugin no longer holds a pointer to this local.
    setCounter(nullptr);
    // Our own module is another library's and stays.
    EXPECT_NE(MGetModule(), nullptr);
}

}  // namespace
