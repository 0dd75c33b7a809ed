// The framework's windows as a user meets them: each opened through the
// plug-in's own opener (the editor's button, a window's button or caption
// button, the settings menu) in our shipped styles, in each editor mode,
// shows whole at the size it opened in and at its minimal size: nothing
// outside its parent, nothing below its minimal size, no cut text and no
// text too faint against the ground under it. In the "Default" style each
// window's picture at its opening size is kept; in "Minimalistic" those of
// the follower page, the arpeggiator and the modulator's preset window.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MModulationPanels.h"
#include "editor/MSettingsMenu.h"
#include "editor/MVantrelEditorCompanion.h"
#include "graphics/MBitmap.h"
#include "graphics/MTextFit.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutCheck.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MTabSet.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MTexturedStyle.h"
#include "modulation/editors/MArpEditor.h"
#include "modulation/editors/MLFOEditor.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/styles/ShippedStyleWindows.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

// A screen wide enough for the widest editor.
struct ShippedWindows : styles_test::ShippedStyleWindows {
    explicit ShippedWindows(MStyleArt::Look look) : styles_test::ShippedStyleWindows(look)
    {
        system.GetDisplay().SetScreens({{{0, 0, 1919, 1079}, {0, 25, 1919, 1079}}});
    }
};

const char* const kModes[] = {"sliders", "knobs", "buttons"};
const char* const kPages[] = {"normal", "follower", "envelope", "random", "pitch"};

class WindowsWhole : public ::testing::TestWithParam<MStyleArt::Look> {
protected:
    void SetUp() override
    {
        fEditorMode = MWindows::GetEditorMode();
        shipped = std::make_unique<ShippedWindows>(GetParam());
    }
    void TearDown() override
    {
        presettest::ClosePresetWindows();
        session.Close();
        MWindows::SetEditorMode(fEditorMode);
        shipped.reset();
    }
    // The test plug-in's editor in the editor mode: one modulator, one
    // multiparameter, the arpeggiator.
    bool Open(int32_t mode)
    {
        MWindows::SetEditorMode(mode);
        testrune::Configuration configuration;
        configuration.modulators = 1;
        configuration.multiParameters = 1;
        configuration.arpeggiator = true;
        return session.Open(configuration);
    }
    MModulationPanels& Panels() const { return *session.window->GetMainEditor()->GetModulationPanels(); }
    void Settle()
    {
        MGetGlobalEventProcessor()->ProcessEvents();
        shipped->windows->OnTimer();
    }
    // A user's click on a button: what its release inside it does.
    void Press(MControl* control)
    {
        auto* button = dynamic_cast<MButton*>(control);
        ASSERT_NE(button, nullptr);
        button->Click(button->GetCurrentSize().x / 2, button->GetCurrentSize().y / 2);
        Settle();
    }
    static MControl* NewestWindow()
    {
        const MPointerList<MControl>& windows = MWindows::Get()->GetWindows();
        return windows.GetCount() > 0 ? windows[windows.GetCount() - 1] : nullptr;
    }
    // At the size the window opened in (its picture kept under the name in
    // the "Default" style), then at its minimal size; the window gets its
    // opening size back.
    void ExpectWhole(MControl& window, const std::string& what, const std::string& golden = std::string())
    {
        Settle();
        const MVector2DT<int> opened = window.GetCurrentSize();
        static const char* const kMinimalisticPictures[] = {"modulator_follower", "arpeggiator", "modulator_presets"};
        const bool minimalistic = GetParam() == MStyleArt::Look::Minimalistic;
        const bool pictured =
            !golden.empty() && (!minimalistic || std::find(std::begin(kMinimalisticPictures),
                                                           std::end(kMinimalisticPictures),
                                                           golden) != std::end(kMinimalisticPictures));
        if (pictured) {
            MBitmap shot;
            ASSERT_TRUE(shipped->system.GetScreenShot(&window, shot)) << what;
            gui_test::ExpectMatchesGolden(shot, "whole_" + golden + (minimalistic ? "_minimalistic" : ""));
        }
        for (const char* size : {"opening", "minimal"}) {
            if (std::string(size) == "minimal") {
                window.Resize({0, 0});
                Settle();
            }
            MTextFitRecorder recorder;
            PaintWholeWindow(window);
            const std::vector<MLayoutFinding> layout = CheckWindowLayout(window);
            EXPECT_TRUE(layout.empty() && recorder.GetFindings().empty())
                << MStyleArt::LookName(GetParam()) << ", " << what << ", " << size << " size "
                << window.GetCurrentSize().x << "x" << window.GetCurrentSize().y << ":\n"
                << ToUTF8(DescribeLayoutFindings(layout)) << ToUTF8(recorder.Describe());
        }
        window.Resize(opened);
        Settle();
    }
    // Every preset window a presets caption button under root opens.
    void ExpectPresetWindowsWhole(MControl& root, const std::string& what, const std::string& golden)
    {
        std::vector<MControl*> owners, pending{&root};
        while (!pending.empty()) {
            MControl* control = pending.back();
            pending.pop_back();
            if (control->IsVisible() && presettest::PresetsButtonOf(*control))
                owners.push_back(control);
            for (int32_t i = 0; i < control->GetChildCount(); ++i)
                pending.push_back(control->GetChild(i));
        }
        ASSERT_FALSE(owners.empty()) << what << ": no presets button";
        for (MControl* owner : owners) {
            const std::string name = what + " presets of " + ToUTF8(DescribeControlForChecks(*owner));
            presettest::PresetsButtonOf(*owner)->Click(owner->GetWindow(), false);
            Settle();
            // Closed preset windows stay with their managers, hidden.
            std::vector<MPresetWindow*> shown;
            for (MPresetWindow* window : presettest::OpenPresetWindows())
                if (shipped->system.IsVisible(window))
                    shown.push_back(window);
            ASSERT_EQ(shown.size(), 1u) << name;
            ExpectWhole(*shown[0], name, owner == &root ? golden : std::string());
            presettest::ClosePresetWindows();
        }
    }
    // The window the button opens, checked while it runs modally or once
    // it shows without blocking, then closed.
    void CheckOpenedWindow(MControl* button, const std::string& what, const std::function<void(MControl&)>& check)
    {
        MControl* before = NewestWindow();
        bool seen = false;
        gui_test::DuringModalRun script([&] {
            MControl* window = NewestWindow();
            if (window == nullptr || window == before)
                return;
            seen = true;
            check(*window);
            window->Close(0);
        });
        Press(button);
        if (!seen && NewestWindow() != before) {
            seen = true;
            check(*NewestWindow());
            NewestWindow()->Close(0);
            Settle();
        }
        EXPECT_TRUE(seen) << what << ": no window opened";
    }
    void ExpectOpenedWhole(MControl* button, const std::string& what, const std::string& golden)
    {
        CheckOpenedWindow(button, what, [&](MControl& window) { ExpectWhole(window, what, golden); });
    }

    std::unique_ptr<ShippedWindows> shipped;
    testrune::EditorSession session;

private:
    int32_t fEditorMode = 2;
};

// The editor's modulator button opens the modulator editor: every page,
// the presets windows of its caption bars, the parameter selector of its
// Parameter button and the follower's advanced detector settings.
TEST_P(WindowsWhole, ModulatorEditorAndTheWindowsItOpens)
{
    for (int32_t mode = 0; mode < 3; ++mode) {
        ASSERT_TRUE(Open(mode));
        Press(Panels().GetModulatorButton(0));
        auto* editor = dynamic_cast<MLFOEditor*>(NewestWindow());
        ASSERT_NE(editor, nullptr) << "the modulator button opened no modulator editor";
        const std::string inMode = std::string(", ") + kModes[mode];
        const bool pictured = mode == 0;
        for (int32_t page = 0; page < 5; ++page) {
            editor->GetModeTabs()->Select(page, true);
            editor->Refresh();
            ExpectWhole(*editor, std::string("modulator editor, ") + kPages[page] + " page" + inMode,
                        pictured ? std::string("modulator_") + kPages[page] : std::string());
            if (page == 1) {
                MControl* dynamics = testrune::FindControl(*editor, "Dynamics");
                ASSERT_NE(dynamics, nullptr);
                ExpectOpenedWhole(testrune::FindControl(*dynamics, "Advanced"), "advanced detector settings" + inMode,
                                  pictured ? "advanced_detector_settings" : "");
            }
        }
        ExpectPresetWindowsWhole(*editor, "modulator editor" + inMode, pictured ? "modulator_presets" : "");
        ExpectOpenedWhole(testrune::FindControl(*editor, "Parameter"), "parameter selector" + inMode,
                         pictured ? "parameter_selector" : "");
        session.Close();
    }
}

// The editor's arpeggiator and multiparameter buttons, in each editor
// mode; the multiparameter editor on each of its mode tabs; the presets
// windows of both.
TEST_P(WindowsWhole, ArpeggiatorAndMultiparameterEditors)
{
    for (int32_t mode = 0; mode < 3; ++mode) {
        const std::string inMode = std::string(", ") + kModes[mode];
        const bool pictured = mode == 0;
        ASSERT_TRUE(Open(mode));
        Press(Panels().GetArpButton());
        auto* arp = dynamic_cast<MArpEditor*>(NewestWindow());
        ASSERT_NE(arp, nullptr) << "the arpeggiator button opened no arpeggiator editor";
        ExpectWhole(*arp, "arpeggiator editor" + inMode, pictured ? "arpeggiator" : "");
        ExpectPresetWindowsWhole(*arp, "arpeggiator" + inMode, pictured ? "arpeggiator_presets" : "");

        Press(Panels().GetMultiParameterButton(0));
        auto* multi = dynamic_cast<MMultiParameterEditor*>(NewestWindow());
        ASSERT_NE(multi, nullptr) << "the multiparameter button opened no multiparameter editor";
        MTabSet* tabs = multi->GetModeTabs();
        ASSERT_NE(tabs, nullptr);
        for (int32_t tab = 0; tab < tabs->GetTabCount(); ++tab) {
            tabs->Select(tab, true);
            ExpectWhole(*multi, "multiparameter editor, tab " + std::to_string(tab) + inMode,
                        pictured ? "multiparameter_" + std::to_string(tab) : std::string());
        }
        ExpectPresetWindowsWhole(*multi, "multiparameter" + inMode, "");
        session.Close();
    }
}

// The toolbar's MIDI button, the meters' settings button, the settings
// menu's "Style" item and the colour editor of one of its swatches.
TEST_P(WindowsWhole, MIDIMetersStyleAndColourWindows)
{
    ASSERT_TRUE(Open(0));
    Press(testrune::FindControl(session.window->GetRoot(), "MIDI"));
    MControl* midi = NewestWindow();
    ASSERT_NE(midi, nullptr);
    ASSERT_EQ(ToUTF8(midi->GetCaption()), "MIDI settings");
    ExpectWhole(*midi, "MIDI settings", "midi_settings");

    // The meters' settings button opens the time graph's settings.
    MControl* before = NewestWindow();
    Press(testrune::FindControl(session.window->GetRoot(), "TimeGraphSettings"));
    MControl* meters = NewestWindow();
    ASSERT_NE(meters, before) << "the meters' settings button opened no window";
    ExpectWhole(*meters, "meters settings", "meters_settings");
    meters->Close(0);
    Settle();

    MSettingsMenu& settings = MVantrelEditorCompanion::Of(*session.plugin).GetSettingsMenu();
    settings.OnSettingsMenu(MSettingsMenu::kStyle);
    Settle();
    ASSERT_NE(settings.GetStyleWindow(), nullptr) << "the Style item opened no window";
    MControl& style = *settings.GetStyleWindow();
    ExpectWhole(style, "style window", "style");

    // A colour swatch of the style window opens the colour editor.
    MColorSelectButton* swatch = nullptr;
    std::vector<MControl*> pending{&style};
    while (!pending.empty() && !swatch) {
        MControl* control = pending.back();
        pending.pop_back();
        swatch = dynamic_cast<MColorSelectButton*>(control);
        for (int32_t i = 0; i < control->GetChildCount(); ++i)
            pending.push_back(control->GetChild(i));
    }
    ASSERT_NE(swatch, nullptr) << "the style window has no colour swatch";
    ExpectOpenedWhole(swatch, "colour editor", "colour_editor");
}

// Every panel an "Enable" caption button switches, in the modulator
// editor's pages and the follower's advanced detector settings, switched
// off and on again by a click on that caption button: its controls paint
// in the state they take input in (a panel switched off through its open
// flag, mode 1, as much as a disabled one, mode 0); the Enable button of
// a closed panel stays live, so that a click switches the panel on again.
class SwitchedPanels {
public:
    SwitchedPanels(MWindowSystemOffscreen& system, const std::function<void()>& settle)
        : fSystem(system), fSettle(settle)
    {
    }

    // The panels of the window's controls; what they are called in failures.
    void Check(MControl& window, const std::string& what)
    {
        std::vector<MControl*> pending{&window};
        while (!pending.empty()) {
            MControl* control = pending.back();
            pending.pop_back();
            for (int32_t i = 0; i < control->GetCaptionButtonCount(); ++i)
                if (auto* enable = dynamic_cast<MCaptionButtonEnable*>(control->GetCaptionButton(i)))
                    if (enable->GetPanel() && control->IsShown())
                        CheckPanel(*control, *enable, what);
            for (int32_t i = 0; i < control->GetChildCount(); ++i)
                pending.push_back(control->GetChild(i));
        }
    }

    // The panels checked so far.
    const std::vector<std::string>& GetNames() const { return fNames; }

private:
    // Its own controls under the panel: what the switch acts on (not its
    // caption bar, which stays live).
    static std::vector<MControl*> ControlsUnder(MControl& panel)
    {
        std::vector<MControl*> found, pending;
        for (int32_t i = 0; i < panel.GetChildCount(); ++i)
            pending.push_back(panel.GetChild(i));
        while (!pending.empty()) {
            MControl* control = pending.back();
            pending.pop_back();
            if (control->HasFlag(MControlFlag::InputWhileParentClosed))
                continue;
            found.push_back(control);
            for (int32_t i = 0; i < control->GetChildCount(); ++i)
                pending.push_back(control->GetChild(i));
        }
        return found;
    }

    // A user's click in the middle of the caption bar's Enable button.
    void Click(MControl& owner, MCaptionButtonEnable& enable)
    {
        MControl* button = owner.GetStyle()->GetCaptionButtonControl(&enable);
        ASSERT_NE(button, nullptr) << "the Enable button has no control in the caption bar";
        MControl* window = button->GetWindow();
        const MRectT<int> frame = fSystem.GetFrame(window);
        const MVector2DT<int> size = button->GetCurrentSize();
        for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release}) {
            OffscreenInput input;
            input.kind = kind;
            input.window = fSystem.GetWindowNumber(window);
            input.x = frame.x1 + button->GetOrigin().x + size.x / 2;
            input.y = frame.y1 + button->GetOrigin().y + size.y / 2;
            fSystem.GetDisplay().PostInput(input);
        }
        fSystem.ProcessEvents(window);
        fSettle();
    }

    void CheckPanel(MControl& owner, MCaptionButtonEnable& enable, const std::string& what)
    {
        MControl& panel = *enable.GetPanel();
        const std::string name = what + ", " + ToUTF8(DescribeControlForChecks(panel)) + ", mode " +
                                 std::to_string(enable.GetMode());
        fNames.push_back(name);
        const bool initial = enable.GetState().Get();
        std::vector<MControl*> controls = ControlsUnder(panel);
        ASSERT_FALSE(controls.empty()) << name;
        for (const bool on : {!initial, initial}) {
            Click(owner, enable);
            ASSERT_EQ(enable.GetState().Get(), on) << name << ": the click did not switch it";
            MControl* button = owner.GetStyle()->GetCaptionButtonControl(&enable);
            EXPECT_TRUE(button->GetPaintState() & 1) << name << ": the Enable button looks dead, switched " << on;
            for (MControl* control : controls) {
                const bool painted = (control->GetPaintState() & 1) != 0;
                EXPECT_EQ(painted, control->IsEnabledInTree())
                    << name << ", " << ToUTF8(DescribeControlForChecks(*control)) << ", switched " << on;
                if (control->IsEnabled()) {
                    EXPECT_EQ(painted, on) << name << ", " << ToUTF8(DescribeControlForChecks(*control));
                }
            }
        }
    }

    MWindowSystemOffscreen& fSystem;
    std::function<void()> fSettle;
    std::vector<std::string> fNames;
};

TEST_P(WindowsWhole, SwitchedOffPanelsPaintSwitchedOff)
{
    ASSERT_TRUE(Open(0));
    Press(Panels().GetModulatorButton(0));
    auto* editor = dynamic_cast<MLFOEditor*>(NewestWindow());
    ASSERT_NE(editor, nullptr);
    SwitchedPanels panels(shipped->system, [this] { Settle(); });
    for (int32_t page = 0; page < 5; ++page) {
        editor->GetModeTabs()->Select(page, true);
        Settle();
        panels.Check(*editor, std::string("modulator editor, ") + kPages[page] + " page");
        if (page == 1)
            CheckOpenedWindow(testrune::FindControl(*testrune::FindControl(*editor, "Dynamics"), "Advanced"),
                              "the advanced detector settings", [&](MControl& window) {
                                  Settle();
                                  panels.Check(window, "advanced detector settings");
                              });
    }
    // Auto-tune, the projections, the MIDI reset and the side-chain
    // equaliser: each closed through its open flag.
    EXPECT_GE(panels.GetNames().size(), 4u) << "fewer switched panels than the editor has";

    // The MIDI settings' pages: switched off by disabling them.
    Press(testrune::FindControl(session.window->GetRoot(), "MIDI"));
    MControl* midi = NewestWindow();
    ASSERT_NE(midi, nullptr);
    const size_t before = panels.GetNames().size();
    panels.Check(*midi, "MIDI settings");
    EXPECT_GT(panels.GetNames().size(), before) << "the MIDI settings have no switched page";
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, WindowsWhole,
                         ::testing::Values(MStyleArt::Look::Default, MStyleArt::Look::Minimalistic),
                         [](const ::testing::TestParamInfo<MStyleArt::Look>& info) {
                             return std::string(MStyleArt::LookName(info.param));
                         });

} // namespace
