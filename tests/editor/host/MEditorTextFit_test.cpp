// The product's editor as a user first meets it, opened through the VST 2
// adapter on the headless window system at its default size, in each
// shipped style, on a large screen and on an 800x600 one with a stored
// preset, and with a word list too on 800x600 and 1024x768: the editor and
// every window it opens (preset window, settings, channel-mode and contact
// menus, style configuration, every page of the style wizard and each
// editor mode chosen on its page, GPU settings,
// the Group and Algorithm drop-downs, surround settings, morph, the help
// windows, whose rich text is also judged as the font's smoothing paints
// it) are painted whole under the text-fit
// recorder, the preset window's rows, and on the large screen the menus'
// and drop-downs' rows, with the pointer over each row in turn, and the
// editor with a text button and a caption button held down. No text is
// cut, clipped or too faint against the ground painted under it, no window
// and no shown control is smaller than its minimal size (the window system
// squeezes a window that needs more than the screen) and no control
// reaches outside its parent. Each window's first paint, as the window
// system and the window manager's next flush made it, equals a paint of the
// whole window. The pictures of the editor, the preset window, the surround
// settings, the settings menu with its first row hovered and the Algorithm
// drop-down with its current step hovered are kept for each style.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MAudioPluginContactMenu.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MPluginPresets.h"
#include "editor/MPluginSettingsWindow.h"
#include "editor/MSettingsMenu.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "graphics/MTextFit.h"
#include "gui/MLayoutCheck.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystemOffscreen.h"
#include "graphics/MBitmap.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MScroller.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/controls/MSelector.h"
#include "gui/lists/MMenu.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MStyleWizard.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/lists/MMenuItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/ui/MPresetListBox.h"
#include "presets/ui/MPresetTreeControl.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/editor/host/HeadlessEditor.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/gui/ModalScript.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/TestWindows.h"

using namespace Vst2;
using namespace headless_editor;

namespace {

// The level labels of the analysis graph are the graph's own axis, laid
// out by the graph's code, not by the editor's layout.
bool IsGraphLevelLabel(const MTextFitFinding& finding)
{
    const std::string owner = ToUTF8(finding.owner), text = ToUTF8(finding.text);
    const auto endsWith = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith(owner, "/Graph") && endsWith(text, " dB");
}

// Where a picture of a window differs from one of the window painted whole;
// empty when they are the same.
std::string PaintDifference(const char* what, const MBitmap& picture, const MBitmap& whole)
{
    if (picture.GetSize() != whole.GetSize())
        return std::string(what) + " differs in size from a paint of the whole window\n";
    // Compared as a block first: pixel by pixel only where they differ.
    const size_t bytes = size_t(whole.GetWidth()) * size_t(whole.GetHeight()) * sizeof(uint32_t);
    if (std::memcmp(picture.GetPixels(), whole.GetPixels(), bytes) == 0)
        return {};
    const int32_t differing = gui_test::CountDifferingPixels(picture, whole, 0);
    MRectT<int> box{whole.GetWidth(), whole.GetHeight(), -1, -1};
    for (int32_t y = 0; y < whole.GetHeight(); ++y)
        for (int32_t x = 0; x < whole.GetWidth(); ++x)
            if (picture.GetRow(y)[x] != whole.GetRow(y)[x])
                box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
    return std::string(what) + " differs from a paint of the whole window in " + std::to_string(differing) +
           " pixels within " + std::to_string(box.x1) + "," + std::to_string(box.y1) + "," + std::to_string(box.x2) +
           "," + std::to_string(box.y2) + "\n";
}

// The window repainted in four quarters, one after the other, as the
// window manager's flushes repaint what controls marked dirty: each quarter
// is painted as a paint of the whole window paints it, whatever it cuts
// (a centred caption, a control across the middle).
MBitmap PaintInQuarters(MControl& window)
{
    MWindowSystem& system = *window.GetWindowSystem();
    const MVector2DT<int> size = window.GetCurrentSize();
    MBitmap picture;
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column) {
            window.InvalidateRect({column * size.x / 2, row * size.y / 2, (column + 1) * size.x / 2 - 1,
                                   (row + 1) * size.y / 2 - 1});
            window.FlushDirtyRegion();
            system.GetScreenShot(&window, picture);
        }
    return picture;
}

// What checking a window found, one line each: its first paint, or a
// repaint in quarters where asked, unlike a paint of the whole window, texts
// cut or clipped when painted whole, the window or a control below its
// minimal size, a control outside its parent; empty when all fits. The
// first paint is what the window system painted of its own accord for the
// window's first picture and for the window manager's next flush of what
// was marked dirty meanwhile; firstPaint receives it.
std::string WindowFindings(MControl& window, bool repaintInQuarters, MBitmap* firstPaint = nullptr,
                           bool judgeAsPainted = false)
{
    MWindowSystem& system = *window.GetWindowSystem();
    MBitmap first, whole;
    system.GetScreenShot(&window, first);
    window.FlushDirtyRegion();
    system.GetScreenShot(&window, first);
    const MBitmap inQuarters = repaintInQuarters ? PaintInQuarters(window) : MBitmap();
    std::string found;
    {
        MTextFitRecorder recorder;
        recorder.SetJudgeAsPainted(judgeAsPainted);
        PaintWholeWindow(window);
        for (const MTextFitFinding& finding : recorder.GetFindings())
            if (!IsGraphLevelLabel(finding))
                found += ToUTF8(DescribeTextFitFinding(finding)) + "\n";
    }
    system.GetScreenShot(&window, whole);
    found += PaintDifference("its first paint", first, whole);
    if (repaintInQuarters)
        found += PaintDifference("a repaint in quarters", inQuarters, whole);
    if (firstPaint)
        *firstPaint = first;
    return found + ToUTF8(DescribeLayoutFindings(CheckWindowLayout(window)));
}

struct FitCase {
    const char* style;
    int32_t screenWidth, screenHeight;
    // A preset stored before the editor opens: the preset window then shows
    // the controls of named presets (rename, favourites, search, information).
    bool presets;
    // A word list in the data folder: the preset window adds its random
    // name, import-all, authors and sort buttons.
    bool wordList = false;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.style << " on " << c.screenWidth << "x" << c.screenHeight << (c.presets ? " with a preset" : "")
         << (c.wordList ? " and a word list" : "");
}

std::string FitCaseName(const ::testing::TestParamInfo<FitCase>& info)
{
    const FitCase& c = info.param;
    return std::string(c.style) + "_" + std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) +
           (c.presets ? "_presets" : "") + (c.wordList ? "_wordlist" : "");
}

class EditorTextFit : public ::testing::TestWithParam<FitCase> {
protected:
    void SetUp() override
    {
        // A screen the style set would give "Default", and the style asked
        // for in the user's style settings, as a user who chose it has them.
        host.Start(GetParam().screenWidth, GetParam().screenHeight, GetParam().style);
        plugin = host.plugin;
        if (GetParam().wordList) {
            const std::filesystem::path words(ToUTF8(Companion().GetPresets().GetManager().GetWordListPath()));
            std::filesystem::create_directories(words.parent_path());
            std::ofstream(words) << "amber\nbright\ncalm\n";
        }
        if (GetParam().presets) {
            ASSERT_TRUE(Companion().GetPresets().AddPreset("Stored"));
        }
        host.OpenEditor();
    }
    void TearDown() override
    {
        presettest::ClosePresetWindows();
        host.Close();
    }

    MControl& Root() const { return host.Root(); }
    MVantrelEditorCompanion& Companion() const { return host.Companion(); }
    MEditorToolbar& Toolbar() const
    {
        return *dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetMainEditor()->GetToolbar();
    }
    MControl* CaptionControl(const char* name) const
    {
        MCaptionButton* button = presettest::CaptionButtonNamed(Root(), name);
        return button ? Root().GetStyle()->GetCaptionButtonControl(button) : nullptr;
    }
    // The middle of a row of a list or a menu, in its own coordinates.
    template <class List>
    static MVector2DT<int> RowMiddle(List& list, int32_t index)
    {
        const MRectT<int> row = list.GetItemRect(index);
        return {(row.x1 + row.x2) / 2, (row.y1 + row.y2) / 2};
    }
    // The pointer over a row of a menu, and the window manager's next flush
    // of what the move marked dirty: the screen shows the row hovered.
    static void HoverRow(MMenu& menu, int32_t index)
    {
        Pointer(&menu, RowMiddle(menu, index), {OffscreenInput::Move});
        menu.GetWindow()->FlushDirtyRegion();
    }
    // The control's window painted whole with the pointer at each point of
    // the control in turn, as a user moves over its rows; each finding once.
    static std::string FindingsWhileHovering(MControl& control, const std::vector<MVector2DT<int>>& points)
    {
        std::string found;
        for (const MVector2DT<int> point : points) {
            Pointer(&control, point, {OffscreenInput::Move});
            std::istringstream lines(WindowFindings(*control.GetWindow(), false));
            for (std::string line; std::getline(lines, line);)
                if (found.find(line + "\n") == std::string::npos)
                    found += line + "\n";
        }
        return found;
    }
    template <class List>
    static std::string HoveredRowsFindings(List& list)
    {
        std::vector<MVector2DT<int>> points;
        for (int32_t i = 0; i < list.GetItemCount(); ++i)
            points.push_back(RowMiddle(list, i));
        return FindingsWhileHovering(list, points);
    }
    static std::string HoveredRowsFindings(MPresetTreeControl& tree)
    {
        std::vector<MVector2DT<int>> points;
        const MRectT<int>& client = tree.GetClientRect();
        const int32_t height = tree.GetItemHeight();
        for (int32_t y = client.y1 + height / 2; y <= client.y2 && tree.GetItemAtY(y); y += height)
            points.push_back({(client.x1 + client.x2) / 2, y});
        return FindingsWhileHovering(tree, points);
    }
    // A kept picture: "what_style", with the screen's size and "_presets"
    // between them in the case with a stored preset; with a word list
    // "_wordlist" instead of the size, one picture on every screen: the
    // window needs no more room than the smallest gives.
    static void ExpectKept(const MBitmap& picture, const char* what)
    {
        const FitCase& c = GetParam();
        const std::string screen =
            c.wordList ? std::string("_wordlist")
            : c.presets ? "_" + std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) + "_presets"
                        : std::string();
        gui_test::ExpectMatchesGolden(picture, what + screen + "_" + c.style);
    }
    static void ExpectPicture(MControl& window, const char* what)
    {
        MBitmap shot;
        ASSERT_TRUE(window.GetWindowSystem()->GetScreenShot(&window, shot)) << what;
        ExpectKept(shot, what);
    }
    static std::string Case() { return ::testing::PrintToString(GetParam()); }
    // What does not depend on the screen (painting in parts, a menu's or a
    // drop-down's rows under the pointer) is checked on the large one alone.
    static bool OnTheLargeScreen() { return !GetParam().presets; }
    // The checks of a window.
    static std::string Findings(MControl& window, MBitmap* firstPaint = nullptr, bool judgeAsPainted = false)
    {
        return WindowFindings(window, OnTheLargeScreen(), firstPaint, judgeAsPainted);
    }
    // The rows of a menu or a drop-down under the pointer in turn, on the
    // large screen; empty on the other.
    static std::string HoveredMenuRowsFindings(MMenu& menu)
    {
        return OnTheLargeScreen() ? HoveredRowsFindings(menu) : std::string();
    }
    // The style wizard's page of the editor modes.
    static constexpr int32_t kEditorModePage = 3;
    // Each editor mode chosen as a user chooses it: the wheel over the page
    // until its description shows whole, then a click on it; the wizard
    // painted whole with that description on the chosen band, its red words
    // included. Each finding once.
    static std::string ChosenEditorModesFindings(MStyleWizard& wizard)
    {
        MSelector* modes = wizard.GetEditorModeSelector();
        auto* page = dynamic_cast<MScroller*>(Find(wizard, "EditorModes"));
        if (!modes || !page)
            return "no editor modes to choose\n";
        std::string found;
        for (int32_t mode = 0; mode < modes->GetItemCount(); ++mode) {
            MRectT<int> item = modes->GetItemRect(mode);
            for (int32_t turn = 0; turn < 100; ++turn) {
                item = modes->GetItemRect(mode);
                const int32_t top = modes->GetOrigin().y + item.y1, bottom = modes->GetOrigin().y + item.y2;
                const MRectT<int>& view = page->GetClientRect();
                const int32_t lines = top < page->GetOrigin().y + view.y1      ? 1
                                      : bottom > page->GetOrigin().y + view.y2 ? -1
                                                                               : 0;
                if (lines == 0)
                    break;
                OffscreenInput wheel;
                wheel.kind = OffscreenInput::Wheel;
                wheel.wheel = lines;
                const MRectT<int> frame = wizard.GetWindowSystem()->GetFrame(&wizard);
                wheel.x = frame.x1 + page->GetOrigin().x + view.x1 + 10;
                wheel.y = frame.y1 + page->GetOrigin().y + view.y1 + 10;
                Deliver(wizard, {wheel});
            }
            Pointer(modes, RowMiddle(*modes, mode), {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release});
            if (modes->GetSelection() != mode)
                found += "a click did not choose editor mode " + std::to_string(mode) + "\n";
            std::istringstream lines(Findings(wizard));
            for (std::string line; std::getline(lines, line);)
                if (found.find(line + "\n") == std::string::npos)
                    found += line + "\n";
        }
        return found;
    }
    // The newest window of the window manager.
    static MControl* NewestWindow()
    {
        const MPointerList<MControl>& windows = MWindows::Get()->GetWindows();
        return windows.GetCount() > 0 ? windows[windows.GetCount() - 1] : nullptr;
    }
    // The modal window the action opens, checked while it runs, then closed;
    // firstPaint receives its first picture.
    void ExpectModalWindowFits(const char* what, const std::function<void()>& open, MBitmap* firstPaint = nullptr,
                               bool judgeAsPainted = false)
    {
        std::string found = "no window opened";
        MControl* before = NewestWindow();
        gui_test::DuringModalRun script([&] {
            MControl* window = NewestWindow();
            if (window == nullptr || window == before)
                return;
            found = Findings(*window, firstPaint, judgeAsPainted);
            window->Close(0);
        });
        open();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(found, "") << Case() << ", " << what;
    }

    gui_test::TemporaryHome home;
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    headless_editor::EditorHost host;
    MVantrelAudioEffectPlugin* plugin = nullptr;
};

TEST_P(EditorTextFit, TheEditorAndEveryWindowItOpensShowTheirTextsWhole)
{
    auto* style = dynamic_cast<MTexturedStyle*>(Root().GetStyle());
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(ToUTF8(style->GetStyleName()), GetParam().style);
    EXPECT_EQ(Findings(Root()), "") << Case() << ", the editor";
    // The editor, the surround settings and the hovered menu and drop-down
    // are kept from the large screen only; the preset window, which needs
    // the most room, from both screens.
    if (OnTheLargeScreen())
        ExpectPicture(*Root().GetWindow(), "editor");

    // A text button and a caption button held down, their text on the
    // pressed ground, then let go off them: on the large screen and without
    // the repaint in quarters, which the state does not change.
    for (const char* id : {"GroupBypass", "PresetsButton"}) {
        if (!OnTheLargeScreen())
            break;
        MControl* button = std::string(id) == "GroupBypass" ? Find(Root(), id) : CaptionControl(id);
        ASSERT_NE(button, nullptr) << id;
        const MVector2DT<int> size = button->GetCurrentSize();
        Pointer(button, {size.x / 2, size.y / 2}, {OffscreenInput::Move, OffscreenInput::Press});
        ASSERT_NE(button->GetPaintState() & 8, 0) << id << " does not paint pressed";
        EXPECT_EQ(WindowFindings(Root(), false), "") << Case() << ", " << id << " pressed";
        Pointer(button, {size.x / 2, size.y + 40}, {OffscreenInput::Move, OffscreenInput::Release});
        EXPECT_EQ(button->GetPaintState() & 8, 0) << id;
    }

    // The caption's presets button: the plug-in's preset window.
    ClickOn(CaptionControl("PresetsButton"));
    const std::vector<MPresetWindow*> presetWindows = presettest::OpenPresetWindows();
    ASSERT_EQ(presetWindows.size(), 1u);
    EXPECT_EQ(presettest::FindControlById<MButton>(*presetWindows[0], "replace") != nullptr &&
                  presettest::FindControlById<MEdit>(*presetWindows[0], "Search") != nullptr,
              GetParam().presets)
        << Case() << ": the named presets' controls";
    EXPECT_EQ(Findings(*presetWindows[0]), "") << Case() << ", the preset window";
    ExpectPicture(*presetWindows[0], "preset_window");
    EXPECT_EQ(HoveredRowsFindings(*presetWindows[0]->GetTree()) + HoveredRowsFindings(*presetWindows[0]->GetList()), "")
        << Case() << ", the preset window's rows";
    presettest::ClosePresetWindows();
    // A word list changes the preset window alone.
    if (GetParam().wordList)
        return;

    // The settings and contact menus, the pointer over each row, and the
    // settings window.
    MSettingsMenu& settings = Companion().GetSettingsMenu();
    ClickOn(CaptionControl("settings"));
    ASSERT_NE(settings.GetMenu(), nullptr);
    EXPECT_EQ(Findings(*settings.GetMenu()), "") << Case() << ", the settings menu";
    EXPECT_EQ(HoveredMenuRowsFindings(*settings.GetMenu()), "") << Case() << ", the settings menu's rows";
    if (OnTheLargeScreen()) {
        HoverRow(*settings.GetMenu(), 0);
        ExpectPicture(*settings.GetMenu(), "settings_menu_hovered");
    }
    settings.GetMenu()->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
    ClickOn(CaptionControl("settingsinfo"));
    MMenu* contact = Companion().GetContactMenu().GetMenu();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(Findings(*contact), "") << Case() << ", the contact menu";
    EXPECT_EQ(HoveredMenuRowsFindings(*contact), "") << Case() << ", the contact menu's rows";
    contact->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
    settings.OnSettingsMenu(MSettingsMenu::kSettings);
    ASSERT_NE(settings.GetSettingsWindow(), nullptr);
    EXPECT_EQ(Findings(*settings.GetSettingsWindow()), "") << Case() << ", the settings window";
    settings.GetSettingsWindow()->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    settings.OnSettingsMenu(MSettingsMenu::kStyle);
    ASSERT_NE(settings.GetStyleWindow(), nullptr);
    EXPECT_EQ(Findings(*settings.GetStyleWindow()), "") << Case() << ", the style configuration";
    settings.GetStyleWindow()->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    // The style wizard, each of its pages as its "Next" button shows it, on
    // the small screen: it needs as much room on every screen.
    if (!OnTheLargeScreen()) {
        std::string found = "no wizard opened";
        gui_test::DuringModalRun script([&] {
            auto* wizard = dynamic_cast<MStyleWizard*>(NewestWindow());
            if (!wizard)
                return;
            found.clear();
            for (int32_t page = 0; page < wizard->GetPageCount(); ++page) {
                if (page > 0)
                    ClickOn(wizard->GetNextButton());
                std::string findings = Findings(*wizard);
                if (page == kEditorModePage)
                    findings += ChosenEditorModesFindings(*wizard);
                std::istringstream lines(findings);
                for (std::string line; std::getline(lines, line);)
                    found += "page " + std::to_string(page) + ": " + line + "\n";
            }
            wizard->Close(0);
        });
        settings.OnSettingsMenu(MSettingsMenu::kStyleWizard);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(found, "") << Case() << ", the style wizard";
        EXPECT_EQ(ToUTF8(dynamic_cast<MTexturedStyle*>(Root().GetStyle())->GetStyleName()), GetParam().style);
    }
    ExpectModalWindowFits("the GPU settings", [&] { settings.OnSettingsMenu(MSettingsMenu::kGPUSettings); });

    // The channel-mode button's menu with surround support on, the pointer
    // over each row, and the window its "Surround settings" item opens.
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
    ClickOn(Toolbar().GetChannelModeButton());
    MMenu* modes = Toolbar().GetChannelModeMenu();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(Findings(*modes), "") << Case() << ", the channel-mode menu";
    EXPECT_EQ(HoveredMenuRowsFindings(*modes), "") << Case() << ", the channel-mode menu's rows";
    int32_t surroundItem = -1;
    for (int32_t i = 0; i < modes->GetItemCount(); ++i)
        if (MSTML* row = GetContentSTML(modes->GetItem(i)->GetContent()))
            if (ToUTF8(DumpSTML(*row)).find("Surround settings") != std::string::npos)
                surroundItem = i;
    ASSERT_GE(surroundItem, 0);
    MBitmap surround;
    ExpectModalWindowFits("the surround settings", [&] { ChooseMenuItem(*modes, surroundItem); }, &surround);
    if (OnTheLargeScreen())
        ExpectKept(surround, "surround_settings");

    // The drop-downs of Group and Algorithm, the current step marked.
    for (const char* id : {"Group", "Algorithm"}) {
        ClickOn(Find(Root(), id));
        auto* dropDown = dynamic_cast<MMenu*>(NewestWindow());
        ASSERT_NE(dropDown, nullptr) << id;
        EXPECT_EQ(Findings(*dropDown), "") << Case() << ", the drop-down of " << id;
        EXPECT_EQ(HoveredMenuRowsFindings(*dropDown), "") << Case() << ", the rows of the drop-down of " << id;
        if (std::string(id) == "Algorithm" && OnTheLargeScreen()) {
            // "Standard with phase", the current step.
            HoverRow(*dropDown, 1);
            ExpectPicture(*dropDown, "algorithm_dropdown_hovered");
        }
        dropDown->Close(-1);
        MGetGlobalEventProcessor()->ProcessEvents();
    }

    // Morph, and the help of the analyse button.
    ExpectModalWindowFits("the morph window", [&] { ClickOn(Find(Root(), "Morph")); });
    // The help windows' rich text judged as the font's smoothing paints it:
    // the words the help marks green, its red names, and the hint about F1
    // that a window's help ends its parts' list with.
    ExpectModalWindowFits("a help popup", [&] { Root().ShowHelpPopup(1, Find(Root(), "Analyse")); }, nullptr, true);
    ExpectModalWindowFits("the help of Algorithm", [&] { Root().ShowHelpPopup(0, Find(Root(), "Algorithm")); },
                          nullptr, true);
    ExpectModalWindowFits("the editor's help", [&] { ClickOn(StyleCaptionControl(Root(), "Help")); }, nullptr,
                          true);
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, EditorTextFit,
                         ::testing::Values(FitCase{"Default", 1280, 1024, false},
                                           FitCase{"Minimalistic", 1280, 1024, false},
                                           FitCase{"Default", 800, 600, true},
                                           FitCase{"Minimalistic", 800, 600, true},
                                           FitCase{"Default", 800, 600, true, true},
                                           FitCase{"Minimalistic", 800, 600, true, true},
                                           FitCase{"Default", 1024, 768, true, true},
                                           FitCase{"Minimalistic", 1024, 768, true, true}),
                         FitCaseName);

}  // namespace

namespace {

// A small screen without style settings of the user's: the editor's first
// opening retreats to fit it, to the compact style the style set picks for
// such screens; there the editor is no wider or taller than the screen
// allows (the window system would squeeze it below its minimal size, over
// the caption's title) and every text shows whole.
class EditorOnASmallScreenHeadless : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EditorOnASmallScreenHeadless, TheRetreatedEditorFitsWhole)
{
    const auto [screenWidth, screenHeight] = GetParam();
    gui_test::TemporaryHome home;
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    EditorHost host;
    host.Start(screenWidth, screenHeight, nullptr);
    ERect* rect = nullptr;
    host.OpenEditor(&rect);
    ASSERT_NE(rect, nullptr);
    MControl& root = host.Root();
    EXPECT_EQ(ToUTF8(dynamic_cast<MTexturedStyle*>(root.GetStyle())->GetStyleName()), "Minimalistic");
    const MVector2DT<int> size = root.GetCurrentSize(), minimal = root.GetMinimalSize();
    EXPECT_LE(minimal.x, screenWidth) << "the editor needs more than the screen's width";
    EXPECT_GE(size.x, minimal.x) << "the editor is squeezed below its minimal width";
    EXPECT_GE(size.y, minimal.y) << "the editor is squeezed below its minimal height";
    EXPECT_EQ(rect->right - rect->left, size.x) << "the host was told another width";
    EXPECT_EQ(WindowFindings(root, false), "") << screenWidth << "x" << screenHeight;
    host.Close();
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, EditorOnASmallScreenHeadless,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768)));

}  // namespace
