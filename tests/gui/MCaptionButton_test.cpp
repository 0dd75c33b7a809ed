// Caption buttons: their defaults, the own-or-referenced state, the click
// that the caption bar passes on, and the "Enable" button on a panel.

#include <gtest/gtest.h>

#include "gui/MCaptionButton.h"
#include "gui/MControl.h"

namespace {

// Counts click notices and keeps the sender and button of the last one, so a test can check what
// Click passed on.
struct CaptionClicks : MEventTarget {
    void Clicked(MOnItemParams<MCaptionButton*>* params)
    {
        ++count;
        sender = params->sender;
        button = params->item;
    }
    int count = 0;
    void* sender = nullptr;
    MCaptionButton* button = nullptr;
};

TEST(CaptionButton, ANewButtonIsVisibleEnabledAndShowsNoSwitchedContent)
{
    // The defaults are the same whether or not the button is a switch; only IsSwitch follows the
    // argument.
    for (const bool switchable : {false, true}) {
        MCaptionButton button("PresetNext", MContent(MString(">")), switchable, MBoundBool());
        EXPECT_TRUE(button.HasFlag(MCaptionButton::Shown));
        EXPECT_TRUE(button.HasFlag(MCaptionButton::Enabled));
        EXPECT_TRUE(button.HasFlag(MCaptionButton::Documented));
        EXPECT_FALSE(button.HasFlag(MCaptionButton::SwitchedContent));
        EXPECT_FALSE(button.HasFlag(MCaptionButton::Bordered));
        EXPECT_EQ(button.IsSwitch(), switchable);
        EXPECT_EQ(button.GetName(), MString("PresetNext"));
        EXPECT_EQ(button.GetMinimalSize(), (MVector2DT<int>{0, 0}));
        EXPECT_EQ(button.GetTags().FindFree(), 0) << "all tag slots free";
        EXPECT_EQ(button.GetCaptionControl(), nullptr);
        EXPECT_FALSE(button.IsChanged());
    }
}

TEST(CaptionButton, AnOwnStateIsCopiedAReferencedOneIsShared)
{
    MBoundBool own(true);
    // A plain MBoundBool is taken by value: a later change to it does not reach the button, and
    // the button's binding points elsewhere.
    MCaptionButton copied("Own", MContent(), true, own);
    own.Set(false);
    EXPECT_TRUE(copied.GetState().Get()) << "the button keeps its own copy";
    EXPECT_NE(copied.GetBinding(), own.GetPointer());

    bool panelFlag = false;
    // Referring binds to the caller's bool: reads see its current value, and SetSwitchValue writes
    // into it and marks the button changed.
    MCaptionButton shared("Shared", MContent(), true, MBoundBool::Referring(&panelFlag));
    panelFlag = true;
    EXPECT_TRUE(shared.GetState().Get()) << "every change of the owner's bool shows";
    shared.SetSwitchValue(false);
    EXPECT_FALSE(panelFlag) << "and the button writes it";
    EXPECT_TRUE(shared.IsChanged());
}

TEST(CaptionButton, AClickTakesTheSwitchedStateAndFiresWithTheWindow)
{
    MControl window(nullptr, "w");
    bool flag = false;
    MCaptionButton button("Random", MContent(), true, MBoundBool::Referring(&flag));
    CaptionClicks clicks;
    button.AddClickHandler(&clicks, &CaptionClicks::Clicked);
    // The window passed to Click comes back as the handler's sender, and the switch's state takes
    // the clicked value.
    button.Click(&window, true);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(button.IsChanged());
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.sender, &window);
    EXPECT_EQ(clicks.button, &button);

    MCaptionButton plain("Copy", MContent(), false, MBoundBool::Referring(&flag));
    // Clicking with false leaves the bool true, because a button that is not a switch never writes
    // its state.
    plain.Click(&window, false);
    EXPECT_TRUE(flag) << "a button that is not a switch leaves the state alone";
}

TEST(CaptionButton, EnableSwitchesItsPanelInBothModes)
{
    struct Case {
        uint8_t mode;
        bool initial;
    };
    // Mode 0 switches the panel's own enabled state. Mode 1 switches its Open flag and keeps the
    // panel enabled. Each mode starts from both initial states.
    for (const Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}}) {
        MControl window(nullptr, "w");
        MControl* panel = new MControl(&window, "panel");
        MControl* child = new MControl(panel, "child");
        MControl* captionBar = new MControl(panel, "CaptionPanel");
        // The caption bar takes input while its parent is closed, so in both modes its button
        // stays live and painted live while the panel's other children switch.
        captionBar->SetFlag(MControlFlag::InputWhileParentClosed);
        MControl* enableButton = new MControl(captionBar, "Button0");
        bool enabled = c.initial;
        MCaptionButtonEnable button(MBoundBool::Referring(&enabled), panel, c.mode, MContent());
        EXPECT_EQ(button.GetName(), MString("Enable"));
        EXPECT_TRUE(button.IsSwitch());
        auto panelOn = [&] { return c.mode == 0 ? panel->IsEnabled() : panel->HasFlag(MControlFlag::Open); };
        EXPECT_EQ(panelOn(), c.initial) << "the first state is applied at once, mode " << int(c.mode);
        EXPECT_EQ(child->IsEnabledInTree(), c.initial) << "mode " << int(c.mode);
        // Bit 1 of the paint state is read as "takes input"; the child's must follow the panel's
        // state.
        EXPECT_EQ((child->GetPaintState() & 1) != 0, c.initial) << "painted as it takes input, mode " << int(c.mode);
        EXPECT_TRUE(panel->IsEnabled() || c.mode == 0) << "mode 1 keeps the panel itself enabled";
        auto expectCaptionLive = [&](const char* when) {
            EXPECT_TRUE(enableButton->IsEnabledInTree()) << "the caption bar stays live, mode " << int(c.mode) << when;
            EXPECT_TRUE(enableButton->GetPaintState() & 1) << "and looks live, mode " << int(c.mode) << when;
        };
        expectCaptionLive(", first state");
        button.Click(&window, !c.initial);
        expectCaptionLive(", switched");
        EXPECT_EQ(enabled, !c.initial);
        EXPECT_EQ(panelOn(), !c.initial) << "mode " << int(c.mode);
        EXPECT_EQ(child->IsEnabledInTree(), !c.initial) << "mode " << int(c.mode);
        EXPECT_EQ((child->GetPaintState() & 1) != 0, !c.initial) << "painted as it takes input, mode " << int(c.mode);
    }
}

}  // namespace
