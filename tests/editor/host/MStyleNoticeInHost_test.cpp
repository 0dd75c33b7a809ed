// The style files' notice as a host meets it: a styles folder whose
// "settings.xml" names style files that are gone, or whose style files are
// no style, under the built VST 2 library and VST 3 bundle, on a display
// without a window manager and under openbox. The host asks the editor's
// size, makes its window, lets the plug-in's own thread run a while, opens
// the editor in the window (effEditOpen, IPlugView::attached) and only then
// shows the window, as many hosts do. The opening returns at once and no
// box shows while the host's window is hidden; once it shows, the host's
// idle (the VST 3 view's run loop) brings one error box, transient for the
// host's own window, above it and with the keyboard: Return closes it and
// gives the host its idle back. Each run is a process of its own: a host
// loads a library once per process.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "platform/vst2/Vst2ABI.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/support/Utf8Text.h"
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
enum class NoticeFolder {
    FilesGone, // "settings.xml" naming style files that are not there
    NoStyle,   // every style file bytes that are no style
};

struct NoticeCase {
    const char* what;
    NoticeFormat format;
    NoticeFolder folder;
    bool openbox;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.what; }

const NoticeCase kNoticeCases[] = {
    {"VST 2, style files gone, no window manager", NoticeFormat::Vst2, NoticeFolder::FilesGone, false},
    {"VST 2, no style in the files, openbox", NoticeFormat::Vst2, NoticeFolder::NoStyle, true},
    {"VST 3, no style in the files, no window manager", NoticeFormat::Vst3, NoticeFolder::NoStyle, false},
    {"VST 3, style files gone, openbox", NoticeFormat::Vst3, NoticeFolder::FilesGone, true},
};

// The case a run's process plays.
const NoticeCase* gNoticeCase = nullptr;

// The user's styles folder as the case has it, before the library first
// looks at it.
void WriteNoticeStylesFolder(NoticeFolder folder)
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
    if (folder == NoticeFolder::NoStyle)
        for (const char* name : {"Default.mstyle", "Minimalistic.mstyle"})
            std::ofstream(styles / name, std::ios::binary) << "This is no style.\n";
}

// From the moment the host's call to open the editor began: the call
// returns, no box shows while the host's window is hidden, and once the
// host shows it one box comes above it, transient for it, with the
// keyboard, and Return ends it.
void ExpectTheNoticeAfterTheOpening(X11TestHost& display, Window parent, ModalHostIdle& host)
{
    const bool opened = X11TestHost::WaitFor([&] { return host.HasOpened(); }, {}, std::chrono::seconds(10));
    EXPECT_TRUE(opened) << "the host's call that opens the editor did not return: a box ran inside it";
    if (!opened) {
        // The box that holds the call is closed, so that the run ends.
        X11TestHost::WaitFor([&] {
            if (const Window box = display.FindShownNamed("Error"))
                display.SendClose(box);
            return host.HasOpened();
        }, {}, std::chrono::seconds(20));
        return;
    }
    // The editor is open in a window the user does not see yet: several
    // idles of the host pass without a box.
    const int64_t hidden = ModalHostIdle::Now();
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return host.ReturnedSince(hidden); }, {}, std::chrono::seconds(10)));
    X11TestHost::WaitFor([] { return false; }, {}, std::chrono::milliseconds(300));
    EXPECT_EQ(display.FindShownNamed("Error"), 0u) << "a box showed before the host showed its window";

    display.MapParent(parent);
    Window box = 0;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (box = display.FindShownNamed("Error")) != 0; }, {},
                                     std::chrono::seconds(20)))
        << "no box told of the style files";
    EXPECT_EQ(display.TransientFor(box), parent) << "the box is not transient for the host's window";
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Focus() == box; })) << "the keyboard is elsewhere";
    EXPECT_GT(display.StackingPlace(box), display.StackingPlace(parent)) << "below the host's window";
    const int64_t asked = ModalHostIdle::Now();
    display.PressKey(XK_Return);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return !display.Show(box).viewable && host.ReturnedSince(asked); }))
        << "Return did not end the box and give the host its idle back";
    if (display.Show(box).viewable)
        display.SendClose(box);
}

// While a host makes its window, the plug-in's own thread runs its pump.
void LetThePluginsThreadRun() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

void RunTheVst2Library(X11TestHost& display)
{
    void* library = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<Vst2::AEffect* (*)(Vst2::audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    Vst2::AEffect* effect = entry(&host_test::TestHostCallback);
    ASSERT_NE(effect, nullptr);
    host_test::Call(effect, Vst2::effOpen);
    Vst2::ERect* rect = nullptr;
    ASSERT_EQ(host_test::Call(effect, Vst2::effEditGetRect, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top, 0, 0, false);
    LetThePluginsThreadRun();
    {
        ModalHostIdle host([&] { host_test::Call(effect, Vst2::effEditOpen, reinterpret_cast<void*>(parent)); },
                           [&] { host_test::Call(effect, Vst2::effEditIdle); });
        ExpectTheNoticeAfterTheOpening(display, parent, host);
    }
    host_test::Call(effect, Vst2::effEditClose);
    host_test::Call(effect, Vst2::effClose);
}

void RunTheVst3Bundle(X11TestHost& display)
{
    using namespace Vst3;
    Vst3Test::BundleModule module(KESTRUNE_VST3_MODULE);
    ASSERT_NE(module.factory, nullptr) << dlerror();
    Vst3Test::HostApplication context;
    Vst3Test::RunLoop loop;
    Vst3Test::RunLoopOffering<Vst3Test::PlugFrame> frame;
    frame.runLoop = &loop;
    {
        Vst3Test::HostedInstance instance(module.factory, Vst3Test::kKestruneClassID, context);
        ASSERT_NE(instance.controller, nullptr);
        IPlugView* view = instance.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        ViewRect size{};
        ASSERT_EQ(view->getSize(&size), kResultOk);
        const Window parent = display.MakeParent(size.right - size.left, size.bottom - size.top, 0, 0, false);
        LetThePluginsThreadRun();
        {
            ModalHostIdle host(
                [&] { EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk); },
                [&] { loop.Turn(); });
            ExpectTheNoticeAfterTheOpening(display, parent, host);
        }
        view->removed();
        view->setFrame(nullptr);
        view->release();
    }
}

void RunNoticeCase()
{
    const NoticeCase& c = *gNoticeCase;
    ModalWatchdog watchdog(std::chrono::seconds(120));
    std::optional<X11TestHost> opened;
    X11TestHost::OpenRetrying(opened);
    ASSERT_NE(opened->GetDisplay(), nullptr);
    gui_test::TemporaryHome home;
    WriteNoticeStylesFolder(c.folder);
    if (c.format == NoticeFormat::Vst2)
        RunTheVst2Library(*opened);
    else
        RunTheVst3Bundle(*opened);
}

class StyleNoticeInHost : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StyleNoticeInHost, ComesAfterTheOpeningOverTheShownHostWindowWithTheKeyboard)
{
    const NoticeCase& c = GetParam();
    if (const std::string unavailable = ModalHostUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    // openbox on a display of our own; the run's process (a death test
    // runs this body again) finds both there already.
    std::optional<ModalOpenboxDisplay> openbox;
    if (c.openbox) {
        openbox.emplace(kNoticeManagedSwitch, 1024, 768);
        ASSERT_EQ(openbox->GetFailure(), "");
        if (!openbox->IsRunning())
            GTEST_SKIP() << "no openbox or no Xvfb";
    }
    gNoticeCase = &c;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(&RunNoticeCase), testing::ExitedWithCode(0), "");
}

std::string NoticeCaseName(const ::testing::TestParamInfo<NoticeCase>& info)
{
    return "Case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(StyleFiles, StyleNoticeInHost, ::testing::ValuesIn(kNoticeCases), NoticeCaseName);

}  // namespace
