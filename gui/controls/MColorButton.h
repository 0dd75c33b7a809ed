#pragma once
// Colour buttons: the plain swatch button (the colour editor's grey row and
// palette, whose click only reports itself) and the select button, whose
// click runs the colour editor as a modal window, shows each change on the
// button at once, keeps the new colour on ok and restores the old one
// otherwise.

#include "graphics/MColor.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStateBinding.h"

// How a colour enters a control: an owner's MColor edited in place, a value
// taken into the control's own colour, or neither (back to the own colour).
using MColorBinding = MStateBindingT<MColor, MColor>;

// A colour that lives in its holder or in an owner's MColor.
class MBoundColor {
public:
    MBoundColor() = default;
    MBoundColor(const MBoundColor&) = delete;
    MBoundColor& operator=(const MBoundColor&) = delete;

    // As a constructor takes a binding: an outside colour is referred to, a
    // value is copied into the own colour.
    void Init(const MColorBinding& binding);
    // As SetColor takes it; true when the colour in use or the binding
    // changed (the control then repaints).
    bool Take(const MColorBinding& binding);
    MColor Get() const { return *fInUse; }
    bool IsValid() const { return fValid; }
    bool IsOwn() const { return fInUse == &fOwn; }

private:
    MColor fOwn{255, 255, 255, 255};
    MColor* fInUse = &fOwn;
    bool fValid = false;
};

class MColorButton : public MButton {
public:
    MColorButton(MControl* parent, const MString& id, const MColorBinding& binding = MColorBinding::Own());
    // The "colorbutton" use of the editor has no element; the select
    // button's element is "colorselectbutton".
    void SetColor(const MColorBinding& binding);
    MColor GetColor();
    bool IsColorValid() const { return fColor.IsValid(); }

    void LoadFromXml(const MXMLItem& element) override;
    void Paint(MDrawer* drawer) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

private:
    MBoundColor fColor;
};

class MColorSelectButton : public MColorButton {
public:
    using MColorButton::MColorButton;
    // The "colorselectbutton" element: opaque white until "color" is read.
    static MControl* CreateForXml(MControl* parent);
    void Click(int32_t x, int32_t y) override;

private:
    void OnEditorChanged(MOnNotifyParams* params);
};
