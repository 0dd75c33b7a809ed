// What the host's calls that make and open the editor find, as a host
// meets it, on a display without a window manager and under openbox: the
// style files' notice (a styles folder whose "settings.xml" names style
// files that are gone, or whose style files are no style), a damaged
// configuration file kept aside, the product's presets library found
// damaged and kept aside before the editor opened, a host's save that
// failed before the editor opened, and the first-run style wizard. The
// host asks the editor's size, makes its window, lets the plug-in's own
// thread run a while, opens the editor in the window (effEditOpen,
// IPlugView::attached) and only then shows the window, as many hosts do. Each call returns at
// once and no window of ours shows while the host's window is hidden; once
// it shows, the host's idle (the VST 3 view's run loop) brings one box, or
// the wizard, transient for the host's own window, above it and with the
// keyboard: Return closes the box, Escape the wizard as its Cancel, and
// the host gets its idle back. A host that never idles the editor (the
// plug-in's own thread drives it) sees no window of ours and gets every
// call back at once, however long its window shows; the notice waits for a
// host that does. The notices and the wizard (a home without style
// settings) go through the built VST 2 library and VST 3 bundle; the save
// needs what no host can reach (a state's bound), so it goes through the
// adapters linked into the test, made as the libraries' entries make them.
// Each run is a process of its own: a host loads a library once per
// process.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "platform/vst2/Vst2ABI.h"
#include "plugin/MAudioPlugin.h"
#include "product/KestruneModule.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"
#include "tools/stylegen/MEmbeddedStyles.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/editor/host/ModalHostSupport.h"

namespace {

// Set in a run's process when it runs on the display of the test's own with
// openbox on it.
constexpr char kNoticeManagedSwitch[] = "KESTRUNE_TEST_NOTICE_UNDER_OPENBOX";

enum class NoticeFormat { Vst2, Vst3 };
enum class NoticeCause {
    StyleFilesGone,       // "settings.xml" naming style files that are not there
    NoStyle,              // every style file bytes that are no style
    DamagedGPUSettings,   // a "GPU.xml" its reader refuses, read as the window manager starts
    DamagedConfiguration, // a "MPluginConfiguration.xml" its reader refuses, read as the editor builds
    DamagedPresets,       // the product's presets library cut short, read by a preset step before the editor
    FailedSave,           // the host's save could not be written whole before the editor opened
    FirstRunWizard,       // the first start, without style settings: the style wizard is due
};

struct NoticeCase {
    const char* what;
    NoticeFormat format;
    NoticeCause cause;
    bool openbox;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.what; }

const NoticeCase kNoticeCases[] = {
    {"VST 2, style files gone, no window manager", NoticeFormat::Vst2, NoticeCause::StyleFilesGone, false},
    {"VST 2, no style in the files, openbox", NoticeFormat::Vst2, NoticeCause::NoStyle, true},
    {"VST 3, no style in the files, no window manager", NoticeFormat::Vst3, NoticeCause::NoStyle, false},
    {"VST 3, style files gone, openbox", NoticeFormat::Vst3, NoticeCause::StyleFilesGone, true},
};

const NoticeCase kOpeningCases[] = {
    {"VST 2, damaged GPU.xml, no window manager", NoticeFormat::Vst2, NoticeCause::DamagedGPUSettings, false},
    {"VST 2, damaged configuration, openbox", NoticeFormat::Vst2, NoticeCause::DamagedConfiguration, true},
    {"VST 3, damaged configuration, no window manager", NoticeFormat::Vst3, NoticeCause::DamagedConfiguration,
     false},
    {"VST 3, damaged GPU.xml, openbox", NoticeFormat::Vst3, NoticeCause::DamagedGPUSettings, true},
    {"VST 2, damaged presets library, no window manager", NoticeFormat::Vst2, NoticeCause::DamagedPresets, false},
    {"VST 2, damaged presets library, openbox", NoticeFormat::Vst2, NoticeCause::DamagedPresets, true},
    {"VST 3, damaged presets library, no window manager", NoticeFormat::Vst3, NoticeCause::DamagedPresets, false},
    {"VST 3, damaged presets library, openbox", NoticeFormat::Vst3, NoticeCause::DamagedPresets, true},
    {"VST 2, a failed save, no window manager", NoticeFormat::Vst2, NoticeCause::FailedSave, false},
    {"VST 2, a failed save, openbox", NoticeFormat::Vst2, NoticeCause::FailedSave, true},
    {"VST 3, a failed save, no window manager", NoticeFormat::Vst3, NoticeCause::FailedSave, false},
    {"VST 3, a failed save, openbox", NoticeFormat::Vst3, NoticeCause::FailedSave, true},
    {"VST 2, the first-run wizard, no window manager", NoticeFormat::Vst2, NoticeCause::FirstRunWizard, false},
    {"VST 2, the first-run wizard, openbox", NoticeFormat::Vst2, NoticeCause::FirstRunWizard, true},
    {"VST 3, the first-run wizard, no window manager", NoticeFormat::Vst3, NoticeCause::FirstRunWizard, false},
    {"VST 3, the first-run wizard, openbox", NoticeFormat::Vst3, NoticeCause::FirstRunWizard, true},
};

// The case a run's process plays.
const NoticeCase* gNoticeCase = nullptr;

// The save is made ready inside the process, through the adapters linked
// into the test.
bool IsLinked(NoticeCause cause) { return cause == NoticeCause::FailedSave; }

// The title of the window that comes once the host shows its window.
std::string ShownWindowName(NoticeCause cause)
{
    return cause == NoticeCause::FirstRunWizard ? "User interface configuration wizard" : "Error";
}

// The user's styles folder as the case has it, before the library first
// looks at it.
void WriteNoticeStylesFolder(NoticeCause cause)
{
    const std::filesystem::path styles =
        ToUTF8(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)) + "/MTexturedStyles";
    std::filesystem::create_directories(styles);
    const MEmbeddedBytes embedded = MGetEmbeddedStyles();
    MMemoryStream stream;
    stream.Write(embedded.bytes, embedded.size);
    stream.Seek(0, MStream::kFromStart);
    MResources shipped;
    shipped.Load(stream);
    const MBuffer settings = shipped.Find("MTexturedStyles/settings.xml").ReadBytes();
    std::ofstream(styles / "settings.xml", std::ios::binary)
        .write(settings.GetBytes(), std::streamsize(settings.GetSize()));
    if (cause == NoticeCause::NoStyle)
        for (const char* name : {"Default.mstyle", "Minimalistic.mstyle"})
            std::ofstream(styles / name, std::ios::binary) << "This is no style.\n";
}

// The product's presets library in the user's data folder.
std::filesystem::path KestrunePresetsPath()
{
    return ToUTF8(MModule::GetDataPath_File_User(nullptr, MString("Kestrunepresets.xml"), false));
}

// A project whose state steps to the next preset at MIDI controller 64,
// as the product's settings store it; the host plays the controller up.
constexpr char kStepsPresetsAtController64[] =
    "<settings><PreviousNextPresetController Enabled=\"1\" Controller=\"64\" Channel=\"0\"/></settings>";
constexpr int32_t kStepController = 64;
constexpr int32_t kStepBlock = 256;

// The step read the library while no editor was made: it found it damaged
// and kept it aside, and the notice waits for a window.
void ExpectTheLibraryKeptAside()
{
    const std::filesystem::path kept = KestrunePresetsPath().string() + ".damaged-1";
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return std::filesystem::exists(kept); }, {}, std::chrono::seconds(20)))
        << "the preset step did not read the library: " << kept;
    EXPECT_FALSE(std::filesystem::exists(KestrunePresetsPath()));
}

// The effect opened: the project's state loaded, the effect resumed and a
// block played with the controller up.
void StepThePresetsByMIDI(Vst2::AEffect* effect)
{
    effect->dispatcher(effect, Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, Vst2::effSetBlockSize, 0, kStepBlock, nullptr, 0.0f);
    std::string state = kStepsPresetsAtController64;
    ASSERT_EQ(effect->dispatcher(effect, Vst2::effSetChunk, 0, Vst2::VstIntPtr(state.size()), state.data(), 0.0f), 1);
    effect->dispatcher(effect, Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    Vst2::VstMidiEvent controller{};
    controller.type = Vst2::kVstMidiType;
    controller.byteSize = sizeof controller;
    controller.midiData[0] = char(0xB0);
    controller.midiData[1] = char(kStepController);
    controller.midiData[2] = char(127);
    Vst2::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<Vst2::VstEvent*>(&controller);
    effect->dispatcher(effect, Vst2::effProcessEvents, 0, 0, &events, 0.0f);
    std::vector<std::vector<float>> in(size_t(effect->numInputs), std::vector<float>(kStepBlock));
    std::vector<std::vector<float>> out(size_t(effect->numOutputs), std::vector<float>(kStepBlock));
    std::vector<float*> inputs, outputs;
    for (auto& channel : in)
        inputs.push_back(channel.data());
    for (auto& channel : out)
        outputs.push_back(channel.data());
    effect->processReplacing(effect, inputs.data(), outputs.data(), kStepBlock);
    ExpectTheLibraryKeptAside();
}

// The same through the VST 3 component: the controller is its MIDI
// controller parameter.
void StepThePresetsByMIDI(Vst3Test::HostedInstance& instance)
{
    using namespace Vst3;
    Vst3Test::MemoryStream state;
    state.bytes = kStepsPresetsAtController64;
    ASSERT_EQ(instance.component->setState(&state), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, kStepBlock, 48000.0};
    ASSERT_EQ(instance.processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(instance.component->setActive(1), kResultOk);
    instance.processor->setProcessing(1);
    Vst3Test::StereoBlock block(kStepBlock);
    Vst3Test::ParameterChanges changes;
    changes.Add(MAudioPluginVST3Adapter::kControllerBaseID + kStepController, 0, 1.0);
    block.data.inputParameterChanges = &changes;
    EXPECT_EQ(instance.processor->process(block.data), kResultOk);
    instance.processor->setProcessing(0);
    ExpectTheLibraryKeptAside();
}

// The user's files as the case has them, before the library first looks:
// the style settings an earlier start left, but for the first start.
void PrepareTheHome(NoticeCause cause)
{
    if (cause != NoticeCause::FirstRunWizard)
        gui_test::WriteEarlierStyleSettings();
    const auto damage = [](const char* name, const char* text) {
        const std::filesystem::path path = ToUTF8(MModule::GetDataPath_File_User(nullptr, MString(name), false));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    };
    switch (cause) {
    case NoticeCause::StyleFilesGone:
    case NoticeCause::NoStyle:
        WriteNoticeStylesFolder(cause);
        break;
    case NoticeCause::DamagedGPUSettings:
        damage("GPU.xml", "<GPU Enable=\"1\" = EnablePluginKeyboardInput=\"1\"/>");
        break;
    case NoticeCause::DamagedConfiguration:
        damage("MPluginConfiguration.xml", "<Configuration Surround=\"1\" = ConfirmationEnabled=\"0\"/>");
        break;
    case NoticeCause::DamagedPresets: {
        damage("Kestrunepresets.xml", "<Kestrunepresets><preset name=\"A\" value=\"1\"/>");
        // Written in an earlier session, not by a writer still at it.
        const std::filesystem::path path = KestrunePresetsPath();
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
        break;
    }
    case NoticeCause::FailedSave:
    case NoticeCause::FirstRunWizard:
        break;
    }
}

// What the libraries' entries install before they make an instance.
void InstallTheLinkedLibrary()
{
    InstallKestruneModule();
    InstallKestrune();
    MInstallMainEditor();
    MInstallTrackAlignmentEditor();
    MGUIDriver::SetInstancesHoldThread(true);
}

// Before the host first asks for the editor: a host's save that cannot be
// written whole after one that was (the host keeps that one). save hands
// the host's save to the instance.
void BeforeTheEditor(NoticeCause cause, MAudioPlugin* plugin, const std::function<bool()>& save)
{
    if (cause == NoticeCause::FailedSave) {
        ASSERT_NE(plugin, nullptr);
        EXPECT_TRUE(save()) << "the first save";
        // A bound the state passes: no save can be written whole.
        plugin->SetStateBound(16);
        EXPECT_TRUE(save()) << "the host keeps the state saved before";
        EXPECT_FALSE(plugin->GetUntoldMessage().IsEmpty());
    }
}

// A host's call that must return at once; one that a window of ours holds
// fails, and the window named is closed so that the run ends.
void ExpectReturnsAtOnce(X11TestHost& display, const std::function<void()>& call, const std::string& name,
                         const char* what)
{
    std::atomic<bool> returned{false};
    std::thread host([&] {
        call();
        returned.store(true);
    });
    const bool atOnce = X11TestHost::WaitFor([&] { return returned.load(); }, {}, std::chrono::seconds(10));
    EXPECT_TRUE(atOnce) << what << " did not return: a window of ours ran inside it";
    X11TestHost::WaitFor([&] {
        if (const Window held = display.FindShownNamed(name))
            display.SendClose(held);
        return returned.load();
    }, {}, std::chrono::seconds(20));
    host.join();
}

// After the wizard ended as Cancel: the settings are saved in the product's
// own file, as every first start saves them, and the shared file is not
// written.
void ExpectTheCancelledWizardsSettings()
{
    const std::filesystem::path own = gui_test::ProductStyleSettingsPath(Module::kName);
    const std::filesystem::path shared = gui_test::SharedStyleSettingsPath();
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return std::filesystem::exists(own); })) << own;
    EXPECT_FALSE(std::filesystem::exists(shared)) << shared;
}

// Once the host's window shows: the case's window comes above it,
// transient for it, with the keyboard, and its key ends it and gives the
// host its idle back.
void ExpectOverTheShownHostWindow(X11TestHost& display, Window parent, ModalHostIdle& host, NoticeCause cause)
{
    const std::string name = ShownWindowName(cause);
    Window shown = 0;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (shown = display.FindShownNamed(name)) != 0; }, {},
                                     std::chrono::seconds(20)))
        << "no \"" << name << "\" came";
    EXPECT_EQ(display.TransientFor(shown), parent) << "not transient for the host's window";
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Focus() == shown; })) << "the keyboard is elsewhere";
    EXPECT_GT(display.StackingPlace(shown), display.StackingPlace(parent)) << "below the host's window";
    const int64_t asked = ModalHostIdle::Now();
    display.PressKey(cause == NoticeCause::FirstRunWizard ? XK_Escape : XK_Return);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return !display.Show(shown).viewable && host.ReturnedSince(asked); }))
        << "its key did not end it and give the host its idle back";
    if (display.Show(shown).viewable)
        display.SendClose(shown);
    if (cause == NoticeCause::FirstRunWizard)
        ExpectTheCancelledWizardsSettings();
}

// From the moment the host's call to open the editor began: the call
// returns, no window of ours shows while the host's window is hidden, and
// once the host shows it the case's window comes over it.
void ExpectShownAfterTheOpening(X11TestHost& display, Window parent, ModalHostIdle& host, NoticeCause cause)
{
    const std::string name = ShownWindowName(cause);
    const bool opened = X11TestHost::WaitFor([&] { return host.HasOpened(); }, {}, std::chrono::seconds(10));
    EXPECT_TRUE(opened) << "the host's call that opens the editor did not return: a window ran inside it";
    if (!opened) {
        // The window that holds the call is closed, so that the run ends.
        X11TestHost::WaitFor([&] {
            if (const Window held = display.FindShownNamed(name))
                display.SendClose(held);
            return host.HasOpened();
        }, {}, std::chrono::seconds(20));
        return;
    }
    // The editor is open in a window the user does not see yet: several
    // idles of the host pass without a window of ours.
    const int64_t hidden = ModalHostIdle::Now();
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return host.ReturnedSince(hidden); }, {}, std::chrono::seconds(10)));
    X11TestHost::WaitFor([] { return false; }, {}, std::chrono::milliseconds(300));
    EXPECT_EQ(display.FindShownNamed(name), 0u) << "\"" << name << "\" showed before the host showed its window";

    display.MapParent(parent);
    ExpectOverTheShownHostWindow(display, parent, host, cause);
}

// The editor open in the host's shown window, which the host never idles:
// the plug-in's own thread drives it past the time its window needs to
// count as shown without a window manager's word, and no window of ours
// comes from that thread, whose pump holds the lock every host call waits
// for. The host's save and its close of the editor return at once.
void ExpectNothingHoldsTheNeverIdledHost(X11TestHost& display, const std::function<void()>& save,
                                         const std::function<void()>& close)
{
    const std::string name = ShownWindowName(NoticeCause::DamagedConfiguration);
    X11TestHost::WaitFor([] { return false; }, {}, std::chrono::seconds(3));
    EXPECT_EQ(display.FindShownNamed(name), 0u) << "\"" << name << "\" came from the plug-in's own thread";
    ExpectReturnsAtOnce(display, save, name, "the host's save");
    ExpectReturnsAtOnce(display, close, name, "the host's close of the editor");
}

// While a host makes its window, the plug-in's own thread runs its pump.
void LetThePluginsThreadRun() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The effect opened: the editor as the host makes, opens and shows it.
void RunTheVst2Editor(X11TestHost& display, Vst2::AEffect* effect, NoticeCause cause)
{
    Vst2::ERect* rect = nullptr;
    ExpectReturnsAtOnce(
        display, [&] { EXPECT_EQ(host_test::Call(effect, Vst2::effEditGetRect, &rect), 1); }, ShownWindowName(cause),
        "effEditGetRect");
    ASSERT_NE(rect, nullptr);
    const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top, 0, 0, false);
    LetThePluginsThreadRun();
    {
        ModalHostIdle host([&] { host_test::Call(effect, Vst2::effEditOpen, reinterpret_cast<void*>(parent)); },
                           [&] { host_test::Call(effect, Vst2::effEditIdle); });
        ExpectShownAfterTheOpening(display, parent, host, cause);
    }
    host_test::Call(effect, Vst2::effEditClose);
    host_test::Call(effect, Vst2::effClose);
}

// The built library's effect, opened; null (and a failure) when it cannot be.
Vst2::AEffect* OpenTheVst2Library()
{
    void* library = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    auto entry = library ? reinterpret_cast<Vst2::AEffect* (*)(Vst2::audioMasterCallback)>(
                               dlsym(library, "VSTPluginMain"))
                         : nullptr;
    EXPECT_NE(entry, nullptr);
    Vst2::AEffect* effect = entry ? entry(&host_test::TestHostCallback) : nullptr;
    EXPECT_NE(effect, nullptr);
    if (effect)
        host_test::Call(effect, Vst2::effOpen);
    return effect;
}

void RunTheVst2Library(X11TestHost& display, NoticeCause cause)
{
    Vst2::AEffect* effect = OpenTheVst2Library();
    ASSERT_NE(effect, nullptr);
    if (cause == NoticeCause::DamagedPresets)
        StepThePresetsByMIDI(effect);
    RunTheVst2Editor(display, effect, cause);
}

// The editor in the host's shown window, never idled; then the editor of a
// host that idles it brings the notice.
void RunTheNeverIdledVst2Library(X11TestHost& display)
{
    Vst2::AEffect* effect = OpenTheVst2Library();
    ASSERT_NE(effect, nullptr);
    Vst2::ERect* rect = nullptr;
    ASSERT_EQ(host_test::Call(effect, Vst2::effEditGetRect, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top);
    ASSERT_EQ(host_test::Call(effect, Vst2::effEditOpen, reinterpret_cast<void*>(parent)), 1);
    ExpectNothingHoldsTheNeverIdledHost(
        display,
        [&] {
            void* data = nullptr;
            EXPECT_GT(host_test::Call(effect, Vst2::effGetChunk, &data), 0);
        },
        [&] { host_test::Call(effect, Vst2::effEditClose); });
    RunTheVst2Editor(display, effect, NoticeCause::DamagedConfiguration);
}

void RunTheLinkedVst2Adapter(X11TestHost& display, NoticeCause cause)
{
    InstallTheLinkedLibrary();
    auto* adapter = new Vst2::MAudioPluginVSTAdapter(&host_test::TestHostCallback, MPluginInstance::Create());
    Vst2::AEffect* effect = adapter->getAeffect();
    host_test::Call(effect, Vst2::effOpen);
    BeforeTheEditor(cause, adapter->GetPlugin(), [&] {
        void* data = nullptr;
        return host_test::Call(effect, Vst2::effGetChunk, &data) > 0 && data != nullptr;
    });
    RunTheVst2Editor(display, effect, cause);
}

// The editor's view as the host makes, opens and shows it.
void RunTheVst3View(X11TestHost& display, Vst3::IEditController* controller, NoticeCause cause)
{
    using namespace Vst3;
    Vst3Test::RunLoop loop;
    Vst3Test::RunLoopOffering<Vst3Test::PlugFrame> frame;
    frame.runLoop = &loop;
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    ViewRect size{};
    ExpectReturnsAtOnce(
        display, [&] { EXPECT_EQ(view->getSize(&size), kResultOk); }, ShownWindowName(cause), "getSize");
    const Window parent = display.MakeParent(size.right - size.left, size.bottom - size.top, 0, 0, false);
    LetThePluginsThreadRun();
    {
        ModalHostIdle host(
            [&] { EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk); },
            [&] { loop.Turn(); });
        ExpectShownAfterTheOpening(display, parent, host, cause);
    }
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

// The view in the host's shown window, whose frame offers no run loop;
// then a view the host's run loop drives brings the notice.
void RunTheNeverIdledVst3Bundle(X11TestHost& display)
{
    using namespace Vst3;
    Vst3Test::BundleModule module(KESTRUNE_VST3_MODULE);
    ASSERT_NE(module.factory, nullptr) << dlerror();
    Vst3Test::HostApplication context;
    Vst3Test::HostedInstance instance(module.factory, Vst3Test::kKestruneClassID, context);
    ASSERT_NE(instance.controller, nullptr);
    Vst3Test::RunLoopOffering<Vst3Test::PlugFrame> frame;
    IPlugView* view = instance.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    const Window parent = display.MakeParent(size.right - size.left, size.bottom - size.top);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    ExpectNothingHoldsTheNeverIdledHost(
        display,
        [&] {
            Vst3Test::MemoryStream state;
            EXPECT_EQ(instance.component->getState(&state), kResultOk);
        },
        [&] { view->removed(); });
    view->setFrame(nullptr);
    view->release();
    RunTheVst3View(display, instance.controller, NoticeCause::DamagedConfiguration);
}

void RunTheVst3Bundle(X11TestHost& display, NoticeCause cause)
{
    Vst3Test::BundleModule module(KESTRUNE_VST3_MODULE);
    ASSERT_NE(module.factory, nullptr) << dlerror();
    Vst3Test::HostApplication context;
    Vst3Test::HostedInstance instance(module.factory, Vst3Test::kKestruneClassID, context);
    ASSERT_NE(instance.controller, nullptr);
    if (cause == NoticeCause::DamagedPresets)
        StepThePresetsByMIDI(instance);
    RunTheVst3View(display, instance.controller, cause);
    if (cause == NoticeCause::DamagedPresets)
        instance.component->setActive(0);
}

void RunTheLinkedVst3Adapter(X11TestHost& display, NoticeCause cause)
{
    InstallTheLinkedLibrary();
    ASSERT_TRUE(MVST3ModuleEntry());
    Vst3::IPluginFactory* factory = MGetVST3Factory();
    ASSERT_NE(factory, nullptr);
    Vst3Test::HostApplication context;
    {
        Vst3Test::HostedInstance instance(factory, Vst3Test::kKestruneClassID, context);
        ASSERT_NE(instance.controller, nullptr);
        auto& adapter = *static_cast<MAudioPluginVST3Adapter*>(instance.processor);
        BeforeTheEditor(cause, adapter.GetPlugin(), [&] {
            Vst3Test::MemoryStream state;
            return instance.component->getState(&state) == Vst3::kResultOk && !state.bytes.empty();
        });
        RunTheVst3View(display, instance.controller, cause);
    }
    factory->release();
    MVST3ModuleExit();
}

// The case's process: a display, a home as the case has it, and the
// host's run on them.
void RunInTheCasesHome(void (*host)(X11TestHost& display, const NoticeCase& c))
{
    const NoticeCase& c = *gNoticeCase;
    ModalScenario scenario(std::chrono::seconds(120));
    ASSERT_NE(scenario.GetDisplay(), nullptr);
    X11TestHost& display = *scenario.GetDisplay();
    PrepareTheHome(c.cause);
    host(display, c);
}

void RunNoticeCase()
{
    RunInTheCasesHome([](X11TestHost& display, const NoticeCase& c) {
        if (c.format == NoticeFormat::Vst2)
            IsLinked(c.cause) ? RunTheLinkedVst2Adapter(display, c.cause) : RunTheVst2Library(display, c.cause);
        else
            IsLinked(c.cause) ? RunTheLinkedVst3Adapter(display, c.cause) : RunTheVst3Bundle(display, c.cause);
    });
}

// The run in a process of its own, on openbox's display when it asks for
// one: the run's process (a death test runs the test's body again) finds
// both there already.
void RunInItsOwnProcess(bool underOpenbox, void (*run)())
{
    if (const std::string unavailable = ModalHostUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    std::optional<ModalOpenboxDisplay> openbox;
    if (underOpenbox) {
        openbox.emplace(kNoticeManagedSwitch, 1024, 768);
        ASSERT_EQ(openbox->GetFailure(), "");
        if (!openbox->IsRunning())
            GTEST_SKIP() << "no openbox or no Xvfb";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(run), testing::ExitedWithCode(0), "");
}

void RunInItsOwnProcess(const NoticeCase& c)
{
    gNoticeCase = &c;
    RunInItsOwnProcess(c.openbox, &RunNoticeCase);
}

std::string NoticeCaseName(const ::testing::TestParamInfo<NoticeCase>& info)
{
    return "Case" + std::to_string(info.index);
}

class StyleNoticeInHost : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StyleNoticeInHost, ComesAfterTheOpeningOverTheShownHostWindowWithTheKeyboard)
{
    RunInItsOwnProcess(GetParam());
}

INSTANTIATE_TEST_SUITE_P(StyleFiles, StyleNoticeInHost, ::testing::ValuesIn(kNoticeCases), NoticeCaseName);

class AfterTheOpeningInHost : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(AfterTheOpeningInHost, ComesOverTheShownHostWindowWithTheKeyboard)
{
    RunInItsOwnProcess(GetParam());
}

INSTANTIATE_TEST_SUITE_P(WhatTheHostsCallsFind, AfterTheOpeningInHost, ::testing::ValuesIn(kOpeningCases),
                         NoticeCaseName);

// A damaged configuration read as the editor builds, in a host that never
// idles the editor.
const NoticeCase kNeverIdledCases[] = {
    {"VST 2, damaged configuration, never idled, no window manager", NoticeFormat::Vst2,
     NoticeCause::DamagedConfiguration, false},
    {"VST 3, damaged configuration, no run loop, openbox", NoticeFormat::Vst3, NoticeCause::DamagedConfiguration,
     true},
};

void RunNeverIdledCase()
{
    RunInTheCasesHome([](X11TestHost& display, const NoticeCase& c) {
        c.format == NoticeFormat::Vst2 ? RunTheNeverIdledVst2Library(display) : RunTheNeverIdledVst3Bundle(display);
    });
}

class NeverIdledHost : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NeverIdledHost, GetsItsCallsBackAndTheNoticeWaitsForAHostThatIdles)
{
    gNoticeCase = &GetParam();
    RunInItsOwnProcess(GetParam().openbox, &RunNeverIdledCase);
}

INSTANTIATE_TEST_SUITE_P(WhatTheHostsCallsFind, NeverIdledHost, ::testing::ValuesIn(kNeverIdledCases),
                         NoticeCaseName);

}  // namespace
