// A VST3 host on a display with the built bundle: the attached view shows
// what the same editor renders headless, is driven by the host's run loop
// (from the frame or the host context) or else by a thread of ours, takes
// the user's clicks, opens its menu and message box as a user expects,
// lives beside a second view, survives its parent going first, and leaves
// no window, registration or thread behind once removed. The reference
// rendering comes from the adapter linked into this test. Skipped without
// a display.

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/formats/AnalyseWindowsReference.h"
#include "tests/formats/HeadlessEditorReference.h"
#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/support/ScopedEnvironment.h"
// X11 last: its macros break framework headers.
#include "tests/formats/AnalyseOnDisplay.h"
#include "tests/formats/EscapeInEditor.h"
#include "tests/formats/X11TestHost.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

constexpr char kVst3EditorClassID[] = "VantrelpKstnKstn";
constexpr ParamID kVst3EditorDelayID = 0;

// One instance of the bundle with its view and the host's objects around it.
struct Vst3EditorInstance {
    RunLoopOffering<HostApplication> context;
    ComponentHandler handler;
    RunLoopOffering<PlugFrame> frame;
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    Window parent = 0;

    Vst3EditorInstance(RunLoop* frameLoop, RunLoop* contextLoop)
    {
        frame.runLoop = frameLoop;
        context.runLoop = contextLoop;
        void* object = nullptr;
        IPluginFactory* factory = TheModule().factory;
        if (factory == nullptr ||
            factory->createInstance(kVst3EditorClassID, IComponent::iid.Data(), &object) != kResultOk)
            return;
        component = static_cast<IComponent*>(object);
        void* found = nullptr;
        if (component->queryInterface(IEditController::iid.Data(), &found) == kResultOk)
            controller = static_cast<IEditController*>(found);
        if (controller == nullptr || component->initialize(&context) != kResultOk ||
            controller->initialize(&context) != kResultOk)
            return;
        controller->setComponentHandler(&handler);
        view = controller->createView("editor");
        if (view != nullptr)
            view->setFrame(&frame);
    }
    ~Vst3EditorInstance()
    {
        if (view != nullptr) {
            view->setFrame(nullptr);
            view->release();
        }
        if (controller != nullptr) {
            controller->setComponentHandler(nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
    }
};

class Vst3EditorHost : public ::testing::Test {
protected:
    void CheckAStoredEditorSizeReachesTheHost();
    void CheckTheToldSizeAfterEveryResize();
    void SetUp() override
    {
        if (display.GetDisplay() == nullptr)
            GTEST_SKIP() << "no X display";
        ASSERT_NE(TheModule().factory, nullptr) << dlerror();
        reference = RenderReference();
        ASSERT_TRUE(reference.failure.empty()) << reference.failure;
        ASSERT_GT(reference.width, 100);
        ASSERT_GT(reference.height, 50);
    }

    // The view of the adapter linked into this test, attached on the
    // headless window system as the bundle's is attached on the display.
    static HeadlessEditorPicture RenderReference()
    {
        ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
        InstallKestrune();
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        HostApplication context;
        auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Create());
        HeadlessEditorPicture picture;
        if (adapter->initialize(&context) == kResultOk) {
            if (IPlugView* view = adapter->createView("editor")) {
                ViewRect size{};
                view->getSize(&size);
                view->attached(reinterpret_cast<void*>(uintptr_t(0x1234)), "X11EmbedWindowID");
                picture = RenderHeadlessEditor(*adapter->GetPlugin());
                view->removed();
                view->release();
            }
            adapter->terminate();
        }
        adapter->release();
        return picture;
    }

    // What "Analyse" shows, rendered by the adapter linked into this test
    // over its view on a headless screen of the display's size.
    static AnalyseWindowsPictures RenderAnalyseReference(int screenWidth, int screenHeight)
    {
        AnalyseWindowsPictures rendered;
        ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
        InstallKestrune();
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        HostApplication context;
        auto* adapter = new MAudioPluginVST3Adapter(MPluginInstance::Create());
        if (adapter->initialize(&context) == kResultOk) {
            if (adapter->GetPlugin()->InitializeMWindows() && SetHeadlessScreen(screenWidth, screenHeight))
                if (IPlugView* view = adapter->createView("editor")) {
                    ViewRect size{};
                    view->getSize(&size);
                    view->attached(reinterpret_cast<void*>(uintptr_t(0x1234)), "X11EmbedWindowID");
                    if (auto* editor = dynamic_cast<MEditorWindow*>(adapter->GetPlugin()->GetEditor()))
                        rendered = RenderAnalyseWindows(editor->GetRoot());
                    view->removed();
                    view->release();
                }
            adapter->terminate();
        }
        adapter->release();
        return rendered;
    }

    // The host's loop, or nothing where our thread drives.
    static std::function<void()> Turn(RunLoop* loop)
    {
        if (loop == nullptr)
            return {};
        return [loop] { loop->Turn(); };
    }

    // Attaches the view to a new parent of its size; the editor's window,
    // once it is a viewable child at that size (0 when it is not).
    Window Attach(Vst3EditorInstance& instance, RunLoop* loop, int x = 0, int y = 0)
    {
        ViewRect size{};
        if (instance.view == nullptr || instance.view->getSize(&size) != kResultOk)
            return 0;
        EXPECT_EQ(size.right - size.left, reference.width);
        EXPECT_EQ(size.bottom - size.top, reference.height);
        instance.parent = display.MakeParent(size.right - size.left, size.bottom - size.top, x, y);
        if (instance.view->attached(reinterpret_cast<void*>(instance.parent), "X11EmbedWindowID") != kResultOk)
            return 0;
        std::vector<Window> children;
        if (!X11TestHost::WaitFor([&] { return (children = display.Children(instance.parent)).size() == 1; },
                                  Turn(loop)))
            return 0;
        if (!X11TestHost::WaitFor([&] { return display.Show(children[0]).viewable; }, Turn(loop)))
            return 0;
        const X11TestHost::Shown shown = display.Show(children[0]);
        EXPECT_EQ(shown.width, reference.width);
        EXPECT_EQ(shown.height, reference.height);
        return children[0];
    }

    // Attaches the view with the host's run loop; its window once it has
    // painted, else 0.
    Window AttachSettled(Vst3EditorInstance& instance, RunLoop& loop)
    {
        const Window window = Attach(instance, &loop);
        return window != 0 && !display.Settled(window, Turn(&loop)).empty() ? window : 0;
    }

    size_t DifferencesFromReference(Window window, RunLoop* loop)
    {
        size_t differing = 0;
        if (display.HasUser())
            display.ParkPointer();
        std::vector<uint32_t> shown;
        X11TestHost::WaitFor([&] { return (differing = reference.CountDifferences(shown = display.Pixels(window))) == 0; },
                             Turn(loop));
        if (differing != 0)
            std::fprintf(stderr, "%s\n", reference.DescribeDifferences(shown).c_str());
        return differing;
    }

    // Clicks the centre of the reference's control with the id (4 and 5:
    // one wheel step).
    void ClickControl(Window window, const char* id, unsigned button = 1)
    {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(reference.Centre(id, x, y)) << id;
        display.Click(window, x, y, button);
    }

    // Removes the view: its window leaves the parent, no top-level window of
    // ours stays, nothing stays registered in the host's loop, and the
    // threads are those from before the attach.
    void RemoveAndExpectNothingLeft(Vst3EditorInstance& instance, RunLoop* loop,
                                    const std::vector<Window>& topLevels, long threads)
    {
        instance.view->removed();
        if (loop != nullptr) {
            EXPECT_EQ(loop->events, nullptr);
            EXPECT_EQ(loop->timer, nullptr);
            EXPECT_EQ(loop->references, 1u);
        }
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Children(instance.parent).empty(); }));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).size() <= 1; }));
        for (Window window : display.NewTopLevels(topLevels))
            EXPECT_EQ(window, instance.parent);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return X11TestHost::CountThreads() == threads; }))
            << X11TestHost::CountThreads() << " threads, " << threads << " before";
    }

    X11TestHost display;
    HeadlessEditorPicture reference;
};

// Where the host offers a run loop (the frame first, else the host
// context) the view registers a handler for its connection and a 25 ms
// timer there; without one our message thread, running since the instance
// was made, drives it. Either way attaching starts no thread, the host's
// window shows the headless rendering, and once removed nothing is
// registered, no thread and no window is left.
TEST_F(Vst3EditorHost, RunLoopOrThreadDrivesAViewThatShowsTheHeadlessRendering)
{
    struct Case {
        const char* what;
        bool frameOffers;
        bool contextOffers;
    };
    const Case cases[] = {{"the frame's run loop", true, false},
                          {"the frame's run loop before the context's", true, true},
                          {"the host context's run loop", false, true},
                          {"no run loop", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunLoop frameLoop, contextLoop;
        Vst3EditorInstance instance(c.frameOffers ? &frameLoop : nullptr, c.contextOffers ? &contextLoop : nullptr);
        ASSERT_NE(instance.view, nullptr);
        RunLoop* used = c.frameOffers ? &frameLoop : c.contextOffers ? &contextLoop : nullptr;
        const std::vector<Window> topLevels = display.MappedTopLevels();
        const long threads = X11TestHost::CountThreads();
        EXPECT_EQ(X11TestHost::CountThreadsNamed("MMessageThread"), 1);
        const Window window = Attach(instance, used);
        ASSERT_NE(window, 0u);
        if (used != nullptr) {
            ASSERT_NE(used->events, nullptr);
            ASSERT_NE(used->timer, nullptr);
            EXPECT_EQ(used->interval, 25u);
            struct stat connection {};
            ASSERT_EQ(fstat(used->descriptor, &connection), 0);
            EXPECT_TRUE(S_ISSOCK(connection.st_mode));
        }
        EXPECT_EQ(X11TestHost::CountThreads(), threads);
        if (c.frameOffers) {
            EXPECT_EQ(contextLoop.registrations, 0);
        }
        EXPECT_EQ(DifferencesFromReference(window, used), 0u);
        RemoveAndExpectNothingLeft(instance, used, topLevels, threads);
    }
}

// A wheel step on "Delay" (the host's parameter 0) reaches the host as an
// edit (begin, perform) on the host's own thread through its run loop;
// the controller holds the performed value and the window shows it.
TEST_F(Vst3EditorHost, TheUsersEditReachesTheComponentHandler)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    RunLoop loop;
    Vst3EditorInstance instance(&loop, nullptr);
    const Window window = AttachSettled(instance, loop);
    ASSERT_NE(window, 0u);
    const std::vector<uint32_t> shown = display.Pixels(window);
    const auto& calls = instance.handler.calls;
    const double before = instance.controller->getParamNormalized(kVst3EditorDelayID);
    ClickControl(window, "Delay", 4);
    const std::string delay = std::to_string(kVst3EditorDelayID);
    // The edit's gesture stays open until a second of audio has passed.
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return calls.size() >= 2; }, Turn(&loop)));
    EXPECT_EQ(calls[0], "begin " + delay);
    EXPECT_EQ(calls[1], "perform " + delay);
    EXPECT_NE(instance.handler.values.back(), before);
    EXPECT_EQ(instance.controller->getParamNormalized(kVst3EditorDelayID), instance.handler.values.back());
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Pixels(window) != shown; }, Turn(&loop)));
    // The step back: the instance ends as it began (its settings outlive it).
    ClickControl(window, "Delay", 5);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return instance.handler.values.back() == before; }, Turn(&loop)));
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Pixels(window) == shown; }, Turn(&loop)));
    instance.view->removed();
}

// The channel-mode menu is an override-redirect window; a click outside
// closes it without a choice. "Analyse" in a track alone in its group ends
// in a message box kept above the host's window, which Return ends.
TEST_F(Vst3EditorHost, AMenuCancelledByAnOutsideClickAndAMessageBoxEndedByReturn)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    RunLoop loop;
    Vst3EditorInstance instance(&loop, nullptr);
    const Window window = AttachSettled(instance, loop);
    ASSERT_NE(window, 0u);
    const std::vector<Window> topLevels = display.MappedTopLevels();
    MemoryStream before;
    ASSERT_EQ(instance.component->getState(&before), kResultOk);

    ClickControl(window, "ChannelMode");
    std::vector<Window> opened;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (opened = display.NewTopLevels(topLevels)).size() == 1; },
                                     Turn(&loop)));
    EXPECT_TRUE(display.IsOverrideRedirect(opened[0]));
    display.Click(window, reference.width - 5, reference.height - 5);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).empty(); }, Turn(&loop)));
    MemoryStream after;
    ASSERT_EQ(instance.component->getState(&after), kResultOk);
    EXPECT_EQ(after.bytes, before.bytes);

    // The modal run holds the host's loop (as a modal dialog does): the
    // user answers from another thread, with the host's connection while
    // the host's thread is in the loop.
    ClickControl(window, "Analyse");
    bool ended = false;
    std::thread user([&] {
        X11TestHost& seen = display;
        Window box = 0;
        X11TestHost::WaitFor(
            [&] {
                for (Window shown : seen.NewTopLevels(topLevels))
                    if (seen.Name(shown) == "Information")
                        box = shown;
                return box != 0;
            },
            {}, std::chrono::seconds(20));
        if (box == 0)
            return;
        EXPECT_FALSE(seen.IsOverrideRedirect(box));
        EXPECT_EQ(seen.TransientFor(box), instance.parent);
        seen.Type(box, XK_Return);
        ended = X11TestHost::WaitFor([&] { return seen.NewTopLevels(topLevels).empty(); });
    });
    X11TestHost::WaitFor([] { return false; }, Turn(&loop), std::chrono::milliseconds(500));
    user.join();
    EXPECT_TRUE(ended);
    instance.view->removed();
}

// Escape after a click on a label leaves the view in the host's window,
// goes on to the host, and the view takes the next edit.
TEST_F(Vst3EditorHost, EscapeLeavesTheViewInTheHost)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    RunLoop loop;
    Vst3EditorInstance instance(&loop, nullptr);
    const Window window = AttachSettled(instance, loop);
    ASSERT_NE(window, 0u);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(reference.Centre("LatencyLabel", x, y));
    ExpectEscapeKeepsTheEditor(display, instance.parent, window, {x, y}, Turn(&loop), [&] {
        const size_t edits = instance.handler.values.size();
        const double before = instance.controller->getParamNormalized(kVst3EditorDelayID);
        ClickControl(window, "Delay", 4);
        const bool acted =
            X11TestHost::WaitFor([&] { return instance.handler.values.size() > edits; }, Turn(&loop));
        // The step back: the instance ends as it began.
        ClickControl(window, "Delay", 5);
        return acted && X11TestHost::WaitFor([&] { return instance.handler.values.back() == before; }, Turn(&loop));
    });
    instance.view->removed();
}

// "Analyse" clicked on the product's own button, without playback: while
// it waits, its progress window is on the display at the size it lays
// itself out at, with its text, and advances; then the information box
// shows the whole text, as the same box renders headless with every glyph
// of every line inside the text's area.
TEST_F(Vst3EditorHost, AnalyseShowsItsProgressAndThenTheWholeMessage)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    const int screen = DefaultScreen(display.GetDisplay());
    const AnalyseWindowsPictures rendered = RenderAnalyseReference(DisplayWidth(display.GetDisplay(), screen),
                                                                   DisplayHeight(display.GetDisplay(), screen));
    ExpectAnalyseRenderedWhole(rendered);
    if (HasFatalFailure())
        return;
    // No run loop from the host: our own thread drives the view, and this
    // thread looks at the display while the click's handler waits. A second
    // track of the group, which the host never plays, so that the group
    // records (alone in its group a track says so at once).
    Vst3EditorInstance instance(nullptr, nullptr);
    Vst3EditorInstance other(nullptr, nullptr);
    ASSERT_NE(other.component, nullptr);
    const Window window = Attach(instance, nullptr);
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(display.Settled(window).empty());
    const std::vector<Window> topLevels = display.MappedTopLevels();
    ClickControl(window, "Analyse");
    ExpectAnalyseShownOnDisplay(display, rendered, topLevels, instance.parent, "vst3");
    instance.view->removed();
}

// Two views at once, each in its host window and painting; removing one
// leaves the other driven and taking clicks.
TEST_F(Vst3EditorHost, TwoViewsAtOnce)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    RunLoop loop;
    Vst3EditorInstance first(&loop, nullptr), second(&loop, nullptr);
    ASSERT_NE(first.view, nullptr);
    ASSERT_NE(second.view, nullptr);
    const Window firstWindow = Attach(first, &loop);
    const auto [besideX, besideY] = display.PlaceBeside(reference.width, reference.height);
    const Window secondWindow = Attach(second, &loop, besideX, besideY);
    ASSERT_NE(firstWindow, 0u);
    ASSERT_NE(secondWindow, 0u);
    EXPECT_NE(firstWindow, secondWindow);
    EXPECT_FALSE(display.Settled(firstWindow, Turn(&loop)).empty());
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(secondWindow) >= 8; }, Turn(&loop)));
    const std::vector<uint32_t> secondShown = display.Pixels(secondWindow);
    first.view->removed();
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Children(first.parent).empty(); }));
    ClickControl(secondWindow, "Delay", 4);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return !second.handler.values.empty(); }, Turn(&loop)));
    EXPECT_TRUE(first.handler.values.empty());
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Pixels(secondWindow) != secondShown; }, Turn(&loop)));
    const size_t edits = second.handler.values.size();
    ClickControl(secondWindow, "Delay", 5);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return second.handler.values.size() > edits; }, Turn(&loop)));
    second.view->removed();
}

// The host destroys its window before it removes the view: the host still
// gets the errors of its own connection and none of ours, removal and
// release are clean, and the view attaches again to a new window.
TEST_F(Vst3EditorHost, AParentDestroyedFirstEndsNothing)
{
    for (const bool runLoop : {true, false}) {
        SCOPED_TRACE(runLoop ? "the host's run loop" : "our thread");
        RunLoop loop;
        RunLoop* used = runLoop ? &loop : nullptr;
        Vst3EditorInstance instance(used, nullptr);
        ASSERT_NE(instance.view, nullptr);
        const long threads = X11TestHost::CountThreads();
        EXPECT_EQ(X11TestHost::CountThreadsNamed("MMessageThread"), 1);
        const Window window = Attach(instance, used);
        ASSERT_NE(window, 0u);
        ASSERT_FALSE(display.Settled(window, Turn(used)).empty());
        const int errors = X11TestHost::Errors();
        XDestroyWindow(display.GetDisplay(), instance.parent);
        XSync(display.GetDisplay(), 0);
        X11TestHost::WaitFor([] { return false; }, Turn(used), std::chrono::milliseconds(300));
        // Our connection's errors stay ours; the host's still reach it.
        EXPECT_EQ(X11TestHost::Errors(), errors);
        EXPECT_TRUE(display.SeesItsOwnErrors(instance.parent));
        instance.view->removed();
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return X11TestHost::CountThreads() == threads; }));

        const std::vector<Window> topLevels = display.MappedTopLevels();
        const Window again = Attach(instance, used);
        ASSERT_NE(again, 0u);
        // Caption, texts and frames: far more than a blank window's one colour.
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(again) >= 8; }, Turn(used)));
        RemoveAndExpectNothingLeft(instance, used, topLevels, threads);
    }
}

// A window size stored by an earlier session, read when the library's
// module starts: the host either is told it by getSize or is asked through
// its frame to take it once the view is attached.
// Runs in a process of its own (a death test re-runs the executable): the
// module reads the stored size once per process and keeps it, so the wider
// size must not reach the other tests of an executable run as a whole.
void Vst3EditorHost::CheckAStoredEditorSizeReachesTheHost()
{
    ASSERT_TRUE(StoreEditorWindowSize(std::filesystem::path(TheBundleProcess().home.GetRoot()) / ".local" / "share" / "Vantrel" / "Vantrel Kestrune", reference.width + 100,
                                      reference.height));

    RunLoop loop;
    Vst3EditorInstance instance(&loop, nullptr);
    ASSERT_NE(instance.view, nullptr);
    ViewRect size{};
    ASSERT_EQ(instance.view->getSize(&size), kResultOk);
    instance.parent = display.MakeParent(size.right - size.left, size.bottom - size.top);
    ASSERT_EQ(instance.view->attached(reinterpret_cast<void*>(instance.parent), "X11EmbedWindowID"), kResultOk);
    std::vector<Window> children;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = display.Children(instance.parent)).size() == 1; },
                                     Turn(&loop)));
    const X11TestHost::Shown shown = display.Show(children[0]);
    if (shown.width != reference.width + 100)
        GTEST_SKIP() << "the module had started before this test: it read no stored size";
    const bool toldByGetSize = size.right - size.left == shown.width && size.bottom - size.top == shown.height;
    const std::vector<ViewRect>& asked = instance.frame.sizes;
    const bool toldToFollow = !asked.empty() && asked.back().right - asked.back().left == shown.width &&
                              asked.back().bottom - asked.back().top == shown.height;
    EXPECT_TRUE(toldByGetSize || toldToFollow) << "getSize " << size.right - size.left << "x" << size.bottom - size.top;
    instance.view->removed();
}

TEST_F(Vst3EditorHost, AStoredEditorSizeReachesTheHost)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CheckAStoredEditorSizeReachesTheHost();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The host resizes the attached view: after each onSize the view's size is
// the editor window's on the display. A size below the editor's minimal
// one is raised to it by the size constraint, and the host's frame is
// asked to take the size the window keeps. In a process of its own: the
// size the editor keeps outlives it.
TEST_F(Vst3EditorHost, TheToldSizeIsTheWindowsSizeAfterEveryResize)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CheckTheToldSizeAfterEveryResize();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

void Vst3EditorHost::CheckTheToldSizeAfterEveryResize()
{
    RunLoop loop;
    Vst3EditorInstance instance(&loop, nullptr);
    ASSERT_NE(instance.view, nullptr);
    const Window window = AttachSettled(instance, loop);
    ASSERT_NE(window, 0u);
    const auto told = [&] {
        ViewRect rect{};
        EXPECT_EQ(instance.view->getSize(&rect), kResultOk);
        return std::make_pair(rect.right - rect.left, rect.bottom - rect.top);
    };
    const auto shownWhenSettled = [&](std::pair<int, int> expected) {
        std::pair<int, int> shown;
        X11TestHost::WaitFor(
            [&] {
                const X11TestHost::Shown now = display.Show(window);
                shown = {now.width, now.height};
                return shown == expected;
            },
            Turn(&loop));
        return shown;
    };
    EXPECT_EQ(shownWhenSettled(told()), told());
    struct Case {
        const char* what;
        int extraWidth, extraHeight;
    };
    const Case cases[] = {{"larger", 100, 50}, {"six pixels taller", 0, 6}, {"far too small", -400, -300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t resizes = instance.frame.sizes.size();
        ViewRect wanted{0, 0, reference.width + c.extraWidth, reference.height + c.extraHeight};
        ViewRect constrained = wanted;
        ASSERT_EQ(instance.view->checkSizeConstraint(&constrained), kResultOk);
        instance.view->onSize(&wanted);
        const std::pair<int, int> now = told();
        EXPECT_EQ(shownWhenSettled(now), now);
        EXPECT_EQ(now, std::make_pair(constrained.right - constrained.left, constrained.bottom - constrained.top));
        const bool kept = now == std::make_pair(wanted.right - wanted.left, wanted.bottom - wanted.top);
        if (kept) {
            EXPECT_EQ(instance.frame.sizes.size(), resizes);
        } else {
            ASSERT_GT(instance.frame.sizes.size(), resizes);
            const ViewRect asked = instance.frame.sizes.back();
            EXPECT_EQ(std::make_pair(asked.right - asked.left, asked.bottom - asked.top), now);
        }
    }
    instance.view->removed();
}

}  // namespace
