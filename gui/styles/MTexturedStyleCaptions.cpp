/*
 * Gives a textured-style control with a caption element its caption bar: an instance attached to
 * the control under kInstance holds an overlay panel placed in the caption strip, five standard
 * buttons (close, maximize, minimize, collapse, help) and one button control per caption button
 * the control owns. SetUpControl makes the instance when the control has a caption element and
 * none is attached. It then calls UpdateCaptionButtons, which repositions the panel, drops its
 * layouts and re-adds a layout for each shown button, reusing controls made earlier.
 * PrepareControl runs this before every size, placement and paint. An owner button and its control
 * find each other through a tag in the owner's tag set (kButtonOfOwner) and an attachment on the
 * control (kOwnerOfButton); ReleaseControl undoes both and deletes the panel.
 */
#include "gui/styles/MTexturedStyleCaptions.h"

#include <algorithm>
#include <memory>

#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/styles/MTexturedStyleTypes.h"
#include "values/MGUIEnumerations.h"

using namespace MTexturedStyleDefinition;
using namespace MTexturedStyleCaptionTags;
using Instance = MTexturedStyle::ControlCaptionInstance;

namespace {

// The caption-button bits of a control.
enum : uint8_t { kCaptionClose = 1, kCaptionMaximize = 2, kCaptionMinimize = 4, kCaptionHelp = 8 };
// The band a separator layout occupies in front of a bordered owner button.
constexpr int32_t kCaptionSeparatorWidth = 8;
// Extra width in the panel's minimal width, past the caption text and the element's content
// borders.
constexpr int32_t kCaptionPanelSpare = 8;

// Reads the instance SetUpControl attached under kInstance.
Instance* CaptionInstanceOf(const MControl* control)
{
    return static_cast<Instance*>(control->GetAttachment(kInstance));
}

// The tag item of an owner caption button with the id, or null.
MTagSet<8>::Item* CaptionButtonTag(MCaptionButton& button, uint32_t id)
{
    // Find gives a negative index when no item has the id.
    const int32_t index = button.GetTags().Find(id);
    return index < 0 ? nullptr : &button.GetTags().GetItem(index);
}

}  // namespace

// --- The panel and its buttons ------------------------------------------------------

Instance::MCaptionPanel::MCaptionPanel(MControl* control, const CaptionElement* element)
    : MPanel(control, "CaptionPanel", false), fElement(element)
{
    // It sits in the caption, outside the control's client area: placed
    // from the control's corner, clipped by the control alone and not
    // counted in its size (an editor keeps the size its contents give).
    SetFlag(MControlFlag::Overlay, true);
    // Its buttons stay live while the control is closed or disabled: the
    // "Enable" button of a panel switched off either way switches it on.
    SetFlag(MControlFlag::InputWhileParentClosed, true);
}

// The width is replaced, not raised, by the caption text's width plus the content borders and the
// spare; e.g. text 60, borders 4 and 4 gives 60+4+4+8 = 76. The height stays as MPanel gives it.
// Without a parent, a base style or an element, MPanel's own size stands.
void Instance::MCaptionPanel::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MPanel::GetMinimalContentSize(width, height);
    MControl* control = GetParent();
    MStyle* style = GetStyle();
    MBaseStyle* base = dynamic_cast<MBaseStyle*>(style);
    if (!control || !base || !fElement)
        return;
    MFreeTypeFont& font = base->GetStyleFontFor(fElement->captionFont, control);
    width = font.GetTextWidth(control->GetCaption()) + fElement->contentLeftBorder + fElement->contentRightBorder +
            kCaptionPanelSpare;
}

Instance::MCaptionButtonControl::MCaptionButtonControl(MCaptionPanel* panel, const MString& name,
                                                       const MContent& content)
    : MButton(panel, name, content), fPanel(panel)
{
    // The caption button type lets the style paint these apart from ordinary buttons.
    SetControlType(MControlType::EnumFromName("captionbutton"));
}

// --- The instance ------------------------------------------------------------------

Instance::ControlCaptionInstance(MControl* control, const CaptionElement* element)
    : fControl(control), fPanel(new MCaptionPanel(control, element))
{
    // Registered once, here; the panel lives as long as the instance uses it.
    fPanel->OnDoubleClick.AddHandler(this, &Instance::OnCaptionDoubleClick);
}

// Returns true only when it made the button, so callers add the click handler exactly once per
// button. A hidden button is kept, not deleted, and neither gets a layout nor counts in
// fShownCount.
bool Instance::EnsureCaptionButton(MCaptionButtonControl*& button, bool visible, const MString& name,
                                   const MContent& content, bool separator, MCaptionButton* owner,
                                   bool contentChanged)
{
    if (!visible) {
        if (button)
            button->SetVisible(false);
        return false;
    }
    // The separator's layout is added before the button's, so the gap goes next to the button on
    // the side of the buttons placed earlier.
    if (separator)
        (new MLayoutOccupyBorder(fPanel))->SetBands(0, 0, kCaptionSeparatorWidth, 0);
    bool made = false;
    if (button) {
        if (contentChanged)
            button->SetContent(content);
        button->SetVisible(true);
    } else {
        button = new MCaptionButtonControl(fPanel, name, content);
        // The width the owner asks for is applied after the style defaults, so those defaults
        // cannot replace it.
        button->ApplyStyleDefaults();
        // A width the owner asks for is the least the button gets; a longer
        // text widens it.
        if (owner && owner->GetMinimalSize().x > 0)
            button->SetMinimalClientSize({owner->GetMinimalSize().x, 0});
        made = true;
    }
    (new MLayoutRight(fPanel))->AddControl(button);
    ++fShownCount;
    return made;
}

// Called before each paint, so everything is either set only on change or rebuilt cheaply each
// time.
void Instance::UpdateCaptionButtons(MTexturedStyle& style)
{
    const CaptionElement* element = style.GetCaptionElement(fControl->GetControlType(), fControl->GetCaptionType());
    // Without a caption element the panel is hidden but its buttons and the instance stay, ready
    // for when an element returns.
    if (!element) {
        fPanel->SetVisible(false);
        return;
    }
    fPanel->SetElement(element);
    const MRectT<int> place = style.GetCaptionPanelRect(fControl);
    fPanel->SetPosition({place.x1, place.y1});
    // Inclusive rectangle to size: x1 4 and x2 195 give a width of 192.
    fPanel->StoreSize({place.x2 + 1 - place.x1, place.y2 + 1 - place.y1});
    fPanel->DeleteLayouts();
    // fShownCount restarts so separators depend only on buttons shown in this pass.
    fShownCount = 0;

    const uint8_t flags = fControl->GetHelpFlags();
    const bool root = fControl->IsWindow();
    // Close, maximize and minimize appear only on windows; maximize also needs resizing in both
    // directions, minimize a window that is not embedded. Collapse and help do not need a window.
    const bool resizable = fControl->HasFlag(MControlFlag::ResizableHorizontally) &&
                           fControl->HasFlag(MControlFlag::ResizableVertically);
    struct Standard {
        const char* name;
        const char* icon;
        bool shown;
        void (Instance::*handler)(MOnClickParams*);
    };
    const Standard standards[kSlotCount] = {
        {"Close", "close", (flags & kCaptionClose) && root, &Instance::OnCloseClicked},
        {"Maximize", "fullscreen", (flags & kCaptionMaximize) && root && resizable, &Instance::OnMaximizeClicked},
        {"Minimize", "minimize", (flags & kCaptionMinimize) && root && !fControl->HasFlag(MControlFlag::Embedded),
         &Instance::OnMinimizeClicked},
        {"Collapse", "collapse",
         fControl->HasFlag(MControlFlag::Collapsable) && !fControl->HasFlag(MControlFlag::CollapseWhenClosed),
         &Instance::OnCollapseClicked},
        {"Help", "help", (flags & kCaptionHelp) != 0, &Instance::OnHelpClicked},
    };
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const Standard& standard = standards[slot];
        const MContent content(MString(), MStdIcon::EnumFromName(standard.icon));
        if (EnsureCaptionButton(fButtons[slot], standard.shown, standard.name, content, false, nullptr))
            fButtons[slot]->OnButtonClick.AddHandler(this, standard.handler);
    }
    // The maximize button is a switch that mirrors the maximized state, set only when it differs.
    if (MCaptionButtonControl* maximize = fButtons[kMaximize]) {
        maximize->SetMode(MButton::kSwitchable, true);
        if (maximize->IsSwitched() != fControl->IsMaximized())
            maximize->SetSwitched(fControl->IsMaximized());
    }

    // Owner buttons are taken from last to first, after the standard buttons.
    for (int32_t i = fControl->GetCaptionButtonCount() - 1; i >= 0; --i) {
        MCaptionButton& owner = *fControl->GetCaptionButton(i);
        SpecialCaptionButtonTag* tag = nullptr;
        if (MTagSet<8>::Item* existing = CaptionButtonTag(owner, kButtonOfOwner)) {
            tag = static_cast<SpecialCaptionButtonTag*>(existing->tag.GetObject());
        } else {
            const int32_t free = owner.GetTags().FindFree();
            if (free < 0)
                continue; // no room for the tag: the button is not shown
            // A new tag joins the owner's free tag slot; release hands the object to the item.
            auto made = std::make_unique<SpecialCaptionButtonTag>();
            tag = made.get();
            MTagSet<8>::Item& item = owner.GetTags().GetItem(free);
            item.id = kButtonOfOwner;
            item.tag.SetObject(made.release(), true);
        }
        // A separator only when some button, standard or owner, was already placed in this pass.
        const bool separator = fShownCount > 0 && owner.HasFlag(MCaptionButton::Bordered);
        // Compared with the content stored in the tag last pass, so an unchanged content is not
        // set again.
        const bool contentChanged = !tag->content.ShowsSameAs(owner.GetContent());
        if (EnsureCaptionButton(tag->control, true, "Button" + MString::FromInteger(i), owner.GetContent(), separator,
                                &owner, contentChanged))
            tag->control->OnButtonClick.AddHandler(this, &Instance::OnOwnerButtonClicked);
        tag->content = owner.GetContent();
        MCaptionButtonControl* button = tag->control;
        // Links both ways: the attachment serves OnOwnerButtonClicked, the owner's caption control
        // serves the owner.
        button->SetAttachment(kOwnerOfButton, &owner, false);
        owner.SetCaptionControl(button);
        button->SetHelp(owner.GetHelp());
        // EnsureCaptionButton showed the button; the owner's Shown flag decides, though it still
        // counted in fShownCount.
        button->SetVisible(owner.HasFlag(MCaptionButton::Shown));
        button->SetEnabled(owner.HasFlag(MCaptionButton::Enabled));
        button->SetMode(MButton::kSwitchable, owner.IsSwitch());
        button->SetMode(MButton::kUnswitchable, owner.HasFlag(MCaptionButton::Unswitchable));
        if (owner.IsSwitch()) {
            const bool switchedContent = owner.HasFlag(MCaptionButton::SwitchedContent);
            // Switched content is set only when it appears or changes, and cleared only when it
            // was set before.
            if (switchedContent && (!tag->hasSwitchedContent || !tag->switchedContent.ShowsSameAs(owner.GetSwitchedContent())))
                button->SetSwitchedContent(owner.GetSwitchedContent());
            else if (!switchedContent && tag->hasSwitchedContent)
                button->ClearSwitchedContent();
            tag->hasSwitchedContent = switchedContent;
            tag->switchedContent = owner.GetSwitchedContent();
            // Set only when it differs: the bar is refreshed before every
            // paint, and a set repaints the button.
            if (button->IsSwitched() != owner.GetState().Get())
                button->SetSwitched(owner.GetState().Get());
        }
    }
    fPanel->SetVisible(true);
}

// Collapsing wins over maximizing when the control can do both.
void Instance::OnCaptionDoubleClick(MOnClickParams*)
{
    if (fControl->HasFlag(MControlFlag::Collapsable))
        fControl->ToggleCollapsed();
    else if (fControl->IsWindow() && (fControl->GetHelpFlags() & kCaptionMaximize))
        fControl->ToggleMaximize();
}

// As Escape and the window manager's close: a modal run ends with cancel,
// a window that does not run modally is hidden.
void Instance::OnCloseClicked(MOnClickParams*) { fControl->CloseIfAllowed(); }
void Instance::OnMaximizeClicked(MOnClickParams*) { fControl->ToggleMaximize(); }
void Instance::OnMinimizeClicked(MOnClickParams*) { fControl->Minimize(); }
void Instance::OnCollapseClicked(MOnClickParams*) { fControl->ToggleCollapsed(); }
void Instance::OnHelpClicked(MOnClickParams*) { MControl::OnHelpCaptionButtonClick(fControl); }

// The sender's attachment leads back to the owner, which is told the button's switched state.
void Instance::OnOwnerButtonClicked(MOnClickParams* params)
{
    MButton* button = static_cast<MButton*>(params->sender);
    if (!button)
        return;
    if (MCaptionButton* owner = static_cast<MCaptionButton*>(button->GetAttachment(kOwnerOfButton)))
        owner->Click(fControl, button->IsSwitched());
}

// --- The style's operations ------------------------------------------------------------

void MTexturedStyle::SetUpControl(MControl* control)
{
    const CaptionElement* element = GetCaptionElement(control->GetControlType(), control->GetCaptionType());
    Instance* instance = CaptionInstanceOf(control);
    // An instance is made only when none exists and the control has a caption element; an existing
    // one is updated even when the element is gone, so its panel is hidden.
    if (!instance && element) {
        // The control owns the instance from the call on, also when it refuses it.
        Instance* made = new Instance(control, element);
        // When the control refuses the attachment it has already taken ownership, so nothing here
        // may delete or use it.
        if (!control->SetAttachment(kInstance, made, true))
            return;
        instance = made;
    }
    if (instance)
        instance->UpdateCaptionButtons(*this);
}

void MTexturedStyle::PrepareControl(MControl* control, MDrawer*)
{
    // Either test suffices: an attached instance without an element still needs its panel hidden.
    if (CaptionInstanceOf(control) || GetCaptionElement(control->GetControlType(), control->GetCaptionType()))
        SetUpControl(control);
}

void MTexturedStyle::ReleaseControl(MControl* control)
{
    Instance* instance = CaptionInstanceOf(control);
    if (!instance)
        return;
    // Owner buttons lose their tags and their links to caption controls before the panel that
    // holds those controls is deleted.
    for (int32_t i = control->GetCaptionButtonCount() - 1; i >= 0; --i) {
        MCaptionButton& owner = *control->GetCaptionButton(i);
        if (MTagSet<8>::Item* item = CaptionButtonTag(owner, kButtonOfOwner))
            item->Release();
        owner.SetCaptionControl(nullptr);
    }
    delete instance->GetPanel();
    control->RemoveAttachment(kInstance);
}

MControl* MTexturedStyle::GetCaptionButtonControl(MCaptionButton* button)
{
    // Null for a null button or one that never got a caption control.
    MTagSet<8>::Item* item = button ? CaptionButtonTag(*button, kButtonOfOwner) : nullptr;
    return item ? static_cast<Instance::SpecialCaptionButtonTag*>(item->tag.GetObject())->control : nullptr;
}

MVector2DT<int> MTexturedStyle::AdjustSize(MControl* control, MVector2DT<int> size, int32_t flag)
{
    // The caption bar's width counts only when its panel is shown; e.g. a panel minimum of 76 with
    // content borders 6 and 6 makes the control at least 88 wide.
    size = MBaseStyle::AdjustSize(control, size, flag);
    const MControl* panel = control ? GetCaptionPanel(control) : nullptr;
    const CaptionElement* caption =
        panel && panel->IsVisible() ? GetCaptionElement(control->GetControlType(), control->GetCaptionType()) : nullptr;
    if (caption)
        size.x = std::max(size.x, panel->GetMinimalSize().x + caption->contentLeftBorder + caption->contentRightBorder);
    return size;
}

MControl* MTexturedStyle::GetCaptionPanel(MControl* control) const
{
    // Null when SetUpControl has not attached an instance.
    const Instance* instance = CaptionInstanceOf(control);
    return instance ? instance->GetPanel() : nullptr;
}
