// The windows that show a change while the user makes it (the style
// wizard and the style configuration, opened from the editor's settings
// menu; the colour editor of the configuration's main colour buttons; ABCD
// morphing, from the editor's "Morph" button), opened as a user opens them,
// through the VST 2 adapter on the headless window system. Closed by the
// caption's close button, the window manager's close, Escape or their
// Cancel, they leave the editor's style, its size and the size the host was
// told, the colour, or the parameters, as they were; OK keeps the change. The
// style configuration leaves them so too when the host closes the editor
// under it, or destroys the editor, and it does not come back when the
// editor opens again. The wizard is opened on a screen it does not fit in
// "Default" too (smaller than the 800x600 it is made for), where making it
// fit switches the style before the user chose anything.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "editor/MABCDEditor.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MSettingsMenu.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MColorEditor.h"
#include "gui/controls/MSelector.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MStyleWizard.h"
#include "tests/editor/host/HeadlessEditor.h"
#include "tests/gui/ModalScript.h"
#include "tests/presets/PresetWindowFromOwner.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/gui/MenuTestSupport.h"
#include "tests/support/gui/TestWindows.h"

using namespace headless_editor;

namespace {

enum class PreviewWindow { Wizard, Configuration, Morph, Color };
// How the window goes: its own ways, or the host closing the editor under
// it (and opening it again), or destroying the editor with it open (an AAX
// view that goes destroys it).
enum class PreviewClose { CloseButton, WindowManager, Escape, Cancel, Ok, HostClosesEditor, EditorDestroyed };

struct PreviewCase {
    const char* what;
    PreviewWindow window;
    // The user chooses "Minimalistic" (or drags the morph to A) before closing.
    bool chooses;
    PreviewClose close;
    int32_t screenWidth, screenHeight;
    // The editor (or the plug-in) shows the change afterwards.
    bool kept;
};

void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.what; }

const PreviewCase kPreviewCases[] = {
    {"the wizard, nothing chosen, its close button, 640x480", PreviewWindow::Wizard, false,
     PreviewClose::CloseButton, 640, 480, false},
    {"the wizard, nothing chosen, Escape, 640x480", PreviewWindow::Wizard, false, PreviewClose::Escape, 640, 480,
     false},
    {"the wizard, a style chosen, its close button", PreviewWindow::Wizard, true, PreviewClose::CloseButton, 1920,
     1080, false},
    {"the wizard, a style chosen, the window manager's close", PreviewWindow::Wizard, true,
     PreviewClose::WindowManager, 1920, 1080, false},
    {"the wizard, a style chosen, Escape", PreviewWindow::Wizard, true, PreviewClose::Escape, 1920, 1080, false},
    {"the wizard, a style chosen, Cancel", PreviewWindow::Wizard, true, PreviewClose::Cancel, 1920, 1080, false},
    {"the configuration, a style chosen, its close button", PreviewWindow::Configuration, true,
     PreviewClose::CloseButton, 1920, 1080, false},
    {"the configuration, a style chosen, the window manager's close", PreviewWindow::Configuration, true,
     PreviewClose::WindowManager, 1920, 1080, false},
    {"the configuration, a style chosen, Escape", PreviewWindow::Configuration, true, PreviewClose::Escape, 1920,
     1080, false},
    {"the configuration, a style chosen, Cancel", PreviewWindow::Configuration, true, PreviewClose::Cancel, 1920,
     1080, false},
    {"the configuration, a style chosen, OK", PreviewWindow::Configuration, true, PreviewClose::Ok, 1920, 1080,
     true},
    {"the configuration, a style chosen, the host closes the editor", PreviewWindow::Configuration, true,
     PreviewClose::HostClosesEditor, 1920, 1080, false},
    {"the configuration, a style chosen, the editor destroyed", PreviewWindow::Configuration, true,
     PreviewClose::EditorDestroyed, 1920, 1080, false},
    {"the morph, dragged to A, its close button", PreviewWindow::Morph, true, PreviewClose::CloseButton, 1920, 1080,
     false},
    {"the morph, dragged to A, the window manager's close", PreviewWindow::Morph, true, PreviewClose::WindowManager,
     1920, 1080, false},
    {"the morph, dragged to A, Escape", PreviewWindow::Morph, true, PreviewClose::Escape, 1920, 1080, false},
    {"the configuration's colour editor, a colour picked, its close button", PreviewWindow::Color, true,
     PreviewClose::CloseButton, 1920, 1080, false},
    {"the configuration's colour editor, a colour picked, Escape", PreviewWindow::Color, true, PreviewClose::Escape,
     1920, 1080, false},
};

class PreviewWindowsCancel : public ::testing::TestWithParam<PreviewCase> {
protected:
    void SetUp() override
    {
        host.Start(GetParam().screenWidth, GetParam().screenHeight, "Default");
        host.OpenEditor();
    }
    void TearDown() override { host.Close(); }

    std::string StyleName() const
    {
        auto* style = dynamic_cast<MTexturedStyle*>(host.Root().GetStyle());
        return style ? ToUTF8(style->GetStyleName()) : std::string();
    }
    MVector2DT<int> HostSize() const
    {
        Vst2::ERect* rect = nullptr;
        host_test::Call(host.effect, Vst2::effEditGetRect, &rect);
        return rect ? MVector2DT<int>{rect->right - rect->left, rect->bottom - rect->top} : MVector2DT<int>{};
    }
    // The settings menu from the caption's button, and one of its items
    // chosen; the window it opens is running once the deferred events ran.
    void ChooseSettingsItem(int64_t id)
    {
        MCaptionButton* button = presettest::CaptionButtonNamed(host.Root(), "settings");
        ASSERT_NE(button, nullptr);
        ClickOn(host.Root().GetStyle()->GetCaptionButtonControl(button));
        MMenu* menu = host.Companion().GetSettingsMenu().GetMenu();
        ASSERT_NE(menu, nullptr);
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->id == id) {
                ASSERT_TRUE(ChooseMenuItem(*menu, i));
                MGetGlobalEventProcessor()->ProcessEvents();
                return;
            }
        FAIL() << "no item " << id;
    }
    // The user's click on an item of a selector.
    static void ChooseItem(MSelector* selector, int32_t index)
    {
        ASSERT_NE(selector, nullptr);
        const MRectT<int> item = selector->GetItemRect(index);
        Pointer(selector, {(item.x1 + item.x2) / 2, (item.y1 + item.y2) / 2},
                {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release});
    }
    // A click on "Minimalistic" on the wizard's Style page, which the
    // editor shows at once.
    void ChooseMinimalistic(MStyleWizard& wizard)
    {
        ChooseItem(wizard.GetStyleSelector(), Minimalistic(wizard.GetStyleNames()));
        EXPECT_EQ(StyleName(), "Minimalistic") << "the choice shows at once";
    }
    // "Minimalistic" in a list of style names.
    static int32_t Minimalistic(const MStringList& names)
    {
        for (int32_t i = 0; i < names.GetCount(); ++i)
            if (names[i] == MString("Minimalistic"))
                return i;
        return -1;
    }
    // The newest window of the window manager, when it is of the class.
    template <class Window>
    static Window* Newest()
    {
        const MPointerList<MControl>& windows = MWindows::Get()->GetWindows();
        return windows.GetCount() > 0 ? dynamic_cast<Window*>(windows[windows.GetCount() - 1]) : nullptr;
    }
    // The wizard from the settings menu, and what the user does in it while
    // it runs.
    void RunWizard(const std::function<void(MStyleWizard&)>& user)
    {
        bool ran = false;
        gui_test::DuringModalRun script([&] {
            auto* wizard = Newest<MStyleWizard>();
            ASSERT_NE(wizard, nullptr) << "the wizard is not running";
            ran = true;
            user(*wizard);
        });
        ChooseSettingsItem(MSettingsMenu::kStyleWizard);
        ASSERT_TRUE(ran);
    }
    // The host's parameter of the name; -1 when there is none.
    int32_t Parameter(const char* name) const
    {
        for (int32_t i = 0; i < host.plugin->GetParameterCount(); ++i)
            if (ToUTF8(host.plugin->GetParameterName(i)) == name)
                return i;
        return -1;
    }
    void CloseWindow(MControl& window, PreviewClose close, MControl* cancel, MControl* ok)
    {
        switch (close) {
        case PreviewClose::CloseButton:
            ClickOn(StyleCaptionControl(window, "Close"));
            break;
        case PreviewClose::WindowManager: {
            OffscreenInput input;
            input.kind = OffscreenInput::Close;
            Deliver(window, {input});
            break;
        }
        case PreviewClose::Escape: {
            auto* system = dynamic_cast<MWindowSystemOffscreen*>(window.GetWindowSystem());
            ASSERT_NE(system, nullptr);
            gui_test::QueueKeyPress(*system, &window, kKeyEscape);
            Deliver(window, {});
            break;
        }
        case PreviewClose::Cancel:
            ClickOn(cancel);
            break;
        case PreviewClose::Ok:
            ClickOn(ok);
            break;
        case PreviewClose::HostClosesEditor:
            host_test::Call(host.effect, Vst2::effEditClose);
            host.OpenEditor();
            break;
        case PreviewClose::EditorDestroyed:
            host.plugin->DestroyEditor();
            host.OpenEditor();
            break;
        }
    }

    gui_test::TemporaryHome home;
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    EditorHost host;
};

TEST_P(PreviewWindowsCancel, EveryCloseButOkLeavesTheStyleTheSizesAndTheParametersAsTheyWere)
{
    const PreviewCase& c = GetParam();
    ASSERT_EQ(StyleName(), "Default");
    const MVector2DT<int> size = host.Root().GetCurrentSize(), told = HostSize();
    EXPECT_EQ(told, size);
    MSettingsMenu& settings = host.Companion().GetSettingsMenu();
    if (c.window == PreviewWindow::Wizard) {
        RunWizard([&](MStyleWizard& wizard) {
            if (c.chooses) {
                ClickOn(wizard.GetNextButton());
                ChooseMinimalistic(wizard);
            }
            CloseWindow(wizard, c.close, wizard.GetCancelButton(), nullptr);
        });
    } else if (c.window == PreviewWindow::Configuration) {
        ChooseSettingsItem(MSettingsMenu::kStyle);
        auto* window = dynamic_cast<MTexturedStyleConfiguration*>(settings.GetStyleWindow());
        ASSERT_NE(window, nullptr);
        ChooseItem(dynamic_cast<MSelector*>(window->FindPart("Styles")), Minimalistic(window->GetStyleNames()));
        EXPECT_EQ(StyleName(), "Minimalistic") << "the choice shows at once";
        CloseWindow(*window, c.close, window->FindPart("cancel"), window->FindPart("ok"));
        EXPECT_TRUE(settings.GetStyleWindow() == nullptr || !settings.GetStyleWindow()->IsVisible())
            << "the window is open";
    } else if (c.window == PreviewWindow::Color) {
        // The configuration's first main colour: its button opens the
        // colour editor over the configuration, and a press on the editor's
        // field picks another colour, which the style shows at once.
        ChooseSettingsItem(MSettingsMenu::kStyle);
        auto* window = dynamic_cast<MTexturedStyleConfiguration*>(settings.GetStyleWindow());
        ASSERT_NE(window, nullptr);
        const std::string before = ToUTF8(MColor::ToHexText(window->GetStyle()->GetMainColor(0)));
        bool ran = false;
        gui_test::DuringModalRun script([&] {
            auto* editor = Newest<MColorEditor>();
            ASSERT_NE(editor, nullptr) << "the colour editor is not running";
            ran = true;
            MColorEditorField* field = editor->GetField();
            Pointer(field, {5, 5}, {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release});
            EXPECT_NE(ToUTF8(MColor::ToHexText(window->GetStyle()->GetMainColor(0))), before)
                << "the colour shows at once";
            CloseWindow(*editor, c.close, nullptr, nullptr);
        });
        ClickOn(window->FindPart("maincoloreditor0"));
        ASSERT_TRUE(ran);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(ToUTF8(MColor::ToHexText(window->GetStyle()->GetMainColor(0))), before);
        ClickOn(window->FindPart("cancel"));
    } else {
        // A's delay, then B chosen on the editor's slot selector and given
        // another: the morph opens in B's corner, and a drag to A's corner
        // (top left) blends every parameter to A's.
        const int32_t delay = Parameter("Delay");
        ASSERT_GE(delay, 0);
        host.effect->setParameter(host.effect, delay, 0.25f);
        MSelector* slots =
            dynamic_cast<MEditorWindow*>(host.plugin->GetEditor())->GetMainEditor()->GetToolbar()->GetSlotSelector();
        ChooseItem(slots, 1);
        host.effect->setParameter(host.effect, delay, 0.875f);
        const double before = host.plugin->GetParameter(delay);
        bool ran = false;
        gui_test::DuringModalRun script([&] {
            auto* morph = Newest<MABCDEditor>();
            ASSERT_NE(morph, nullptr) << "the morph is not running";
            ran = true;
            const MRectT<int> marker = morph->GetMarkerRect();
            const MVector2DT<int> at{(marker.x1 + marker.x2) / 2, (marker.y1 + marker.y2) / 2};
            Pointer(morph, at, {OffscreenInput::Move, OffscreenInput::Press});
            Pointer(morph, {at.x - 2000, at.y - 2000}, {OffscreenInput::Move, OffscreenInput::Release});
            EXPECT_NEAR(host.plugin->GetParameter(delay), 0.25, 1e-3) << "the blend shows at once";
            CloseWindow(*morph, c.close, Find(*morph, "cancelbutton"), Find(*morph, "okbutton"));
        });
        ClickOn(Find(host.Root(), "Morph"));
        ASSERT_TRUE(ran);
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_NEAR(host.plugin->GetParameter(delay), c.kept ? 0.25 : before, 1e-6);
        return;
    }
    MGetGlobalEventProcessor()->ProcessEvents();
    host_test::Call(host.effect, Vst2::effEditIdle);
    EXPECT_EQ(StyleName(), c.kept ? "Minimalistic" : "Default");
    if (!c.kept) {
        EXPECT_EQ(host.Root().GetCurrentSize(), size) << "the editor's size";
        EXPECT_EQ(HostSize(), told) << "the size the host was told";
    }
}

std::string PreviewCaseName(const ::testing::TestParamInfo<PreviewCase>& info)
{
    return "Case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(PreviewingWindows, PreviewWindowsCancel, ::testing::ValuesIn(kPreviewCases),
                         PreviewCaseName);

// The wizard opened again after a close that put the style back: it shows
// the style in force on its Style page, a pick there shows at once and
// Finish keeps it.
class StyleWizardOpenedAgain : public PreviewWindowsCancel {};

const PreviewCase kWizardClosedCases[] = {
    {"closed by its close button", PreviewWindow::Wizard, true, PreviewClose::CloseButton, 1920, 1080, false},
    {"closed by the window manager", PreviewWindow::Wizard, true, PreviewClose::WindowManager, 1920, 1080, false},
    {"closed by Escape", PreviewWindow::Wizard, true, PreviewClose::Escape, 1920, 1080, false},
    {"closed by Cancel", PreviewWindow::Wizard, true, PreviewClose::Cancel, 1920, 1080, false},
};

TEST_P(StyleWizardOpenedAgain, ShowsTheStyleInForceAndAPickThenShowsAndIsKept)
{
    const PreviewCase& c = GetParam();
    RunWizard([&](MStyleWizard& wizard) {
        ClickOn(wizard.GetNextButton());
        ChooseMinimalistic(wizard);
        CloseWindow(wizard, c.close, wizard.GetCancelButton(), nullptr);
    });
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_EQ(StyleName(), "Default");
    RunWizard([&](MStyleWizard& wizard) {
        ClickOn(wizard.GetNextButton());
        const MStringList& names = wizard.GetStyleNames();
        const int32_t shown = wizard.GetStyleSelector()->GetSelection();
        ASSERT_TRUE(shown >= 0 && shown < names.GetCount());
        EXPECT_EQ(ToUTF8(names[shown]), "Default") << "the Style page shows another style than the one in force";
        ChooseMinimalistic(wizard);
        // Next to the last page, then Finish; a run left without an answer
        // would end as Cancel.
        for (int32_t page = wizard.GetCurrentPage(); page + 1 < wizard.GetPageCount(); ++page)
            ClickOn(wizard.GetNextButton());
        ASSERT_EQ(wizard.GetCurrentPage(), wizard.GetPageCount() - 1);
        ClickOn(wizard.GetNextButton());
    });
    MGetGlobalEventProcessor()->ProcessEvents();
    host_test::Call(host.effect, Vst2::effEditIdle);
    EXPECT_EQ(StyleName(), "Minimalistic") << "Finish did not keep the pick";
}

INSTANTIATE_TEST_SUITE_P(PreviewingWindows, StyleWizardOpenedAgain, ::testing::ValuesIn(kWizardClosedCases),
                         PreviewCaseName);

}  // namespace
