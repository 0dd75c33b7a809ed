// The size the host is told is the editor window's: the built VST 2
// library's rectangle (effEditGetRect) and the built VST 3 bundle's view
// size (IPlugView::getSize), asked before the opening as hosts ask, equal
// the editor window that then shows in the host's window of that size, and
// asking again after the opening tells the same. The host here does not
// follow later size requests, as many do not: a difference would stay a
// strip the editor does not paint.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/vst2/Vst2ABI.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros come after every framework header.
#include <X11/Xlib.h>

#include "tests/formats/X11TestHost.h"

namespace {

using Size = std::pair<int, int>;

// Plays the host for the VST 2 library. Only two requests get an answer: the version the host
// speaks and the host's name. Every other opcode, a request to resize among them, gets 0.
Vst2::VstIntPtr SizeHostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void* ptr,
                                 float)
{
    if (opcode == Vst2::audioMasterVersion)
        return 2400;
    if (opcode == Vst2::audioMasterGetProductString) {
        // The name goes into the buffer whose pointer the plugin passes in ptr.
        std::strcpy(static_cast<char*>(ptr), "Size host");
        return 1;
    }
    return 0;
}

// Only the opcode and ptr change between calls here; index, value and opt are always 0.
Vst2::VstIntPtr SizeDispatch(Vst2::AEffect* effect, Vst2::VstInt32 opcode, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
}

// Reads the editor size the library tells the host. For example, a rectangle with left 0 and right
// 640 gives a width of 640.
Size Vst2Rectangle(Vst2::AEffect* effect)
{
    Vst2::ERect* rect = nullptr;
    // effEditGetRect hands back a pointer to the library's own ERect through rect. A zero return
    // or a null pointer gives {-1, -1}, which the caller's ASSERT_GT on the width rejects.
    if (SizeDispatch(effect, Vst2::effEditGetRect, &rect) == 0 || rect == nullptr)
        return {-1, -1};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

Size Vst3ViewSize(Vst3::IPlugView* view)
{
    Vst3::ViewRect rect{};
    // Any result other than kResultOk gives {-1, -1}, which the caller rejects in the same way.
    if (view->getSize(&rect) != Vst3::kResultOk)
        return {-1, -1};
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The editor's own window once it is the parent's one child and shows.
Size ShownEditor(X11TestHost& host, Window parent)
{
    std::vector<Window> children;
    Size shown{-1, -1};
    // The check is retried through WaitFor. shown keeps the size read on the last try, so it stays
    // {-1, -1} only if no try ever found exactly one child.
    X11TestHost::WaitFor([&] {
        children = host.Children(parent);
        // There are no children until the editor makes its window, and more than one would leave
        // it unclear which window is the editor's.
        if (children.size() != 1)
            return false;
        const X11TestHost::Shown window = host.Show(children[0]);
        shown = {window.width, window.height};
        return window.viewable;
    });
    return shown;
}

void OpenTheBuiltVst2Library()
{
    // OpenRetrying fills the optional, and the lines below dereference it.
    std::optional<X11TestHost> opened;
    X11TestHost::OpenRetrying(opened);
    ASSERT_NE(opened->GetDisplay(), nullptr);
    X11TestHost& host = *opened;
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    void* library = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<Vst2::AEffect* (*)(Vst2::audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    Vst2::AEffect* effect = entry(&SizeHostCallback);
    ASSERT_NE(effect, nullptr);
    // The effect is opened before its rectangle is asked for, as a host does.
    SizeDispatch(effect, Vst2::effOpen);
    const Size told = Vst2Rectangle(effect);
    ASSERT_GT(told.first, 0);
    // The host window is made at the size the library told, so a different editor window shows up
    // as a mismatch.
    const Window parent = host.MakeParent(told.first, told.second);
    // The parent's X window id goes in through the pointer argument; 1 means the editor opened.
    ASSERT_EQ(SizeDispatch(effect, Vst2::effEditOpen, reinterpret_cast<void*>(parent)), 1);
    EXPECT_EQ(ShownEditor(host, parent), told) << "the VST 2 rectangle is not the editor window";
    EXPECT_EQ(Vst2Rectangle(effect), told) << "the rectangle changed with the opening";
    // The editor is closed before the effect.
    SizeDispatch(effect, Vst2::effEditClose);
    SizeDispatch(effect, Vst2::effClose);
}

void OpenTheBuiltVst3Bundle()
{
    std::optional<X11TestHost> opened;
    X11TestHost::OpenRetrying(opened);
    ASSERT_NE(opened->GetDisplay(), nullptr);
    X11TestHost& host = *opened;
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    void* module = dlopen(KESTRUNE_VST3_MODULE, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<Vst3::IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
    // The && chain stops at the first missing symbol. ModuleEntry gets the module handle before
    // the factory is used.
    ASSERT_TRUE(entry && getFactory && entry(module));
    Vst3::IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Vst3Test::HostApplication context;
    Vst3Test::PlugFrame frame;
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance("VantrelpKstnKstn", Vst3::IComponent::iid.Data(), &object), Vst3::kResultOk);
    auto* component = static_cast<Vst3::IComponent*>(object);
    void* found = nullptr;
    ASSERT_EQ(component->queryInterface(Vst3::IEditController::iid.Data(), &found), Vst3::kResultOk);
    auto* controller = static_cast<Vst3::IEditController*>(found);
    // The component is initialised first, then the controller, both with the same host context.
    ASSERT_EQ(component->initialize(&context), Vst3::kResultOk);
    ASSERT_EQ(controller->initialize(&context), Vst3::kResultOk);
    Vst3::IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    const Size told = Vst3ViewSize(view);
    ASSERT_GT(told.first, 0);
    const Window parent = host.MakeParent(told.first, told.second);
    // The frame is set before attached.
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), Vst3::kResultOk);
    EXPECT_EQ(ShownEditor(host, parent), told) << "the VST 3 view size is not the editor window";
    EXPECT_EQ(Vst3ViewSize(view), told) << "the view size changed with the opening";
    // Teardown runs in reverse order: the view is removed and released, then the controller, the
    // component and the factory.
    view->removed();
    view->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
}

TEST(EditorHostSize, TheBuiltLibrariesTellTheHostTheEditorWindowsSize)
{
    // This only checks that a display can be reached, and skips the test when none can.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    XCloseDisplay(display);
    // With the threadsafe style, each EXPECT_EXIT re-executes the test binary in a child process.
    // Each format's run therefore starts from a process of its own, and must end with exit code 0;
    // the empty pattern accepts any output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(&OpenTheBuiltVst2Library), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAloneAndExit(&OpenTheBuiltVst3Bundle), testing::ExitedWithCode(0), "");
}

}  // namespace
