/*
 * Turns tables of MPageRow into controls on a page. Each row is made by a static MPageRow factory.
 * Append then picks the control by the row's kind, and for value rows MakeValue builds a number
 * value bound to the record, with the row's range, default and format, scaled if asked. Finish
 * then lists the control with its owner and applies span, ratio, width, host automation and help.
 * Grid, Top, Gap and Panel add layouts to the current page, and later rows go into the page's last
 * layout. The editor mode is read from the owner once, in the constructor.
 */
#include "modulation/editors/MPageBuilder.h"

#include "core/MString.h"
#include "core/MTranslate.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "io/MModule.h"
#include "modulation/editors/MControlAutomation.h"
#include "values/MPluginParameterInfo.h"
#include "values/MValueUnits.h"

namespace {

// A number value of the unit over the record's current value.
template <class Value>
MValue* PageBuilderNumber(MPluginParameterInfo& record, const MPageRow& row, double low, double high)
{
    // The value is bound to record.value, so edits write straight into the record; low and high
    // come already resolved from the caller.
    auto* value = new Value(MValueBinding<double>::Variable(record.value), low, high);
    // A NaN row default falls back to the record's: with defaultValue NaN and record.defaultValue
    // 0.5 the reset value is 0.5.
    value->SetDefault(std::isnan(row.defaultValue) ? record.defaultValue : row.defaultValue);
    // The row's format wins; the record's format is used only for the Number unit, and the other
    // units keep their unit class's own text.
    const char* format = row.format ? row.format : nullptr;
    if (format)
        value->SetFormat(MString(format));
    else if (row.unit == MPageUnit::Number && !record.format.IsEmpty())
        value->SetFormat(record.format);
    return value;
}

// Linear and any value outside the switch return inner unwrapped; the other scales wrap it in a
// new scaling value.
MValue* PageBuilderScaled(MValue* inner, MPageScale scale)
{
    switch (scale) {
    case MPageScale::Square:
        return new MValueScaleSqr(inner, true);
    case MPageScale::FourthPower:
        return new MValueScalePower<4>(inner, true);
    case MPageScale::Linear:
        break;
    }
    return inner;
}

}  // namespace

// --- Rows --------------------------------------------------------------------------------------

MPageRow MPageRow::Value(const char* id, const char* caption, MPluginParameterInfo& record, MPageUnit unit,
                         MPageScale scale)
{
    // The fields not set here keep their defaults: NaN range and default (the record's are used)
    // and controlKind -1 (the editor mode).
    MPageRow row;
    row.kind = MPageRowKind::Value;
    row.id = id;
    row.caption = caption;
    row.record = &record;
    row.unit = unit;
    row.scale = scale;
    return row;
}

// There is no record, so MakeValue returns the caller's value as it is and Finish binds no host
// parameter unless Automate adds one.
MPageRow MPageRow::CustomValue(const char* id, const char* caption, MValue* value)
{
    MPageRow row;
    row.kind = MPageRowKind::Value;
    row.id = id;
    row.caption = caption;
    row.value = value;
    return row;
}

MPageRow MPageRow::ValueOnly(const char* id, MPluginParameterInfo& record, MPageUnit unit, MPageScale scale)
{
    // Same as a Value row with an empty caption; only the kind differs.
    MPageRow row = Value(id, "", record, unit, scale);
    row.kind = MPageRowKind::ValueOnly;
    return row;
}

MPageRow MPageRow::Check(const char* id, const char* caption, bool& flag)
{
    MPageRow row;
    row.kind = MPageRowKind::Check;
    row.id = id;
    row.caption = caption;
    row.flag = &flag;
    return row;
}

// Append prefers byteFlag over flag when both are set.
MPageRow MPageRow::CheckByte(const char* id, const char* caption, uint8_t& flag)
{
    MPageRow row;
    row.kind = MPageRowKind::Check;
    row.id = id;
    row.caption = caption;
    row.byteFlag = &flag;
    return row;
}

MPageRow MPageRow::Switcher(const char* id, const char* caption, MValue* value)
{
    MPageRow row;
    row.kind = MPageRowKind::Switcher;
    row.id = id;
    row.caption = caption;
    row.value = value;
    return row;
}

MPageRow MPageRow::Selector(const char* id, const char* caption, int32_t& selection, const char* const* items,
                            int32_t count)
{
    MPageRow row;
    row.kind = MPageRowKind::Selector;
    row.id = id;
    row.caption = caption;
    row.selection = &selection;
    row.items = items;
    row.itemCount = count;
    return row;
}

// --- Builder -----------------------------------------------------------------------------------

MPageBuilder::MPageBuilder(MPageOwner& owner, MControl& page)
    : fOwner(owner), fPage(&page), fEditorMode(PageEditorMode(owner.GetPageEditorMode()))
{
}

// For example, 1 stays 1, while -1 or 3 become 2 (buttons).
int32_t MPageBuilder::PageEditorMode(int32_t storedMode) noexcept
{
    return storedMode >= 0 && storedMode <= 2 ? storedMode : 2;
}

MString MPageBuilder::Text(const char* text)
{
    // A null text gives an empty string without going through the translator.
    return text ? MTranslateMessage(MString(text)) : MString();
}

MContainer* MPageBuilder::CreatePage(MContainerWithTabSet& modes, const char* id, const char* caption,
                                     const char* help, bool translateCaption)
{
    auto* page = new MContainer(modes.GetPageContainer(), MString(id), false);
    modes.AddTab(MContent(translateCaption ? Text(caption) : MString(caption)), page);
    if (help)
        page->SetHelp(Text(help));
    return page;
}

// A caller's value wins over the record; with neither, the result is null and Append makes no
// control.
MValue* MPageBuilder::MakeValue(const MPageRow& row) const
{
    if (row.value)
        return row.value;
    if (!row.record)
        return nullptr;
    MPluginParameterInfo& record = *row.record;
    // Integer rows bind record.integer, not record.value; row bounds are truncated, so a minimum
    // of 2.7 becomes 2. Their format falls back to the record's whatever it is.
    if (row.unit == MPageUnit::Integer) {
        MPluginParameterInfo::IntegerArea& area = record.integer;
        const int32_t low = std::isnan(row.minimum) ? area.minimum : static_cast<int32_t>(row.minimum);
        const int32_t high = std::isnan(row.maximum) ? area.maximum : static_cast<int32_t>(row.maximum);
        auto* value = new MValueInt(MValueBinding<int32_t>::Variable(area.value), low, high);
        value->SetDefault(std::isnan(row.defaultValue) ? area.defaultValue : static_cast<int32_t>(row.defaultValue));
        if (row.format)
            value->SetFormat(MString(row.format));
        else if (!record.format.IsEmpty())
            value->SetFormat(record.format);
        return PageBuilderScaled(value, row.scale);
    }
    // NaN bounds fall back to the record's double range.
    const double low = std::isnan(row.minimum) ? record.minimum : row.minimum;
    const double high = std::isnan(row.maximum) ? record.maximum : row.maximum;
    MValue* value = nullptr;
    switch (row.unit) {
    case MPageUnit::Percents:
        value = PageBuilderNumber<MValuePercents>(record, row, low, high);
        break;
    case MPageUnit::TimeMS:
        value = PageBuilderNumber<MValueTimeMS>(record, row, low, high);
        break;
    case MPageUnit::Volume:
        value = PageBuilderNumber<MValueVolume>(record, row, low, high);
        break;
    case MPageUnit::Frequency:
        value = PageBuilderNumber<MValueFrequency>(record, row, low, high);
        break;
    case MPageUnit::FrequencyLog:
        value = PageBuilderNumber<MValueFrequencyLog>(record, row, low, high);
        break;
    case MPageUnit::Degrees:
        value = PageBuilderNumber<MValueDegreesFrom01>(record, row, low, high);
        break;
    case MPageUnit::Number:
    case MPageUnit::Integer:
        value = PageBuilderNumber<MValueDouble>(record, row, low, high);
        break;
    }
    return PageBuilderScaled(value, row.scale);
}

MControl* MPageBuilder::Append(const MPageRow& row)
{
    MControl& page = *fPage;
    // kUntranslated shows the caption as given; otherwise Text translates it.
    const MString caption = (row.options & MPageRow::kUntranslated) ? MString(row.caption) : Text(row.caption);
    const MString id(row.id);
    MControl* control = nullptr;
    bool listed = false;
    switch (row.kind) {
    case MPageRowKind::Value: {
        MValue* value = MakeValue(row);
        if (!value)
            return nullptr;
        // An explicit kind goes through the same clamp, so Kind(5) gives 2.
        const int32_t kind = row.controlKind >= 0 ? PageEditorMode(row.controlKind) : fEditorMode;
        control = CreateValueControl(&page, kind, caption, id, value, MControlValue::kOwnsValue);
        listed = true;
        break;
    }
    case MPageRowKind::ValueOnly: {
        MValue* value = MakeValue(row);
        if (!value)
            return nullptr;
        const int32_t kind = row.controlKind >= 0 ? PageEditorMode(row.controlKind) : fEditorMode;
        control = CreateValueControlOnly(&page, kind, id, value, MControlValue::kOwnsValue);
        // With no layout on the page yet, a two-column grid is made first so that the label-less
        // control has a place.
        if (page.GetLayoutCount() == 0)
            new MLayoutGrid(&page, 2, 0);
        page.GetLayout(page.GetLayoutCount() - 1)->AddControl(control);
        listed = true;
        break;
    }
    case MPageRowKind::Check: {
        // The bool's storage is handed to the check box as a byte when no byte flag is given.
        // Check rows are not listed with the window.
        uint8_t* state = row.byteFlag ? row.byteFlag : reinterpret_cast<uint8_t*>(row.flag);
        if (!state)
            return nullptr;
        control = new MCheckBox(&page, id, MContent(caption), MCheckBoxBinding::External(state));
        // Check boxes get a top band when the page has no layout yet.
        if (page.GetLayoutCount() == 0)
            new MLayoutTop(&page);
        page.GetLayout(page.GetLayoutCount() - 1)->AddControl(control);
        break;
    }
    case MPageRowKind::Switcher: {
        if (!row.value)
            return nullptr;
        // The switcher owns the caller's value; CreateLabeledControl adds the caption beside it.
        control = new MSwitcher(&page, id, row.value, MControlValue::kOwnsValue, true);
        CreateLabeledControl(&page, caption, control);
        break;
    }
    case MPageRowKind::Selector: {
        if (!row.selection)
            return nullptr;
        auto* selector = new MSelector(&page, id);
        // Either option keeps the items as given; kUntranslated also keeps the caption.
        const bool translateItems = !(row.options & (MPageRow::kUntranslated | MPageRow::kUntranslatedItems));
        for (int32_t i = 0; i < row.itemCount; ++i)
            selector->AddItem(MContent(translateItems ? Text(row.items[i]) : MString(row.items[i])));
        selector->SetSelectionRef(MSelectionBinding::External(row.selection), false);
        CreateLabeledControl(&page, caption, selector);
        control = selector;
        break;
    }
    }
    // Only Value and ValueOnly rows set listed.
    if (control)
        Finish(control, row, listed);
    return control;
}

void MPageBuilder::Finish(MControl* control, const MPageRow& row, bool listed)
{
    // Listed controls are re-read by the owner's Actualise; kNotListed keeps a value control out
    // of that list.
    if (listed && !(row.options & MPageRow::kNotListed))
        fOwner.AppendValueControl(control);
    // A span of 0 or 1 is ignored. SpanOutsideKnobs(2) spans two columns in the slider or button
    // mode and one in the knobs mode. The span is set in the page's last layout.
    if (row.span > 1 && !((row.options & MPageRow::kSpanOutsideKnobs) && IsKnobs())) {
        MControl& page = *fPage;
        if (page.GetLayoutCount() > 0)
            page.GetLayout(page.GetLayoutCount() - 1)->SetControlSpan(control, row.span, 1);
    }
    // Only the horizontal ratio is cleared; the vertical one is kept.
    if (row.options & MPageRow::kNoHorizontalRatio)
        control->SetLayoutRatio({0, control->GetLayoutRatio().y});
    if (row.minimalWidth > 0)
        control->SetMinimalClientSize({row.minimalWidth, control->GetMinimalClientSize().y});
    // Any row with a record is bound, Check rows given Automate included, unless kNoAutomation is
    // set.
    if (row.record && !(row.options & MPageRow::kNoAutomation))
        BindControlAutomation(fOwner.GetAutomationOwner(), control, row.record);
    // A documentation key wins over help; help text is translated, documentation is loaded from
    // the module.
    if (row.documentation)
        control->SetHelp(MModule::LoadDocumentation(MGetModule(), MString(row.documentation)));
    else if (row.help)
        control->SetHelp(Text(row.help));
}

void MPageBuilder::Append(const MPageRow* rows, size_t count, MControl** made)
{
    // made gets null for rows that make no control, so its indices stay aligned with the rows.
    for (size_t i = 0; i < count; ++i) {
        MControl* control = Append(rows[i]);
        if (made)
            made[i] = control;
    }
}

MLayoutGrid* MPageBuilder::Grid(int32_t columns)
{
    // The new grid is the page's last layout, so the rows appended after it are placed in it.
    return new MLayoutGrid(fPage, columns, 0);
}

MLayoutTop* MPageBuilder::Top()
{
    return new MLayoutTop(fPage);
}

void MPageBuilder::Gap(int32_t height)
{
    (new MLayoutOccupyBorder(fPage))->SetBands(0, height, 0, 0);
}

MPanel* MPageBuilder::Panel(const char* id, const char* caption, const char* help)
{
    // The builder stays on its page; call SetPage with the panel to build inside the panel.
    auto* panel = new MPanel(fPage, MString(id), true);
    if (caption)
        panel->SetCaption(Text(caption), 2);
    if (help)
        panel->SetHelp(Text(help));
    Top()->AddControl(panel);
    return panel;
}
