// A VST3 host on a display with the built test plug-in (Testrune.so through
// dlopen and GetPluginFactory): the editor's view sits in the host's window
// and a user clicks through XTest. The multiparameter button opens the
// multiparameter editor as a top-level window of its own, whose bank row
// moves the multiparameter where the host sees it; the toolbar's "MIDI"
// button opens the MIDI settings, which learn from the host's MIDI events
// and stop learning when the window goes, and the learn menu's "Attach MIDI
// controller" opens them learning for the multiparameter; the active
// presets' Edit switch sizes the editor and the host's window by mode; a
// host that ends the instance with the windows open and unloads the library
// keeps nothing of it. The windows open centred on the screen, over the
// editor: the user drags them below it before using the editor's buttons
// again. The test links the same product and renders the
// same windows headless, to know where their controls sit. Skipped without
// a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MEvent.h"
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "gui/MCaptionButton.h"
#include "gui/MStyle.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MTabSet.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "editor/MMainEditor.h"
#include "editor/MModulationPanels.h"
#include "modulation/editors/MControllerEditor.h"
#include "modulation/editors/MControllerEditorWindow.h"
#include "modulation/editors/MModulationSubEditorWindow.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "tests/formats/HeadlessEditorReference.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/testplugin/TestruneEditor.h"
#include "tests/testplugin/TestrunePlugin.h"
// X11 last: its macros break framework headers.
#include "tests/formats/X11TestHost.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

constexpr ParamID kNoSubWindowsParameter = 0xFFFFFFFFu;
// How long a step may take to show (a sanitizer build on a busy machine is
// slow); waits end as soon as it shows.
constexpr std::chrono::seconds kSubWindowsPatience{10};
// The adapter's parameter for the pitch wheel of MIDI channel 1.
constexpr ParamID kSubWindowsPitchBend = 10129;

// The make-up of every instance here: one multiparameter (its editor is
// "Multiparameter 1"), the MIDI pools, no side chain.
testrune::Configuration SubWindowsConfiguration()
{
    testrune::Configuration c;
    c.multiParameters = 1;
    c.modulators = 1;
    c.arpeggiator = false;
    c.sideChain = false;
    c.controllers = 4;
    return c;
}

// Where the controls of the editor and of the windows it opens sit: the
// linked product's windows rendered headless after the same steps.
struct SubWindowsReference {
    HeadlessEditorPicture editor;
    HeadlessEditorPicture multiParameter;  // in the Banks mode
    int32_t multiParameterWidth = 0, multiParameterHeight = 0;  // as it opens
    int32_t banksTabX = 0, banksTabY = 0;
    HeadlessEditorPicture midi;
    int32_t firstRowX = 0, firstRowY = 0;
    int32_t firstRowCheckX = 0, firstRowCheckY = 0;
    int32_t learnX = 0, learnY = 0;
    // The multiparameter's learn menu: its size and "Attach MIDI controller".
    int32_t menuButtonX = 0, menuButtonY = 0;  // in the editor
    int32_t learnMenuWidth = 0, learnMenuHeight = 0;
    int32_t attachX = 0, attachY = 0;
    std::string failure;
};

// A VST3 text in ASCII (the test plug-in's names are).
std::string SubWindowsText(const char16* text)
{
    const std::u16string wide = ReadString16(text, 128);
    return std::string(wide.begin(), wide.end());
}

// The first controller slot's attribute in a stored state; "none" when the
// state holds no such slot or attribute, "unreadable" for no state.
std::string FirstControllerSlotAttribute(const std::string& state, const char* attribute)
{
    MXMLItem root;
    try {
        MMemoryStream stream;
        stream.Write(state.data(), int32_t(state.size()));
        stream.Seek(0, MStream::kFromStart);
        root.LoadCompressed(stream);
    } catch (MException&) {
        return "unreadable";
    }
    std::vector<MXMLItem*> pending{&root};
    while (!pending.empty()) {
        MXMLItem* item = pending.back();
        pending.pop_back();
        if (ToUTF8(item->name) == "Controllers") {
            MXMLItem* slot = item->FindFirstSubItem("Controller0");
            return slot ? ToUTF8(slot->GetAttribute(attribute, "none")) : "none";
        }
        for (int32_t i = 0; i < item->GetSubItemCount(); ++i)
            pending.push_back(item->GetSubItem(i));
    }
    return "none";
}

// The first controller slot of a stored state: "on channel 5 source 131".
std::string FirstControllerSlot(const std::string& state)
{
    return std::string(FirstControllerSlotAttribute(state, "Enabled") == "1" ? "on" : "off") + " channel " +
           FirstControllerSlotAttribute(state, "Channel") + " source " +
           FirstControllerSlotAttribute(state, "Controller");
}

// The state with the two editor sizes set ("width,height"); empty when the
// state does not read or holds no sizes.
std::string WithEditorSizes(const std::string& state, const char* easy, const char* edit)
{
    try {
        MXMLItem root;
        MMemoryStream in;
        in.Write(state.data(), int32_t(state.size()));
        in.Seek(0, MStream::kFromStart);
        root.LoadCompressed(in);
        std::vector<MXMLItem*> pending{&root};
        while (!pending.empty()) {
            MXMLItem* item = pending.back();
            pending.pop_back();
            if (item->FindAttribute("EditorSize")) {
                item->SetAttribute("EditorSizeEasy", easy);
                item->SetAttribute("EditorSize", edit);
                MMemoryStream out;
                root.SaveCompressed(out, "utf-8");
                return std::string(out.GetBytes(), size_t(out.GetSize()));
            }
            for (int32_t i = 0; i < item->GetSubItemCount(); ++i)
                pending.push_back(item->GetSubItem(i));
        }
    } catch (MException&) {
    }
    return std::string();
}

MControl* SubWindowsFind(MControl& parent, const char* id)
{
    return testrune::FindControl(parent, id);
}

// The centre of a control in its window's pixels.
void SubWindowsCentre(MControl& control, int32_t& x, int32_t& y)
{
    x = control.GetOrigin().x + control.GetCurrentSize().x / 2;
    y = control.GetOrigin().y + control.GetCurrentSize().y / 2;
}

// The centre of the style's control that shows the caption button with the
// name, on any control under root; false when there is none.
bool SubWindowsCaptionButtonCentre(MControl& root, const char* name, int32_t& x, int32_t& y)
{
    std::vector<MControl*> pending{&root};
    while (!pending.empty()) {
        MControl* control = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < control->GetCaptionButtonCount(); ++i)
            if (ToUTF8(control->GetCaptionButton(i)->GetName()) == name)
                if (MControl* shown = root.GetStyle()->GetCaptionButtonControl(control->GetCaptionButton(i))) {
                    SubWindowsCentre(*shown, x, y);
                    return true;
                }
        for (int32_t i = 0; i < control->GetChildCount(); ++i)
            pending.push_back(control->GetChild(i));
    }
    return false;
}

SubWindowsReference RenderSubWindowsReference()
{
    ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
    testrune::TestruneSetUp setUp(SubWindowsConfiguration());
    // The process's home has the style settings of an earlier start: no
    // first-run wizard over the linked editor nor the library's.
    gui_test::WriteEarlierStyleSettings();
    SubWindowsReference reference;
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    HostApplication host;
    {
        testrune::Instance instance(factory, host);
        MVantrelAudioEffectPlugin* plugin = instance.IsMade() ? instance.GetPlugin() : nullptr;
        IPlugView* view = plugin ? instance.controller->createView("editor") : nullptr;
        if (view == nullptr) {
            reference.failure = "no linked view";
        } else {
            view->attached(reinterpret_cast<void*>(uintptr_t(0x1234)), "X11EmbedWindowID");
            reference.editor = RenderHeadlessEditor(*plugin);
            auto* editorWindow = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
            MModulationPanels* panels = editorWindow && editorWindow->GetMainEditor()
                                            ? editorWindow->GetMainEditor()->GetModulationPanels()
                                            : nullptr;
            MControl* button = panels ? panels->GetMultiParameterButton(0) : nullptr;
            MControl* menuButton = button ? SubWindowsFind(*button, "Menu") : nullptr;
            if (menuButton) {
                SubWindowsCentre(*menuButton, reference.menuButtonX, reference.menuButtonY);
                panels->ShowLearnMenu(true, 0, menuButton);
                MMenu* menu = panels->GetLearnMenu();
                for (int32_t i = 0; menu && i < menu->GetItemCount(); ++i)
                    if (menu->GetItem(i)->id == MModulationPanels::kAttachControllerItem) {
                        const MRectT<int> item = menu->GetItemRect(i);
                        reference.attachX = (item.x1 + item.x2) / 2;
                        reference.attachY = (item.y1 + item.y2) / 2;
                        reference.learnMenuWidth = menu->GetSize().x;
                        reference.learnMenuHeight = menu->GetSize().y;
                    }
                if (menu)
                    menu->HideWindow();
            }
            if (reference.learnMenuWidth == 0)
                reference.failure = "no learn menu with Attach MIDI controller";

            using MultiWindow = MModulationSubEditorWindow<MMultiParameterEditor>;
            auto* multi = dynamic_cast<MultiWindow*>(plugin->OpenMultiParameterEditor(0, false));
            if (multi == nullptr) {
                reference.failure = "no linked multiparameter editor";
            } else {
                MMultiParameterEditor& window = multi->GetEditor();
                const HeadlessEditorPicture opened = RenderHeadlessWindow(window);
                reference.multiParameterWidth = opened.width;
                reference.multiParameterHeight = opened.height;
                auto* tabs = dynamic_cast<MTabSet*>(SubWindowsFind(window, "Mode"));
                if (tabs) {
                    const MRectT<int> tab = tabs->GetTabRect(3);
                    reference.banksTabX = tabs->GetOrigin().x + (tab.x1 + tab.x2) / 2;
                    reference.banksTabY = tabs->GetOrigin().y + (tab.y1 + tab.y2) / 2;
                    tabs->Select(3, true);
                    MGetGlobalEventProcessor()->ProcessEvents();
                }
                reference.multiParameter = RenderHeadlessWindow(window);
                multi->Hide();
            }
            auto* midi = dynamic_cast<MControllerEditorWindow*>(plugin->OpenControllerEditor(-1, 0, false));
            if (midi == nullptr) {
                reference.failure = "no linked MIDI settings";
            } else {
                MControllerEditor& window = midi->GetWindow();
                reference.midi = RenderHeadlessWindow(window);
                MControllerListBox* list = window.GetControllerList();
                const MRectT<int> row = list->GetItemRect(0);
                reference.firstRowX = list->GetOrigin().x + (row.x1 + 3 * row.x2) / 4;
                reference.firstRowY = list->GetOrigin().y + (row.y1 + row.y2) / 2;
                const MRectT<int> check = list->GetItemCheckBoxRect(0);
                reference.firstRowCheckX = list->GetOrigin().x + (check.x1 + check.x2) / 2;
                reference.firstRowCheckY = list->GetOrigin().y + (check.y1 + check.y2) / 2;
                MControl* panel = SubWindowsFind(window, "Controllers");
                if (!panel || !SubWindowsCaptionButtonCentre(*panel, "Learn", reference.learnX, reference.learnY))
                    reference.failure = "no Learn button";
                midi->Hide();
            }
            plugin->CloseSubEditors();
            view->removed();
            view->release();
        }
    }
    factory->release();
    MGetGlobalEventProcessor()->ProcessEvents();
    return reference;
}

SubWindowsReference& TheSubWindowsReference()
{
    static SubWindowsReference reference = RenderSubWindowsReference();
    return reference;
}

// The host's frame: it offers the run loop and, asked for a size, sizes
// its window and then the view, as a host does.
class SubWindowsFrame : public RunLoopOffering<PlugFrame> {
public:
    tresult resizeView(IPlugView* view, ViewRect* newSize) override
    {
        PlugFrame::resizeView(view, newSize);
        if (display != nullptr && parent != 0) {
            XResizeWindow(display, parent, unsigned(newSize->right - newSize->left),
                          unsigned(newSize->bottom - newSize->top));
            XSync(display, 0);
        }
        return view->onSize(newSize);
    }
    Display* display = nullptr;
    Window parent = 0;
};

// One instance of the module with its view and the host's objects around
// it: the frame offers the host's run loop, which the test turns.
struct SubWindowsInstance {
    HostApplication context;
    ComponentHandler handler;
    SubWindowsFrame frame;
    RunLoop loop;
    std::unique_ptr<testrune::Instance> instance;
    IPlugView* view = nullptr;
    Window parent = 0;

    explicit SubWindowsInstance(IPluginFactory* factory)
    {
        frame.runLoop = &loop;
        instance = std::make_unique<testrune::Instance>(factory, context);
        if (!instance->IsMade())
            return;
        instance->controller->setComponentHandler(&handler);
        instance->Activate();
        view = instance->controller->createView("editor");
        if (view != nullptr)
            view->setFrame(&frame);
    }
    ~SubWindowsInstance() { Close(); }
    void Close()
    {
        if (view != nullptr) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
            view = nullptr;
        }
        if (instance && instance->IsMade()) {
            instance->component->setActive(0);
            instance->controller->setComponentHandler(nullptr);
        }
        instance.reset();
    }
    std::function<void()> Turn()
    {
        return [this] { loop.Turn(); };
    }
    // One block through the processor, with MIDI events or parameter changes.
    tresult Process(EventList* events = nullptr, ParameterChanges* changes = nullptr)
    {
        StereoBlock block(64);
        block.data.inputEvents = events;
        block.data.inputParameterChanges = changes;
        return instance->processor->process(block.data);
    }
};

// A user without the editor's size stored by an earlier window (the module
// and the linked product keep it in the same home): the editor opens at the
// size of the plug-in's state.
void ForgetEditorWindowSize()
{
    const char* home = std::getenv("HOME");
    std::error_code failed;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::recursive_directory_iterator it(home ? home : "", failed), end; !failed && it != end;
         it.increment(failed))
        if (it->path().filename() == "Window_Editor.winstate")
            found.push_back(it->path());
    for (const std::filesystem::path& path : found)
        std::filesystem::remove(path, failed);
}

class TestruneSubWindowsInHost : public ::testing::Test {
protected:
    void CheckClosingWithTheWindowsOpenLeavesNothing();
    void SetUp() override
    {
        if (display.GetDisplay() == nullptr)
            GTEST_SKIP() << "no X display";
        if (!display.HasUser())
            GTEST_SKIP() << "no XTest on the display";
        const SubWindowsReference& reference = TheSubWindowsReference();
        ASSERT_TRUE(reference.failure.empty()) << reference.failure;
        ASSERT_TRUE(reference.editor.failure.empty()) << reference.editor.failure;
        setUp = std::make_unique<testrune::TestruneSetUp>(SubWindowsConfiguration());
        ForgetEditorWindowSize();
        display.ParkPointer();
    }

    const SubWindowsReference& Reference() const { return TheSubWindowsReference(); }

    // A new instance of the module with its editor shown in the host's
    // window (hosted, before, editor); false, with a failure, if not.
    bool OpenInHost()
    {
        hosted.reset();
        IPluginFactory* factory = testrune::TestruneModule().factory;
        if (factory == nullptr) {
            ADD_FAILURE() << dlerror();
            return false;
        }
        hosted = std::make_unique<SubWindowsInstance>(factory);
        before = display.MappedTopLevels();
        editor = hosted->view ? Attach(*hosted) : 0;
        EXPECT_NE(editor, 0u) << "the editor did not show in the host's window";
        return editor != 0;
    }

    // The host's window for the view, of the view's size.
    void MakeParent(SubWindowsInstance& instance, const ViewRect& size)
    {
        instance.parent = display.MakeParent(size.right - size.left, size.bottom - size.top);
        instance.frame.display = display.GetDisplay();
        instance.frame.parent = instance.parent;
    }

    // The editor's window in the host's parent, once shown at the size the
    // headless editor has; 0 when it does not show.
    Window Attach(SubWindowsInstance& instance)
    {
        ViewRect size{};
        if (instance.view == nullptr || instance.view->getSize(&size) != kResultOk)
            return 0;
        EXPECT_EQ(size.right - size.left, Reference().editor.width);
        EXPECT_EQ(size.bottom - size.top, Reference().editor.height);
        MakeParent(instance, size);
        if (instance.view->attached(reinterpret_cast<void*>(instance.parent), "X11EmbedWindowID") != kResultOk)
            return 0;
        std::vector<Window> children;
        if (!Eventually(instance, [&] { return (children = display.Children(instance.parent)).size() == 1; }))
            return 0;
        if (!Eventually(instance, [&] { return display.CountColours(children[0]) >= 8; }))
            return 0;
        return children[0];
    }

    // A click on the control with the id, at the fraction of its height
    // (the middle unless given: the multiparameter's button has its value
    // control in its lower half).
    void ClickControl(SubWindowsInstance& instance, Window window, const HeadlessEditorPicture& picture,
                      const char* id, double down = 0.5)
    {
        for (const HeadlessEditorPicture::Place& place : picture.places)
            if (place.id == id && place.width > 0 && place.height > 0) {
                Click(instance, window, place.x + place.width / 2, place.y + int32_t(place.height * down));
                return;
            }
        FAIL() << "no control " << id;
    }
    void Click(SubWindowsInstance& instance, Window window, int32_t x, int32_t y)
    {
        display.Click(window, x, y);
        // The click is the window's before the next step looks.
        X11TestHost::WaitFor([] { return false; }, instance.Turn(), std::chrono::milliseconds(150));
    }

    // The host parameter whose title starts with the text (kNoSubWindowsParameter: none).
    static ParamID ParameterTitled(SubWindowsInstance& instance, const std::string& text)
    {
        IEditController& controller = *instance.instance->controller;
        for (int32_t i = 0; i < controller.getParameterCount(); ++i) {
            ParameterInfo info{};
            if (controller.getParameterInfo(i, info) == kResultOk && SubWindowsText(info.title).rfind(text, 0) == 0)
                return info.id;
        }
        return kNoSubWindowsParameter;
    }

    // Whether done holds before the patience runs out, the host's loop
    // turning meanwhile.
    static bool Eventually(SubWindowsInstance& instance, const std::function<bool()>& done)
    {
        return X11TestHost::WaitFor(done, instance.Turn(), kSubWindowsPatience);
    }

    // The host plays a key on channel 5, which the learning slot takes as a
    // note-on (source 131).
    static void PlayAKeyAndSeeItLearned(SubWindowsInstance& instance)
    {
        EventList key;
        key.AddNoteOn(0, 4, 60, 0.8f);
        ASSERT_EQ(instance.Process(&key), kResultOk);
        std::string slot;
        EXPECT_TRUE(Eventually(instance, [&] {
            return (slot = FirstControllerSlot(instance.instance->SaveState())) == "on channel 5 source 131";
        })) << slot;
    }

    // A window the editor opens is centred on the screen and may cover the
    // editor's own buttons: the user drags it below the editor before
    // reaching for them again. True once it sits there.
    bool MoveBelowTheEditor(SubWindowsInstance& instance, Window shownEditor, Window window)
    {
        const std::pair<int, int> editorAt = display.RootPosition(shownEditor);
        const std::pair<int, int> target{editorAt.first, editorAt.second + Reference().editor.height};
        display.MoveTopLevel(window, target.first, target.second);
        return Eventually(instance, [&] { return display.RootPosition(window) == target; });
    }

    // The new top-level window with the title, once it shows; 0 if none.
    Window WaitForTopLevel(SubWindowsInstance& instance, const std::vector<Window>& before, const char* title)
    {
        Window found = 0;
        Eventually(instance, [&] {
            for (Window window : display.NewTopLevels(before))
                if (display.Name(window) == title)
                    found = window;
            return found != 0;
        });
        return found;
    }

    X11TestHost display;
    std::unique_ptr<testrune::TestruneSetUp> setUp;
    // What OpenInHost made: the instance (gone before the display), the
    // top-level windows from before and the editor's window.
    std::unique_ptr<SubWindowsInstance> hosted;
    std::vector<Window> before;
    Window editor = 0;
};

// The multiparameter's button opens its editor as a top-level window of the
// headless editor's size, captioned "Multiparameter 1". In the Banks mode a
// bank's Load button moves the multiparameter to that bank: the host gets
// the edit of the multiparameter's parameter and the controller holds it.
// A second click on the button closes the window; the instance goes on.
TEST_F(TestruneSubWindowsInHost, TheMultiparameterButtonOpensItsEditorWhoseBanksReachTheHost)
{
    ASSERT_TRUE(OpenInHost());
    SubWindowsInstance& instance = *hosted;

    ClickControl(instance, editor, Reference().editor, "multiparam0", 0.2);
    const Window window = WaitForTopLevel(instance, before, "Multiparameter 1");
    ASSERT_NE(window, 0u) << "no window opened by the multiparameter's button";
    const X11TestHost::Shown shown = display.Show(window);
    EXPECT_EQ(shown.width, Reference().multiParameterWidth);
    EXPECT_EQ(shown.height, Reference().multiParameterHeight);

    ASSERT_TRUE(Eventually(instance, [&] { return display.CountColours(window) >= 8; }));
    Click(instance, window, Reference().banksTabX, Reference().banksTabY);
    EXPECT_TRUE(Eventually(instance, [&] { return display.Show(window).width == Reference().multiParameter.width; }))
        << "the Banks tab did not widen the window for the bank columns";
    instance.handler.calls.clear();
    instance.handler.values.clear();
    // The third of the banks' Load buttons.
    std::vector<const HeadlessEditorPicture::Place*> loads;
    for (const HeadlessEditorPicture::Place& place : Reference().multiParameter.places)
        if (place.id == "Load" && place.width > 0)
            loads.push_back(&place);
    ASSERT_GE(loads.size(), 3u);
    std::sort(loads.begin(), loads.end(), [](auto* a, auto* b) { return a->x < b->x; });
    Click(instance, window, loads[2]->x + loads[2]->width / 2, loads[2]->y + loads[2]->height / 2);
    ASSERT_TRUE(Eventually(instance, [&] { return !instance.handler.values.empty(); }))
        << "the bank's Load button reached no host parameter";
    const ParamID multiParameter = ParameterTitled(instance, "MultiParameter 1");
    ASSERT_NE(multiParameter, kNoSubWindowsParameter);
    ASSERT_GE(instance.handler.calls.size(), 2u);
    EXPECT_EQ(instance.handler.calls[0], "begin " + std::to_string(multiParameter));
    EXPECT_EQ(instance.handler.calls[1], "perform " + std::to_string(multiParameter));
    // Bank 3 of the four: a third of the way from the last.
    EXPECT_NEAR(instance.handler.values.back(), 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(instance.instance->controller->getParamNormalized(multiParameter), 2.0 / 3.0, 1e-6);

    // The toggle: the same button closes the window.
    ASSERT_TRUE(MoveBelowTheEditor(instance, editor, window));
    ClickControl(instance, editor, Reference().editor, "multiparam0", 0.2);
    EXPECT_TRUE(Eventually(instance, [&] { return display.NewTopLevels(before).size() == 1; }));
    EXPECT_EQ(instance.Process(), kResultOk);
    EXPECT_FALSE(instance.instance->SaveState().empty());
}

// The toolbar's "MIDI" button opens the MIDI settings. The user picks and
// enables the first controller slot and switches Learn on; a key (note-on
// velocity, 131) and then the pitch wheel (129, the adapter's controller
// parameter) played by the host are written into the slot through the
// deferred queue, and the slot goes with the state into a new instance.
// Once the window is hidden (the toolbar's toggle) or closed (its OK
// button), a key changes nothing.
TEST_F(TestruneSubWindowsInHost, TheMIDISettingsLearnFromTheHostsEventsUntilHidden)
{
    struct Case {
        const char* what;
        bool byToolbar;
    };
    for (const Case c : {Case{"the toolbar's toggle", true}, Case{"the window's OK button", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenInHost());
        SubWindowsInstance& instance = *hosted;
        ClickControl(instance, editor, Reference().editor, "MIDI");
        const Window window = WaitForTopLevel(instance, before, "MIDI settings");
        ASSERT_NE(window, 0u) << "no window opened by the MIDI button";
        EXPECT_EQ(display.Show(window).width, Reference().midi.width);
        EXPECT_EQ(display.Show(window).height, Reference().midi.height);
        ASSERT_TRUE(Eventually(instance, [&] { return display.CountColours(window) >= 8; }));
        Click(instance, window, Reference().firstRowX, Reference().firstRowY);
        Click(instance, window, Reference().firstRowCheckX, Reference().firstRowCheckY);
        Click(instance, window, Reference().learnX, Reference().learnY);

        ASSERT_NO_FATAL_FAILURE(PlayAKeyAndSeeItLearned(instance));
        std::string slot;
        ParameterChanges wheel;
        wheel.Add(kSubWindowsPitchBend, 0, 0.75);
        ASSERT_EQ(instance.Process(nullptr, &wheel), kResultOk);
        EXPECT_TRUE(Eventually(instance, [&] {
            return (slot = FirstControllerSlot(instance.instance->SaveState())) == "on channel 1 source 129";
        })) << slot;
        {
            testrune::Instance again(testrune::TestruneModule().factory, instance.context);
            ASSERT_TRUE(again.IsMade());
            ASSERT_EQ(again.LoadState(instance.instance->SaveState()), kResultOk);
            EXPECT_EQ(FirstControllerSlot(again.SaveState()), "on channel 1 source 129");
        }

        if (c.byToolbar) {
            ASSERT_TRUE(MoveBelowTheEditor(instance, editor, window));
            ClickControl(instance, editor, Reference().editor, "MIDI");
        } else {
            ClickControl(instance, window, Reference().midi, "okbutton");
        }
        EXPECT_TRUE(Eventually(instance, [&] { return !display.Show(window).viewable; }))
            << "the window still shows";
        EventList key; // the key learnt above, played again
        key.AddNoteOn(0, 4, 60, 0.8f);
        ASSERT_EQ(instance.Process(&key), kResultOk);
        // Half a second of the host's loop: twenty turns of the library's queue.
        const bool relearnt = X11TestHost::WaitFor(
            [&] { return (slot = FirstControllerSlot(instance.instance->SaveState())) != "on channel 1 source 129"; },
            instance.Turn(), std::chrono::milliseconds(500));
        EXPECT_FALSE(relearnt) << "the hidden window went on learning: " << slot;
    }
}

// The host removes the view while the multiparameter editor and the MIDI
// settings are open, ends the instance and unloads the library: no window
// of the library is left, the library goes, its threads end, and the host's
// X error handler is its own again. Runs in a process of its own (a death
// test re-runs the executable), where nothing else holds the library open;
// its normal exit lets a leak checker report what the library left.
void TestruneSubWindowsInHost::CheckClosingWithTheWindowsOpenLeavesNothing()
{
    const long threads = X11TestHost::CountThreads();
    const std::vector<Window> topLevels = display.MappedTopLevels();
    Window parent = 0;
    {
        BundleModule module(TESTRUNE_VST3_MODULE);
        ASSERT_NE(module.factory, nullptr) << dlerror();
        SubWindowsInstance instance(module.factory);
        ASSERT_NE(instance.view, nullptr);
        const Window shown = Attach(instance);
        ASSERT_NE(shown, 0u);
        parent = instance.parent;
        ClickControl(instance, shown, Reference().editor, "multiparam0", 0.2);
        const Window multiParameter = WaitForTopLevel(instance, topLevels, "Multiparameter 1");
        ASSERT_NE(multiParameter, 0u);
        ASSERT_TRUE(MoveBelowTheEditor(instance, shown, multiParameter));
        ClickControl(instance, shown, Reference().editor, "MIDI");
        ASSERT_NE(WaitForTopLevel(instance, topLevels, "MIDI settings"), 0u);
        instance.Close();
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).size() == 1; }, {},
                                         kSubWindowsPatience))
            << display.NewTopLevels(topLevels).size() - 1 << " windows left after the instance ended";
    }
    EXPECT_EQ(display.CheckNothingLeftAfterUnload(TESTRUNE_VST3_MODULE, parent, threads), 0);
}

TEST_F(TestruneSubWindowsInHost, ClosingWithTheWindowsOpenLeavesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CheckClosingWithTheWindowsOpenLeavesNothing();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Where the active presets' "Edit" switches sit: the linked product's
// editor, with the same state, in the easy view and in edit mode.
struct EditSizeReference {
    HeadlessEditorPicture easy;
    int32_t editButtonX = 0, editButtonY = 0;  // in edit mode
    std::string failure;
};

EditSizeReference RenderEditSizeReference(const std::string& state)
{
    ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
    EditSizeReference reference;
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    HostApplication host;
    {
        testrune::Instance instance(factory, host);
        MVantrelAudioEffectPlugin* plugin = instance.IsMade() ? instance.GetPlugin() : nullptr;
        IPlugView* view = nullptr;
        if (plugin && instance.LoadState(state) == kResultOk)
            view = instance.controller->createView("editor");
        if (view == nullptr) {
            reference.failure = "no linked view";
        } else {
            // As a host opens it: the size first.
            ViewRect size{};
            view->getSize(&size);
            view->attached(reinterpret_cast<void*>(uintptr_t(0x1234)), "X11EmbedWindowID");
            reference.easy = RenderHeadlessEditor(*plugin);
            plugin->SetEditMode(true);
            MGetGlobalEventProcessor()->ProcessEvents();
            auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
            if (!window || !SubWindowsCaptionButtonCentre(window->GetRoot(), "EditButton", reference.editButtonX,
                                                          reference.editButtonY))
                reference.failure = "no EditButton in edit mode";
            view->removed();
            view->release();
        }
    }
    factory->release();
    MGetGlobalEventProcessor()->ProcessEvents();
    return reference;
}

// With active presets the editor opens in the easy view; its "Edit" button
// asks the host for the state's "EditorSize" and the window takes it; the
// caption's Edit switch goes back to "EditorSizeEasy".
TEST_F(TestruneSubWindowsInHost, TheEditSwitchSizesTheEditorByMode)
{
    testrune::Configuration configuration = SubWindowsConfiguration();
    configuration.activePresets = {{"Soft", {"Drive"}}, {"Hard", {"Drive", "Tone"}}};
    testrune::TestruneSetUp activePresets(configuration);
    ASSERT_NE(testrune::TestruneModule().factory, nullptr) << dlerror();
    SubWindowsInstance instance(testrune::TestruneModule().factory);
    ASSERT_NE(instance.view, nullptr);
    // Both wider than the editor's smallest width with the side-chain meters
    // its modulators bring, and narrower than the test display.
    const std::string state = WithEditorSizes(instance.instance->SaveState(), "1150,650", "1250,800");
    ASSERT_FALSE(state.empty());
    ForgetEditorWindowSize();
    const EditSizeReference reference = RenderEditSizeReference(state);
    ForgetEditorWindowSize();
    ASSERT_TRUE(reference.failure.empty()) << reference.failure;
    // A host sets the state before it makes the view.
    instance.view->release();
    ASSERT_EQ(instance.instance->LoadState(state), kResultOk);
    instance.view = instance.instance->controller->createView("editor");
    ASSERT_NE(instance.view, nullptr);
    instance.view->setFrame(&instance.frame);

    ViewRect size{};
    ASSERT_EQ(instance.view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, 1150);
    EXPECT_EQ(size.bottom - size.top, 650);
    ASSERT_EQ(reference.easy.width, 1150);
    ASSERT_EQ(reference.easy.height, 650);
    MakeParent(instance, size);
    ASSERT_EQ(instance.view->attached(reinterpret_cast<void*>(instance.parent), "X11EmbedWindowID"), kResultOk);
    std::vector<Window> children;
    ASSERT_TRUE(Eventually(instance, [&] { return (children = display.Children(instance.parent)).size() == 1; }));
    const Window editorWindow = children[0];
    ASSERT_TRUE(Eventually(instance, [&] { return display.CountColours(editorWindow) >= 8; }));
    EXPECT_EQ(display.Show(editorWindow).width, 1150);
    EXPECT_EQ(display.Show(editorWindow).height, 650);

    const auto shows = [&](int width, int height) {
        return Eventually(instance, [&] {
            const X11TestHost::Shown shown = display.Show(editorWindow);
            const std::vector<ViewRect>& asked = instance.frame.sizes;
            return shown.width == width && shown.height == height && !asked.empty() &&
                   asked.back().right - asked.back().left == width &&
                   asked.back().bottom - asked.back().top == height;
        });
    };
    // What the window shows and what the host was asked for, for a failure.
    const auto sizes = [&] {
        std::string text = "shown " + std::to_string(display.Show(editorWindow).width) + "x" +
                           std::to_string(display.Show(editorWindow).height) + ", asked";
        for (const ViewRect& asked : instance.frame.sizes)
            text += " " + std::to_string(asked.right - asked.left) + "x" + std::to_string(asked.bottom - asked.top);
        return text;
    };
    ClickControl(instance, editorWindow, reference.easy, "Edit");
    EXPECT_TRUE(shows(1250, 800)) << "edit mode did not take EditorSize: " << sizes();
    Click(instance, editorWindow, reference.editButtonX, reference.editButtonY);
    EXPECT_TRUE(shows(1150, 650)) << "the easy editorWindow did not take EditorSizeEasy: " << sizes();
}

// "Attach MIDI controller" in the multiparameter's learn menu (the menu
// button beside its name) opens the MIDI settings with a slot of its own
// already enabled for the multiparameter and learning: the next key the
// host plays is the slot's source, without a click in the window.
TEST_F(TestruneSubWindowsInHost, AttachMIDIControllerLearnsTheNextKeyForTheMultiparameter)
{
    ASSERT_TRUE(OpenInHost());
    SubWindowsInstance& instance = *hosted;
    EXPECT_NE(FirstControllerSlotAttribute(instance.instance->SaveState(), "Enabled"), "1");

    Click(instance, editor, Reference().menuButtonX, Reference().menuButtonY);
    Window menu = 0;
    ASSERT_TRUE(Eventually(instance, [&] {
        for (Window window : display.NewTopLevels(before))
            if (display.IsOverrideRedirect(window))
                menu = window;
        return menu != 0;
    })) << "no learn menu";
    EXPECT_EQ(display.Show(menu).width, Reference().learnMenuWidth);
    EXPECT_EQ(display.Show(menu).height, Reference().learnMenuHeight);
    Click(instance, menu, Reference().attachX, Reference().attachY);
    ASSERT_NE(WaitForTopLevel(instance, before, "MIDI settings"), 0u) << "Attach MIDI controller opened no window";
    EXPECT_TRUE(Eventually(instance, [&] { return !display.Show(menu).viewable; }));

    ASSERT_NO_FATAL_FAILURE(PlayAKeyAndSeeItLearned(instance));
    const std::string target = FirstControllerSlotAttribute(instance.instance->SaveState(), "ParameterName");
    EXPECT_EQ(target.rfind("MultiParameter 1", 0), 0u) << target;
}

}  // namespace
