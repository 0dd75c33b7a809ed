// A VST3 host's view of the editor on a real display: the host makes a 1x1
// parent, sets a frame with (or without) a run loop, attaches the view, and
// the editor is a mapped child at its size that paints and takes clicks,
// driven by the host's loop; removed, nothing of it stays. Skipped without
// a display.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MModule.h"
#include "platform/x11/X11Display.h"
#include "platform/x11test/X11TestInput.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// The editor control: a filled window that counts the presses it gets.
class EditorX11Control : public gui_test::FilledControl {
public:
    EditorX11Control() : FilledControl(nullptr, "editor", {30, 140, 220, 255}) {}
    int32_t OnMessage(MGUIMessage& message) override
    {
        if (message.kind == kMsgLeftDown)
            ++presses;
        return FilledControl::OnMessage(message);
    }
    int32_t presses = 0;
};

// The plug-in object's editor over a real window of the window manager.
class EditorX11Window : public MAudioPluginEditor {
public:
    static constexpr MVector2DT<int> kSize{150, 90};
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
    MEditorSize GetDisplayedSize() override { return {kSize.x, kSize.y}; }
    void PrepareWindow() override
    {
        // Returns early when the control is already a window, so a second attach (the new parent
        // in the first test, the second case of the VST2 test) reuses the same control and its
        // press count.
        if (control.IsWindow())
            return;
        control.InitAsWindow(nullptr, "", 0, {0, 0}, kSize, true);
        // The control covers the whole 150x90 window, so every pixel the first test compares
        // belongs to it.
        gui_test::PlaceFixed(&control, {0, 0}, kSize);
    }
    void AttachToHostView(void* view) override { control.AttachToHostView(view, 0); }
    void SnapshotWindow() override { control.PrepareWindowForDisplay(); }
    void Show() override { control.Show(); }
    // Hides first, then detaches with nullptr so the control no longer refers to the host's
    // parent; the tests then expect the parent to list 0 children and the window id to be 0.
    void CloseWindow() override
    {
        control.HideWindow();
        control.AttachToHostView(nullptr, 0);
    }
    EditorX11Control control;
};

class EditorX11Plugin : public MAudioPlugin {
public:
    EditorX11Plugin()
    {
        fInputChannelNames.Add(MString("In"));
        fOutputChannelNames.Add(MString("Out"));
    }
    bool InitializeMWindows() override { return true; }
    // Keeps the editor pointer so the tests can reach its control and window id.
    MAudioPluginEditor* CreateEditorWindow() override { return editor = new EditorX11Window(); }
    EditorX11Window* editor = nullptr;
};

class EditorX11Frame : public Vst3Test::PlugFrame {
public:
    // Hands out the run loop only while offerRunLoop is true; with it false the query falls to the
    // base frame, and the first test then expects the GUI thread to run instead.
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** object) override
    {
        if (offerRunLoop && Vst3::IRunLoop::iid.Matches(iid))
            return runLoop.queryInterface(iid, object);
        return PlugFrame::queryInterface(iid, object);
    }
    bool offerRunLoop = true;
    // Holds what the view registers (events, timer, descriptor); Turn calls these, and the tests
    // check they are cleared after removal.
    Vst3Test::RunLoop runLoop;
};

// One plug-in instance with its view, as a host holds it.
struct EditorX11Instance {
    Vst3Test::HostApplication host;
    // Created raw, then adopted by MPluginInstance::Adopt below; the raw pointer stays only to
    // reach the editor.
    EditorX11Plugin* plugin = new EditorX11Plugin();
    MAudioPluginVST3Adapter* adapter;
    Vst3::IPlugView* view = nullptr;

    EditorX11Instance()
    {
        EnsureModuleInstance();
        adapter = new MAudioPluginVST3Adapter(MPluginInstance::Adopt(plugin));
        EXPECT_EQ(adapter->initialize(&host), Vst3::kResultOk);
        // May be null; the first test asserts it is not, and the destructor releases it only when
        // set.
        view = adapter->createView("editor");
    }
    ~EditorX11Instance()
    {
        // The view is released before the adapter is terminated and released.
        if (view)
            view->release();
        adapter->terminate();
        adapter->release();
    }
};

struct EditorX11Host {
    gui_test::TemporaryHome home;
    gui_test::TestStyle style;
    // Null when no X11 display opens; each test skips then, and no MWindows is made.
    std::unique_ptr<MWindowSystemX11> system = MWindowSystemX11::Create();
    std::unique_ptr<MWindows> windows;

    EditorX11Host()
    {
        if (system)
            windows = std::make_unique<MWindows>(system.get(), &style);
    }
    X11Display& Display() { return system->GetDisplay(); }
    // A host's 1x1 parent window.
    X11WindowId MakeParent(int32_t x, int32_t y)
    {
        // A 1x1 override-redirect window is left alone by any window manager. It is mapped and
        // synced at once, so it exists on the server before a view is attached to it.
        const X11WindowId parent = Display().CreateFloating(x, y, 1, 1);
        Display().SetOverrideRedirect(parent, true);
        Display().Map(parent);
        Display().Sync();
        return parent;
    }
    // The host's loop turning: the registered handlers are called.
    void Turn(EditorX11Frame& frame)
    {
        // Each of four rounds syncs, then calls the descriptor handler and the timer as a host
        // would. Either may be null when nothing is registered, and is then skipped.
        for (int round = 0; round < 4; ++round) {
            Display().Sync();
            if (frame.runLoop.events)
                frame.runLoop.events->onFDIsSet(frame.runLoop.descriptor);
            if (frame.runLoop.timer)
                frame.runLoop.timer->onTimer();
        }
        Display().Sync();
    }
};

std::string EditorX11Tree(X11WindowId parent)
{
    char command[96];
    // Prints the id in hex, as xwininfo takes it. stderr joins the output, so a failed lookup
    // shows in the failure message; an empty string means popen failed.
    std::snprintf(command, sizeof command, "xwininfo -tree -id 0x%lx 2>&1", static_cast<unsigned long>(parent));
    std::string output;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(X11EditorInHost, AttachedViewIsAMappedChildThatPaintsTakesClicksAndLeavesNothingWhenRemoved)
{
    EditorX11Host h;
    if (!h.system)
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset)";
    X11TestInput input(h.Display());
    EditorX11Instance instance;
    ASSERT_NE(instance.view, nullptr);
    const X11WindowId parent = h.MakeParent(200, 150);
    EditorX11Frame frame;
    // The frame is set before attached, so the view can ask it for the run loop while attaching.
    instance.view->setFrame(&frame);
    // The parent's id travels in the pointer value, tagged with the X11 platform type string.
    ASSERT_EQ(instance.view->attached(reinterpret_cast<void*>(uintptr_t(parent)), "X11EmbedWindowID"),
              Vst3::kResultOk);
    // The host sizes its parent to the view.
    Vst3::ViewRect size{};
    ASSERT_EQ(instance.view->getSize(&size), Vst3::kResultOk);
    // Width and height are right minus left and bottom minus top; here 150-0 by 90-0.
    h.Display().Resize(parent, size.right - size.left, size.bottom - size.top);
    EXPECT_EQ(size.right - size.left, 150);
    EXPECT_EQ(size.bottom - size.top, 90);
    ASSERT_NE(frame.runLoop.events, nullptr);
    // The handler registered for the descriptor is the display connection's own.
    EXPECT_EQ(frame.runLoop.descriptor, h.Display().GetFileDescriptor());
    const long pumps = MGUIDriver::GetPumpCount();
    h.Turn(frame);
    // Turning the host's loop must have pumped the GUI at least once.
    EXPECT_GT(MGUIDriver::GetPumpCount(), pumps);

    EditorX11Control& control = instance.plugin->editor->control;
    const X11WindowId child = h.system->GetWindowId(&control);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(h.Display().IsMapped(child));
    char expected[64];
    // The line xwininfo prints for a child of size 150x90 at offset +0+0 in its parent.
    std::snprintf(expected, sizeof expected, "0x%lx (has no name): ()  150x90+0+0", static_cast<unsigned long>(child));
    EXPECT_NE(EditorX11Tree(parent).find(expected), std::string::npos) << EditorX11Tree(parent);
    // What the screen shows is the headless rendering of the same control.
    MBitmap painted;
    ASSERT_TRUE(h.system->GetScreenShot(&control, painted));
    std::vector<uint32_t> shown;
    ASSERT_TRUE(h.Display().Read(child, 150, 90, shown));
    int32_t differing = 0;
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 150; ++x)
            differing += shown[size_t(y) * 150 + size_t(x)] != painted.GetRow(y)[x];
    EXPECT_EQ(differing, 0);

    if (input.IsAvailable()) {
        // The parent sits at (200, 150), so the press at (230, 190) falls 30 right and 40 down
        // inside the 150x90 child.
        input.MoveTo(200 + 30, 150 + 40);
        input.Button(1, true);
        input.Button(1, false);
        h.Turn(frame);
        EXPECT_EQ(control.presses, 1);
    }

    // Removed: the host's loop holds nothing of ours, the window is gone
    // from the parent, and no thread of ours runs.
    EXPECT_EQ(instance.view->removed(), Vst3::kResultFalse);
    EXPECT_EQ(frame.runLoop.events, nullptr);
    EXPECT_EQ(frame.runLoop.timer, nullptr);
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    // The sync makes the server act on the removal before xwininfo looks.
    h.Display().Sync();
    EXPECT_NE(EditorX11Tree(parent).find("0 children"), std::string::npos) << EditorX11Tree(parent);

    // Attached again, to a new parent, without a run loop: our thread drives.
    const X11WindowId second = h.MakeParent(400, 150);
    frame.offerRunLoop = false;
    ASSERT_EQ(instance.view->attached(reinterpret_cast<void*>(uintptr_t(second)), "X11EmbedWindowID"),
              Vst3::kResultOk);
    EXPECT_TRUE(MGUIDriver::IsThreadRunning());
    EXPECT_NE(h.system->GetWindowId(&control), 0u);
    // The host destroys its parent first: nothing ends, and removal is clean.
    {
        // Our GUI thread is running now, so the destroy is made under the GUI lock.
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        h.Display().Destroy(second);
    }
    // Pumps at most 200 times under the lock until the child, gone with its destroyed parent, has
    // no window id.
    for (int i = 0; i < 200 && h.system->GetWindowId(&control) != 0; ++i) {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        h.system->ProcessEvents(nullptr);
    }
    EXPECT_EQ(h.system->GetWindowId(&control), 0u);
    EXPECT_EQ(instance.view->removed(), Vst3::kResultFalse);
    EXPECT_FALSE(MGUIDriver::IsThreadRunning());
    // The first parent is destroyed here, after the view is done with it.
    h.Display().Destroy(parent);
}

TEST(X11EditorInHost, TwoInstancesAtOnceEachGetTheirOwnChild)
{
    EditorX11Host h;
    if (!h.system)
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset)";
    EditorX11Instance first, second;
    EditorX11Frame firstFrame, secondFrame;
    first.view->setFrame(&firstFrame);
    second.view->setFrame(&secondFrame);
    const X11WindowId firstParent = h.MakeParent(10, 10), secondParent = h.MakeParent(300, 10);
    ASSERT_EQ(first.view->attached(reinterpret_cast<void*>(uintptr_t(firstParent)), "X11EmbedWindowID"),
              Vst3::kResultOk);
    ASSERT_EQ(second.view->attached(reinterpret_cast<void*>(uintptr_t(secondParent)), "X11EmbedWindowID"),
              Vst3::kResultOk);
    // Only the first frame's handlers are turned here.
    h.Turn(firstFrame);
    const X11WindowId a = h.system->GetWindowId(&first.plugin->editor->control);
    const X11WindowId b = h.system->GetWindowId(&second.plugin->editor->control);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(h.Display().GetTopLevel(a), firstParent);
    EXPECT_EQ(h.Display().GetTopLevel(b), secondParent);
    first.view->removed();
    // Removing the first view leaves the second frame's timer registered.
    EXPECT_NE(secondFrame.runLoop.timer, nullptr);
    second.view->removed();
    h.Display().Destroy(firstParent);
    h.Display().Destroy(secondParent);
}

Vst2::VstIntPtr EditorX11HostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    // Answers only the version query; every other opcode gets 0.
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

Vst2::VstIntPtr EditorX11Dispatch(Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstIntPtr value = 0, void* pointer = nullptr)
{
    // Index and opt are always 0 here.
    return effect->dispatcher(effect, opcode, 0, value, pointer, 0.0f);
}

TEST(X11EditorInHost, VST2EditorOpensInTheParentIsIdledOrDrivenByUsAndCloses)
{
    EditorX11Host h;
    if (!h.system)
        GTEST_SKIP() << "no X11 display opens (DISPLAY unset)";
    X11TestInput input(h.Display());
    EnsureModuleInstance();
    auto* plugin = new EditorX11Plugin();
    // The adapter lives on the stack for both cases; the plugin is adopted by it.
    Vst2::MAudioPluginVSTAdapter adapter(EditorX11HostCallback, MPluginInstance::Adopt(plugin));
    Vst2::AEffect* effect = adapter.getAeffect();
    struct Case {
        const char* host;
        bool idles; // every 25 ms, or never
    };
    const Case cases[] = {{"a host that idles the editor", true}, {"a host that never idles it", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The host's 1x1 parent, the rectangle, the open, the parent sized.
        const X11WindowId parent = h.MakeParent(100, 300);
        Vst2::ERect* rect = nullptr;
        // effEditGetRect writes a pointer to the editor's rectangle into rect and returns 1.
        ASSERT_EQ(EditorX11Dispatch(effect, Vst2::effEditGetRect, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        // The parent's id is passed as the pointer, as with the VST3 attach.
        ASSERT_EQ(EditorX11Dispatch(effect, Vst2::effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(parent))), 1);
        h.Display().Resize(parent, rect->right - rect->left, rect->bottom - rect->top);
        EditorX11Control& control = plugin->editor->control;
        const X11WindowId child = h.system->GetWindowId(&control);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(h.Display().GetTopLevel(child), parent);
        // Without a run loop in VST2, our own GUI thread runs in both cases.
        EXPECT_TRUE(MGUIDriver::IsThreadRunning());
        // The control persists across cases, so presses are counted from their value before this
        // case.
        const int presses = control.presses;
        if (input.IsAvailable()) {
            // The GUI thread is running, so input is sent under its lock.
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            // The parent sits at (100, 300); this press lands 20, 20 inside the child.
            input.MoveTo(100 + 20, 300 + 20);
            input.Button(1, true);
            input.Button(1, false);
        }
        // A press reaches the control through whichever drives the GUI (bounded wait).
        for (int i = 0; i < 200 && control.presses == presses; ++i) {
            if (c.idles)
                EditorX11Dispatch(effect, Vst2::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (input.IsAvailable()) {
            EXPECT_EQ(control.presses, presses + 1);
        }
        EXPECT_TRUE(h.Display().IsMapped(child));
        // Closing must stop the thread and drop the window id before the parent is destroyed for
        // the next case.
        EditorX11Dispatch(effect, Vst2::effEditClose);
        EXPECT_FALSE(MGUIDriver::IsThreadRunning());
        EXPECT_EQ(h.system->GetWindowId(&control), 0u);
        h.Display().Destroy(parent);
    }
}

}  // namespace
