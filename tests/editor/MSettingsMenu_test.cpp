// The settings menu over the product's editor: its items in order, the
// keyboard-input switch written to "GPU.xml" (and its write failure shown as
// such), the editor modes, the random style and the choices that do nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MRandom.h"
#include "editor/MEditorWindow.h"
#include "editor/MPluginSettingsWindow.h"
#include "editor/MPluginDialogs.h"
#include "editor/MSettingsMenu.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MConfigurationFile.h"
#include "io/MXMLItem.h"
#include "io/MZLibStream.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginUserInterface.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Records each message as a prefixed line instead of showing it, and answers every question with
// no.
class SettingsMenuProbe : public MSettingsMenu {
public:
    using MSettingsMenu::MSettingsMenu;
    void ShowInformation(const MString& text) override { shown.push_back("info: " + ToUTF8(text)); }
    void ShowError(const MString& text) override { shown.push_back("error: " + ToUTF8(text)); }
    bool Ask(const MString& question, bool) override
    {
        shown.push_back("ask: " + ToUTF8(question));
        // A no here is what makes the reset choice in ResetAnsweredNoLeavesEverything leave the
        // style file and the editor alone.
        return false;
    }
    std::vector<std::string> shown;
};

class SettingsMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = editor_test::MakePreparedKestrune();
        ASSERT_TRUE(plugin->CreateEditor());
        window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        menu = std::make_unique<SettingsMenuProbe>(*plugin, &window->GetRoot());
        // The keyboard switch and the editor mode are process-wide, so they are saved here and put
        // back in TearDown.
        keyboardBefore = gui.windows.IsPluginKeyboardInputEnabled();
        modeBefore = MWindows::GetEditorMode();
    }
    void TearDown() override
    {
        gui.windows.SetPluginKeyboardInputEnabled(keyboardBefore);
        MWindows::SetEditorMode(modeBefore);
        // The menu was given the editor's root control, so it is destroyed before the editor is.
        menu.reset();
        if (plugin)
            plugin->DestroyEditor();
    }
    std::string FileText(const MString& path) const
    {
        std::ifstream file(ToUTF8(path), std::ios::binary);
        return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<none>");
    }

    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    MEditorWindow* window = nullptr;
    std::unique_ptr<SettingsMenuProbe> menu;
    bool keyboardBefore = true;
    int32_t modeBefore = 2;
};

TEST_F(SettingsMenuTest, ItemsInOrderWithFourSeparators)
{
    MMenu* built = menu->BuildMenu();
    ASSERT_NE(built, nullptr);
    const bool resizable = window->GetRoot().GetResizeMode() != 0;
    // An entry of -1 is a position whose id is not checked (four of them). When the editor cannot
    // be resized, the entry at index 3 (21) is missing from the menu.
    std::vector<int64_t> expected = {20, -1, 22, 21, 23, -1, 1, 3, 4, -1, 30, 31, 32, -1, 52, 50, 51};
    if (!resizable)
        expected.erase(expected.begin() + 3);
    ASSERT_EQ(built->GetItemCount(), int32_t(expected.size()));
    for (int32_t i = 0; i < built->GetItemCount(); ++i) {
        if (expected[size_t(i)] >= 0) {
            EXPECT_EQ(built->GetItem(i)->id, expected[size_t(i)]) << i;
        }
    }
    EXPECT_EQ(ToUTF8(built->GetItem(0)->GetItemId()), "20");
    // A new build replaces the menu.
    MMenu* second = menu->BuildMenu();
    EXPECT_EQ(menu->GetMenu(), second);
}

TEST_F(SettingsMenuTest, KeyboardInputTwiceTellsBothStatesAndGPUXmlHoldsTheLast)
{
    const MString path = gui.windows.GetGPUSettingsPath();
    menu->OnSettingsMenu(MSettingsMenu::kKeyboardInput);
    menu->OnSettingsMenu(MSettingsMenu::kKeyboardInput);
    const std::string enabled = "info: Keyboard input for plugin windows has been enabled, please restart the host.";
    const std::string disabled = "info: Keyboard input for plugin windows has been disabled, please restart the host.";
    // Two toggles from either starting state give one message for each state, in the order they
    // were reached, and end on the starting value.
    const std::vector<std::string> expected =
        keyboardBefore ? std::vector<std::string>{disabled, enabled} : std::vector<std::string>{enabled, disabled};
    EXPECT_EQ(menu->shown, expected);
    EXPECT_EQ(gui.windows.IsPluginKeyboardInputEnabled(), keyboardBefore);
    MXMLItem written;
    written.LoadFromFile(path);
    EXPECT_EQ(ToUTF8(written.GetAttribute(MString("EnablePluginKeyboardInput"), MString())),
              keyboardBefore ? "1" : "0");
}

TEST_F(SettingsMenuTest, AFailedGPUXmlWriteShowsItsErrorNotRestart)
{
    // A folder where "GPU.xml" should be: the file cannot be written.
    const std::string path = ToUTF8(gui.windows.GetGPUSettingsPath());
    std::filesystem::create_directories(path);
    menu->OnSettingsMenu(MSettingsMenu::kKeyboardInput);
    ASSERT_EQ(menu->shown.size(), 1u);
    // rfind from position 0 tests for the prefix: the only message is an error, and it must not
    // ask for a restart.
    EXPECT_EQ(menu->shown[0].rfind("error: ", 0), 0u) << menu->shown[0];
    EXPECT_EQ(menu->shown[0].find("restart"), std::string::npos) << menu->shown[0];
    EXPECT_EQ(gui.windows.IsPluginKeyboardInputEnabled(), keyboardBefore) << "nothing was stored: nothing changed";
    std::filesystem::remove_all(path);
}

// A "GPU.xml" its reader refuses is kept aside byte for byte when the
// keyboard-input switch is written; the switch goes into a fresh file and
// the menu tells of the kept one. The file was once written over, and the
// documentation switches it held were lost with it.
TEST_F(SettingsMenuTest, KeyboardInputKeepsARefusedGPUXmlAsideAndSaysSo)
{
    TakeKeptConfigurationFiles();
    const std::string path = ToUTF8(gui.windows.GetGPUSettingsPath());
    // The stray " = " where an attribute name should be makes the reader refuse the file.
    const std::string damaged = "<GPU Enable=\"1\" Doc=\"1\" GenerateScreenshots=\"1\" = EnablePluginKeyboardInput=\"1\"/>";
    std::ofstream(path, std::ios::binary) << damaged;
    menu->OnSettingsMenu(MSettingsMenu::kKeyboardInput);
    const std::string switched =
        keyboardBefore ? "info: Keyboard input for plugin windows has been disabled, please restart the host."
                       : "info: Keyboard input for plugin windows has been enabled, please restart the host.";
    EXPECT_EQ(menu->shown,
              (std::vector<std::string>{switched, "error: The configuration file \"" + path +
                                                      "\" could not be read and has been kept as \"" + path +
                                                      ".damaged-1\". Its settings are back to their defaults.\n"
                                                      "Invalid file contents. Special character found where "
                                                      "attribute expected."}));
    // The kept copy must match the damaged text byte for byte; the new file holds only the switch,
    // so the Doc attribute is missing from it.
    EXPECT_EQ(FileText(FromUTF8(path + ".damaged-1")), damaged);
    MXMLItem written;
    written.LoadFromFile(FromUTF8(path));
    EXPECT_EQ(ToUTF8(written.GetAttribute(MString("EnablePluginKeyboardInput"), MString())),
              keyboardBefore ? "0" : "1");
    EXPECT_FALSE(written.HasAttribute("Doc")) << "a fresh file";
}

// Settings whose text passes what default settings may unpack to (a slot of
// large settings) are refused with the writer's words when the user makes
// them the default, and the global configuration stays as it was. The menu
// once said they were set and wrote default settings that every new
// instance refused without a word.
TEST_F(SettingsMenuTest, DefaultSettingsPastTheCompressedBoundAreRefusedAndChangeNothing)
{
    const MString path = MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath();
    plugin->SetDefaultEditorSize(MEditorSize{900, 600});
    const std::string before = FileText(path);
    // The slot's text alone reaches kMaximumInflatedXML characters, so the whole settings document
    // goes past the bound.
    const std::string large(size_t(MZLibStream::kMaximumInflatedXML), 'v');
    plugin->GetSlot(5).SetAttribute("large", MString::From8Bit(large.data(), int32_t(large.size())));
    menu->OnSettingsMenu(MSettingsMenu::kDefaultSettings);
    EXPECT_EQ(menu->shown, std::vector<std::string>{"error: The document would be larger than 8 MB; it is not written."});
    // Refused before anything is written: the configuration file's text is unchanged.
    EXPECT_EQ(FileText(path), before);

    plugin->GetSlot(5).RemoveAttribute("large");
    menu->OnSettingsMenu(MSettingsMenu::kDefaultSettings);
    EXPECT_EQ(menu->shown.back(), "info: Default settings have successfuly been set.");
    // After a successful write, a newly created instance must load the default settings rather
    // than refuse them.
    EXPECT_EQ(editor_test::MakePreparedKestrune()->fDefaultSettingsLoaded, 1);
}

TEST_F(SettingsMenuTest, NoChoiceAndUnknownIdsDoNothing)
{
    const MString path = gui.windows.GetGPUSettingsPath();
    // None of these ids may show a message, change the editor mode or create the GPU settings
    // file.
    for (int64_t id : {int64_t(-1), int64_t(0), int64_t(2), int64_t(33), int64_t(53), int64_t(99)})
        menu->OnSettingsMenu(id);
    EXPECT_TRUE(menu->shown.empty());
    EXPECT_EQ(MWindows::GetEditorMode(), modeBefore);
    EXPECT_EQ(FileText(path), "<none>");
}

// What the benchmark shows, without boxes or real waits.
class SettingsMenuBenchmarkRecord final : public MPluginUserInterface {
public:
    // A progress window that neither reports nor cancels, so the benchmark runs without a real
    // window.
    struct Progress final : MPluginProgress {
        void SetProgress(double) override {}
        void CheckCancelled() override {}
    };
    void SetWaitCursor(bool) override {}
    std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin&, const MString&, double, double) override
    {
        return std::make_unique<Progress>();
    }
    // Counts sleeps instead of waiting, so the benchmark's pauses take no time.
    void Sleep(int32_t) override { ++sleeps; }
    void ShowInformation(MAudioPlugin&, const MString& markup, const MString&) override
    {
        information.push_back(ToUTF8(markup));
    }
    void ShowError(MAudioPlugin&, const MString& message) override { errors.push_back(ToUTF8(message)); }

    int sleeps = 0;
    std::vector<std::string> information, errors;
};

// "CPU benchmark" runs the plug-in's benchmark, which shows its figures.
TEST_F(SettingsMenuTest, CPUBenchmarkRunsThePluginsBenchmark)
{
    SettingsMenuBenchmarkRecord record;
    // Installed only around the call and removed at once, so no other test sees this record.
    MSetPluginUserInterface(&record);
    menu->OnSettingsMenu(MSettingsMenu::kBenchmark);
    MSetPluginUserInterface(nullptr);
    EXPECT_TRUE(record.errors.empty()) << record.errors[0];
    ASSERT_EQ(record.information.size(), 1u);
    EXPECT_NE(record.information[0].find("instances"), std::string::npos) << record.information[0];
    EXPECT_TRUE(menu->shown.empty());
}

TEST_F(SettingsMenuTest, DefaultSettingsAndEditorSizeGoIntoTheConfiguration)
{
    menu->OnSettingsMenu(MSettingsMenu::kDefaultSettings);
    menu->OnSettingsMenu(MSettingsMenu::kDefaultEditorSize);
    EXPECT_EQ(menu->shown, (std::vector<std::string>{"info: Default settings have successfuly been set.",
                                                     "info: Default editor size has successfuly been set."}));
    const std::string configuration = FileText(MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath());
    EXPECT_NE(configuration.find("DefaultSettings"), std::string::npos) << configuration;
    const MVector2DT<int> size = window->GetRoot().GetSize();
    EXPECT_NE(configuration.find(std::to_string(size.x) + "," + std::to_string(size.y)), std::string::npos)
        << configuration;
}

// The editor's normal size is stored, also while it is collapsed; read
// back, a size wider than the window manager's screen opens 32 pixels
// narrower than the screen.
TEST_F(SettingsMenuTest, DefaultEditorSizeIsTheNormalSizeAndOpensInsideTheScreen)
{
    MInstallPluginDialogs();
    const MRectT<int> screen = gui.system.GetCachedScreenRect(nullptr);
    // The screen's corners are inclusive, so the width is x2 - x1 + 1.
    const int32_t screenWidth = screen.x2 - screen.x1 + 1;
    ASSERT_GT(screenWidth, 100);
    struct Case {
        MVector2DT<int> size;
        bool collapsed;
        int32_t readWidth;
    };
    // A collapsed 640×480 editor still stores 640×480. A width 300 past the screen is stored as it
    // is but read back as the screen width minus 32.
    const Case cases[] = {{{640, 480}, true, 640}, {{screenWidth + 300, 500}, false, screenWidth - 32}};
    MControl& root = window->GetRoot();
    for (const Case& c : cases) {
        root.SetSize(c.size);
        if (c.collapsed) {
            root.SetCollapsedSize({c.size.x, 24});
            root.SetCollapsed(true);
        }
        menu->OnSettingsMenu(MSettingsMenu::kDefaultEditorSize);
        // Expanded again so that the next case starts from the normal, uncollapsed state.
        root.SetCollapsed(false);
        const std::string configuration =
            FileText(MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath());
        EXPECT_NE(configuration.find("\"" + std::to_string(c.size.x) + "," + std::to_string(c.size.y) + "\""),
                  std::string::npos)
            << configuration;
        const MEditorSize read = plugin->GetDefaultEditorSize();
        EXPECT_EQ(read.width, c.readWidth) << c.size.x;
        EXPECT_EQ(read.height, c.size.y) << c.size.x;
    }
    plugin->ResetDefaultEditorSize();
    // After a reset, no default size is stored, and the width reads back as 0.
    EXPECT_EQ(plugin->GetDefaultEditorSize().width, 0);
}

TEST_F(SettingsMenuTest, SettingsOpensThePluginSettingsWindowAndANewOneReplacesIt)
{
    menu->SetExchangeHost(MString("www.vantrel.example"));
    menu->OnSettingsMenu(MSettingsMenu::kSettings);
    MPluginSettingsWindow* first = menu->GetSettingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ToUTF8(first->GetId()), "PluginSettings");
    EXPECT_NE(first->GetBox("showconfirmations"), nullptr);
    menu->OnSettingsMenu(MSettingsMenu::kSettings);
    // A second choice of the same item still leaves a settings window open and shows no message.
    EXPECT_NE(menu->GetSettingsWindow(), nullptr);
    EXPECT_TRUE(menu->shown.empty());
}

TEST_F(SettingsMenuTest, ResetAnsweredNoLeavesEverything)
{
    const MString style = gui.windows.GetStyleSettingsPath(1);
    const std::string before = FileText(style);
    MEditorWindow* editor = window;
    menu->OnSettingsMenu(MSettingsMenu::kResetEditorSizeAndStyle);
    EXPECT_EQ(menu->shown,
              std::vector<std::string>{"ask: Are you sure you want to reset the default editor size and style?"});
    EXPECT_EQ(FileText(style), before);
    EXPECT_EQ(plugin->GetEditor(), editor);
}

TEST_F(SettingsMenuTest, EditorModeItemsAndRandomStyleWalkTheModes)
{
    // Mode 1 is the starting point for the walk; each random style then moves to the next mode.
    menu->OnSettingsMenu(MSettingsMenu::kEditorModeBase + 1);
    EXPECT_EQ(MWindows::GetEditorMode(), 1);
    const MString path = gui.windows.GetStyleSettingsPath(1);
    // From "Knobs": "Buttons", "Sliders", "Knobs".
    for (const char* mode : {"Buttons", "Sliders", "Knobs"}) {
        // The shared generator's seed is saved before each choice, so the expected colour scheme
        // can be computed from it.
        const uint32_t seed = MRandom::gSeed;
        menu->OnSettingsMenu(MSettingsMenu::kRandomStyle);
        MXMLItem written;
        written.LoadFromFile(path);
        EXPECT_EQ(ToUTF8(written.name), "RandomStyle");
        EXPECT_EQ(ToUTF8(written.GetAttribute(MString("EditorMode"), MString())), mode);
        EXPECT_EQ(ToUTF8(written.GetAttribute(MString("SetDefaultColors"), MString())), "1");
        // The shared generator: one step for the style when there are styles, one for the colours.
        const bool styled = written.FindAttribute("Style") != nullptr;
        // One step is taken for the style when a Style attribute was written, and one for the
        // colours; the scheme is bits 16 to 18 of that result, a value from 0 to 7.
        const uint32_t colours = styled ? MRandom::Step(MRandom::Step(seed)) : MRandom::Step(seed);
        EXPECT_EQ(written.GetAttribute(MString("ColorScheme"), MString("-1")).ToInteger(), int64_t((colours >> 16) & 7u));
        // The global seed must end where the colour step left it, so no extra random draw was
        // made.
        EXPECT_EQ(MRandom::gSeed, colours);
    }
    EXPECT_TRUE(menu->shown.empty()) << menu->shown[0];
}

}  // namespace
