/*
 * Turns one parameter declaration into a value object and a control that edit the declaration's
 * fields in place. The value class is picked from the declaration's kind, converter and curve. The
 * control is then picked from the kind, the size of an integer range and the editor mode. Number
 * controls get the description plus a range line as help. Shown text goes through the
 * declaration's converter by way of a small link object that the value holds.
 * CreateParameterControlWithLabel places the result in a grid, with a label when one is wanted.
 */
#include "editor/parameters/MParameterControls.h"

#include <algorithm>
#include <cstdio>

#include "core/MStringFormatter.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "gui/MLayoutGrid.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "values/MPluginParameterInfo.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"
#include "values/MValueTexts.h"
#include "values/MValueUnits.h"

namespace {

using Info = MPluginParameterInfo;

constexpr int32_t kControlTypeEdit = 14;
constexpr uint8_t kLeftCenter = 1;
constexpr int32_t kBoldFont = 1;
constexpr int32_t kSelectorClientHeight = 24;
constexpr const char* kFolderRoot = "/";

// The declaration a value's text goes through: held by the value as its
// converter target.
class MDeclarationLink : public MObject {
public:
    explicit MDeclarationLink(Info* declaration) : fDeclaration(declaration) {}
    Info* fDeclaration;
};

// The value's text conversion through the declaration's display formatter.
void FormatValueThroughDeclaration(MString& output, MStorable& value, const MString& input)
{
    // The converter target is the link set by LinkFormatter. When there is no link or no
    // converter, output is left as the caller passed it.
    auto* link = static_cast<MDeclarationLink*>(value.GetConverterTarget());
    if (link && link->fDeclaration->converter)
        link->fDeclaration->converter(output, *link->fDeclaration, input);
}

void LinkFormatter(MValue* value, Info* declaration)
{
    // A declaration without a converter gets no link, so its value keeps its own formatting. When
    // there is one, the link is passed as an owned target of the value.
    if (declaration->converter)
        value->SetConverter(&FormatValueThroughDeclaration, new MDeclarationLink(declaration),
                            MStorable::OwnedTarget);
}

bool IsLogFrequencyFormatter(MParameterTextConverter converter)
{
    return converter == &ConvertLogFrequencyText || converter == &ConvertLogFrequencyOffAtMinimumText ||
           converter == &ConvertLogFrequencyOffAtMaximumText;
}

// The converter picks the unit class: percent, milliseconds or log frequency. Any other converter
// gives a plain double. Each is bound to the declaration's value field within its minimum and
// maximum.
MValueDouble* MakeNumberValue(Info* d)
{
    const auto binding = MValueBinding<double>::Variable(d->value);
    if (d->converter == &ConvertPercentText)
        return new MValuePercents(binding, d->minimum, d->maximum);
    if (d->converter == &ConvertMillisecondsText)
        return new MValueTimeMS(binding, d->minimum, d->maximum);
    if (IsLogFrequencyFormatter(d->converter))
        return new MValueFrequencyLog(binding, d->minimum, d->maximum);
    return new MValueDouble(binding, d->minimum, d->maximum);
}

MValue* CreateNumberValue(Info* d)
{
    MValueDouble* number = MakeNumberValue(d);
    // Steps are 0.05% (fine) and 0.5% (coarse) of the declared range, capped at 1% of the value
    // object's own range. For declared 0 to 100 with a value range of 0 to 1: fine 0.05 is above
    // ownPercent 0.01, so fine becomes 0.01 and coarse 0.1. If the value range is also 0 to 100,
    // fine stays 0.05 and coarse 0.5.
    const double range = d->maximum - d->minimum;
    double fine = 0.0005 * range;
    double coarse = std::max(fine, 0.005 * range);
    const double ownPercent = 0.01 * (number->GetMaximum() - number->GetMinimum());
    if (fine > ownPercent) {
        fine = ownPercent;
        coarse = 10 * ownPercent;
    }
    number->SetIncrements(fine, coarse);
    number->SetDefault(d->defaultValue);
    if (!d->format.IsEmpty())
        number->SetFormat(d->format);
    LinkFormatter(number, d);
    // A square or fourth-power curve wraps the number in a scaling value named "value". The
    // wrapper is returned in place of the plain number.
    if (d->curve == Info::CurveSquare) {
        auto* scaled = new MValueScaleSqr(number, true);
        scaled->SetName("value");
        return scaled;
    }
    if (d->curve == Info::CurveFourthPower) {
        auto* scaled = new MValueScalePower<4>(number, true);
        scaled->SetName("value");
        return scaled;
    }
    return number;
}

MValue* CreateIntegerValue(Info* d)
{
    // Bound to the integer fields, not the float ones: value, minimum, maximum and default all
    // come from d->integer.
    auto* number = new MValueInt(MValueBinding<int32_t>::Variable(d->integer.value), d->integer.minimum,
                                 d->integer.maximum);
    number->SetDefault(d->integer.defaultValue);
    if (!d->format.IsEmpty())
        number->SetFormat(d->format);
    LinkFormatter(number, d);
    return number;
}

// A list value over the declaration's texts; with item contents, one that
// shows those contents instead.
template <class List, class Texts>
MValueListBase* MakeListValue(const MValueBinding<int32_t>& binding, Texts texts, int32_t count,
                              const MPointerList<MContent>* contents)
{
    // Without item contents, the plain list class is made. With them, the content-list variant of
    // the same class is made and given the contents.
    if (!contents)
        return new List(binding, texts, count);
    auto* list = new MValueContentList<List>(binding, texts, count);
    list->SetContents(contents);
    return list;
}

MValue* CreateListValue(Info* d)
{
    const auto binding = MValueBinding<int32_t>::Variable(d->enumeration.index);
    const MPointerList<MContent>* contents = d->enumeration.itemContents;
    MValueListBase* list;
    // Item names take precedence over item texts. When neither exists, the name-array list is
    // still used.
    if (d->enumeration.itemNames || !d->enumeration.itemTexts)
        list = MakeListValue<MValueTextArrayList>(binding, d->enumeration.itemNames, d->enumeration.count, contents);
    else
        list = MakeListValue<MValueStringList>(binding, *d->enumeration.itemTexts, d->enumeration.count, contents);
    list->SetDefaultIndex(d->enumeration.defaultIndex);
    return list;
}

// The text of one number of the declaration's range; the declaration is a
// scratch copy whose current value may be changed.
MString RangeText(Info& scratch, double number)
{
    // The number is written into the scratch declaration because the converter reads the
    // declaration's current value. For integers, the cast truncates toward zero.
    MString text;
    if (scratch.kind == Info::KindFloat)
        scratch.StoreValue(number);
    else
        scratch.integer.value = static_cast<int32_t>(number);
    // The order is converter, then format string, then six decimals for floats, then a plain
    // integer. For example, a float 0.5 with no converter and no format gives "0.500000".
    if (scratch.converter) {
        scratch.converter(text, scratch, MString());
        return text;
    }
    if (!scratch.format.IsEmpty())
        return MStringFormatter::Format(scratch.format, number);
    if (scratch.kind == Info::KindFloat) {
        char buffer[64];
        // The length is capped at the buffer size less one, in case snprintf reports more text
        // than it wrote.
        const int length = std::snprintf(buffer, sizeof buffer, "%.06f", number);
        return MString::From8Bit(buffer, std::min<int>(length, sizeof buffer - 1));
    }
    return MString::FromInteger(static_cast<int64_t>(number));
}

MContent LabelContent(const MString& text)
{
    return MContent::FromText(text);
}

}  // namespace

// Kinds other than float, integer and enum give null.
MValue* CreateParameterValue(Info* d)
{
    switch (d->kind) {
    case Info::KindFloat:
        return CreateNumberValue(d);
    case Info::KindInteger:
        return CreateIntegerValue(d);
    case Info::KindEnum:
        return CreateListValue(d);
    default:
        return nullptr;
    }
}

MString FormatParameterRangeLine(const Info& declaration)
{
    // A copy: the effect reads the live value on its own threads, so the
    // minimum, maximum and default never pass through it.
    Info scratch(declaration);
    // Integer declarations keep their range in the integer fields, read here as doubles.
    const bool isFloat = scratch.kind == Info::KindFloat;
    const double minimum = isFloat ? scratch.minimum : scratch.integer.minimum;
    const double maximum = isFloat ? scratch.maximum : scratch.integer.maximum;
    const double defaultValue = isFloat ? scratch.defaultValue : scratch.integer.defaultValue;
    const MString low = RangeText(scratch, minimum);
    const MString high = RangeText(scratch, maximum);
    const MString standard = RangeText(scratch, defaultValue);
    // For example, a float declaration from 0 to 1 with default 0.5 and no converter or format
    // gives "Range: 0.000000 to 1.000000, default 0.500000".
    return MStringFormatter::Format("<p><range>Range: {0} to {1}, default {2}</range>", low, high, standard);
}

MControl* CreateParameterControl(Info* d, MControl* parent, bool& showLabel, int32_t mode)
{
    // The flag sets the default. Knobs and boolean controls switch it off again because they carry
    // the name themselves.
    showLabel = d->HasFlag(Info::FlagShowLabel);
    MControl* control = nullptr;
    switch (d->kind) {
    case Info::KindFloat:
    case Info::KindInteger: {
        // An integer range whose maximum minus minimum is below 20 becomes a switcher in every
        // mode. For example, 0 to 10 is a switcher, while 0 to 20 (difference 20) gets the mode's
        // control.
        const bool listLike = d->kind == Info::KindInteger && d->integer.maximum - d->integer.minimum < 20;
        MValue* value = CreateParameterValue(d);
        MControlValue* valueControl;
        if (listLike) {
            valueControl = new MSwitcher(parent, d->id, value, MControlValue::kOwnsValue, true);
            // With a converter, the switcher offers its steps as a menu.
            if (d->converter)
                valueControl->SetMode(MControlValue::kMenuOfSteps, false);
        } else if (mode == 0) {
            valueControl = new MTracker(parent, d->id, value, MControlValue::kOwnsValue);
        } else if (mode == 1) {
            auto* knob = new MKnob(parent, d->id, value, MControlValue::kOwnsValue);
            knob->SetLabel(LabelContent(d->name));
            showLabel = false;
            valueControl = knob;
        } else {
            valueControl = new MValueButton(parent, d->id, value, MControlValue::kOwnsValue, false);
            valueControl->SetControlType(kControlTypeEdit);
        }
        // Integers with wide ranges shown as tracker, knob or value button also step through a
        // menu.
        if (d->kind == Info::KindInteger && !listLike)
            valueControl->SetMode(MControlValue::kMenuOfSteps, false);
        // Host-facing code tells an edit from the user by this counter.
        valueControl->SetChangeCounter(&d->locked);
        // With an empty description no help is set, so the range line appears only after a
        // description.
        if (!d->description.IsEmpty())
            valueControl->SetHelp(d->description + FormatParameterRangeLine(*d));
        return valueControl;
    }
    case Info::KindEnum: {
        MValue* value = CreateParameterValue(d);
        // The selector flag gives a drop-down selector with a fixed client height. Otherwise a
        // switcher steps through the items.
        if (d->enumeration.selector) {
            control = new MSelector(parent, d->id, value, MControlValue::kOwnsValue);
            control->SetMinimalClientSize({control->GetMinimalClientSize().x, kSelectorClientHeight});
        } else {
            control = new MSwitcher(parent, d->id, value, MControlValue::kOwnsValue, true);
        }
        break;
    }
    case Info::KindBool:
        showLabel = false;
        // A nonzero style gives a switchable button on the byte. Style 0 gives a check box on the
        // same byte. Neither control takes a separate label.
        if (d->onOff.style != 0) {
            auto* button = new MButton(parent, d->id, LabelContent(d->name));
            button->SetMode(MButton::kSwitchable, true);
            // A state may store any byte: everything but 0 is on.
            button->SetSwitchedByteRef(&d->onOff.value);
            control = button;
        } else {
            control = new MCheckBox(parent, d->id, LabelContent(d->name), MCheckBoxBinding::External(&d->onOff.value));
        }
        break;
    case Info::KindText:
        // A folder text becomes a directory edit rooted at "/" and starts from the current text.
        // Other texts become a plain edit.
        if (d->text.folder) {
            auto* folder = new MDirectoryEdit(parent, d->id, MString(kFolderRoot));
            folder->SetPath(d->textValue);
            control = folder;
        } else {
            control = new MEdit(parent, d->id, d->textValue, false);
        }
        // A path or a typed text keeps its case.
        control->SetFlag(MControlFlag::UpperCase, false);
        break;
    default:
        return nullptr;
    }
    // Float and integer controls returned earlier with their own help. Every other kind gets the
    // plain description here.
    control->SetHelp(d->description);
    return control;
}

MLabel* CreateParameterLabel(Info* d, MControl* parent)
{
    // The label is named after the declaration's identifier followed by "Label", and takes its
    // layout ratio of 0 by 0.
    auto* label = new MLabel(parent, d->id + "Label", LabelContent(d->name));
    label->SetLayoutPlacement(kLeftCenter);
    label->SetLayoutRatio({0, 0});
    if (d->HasFlag(Info::FlagBoldLabel))
        label->SetFont(kBoldFont);
    return label;
}

// Without a label, the control spans both cells of its grid row. With a label, label and control
// take one cell each. When showLabel is set, the label is added even if no control was made.
MControl* CreateParameterControlWithLabel(Info* d, MControl* parent, MLayoutGrid* grid, int32_t mode)
{
    bool showLabel = false;
    MControl* control = CreateParameterControl(d, parent, showLabel, mode);
    if (!showLabel) {
        if (control) {
            grid->AddControl(control);
            grid->SetControlSpan(control, 2, 1);
        }
        return control;
    }
    MLabel* label = CreateParameterLabel(d, parent);
    if (control)
        control->SetCompanion(label);
    grid->AddControl(label);
    if (control)
        grid->AddControl(control);
    return control;
}
