// The maker's caption buttons on the product's editor in its shipped style,
// on the headless window system, opened through the VST 2 adapter as a host
// opens it: the size the host is told before opening is the opened
// editor's, every caption button shows at its own width, and real clicks on
// "settings" and the information button pop up their menus. The settings
// menu belongs to the plug-in object: an editor mode chosen in it rebuilds
// the editor under the open menu's handler, and the menu and its next
// opening go on working.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MAudioPluginContactMenu.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MPluginSettingsWindow.h"
#include "editor/MScreenshotGenerator.h"
#include "editor/MSettingsMenu.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "graphics/MTextFit.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutCheck.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleElements.h"
#include "graphics/MFreeTypeFont.h"
#include "editor/MPluginPresets.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "core/MStringList.h"
#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "presets/MPresetManagerBase.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/editor/host/Vst2EffectHost.h"

using namespace Vst2;

namespace {

std::vector<std::pair<int32_t, int32_t>> gCaptionHostSizes;

VstIntPtr CaptionHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
{
    switch (opcode) {
    case audioMasterSizeWindow:
        gCaptionHostSizes.push_back({index, int32_t(value)});
        return 1;
    case audioMasterCanDo:
        return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? 1 : 0;
    default:
        return host_test::TestHostCallback(effect, opcode, index, value, ptr, opt);
    }
}

class EditorCaption : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCaptionHostSizes.clear();
        adapter = host_test::NewLinkedKestrune(&CaptionHostCallback);
        effect = adapter->getAeffect();
        host_test::Start(effect, 44100.0f, 512);
        plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        if (effect) {
            host_test::Call(effect, effEditClose);
            host_test::Call(effect, effClose);
        }
    }

    // The host's opening: the rectangle first, then the editor in its window.
    void Open()
    {
        ERect* rect = nullptr;
        ASSERT_NE(host_test::Call(effect, effEditGetRect, &rect), 0);
        ASSERT_NE(rect, nullptr);
        told = {rect->right - rect->left, rect->bottom - rect->top};
        ASSERT_EQ(host_test::Call(effect, effEditOpen, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1);
        host_test::Call(effect, effEditIdle);
    }
    MControl& Root() const { return dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetRoot(); }
    MWindowSystemOffscreen& System() const
    {
        return *dynamic_cast<MWindowSystemOffscreen*>(Root().GetWindowSystem());
    }
    MCaptionButton* CaptionButton(const char* name) const
    {
        for (int32_t i = 0; i < Root().GetCaptionButtonCount(); ++i)
            if (ToUTF8(Root().GetCaptionButton(i)->GetName()) == name)
                return Root().GetCaptionButton(i);
        return nullptr;
    }
    // The style's button control that shows the caption button.
    MControl* CaptionControl(const char* name) const
    {
        MCaptionButton* button = CaptionButton(name);
        return button ? Root().GetStyle()->GetCaptionButtonControl(button) : nullptr;
    }
    // A user's click in the middle of a control of the editor window.
    void ClickOn(MControl* control)
    {
        ASSERT_NE(control, nullptr);
        const MRectT<int> frame = System().GetFrame(&Root());
        const MVector2DT<int> size = control->GetCurrentSize();
        std::vector<OffscreenInput> script;
        for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
            OffscreenInput input;
            input.kind = kind;
            input.window = System().GetWindowNumber(&Root());
            input.x = frame.x1 + control->GetOrigin().x + size.x / 2;
            input.y = frame.y1 + control->GetOrigin().y + size.y / 2;
            script.push_back(input);
        }
        for (const OffscreenInput& input : script)
            System().GetDisplay().PostInput(input);
        System().ProcessEvents(&Root());
        MGetGlobalEventProcessor()->ProcessEvents();
    }

    MVantrelEditorCompanion& Companion() const { return MVantrelEditorCompanion::Of(*plugin); }
    MEditorToolbar* Toolbar() const
    {
        return dynamic_cast<MEditorWindow*>(plugin->GetEditor())->GetMainEditor()->GetToolbar();
    }
    // Chooses the menu's item with the id as a user does, and delivers the
    // close notification.
    static void Choose(MMenu& menu, int64_t id)
    {
        for (int32_t i = 0; i < menu.GetItemCount(); ++i)
            if (menu.GetItem(i)->id == id) {
                ASSERT_TRUE(ChooseMenuItem(menu, i)) << id;
                MGetGlobalEventProcessor()->ProcessEvents();
                return;
            }
        FAIL() << "no item " << id;
    }
    // The settings menu popped up by a click on the caption's button.
    MMenu* ClickSettings()
    {
        ClickOn(CaptionControl("settings"));
        return Companion().GetSettingsMenu().GetMenu();
    }

    gui_test::TemporaryHome home;
    gui_test::EarlierStyleSettings styleSettings;
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    Vst2::MAudioPluginVSTAdapter* adapter = nullptr;
    AEffect* effect = nullptr;
    MVantrelAudioEffectPlugin* plugin = nullptr;
    MVector2DT<int> told;
};

TEST_F(EditorCaption, TheHostIsToldTheOpenedSizeAndEveryCaptionButtonShowsWhole)
{
    Open();
    const MVector2DT<int> shown = Root().GetSize();
    EXPECT_EQ(shown, told);
    EXPECT_TRUE(gCaptionHostSizes.empty()) << "the editor opened at another size than the host was told";
    MControl* panel = Root().GetChild(0);
    for (int32_t i = 0; i < Root().GetChildCount(); ++i)
        if (Root().GetChild(i)->GetId() == MString("CaptionPanel"))
            panel = Root().GetChild(i);
    ASSERT_EQ(ToUTF8(panel->GetId()), "CaptionPanel");
    // The bar's minimal width is the title's and every button's.
    EXPECT_GE(panel->GetSize().x, panel->GetMinimalSize().x);
    int32_t buttonsLeft = panel->GetOrigin().x + panel->GetSize().x;
    // Painted, no caption button's text is cut or clipped.
    MTextFitRecorder recorder;
    PaintWholeWindow(Root());
    for (const char* name : {"random", "PresetsButton", "PresetPrevious", "PresetNext", "PresetRandom", "Bypass",
                             "Panic", "settings", "settingsinfo"}) {
        MControl* control = CaptionControl(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_GE(control->GetSize().x, control->GetMinimalSize().x) << name;
        for (const MTextFitFinding& finding : recorder.GetFindings())
            EXPECT_NE(finding.ownerObject, control) << name << ": " << ToUTF8(DescribeTextFitFinding(finding));
        buttonsLeft = std::min(buttonsLeft, control->GetOrigin().x);
    }
    const std::vector<std::string> captions = {ToUTF8(CaptionButton("PresetsButton")->GetContent().GetText()),
                                               ToUTF8(CaptionButton("Bypass")->GetContent().GetText())};
    EXPECT_EQ(captions, (std::vector<std::string>{"Presets", "Bypass"}));
    // Left of the buttons the title has room in the caption's font (origins
    // are in the window's pixels).
    auto* style = dynamic_cast<MTexturedStyle*>(Root().GetStyle());
    ASSERT_NE(style, nullptr);
    const auto* element = style->GetCaptionElement(Root().GetControlType(), Root().GetCaptionType());
    ASSERT_NE(element, nullptr);
    const int32_t title = style->GetStyleFont(element->captionFont).GetTextWidth(MString("KESTRUNE (8.10)"));
    EXPECT_GE(buttonsLeft - panel->GetOrigin().x, title);
}

// The settings and information buttons pop their menus up; a menu closed
// without a choice changes nothing.
// The host bypasses the plug-in (the call every adapter with a bypass
// makes) while the editor is open: the caption's "Bypass" control shows it
// switched on, and a user's click on it un-bypasses the plug-in.
TEST_F(EditorCaption, HostBypassShowsOnTheBypassControlAndAClickUnbypasses)
{
    Open();
    auto* control = dynamic_cast<MButton*>(CaptionControl("Bypass"));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsSwitched());
    plugin->SetBypass(1);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_TRUE(control->IsSwitched()) << "the control shows the host's bypass";
    ClickOn(control);
    EXPECT_EQ(plugin->fBypass, 0);
    EXPECT_FALSE(control->IsSwitched());
    ClickOn(control);
    EXPECT_EQ(plugin->fBypass, 1);
    EXPECT_TRUE(control->IsSwitched());
}

TEST_F(EditorCaption, ClicksOnSettingsAndInformationPopUpTheirMenus)
{
    Open();
    MMenu* settings = ClickSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ToUTF8(settings->GetId()), "MixerModeMenu");
    EXPECT_TRUE(settings->IsVisible());
    EXPECT_EQ(settings->GetItem(0)->id, MSettingsMenu::kSettings);
    settings->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(Companion().GetSettingsMenu().GetSettingsWindow(), nullptr);

    ClickOn(CaptionControl("settingsinfo"));
    MMenu* contact = Companion().GetContactMenu().GetMenu();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(ToUTF8(contact->GetId()), "ContactMenu");
    EXPECT_EQ(contact->GetItem(0)->id, MAudioPluginContactMenu::kCheckForUpdates);
    contact->Close(-1);
    MGetGlobalEventProcessor()->ProcessEvents();
}

// An editor mode chosen in the menu rebuilds the editor inside the menu's
// own handler: the menu, kept by the plug-in object, lives on, the new
// editor's buttons work, and the host is told no other size.
TEST_F(EditorCaption, AnEditorModeRebuildsTheEditorUnderTheOpenMenu)
{
    Open();
    const int32_t modeBefore = MWindows::GetEditorMode();
    const int32_t mode = (modeBefore + 1) % 3;
    MEditorToolbar* toolbarBefore = Toolbar();
    MMenu* menu = ClickSettings();
    ASSERT_NE(menu, nullptr);
    // The click left the caption button focused: the rebuild deletes it.
    ASSERT_EQ(Root().GetFocusedControl(), CaptionControl("settings"));
    Choose(*menu, MSettingsMenu::kEditorModeBase + mode);
    EXPECT_EQ(MWindows::GetEditorMode(), mode);
    EXPECT_EQ(Companion().GetSettingsMenu().GetMenu(), menu) << "the chosen menu is kept until the next click";
    ASSERT_NE(Toolbar(), nullptr);
    EXPECT_NE(Toolbar(), toolbarBefore) << "the editor was not rebuilt";
    // The rebuilt caption opens a new menu.
    MMenu* again = ClickSettings();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsVisible());
    Choose(*again, MSettingsMenu::kEditorModeBase + modeBefore);
    EXPECT_EQ(MWindows::GetEditorMode(), modeBefore);
}

// "Settings" opens the plug-in settings window with the plug-in's own
// presets: its exchange row works; closing it shows the channel mode on the
// caption's channel-mode button.
TEST_F(EditorCaption, TheSettingsWindowExchangesWithThePluginsPresetsAndItsCloseRenewsTheChannelMode)
{
    Open();
    MMenu* menu = ClickSettings();
    ASSERT_NE(menu, nullptr);
    Choose(*menu, MSettingsMenu::kSettings);
    MPluginSettingsWindow* window = Companion().GetSettingsMenu().GetSettingsWindow();
    ASSERT_NE(window, nullptr);
    MCheckBox* exchange = window->GetBox("enableonlinepresetexchange");
    ASSERT_NE(exchange, nullptr);
    EXPECT_TRUE(exchange->IsEnabled());
    EXPECT_TRUE(window->GetExchangeButton()->IsEnabled());
    MPresetManagerBase& presets = Companion().GetPresets().GetManager();
    EXPECT_TRUE(presets.GetExchangeAddress().IsEmpty());
    exchange->SetChecked(1);
    window->OnOnlinePresetExchange(nullptr);
    EXPECT_EQ(ToUTF8(presets.GetExchangeAddress()), "http://www.vantrel.example/monlinepresetexchange.php");
    exchange->SetChecked(0);
    window->OnOnlinePresetExchange(nullptr);
    EXPECT_TRUE(presets.GetExchangeAddress().IsEmpty());

    // A mode changed while the window is open shows once it closes.
    const int32_t mode = 6;
    const MString shortName(GetChannelModeInfo(mode).shortName);
    ASSERT_NE(Toolbar()->GetChannelModeButton()->GetContent().GetText(), shortName);
    plugin->fChannelModeRequested = mode;
    window->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(Toolbar()->GetChannelModeButton()->GetContent().GetText(), shortName);
}

// "Style" opens the style's configuration window over the editor without
// blocking; closed after a change, the style settings are saved and the
// host is asked for the editor's size.
TEST_F(EditorCaption, StyleOpensTheConfigurationAndItsChangeAsksTheHostForTheSize)
{
    Open();
    MMenu* menu = ClickSettings();
    ASSERT_NE(menu, nullptr);
    Choose(*menu, MSettingsMenu::kStyle);
    MBaseStyleConfiguration* window = Companion().GetSettingsMenu().GetStyleWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    gCaptionHostSizes.clear();
    // Cancel restores the style and counts as a change.
    window->Cancel();
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_EQ(gCaptionHostSizes.size(), 1u);
    EXPECT_EQ(gCaptionHostSizes[0], std::make_pair(Root().GetSize().x, Root().GetSize().y));
    EXPECT_TRUE(std::filesystem::exists(ToUTF8(MWindows::Get()->GetStyleSettingsPath(MWindows::kSettingsBySwitch))));
}

// The editor is destroyed while the style window is open over it (as a host
// that drops its view object does) and the plug-in stays: the window went
// with the editor it hung from, opens again over the next editor, and the
// plug-in's end deletes nothing twice.
TEST_F(EditorCaption, TheStyleWindowGoesWithTheEditorAndOpensAgainOverTheNextOne)
{
    Open();
    for (int round = 0; round < 2; ++round) {
        MMenu* menu = ClickSettings();
        ASSERT_NE(menu, nullptr) << round;
        Choose(*menu, MSettingsMenu::kStyle);
        ASSERT_NE(Companion().GetSettingsMenu().GetStyleWindow(), nullptr) << round;
        host_test::Call(effect, effEditClose);
        plugin->DestroyEditor();
        EXPECT_EQ(Companion().GetSettingsMenu().GetStyleWindow(), nullptr) << round;
        MGetGlobalEventProcessor()->ProcessEvents();
        Open();
    }
}

// The shown controls of a window that reach outside it.
void CollectControlsOutside(MControl& control, MVector2DT<int> windowSize, std::vector<std::string>& outside)
{
    for (int32_t i = 0; i < control.GetChildCount(); ++i) {
        MControl& child = *control.GetChild(i);
        if (!child.IsVisible())
            continue;
        const MVector2DT<int> origin = child.GetOrigin();
        const MVector2DT<int> size = child.GetCurrentSize();
        if (origin.x < 0 || origin.y < 0 || origin.x + size.x > windowSize.x || origin.y + size.y > windowSize.y)
            outside.push_back(ToUTF8(child.GetId()));
        CollectControlsOutside(child, windowSize, outside);
    }
}

// The caption's presets button opens the plug-in's own preset window over
// the editor with every control inside it, and a preset loaded in it
// reaches the plug-in, names itself on the button and repaints the editor.
TEST_F(EditorCaption, ThePresetsButtonOpensThePluginsPresetWindowAndItsLoadRefreshesTheEditor)
{
    Open();
    MPresetManagerBase& presets = Companion().GetPresets().GetManager();
    const int32_t parameter = 0;
    plugin->SetParameter(parameter, 0, 0.25);
    ASSERT_TRUE(presets.AddPreset("Quarter"));
    plugin->SetParameter(parameter, 0, 0.75);

    ClickOn(CaptionControl("PresetsButton"));
    const std::vector<MPresetWindow*> opened = presettest::OpenPresetWindows();
    ASSERT_EQ(opened.size(), 1u) << "the presets button opened no window";
    MPresetWindow* window = opened[0];
    EXPECT_EQ(&window->GetManager(), &presets);
    EXPECT_TRUE(System().IsVisible(window));
    std::vector<std::string> outside;
    CollectControlsOutside(*window, window->GetCurrentSize(), outside);
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);

    MXMLItem* quarter = presettest::PresetNamed(presets, "Quarter");
    ASSERT_NE(quarter, nullptr);
    window->SelectPresetElement(quarter);
    System().Paint(&Root());
    const int32_t invalidations = System().GetInvalidationCount(&Root());
    window->ApplyCurrentItem();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_NEAR(plugin->GetParameter(parameter), 0.25, 1e-3);
    EXPECT_EQ(ToUTF8(CaptionButton("PresetsButton")->GetContent().GetText()), "Quarter");
    EXPECT_GT(System().GetInvalidationCount(&Root()), invalidations) << "the editor was not refreshed";
    presettest::ClosePresetWindows();
}

// The documentation mode's switches in "GPU.xml" start the screenshot
// generator at the first editor build; it outlives the rebuilds each style
// makes, photographs the real editor once per style and saves the pictures,
// and the user's style settings (none here) come back at the end.
TEST_F(EditorCaption, TheDocumentationModePhotographsTheEditorInEveryStyle)
{
    MXMLItem switches;
    switches.name = "GPU";
    switches.SetAttribute("Doc", 1);
    switches.SetAttribute("GenerateScreenshots", 1);
    Open();
    EXPECT_EQ(Companion().GetScreenshotGenerator(), nullptr);
    // As "GPU.xml" reads at the window manager's start; the editor's next build.
    MWindows::Get()->ApplyGPUSettings(switches);
    plugin->CreateEditor(true);
    MScreenshotGenerator* generator = Companion().GetScreenshotGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->IsPrepared());
    EXPECT_EQ(generator->GetNextDelay(), MScreenshotGenerator::kFirstDelay);
    MStringList styles;
    Root().GetStyle()->ListStyles(styles);
    ASSERT_GT(styles.GetCount(), 0);
    ASSERT_EQ(generator->GetConfigurationCount(), styles.GetCount());
    const std::string styleFile = ToUTF8(MWindows::Get()->GetStyleSettingsPath(MWindows::kSettingsProduct));
    const bool styleFileBefore = std::filesystem::exists(styleFile);

    // Each step applies a style (the editor rebuilt), the next photographs it.
    for (int32_t step = 0; step <= styles.GetCount(); ++step) {
        generator->Step();
        ASSERT_EQ(Companion().GetScreenshotGenerator(), generator);
        if (step < styles.GetCount()) {
            EXPECT_EQ(generator->GetNextDelay(), MScreenshotGenerator::kStepDelay) << step;
            EXPECT_TRUE(std::filesystem::exists(styleFile)) << step;
        }
    }
    EXPECT_TRUE(generator->IsFinished());
    EXPECT_FALSE(generator->HoldsMarker());
    EXPECT_FALSE(std::filesystem::exists(generator->GetMarkerPath()));
    EXPECT_EQ(std::filesystem::exists(styleFile), styleFileBefore);
    for (int32_t i = 0; i < styles.GetCount(); ++i) {
        const std::string picture = ToUTF8(generator->GetOutputPath(i));
        EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
        EXPECT_GT(std::filesystem::file_size(picture), 100u) << picture;
    }
    EXPECT_FALSE(std::filesystem::exists(ToUTF8(generator->GetOutputPath(styles.GetCount()))));
    // A later build does not start it again, nor does a later editor of
    // another instance in the process: the switch is off.
    plugin->CreateEditor(true);
    EXPECT_EQ(Companion().GetScreenshotGenerator(), generator);
    EXPECT_TRUE(generator->IsFinished());
    EXPECT_FALSE(MWindows::Get()->IsGenerateScreenshots());
    EXPECT_TRUE(MWindows::Get()->IsDocumentationMode());
    {
        std::unique_ptr<MVantrelAudioEffectPlugin> second =
            CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        ASSERT_TRUE(second->CreateEditor());
        EXPECT_EQ(MVantrelEditorCompanion::Of(*second).GetScreenshotGenerator(), nullptr);
        second->DestroyEditor();
    }
    switches.SetAttribute("Doc", 0);
    switches.SetAttribute("GenerateScreenshots", 0);
    MWindows::Get()->ApplyGPUSettings(switches);
    MWindows::Get()->SetDocumentationMode(false);
}

}  // namespace
