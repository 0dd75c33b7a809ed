/*
 * Implements the check box, whose state is read and written through a pointer aimed at either the
 * box's own byte or an owner's byte. Every way a state comes in (constructor, binding, XML, saved
 * state, default) is clamped to 0 to 2 before it is stored. Toggle works out the next state and
 * passes it through SetCheckedRef, which repaints the box and, for a grouped box, has the group
 * switch the other members off. The group keeps a plain list of members plus the current
 * selection, and as a friend it writes the members' state bytes directly.
 */
#include "gui/controls/MCheckBox.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "gui/MSTMLContent.h"
#include "gui/MContentDrawing.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MStatic.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kCheckBoxControlType = 8; // "checkbox"
constexpr int32_t kCheckBoxLinkCursor = 4;

} // namespace

MCheckBox::MCheckBox(MControl* parent, const MString& id, const MContent& content, const MCheckBoxBinding& binding)
    : MControlContent(parent, id, content)
{
    // An outside pointer wins over a value. With neither, the own byte keeps 0. The clamp that
    // follows also rewrites an outside byte that already held, say, 7 to 2.
    if (binding.state)
        fState = binding.state;
    else if (binding.set)
        fOwnState = ClampState(binding.value);
    *fState = ClampState(*fState);
    // LoadState falls back to this default when no check attribute is read, and SetToDefault
    // restores it.
    fDefaultState = *fState;
    SetControlType(kCheckBoxControlType);
    SetFlag(MControlFlag::PressRedraw);
    SetLayoutRatio({GetLayoutRatio().x, 0});
    ApplyStyleDefaults();
}

MControl* MCheckBox::CreateForXml(MControl* parent) { return new MCheckBox(parent, MString(), MEmptyLineContent()); }

int32_t MCheckBox::GetState()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // The value is clamped again on each read, because an owner may have changed its byte since it
    // was bound.
    return ClampState(*fState);
}

void MCheckBox::SetCheckedRef(const MCheckBoxBinding& binding)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // There are three cases: a new outside pointer, a value written through whatever is bound now,
    // or a return to the own byte. Each one returns early, without repainting, when nothing would
    // change.
    if (binding.state) {
        // The changed flag is raised before the early return, so binding the same pointer again
        // still marks the state changed.
        fStateChanged = true;
        *binding.state = ClampState(*binding.state);
        if (binding.state == fState)
            return;
        fState = binding.state;
    } else if (binding.set) {
        fStateChanged = true;
        const uint8_t wanted = ClampState(binding.value);
        if (*fState == wanted)
            return;
        *fState = wanted;
    } else {
        if (fState == &fOwnState)
            return;
        // The own byte keeps whatever it held before the outside binding; it is not copied from
        // the outside value.
        fState = &fOwnState;
    }
    Invalidate();
    // Select makes this box 1 and every other member 0, so in a group even setting 0 or 2 ends
    // with this box on.
    if (fGroup)
        fGroup->Select(this);
}

void MCheckBox::Toggle()
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        const int32_t state = ClampState(*fState);
        // A three-state box steps 0, 1, 2, 0. A two-state box maps 0 to 1 and both 1 and 2 to 0,
        // so a grayed two-state box toggles off.
        const int32_t next = (fMode & kThreeState) ? (state + 1) % 3 : (state == 0 ? 1 : 0);
        SetCheckedRef(MCheckBoxBinding::Set(next));
    }
    // This runs after Toggle's own guard has closed.
    ExecuteOnChange();
}

MContent* MCheckBox::GetStateImage(int32_t state)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // SetStateImage clamps (a state of 5 sets the grayed picture), but reading an out-of-range
    // state throws.
    if (state < 0 || state > 2)
        MThrow("Invalid checkbox state to get image to.");
    return fImageSet[state] ? &fImages[state] : nullptr;
}

void MCheckBox::SetStateImage(int32_t state, const MContent& image)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const uint8_t index = ClampState(state);
    fImages[index] = image;
    fImageSet[index] = true;
    Invalidate();
}

void MCheckBox::LoadFromXml(const MXMLItem& element)
{
    MControlContent::LoadFromXml(element);
    int32_t number = 0;
    if (ReadIntAttribute(element, "threestate", number))
        SetMode(kThreeState, number != 0);
    // The default is clamped too, so a default of 9 is stored as 2.
    if (ReadIntAttribute(element, "default", number))
        fDefaultState = ClampState(number);
    if (ReadIntAttribute(element, "check", number))
        SetChecked(number);
    if (ReadIntAttribute(element, "radiobutton", number))
        SetMode(kRadioLook, number != 0);
}

int32_t MCheckBox::OnMessage(MGUIMessage& message)
{
    // A left press toggles only when it lands inside the box, but the message is consumed either
    // way.
    if (message.kind == kMsgLeftDown) {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (ContainsPoint({message.x, message.y}))
            Toggle();
        return 1;
    }
    // Return toggles on key down. The matching key up is consumed as well, so it never reaches the
    // base handler.
    if ((message.kind == kMsgKeyDown || message.kind == kMsgKeyUp) && message.key == kKeyReturn) {
        if (message.kind == kMsgKeyDown)
            Toggle();
        return 1;
    }
    return MControlContent::OnMessage(message);
}

// Every point reports the link cursor.
int32_t MCheckBox::HitTest(MVector2DT<int>, MCursor*&) { return kCheckBoxLinkCursor; }

bool MCheckBox::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControlContent::SaveState(item);
    // The state is saved clamped, so an out-of-range outside byte is stored as its nearest state.
    item.SetAttribute("check", static_cast<int>(ClampState(*fState)));
    return true;
}

void MCheckBox::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControlContent::LoadState(item);
    // Starting from the default means the default stays when no check attribute is read.
    int32_t state = fDefaultState;
    ReadIntAttribute(item, "check", state);
    *fState = ClampState(state);
    // Neither this nor SetToDefault repaints the box or involves the group; both only mark the
    // state changed.
    fStateChanged = true;
}

void MCheckBox::SetToDefault()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    *fState = ClampState(fDefaultState);
    fStateChanged = true;
}

MCheckBoxWithInfo::MCheckBoxWithInfo(MControl* parent, const MString& id, const MString& title,
                                     const MString& description, const MCheckBoxBinding& binding)
    : MCheckBox(parent, id, MEmptyLineContent(), binding)
{
    MContent content;
    // The title and description are inserted into the STML as given.
    SetContentSTML(content, MStringFormatter::Format("<b>{0}</b><p>{1}", title, description));
    content.Edit().alignment = MAlignment::Left;
    SetContent(content);
    // Clearing UpperCase keeps the title and description in their own letter case.
    SetFlag(MControlFlag::UpperCase, false);
}

// --- Group ----------------------------------------------------------------------------------

void MCheckBoxGroup::Init()
{
    fMembers.Clear(false, true);
    fSelection = nullptr;
}

void MCheckBoxGroup::Add(MCheckBox* box)
{
    fMembers.Add(box);
    box->fGroup = this;
    // Until a selection exists, a box added while on becomes it. Once one exists, every box added
    // afterwards is forced to 0.
    if (fSelection) {
        *box->fState = 0;
        box->fStateChanged = true;
    } else if (*box->fState != 0) {
        fSelection = box;
    }
}

void MCheckBoxGroup::Select(MCheckBox* box)
{
    // The bytes are written directly rather than through SetCheckedRef, which would call Select
    // again. Only members whose value changes are marked and repainted.
    for (MCheckBox* member : fMembers) {
        const uint8_t wanted = member == box ? 1 : 0;
        if (*member->fState != wanted) {
            *member->fState = wanted;
            member->fStateChanged = true;
            member->Invalidate();
        }
    }
    // The selection is recorded even for a box that is not a member, in which case every member
    // ends off.
    fSelection = box;
}
