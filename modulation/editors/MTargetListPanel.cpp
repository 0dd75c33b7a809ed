/*
 * Builds and drives the panel that edits a modulation owner's list of targets: a checked list of
 * target parameters with add and delete buttons, a Parameter button, and range controls for the
 * selected target. The owner is reached only through MTargetListSource, which supplies the
 * targets, locks, plug-in, automation and refresh. The range controls edit one set of value
 * objects that Refresh re-aims at the selected target's fields, so the same controls serve every
 * row. Add, delete and parameter changes take the structure lock and then the target lock, switch
 * the owner's driving off around the change, and end by asking the source to RefreshTargets.
 */
#include "modulation/editors/MTargetListPanel.h"

#include <algorithm>
#include <memory>

#include "core/MSynchronizationObject.h"
#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "gui/controls/MSwitcher.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "io/MModule.h"
#include "modulation/MModulationTargets.h"
#include "plugin/MAudioPlugin.h"
#include "values/MModulationEnumerations.h"
#include "values/MValueEnum.h"
#include "values/MValueUnits.h"

namespace {

// Set by MSetParameterChooser. While it is null, MChooseParameter returns -1, and adding or
// changing a parameter does nothing.
MParameterChooser gParameterChooser = nullptr;

MString TargetPanelText(const char* text)
{
    return MTranslateMessage(MString(text));
}

MString TargetPanelDocumentation(const char* key)
{
    return MModule::LoadDocumentation(MGetModule(), MString(key));
}

// The value object of a range value control knows the panel and its kind.
class TargetPanelTag : public MObject {
public:
    TargetPanelTag(MTargetListPanel& panel, MTargetListSource& source, int32_t which)
        : panel(&panel), source(&source), which(which)
    {
    }
    // which picks the record: 0 is Value, 1 is Maximal value, and any other number is the range
    // (depth) record, as TargetPanelRecord maps it.
    MTargetListPanel* panel;
    MTargetListSource* source;
    int32_t which;
};

MPluginParameterInfo& TargetPanelRecord(MModulationTarget& target, int32_t which)
{
    // For example, which 1 picks maxValueRecord, while 2 or any other number picks rangeRecord.
    return which == 0 ? target.valueRecord : which == 1 ? target.maxValueRecord : target.rangeRecord;
}

// The plug-in's lock (when the owner has one), then the target lock.
class TargetPanelStructureGuard {
public:
    // Members are built in declaration order, so the structure lock, when present, is taken before
    // the target lock and released after it.
    explicit TargetPanelStructureGuard(MTargetListSource& source)
        : fStructure(source.GetStructureLock() ? std::make_unique<MLockGuard>(*source.GetStructureLock()) : nullptr),
          fTargets(source.GetTargetLock())
    {
    }

private:
    std::unique_ptr<MLockGuard> fStructure;
    MLockGuard fTargets;
};

// A target's row: enabled, with a check box checked as the target drives.
uint8_t TargetPanelRowFlags(const MModulationTarget& target)
{
    // A 1 is or-ed in when the target's parameter is enabled. Refresh compares these flags with
    // each row's flags to decide whether the list must be refilled.
    return static_cast<uint8_t>(kListItemEnabled | kListItemHasCheckBox | (target.parameterEnabled ? 1 : 0));
}

}  // namespace

MString MTargetListSource::GetDeleteRefusal()
{
    return TargetPanelText("There must be at least one parameter for each multiparameter.");
}

const char* MTargetListSource::GetAddHelp()
{
    return "<name><img icon=add> button</name> adds a parameter to the list of controlled parameters. Alternativelly "
           "you can use the learn feature available by right clicking the multiparameter button for example.";
}

const char* MTargetListSource::GetParameterHelp()
{
    return "<name>Parameter</name> defines target parameter being controlled. The set contains all automatable "
           "parameters.";
}

void MSetParameterChooser(MParameterChooser chooser) noexcept
{
    gParameterChooser = chooser;
}

int32_t MChooseParameter(MAudioPlugin& plugin, MControl* window, int32_t current)
{
    return gParameterChooser ? gParameterChooser(plugin, window, current) : -1;
}

// The value objects of the range controls, aimed at the selected target's
// fields by Refresh.
class MTargetListPanel::ReaimableValues {
public:
    template <class Base>
    class Reaimable : public Base {
    public:
        using Base::Base;
        // Reaim only swaps the pointer the value reads and writes through. Later edits go straight
        // into whatever variable it now points at.
        void Reaim(typename Base::ValueType* variable) { this->fVariable = variable; }
    };
    class RangeModeValue : public MValueEnum<MRangeMode> {
    public:
        using MValueEnum::MValueEnum;
        // The enum value keeps its choice in an int32_t index, so it is re-aimed through an
        // int32_t pointer.
        void Reaim(int32_t* variable) { this->fIndex = variable; }
    };

    // Until Refresh aims them at a target, the controls edit these spare fields. Their starting
    // values match the defaults set in the constructor.
    double spare[3] = {0.5, 0.5, 1};
    int32_t spareMode = 0;
    Reaimable<MValueDouble> value{MValueBinding<double>::Variable(spare[0]), 0, 1};
    Reaimable<MValueDouble> maxValue{MValueBinding<double>::Variable(spare[1]), 0, 1};
    Reaimable<MValuePercents> depth{MValueBinding<double>::Variable(spare[2]), 0, 1};
    RangeModeValue rangeMode{MValueBinding<int32_t>::Variable(spareMode)};
    // Storage for the two check boxes until Refresh binds them to a target's flags.
    uint8_t spareInvert = 0;
    uint8_t spareUseFirstRange = 0;
};

MTargetListPanel::MTargetListPanel(MControl& window, MPanel& parent, MContainer& page, MTargetListSource& source,
                                   int32_t editorMode)
    : fWindow(window), fSource(source), fValues(std::make_unique<ReaimableValues>())
{
    fValues->value.SetDefault(0.5);
    fValues->maxValue.SetDefault(0.5);
    fValues->depth.SetDefault(1);
    // Only Value and Maximal value convert through ValueText, so they show and parse the target
    // parameter's own value names. Depth keeps the percent format of MValuePercents.
    fValues->value.SetConverter(&MTargetListPanel::ValueText, new TargetPanelTag(*this, source, 0),
                                MStorable::OwnedTarget);
    fValues->maxValue.SetConverter(&MTargetListPanel::ValueText, new TargetPanelTag(*this, source, 1),
                                   MStorable::OwnedTarget);

    // The list with its buttons on the left.
    auto* column = new MContainer(&parent, "ParameterColumn");
    column->SetMinimalClientSize({250, 0});
    (new MLayoutLeft(&parent))->AddControl(column);
    auto* buttons = new MLayoutTop(column);
    auto* add = new MButton(column, "add", MContent(MString(), 16));
    add->SetHelp(TargetPanelText(source.GetAddHelp()));
    add->OnButtonClick.AddHandler(this, &MTargetListPanel::OnAddClick);
    buttons->AddControl(add);
    auto* remove = new MButton(column, "delete", MContent(MString(), 17));
    remove->SetHelp(TargetPanelText("<name><img icon=delete> button</name> deletes the selected parameter from the "
                                    "list of controlled parameters."));
    remove->OnButtonClick.AddHandler(this, &MTargetListPanel::OnDeleteClick);
    buttons->AddControl(remove);
    fList = new MStringListBox(column, "ParameterList");
    fList->SetListFlag(MListFlag::ItemChecks, true);
    column->SetClientControl(fList);
    // A double-click on a row opens the parameter chooser, just as the Parameter button does.
    fList->OnDoubleClick.AddHandler(this, &MTargetListPanel::OnSelectParameter);
    fList->OnSelectionChange.AddHandler(this, &MTargetListPanel::OnListSelection);
    fList->OnItemCheck.AddHandler(this, &MTargetListPanel::OnItemChecked);

    new MLayoutGrid(&parent, 2, 0);
    fParameterButton = new MButton(&parent, "Parameter", MContent(MString()));
    fParameterButton->SetHelp(TargetPanelText(source.GetParameterHelp()));
    fParameterButton->OnButtonClick.AddHandler(this, &MTargetListPanel::OnSelectParameter);
    CreateLabeledControl(&parent, TargetPanelText("Parameter"), fParameterButton);

    // The range controls of the selected target.
    new MLayoutGrid(&page, 2, 0);
    fRangeMode = new MSwitcher(&page, "RangeMode", &fValues->rangeMode, 0, true);
    fRangeMode->SetHelp(TargetPanelDocumentation("F_RangeMode"));
    fRangeMode->OnChange.AddHandler(this, &MTargetListPanel::OnRangeSettingChanged);
    CreateLabeledControl(&page, TargetPanelText("Range mode"), fRangeMode);
    if (editorMode == 1)
        new MLayoutGrid(&page, 6, 0); // the three knobs in one row
    struct ValueControl {
        const char* id;
        const char* caption;
        const char* help;
        MValue* value;
    };
    // The array order is the kind index: 0 Value, 1 Maximal value, 2 Depth. It is stored on each
    // control under kValueKindKey, read back in OnRangeValueChanged, and used by Refresh to enable
    // the controls.
    const ValueControl valueControls[3] = {
        {"Value", "Value", "F_RangeMode_Value", &fValues->value},
        {"MaxValue", "Maximal value", "F_RangeMode_MaxValue", &fValues->maxValue},
        {"Depth", "Depth", "F_RangeMode_Depth", &fValues->depth},
    };
    for (int32_t kind = 0; kind < 3; ++kind) {
        const ValueControl& v = valueControls[kind];
        // The static_cast relies on CreateValueControl returning an MControlValue for these value
        // objects.
        auto* control = static_cast<MControlValue*>(
            CreateValueControl(&page, editorMode, TargetPanelText(v.caption), MString(v.id), v.value, 0));
        control->SetHelp(TargetPanelDocumentation(v.help));
        control->SetAttachmentValue(kValueKindKey, kind);
        control->OnChange.AddHandler(this, &MTargetListPanel::OnRangeValueChanged);
        fValueControls[kind] = control;
    }
    auto* checks = new MLayoutTop(&page);
    // Both check boxes start on spare bytes, and Refresh re-binds them to the selected target.
    fInvert = new MCheckBox(&page, "Invert", MContent(TargetPanelText("Invert")),
                            MCheckBoxBinding::External(&fValues->spareInvert));
    fInvert->SetHelp(TargetPanelText("<name>Invert</name> checkbox inverts target parameter's range, so that "
                                     "minimum becomes maximum."));
    checks->AddControl(fInvert);
    fUseFirstRange = new MCheckBox(&page, "UseFirstRange", MContent(TargetPanelText("Use first parameter's range")),
                                   MCheckBoxBinding::External(&fValues->spareUseFirstRange));
    fUseFirstRange->SetHelp(TargetPanelText(
        "<name>Use first parameter's range</name> makes the parameter use the same range as the first parameter in "
        "the list. This is often useful if want to control the range somehow and apply the range to multiple "
        "parameters."));
    // Use first parameter's range changes which controls are enabled, so it asks for a refresh, as
    // the range mode does. Invert gets no change handler here.
    fUseFirstRange->OnChange.AddHandler(this, &MTargetListPanel::OnRangeSettingChanged);
    checks->AddControl(fUseFirstRange);
    (new MLayoutTop(&page))->AddControl(new MSpacer(&page, "ShapeGap", {8, 8}));
    fShapeButton = new MButton(&page, "Shape", MContent(TargetPanelText("Show transformation shape")));
    fShapeButton->SetHelp(TargetPanelText(
        "<name>Show transformation shape button</name> displays the graph editor, which lets you tweak the shape of "
        "the curve used to control selected parameter. X axis shows the original values, Y axis defines the "
        "results. Note that this takes some CPU, therefore you have to enable it using the enable button in the "
        "caption."));
    fShapeButton->OnButtonClick.AddHandler(this, &MTargetListPanel::OnShapeClick);
    (new MLayoutTop(&page))->AddControl(fShapeButton);
}

MTargetListPanel::~MTargetListPanel() = default;

// Refills the list only when it no longer matches the targets, re-aims the shared values at the
// selected target, and sets which controls are enabled. It holds the target lock throughout.
void MTargetListPanel::Refresh()
{
    MLockGuard guard(fSource.GetTargetLock());
    MAudioPlugin& plugin = fSource.GetPlugin();
    const int32_t count = fSource.GetTargetCount();
    // fSelected is clamped to the current count first. Deleting the last row moves the selection
    // to the new last row, and with no targets it becomes 0.
    fSelected = SelectedRow();
    {
        MSynchronizationGuard listGuard(fList->GetLock(), MERWLock::kWrite);
        // Rows that already show every target as it is stay: a preset of
        // the same targets refills nothing. A refill scrolls to the top, and
        // the selection below brings the selected row into view from there:
        // kept rows must be at the top with that row on the first page.
        bool same = fList->GetItemCount() == count && fList->GetFirstVisible() == 0 &&
                    (fSelected == 0 || fSelected < fList->GetFullPageCount());
        for (int32_t row = 0; row < count; ++row) {
            MModulationTarget& target = fSource.GetTarget(row);
            // A stored name stays even when it names no parameter any more.
            if (target.parameterName.IsEmpty() && target.parameterIndex >= 0 &&
                target.parameterIndex < plugin.GetParameterCount())
                target.parameterName = plugin.GetParameterID(target.parameterIndex);
            if (same) {
                const MStringListBoxItem* item = fList->GetItem(row);
                // A row is kept only when it exists, its flags, including the check state, match,
                // and its text equals the target's name. After the first mismatch the loop goes on
                // only to fill names.
                same = item && item->flags == TargetPanelRowFlags(target) && item->text == target.parameterName;
            }
        }
        if (same) {
            // As a refill would, no check queued before the load applies.
            fList->OnItemCheck.ClearQueue();
        } else {
            // The rows go in together and the list follows once.
            fList->ClearItems();
            for (int32_t row = 0; row < count; ++row) {
                MModulationTarget& target = fSource.GetTarget(row);
                auto item = std::make_unique<MStringListBoxItem>(target.parameterName);
                item->flags = TargetPanelRowFlags(target);
                // The item array takes the unique_ptr directly. Without an array, AddItem is
                // handed the released pointer instead.
                if (auto* items = fList->GetItemList())
                    items->Add(std::move(item));
                else
                    fList->AddItem(item.release());
            }
            fList->Actualise();
        }
    }
    // An owner without targets (never kept so, but read from anywhere)
    // leaves the settings without a target to show.
    const bool any = count > 0;
    for (MControl* control : {static_cast<MControl*>(fParameterButton), static_cast<MControl*>(fRangeMode),
                              static_cast<MControl*>(fInvert), static_cast<MControl*>(fUseFirstRange),
                              static_cast<MControl*>(fShapeButton)})
        control->SetEnabled(any);
    if (!any) {
        for (MControlValue* control : fValueControls)
            control->SetEnabled(false);
        // The list and the disabled controls are left as they are, and nothing is re-aimed,
        // because there is no target to point at.
        return;
    }
    fList->SetSelected(fSelected, false);

    // From here on the shared values read and write this target's fields, so an edit in a range
    // control writes into the target itself.
    MModulationTarget& target = fSource.GetTarget(fSelected);
    fValues->value.Reaim(&target.valueRecord.value);
    fValues->maxValue.Reaim(&target.maxValueRecord.value);
    fValues->depth.Reaim(&target.rangeRecord.value);
    // The range-mode value keeps its choice as an int32_t index, so the target's enum field is
    // handed over as that type.
    fValues->rangeMode.Reaim(reinterpret_cast<int32_t*>(&target.rangeMode));
    fParameterButton->SetContent(MContent(target.parameterName));
    fInvert->SetCheckedRef(MCheckBoxBinding::External(reinterpret_cast<uint8_t*>(&target.invert)));
    fUseFirstRange->SetCheckedRef(MCheckBoxBinding::External(reinterpret_cast<uint8_t*>(&target.useFirstRange)));

    // A row other than the first that uses the first row's range edits none of its own range. For
    // example, row 2 with useFirstRange set disables Value, Range mode, Maximal value and Depth.
    const bool own = fSelected == 0 || !target.useFirstRange;
    const bool interval = target.rangeMode == RangeInterval;
    // The first row has no first range to borrow, so its check box is disabled.
    fUseFirstRange->SetEnabled(fSelected > 0);
    fValueControls[0]->SetEnabled(own);
    fRangeMode->SetEnabled(own);
    // Maximal value applies only in interval mode and Depth only outside it, so exactly one of the
    // two is enabled when the row has its own range.
    fValueControls[1]->SetEnabled(own && interval);
    fValueControls[2]->SetEnabled(own && !interval);
    ActualiseValueControls();
    fRangeMode->Actualise();
}

int32_t MTargetListPanel::SelectedRow() const
{
    // For example, fSelected 5 with 3 targets gives 2. No targets gives 0, so callers that read a
    // target check for an empty list first.
    return std::max(0, std::min(fSelected, fSource.GetTargetCount() - 1));
}

void MTargetListPanel::ActualiseValueControls()
{
    for (MControlValue* control : fValueControls)
        control->Actualise();
}

// Converter shared by Value and Maximal value. With empty input it writes the target parameter's
// display text for the record's 0..1 value. With input it parses the text through the plug-in,
// clamps the result to 0..1, stores it in the record and echoes the input.
void MTargetListPanel::ValueText(MString& output, MStorable& value, const MString& input)
{
    auto* tag = static_cast<TargetPanelTag*>(value.GetConverterTarget());
    MTargetListSource& source = *tag->source;
    // Without targets the output is left as it was.
    if (source.GetTargetCount() == 0)
        return;
    MModulationTarget& target = source.GetTarget(tag->panel->SelectedRow());
    MPluginParameterInfo& record = TargetPanelRecord(target, tag->which);
    MAudioPlugin& plugin = source.GetPlugin();
    if (input.IsEmpty()) {
        output = plugin.GetParameterValueNameFrom01(target.parameterIndex, record.value);
        return;
    }
    // For example, a parsed 1.3 is stored as 1.0 and a parsed -0.2 as 0.
    record.StoreValue(std::clamp(plugin.ParseParameterValueName(target.parameterIndex, input), 0.0, 1.0));
    output = input;
}

void MTargetListPanel::OnSelectParameter(MOnClickParams*)
{
    if (fSource.GetTargetCount() == 0)
        return;
    fSelected = SelectedRow();
    const int32_t current = fSource.GetTarget(fSelected).parameterIndex;
    // current opens the chooser on the target's parameter. A negative result (cancelled, nothing
    // chosen, or no chooser installed) changes nothing.
    const int32_t chosen = MChooseParameter(fSource.GetPlugin(), &fWindow, current);
    if (chosen < 0)
        return;
    {
        TargetPanelStructureGuard guard(fSource);
        // SetDriving returns the previous state, which is restored while both locks are still
        // held.
        const bool driving = fSource.SetDriving(false);
        fSource.SetTargetParameter(fSelected, chosen);
        fSource.SetDriving(driving);
    }
    // The value controls are refreshed at once, because their texts come from the new parameter's
    // value names.
    ActualiseValueControls();
    fSource.RefreshTargets();
}

void MTargetListPanel::OnListSelection(MOnNotifyParams*)
{
    // No selection (a negative index, or an empty list) edits nothing.
    const int32_t row = fList->GetCurrentIndex();
    if (row < 0 || row >= fList->GetItemCount() || row >= fSource.GetTargetCount())
        return;
    // The row is stored before the refresh so that Refresh re-aims the controls at it.
    fSelected = row;
    fSource.RefreshTargets();
}

void MTargetListPanel::OnItemChecked(MOnItemParams<MStringListBoxItem*>* params)
{
    if (!params)
        return;
    // The row is found by item pointer rather than by index, and only among rows that also have a
    // target. An item not found changes nothing.
    for (int32_t row = 0; row < fList->GetItemCount() && row < fSource.GetTargetCount(); ++row) {
        if (fList->GetItem(row) == params->item) {
            fSource.GetTarget(row).parameterEnabled = params->item->GetCheckState() != 0;
            return;
        }
    }
}

void MTargetListPanel::OnAddClick(MOnClickParams*)
{
    // The chooser opens on parameter 0.
    const int32_t chosen = MChooseParameter(fSource.GetPlugin(), &fWindow, 0);
    if (chosen < 0)
        return;
    {
        TargetPanelStructureGuard guard(fSource);
        const bool driving = fSource.SetDriving(false);
        // The new target goes in right after the selected row, and fSelected takes the row it
        // landed on. With row 1 selected, it is inserted at 2.
        fSelected = fSource.InsertTarget(SelectedRow() + 1, chosen);
        fSource.SetDriving(driving);
    }
    fSource.RefreshTargets();
}

void MTargetListPanel::OnDeleteClick(MOnClickParams*)
{
    // With fewer than two targets the owner's refusal text is shown instead, keeping at least one
    // target in the list.
    if (fSource.GetTargetCount() < 2) {
        ShowInformationMessage(MContent(fSource.GetDeleteRefusal()), &fWindow);
        return;
    }
    {
        TargetPanelStructureGuard guard(fSource);
        const bool driving = fSource.SetDriving(false);
        // The clamped row is deleted. Refresh clamps fSelected again, so deleting the last row
        // selects the new last one.
        fSelected = SelectedRow();
        fSource.DeleteTarget(fSelected);
        fSource.SetDriving(driving);
    }
    fSource.RefreshTargets();
}

void MTargetListPanel::OnRangeSettingChanged(MOnNotifyParams*)
{
    // Range mode and Use first parameter's range change which controls are enabled, so a full
    // refresh is asked for.
    fSource.RefreshTargets();
}

void MTargetListPanel::OnRangeValueChanged(MOnNotifyParams* params)
{
    auto* control = params ? static_cast<MControl*>(params->sender) : nullptr;
    if (!control || fSource.GetTargetCount() == 0)
        return;
    // The sender's kind (0..2, stored in the constructor, default 0) tells the source which record
    // of the selected target to send as automation.
    fSource.SendTargetAutomation(SelectedRow(), static_cast<int32_t>(control->GetAttachmentValue(kValueKindKey, 0)));
}

void MTargetListPanel::OnShapeClick(MOnClickParams*)
{
    if (fSource.GetTargetCount() == 0)
        return;
    MModulationTarget& target = fSource.GetTarget(SelectedRow());
    // The editor works directly on the target's shape, and its Enable caption button refers to the
    // target's shapeEnabled flag.
    MEnvelopeEditor editor(shapeWindowId, TargetPanelText("Transformation shape"),
                           &target.shape);
    editor.AddCaptionButton(new MCaptionButtonEnable(MBoundBool::Referring(&target.shapeEnabled), &editor, 1,
                                                     MContent(TargetPanelText("Enable"), 52)));
    // fShapeTarget is set only while the modal editor runs, so OnShapeChanged rebuilds this
    // target's curve and ignores changes at any other time. The catch clears it before rethrowing.
    fShapeTarget = &target;
    editor.OnChange.AddHandler(this, &MTargetListPanel::OnShapeChanged);
    try {
        editor.ShowModal(&fWindow);
    } catch (...) {
        fShapeTarget = nullptr;
        throw;
    }
    fShapeTarget = nullptr;
    MLockGuard guard(fSource.GetTargetLock());
    // After the editor closes, the curve is rebuilt once more under the target lock, so it matches
    // the final shape.
    target.shapeCurve.Build(target.shape);
}

void MTargetListPanel::OnShapeChanged(MOnNotifyParams*)
{
    if (!fShapeTarget)
        return;
    MLockGuard guard(fSource.GetTargetLock());
    // Each edit rebuilds the curve under the target lock, as the rebuild after closing does.
    fShapeTarget->shapeCurve.Build(fShapeTarget->shape);
}
