/*
 * Implements the knob, the rotator and the value button. The knob and value button constructors
 * set the control type, the PressRedraw flag and the layout ratio, then apply the style defaults.
 * The knob keeps its label under both the control lock and the content lock. It measures and draws
 * the label in bold when the control's font is the normal one, with the label in the upper half of
 * the client area and the value text in the lower. The rotator is a knob with its own type and
 * font, and the value button adds a bar opacity.
 */
#include "gui/controls/MKnob.h"

#include <algorithm>

#include "core/MSynchronizationObject.h"
#include "gui/MContentDrawing.h"
#include "gui/MControlFlagScope.h"
#include "io/MXMLItem.h"

namespace {

// These are the type numbers passed to SetControlType, the font ids for SetFont, the text layout
// flags for labels and the value button's bar opacity.
constexpr int32_t kKnobControlType = 11;
constexpr int32_t kRotatorControlType = 10;
constexpr int32_t kValueButtonButtonType = 6;
constexpr int32_t kValueButtonEditType = 14;
constexpr int32_t kKnobNormalFont = 0;
constexpr int32_t kKnobBoldFont = 1;
constexpr int32_t kRotatorFont = 5;
constexpr uint8_t kKnobLabelSingleLine = 24;
constexpr uint8_t kKnobLabelCentred = 25;
constexpr uint8_t kValueButtonBarOpacity = 50;

// A label without a font of its own follows the control's font, in bold
// when the control's is the normal one.
class KnobBoldLabelFont {
public:
    // The font switches only from the normal font to bold, so a label under any other font keeps
    // that font; the destructor restores the normal font only when it switched.
    explicit KnobBoldLabelFont(MControl* control) : fControl(control), fSwitched(control->GetFontId() == kKnobNormalFont)
    {
        if (fSwitched)
            fControl->SetFont(kKnobBoldFont);
    }
    ~KnobBoldLabelFont()
    {
        if (fSwitched)
            fControl->SetFont(kKnobNormalFont);
    }
    KnobBoldLabelFont(const KnobBoldLabelFont&) = delete;
    KnobBoldLabelFont& operator=(const KnobBoldLabelFont&) = delete;

private:
    MControl* fControl;
    bool fSwitched;
};

} // namespace

MKnob::MKnob(MControl* parent, const MString& id, MValue* value, uint8_t flags)
    : MControlValueVerticalDragging(parent, id, value, flags)
{
    SetControlType(kKnobControlType);
    SetFlag(MControlFlag::PressRedraw);
    SetLayoutRatio({100, 0});
    ApplyStyleDefaults();
}

void MKnob::SetLabel(const MContent& label)
{
    {
        // Both locks are held while the label changes. Invalidate runs after this scope, so it is
        // called without either lock.
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        MLockGuard contentGuard(GetContentLock());
        fLabel = label;
        OnContentChanged(fLabel);
        fLabel.SetTextLayoutFlags(kKnobLabelCentred); // detaches a shared label first
    }
    Invalidate();
}

MContent MKnob::GetLabel()
{
    MLockGuard contentGuard(GetContentLock());
    return fLabel;
}

bool MKnob::IsEditPoint(MVector2DT<int> point)
{
    const int32_t dial = GetCurrentSize().y;
    return point.x > dial && MRectHoldsPoint(GetClientRect(), point);
}

void MKnob::LoadFromXml(const MXMLItem& element)
{
    MControlValue::LoadFromXml(element);
    if (const MAttribute* label = element.FindAttribute("label")) {
        MContent content = MContent::FromText(label->value);
        content.SetTextLayoutFlags(kKnobLabelSingleLine);
        SetLabel(content);
    }
}

void MKnob::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MLockGuard contentGuard(GetContentLock());
    Actualise();
    MControlValue::GetMinimalContentSize(width, height);
    int32_t labelWidth = 0, labelHeight = 0;
    {
        MMeasuringDrawer drawer(this);
        // The label is measured in bold, the same way Paint draws it, so the minimal size fits the
        // drawn label.
        KnobBoldLabelFont bold(this);
        GetContentExtent(fLabel, *drawer, labelWidth, labelHeight);
    }
    // The label takes the upper half of the client area and the value the
    // lower: each half holds the taller of the two.
    width = std::max(width, labelWidth);
    // For example, a 40x12 value with a 60x14 label gives 60x28. Without a label (height 0) the
    // height stays 12.
    height = labelHeight > 0 ? 2 * std::max(height, labelHeight) : height;
}

void MKnob::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(GetContentLock());
    const MRectT<int> client = GetClientMargins();
    // This is the same halving that GetMinimalContentSize assumes when it doubles the taller half.
    const int32_t middle = (client.y1 + client.y2) / 2;
    {
        KnobBoldLabelFont bold(this);
        DrawContent(fLabel, *drawer, {client.x1, client.y1, client.x2, middle});
    }
    PrepareRotatedText();
    // Value texts keep their case.
    const MControlFlagScope valueCase(this, MControlFlag::UpperCase, false);
    DrawContent(fContent, *drawer, {client.x1, middle, client.x2, client.y2});
}

MRotator::MRotator(MControl* parent, const MString& id, MValue* value, uint8_t flags)
    : MKnob(parent, id, value, flags)
{
    // The type and font replace the knob's, and ApplyStyleDefaults runs again for them.
    SetControlType(kRotatorControlType);
    SetFont(kRotatorFont);
    ApplyStyleDefaults();
}

MValueButton::MValueButton(MControl* parent, const MString& id, MValue* value, uint8_t flags, bool looksLikeButton)
    : MControlValueVerticalDragging(parent, id, value, flags)
{
    SetControlType(looksLikeButton ? kValueButtonButtonType : kValueButtonEditType);
    SetValueBarOpacity(kValueButtonBarOpacity);
    SetFlag(MControlFlag::PressRedraw);
    SetLayoutRatio({GetLayoutRatio().x, 0});
    ApplyStyleDefaults();
}
