// The meters pop-up: the whole panel moves into a floating "Meters" window
// and back, by the button, by closing the window, and when the editor
// closes while it is open; a new panel parent takes the controls over.

#include <gtest/gtest.h>

#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MGraphEditor.h"
#include "tests/meters/MetersEditorFixture.h"

using namespace MMeters;

namespace {

struct PopupEditor : meters_test::MetersEditor {
    PopupEditor() { panelChildren = w.window.GetChildCount(); }

    // Clicks the panel's pop-up button in whichever window holds it.
    void PressPopupButton()
    {
        MButton* button = set.fMeters.GetControlButton("MetersPopup");
        ASSERT_NE(button, nullptr);
        ClickIn(button);
    }
    // The panel's controls live in the editor's window.
    void ExpectInEditor(MControl* parent)
    {
        EXPECT_EQ(set.fMeters.GetPopup(), nullptr);
        EXPECT_EQ(parent->GetChildCount(), panelChildren);
        EXPECT_EQ(set.fMeters.GetMetersPanel()->GetWindow(), &w.window);
        EXPECT_EQ(set.fMeters.GetTimeGraphControl()->GetWindow(), &w.window);
    }

    int32_t panelChildren = 0;
};

}  // namespace

TEST(MetersPopupWindow, ButtonMovesThePanelOutAndBack)
{
    PopupEditor editor;
    ::MMeters::MMeters& meters = editor.set.fMeters;
    editor.PressPopupButton();
    MControl* popup = meters.GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsWindow());
    EXPECT_EQ(popup->GetId(), MString("MetersPopup"));
    EXPECT_EQ(popup->GetCaption(), MString("Meters"));
    EXPECT_EQ(editor.w.window.GetChildCount(), 0);
    EXPECT_EQ(meters.GetMetersPanel()->GetWindow(), popup);
    EXPECT_EQ(meters.GetControlButton("MetersPopup")->GetWindow(), popup);
    // The refresh reaches the parts where they now are.
    meters.RefreshMeters();
    editor.PressPopupButton();
    editor.ExpectInEditor(&editor.w.window);
}

TEST(MetersPopupWindow, ClosingTheWindowBringsThePanelBack)
{
    PopupEditor editor;
    ::MMeters::MMeters& meters = editor.set.fMeters;
    meters.TogglePopup();
    ASSERT_NE(meters.GetPopup(), nullptr);
    meters.GetPopup()->Close(0);
    MGetGlobalEventProcessor()->ProcessEvents();
    editor.ExpectInEditor(&editor.w.window);
    // A second pop-up is not closed by anything the first one left behind.
    meters.TogglePopup();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_NE(meters.GetPopup(), nullptr);
}

TEST(MetersPopupWindow, EditorClosingWithThePopupOpenDeletesEverything)
{
    PopupEditor editor;
    editor.set.fMeters.TogglePopup();
    ASSERT_NE(editor.set.fMeters.GetPopup(), nullptr);
    editor.set.EditorClosed();
    EXPECT_EQ(editor.set.fMeters.GetPopup(), nullptr);
    EXPECT_EQ(editor.set.fMeters.GetTimeGraphControl(), nullptr);
    EXPECT_FALSE(editor.set.fOutput.IsAttached());
}

TEST(MetersPopupWindow, NewPanelParentTakesTheControlsUnlessThePopupHoldsThem)
{
    PopupEditor editor;
    ::MMeters::MMeters& meters = editor.set.fMeters;
    MControl secondWindow(nullptr, "SecondParent");
    secondWindow.InitAsWindow(nullptr, "", 0, {500, 100}, {300, 200}, false);
    MControl* second = &secondWindow;
    const int32_t children = editor.w.window.GetChildCount();
    // With the pop-up open the controls stay in it; closing it brings them
    // to the new parent.
    meters.TogglePopup();
    meters.SetPanelParent(second);
    EXPECT_EQ(second->GetChildCount(), 0);
    EXPECT_EQ(meters.GetPanelParent(), second);
    meters.ClosePopup();
    EXPECT_EQ(second->GetChildCount(), children);
    EXPECT_EQ(meters.GetMetersPanel()->GetParent(), second);
    // Moving back without the pop-up moves them at once.
    meters.SetPanelParent(&editor.w.window);
    EXPECT_EQ(second->GetChildCount(), 0);
    EXPECT_EQ(meters.GetMetersPanel()->GetParent(), &editor.w.window);
    EXPECT_EQ(editor.w.window.GetChildCount(), children);
}
