/*
 * The colour editor keeps RGBA and HSV in seven integer values, one per slider, and the RGBA
 * values are its colour. The field shows a 256x256 area and a 24-wide bar, both rendered from its
 * own hue, saturation and value, and the field mode chooses which of these the bar controls. Every
 * change, whether from a slider, the field, a swatch, the hex edit or the clipboard, ends in
 * SetColor. SetColor rewrites all values, refreshes the sliders and hex text, and optionally the
 * field. Hue and saturation are carried over where black or grey would make a conversion lose
 * them.
 */
#include "gui/controls/MColorEditor.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlBuilders.h"
#include "gui/MGUIUtilities.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStaticLink.h"
#include "gui/controls/MTracker.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kColorFieldSize = 256;
constexpr int32_t kColorBarWidth = 24;
constexpr int32_t kColorBarLeft = kColorFieldSize + 16; // the bar's first column in the field
constexpr int32_t kColorFieldBarPickX = 263;            // presses right of it pick on the bar
constexpr int32_t kColorEditorNoBackground = 1;         // MControlType "nobackground"
constexpr int32_t kColorEditorShapeColor = 1;           // MStdColor "shape"
constexpr int32_t kColorIconCopy = 69;                  // MStdIcon "clipboardcopy"
constexpr int32_t kColorIconPaste = 70;                 // MStdIcon "clipboardpaste"
const char* const kColorClipboardType = "VantrelColor";
const char* const kColorComponentNames[MColorEditor::kComponentCount] = {"Red", "Green", "Blue", "Alpha",
                                                                         "Hue", "Saturation", "Value"};

MColor HSVColor(int32_t hue, int32_t saturation, int32_t value)
{
    MColor color(0, 0, 0, 255);
    MColor::FromHSV(color, uint8_t(hue), uint8_t(saturation), uint8_t(value));
    return color;
}

} // namespace

MColor MColorEditorGrey(int32_t index)
{
    // Indices 0 to 8 give nine greys from black to white; index 4 gives level 127.
    const auto level = uint8_t(index * 255 / 8);
    return MColor(level, level, level, 255);
}

MColor MColorEditorPaletteColor(int32_t row, int32_t column)
{
    // Rows 0 to 3 step value down from 255 to 63. Columns 0 to 9 are fully saturated and 10 to 19
    // half (127). Hue steps by tenths within each half, e.g. column 13 gives hue 76, saturation
    // 127.
    const int32_t value = (4 - row) * 255 / 4;
    const int32_t saturation = (2 - column / 10) * 255 / 2;
    const int32_t hue = (column % 10) * 255 / 10;
    return HSVColor(hue, saturation, value);
}

// --- The field -------------------------------------------------------------------------

MColorEditorField::MColorEditorField(MControl* parent, const MString& id)
    : MControl(parent, id), fArea({kColorFieldSize, kColorFieldSize}), fBar({kColorBarWidth, kColorFieldSize})
{
    SetControlType(kColorEditorNoBackground);
    SetFlag(MControlFlag::TabStop, false);
    RenderBar();
    RenderArea();
}

MColor MColorEditorField::GetColor()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return HSVColor(fHue, fSaturation, fValue);
}

void MColorEditorField::SetColor(const MColor& color)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    uint8_t h, s, v;
    MColor::ToHSV(color, h, s, v);
    fValue = v;
    // Black carries no saturation and grey no hue, so those components keep their previous values
    // instead of resetting the field's marker and bar.
    if (v != 0)
        fSaturation = s;
    if (s != 0)
        fHue = h;
    RenderBar();
    RenderArea();
    Invalidate();
}

void MColorEditorField::SetComponents(uint8_t hue, uint8_t saturation, uint8_t value)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fHue = hue;
    fSaturation = saturation;
    fValue = value;
}

void MColorEditorField::SetMode(int32_t mode)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fMode = mode;
    RenderBar();
    RenderArea();
    Invalidate();
}

void MColorEditorField::RenderBar()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    for (int32_t i = 0; i < kColorFieldSize; ++i) {
        // The bar is drawn bottom to top, so 255 is at the top. In hue mode it shows every hue at
        // full saturation and value; otherwise it varies the chosen component with the other two
        // fixed.
        const MColor c = fMode == kHue          ? HSVColor(i, 255, 255)
                         : fMode == kSaturation ? HSVColor(fHue, i, fValue)
                                                : HSVColor(fHue, fSaturation, i);
        fBar.FillRect({0, kColorFieldSize - 1 - i, kColorBarWidth - 1, kColorFieldSize - 1 - i}, c);
    }
    fBar.SetModified(true);
}

void MColorEditorField::RenderArea()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    for (int32_t j = 0; j < kColorFieldSize; ++j) {
        // Rows are flipped so that the vertical component grows upwards, matching the marker and
        // pick mapping. In hue mode x is saturation and y value; in saturation mode x is hue and y
        // value; in value mode x is hue and y saturation.
        uint32_t* row = fArea.GetRow(kColorFieldSize - 1 - j);
        for (int32_t x = 0; x < kColorFieldSize; ++x) {
            const MColor c = fMode == kHue          ? HSVColor(fHue, x, j)
                             : fMode == kSaturation ? HSVColor(x, fSaturation, j)
                                                    : HSVColor(x, j, fValue);
            row[x] = c.ToWord();
        }
    }
    fArea.SetModified(true);
}

void MColorEditorField::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    width = kColorBarLeft + kColorBarWidth + 16;
    height = kColorFieldSize;
}

void MColorEditorField::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    drawer->BitBlt({0, 0, kColorFieldSize - 1, kColorFieldSize - 1}, fArea, {0, 0}, 255, MColorOp::Copy);
    // The marker's coordinates use the same component-to-axis mapping as RenderArea, and it is
    // coloured to contrast with the pixel under it.
    const int32_t mx = fMode == kHue ? fSaturation : fHue;
    const int32_t my = fMode == kValue ? fSaturation : fValue;
    const MColor marker = ContrastingTextColor(fArea.GetPixel(mx, kColorFieldSize - 1 - my));
    drawer->Circle({mx, kColorFieldSize - 1 - my}, 4, marker, MColorOp::Alphablend);
    drawer->BitBlt({kColorBarLeft, 0, kColorBarLeft + kColorBarWidth - 1, kColorFieldSize - 1}, fBar, {0, 0}, 255,
                   MColorOp::Copy);
    const int32_t b = fMode == kHue ? fHue : fMode == kSaturation ? fSaturation : fValue;
    // The bar runs from column 272 to 295, so the two tick lines sit just left and just right of
    // it at the row of the bar's component.
    const int32_t r = kColorFieldSize - 1 - b;
    const MDrawColor tick{drawer->GetColor(kColorEditorShapeColor), MColorOp::Alphablend, 1};
    drawer->Line({264, r}, {271, r}, tick);
    drawer->Line({296, r}, {304, r}, tick);
}

int32_t MColorEditorField::OnMessage(MGUIMessage& message)
{
    if (message.kind != kMsgLeftDown && message.kind != kMsgMouseMove)
        return MControl::OnMessage(message);
    // Only dragging with the mouse captured picks; plain moves are consumed and ignored.
    if (!HasCapture())
        return 1;
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        const int32_t x = message.x - GetOrigin().x;
        const int32_t y = message.y - GetOrigin().y;
        // Maps y to 255 at the top and 0 at 255 pixels down or lower; above the field counts as
        // 255, e.g. y 55 gives 200.
        const auto yv = uint8_t(y < 0 ? 255 : 255 - std::min(y, 255));
        if (x > kColorFieldBarPickX) {
            (fMode == kHue ? fHue : fMode == kSaturation ? fSaturation : fValue) = yv;
            // A bar pick changes the mode's component, so the area, which depends on it, is
            // rendered again.
            RenderArea();
        } else {
            // In hue mode a press at x 100, y 55 sets saturation 100 and value 200; the bar
            // depends on these, so it is rendered again.
            const auto xv = uint8_t(std::clamp(x, 0, 255));
            if (fMode == kHue)
                fSaturation = xv, fValue = yv;
            else if (fMode == kSaturation)
                fHue = xv, fValue = yv;
            else
                fHue = xv, fSaturation = yv;
            RenderBar();
        }
        Invalidate();
    }
    PostOnChange();
    return 1;
}

// --- The editor ------------------------------------------------------------------------

namespace {

// Main thread only, like the editors it makes presets for.
MColorEditorPresetsMaker gColorEditorPresetsMaker = nullptr;

}  // namespace

void MColorEditor::SetPresetsMaker(MColorEditorPresetsMaker maker)
{
    // Only editors constructed after this call get presets.
    gColorEditorPresetsMaker = maker;
}

void MColorEditor::OnPresetsChanged(MOnNotifyParams*)
{
    PostOnChange();
}

MColorEditor::MColorEditor(MControl* parent, const MString& id, const MColorBinding& binding)
    : MPanel(parent, id, true)
{
    fColor.Init(binding);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::SaveSubControlState, false);
    auto* copy = new MCaptionButton("copy", MContent(MString(), kColorIconCopy), false, MBoundBool(false));
    AddCaptionButton(copy);
    copy->AddClickHandler(this, &MColorEditor::OnCopy);
    auto* paste = new MCaptionButton("paste", MContent(MString(), kColorIconPaste), false, MBoundBool(false));
    AddCaptionButton(paste);
    paste->AddClickHandler(this, &MColorEditor::OnPaste);
    if (gColorEditorPresetsMaker)
        fPresets = gColorEditorPresetsMaker(*this);
    BuildSwatches();
    (new MLayoutOccupyBorder(this))->SetBands(0, 10, 0, 0);
    // The field must exist before BuildSliders, which reads its mode to check the matching box.
    fField = new MColorEditorField(this, "field");
    fField->SetLayoutData(0);
    (new MLayoutLeft(this))->AddControl(fField);
    fField->OnChange.AddHandler(this, &MColorEditor::OnFieldChanged);
    BuildSliders();
}

MColorEditor::~MColorEditor()
{
    fPresets.reset();
    // The check boxes and sliders refer to the group and the values.
    DeleteChildren(0);
}

MColorButton* MColorEditor::AddSwatch(MColor color)
{
    auto* swatch = new MColorButton(this, MString(), MColorBinding::Set(color));
    swatch->SetControlType(kColorEditorNoBackground);
    swatch->SetMinimalClientSize({swatch->GetMinimalClientSize().x, 32});
    swatch->ApplyStyleDefaults();
    swatch->OnButtonClick.AddHandler(this, &MColorEditor::OnSwatchClicked);
    fSwatches.Add(swatch);
    return swatch;
}

void MColorEditor::BuildSwatches()
{
    auto* greys = new MLayoutTop(this);
    for (int32_t k = 0; k <= 8; ++k)
        greys->AddControl(AddSwatch(MColorEditorGrey(k)));
    // Each palette row holds 20 swatches plus a spacer before column 10, which splits the
    // saturated and half-saturated halves and fills the grid's 21 columns.
    auto* palette = new MLayoutGrid(this, 21, 4);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 20; ++column) {
            if (column == 10)
                palette->AddControl(new MSpacer(this, "s", {20, 1}));
            palette->AddControl(AddSwatch(MColorEditorPaletteColor(row, column)));
        }
}

void MColorEditor::BuildSliders()
{
    auto* grid = new MLayoutGrid(this, 2, 0);
    fHsvChecks.Init();
    for (int32_t i = 0; i < kComponentCount; ++i) {
        const MString name(kColorComponentNames[i]);
        auto* value = new MValueInt(MValueBinding<int>::Own(255), 0, 255);
        value->SetIncrements(1, 10);
        value->SetDefault(128);
        fValues[i] = value;
        MControl* label;
        // Red, green, blue and alpha get plain labels. Hue, saturation and value get check boxes
        // in one group, each carrying its field mode number (index minus kHue), so checking one
        // switches the field's mode.
        if (i < kHue) {
            auto* text = new MLabel(this, name + "label", MContent(name));
            text->SetLayoutRatio({0, 0});
            text->SetLayoutPlacement(MAlignment::Left);
            label = text;
        } else {
            const int32_t mode = i - kHue;
            auto* check = new MCheckBox(this, name + "label", MContent(name));
            if (mode == fField->GetMode())
                check->SetChecked(1);
            fHsvChecks.Add(check);
            check->SetAttachmentValue(0, mode);
            check->SetLayoutRatio({0, check->GetLayoutRatio().y});
            check->OnChange.AddHandler(this, &MColorEditor::OnModeChanged);
            fModeChecks[mode] = check;
            label = check;
        }
        // The slider owns its value, so the value lives as long as the slider.
        auto* slider = new MTracker(this, name, value, MControlValue::kOwnsValue);
        slider->SetMinimalClientSize({64, slider->GetMinimalClientSize().y});
        slider->SetFlag(MControlFlag::UseParentHelp);
        slider->OnChange.AddHandler(this, i < kHue ? &MColorEditor::OnRGBAChanged : &MColorEditor::OnHSVChanged);
        fSliders[i] = slider;
        grid->AddControl(label);
        grid->AddControl(slider);
    }
    fHexEdit = new MEdit(this, "hex", MString(), false);
    CreateLabeledControl(this, "Hex", fHexEdit);
    fHexEdit->OnEnter.AddHandler(this, &MColorEditor::OnHexChanged);
}

MColor MColorEditor::GetColor()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Only the RGBA values make up the colour; the HSV values follow from it.
    return MColor(uint8_t(fValues[kRed]->GetValue()), uint8_t(fValues[kGreen]->GetValue()),
                  uint8_t(fValues[kBlue]->GetValue()), uint8_t(fValues[kAlpha]->GetValue()));
}

void MColorEditor::SetColor(const MColorBinding& binding, bool updateField)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The binding is taken first, and everything below is derived from the colour now in use.
    fColor.Take(binding);
    const MColor color = fColor.Get();
    const uint8_t bytes[4] = {color.red, color.green, color.blue, color.alpha};
    for (int32_t i = kRed; i <= kAlpha; ++i)
        fValues[i]->SetValue(bytes[i]);
    uint8_t h, s, v;
    MColor::ToHSV(color, h, s, v);
    fValues[kValue]->SetValue(v);
    // Same carry-over as in the field: black keeps the previous saturation and grey the previous
    // hue.
    if (v != 0)
        fValues[kSaturation]->SetValue(s);
    if (s != 0)
        fValues[kHue]->SetValue(h);
    for (MTracker* slider : fSliders)
        slider->Actualise();
    // The field is updated only when it was not the source of the change. Its components are set
    // from the values first, so the carried-over hue and saturation survive SetColor.
    if (updateField) {
        fField->SetComponents(uint8_t(fValues[kHue]->GetValue()), uint8_t(fValues[kSaturation]->GetValue()),
                              uint8_t(fValues[kValue]->GetValue()));
        fField->SetColor(color);
    }
    fHexEdit->SetText(MColor::ToHexText(color));
    Invalidate();
}

void MColorEditor::OnSwatchClicked(MOnClickParams* params)
{
    SetColor(static_cast<MColorButton*>(params->sender)->GetColor(), true);
    PostOnChange();
}

void MColorEditor::OnFieldChanged(MOnNotifyParams*)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        MColor color = fField->GetColor();
        // The field's colour is always opaque, so the editor's own alpha is put back.
        color.alpha = GetColor().alpha;
        // The field's own components win over a fresh conversion, which
        // could lose hue or saturation.
        fValues[kHue]->SetValue(fField->GetHue());
        fValues[kSaturation]->SetValue(fField->GetSaturation());
        fValues[kValue]->SetValue(fField->GetValue());
        SetColor(color, false);
    }
    PostOnChange();
}

void MColorEditor::OnRGBAChanged(MOnNotifyParams*)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Passing the current colour back through SetColor updates HSV, field and hex text from
        // the new RGBA values.
        SetColor(GetColor(), true);
    }
    PostOnChange();
}

void MColorEditor::ApplyFieldMode()
{
    // With no box checked the field keeps its mode.
    if (MCheckBox* checked = fHsvChecks.GetSelection())
        fField->SetMode(int32_t(checked->GetAttachmentValue(0, fField->GetMode())));
}

void MColorEditor::OnModeChanged(MOnNotifyParams*)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    ApplyFieldMode();
}

void MColorEditor::OnHSVChanged(MOnNotifyParams*)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Starts from the current colour, so FromHSV writes the slider values into a copy that
        // already holds the current alpha.
        MColor color = GetColor();
        MColor::FromHSV(color, uint8_t(fValues[kHue]->GetValue()), uint8_t(fValues[kSaturation]->GetValue()),
                        uint8_t(fValues[kValue]->GetValue()));
        SetColor(color, true);
    }
    PostOnChange();
}

void MColorEditor::OnHexChanged(MOnNotifyParams*)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        MColor color;
        // The text is read only when Enter is pressed in the edit.
        MColor::FromHexText(color, fHexEdit->GetText());
        SetColor(color, true);
    }
    PostOnChange();
}

void MColorEditor::OnCopy(MOnItemParams<MCaptionButton*>*)
{
    try {
        MXMLItem item;
        item.name = "MColor";
        item.text = MColor::ToHexText(GetColor());
        // Stored under the editor's own clipboard type as an "MColor" item with hex text.
        MClipboard::SetXML(kColorClipboardType, item);
    } catch (const MException&) {
        // An inaccessible clipboard leaves things as they were, unreported.
    }
}

void MColorEditor::OnPaste(MOnItemParams<MCaptionButton*>*)
{
    try {
        MXMLItem item;
        MClipboard::GetXML(kColorClipboardType, item);
        {
            MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
            MColor color;
            MColor::FromHexText(color, item.text);
            SetColor(color, true);
        }
        // A change is posted only when getting the clipboard's XML did not throw.
        PostOnChange();
    } catch (const MException&) {
        // Nothing of the type, or no XML: the colour stays, unreported.
    }
}

bool MColorEditor::SaveColor(MXMLItem& element)
{
    element.SetAttribute("value", MColor::ToHexText(GetColor()));
    return true;
}

bool MColorEditor::LoadColor(MXMLItem& element)
{
    MColor color;
    MColor::FromHexText(color, element.GetAttribute("value", MString()));
    SetColor(color, true);
    return true;
}

bool MColorEditor::LoadColorToContent(MControl* control, MXMLItem& element, MContent& content)
{
    MColor color;
    MColor::FromHexText(color, element.GetAttribute("value", MString()));
    MStyle* style = control->GetStyle();
    const MVector2DT<int> size = style ? MVector2DT<int>{style->ScaleX(48), style->ScaleY(24)}
                                       : MVector2DT<int>{48, 24};
    // A 48x24 swatch, scaled by the control's style when it has one, held by the content and shown
    // as its bitmap.
    auto* swatch = new MBitmap(size);
    swatch->Fill(color);
    MContentData& data = content.Edit();
    data.SetHeldObject(swatch, true);
    data.SetBitmap(swatch);
    return true;
}

void MColorEditor::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    if (const MAttribute* attribute = element.FindAttribute("color")) {
        MColor color;
        MColor::FromHexText(color, attribute->value);
        SetColor(color, true);
    }
}

void MColorEditor::Paint(MDrawer* drawer)
{
    drawer->FillRectangle(GetClientRect(), GetColor(), MColorOp::Alphablend);
}

bool MColorEditor::SaveState(MXMLItem& item)
{
    MControl::SaveState(item);
    item.SetAttribute("color", MColor::ToHexText(GetColor()));
    return true;
}

void MColorEditor::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    // The constructor cleared this flag, so the saved colour is applied only where the flag was
    // set again; missing "color" keeps the current colour.
    if (HasFlag(MControlFlag::SaveSubControlState)) {
        MColor color;
        MColor::FromHexText(color, item.GetAttribute("color", MColor::ToHexText(GetColor())));
        SetColor(color, true);
    }
    // The field mode is made to match whichever mode box the loaded state left checked.
    ApplyFieldMode();
}
