/*
 * MBoundColor holds a colour either in itself or as a pointer to an owner's MColor, and the
 * buttons read and write through it under the control lock. The plain button paints a framed
 * swatch and keeps its colour as hex text in a "color" attribute, both in XML and in saved state.
 * The select button's click runs a modal colour editor seeded with the current colour. Each editor
 * change is copied to the button as it happens, and when the dialog closes the editor's colour is
 * kept on ok and the old colour is restored otherwise.
 */
#include "gui/controls/MColorButton.h"

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "graphics/MDrawer.h"
#include "gui/MControlBuilders.h"
#include "gui/controls/MColorEditor.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kColorSwatchShapeColor = 1; // MStdColor "shape"

} // namespace

// A binding with neither a state nor a value leaves the own opaque white in use and the colour not
// valid.
void MBoundColor::Init(const MColorBinding& binding)
{
    if (binding.state) {
        fInUse = binding.state;
        fValid = true;
    } else if (binding.set) {
        fOwn = binding.value;
        fValid = true;
    }
}

// A value is written into the colour in use, so with an owner's MColor bound the owner's colour
// itself changes. Setting the colour that is already there returns false and causes no repaint.
// Validity is set by a state or a value and never cleared here.
bool MBoundColor::Take(const MColorBinding& binding)
{
    if (binding.state) {
        fValid = true;
        if (fInUse == binding.state)
            return false;
        fInUse = binding.state;
        return true;
    }
    if (binding.set) {
        fValid = true;
        if (*fInUse == binding.value)
            return false;
        *fInUse = binding.value;
        return true;
    }
    // An empty binding only switches back to the own colour, which still holds whatever it last
    // held.
    if (fInUse == &fOwn)
        return false;
    fInUse = &fOwn;
    return true;
}

MColorButton::MColorButton(MControl* parent, const MString& id, const MColorBinding& binding)
    : MButton(parent, id, MContent())
{
    fColor.Init(binding);
    SetMinimalClientSize({32, 16});
}

void MColorButton::SetColor(const MColorBinding& binding)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (fColor.Take(binding))
        Invalidate();
}

MColor MColorButton::GetColor()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fColor.Get();
}

void MColorButton::LoadFromXml(const MXMLItem& element)
{
    MButton::LoadFromXml(element);
    // Without the attribute the colour stays as the binding set it.
    if (const MAttribute* attribute = element.FindAttribute("color")) {
        MColor color;
        MColor::FromHexText(color, attribute->value);
        SetColor(MColorBinding::Set(color));
    }
}

void MColorButton::Paint(MDrawer* drawer)
{
    const MRectT<int>& r = GetClientRect();
    const MColor frame = drawer->GetColor(kColorSwatchShapeColor);
    // The frame is inset 4 pixels and the fill 5, so one pixel of frame stays visible around the
    // swatch.
    drawer->Rectangle({r.x1 + 4, r.y1 + 4, r.x2 - 4, r.y2 - 4}, frame, MColorOp::Alphablend);
    const MColor color = GetColor();
    // The swatch shows the colour at the frame's alpha, never its own.
    drawer->FillRectangle({r.x1 + 5, r.y1 + 5, r.x2 - 5, r.y2 - 5}, MColor(color.red, color.green, color.blue, frame.alpha),
                          MColorOp::Alphablend);
}

bool MColorButton::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::SaveState(item);
    item.SetAttribute("color", MColor::ToHexText(fColor.Get()));
    return true;
}

void MColorButton::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    MColor color;
    // The current colour's hex text is the default, so state without "color" keeps the colour.
    MColor::FromHexText(color, item.GetAttribute("color", MColor::ToHexText(fColor.Get())));
    SetColor(MColorBinding::Set(color));
}

MControl* MColorSelectButton::CreateForXml(MControl* parent)
{
    return new MColorSelectButton(parent, MString(), MColorBinding::Own());
}

void MColorSelectButton::Click(int32_t x, int32_t y)
{
    // The base click runs first; the old colour is kept to restore it if the dialog is not
    // confirmed.
    MColorButton::Click(x, y);
    const MColor old = GetColor();
    MColorEditor editor(nullptr, GetId() + "Editor", MColorBinding::Own());
    AddDialogButtons(&editor, false);
    const MString title = MTranslate(MGetTranslationDictionary(), "Select a color", MString());
    editor.InitAsWindow(this, title, 1, {0, 0}, {1, 1}, false);
    editor.SetControlType(2); // "window"
    editor.SetCaptionType(MCaptionType::Normal);
    editor.PrepareWindowForDisplay();
    // The editor is seeded with the old colour, including its field, before its change handler is
    // attached.
    editor.SetColor(old, true);
    editor.OnChange.AddHandler(this, &MColorSelectButton::OnEditorChanged);
    const int32_t result = editor.ShowModal(MControl::KeepOwner());
    // Whatever the live updates showed, the final colour is decided here by the modal result; a
    // change is posted in both cases.
    SetColor(MColorBinding::Set(result == MModalValue::Ok ? editor.GetColor() : old));
    PostOnChange();
}

void MColorSelectButton::OnEditorChanged(MOnNotifyParams* params)
{
    // Only the modal editor attached in Click sends this notification.
    auto* editor = static_cast<MColorEditor*>(params->sender);
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        SetColor(MColorBinding::Set(editor->GetColor()));
    }
    PostOnChange();
}
