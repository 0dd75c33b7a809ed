/*
 * Implements push, switch and radio buttons. A button's switched state lives in its own bool, an
 * owner's bool or byte, or, for a radio group, in a shared int32 that holds fSwitchedValue while
 * this button is chosen. Buttons sharing that int are joined in a ring through fNextInGroup, found
 * by searching the whole control tree, so a deselected member can repaint. Mouse and Return
 * presses pass through ChangePress, and a release inside the button runs Click, which toggles,
 * posts OnButtonClick and closes the window with the modal value.
 */
#include "gui/controls/MButton.h"

#include <algorithm>

#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "gui/MSTMLContent.h"
#include "core/MTranslate.h"
#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MStatic.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kButtonControlType = 6;       // "button"
constexpr int32_t kNoBackgroundControlType = 1; // "nobackground"
constexpr int32_t kButtonLinkCursor = 4;
constexpr uint8_t kButtonPressedPaintState = 8;
constexpr uint8_t kButtonHoveredPaintState = 4;

struct MStandardButton {
    const char* text;
    const char* icon;
    int32_t modalValue;
};

// Indexed by StandardKind, so the order must follow its values; "Close" shares Cancel's icon and
// modal value.
constexpr MStandardButton kStandardButtons[] = {
    {"Ok", "ok", MModalValue::Ok},        {"Cancel", "cancel", MModalValue::Cancel},
    {"Close", "cancel", MModalValue::Cancel}, {"Yes", "ok", MModalValue::Yes},
    {"No", "cancel", MModalValue::No},    {"Process", "process", MModalValue::None},
};

// Every button of the tree under root that belongs to the group.
MButton* FindButtonInGroup(MControl* root, const int32_t* group, const MButton* except)
{
    // Depth first, this returns the first button other than except that points at the same int;
    // one member is enough to splice into the ring.
    if (auto* button = dynamic_cast<MButton*>(root); button && button != except && button->GetRadioGroup() == group)
        return button;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (MButton* found = FindButtonInGroup(root->GetChild(i), group, except))
            return found;
    return nullptr;
}

MControl* ButtonTreeRoot(MControl* control)
{
    // Climbs to the topmost control, so group members are found anywhere in the tree, not only
    // among siblings.
    while (control->GetParent())
        control = control->GetParent();
    return control;
}

} // namespace

MButton::MButton(MControl* parent, const MString& id, const MContent& content)
    : MControlContent(parent, id, MContent())
{
    SetFlag(MControlFlag::PressRedraw);
    SetControlType(kButtonControlType);
    ApplyStyleDefaults();
    SetContentNoRepaint(content);
}

MButton::MButton(MControl* parent, const MString& id, StandardKind kind) : MButton(parent, id)
{
    MContent content;
    // A kind outside the table leaves the content empty and the modal value as it was.
    if (kind >= 0 && kind < static_cast<int32_t>(std::size(kStandardButtons))) {
        const MStandardButton& standard = kStandardButtons[kind];
        content = MContent(MTranslate(MGetTranslationDictionary(), standard.text, MString()),
                           MStdIcon::EnumFromName(standard.icon));
        fModalValue = standard.modalValue;
    }
    const MVector2DT<int> minimal = GetMinimalClientSize();
    SetMinimalClientSize({minimal.x, std::max(minimal.y, 24)});
    SetContent(content);
}

MButton::~MButton()
{
    // The write lock is held while the button is unlinked, so no ring member is left pointing at
    // it.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    LeaveGroup();
}

void MButton::SetMode(uint8_t bits, bool on)
{
    // Example: fMode 0101 with SetMode(0100, false) becomes 0001.
    fMode = static_cast<uint8_t>(on ? fMode | bits : fMode & ~bits);
}

// --- Switching --------------------------------------------------------------------

bool MButton::IsSwitchedUnlocked() const { return fGroupValue ? *fGroupValue == fSwitchedValue : SwitchedState(); }

void MButton::StoreSwitched(bool on)
{
    // A bound byte takes precedence over the bool pointer.
    if (fSwitchedByte)
        *fSwitchedByte = on ? 1 : 0;
    else
        *fSwitched = on;
}

bool MButton::IsSwitched()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return IsSwitchedUnlocked();
}

void MButton::SetSwitched(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A button outside any group flags fStateChanged only when the stored state actually changes.
    if (!fGroupValue) {
        if (SwitchedState() != on) {
            StoreSwitched(on);
            fStateChanged = true;
        }
    } else if (*fGroupValue != fSwitchedValue) {
        // The ring links every button of the group, so the one deselected repaints.
        const int32_t old = *fGroupValue;
        MButton* button = this;
        do {
            if (button->fSwitchedValue == old)
                button->Invalidate();
            // The walk ends on a null link or on returning to this button.
            button = button->fNextInGroup;
        } while (button && button != this);
        *fGroupValue = fSwitchedValue;
    } else if (fMode & kUnswitchable) {
        *fGroupValue = fUnswitchedValue;
    }
    Invalidate();
}

void MButton::SetSwitchedValue(int32_t value)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fSwitchedValue = value;
    Invalidate();
}

void MButton::SetUnswitchedValue(int32_t value)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fUnswitchedValue = value;
    Invalidate();
}

void MButton::LeaveGroup()
{
    // A button that is alone or whose link points to itself needs no unlinking. Example: in ring
    // A, B, C, when C leaves, the walk stops at B, and B then points to A.
    if (fNextInGroup && fNextInGroup != this) {
        MButton* previous = fNextInGroup;
        while (previous->fNextInGroup != this)
            previous = previous->fNextInGroup;
        previous->fNextInGroup = fNextInGroup;
    }
    fNextInGroup = nullptr;
}

void MButton::SetRadioGroup(int32_t* groupValue)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Leaving any earlier ring first keeps a button in at most one ring.
    LeaveGroup();
    fGroupValue = groupValue;
    if (groupValue) {
        MButton* member = FindButtonInGroup(ButtonTreeRoot(this), groupValue, this);
        // Inserts right after the member found: A→B→A plus C gives A→C→B→A; with no member found,
        // the button forms a ring of one.
        fNextInGroup = member ? member->fNextInGroup : this;
        if (member)
            member->fNextInGroup = this;
    }
    Invalidate();
}

void MButton::SetSwitchedRef(const MSwitchBinding& binding)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A state pointer rebinds the bool and drops any byte; a set value is written into whichever
    // storage is current; otherwise the button returns to its own bool. fStateChanged is raised in
    // every case.
    if (binding.state) {
        fSwitched = binding.state;
        fSwitchedByte = nullptr;
    } else if (binding.set) {
        StoreSwitched(binding.value);
    } else {
        fSwitched = &fOwnSwitched;
        fSwitchedByte = nullptr;
    }
    fStateChanged = true;
    Invalidate();
}

void MButton::SetSwitchedByteRef(uint8_t* byte)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fSwitchedByte = byte;
    // A null byte goes back to the button's own bool, not to an owner's bool bound earlier.
    if (!byte)
        fSwitched = &fOwnSwitched;
    fStateChanged = true;
    Invalidate();
}

// --- Content -------------------------------------------------------------------------

void MButton::SetSwitchedContent(const MContent& content)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MLockGuard contentGuard(GetContentLock());
    fSwitchedContent = content;
    // The switched content is centred like the normal content.
    OnContentChanged(fSwitchedContent);
    fMode |= kHasSwitchedContent;
    Invalidate();
}

void MButton::ClearSwitchedContent()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetMode(kHasSwitchedContent, false);
    Invalidate();
}

const MContent& MButton::GetShownContent()
{
    // This reads only the button's own stored state, whereas GetPaintedContent also follows the
    // group's value.
    return (fMode & kHasSwitchedContent) && SwitchedState() ? fSwitchedContent : fContent;
}

const MContent& MButton::GetPaintedContent()
{
    return (fMode & kHasSwitchedContent) && IsSwitchedUnlocked() ? fSwitchedContent : fContent;
}

void MButton::OnContentChanged(MContent& content) { content.Edit().alignment = MAlignment::CenterCenter; }

void MButton::SetShowBackground(bool show)
{
    SetControlType(show ? kButtonControlType : kNoBackgroundControlType);
    ApplyStyleDefaults();
}

namespace {

enum ButtonXmlAttribute : int32_t {
    kButtonXmlSwitchable, kButtonXmlUnswitchable, kButtonXmlSwitched, kButtonXmlSwitchedValue,
    kButtonXmlUnswitchedValue, kButtonXmlModalValue, kButtonXmlShowBackground, kButtonXmlAttributeCount
};

} // namespace

void MButton::LoadFromXml(const MXMLItem& element)
{
    MControlContent::LoadFromXml(element);
    // The names must stay in the order of ButtonXmlAttribute, since found is indexed by those
    // values.
    static const MXmlAttributeNames names{"switchable",      "unswitchable", "switched",      "switchedvalue",
                                          "unswitchedvalue", "modalvalue",   "showbackground"};
    const MXmlFoundAttributes<kButtonXmlAttributeCount> found(names, element);
    int32_t number = 0;
    if (found.ReadInt(kButtonXmlSwitchable, number))
        SetMode(kSwitchable, number != 0);
    if (found.ReadInt(kButtonXmlUnswitchable, number))
        SetMode(kUnswitchable, number != 0);
    if (found.ReadInt(kButtonXmlSwitched, number))
        SetSwitched(number != 0);
    if (found.ReadInt(kButtonXmlSwitchedValue, number))
        SetSwitchedValue(number);
    if (found.ReadInt(kButtonXmlUnswitchedValue, number))
        SetUnswitchedValue(number);
    if (const MAttribute* modal = found[kButtonXmlModalValue])
        fModalValue = MModalValue::EnumFromName(modal->value);
    if (found.ReadInt(kButtonXmlShowBackground, number))
        SetShowBackground(number != 0);
}

// --- Painting --------------------------------------------------------------------------

uint8_t MButton::GetPaintState() const
{
    // The button counts as pressed while it is switched or held down by the mouse or by Return.
    const bool pressed = IsSwitchedUnlocked() || (fMode & (kMousePressed | kKeyPressed));
    const uint8_t state = MControlContent::GetPaintState();
    return static_cast<uint8_t>(pressed ? state | kButtonPressedPaintState : state & ~kButtonPressedPaintState);
}

bool MButton::PaintBackground(MDrawer* drawer)
{
    // Only "nobackground" buttons get this translucent fill; all others draw the style background.
    if (GetControlType() != kNoBackgroundControlType)
        return MControlContent::PaintBackground(drawer);
    const uint8_t state = GetPaintState();
    const bool contrast = (state & kButtonPressedPaintState) && !(fMode & kNoPressHighlight);
    SetContrastHighlight(contrast);
    MColor color = GetColor(fBackgroundColor);
    if (contrast) {
        MColor::MakeContrasting(color);
        // With alpha 255, pressed gives 230, hovered 30 and faint 10; in any other state nothing
        // is filled, yet true is still returned.
        color.alpha = static_cast<uint8_t>(((color.alpha + 1) * 230) >> 8);
    } else if (state & kButtonHoveredPaintState) {
        color.alpha = static_cast<uint8_t>(((color.alpha + 1) * 30) >> 8);
    } else if (fMode & kFaintBackground) {
        color.alpha = static_cast<uint8_t>(((color.alpha + 1) * 10) >> 8);
    } else {
        return true;
    }
    const MVector2DT<int> size = GetCurrentSize();
    drawer->FillRectangle({0, 0, size.x - 1, size.y - 1}, color, MColorOp::Alphablend);
    return true;
}

// --- Input ------------------------------------------------------------------------------

void MButton::Click(int32_t x, int32_t y)
{
    // Toggling and the change notice come before the click event and before the window closes.
    if (fMode & kSwitchable) {
        SetSwitched(!IsSwitched());
        PostOnChange();
    }
    OnButtonClick.Post(MGetGlobalEventProcessor(), MOnClickParams(nullptr, this, {x, y}));
    // A nonzero modal value closes the button's window with it, e.g. Ok or Cancel.
    if (fModalValue != 0)
        if (MControl* window = GetWindow())
            window->Close(fModalValue);
}

void MButton::OnReleased(int32_t x, int32_t y)
{
    // A release outside the button cancels the click.
    if (ContainsPoint({x, y}))
        Click(x, y);
}

// A press or release of the mouse (bit 16) or of Return (bit 32).
void MButton::ChangePress(uint8_t bit, bool down, int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The mode bit is set before the handlers run, so they and the repaint see the new pressed
    // state.
    SetMode(bit, down);
    Invalidate();
    if (bit == kMousePressed)
        down ? OnPressed(x, y) : OnReleased(x, y);
    else
        down ? OnKeyPressed(x, y) : OnKeyReleased(x, y);
}

int32_t MButton::OnMessage(MGUIMessage& message)
{
    const bool returnKey = message.key == kKeyReturn;
    if (message.kind == kMsgLeftDown || message.kind == kMsgLeftUp)
        ChangePress(kMousePressed, message.kind == kMsgLeftDown, message.x, message.y);
    else if ((message.kind == kMsgKeyDown || message.kind == kMsgKeyUp) && returnKey)
        ChangePress(kKeyPressed, message.kind == kMsgKeyDown, message.x, message.y);
    else
        return MControlContent::OnMessage(message);
    return 1;
}

// A default button answers Return wherever the focus is.
int32_t MButton::ProcessWindowMessage(MGUIMessage& message)
{
    // This lets Return press the button from anywhere in its window.
    if ((message.kind == kMsgKeyDown || message.kind == kMsgKeyUp) && message.key == kKeyReturn) {
        ChangePress(kKeyPressed, message.kind == kMsgKeyDown, message.x, message.y);
        return 1;
    }
    return MControlContent::ProcessWindowMessage(message);
}

int32_t MButton::HitTest(MVector2DT<int>, MCursor*&) { return kButtonLinkCursor; }

// --- Saved state -------------------------------------------------------------------------

bool MButton::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    bool wrote = MControlContent::SaveState(item);
    // Only switch and radio buttons write "switched".
    if (fGroupValue || (fMode & kSwitchable)) {
        item.SetAttribute("switched", IsSwitchedUnlocked() ? 1 : 0);
        wrote = true;
    }
    return wrote;
}

void MButton::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControlContent::LoadState(item);
    int32_t switched = 0;
    if (fGroupValue) {
        // In a group only a saved 1 acts, and only if the button is not already chosen; a saved 0
        // leaves the group's choice alone.
        if (ReadIntAttribute(item, "switched", switched) && switched != 0 && *fGroupValue != fSwitchedValue)
            SetSwitched(true);
    } else if (fMode & kSwitchable) {
        // Without the attribute the current state is kept.
        switched = SwitchedState() ? 1 : 0;
        ReadIntAttribute(item, "switched", switched);
        SetSwitched(switched != 0);
    }
}

// --- With info ----------------------------------------------------------------------------

MString ButtonWithInfoMarkup(int32_t icon, const MString& title, const MString& description)
{
    // An icon of -1 leaves the first cell empty.
    const MString image = icon == -1 ? MString()
                                     : MStringFormatter::Format("<img icon={0} align=center valign=center>",
                                                                MString(MStdIcon::GetName(icon)));
    return MStringFormatter::Format("<tr padding=0 cellspaces=0 height=100%><td valign=center "
                                    "width=MaxStdIconSizeX padding=3>{0}</td><td valign=center "
                                    "autosize=1><p><b>{1}</b><p>{2}</td></tr>",
                                    image, title, description);
}

MButtonWithInfo::MButtonWithInfo(MControl* parent, const MString& id, int32_t icon, const MString& title,
                                 const MString& description)
    : MButton(parent, id)
{
    MContent content;
    SetContentSTML(content, ButtonWithInfoMarkup(icon, title, description));
    SetContent(content);
    // Left and centred, where buttons centre their contents.
    MLockGuard contentGuard(GetContentLock());
    // This overrides the centring that OnContentChanged applied through SetContent.
    GetContentRef()->Edit().alignment = MAlignment::Left;
}

// --- Repeater ------------------------------------------------------------------------------

void MRepeaterButton::OnPressed(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Since ChangePress sets the bit before calling, both bits set means another press is already
    // repeating.
    if ((fMode & (kMousePressed | kKeyPressed)) == (kMousePressed | kKeyPressed))
        return; // the second of two presses
    Click(x, y);
    // The first repeat waits kFirstDelay; each later period is 90% of the last, never below
    // kMinimalPeriod, e.g. 100, 90, 81.
    fPeriod = kFirstDelay;
    Start(fPeriod);
}

void MRepeaterButton::OnReleased(int32_t, int32_t)
{
    if ((fMode & (kMousePressed | kKeyPressed)) == (kMousePressed | kKeyPressed))
        return;
    Stop();
}

void MRepeaterButton::OnTimer()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Repeated clicks use the current mouse position and happen even when the pointer has left the
    // button.
    const MVector2DT<int> point = GetMousePosition();
    Click(point.x, point.y);
    fPeriod = std::max(static_cast<int32_t>(fPeriod * 0.9), kMinimalPeriod);
    Start(fPeriod);
}

MControl* MRepeaterButton::CreateForXml(MControl* parent)
{
    return new MRepeaterButton(parent, MString(), MEmptyLineContent());
}

void MButton::GenerateDocCallback(MDocumentationContext* context)
{
    OnGenerateDoc.Fire(MOnItemParams<MDocumentationContext*>(nullptr, this, context));
}

void MButton::ResetState()
{
    MControlContent::ResetState();
    // Listeners are notified after the base state has been reset.
    OnReset.Fire(MOnNotifyParams(nullptr, this));
}
