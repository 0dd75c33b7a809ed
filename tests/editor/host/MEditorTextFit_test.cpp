// The product's editor as a user first meets it, opened through the VST 2
// adapter on the headless window system at its default size, in each
// shipped style: the editor and every window it opens (preset window,
// settings, channel-mode and contact menus, surround settings, morph, help)
// are painted whole under the text-fit recorder, and no text is cut,
// clipped or too faint against the ground painted under it, no shown
// control reaches outside its parent and none is smaller than its minimal
// size (caption panels, the arrows of Group and Algorithm). The editor's and
// the preset window's pictures are kept for each style.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MAudioPluginContactMenu.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MPluginSettingsWindow.h"
#include "editor/MSettingsMenu.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "graphics/MTextFit.h"
#include "gui/MLayoutCheck.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystemOffscreen.h"
#include "graphics/MBitmap.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/lists/MMenuItem.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/ui/MPresetListBox.h"
#include "presets/ui/MPresetTreeControl.h"
#include "presets/ui/MPresetWindow.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "product/KestruneProduct.h"
#include "tests/gui/ModalScript.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

using namespace Vst2;

namespace {

VstIntPtr FitHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetProductString) {
        std::strcpy(static_cast<char*>(ptr), "Fit host");
        return 1;
    }
    return 0;
}

VstIntPtr FitDispatch(AEffect* effect, VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
}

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

// What painting a window whole found, one line each: texts cut or clipped,
// controls outside their parent or below their minimal size; empty when all
// fits.
std::string WindowFindings(MControl& window)
{
    MTextFitRecorder recorder;
    PaintWholeWindow(window);
    std::string found;
    for (const MTextFitFinding& finding : recorder.GetFindings())
        if (!IsGraphLevelLabel(finding))
            found += ToUTF8(DescribeTextFitFinding(finding)) + "\n";
    return found + ToUTF8(DescribeLayoutFindings(CheckWindowLayout(window)));
}

class EditorTextFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        InstallKestrune();
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        adapter = new MAudioPluginVSTAdapter(&FitHostCallback, MPluginInstance::Create());
        effect = adapter->getAeffect();
        FitDispatch(effect, effOpen);
        plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
        ASSERT_NE(plugin, nullptr);
        // A screen the style set would give "Default", and the style asked
        // for in the user's style settings, as a user who chose it has them.
        ASSERT_TRUE(plugin->InitializeMWindows());
        auto* system = dynamic_cast<MWindowSystemOffscreen*>(MWindows::Get()->GetWindowSystem());
        ASSERT_NE(system, nullptr);
        const OffscreenRect whole{0, 0, 1279, 1023};
        system->GetDisplay().SetScreens({OffscreenScreen{whole, whole}});
        const std::filesystem::path settings(ToUTF8(MWindows::Get()->GetStyleSettingsPath(MWindows::kSettingsBySwitch)));
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << "<StyleConfiguration Style=\"" << GetParam() << "\"/>\n";
        MWindows::Get()->LoadStyle(nullptr);
        ERect* rect = nullptr;
        ASSERT_NE(FitDispatch(effect, effEditGetRect, 0, &rect), 0);
        ASSERT_EQ(FitDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1);
        FitDispatch(effect, effEditIdle);
    }
    void TearDown() override
    {
        presettest::ClosePresetWindows();
        if (effect) {
            FitDispatch(effect, effEditClose);
            FitDispatch(effect, effClose);
        }
    }

    MControl& Root() const { return dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetRoot(); }
    MVantrelEditorCompanion& Companion() const { return MVantrelEditorCompanion::Of(*plugin); }
    MEditorToolbar& Toolbar() const
    {
        return *dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetMainEditor()->GetToolbar();
    }
    MControl* CaptionControl(const char* name) const
    {
        MCaptionButton* button = presettest::CaptionButtonNamed(Root(), name);
        return button ? Root().GetStyle()->GetCaptionButtonControl(button) : nullptr;
    }
    static MControl* Find(MControl& under, const char* id)
    {
        if (under.GetId() == MString(id))
            return &under;
        for (int32_t i = 0; i < under.GetChildCount(); ++i)
            if (MControl* found = Find(*under.GetChild(i), id))
                return found;
        return nullptr;
    }
    // A user's pointer at a point of a control (its own coordinates), on its
    // window: moved there, then the buttons.
    static void Pointer(MControl* control, MVector2DT<int> at, std::initializer_list<OffscreenInput::Kind> kinds)
    {
        ASSERT_NE(control, nullptr);
        MControl* window = control->GetWindow();
        auto* system = dynamic_cast<MWindowSystemOffscreen*>(window->GetWindowSystem());
        ASSERT_NE(system, nullptr);
        const MRectT<int> frame = system->GetFrame(window);
        for (OffscreenInput::Kind kind : kinds) {
            OffscreenInput input;
            input.kind = kind;
            input.window = system->GetWindowNumber(window);
            input.x = frame.x1 + control->GetOrigin().x + at.x;
            input.y = frame.y1 + control->GetOrigin().y + at.y;
            system->GetDisplay().PostInput(input);
        }
        system->ProcessEvents(window);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
    // A user's click in the middle of a control.
    static void ClickOn(MControl* control)
    {
        ASSERT_NE(control, nullptr);
        const MVector2DT<int> size = control->GetCurrentSize();
        Pointer(control, {size.x / 2, size.y / 2},
                {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release});
    }
    // The middle of a row of a list or a menu, in its own coordinates.
    template <class List>
    static MVector2DT<int> RowMiddle(List& list, int32_t index)
    {
        const MRectT<int> row = list.GetItemRect(index);
        return {(row.x1 + row.x2) / 2, (row.y1 + row.y2) / 2};
    }
    static void HoverRow(MMenu& menu, int32_t index) { Pointer(&menu, RowMiddle(menu, index), {OffscreenInput::Move}); }
    // The control's window painted whole with the pointer at each point of
    // the control in turn, as a user moves over its rows; each finding once.
    static std::string FindingsWhileHovering(MControl& control, const std::vector<MVector2DT<int>>& points)
    {
        std::string found;
        for (const MVector2DT<int> point : points) {
            Pointer(&control, point, {OffscreenInput::Move});
            std::istringstream lines(WindowFindings(*control.GetWindow()));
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
    static void ExpectPicture(MControl& window, const std::string& golden)
    {
        MBitmap shot;
        ASSERT_TRUE(window.GetWindowSystem()->GetScreenShot(&window, shot)) << golden;
        gui_test::ExpectMatchesGolden(shot, golden);
    }
    // The newest window of the window manager.
    static MControl* NewestWindow()
    {
        const MPointerList<MControl>& windows = MWindows::Get()->GetWindows();
        return windows.GetCount() > 0 ? windows[windows.GetCount() - 1] : nullptr;
    }
    // The modal window the action opens, checked while it runs, then closed.
    void ExpectModalWindowFits(const char* what, const std::function<void()>& open)
    {
        std::string found = "no window opened";
        MControl* before = NewestWindow();
        gui_test::DuringModalRun script([&] {
            MControl* window = NewestWindow();
            if (window == nullptr || window == before)
                return;
            found = WindowFindings(*window);
            window->Close(0);
        });
        open();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(found, "") << GetParam() << ", " << what;
    }

    gui_test::TemporaryHome home;
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    MAudioPluginVSTAdapter* adapter = nullptr;
    AEffect* effect = nullptr;
    MVantrelAudioEffectPlugin* plugin = nullptr;
};

TEST_P(EditorTextFit, TheEditorAndEveryWindowItOpensShowTheirTextsWhole)
{
    auto* style = dynamic_cast<MTexturedStyle*>(Root().GetStyle());
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(ToUTF8(style->GetStyleName()), GetParam());
    EXPECT_EQ(WindowFindings(Root()), "") << GetParam() << ", the editor";
    ExpectPicture(*Root().GetWindow(), std::string("editor_") + GetParam());

    // The caption's presets button: the plug-in's preset window.
    ClickOn(CaptionControl("PresetsButton"));
    const std::vector<MPresetWindow*> presetWindows = presettest::OpenPresetWindows();
    ASSERT_EQ(presetWindows.size(), 1u);
    EXPECT_EQ(WindowFindings(*presetWindows[0]), "") << GetParam() << ", the preset window";
    ExpectPicture(*presetWindows[0], std::string("preset_window_") + GetParam());
    EXPECT_EQ(HoveredRowsFindings(*presetWindows[0]->GetTree()) + HoveredRowsFindings(*presetWindows[0]->GetList()), "")
        << GetParam() << ", the preset window's rows";
    presettest::ClosePresetWindows();

    // The settings and contact menus, the pointer over each row, and the
    // settings window.
    MSettingsMenu& settings = Companion().GetSettingsMenu();
    ClickOn(CaptionControl("settings"));
    ASSERT_NE(settings.GetMenu(), nullptr);
    EXPECT_EQ(HoveredRowsFindings(*settings.GetMenu()), "") << GetParam() << ", the settings menu";
    HoverRow(*settings.GetMenu(), 0);
    ExpectPicture(*settings.GetMenu(), std::string("settings_menu_hovered_") + GetParam());
    settings.GetMenu()->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
    ClickOn(CaptionControl("settingsinfo"));
    MMenu* contact = Companion().GetContactMenu().GetMenu();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(HoveredRowsFindings(*contact), "") << GetParam() << ", the contact menu";
    contact->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
    settings.OnSettingsMenu(MSettingsMenu::kSettings);
    ASSERT_NE(settings.GetSettingsWindow(), nullptr);
    EXPECT_EQ(WindowFindings(*settings.GetSettingsWindow()), "") << GetParam() << ", the settings window";
    settings.GetSettingsWindow()->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();

    // The channel-mode menu and its surround settings.
    ClickOn(Find(Root(), "ChannelMode"));
    auto* modes = dynamic_cast<MMenu*>(NewestWindow());
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(HoveredRowsFindings(*modes), "") << GetParam() << ", the channel-mode menu";
    modes->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
    ExpectModalWindowFits("the surround settings", [&] { Toolbar().ChooseChannelModeItem(10); });

    // The drop-downs of Group and Algorithm, the current step marked.
    for (const char* id : {"Group", "Algorithm"}) {
        ClickOn(Find(Root(), id));
        auto* dropDown = dynamic_cast<MMenu*>(NewestWindow());
        ASSERT_NE(dropDown, nullptr) << id;
        EXPECT_EQ(HoveredRowsFindings(*dropDown), "") << GetParam() << ", the drop-down of " << id;
        if (std::string(id) == "Algorithm") {
            // "Standard with phase", the current step.
            HoverRow(*dropDown, 1);
            ExpectPicture(*dropDown, std::string("algorithm_dropdown_hovered_") + GetParam());
        }
        dropDown->Close(-1);
        MGetGlobalEventProcessor()->ProcessEvents();
    }

    // Morph, and the help of the analyse button.
    ExpectModalWindowFits("the morph window", [&] { ClickOn(Find(Root(), "Morph")); });
    ExpectModalWindowFits("a help popup", [&] { Root().ShowHelpPopup(1, Find(Root(), "Analyse")); });
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, EditorTextFit, ::testing::Values("Default", "Minimalistic"));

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
    InstallKestrune();
    MInstallMainEditor();
    MInstallTrackAlignmentEditor();
    auto* adapter = new MAudioPluginVSTAdapter(&FitHostCallback, MPluginInstance::Create());
    AEffect* effect = adapter->getAeffect();
    FitDispatch(effect, effOpen);
    auto* plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->InitializeMWindows());
    auto* system = dynamic_cast<MWindowSystemOffscreen*>(MWindows::Get()->GetWindowSystem());
    ASSERT_NE(system, nullptr);
    const OffscreenRect whole{0, 0, screenWidth - 1, screenHeight - 1};
    system->GetDisplay().SetScreens({OffscreenScreen{whole, whole}});
    MWindows::Get()->LoadStyle(nullptr);
    ERect* rect = nullptr;
    ASSERT_NE(FitDispatch(effect, effEditGetRect, 0, &rect), 0);
    ASSERT_EQ(FitDispatch(effect, effEditOpen, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1);
    FitDispatch(effect, effEditIdle);
    MControl& root = dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetRoot();
    EXPECT_EQ(ToUTF8(dynamic_cast<MTexturedStyle*>(root.GetStyle())->GetStyleName()), "Minimalistic");
    const MVector2DT<int> size = root.GetCurrentSize(), minimal = root.GetMinimalSize();
    EXPECT_LE(minimal.x, screenWidth) << "the editor needs more than the screen's width";
    EXPECT_GE(size.x, minimal.x) << "the editor is squeezed below its minimal width";
    EXPECT_GE(size.y, minimal.y) << "the editor is squeezed below its minimal height";
    EXPECT_EQ(rect->right - rect->left, size.x) << "the host was told another width";
    EXPECT_EQ(WindowFindings(root), "") << screenWidth << "x" << screenHeight;
    FitDispatch(effect, effEditClose);
    FitDispatch(effect, effClose);
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, EditorOnASmallScreenHeadless,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768)));

}  // namespace
