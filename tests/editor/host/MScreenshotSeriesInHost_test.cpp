// The documentation mode's screenshot series in a Linux host: "GPU.xml"
// in the user's data folder switches it on, the host opens the product's
// editor through the VST 2 entry inside its own X window, and the editor's
// build starts the series. Its steps (the timer's ticks, made here at once)
// photograph the editor in every style; saving the pictures shows the
// "Saving screenshots" progress window on the display, painted, and takes
// it away again. Each run is a fresh process: the window system is chosen
// once per process.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "editor/MScreenshotGenerator.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MWindows.h"
#include "io/MModule.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>

#include "tests/formats/X11TestHost.h"

using namespace Vst2;

namespace {

// What the host saw of the progress window while the pictures were saved.
struct SeriesProgressSeen {
    bool found = false;
    bool viewable = false;
    int width = 0;
    int height = 0;
    size_t colours = 0;
};

// Looks at the display until the window shows painted or the saving step
// ended: a server may show a window mapped a moment before its first paint.
SeriesProgressSeen SeriesWatch(X11TestHost& display, const std::vector<Window>& before, const std::atomic<bool>& ended)
{
    SeriesProgressSeen seen;
    while (seen.colours <= 2 && !ended.load()) {
        for (Window window : display.NewTopLevels(before)) {
            if (display.Name(window) != "Saving screenshots")
                continue;
            const X11TestHost::Shown shown = display.Show(window);
            seen.found = true;
            seen.viewable = seen.viewable || shown.viewable;
            seen.width = std::max(seen.width, shown.width);
            seen.height = std::max(seen.height, shown.height);
            seen.colours = std::max(seen.colours, display.CountColours(window));
            break;
        }
    }
    return seen;
}

void RunScreenshotSeriesInHost()
{
    std::optional<X11TestHost> host;
    X11TestHost::OpenRetrying(host);
    ASSERT_NE(host->GetDisplay(), nullptr);
    X11TestHost& display = *host;
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    MAudioPluginVSTAdapter* adapter = host_test::NewLinkedKestrune();
    AEffect* effect = adapter->getAeffect();
    host_test::Start(effect, 48000.0f, 512);
    auto* plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
    ASSERT_NE(plugin, nullptr);

    // The switches the window manager reads when the first editor makes it.
    const std::string switches = ToUTF8(MModule::GetDataPath_File_User(nullptr, "GPU.xml", false));
    std::filesystem::create_directories(std::filesystem::path(switches).parent_path());
    std::ofstream(switches) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<GPU Doc=\"1\" GenerateScreenshots=\"1\"/>\n";

    ERect* rect = nullptr;
    ASSERT_EQ(host_test::Call(effect, effEditGetRect, &rect), 1);
    const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top);
    ASSERT_EQ(host_test::Call(effect, effEditOpen, reinterpret_cast<void*>(parent)), 1);
    std::vector<Window> children;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; }));
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(children[0]) >= 8; }));

    MScreenshotGenerator* generator = nullptr;
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        ASSERT_TRUE(MWindows::Get() && MWindows::Get()->IsGenerateScreenshots());
        generator = MVantrelEditorCompanion::Of(*plugin).GetScreenshotGenerator();
    }
    ASSERT_NE(generator, nullptr) << "the editor's build did not start the series";
    ASSERT_TRUE(generator->IsPrepared());
    const int32_t count = generator->GetConfigurationCount();
    ASSERT_GT(count, 0);

    // One step per style, the last also photographs and saves; the steps
    // hold the editor's thread, so that its timer takes none of them.
    const std::vector<Window> before = display.MappedTopLevels();
    SeriesProgressSeen seen;
    std::atomic<bool> ended{false};
    std::thread watcher;
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        for (int32_t step = 0; step < count; ++step) {
            generator->Step();
            EXPECT_EQ(generator->GetNextDelay(), MScreenshotGenerator::kStepDelay) << step;
        }
        watcher = std::thread([&] { seen = SeriesWatch(display, before, ended); });
        generator->Step();
        ended = true;
    }
    watcher.join();

    EXPECT_TRUE(seen.found) << "no \"Saving screenshots\" window while the pictures were saved";
    EXPECT_TRUE(seen.viewable);
    EXPECT_GT(seen.width, 100);
    EXPECT_GT(seen.height, 30);
    EXPECT_GT(seen.colours, 2u) << "the progress window shows nothing";
    EXPECT_TRUE(generator->IsFinished());
    for (int32_t i = 0; i < count; ++i)
        EXPECT_GT(std::filesystem::file_size(ToUTF8(generator->GetOutputPath(i))), 100u) << i;
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(before).empty(); }))
        << "the progress window stayed";
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        EXPECT_FALSE(MWindows::Get()->IsGenerateScreenshots());
    }
    host_test::Call(effect, effEditClose);
    host_test::Call(effect, effClose);
}

TEST(ScreenshotSeriesInHost, SavingTheScreenshotsShowsItsProgressWindow)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    XCloseDisplay(display);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(&RunScreenshotSeriesInHost), testing::ExitedWithCode(0), "");
}

}  // namespace
