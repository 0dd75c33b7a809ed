// A VST 2 host on a display with the built library: the editor inside the
// host's window shows what the same editor renders headless, takes the
// user's clicks, opens its menu and message box as a user expects, lives
// beside a second editor, survives its parent going first, and leaves
// nothing behind when closed. The reference rendering comes from the
// adapter linked into this test. Skipped without a display.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "platform/vst2/Vst2ABI.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginArguments.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/formats/AnalyseWindowsReference.h"
#include "tests/formats/HeadlessEditorReference.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"
#include "tools/host/MKestruneState.h"
// X11 last: its macros break framework headers.
#include "tests/formats/AnalyseOnDisplay.h"
#include "tests/formats/EscapeInEditor.h"
#include "tests/formats/X11TestHost.h"

using namespace Vst2;

namespace {

// The automation the host received (index, value) and the window sizes it
// was asked for: from the host's idle or from the editor's own thread.
std::mutex gVSTEditorAutomationLock;
std::vector<std::pair<VstInt32, float>> gVSTEditorAutomation;
// The sizes the plug-in asked the host's window to take (width, height).
std::vector<std::pair<int32_t, int32_t>> gVSTEditorSizes;

std::vector<std::pair<int32_t, int32_t>> VSTEditorSizes()
{
    std::lock_guard<std::mutex> lock(gVSTEditorAutomationLock);
    return gVSTEditorSizes;
}

std::vector<std::pair<VstInt32, float>> VSTEditorAutomation()
{
    std::lock_guard<std::mutex> lock(gVSTEditorAutomationLock);
    return gVSTEditorAutomation;
}

VstIntPtr VSTEditorHostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Test host");
        return 1;
    case audioMasterSizeWindow: {
        std::lock_guard<std::mutex> lock(gVSTEditorAutomationLock);
        gVSTEditorSizes.emplace_back(index, int32_t(value));
        return 1;
    }
    case audioMasterAutomate: {
        std::lock_guard<std::mutex> lock(gVSTEditorAutomationLock);
        gVSTEditorAutomation.emplace_back(index, opt);
        return 0;
    }
    default:
        return 0;
    }
}

VstIntPtr VSTEditorDispatch(AEffect* effect, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
}

// Both the library's effects and the linked-in reference start the same way.
void VSTEditorStart(AEffect* effect)
{
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    VSTEditorDispatch(effect, effSetBlockSize, 512);
    VSTEditorDispatch(effect, effOpen);
    VSTEditorDispatch(effect, effMainsChanged, 1);
}

using VSTEditorEntry = AEffect* (*)(audioMasterCallback);

class VSTEditorHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (display.GetDisplay() == nullptr)
            GTEST_SKIP() << "no X display";
        fHandle = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(fHandle, nullptr) << dlerror();
        fEntry = reinterpret_cast<VSTEditorEntry>(dlsym(fHandle, "VSTPluginMain"));
        ASSERT_NE(fEntry, nullptr);
        reference = RenderReference();
        ASSERT_TRUE(reference.failure.empty()) << reference.failure;
        ASSERT_GT(reference.width, 100);
        ASSERT_GT(reference.height, 50);
    }
    void TearDown() override
    {
        for (AEffect* effect : fEffects)
            VSTEditorDispatch(effect, effClose);
        if (fHandle != nullptr)
            dlclose(fHandle);
    }

    // The editor of the adapter linked into this test, opened on the
    // headless window system as the library's is opened on the display.
    static HeadlessEditorPicture RenderReference()
    {
        ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
        InstallKestrune();
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        auto* adapter = new MAudioPluginVSTAdapter(VSTEditorHostCallback, MPluginInstance::Create());
        AEffect* effect = adapter->getAeffect();
        VSTEditorStart(effect);
        ERect* rect = nullptr;
        VSTEditorDispatch(effect, effEditGetRect, 0, &rect);
        VSTEditorDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007)));
        HeadlessEditorPicture picture = RenderHeadlessEditor(*adapter->GetPlugin());
        VSTEditorDispatch(effect, effEditClose);
        VSTEditorDispatch(effect, effClose);
        return picture;
    }

    // What "Analyse" shows, rendered by the adapter linked into this test
    // over its editor on a headless screen of the display's size.
    static AnalyseWindowsPictures RenderAnalyseReference(int screenWidth, int screenHeight)
    {
        AnalyseWindowsPictures rendered;
        ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
        InstallKestrune();
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        auto* adapter = new MAudioPluginVSTAdapter(VSTEditorHostCallback, MPluginInstance::Create());
        AEffect* effect = adapter->getAeffect();
        VSTEditorStart(effect);
        if (adapter->GetPlugin()->InitializeMWindows() && SetHeadlessScreen(screenWidth, screenHeight)) {
            ERect* rect = nullptr;
            VSTEditorDispatch(effect, effEditGetRect, 0, &rect);
            VSTEditorDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007)));
            if (auto* editor = dynamic_cast<MEditorWindow*>(adapter->GetPlugin()->GetEditor()))
                rendered = RenderAnalyseWindows(editor->GetRoot());
            VSTEditorDispatch(effect, effEditClose);
        }
        VSTEditorDispatch(effect, effClose);
        return rendered;
    }

    AEffect* Create()
    {
        AEffect* effect = fEntry(VSTEditorHostCallback);
        EXPECT_NE(effect, nullptr);
        if (effect != nullptr) {
            VSTEditorStart(effect);
            fEffects.push_back(effect);
        }
        return effect;
    }

    void Close(AEffect* effect)
    {
        VSTEditorDispatch(effect, effClose);
        fEffects.erase(std::find(fEffects.begin(), fEffects.end(), effect));
    }

    // Opens the editor in a new parent of the reported size; the editor's
    // window, once it is a viewable child at that size (0 when it is not).
    Window Open(AEffect* effect, int x = 0, int y = 0)
    {
        ERect* rect = nullptr;
        if (VSTEditorDispatch(effect, effEditGetRect, 0, &rect) == 0 || rect == nullptr)
            return 0;
        EXPECT_EQ(rect->right - rect->left, reference.width);
        EXPECT_EQ(rect->bottom - rect->top, reference.height);
        const Window parent = display.MakeParent(rect->right - rect->left, rect->bottom - rect->top, x, y);
        fParentOf[effect] = parent;
        if (VSTEditorDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(parent)) != 1)
            return 0;
        std::vector<Window> children;
        if (!X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; }, Idle(effect)))
            return 0;
        if (!X11TestHost::WaitFor([&] { return display.Show(children[0]).viewable; }, Idle(effect)))
            return 0;
        const X11TestHost::Shown shown = display.Show(children[0]);
        EXPECT_EQ(shown.width, reference.width);
        EXPECT_EQ(shown.height, reference.height);
        return children[0];
    }

    // A new effect idled by the host, its editor open and painted; the
    // editor's window, 0 when that fails.
    Window OpenIdledAndSettled(AEffect*& effect)
    {
        hostIdles = true;
        effect = Create();
        if (effect == nullptr)
            return 0;
        const Window window = Open(effect);
        return window != 0 && !display.Settled(window, Idle(effect)).empty() ? window : 0;
    }

    // The body once for a host that idles the editor every 25 ms and once
    // for one that never does, each time with an effect of its own.
    void ForBothHosts(const std::function<void(AEffect*)>& body)
    {
        for (const bool idles : {true, false}) {
            SCOPED_TRACE(idles ? "idled by the host" : "never idled");
            hostIdles = idles;
            AEffect* effect = Create();
            ASSERT_NE(effect, nullptr);
            body(effect);
        }
    }

    // The host's idle call, for hosts that make it.
    std::function<void()> Idle(AEffect* effect)
    {
        if (!hostIdles)
            return {};
        return [effect] { VSTEditorDispatch(effect, effEditIdle); };
    }

    // Waits until the window shows the reference rendering; the number of
    // pixels that still differ.
    size_t DifferencesFromReference(AEffect* effect, Window window)
    {
        size_t differing = 0;
        if (display.HasUser())
            display.ParkPointer();
        std::vector<uint32_t> shown;
        X11TestHost::WaitFor(
            [&] { return (differing = reference.CountDifferences(shown = display.Pixels(window))) == 0; }, Idle(effect));
        if (differing != 0)
            std::fprintf(stderr, "%s\n", reference.DescribeDifferences(shown).c_str());
        return differing;
    }

    // The switch the effect's state holds under key.
    int64_t StateKey(AEffect* effect, const char* key)
    {
        void* data = nullptr;
        const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
        if (size <= 0 || data == nullptr)
            return -999;
        const auto* bytes = static_cast<const uint8_t*>(data);
        return MKestruneState(std::vector<uint8_t>(bytes, bytes + size)).GetInteger(key, -999);
    }

    // Clicks the centre of the reference's control with the id (4 and 5:
    // one wheel step).
    // Clicking the control pops up one painted menu window that bypasses
    // the window manager; a click far from it, inside the host's window,
    // closes it without a choice.
    void PopUpAndDismissOutside(AEffect* effect, Window window, const char* id, const std::vector<Window>& topLevels)
    {
        ClickControl(window, id);
        std::vector<Window> opened;
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return (opened = display.NewTopLevels(topLevels)).size() == 1; },
                                         Idle(effect)));
        EXPECT_TRUE(display.IsOverrideRedirect(opened[0]));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(opened[0]) > 2; }, Idle(effect)));
        display.Click(window, reference.width - 5, reference.height - 5);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).empty(); }, Idle(effect)));
    }

    void ClickControl(Window window, const char* id, unsigned button = 1)
    {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(reference.Centre(id, x, y)) << id;
        display.Click(window, x, y, button);
    }

    // Closes the editor: its window leaves the parent, no top-level window
    // of ours stays, and the threads are those from before the opening.
    void CloseAndExpectNothingLeft(AEffect* effect, const std::vector<Window>& topLevels, long threads)
    {
        VSTEditorDispatch(effect, effEditClose);
        const Window parent = fParentOf[effect];
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Children(parent).empty(); }));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).size() <= 1; }));
        // The host's own parent is the one new top-level window.
        for (Window window : display.NewTopLevels(topLevels))
            EXPECT_EQ(window, parent);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return X11TestHost::CountThreads() == threads; }))
            << X11TestHost::CountThreads() << " threads, " << threads << " before";
    }

    // First: both modules (the library's and the linked-in one) start in
    // it, so they read the same settings and nothing else writes them.
    gui_test::TemporaryHome fHome;
    gui_test::EarlierStyleSettings fStyleSettings;
    X11TestHost display;
    HeadlessEditorPicture reference;
    bool hostIdles = false;
    std::map<AEffect*, Window> fParentOf;
    void* fHandle = nullptr;
    VSTEditorEntry fEntry = nullptr;
    std::vector<AEffect*> fEffects;
};

// Idled by the host or driven by our own thread, the editor in the host's
// window shows exactly the headless rendering of the same editor; closing
// it leaves nothing of ours.
TEST_F(VSTEditorHost, PixelsEqualTheHeadlessRendering)
{
    ForBothHosts([&](AEffect* effect) {
        const long threads = X11TestHost::CountThreads();
        const std::vector<Window> topLevels = display.MappedTopLevels();
        const Window window = Open(effect);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(DifferencesFromReference(effect, window), 0u);
        CloseAndExpectNothingLeft(effect, topLevels, threads);
        Close(effect);
    });
}

// A click on "Main track" switches it in the effect's state and on the
// screen; a second click switches it off again. Wheel steps on "Delay" (the
// host's parameter 0) reach the host as automation.
TEST_F(VSTEditorHost, AClickOnAControlActs)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    ForBothHosts([&](AEffect* effect) {
        const Window window = Open(effect);
        ASSERT_NE(window, 0u);
        const std::vector<uint32_t> shown = display.Settled(window, Idle(effect));
        ASSERT_FALSE(shown.empty());
        ASSERT_EQ(StateKey(effect, "MainTrack"), 0);
        ClickControl(window, "MainTrack");
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 1; }, Idle(effect)));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Pixels(window) != shown; }, Idle(effect)));
        ClickControl(window, "MainTrack");
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 0; }, Idle(effect)));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Pixels(window) == shown; }, Idle(effect)));

        const size_t automated = VSTEditorAutomation().size();
        const float delay = effect->getParameter(effect, 0);
        ClickControl(window, "Delay", 4);
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return VSTEditorAutomation().size() > automated; }, Idle(effect)));
        const std::pair<VstInt32, float> sent = VSTEditorAutomation()[automated];
        EXPECT_EQ(sent.first, 0);
        EXPECT_NE(sent.second, delay);
        EXPECT_EQ(effect->getParameter(effect, 0), sent.second);
        // The step back: the effect ends as it began (its settings outlive it).
        ClickControl(window, "Delay", 5);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return effect->getParameter(effect, 0) == delay; }, Idle(effect)));
        EXPECT_EQ(VSTEditorAutomation().back(), std::make_pair(VstInt32(0), delay));
        VSTEditorDispatch(effect, effEditClose);
        Close(effect);
    });
}

// The channel-mode menu is an override-redirect window; a click outside
// closes it without a choice, and the editor goes on taking clicks.
TEST_F(VSTEditorHost, AMenuBypassesTheWindowManagerAndAnOutsideClickCancelsIt)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    AEffect* effect = nullptr;
    const Window window = OpenIdledAndSettled(effect);
    ASSERT_NE(window, 0u);
    void* data = nullptr;
    const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    const std::string before(static_cast<const char*>(data), size_t(size));
    const std::vector<Window> topLevels = display.MappedTopLevels();

    PopUpAndDismissOutside(effect, window, "ChannelMode", topLevels);
    data = nullptr;
    const VstIntPtr after = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(after)), before);

    ClickControl(window, "MainTrack");
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 1; }, Idle(effect)));
    VSTEditorDispatch(effect, effEditClose);
}

// The caption's settings and information buttons (the style's caption
// bar names its button controls by their place among the caption buttons:
// "random", the presets bar's four, "Bypass", "Panic", "settings",
// "settingsinfo") pop up their
// menus on the display; an outside click closes each without a choice.
// The editor opened at the size the host was told (Open checks it).
TEST_F(VSTEditorHost, TheCaptionButtonsPopUpTheSettingsAndContactMenus)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    AEffect* effect = nullptr;
    const Window window = OpenIdledAndSettled(effect);
    ASSERT_NE(window, 0u);
    const std::vector<Window> topLevels = display.MappedTopLevels();
    for (const char* button : {"Button7", "Button8"}) {
        SCOPED_TRACE(button);
        PopUpAndDismissOutside(effect, window, button, topLevels);
        if (HasFatalFailure())
            return;
    }
    ClickControl(window, "MainTrack");
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 1; }, Idle(effect)));
    VSTEditorDispatch(effect, effEditClose);
}

// "Analyse" in a track alone in its group ends in a message box, a window
// of its own kept above the host's window; Return ends it and the editor
// takes clicks again.
TEST_F(VSTEditorHost, AMessageBoxEndsOnReturn)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    AEffect* effect = Create();
    ASSERT_NE(effect, nullptr);
    const Window window = Open(effect);
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(display.Settled(window, Idle(effect)).empty());
    const std::vector<Window> topLevels = display.MappedTopLevels();
    const Window parent = fParentOf[effect];

    ClickControl(window, "Analyse");
    Window box = 0;
    ASSERT_TRUE(X11TestHost::WaitFor(
        [&] {
            for (Window shown : display.NewTopLevels(topLevels))
                if (shown != parent && display.Name(shown) == "Information")
                    box = shown;
            return box != 0;
        },
        {}, std::chrono::seconds(20)));
    EXPECT_FALSE(display.IsOverrideRedirect(box));
    EXPECT_EQ(display.TransientFor(box), parent);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(box) > 2; }));
    display.Type(box, XK_Return);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).empty(); }));

    ClickControl(window, "MainTrack");
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 1; }));
    VSTEditorDispatch(effect, effEditClose);
}

// "Analyse" clicked on the product's own button, without playback: while
// it waits, its progress window is on the display at the size it lays
// itself out at, with its text, and advances; then the information box
// shows the whole text, as the same box renders headless with every glyph
// of every line inside the text's area.
TEST_F(VSTEditorHost, AnalyseShowsItsProgressAndThenTheWholeMessage)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    const int screen = DefaultScreen(display.GetDisplay());
    const AnalyseWindowsPictures rendered = RenderAnalyseReference(DisplayWidth(display.GetDisplay(), screen),
                                                                   DisplayHeight(display.GetDisplay(), screen));
    ExpectAnalyseRenderedWhole(rendered);
    if (HasFatalFailure())
        return;
    // Our own thread drives the editor: this thread looks at the display
    // while the click's handler waits. A second track of the group, which
    // the host never plays, so that the group records (alone in its group
    // a track says so at once).
    hostIdles = false;
    AEffect* effect = Create();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Create(), nullptr);
    const Window window = Open(effect);
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(display.Settled(window).empty());
    const std::vector<Window> topLevels = display.MappedTopLevels();
    ClickControl(window, "Analyse");
    ExpectAnalyseShownOnDisplay(display, rendered, topLevels, fParentOf[effect], "vst2");
    VSTEditorDispatch(effect, effEditClose);
}

// Escape after a click on a label leaves the editor in the host's window,
// goes on to the host, and the editor takes the next click.
TEST_F(VSTEditorHost, EscapeLeavesTheEditorInTheHost)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    AEffect* effect = nullptr;
    const Window window = OpenIdledAndSettled(effect);
    ASSERT_NE(window, 0u);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(reference.Centre("LatencyLabel", x, y));
    ExpectEscapeKeepsTheEditor(display, fParentOf[effect], window, {x, y}, Idle(effect), [&] {
        ClickControl(window, "MainTrack");
        const bool acted = X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 1; }, Idle(effect));
        ClickControl(window, "MainTrack");
        return acted && X11TestHost::WaitFor([&] { return StateKey(effect, "MainTrack") == 0; }, Idle(effect));
    });
    VSTEditorDispatch(effect, effEditClose);
}

// Two editors at once, each in its host window and painting; closing one
// leaves the other working.
TEST_F(VSTEditorHost, TwoEditorsAtOnce)
{
    if (!display.HasUser())
        GTEST_SKIP() << "no XTest on the display";
    hostIdles = true;
    AEffect* first = Create();
    AEffect* second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const Window firstWindow = Open(first);
    const auto [besideX, besideY] = display.PlaceBeside(reference.width, reference.height);
    const Window secondWindow = Open(second, besideX, besideY);
    ASSERT_NE(firstWindow, 0u);
    ASSERT_NE(secondWindow, 0u);
    EXPECT_NE(firstWindow, secondWindow);
    EXPECT_FALSE(display.Settled(firstWindow, Idle(first)).empty());
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(secondWindow) >= 8; }, Idle(second)));
    const std::vector<uint32_t> secondShown = display.Pixels(secondWindow);

    VSTEditorDispatch(first, effEditClose);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Children(fParentOf[first]).empty(); }));
    ClickControl(secondWindow, "MainTrack");
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return StateKey(second, "MainTrack") == 1; }, Idle(second)));
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Pixels(secondWindow) != secondShown; }, Idle(second)));
    EXPECT_EQ(StateKey(first, "MainTrack"), 0);
    VSTEditorDispatch(second, effEditClose);
}

// The host destroys its window before it closes the editor: the host
// still gets the errors of its own connection and none of ours, the close
// and the effect's end are clean, and the editor opens again in a new
// window.
TEST_F(VSTEditorHost, AParentDestroyedFirstEndsNothing)
{
    ForBothHosts([&](AEffect* effect) {
        const long threads = X11TestHost::CountThreads();
        const Window window = Open(effect);
        ASSERT_NE(window, 0u);
        ASSERT_FALSE(display.Settled(window, Idle(effect)).empty());
        const int errors = X11TestHost::Errors();
        XDestroyWindow(display.GetDisplay(), fParentOf[effect]);
        XSync(display.GetDisplay(), 0);
        // The editor's driver meets the window gone for a while.
        X11TestHost::WaitFor([] { return false; }, Idle(effect), std::chrono::milliseconds(300));
        // Our connection's errors stay ours; the host's still reach it.
        EXPECT_EQ(X11TestHost::Errors(), errors);
        EXPECT_TRUE(display.SeesItsOwnErrors(fParentOf[effect]));

        VSTEditorDispatch(effect, effEditClose);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return X11TestHost::CountThreads() == threads; }));
        const std::vector<Window> topLevels = display.MappedTopLevels();
        const Window again = Open(effect);
        ASSERT_NE(again, 0u);
        // Caption, texts and frames: far more than a blank window's one colour.
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(again) >= 8; }, Idle(effect)));
        CloseAndExpectNothingLeft(effect, topLevels, threads);
        Close(effect);
    });
}

// A window size stored by an earlier session: the host either is told it
// by the rectangle or is asked to take it once the editor opens.
TEST_F(VSTEditorHost, AStoredEditorSizeReachesTheHost)
{
    ASSERT_TRUE(StoreEditorWindowSize(fHome.GetRoot() / "data" / "Vantrel" / "Vantrel Kestrune", reference.width + 100,
                                      reference.height));
    AEffect* effect = Create();
    ASSERT_NE(effect, nullptr);
    ERect* rect = nullptr;
    ASSERT_EQ(VSTEditorDispatch(effect, effEditGetRect, 0, &rect), 1);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    const Window parent = display.MakeParent(width, height);
    fParentOf[effect] = parent;
    ASSERT_EQ(VSTEditorDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(parent)), 1);
    std::vector<Window> children;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; }));
    const X11TestHost::Shown shown = display.Show(children[0]);
    EXPECT_EQ(shown.width, reference.width + 100);
    EXPECT_EQ(shown.height, reference.height);
    const std::vector<std::pair<int32_t, int32_t>> asked = VSTEditorSizes();
    const bool toldByTheRectangle = width == shown.width && height == shown.height;
    const bool toldToFollow = !asked.empty() && asked.back() == std::make_pair(shown.width, shown.height);
    EXPECT_TRUE(toldByTheRectangle || toldToFollow) << "rectangle " << width << "x" << height;
    VSTEditorDispatch(effect, effEditClose);
}

}  // namespace

namespace {

// The rectangle the host is told now (width, height).
std::pair<int, int> VSTEditorToldSize(AEffect* effect)
{
    ERect* rect = nullptr;
    if (VSTEditorDispatch(effect, effEditGetRect, 0, &rect) == 0 || rect == nullptr)
        return {-1, -1};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

// A host that sizes its window by the rectangle asked before the opening,
// asks again right after it (before any idle) and once the editor has
// painted, and opens the editor a second time: every answer is the editor
// window's size on the display, and the host is never asked to change it.
TEST_F(VSTEditorHost, TheToldSizeIsTheWindowsSizeAtEveryOpening)
{
    ForBothHosts([&](AEffect* effect) {
        const size_t asked = VSTEditorSizes().size();
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            const std::pair<int, int> before = VSTEditorToldSize(effect);
            ASSERT_GT(before.first, 0);
            const Window parent = display.MakeParent(before.first, before.second);
            ASSERT_EQ(VSTEditorDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(parent)), 1);
            EXPECT_EQ(VSTEditorToldSize(effect), before);
            std::vector<Window> children;
            ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; },
                                             Idle(effect)));
            ASSERT_FALSE(display.Settled(children[0], Idle(effect)).empty());
            const X11TestHost::Shown shown = display.Show(children[0]);
            EXPECT_EQ(std::make_pair(shown.width, shown.height), before);
            EXPECT_EQ(VSTEditorToldSize(effect), before);
            VSTEditorDispatch(effect, effEditClose);
        }
        EXPECT_EQ(VSTEditorSizes().size(), asked);
        Close(effect);
    });
}

}  // namespace
