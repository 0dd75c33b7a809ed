// The textured style's caption bar: the panel and its buttons, the button
// rules and order, owner buttons with separators, hiding, releasing and
// deleting in either order; a window closed by its close button, the window
// manager, Escape or its owner's end.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleCaptions.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/styles/ShippedStyleWindows.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/NotifyCounter.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

using CaptionInstance = MTexturedStyle::ControlCaptionInstance;

std::string CaptionText(const MString& text) { return styles_test::StyleText(text); }

// What the panel's layouts hold, from the right edge leftwards: the button
// ids, and "|" for an 8-pixel separator.
std::string CaptionRow(const MControl& panel)
{
    std::string row;
    for (int32_t i = 0; i < panel.GetLayoutCount(); ++i) {
        MLayout* layout = panel.GetLayout(i);
        if (dynamic_cast<MLayoutOccupyBorder*>(layout)) {
            row += "| ";
            continue;
        }
        for (int32_t k = 0; k < layout->GetControlCount(); ++k)
            row += CaptionText(layout->GetControl(k)->GetId()) + " ";
    }
    return row;
}

struct CaptionFixture {
    styles_test::StyleFile file;
    MTexturedStyle style;
    gui_test::TestWindows test;

    CaptionFixture()
    {
        MXMLItem& caption = *file.Root().GetOrCreateSubItem("panel")->GetOrCreateSubItem("normalcaption");
        caption.SetAttribute("captionimageheight", 20);
        caption.SetAttribute("contentleftborder", 2);
        caption.SetAttribute("contentrightborder", 3);
        caption.SetAttribute("contenttopborder", 1);
        caption.SetAttribute("contentbottomborder", 1);
        styles_test::ComputeTextured(style, file);
    }
};

MControl* NewCaptionedControl(MControl* parent, const char* type, int32_t captionType = MCaptionType::Normal)
{
    MControl* control = new MControl(parent, "captioned");
    control->SetControlType(MControlType::EnumFromName(type));
    control->SetCaptionType(captionType);
    control->StoreSize({200, 100});
    return control;
}

TEST(TexturedCaptionBar, StandardButtonsByTheirRules)
{
    struct Case {
        const char* what;
        const char* type;
        bool window, collapsable, resizable;
        uint8_t captionFlags;
        const char* row;
    };
    const Case cases[] = {
        {"close and help: help left of close", "window", true, false, false, 1 | 8, "Close Help "},
        {"all four on a resizable window", "window", true, false, true, 15, "Close Maximize Minimize Help "},
        {"maximize needs resizing", "window", true, false, false, 2, ""},
        {"a collapsable panel", "panel", false, true, false, 1 | 2 | 4, "Collapse "},
        {"help on a control", "control", false, false, false, 8, "Help "},
    };
    CaptionFixture fixture;
    for (const Case& c : cases) {
        MControl* control = NewCaptionedControl(nullptr, c.type);
        if (c.window)
            control->InitAsWindow(nullptr, "", 0, {0, 0}, {200, 100}, false);
        control->SetFlag(MControlFlag::Collapsable, c.collapsable);
        control->SetFlag(MControlFlag::ResizableHorizontally, c.resizable);
        control->SetFlag(MControlFlag::ResizableVertically, c.resizable);
        control->SetHelpFlags(c.captionFlags);
        fixture.style.SetUpControl(control);
        MControl* panel = fixture.style.GetCaptionPanel(control);
        ASSERT_NE(panel, nullptr) << c.what;
        EXPECT_EQ(CaptionText(panel->GetId()), "CaptionPanel");
        EXPECT_EQ(panel->GetParent(), control);
        EXPECT_EQ(CaptionRow(*panel), c.row) << c.what;
        delete control;
    }
}

TEST(TexturedCaptionBar, PanelPlaceAndCaptionTextRect)
{
    CaptionFixture fixture;
    MControl window(nullptr, "window");
    MControl* panelControl = NewCaptionedControl(&window, "panel");
    fixture.style.SetUpControl(panelControl);
    MControl* panel = fixture.style.GetCaptionPanel(panelControl);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPosition(), (MVector2DT<int>{2, 1}));
    EXPECT_EQ(panel->GetSize(), (MVector2DT<int>{200 - 2 - 3, 20 - 1 - 1}));
    // Caption type none hides the panel and keeps the bar.
    panelControl->SetCaptionType(MCaptionType::None);
    fixture.style.SetUpControl(panelControl);
    EXPECT_EQ(fixture.style.GetCaptionPanel(panelControl), panel);
    EXPECT_FALSE(panel->IsVisible());
    // A control of a type without captions gets no bar.
    MControl* button = NewCaptionedControl(&window, "button");
    fixture.style.SetUpControl(button);
    EXPECT_EQ(fixture.style.GetCaptionPanel(button), nullptr);
}

TEST(TexturedCaptionBar, OwnerButtonsRightToLeftWithSeparators)
{
    CaptionFixture fixture;
    MControl window(nullptr, "window");
    MControl* control = NewCaptionedControl(&window, "panel");
    control->SetHelpFlags(0);
    std::vector<MCaptionButton*> owners;
    for (const bool bordered : {true, true, false}) { // A, B, C
        MCaptionButton* button = new MCaptionButton(MContent("x"), false);
        button->SetFlag(MCaptionButton::Bordered, bordered);
        control->AddCaptionButton(button);
        owners.push_back(button);
    }
    fixture.style.SetUpControl(control);
    MControl* panel = fixture.style.GetCaptionPanel(control);
    ASSERT_NE(panel, nullptr);
    // C first at the right edge; B is bordered, so a separator precedes it; A too.
    EXPECT_EQ(CaptionRow(*panel), "Button2 | Button1 | Button0 ");
    for (MCaptionButton* owner : owners) {
        EXPECT_NE(fixture.style.GetCaptionButtonControl(owner), nullptr);
        EXPECT_EQ(owner->GetCaptionControl(), fixture.style.GetCaptionButtonControl(owner));
    }
    // A second set-up makes no new controls and the same row.
    MControl* first = fixture.style.GetCaptionButtonControl(owners[0]);
    fixture.style.SetUpControl(control);
    EXPECT_EQ(fixture.style.GetCaptionButtonControl(owners[0]), first);
    EXPECT_EQ(CaptionRow(*panel), "Button2 | Button1 | Button0 ");
    EXPECT_EQ(panel->GetChildCount(), 3);

    fixture.style.ReleaseControl(control);
    EXPECT_EQ(fixture.style.GetCaptionPanel(control), nullptr);
    EXPECT_EQ(control->GetChildCount(), 0);
    for (MCaptionButton* owner : owners) {
        EXPECT_EQ(fixture.style.GetCaptionButtonControl(owner), nullptr);
        EXPECT_EQ(owner->GetCaptionControl(), nullptr);
    }
}

TEST(TexturedCaptionBar, DoubleClickAndButtonsActOnTheControl)
{
    CaptionFixture fixture;
    MControl window(nullptr, "window");
    MControl* control = NewCaptionedControl(&window, "panel");
    control->SetFlag(MControlFlag::Collapsable, true);
    bool clicked = false;
    MCaptionButton* owner = new MCaptionButton(MContent("x"), true, &clicked);
    control->AddCaptionButton(owner);
    fixture.style.SetUpControl(control);
    MControl* panel = fixture.style.GetCaptionPanel(control);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(control->IsCollapsed());
    panel->OnDoubleClick.Fire(MOnClickParams(nullptr, panel, {5, 5}));
    EXPECT_TRUE(control->IsCollapsed());
    panel->OnDoubleClick.Fire(MOnClickParams(nullptr, panel, {5, 5}));
    EXPECT_FALSE(control->IsCollapsed());

    // The owner's button control hands its switched state to the owner button.
    MButton* button = dynamic_cast<MButton*>(fixture.style.GetCaptionButtonControl(owner));
    ASSERT_NE(button, nullptr);
    button->SetSwitched(true);
    button->OnButtonClick.Fire(MOnClickParams(nullptr, button, {1, 1}));
    EXPECT_TRUE(clicked);
}

TEST(TexturedCaptionBar, DeletedWithOrWithoutRelease)
{
    for (const bool release : {true, false}) {
        CaptionFixture fixture;
        MControl* control = NewCaptionedControl(nullptr, "panel");
        control->AddCaptionButton(new MCaptionButton(MContent("x"), false));
        fixture.style.SetUpControl(control);
        if (release)
            fixture.style.ReleaseControl(control);
        delete control; // ASan: no panel, button or tag is touched after it went
    }
}

// A captioned window with Close and Help, with or without help to show.
void CaptionedWindowSetUp(MControl& window, const char* help, MControl* owner = nullptr)
{
    window.InitAsWindow(owner, "Captioned", 0, {0, 0}, {240, 120}, false);
    window.SetFlag(MControlFlag::AutoSaveState, false);
    window.SetControlType(MControlType::EnumFromName("window"));
    window.SetCaptionType(MCaptionType::Normal);
    window.SetHelpFlags(1 | 8);
    if (help)
        window.SetHelp(help);
}

// Nobody calls SetUpControl by hand here: laying a window out in the style
// makes its caption bar, and the next layout shows buttons added since.
TEST(TexturedCaptionBar, MadeWhenTheWindowIsLaidOut)
{
    CaptionFixture fixture;
    MWindowSystemOffscreen system;
    MWindows windows(&system, &fixture.style);
    MControl* window = new MControl(nullptr, "captioned");
    CaptionedWindowSetUp(*window, "Shows a caption."); // Help only where there is help
    MControl* panelControl = NewCaptionedControl(window, "panel");
    panelControl->SetHelpFlags(0);
    panelControl->SetFlag(MControlFlag::Collapsable, true);
    (new MLayoutVertical(window))->AddControl(panelControl);
    EXPECT_EQ(fixture.style.GetCaptionPanel(window), nullptr);

    window->PrepareWindowForDisplay();
    MControl* bar = fixture.style.GetCaptionPanel(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(CaptionRow(*bar), "Close Help ");
    MControl* close = bar->GetChild(0);
    MControl* help = bar->GetChild(1);
    EXPECT_EQ(CaptionText(close->GetId()), "Close");
    EXPECT_GT(close->GetSize().x, 0);
    EXPECT_LT(help->GetPosition().x, close->GetPosition().x) << "Help sits left of Close";
    ASSERT_NE(fixture.style.GetCaptionPanel(panelControl), nullptr) << "children are set up too";
    EXPECT_EQ(CaptionRow(*fixture.style.GetCaptionPanel(panelControl)), "Collapse ");

    MCaptionButton* owner = new MCaptionButton(MContent("x"), false);
    window->AddCaptionButton(owner);
    window->RecomputeSize();
    window->PrepareWindowForDisplay();
    EXPECT_EQ(fixture.style.GetCaptionPanel(window), bar) << "the bar is made once";
    EXPECT_EQ(CaptionRow(*bar), "Close Help Button0 ");
    EXPECT_EQ(owner->GetCaptionControl(), fixture.style.GetCaptionButtonControl(owner));
    EXPECT_NE(owner->GetCaptionControl(), nullptr);
    delete window;

    // Without help to show the Help bit goes before the bar is laid out.
    MControl unhelped(nullptr, "unhelped");
    CaptionedWindowSetUp(unhelped, nullptr);
    unhelped.PrepareWindowForDisplay();
    ASSERT_NE(fixture.style.GetCaptionPanel(&unhelped), nullptr);
    EXPECT_EQ(CaptionRow(*fixture.style.GetCaptionPanel(&unhelped)), "Close ");
}

// Every way a user closes a window. One that runs modally ends its run at
// once with cancel (the input queued behind the close is still waiting when
// the run returns, instead of being eaten until the run gives up); one that
// does not is hidden, no longer counts as shown and tells its close.
TEST(TexturedCaptionBar, EveryWayOfClosingAWindowEndsItsModalRunWithCancel)
{
    enum class Way { CloseButton, WindowManager, Escape, OwnerGoes };
    const std::pair<const char*, Way> ways[] = {{"close button", Way::CloseButton},
                                                {"window manager's close", Way::WindowManager},
                                                {"Escape", Way::Escape},
                                                {"the owner's end", Way::OwnerGoes}};
    for (const auto& entry : ways)
        for (const bool modal : {true, false}) {
            const Way way = entry.second;
            SCOPED_TRACE(std::string(entry.first) + (modal ? ", modal" : ", not modal"));
            CaptionFixture fixture;
            MWindowSystemOffscreen system;
            MWindows windows(&system, &fixture.style);
            auto owner = std::make_unique<MControl>(nullptr, "owner");
            owner->InitAsWindow(nullptr, "Owner", 0, {300, 300}, {100, 80}, false);
            owner->SetFlag(MControlFlag::AutoSaveState, false);
            owner->Show();
            MControl window(nullptr, "captioned");
            gui_test::PlaceFixed(new MControl(&window, "content"), {0, 0}, {200, 80});
            CaptionedWindowSetUp(window, nullptr, owner.get());
            window.SetFlag(MControlFlag::CloseOnEscape);
            window.PrepareWindowForDisplay();
            gui_test::NotifyCounter closed;
            window.OnClose.AddHandler(&closed, &gui_test::NotifyCounter::Count);
            const int32_t number = system.GetWindowNumber(&window);
            const MRectT<int> frame = system.GetFrame(&window);
            std::vector<OffscreenInput> script;
            const auto queue = [&](OffscreenInput::Kind kind, int32_t x, int32_t y) {
                OffscreenInput input;
                input.kind = kind;
                input.window = number;
                input.x = frame.x1 + x;
                input.y = frame.y1 + y;
                if (kind == OffscreenInput::Key)
                    input.key = kKeyEscape;
                script.push_back(input);
            };
            if (way == Way::CloseButton) {
                ASSERT_NE(fixture.style.GetCaptionPanel(&window), nullptr);
                MControl* close = fixture.style.GetCaptionPanel(&window)->GetChild(0);
                ASSERT_EQ(CaptionText(close->GetId()), "Close");
                const MVector2DT<int> origin = close->GetOrigin(), size = close->GetCurrentSize();
                for (OffscreenInput::Kind kind : {OffscreenInput::Move, OffscreenInput::Press, OffscreenInput::Release})
                    queue(kind, origin.x + size.x / 2, origin.y + size.y / 2);
            } else if (way == Way::WindowManager) {
                queue(OffscreenInput::Close, 0, 0);
            } else if (way == Way::Escape) {
                queue(OffscreenInput::Key, 0, 0);
            } else {
                // A move first: the owner goes at the first step's timers.
                queue(OffscreenInput::Move, 5, 40);
            }
            gui_test::DuringModalRun ownerGoes([&] {
                if (way == Way::OwnerGoes)
                    owner.reset();
            });
            if (modal) {
                // Behind the close: moves a run that goes on would take.
                constexpr size_t kAfter = 3;
                for (size_t i = 0; i < kAfter; ++i)
                    queue(OffscreenInput::Move, 5, 40);
                for (const OffscreenInput& input : script)
                    system.GetDisplay().PostInput(input);
                EXPECT_EQ(window.ShowModal(MControl::KeepOwner()), MModalValue::Cancel);
                EXPECT_EQ(system.GetDisplay().GetPendingInputCount(), kAfter) << "the run did not end at the close";
            } else {
                window.Show();
                for (const OffscreenInput& input : script)
                    system.GetDisplay().PostInput(input);
                system.ProcessEvents(&window);
                if (way == Way::OwnerGoes)
                    owner.reset();
            }
            MGetGlobalEventProcessor()->ProcessEvents();
            EXPECT_FALSE(window.IsRunningModally());
            EXPECT_FALSE(window.IsVisible());
            EXPECT_FALSE(window.HasFlag(MControlFlag::Shown));
            EXPECT_FALSE(system.IsVisible(&window));
            if (!modal) {
                EXPECT_EQ(closed.count, 1);
            }
        }
}

// A window with a bar settles: once laid out and painted, further ticks ask
// for no repaint. The bar follows its owner buttons at the next layout.
TEST(TexturedCaptionBar, PaintingAnUnchangedBarAsksForNoRepaint)
{
    CaptionFixture fixture;
    MWindowSystemOffscreen system;
    MWindows windows(&system, &fixture.style);
    MControl window(nullptr, "captioned");
    CaptionedWindowSetUp(window, "Shows a caption.");
    MCaptionButton* owner = new MCaptionButton(MContent("x"), true);
    owner->SetSwitchedContent(MContent("y"));
    window.AddCaptionButton(owner);
    window.PrepareWindowForDisplay();
    for (int32_t i = 0; i < 3; ++i) {
        windows.OnTimer();
        system.Paint(&window);
    }
    const int32_t settled = system.GetInvalidationCount(&window);
    for (int32_t i = 0; i < 5; ++i) {
        windows.OnTimer();
        system.Paint(&window);
    }
    EXPECT_EQ(system.GetInvalidationCount(&window), settled);
    ASSERT_NE(owner->GetCaptionControl(), nullptr);

    // A changed owner button shows at the next layout.
    owner->SetContent(MContent("z"));
    window.RecomputeSize();
    windows.OnTimer();
    system.Paint(&window);
    auto* shown = dynamic_cast<MControlContent*>(owner->GetCaptionControl());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(CaptionText(shown->GetContent().GetText()), "z");
}

// A window with Close, Help and an owner's switch over a collapsable
// panel, as the shipped styles paint it through the window system: the bars
// show over the captions, the captions' texts beside them.
class ShippedCaptionBars : public ::testing::TestWithParam<MStyleArt::Look> {};

TEST_P(ShippedCaptionBars, WindowAndPanelBarsMatchTheirPicture)
{
    styles_test::ShippedStyleWindows shipped(GetParam());
    MTexturedStyle& style = shipped.style;
    style.ComputeMetrics(shipped.windows.get());
    MControl window(nullptr, "captioned");
    CaptionedWindowSetUp(window, "Shows a caption.");
    MCaptionButton* owner = new MCaptionButton(MContent("On"), true);
    window.AddCaptionButton(owner);
    MControl* panel = new MPanel(&window, "panel");
    panel->SetCaption("Panel", MCaptionType::Normal);
    panel->SetFlag(MControlFlag::Collapsable, true);
    panel->SetHelpFlags(0);
    gui_test::PlaceFixed(panel, {4, 4}, {280, 60});
    window.PrepareWindowForDisplay();
    shipped.windows->OnTimer();
    MBitmap shot;
    shipped.system.GetScreenShot(&window, shot);
    ASSERT_GT(shot.GetWidth(), 280);
    gui_test::ExpectMatchesGolden(shot, std::string("captions_") + MStyleArt::LookName(GetParam()));
}

// The style's fonts are shared: a panel's caption bar measures its title in
// capitals, as it is painted, even when a control that shows mixed case
// asked for the same font last.
TEST(ShippedCaptionCase, ACaptionIsMeasuredInItsOwnCase)
{
    styles_test::ShippedStyleWindows shipped(MStyleArt::Look::Default);
    MTexturedStyle& style = shipped.style;
    style.ComputeMetrics(shipped.windows.get());
    ASSERT_TRUE(style.IsUpperCase());
    MControl window(nullptr, "captioned");
    CaptionedWindowSetUp(window, "Shows a caption.");
    MControl* panel = new MPanel(&window, "panel");
    panel->SetCaption("Panel title", MCaptionType::Normal);
    gui_test::PlaceFixed(panel, {4, 4}, {280, 60});
    // A control that shows its texts as written.
    MControl* plain = new MControl(&window, "plain");
    plain->SetFlag(MControlFlag::UpperCase, false);
    window.PrepareWindowForDisplay();
    shipped.windows->OnTimer();
    MControl* bar = style.GetCaptionPanel(panel);
    ASSERT_NE(bar, nullptr);
    const int32_t font = style.GetCaptionElement(panel->GetControlType(), panel->GetCaptionType())->captionFont;
    std::vector<int32_t> widths;
    for (MControl* last : {panel, plain}) {
        style.GetFont(font, last, 0);
        int32_t width = 0, height = 0;
        bar->GetMinimalContentSize(width, height);
        widths.push_back(width);
    }
    // Capitals are wider: a bar measured in mixed case would cut its title.
    const int32_t capitals = style.GetStyleFontFor(font, panel).GetTextWidth(MString("Panel title"));
    ASSERT_GT(capitals, style.GetStyleFontFor(font, plain).GetTextWidth(MString("Panel title")));
    EXPECT_EQ(widths[1], widths[0]);
}

INSTANTIATE_TEST_SUITE_P(Looks, ShippedCaptionBars,
                         ::testing::Values(MStyleArt::Look::Default, MStyleArt::Look::Minimalistic),
                         [](const ::testing::TestParamInfo<MStyleArt::Look>& info) {
                             return std::string(MStyleArt::LookName(info.param));
                         });

}  // namespace
