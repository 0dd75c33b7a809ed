// The product's first start in a host: a home without style settings, the
// built VST 2 library or VST 3 bundle, on a display without a window manager
// and under openbox (at 1024x768, where the screen's size chooses
// "Minimalistic", and at 1280x1024, where it chooses "Default"). The host
// makes the editor, opens it in its window while the window is hidden and
// shows the window later: the style wizard waits for that, then comes once,
// above the host's window, transient for it and with the keyboard, each
// page it shows painted as the same wizard renders on the headless window
// system (the adapter linked into the test, at the display's size). The
// user leaves it by its ×, the window manager's close, Escape, Cancel or
// Finish: Finish writes the settings (the style the first start showed) to
// the shared file and the product's own, every other way to the product's
// own only, so the wizard does not come again for this product. A second
// editor in that process shows no wizard, nor does the first editor of a
// second process on that home. Each start is a process of its own.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/styles/MStyleWizard.h"
#include "gui/styles/MTexturedStyle.h"
#include "platform/vst2/Vst2ABI.h"
#include "product/KestruneModule.h"
#include "tests/editor/host/HeadlessEditor.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/formats/AnalyseWindowsReference.h"
#include "tests/formats/HeadlessEditorReference.h"
#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/editor/host/ModalHostSupport.h"

namespace {

constexpr char kWizardName[] = "User interface configuration wizard";
// Set in a run's process when it runs on the display of the test's own with
// openbox on it, and when the home of both starts is made.
constexpr char kFirstStartManagedSwitch[] = "KESTRUNE_TEST_FIRST_START_UNDER_OPENBOX";
constexpr char kFirstStartHomeSwitch[] = "KESTRUNE_TEST_FIRST_START_HOME";
// Longer than any wizard took to come once the host's window showed.
constexpr std::chrono::milliseconds kNoWizardWait{1500};

enum class FirstStartFormat { Vst2, Vst3 };
enum class WizardEnd { CloseButton, WindowManager, Escape, Cancel, Finish };

struct FirstStartCase {
    const char* what;
    FirstStartFormat format;
    // openbox on a display of the test's own of the size; 0: the display as
    // it is, without a window manager.
    int openboxWidth, openboxHeight;
    // The style the screen's size chooses there (null: the display's).
    const char* style;
    WizardEnd end;
};

void PrintTo(const FirstStartCase& c, std::ostream* out) { *out << c.what; }

const FirstStartCase kFirstStartCases[] = {
    {"VST 2, no window manager, Escape", FirstStartFormat::Vst2, 0, 0, nullptr, WizardEnd::Escape},
    {"VST 2, openbox at 1024x768, its close button", FirstStartFormat::Vst2, 1024, 768, "Minimalistic",
     WizardEnd::CloseButton},
    {"VST 2, openbox at 1280x1024, Finish", FirstStartFormat::Vst2, 1280, 1024, "Default", WizardEnd::Finish},
    {"VST 3, no window manager, Cancel", FirstStartFormat::Vst3, 0, 0, nullptr, WizardEnd::Cancel},
    {"VST 3, openbox at 1280x1024, the window manager's close", FirstStartFormat::Vst3, 1280, 1024, "Default",
     WizardEnd::WindowManager},
    {"VST 3, openbox at 1024x768, Finish", FirstStartFormat::Vst3, 1024, 768, "Minimalistic", WizardEnd::Finish},
};

// The case the runs' processes play.
const FirstStartCase* gFirstStartCase = nullptr;

// The wizard as it shows on each page, and where its caption's × sits, as
// the linked adapter's wizard renders on the headless window system over
// the product's window manager (made as the first editor makes it) at the
// display's size, in a home without style settings.
struct WizardReference {
    std::vector<HeadlessEditorPicture> pages;
    int32_t closeX = 0, closeY = 0;
    std::string style;
    std::string failure;
};

WizardReference RenderTheWizardHeadless(int width, int height)
{
    WizardReference reference;
    ScopedEnvironment headless("KESTRUNE_WINDOW_SYSTEM", "headless");
    Vst2::MAudioPluginVSTAdapter* adapter = host_test::NewLinkedKestrune();
    Vst2::AEffect* effect = adapter->getAeffect();
    host_test::Call(effect, Vst2::effOpen);
    // The linked module's own first start would run a wizard of its own.
    MWindows::SetFirstRunWizardDue(false);
    if (!adapter->GetPlugin()->InitializeMWindows() || !SetHeadlessScreen(width, height)) {
        reference.failure = "no headless window manager";
    } else {
        auto* style = dynamic_cast<MTexturedStyle*>(MWindows::Get()->GetDefaultStyle());
        reference.style = style ? ToUTF8(style->GetStyleName()) : std::string();
        MStyleWizard wizard("StyleWizard");
        // What it would keep of its window is the library's wizard's to read.
        wizard.SetFlag(MControlFlag::AutoSaveState, false);
        wizard.PrepareWindowForDisplay();
        wizard.Show();
        for (int32_t page = 0; page < wizard.GetPageCount(); ++page) {
            // "Next" clicked as a user clicks it: it takes the focus.
            if (page > 0)
                headless_editor::ClickOn(wizard.GetNextButton());
            MWindows::Get()->OnTimer();
            reference.pages.push_back(RenderHeadlessWindow(wizard));
        }
        MControl* bar = style ? style->GetCaptionPanel(&wizard) : nullptr;
        MControl* close = bar ? ModalFindVisible(*bar, MString("Close")) : nullptr;
        if (close == nullptr) {
            reference.failure = "the wizard's caption has no close button";
        } else {
            const MVector2DT<int> origin = close->GetOrigin(), size = close->GetCurrentSize();
            reference.closeX = origin.x + size.x / 2;
            reference.closeY = origin.y + size.y / 2;
        }
        wizard.HideWindow();
    }
    host_test::Call(effect, Vst2::effClose);
    return reference;
}

// The host's side of one format's built library: the editors it makes,
// opens in windows of its own and idles, from one host thread.
class FirstStartHost {
public:
    virtual ~FirstStartHost() = default;
    // A new instance, its editor's size asked as a host asks before it makes
    // its window; false when that fails.
    virtual bool MakeEditor(int& width, int& height) = 0;
    // The host's call that opens the newest instance's editor in the window.
    virtual void Open(Window parent) = 0;
    // The host's idle of every editor.
    virtual void Idle() = 0;
    // Every editor closed and every instance ended, as the host ends.
    virtual void CloseAll() = 0;
};

class Vst2FirstStartHost : public FirstStartHost {
public:
    Vst2FirstStartHost()
    {
        void* library = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            fEntry = reinterpret_cast<Vst2::AEffect* (*)(Vst2::audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    }
    bool MakeEditor(int& width, int& height) override
    {
        Vst2::AEffect* effect = fEntry ? fEntry(&host_test::TestHostCallback) : nullptr;
        if (effect == nullptr)
            return false;
        host_test::Call(effect, Vst2::effOpen);
        fEffects.push_back(effect);
        Vst2::ERect* rect = nullptr;
        if (host_test::Call(effect, Vst2::effEditGetRect, &rect) != 1 || rect == nullptr)
            return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        return true;
    }
    void Open(Window parent) override
    {
        EXPECT_EQ(host_test::Call(fEffects.back(), Vst2::effEditOpen, reinterpret_cast<void*>(parent)), 1);
    }
    void Idle() override
    {
        for (Vst2::AEffect* effect : fEffects)
            host_test::Call(effect, Vst2::effEditIdle);
    }
    void CloseAll() override
    {
        for (Vst2::AEffect* effect : fEffects) {
            host_test::Call(effect, Vst2::effEditClose);
            host_test::Call(effect, Vst2::effClose);
        }
        fEffects.clear();
    }

private:
    Vst2::AEffect* (*fEntry)(Vst2::audioMasterCallback) = nullptr;
    std::vector<Vst2::AEffect*> fEffects;
};

class Vst3FirstStartHost : public FirstStartHost {
public:
    ~Vst3FirstStartHost() override { CloseAll(); }
    bool MakeEditor(int& width, int& height) override
    {
        auto editor = std::make_unique<Editor>(fModule.factory, fContext);
        if (!editor->instance.IsMade())
            return false;
        editor->view = editor->instance.controller->createView("editor");
        if (editor->view == nullptr)
            return false;
        editor->frame.runLoop = &editor->loop;
        editor->view->setFrame(&editor->frame);
        Vst3::ViewRect size{};
        if (editor->view->getSize(&size) != Vst3::kResultOk)
            return false;
        width = size.right - size.left;
        height = size.bottom - size.top;
        fEditors.push_back(std::move(editor));
        return true;
    }
    void Open(Window parent) override
    {
        EXPECT_EQ(fEditors.back()->view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"),
                  Vst3::kResultOk);
    }
    void Idle() override
    {
        for (const std::unique_ptr<Editor>& editor : fEditors)
            editor->loop.Turn();
    }
    void CloseAll() override
    {
        for (const std::unique_ptr<Editor>& editor : fEditors) {
            editor->view->removed();
            editor->view->setFrame(nullptr);
            editor->view->release();
        }
        fEditors.clear();
    }

private:
    struct Editor {
        Editor(Vst3::IPluginFactory* factory, Vst3Test::HostApplication& context)
            : instance(factory, Vst3Test::kKestruneClassID, context)
        {
        }
        Vst3Test::HostedInstance instance;
        Vst3::IPlugView* view = nullptr;
        Vst3Test::RunLoop loop;
        Vst3Test::RunLoopOffering<Vst3Test::PlugFrame> frame;
    };
    Vst3Test::BundleModule fModule{KESTRUNE_VST3_MODULE};
    Vst3Test::HostApplication fContext;
    std::vector<std::unique_ptr<Editor>> fEditors;
};

std::unique_ptr<FirstStartHost> MakeFirstStartHost(FirstStartFormat format)
{
    if (format == FirstStartFormat::Vst2)
        return std::make_unique<Vst2FirstStartHost>();
    return std::make_unique<Vst3FirstStartHost>();
}

std::string FirstStartFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new instance's editor, opened in the host's hidden window as the first
// was, and the window shown: the editor paints, and a while later no wizard
// has come.
void ExpectNoWizardOverANewEditor(X11TestHost& display, FirstStartHost& host)
{
    int width = 0, height = 0;
    ASSERT_TRUE(host.MakeEditor(width, height));
    const Window parent = display.MakeParent(width, height, 0, 0, false);
    ModalHostIdle idle([&] { host.Open(parent); }, [&] { host.Idle(); });
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return idle.HasOpened(); }, {}, std::chrono::seconds(10)));
    display.MapParent(parent);
    std::vector<Window> children;
    ASSERT_TRUE(X11TestHost::WaitFor([&] {
        children = display.Children(parent);
        return children.size() == 1 && display.Show(children[0]).viewable && display.CountColours(children[0]) > 2;
    }, {}, kModalPatience))
        << "the editor did not show";
    EXPECT_FALSE(X11TestHost::WaitFor([&] { return display.FindShownNamed(kWizardName) != 0; }, {}, kNoWizardWait))
        << "a wizard came";
    // One that came holds the host's idle until it goes.
    if (const Window came = display.FindShownNamed(kWizardName))
        display.SendClose(came);
}

// The window shows the reference's picture, once it has painted it. What
// it showed is kept for a look, and on a failure the rendering beside it
// (KESTRUNE_SCREENSHOTS names the folder).
void ExpectShowsTheReference(X11TestHost& display, Window wizard, const HeadlessEditorPicture& reference,
                             const std::string& name)
{
    display.ParkPointer();
    std::vector<uint32_t> shown;
    size_t differing = 0;
    X11TestHost::WaitFor([&] { return (differing = reference.CountDifferences(shown = display.Pixels(wizard))) == 0; });
    EXPECT_EQ(differing, 0u) << name << ": " << reference.DescribeDifferences(shown);
    const X11TestHost::Shown size = display.Show(wizard);
    KeepAnalyseScreenshot(shown, size.width, size.height, name);
    if (differing != 0)
        KeepAnalyseScreenshot(reference.pixels, reference.width, reference.height, name + "_rendered");
}

// A user's click: the pointer comes to the point a moment before the
// button goes down, and stays until the server has let the button go up (a
// window manager may hold the pointer a moment at a press, openbox to give
// the focus: a pointer moved meanwhile takes the release with it).
void ClickInTheWizard(X11TestHost& display, Window wizard, int32_t x, int32_t y)
{
    display.MovePointer(wizard, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display.PressButton(1);
    X11TestHost::WaitFor([&] {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned held = 0;
        XQueryPointer(display.GetDisplay(), wizard, &root, &child, &rootX, &rootY, &windowX, &windowY, &held);
        return (held & Button1Mask) == 0;
    });
}

// The user leaves the wizard the case's way: Finish after each page showed
// whole and "Next" took the user on; every other way from the first page.
void LeaveTheWizard(X11TestHost& display, Window wizard, const WizardReference& reference, WizardEnd end,
                    const std::string& name)
{
    int32_t x = 0, y = 0;
    switch (end) {
    case WizardEnd::CloseButton:
        ExpectShowsTheReference(display, wizard, reference.pages[0], name + "_page0");
        ClickInTheWizard(display, wizard, reference.closeX, reference.closeY);
        break;
    case WizardEnd::WindowManager:
        ExpectShowsTheReference(display, wizard, reference.pages[0], name + "_page0");
        display.SendClose(wizard);
        break;
    case WizardEnd::Escape:
        // Where the keyboard is now: a look at the pixels takes it away.
        display.PressKey(XK_Escape);
        break;
    case WizardEnd::Cancel:
        ExpectShowsTheReference(display, wizard, reference.pages[0], name + "_page0");
        ASSERT_TRUE(reference.pages[0].Centre("Cancel", x, y));
        ClickInTheWizard(display, wizard, x, y);
        break;
    case WizardEnd::Finish:
        for (size_t page = 0; page < reference.pages.size(); ++page) {
            ExpectShowsTheReference(display, wizard, reference.pages[page], name + "_page" + std::to_string(page));
            ASSERT_TRUE(reference.pages[page].Centre("Next", x, y)) << page;
            ClickInTheWizard(display, wizard, x, y);
        }
        break;
    }
}

// Where the wizard's end put the settings: Finish in the shared file and
// the product's own, the same record of the style the first start showed;
// every other end in the product's own only.
void ExpectTheSettingsTheEndChose(WizardEnd end, const std::string& style)
{
    const std::filesystem::path own = gui_test::ProductStyleSettingsPath(Module::kName);
    const std::filesystem::path shared = gui_test::SharedStyleSettingsPath();
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return std::filesystem::exists(own); })) << own;
    const std::string written = FirstStartFileText(own);
    EXPECT_NE(written.find("<StyleConfiguration"), std::string::npos) << written;
    EXPECT_NE(written.find("EditorMode=\"Buttons\""), std::string::npos) << written;
    if (end != WizardEnd::Finish) {
        EXPECT_FALSE(std::filesystem::exists(shared)) << shared;
        return;
    }
    EXPECT_NE(written.find("Style=\"" + style + "\""), std::string::npos) << written;
    ASSERT_TRUE(std::filesystem::exists(shared)) << shared;
    EXPECT_EQ(FirstStartFileText(shared), written);
}

// The first start: the wizard comes once the host shows its window, and not
// for the second editor.
void RunTheFirstStart()
{
    const FirstStartCase& c = *gFirstStartCase;
    ModalWatchdog watchdog(std::chrono::seconds(120));
    std::optional<X11TestHost> opened;
    X11TestHost::OpenRetrying(opened);
    ASSERT_NE(opened->GetDisplay(), nullptr);
    X11TestHost& display = *opened;
    ASSERT_FALSE(std::filesystem::exists(gui_test::SharedStyleSettingsPath()));
    ASSERT_FALSE(std::filesystem::exists(gui_test::ProductStyleSettingsPath(Module::kName)));
    Display* d = display.GetDisplay();
    const WizardReference reference =
        RenderTheWizardHeadless(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
    ASSERT_EQ(reference.failure, "");
    ASSERT_FALSE(reference.pages.empty());
    if (c.style) {
        EXPECT_EQ(reference.style, c.style) << "the screen's size chose another style";
    }
    const std::string name = std::string("first_start_") + reference.style + "_" +
                             (c.format == FirstStartFormat::Vst2 ? "vst2" : "vst3");

    std::unique_ptr<FirstStartHost> host = MakeFirstStartHost(c.format);
    int width = 0, height = 0;
    ASSERT_TRUE(host->MakeEditor(width, height));
    const Window parent = display.MakeParent(width, height, 0, 0, false);
    // While the host makes its window, the plug-in's own thread runs a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        ModalHostIdle idle([&] { host->Open(parent); }, [&] { host->Idle(); });
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return idle.HasOpened(); }, {}, std::chrono::seconds(10)))
            << "the host's call that opens the editor did not return";
        // Several idles of the host pass while the user does not see the editor.
        const int64_t hidden = ModalHostIdle::Now();
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return idle.ReturnedSince(hidden); }, {}, std::chrono::seconds(10)));
        X11TestHost::WaitFor([] { return false; }, {}, std::chrono::milliseconds(300));
        EXPECT_EQ(display.FindShownNamed(kWizardName), 0u) << "the wizard showed before the host showed its window";

        display.MapParent(parent);
        Window wizard = 0;
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return (wizard = display.FindShownNamed(kWizardName)) != 0; }, {},
                                         std::chrono::seconds(20)))
            << "no wizard came";
        EXPECT_EQ(display.TransientFor(wizard), parent) << "not transient for the host's window";
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Focus() == wizard; })) << "the keyboard is elsewhere";
        EXPECT_GT(display.StackingPlace(wizard), display.StackingPlace(parent)) << "below the host's window";
        const int64_t asked = ModalHostIdle::Now();
        LeaveTheWizard(display, wizard, reference, c.end, name);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return !display.Show(wizard).viewable && idle.ReturnedSince(asked); }))
            << "the wizard did not end and give the host its idle back";
        // A run that failed ends here, so that the host's idle returns.
        if (display.Show(wizard).viewable)
            display.SendClose(wizard);
    }
    ExpectTheSettingsTheEndChose(c.end, reference.style);

    // A second editor of the process.
    ExpectNoWizardOverANewEditor(display, *host);
    host->CloseAll();
}

// A second start on the home the first left: its first editor shows no
// wizard, and the shared file is as the first start left it.
void RunTheSecondStart()
{
    const FirstStartCase& c = *gFirstStartCase;
    ModalWatchdog watchdog(std::chrono::seconds(60));
    std::optional<X11TestHost> opened;
    X11TestHost::OpenRetrying(opened);
    ASSERT_NE(opened->GetDisplay(), nullptr);
    X11TestHost& display = *opened;
    ASSERT_TRUE(std::filesystem::exists(gui_test::ProductStyleSettingsPath(Module::kName)));
    std::unique_ptr<FirstStartHost> host = MakeFirstStartHost(c.format);
    ExpectNoWizardOverANewEditor(display, *host);
    host->CloseAll();
    EXPECT_EQ(std::filesystem::exists(gui_test::SharedStyleSettingsPath()), c.end == WizardEnd::Finish);
}

// The home both starts share: made by the test's process and found by the
// runs' processes, which run the test's body again.
class FirstStartHome {
public:
    FirstStartHome()
    {
        if (std::getenv(kFirstStartHomeSwitch))
            return;
        fHome.emplace();
        fSwitch.emplace(kFirstStartHomeSwitch, "1");
    }

private:
    std::optional<gui_test::TemporaryHome> fHome;
    std::optional<ScopedEnvironment> fSwitch;
};

class FirstRunWizardInHost : public ::testing::TestWithParam<FirstStartCase> {};

TEST_P(FirstRunWizardInHost, ComesOnceOverTheShownEditorAndItsEndDecidesWhereTheSettingsGo)
{
    const FirstStartCase& c = GetParam();
    if (const std::string unavailable = ModalHostUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    std::optional<ModalOpenboxDisplay> openbox;
    if (c.openboxWidth > 0) {
        openbox.emplace(kFirstStartManagedSwitch, c.openboxWidth, c.openboxHeight);
        ASSERT_EQ(openbox->GetFailure(), "");
        if (!openbox->IsRunning())
            GTEST_SKIP() << "no openbox or no Xvfb";
    }
    const FirstStartHome home;
    gFirstStartCase = &c;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAloneAndExit(&RunTheFirstStart), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAloneAndExit(&RunTheSecondStart), testing::ExitedWithCode(0), "");
}

std::string FirstStartCaseName(const ::testing::TestParamInfo<FirstStartCase>& info)
{
    return "Case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(FirstStarts, FirstRunWizardInHost, ::testing::ValuesIn(kFirstStartCases),
                         FirstStartCaseName);

}  // namespace
