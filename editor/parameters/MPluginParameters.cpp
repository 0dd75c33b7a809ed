/*
 * Builds and keeps a plug-in's parameter panel from the host's declaration table, in a main role
 * and, for declarations flagged advanced, as a floating advanced window that the main panel owns.
 * SetPlugin detaches any previous host, runs BuildWalk over the declarations, registers as the
 * host's listener and, in the main role, installs the host handlers. Detach undoes all of this.
 * Controls are found again by declaration index, which is stored both in fControls and as an
 * attachment on each control. User edits flow from control handlers to the host and the owner
 * panel. Effect notifications arrive through static host handlers that post events, so refreshes
 * run when those events are processed.
 */
#include "editor/parameters/MPluginParameters.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "editor/parameters/MParameterControls.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/controls/MScroller.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MPluginHost.h"
#include "presets/MPresetManagerBase.h"
#include "presets/instances/MPluginGroupPresets.h"
#include "values/MGUIEnumerations.h"
#include "values/MPluginParameterInfo.h"

namespace {

using Info = MPluginParameterInfo;

constexpr int32_t kPanelCaptionSmall = 1;
constexpr int32_t kPanelControlTypeWindow = 2;
constexpr int32_t kPanelWindowKindFloating = 1;
constexpr int32_t kPanelFontLarge3 = 6;
constexpr int32_t kPanelScrollerVerticalBar = 2;
constexpr uint8_t kPanelGroupHelpFromChildren = 7;
constexpr int32_t kPanelTabSetMinimalHeight = 24;
constexpr int32_t kPanelBorderBand = 8;

// Returns the listener registered under kHostTag, cast without a check. Gives null for a null host
// or when no listener is registered.
MPluginParameters* FindPanel(MPluginHost* host)
{
    return host ? static_cast<MPluginParameters*>(host->FindListener(MPluginParameters::kHostTag)) : nullptr;
}

MString PanelTranslated(const char* text)
{
    return MTranslateMessage(MString(text));
}

MContent PanelIconContent(const char* icon, const MString& text = MString())
{
    return MContent(text, MStdIcon::EnumFromName(icon));
}

// Whether a declaration shows in the main panel or the advanced window:
// one marked for neither shows in both.
bool PluginParametersVisible(const Info* d, bool advanced)
{
    // The hidden flag wins over both placement flags.
    if (d->HasFlag(Info::FlagHidden))
        return false;
    const bool main = d->HasFlag(Info::FlagMainPanel);
    const bool inAdvanced = d->HasFlag(Info::FlagAdvanced);
    if (!main && !inAdvanced)
        return true;
    // A declaration flagged for both panels shows in both roles. PluginParametersInBoth finds
    // these as twins.
    return advanced ? inAdvanced : main;
}

bool PluginParametersInBoth(const Info* d)
{
    return d->HasFlag(Info::FlagMainPanel) && d->HasFlag(Info::FlagAdvanced);
}

}  // namespace

// The working state while Build walks the declarations.
class MPluginParameters::BuildWalk {
public:
    // The walk keeps a reference to the declarations, so they must outlive Run.
    BuildWalk(MPluginParameters& panel, const MArray<Info*>& declarations, int32_t mode, bool advanced)
        : fPanel(panel), fDeclarations(declarations), fMode(mode), fAdvanced(advanced)
    {
    }

    void Run();

private:
    void MakeContainers();
    void Reorder();
    void NewGrid(MControl* owner, int32_t columns);
    void PlaceControl(Info* d, MControl* control, bool showLabel, int32_t index);
    void AddCaptionSwitch(Info* d, int32_t index);
    void AddGroup(Info* d, int32_t position, int32_t index);
    void AddTab(Info* d, int32_t position, int32_t index);
    void AddAdvancedWindow(MLayout* buttonRow);
    int32_t IndexOf(const Info* d) const;
    // The control is recorded on the declaration under the role being built. This keeps each
    // role's controls apart and lets RefreshTwin reach the other role's control.
    void Store(Info* d, MControl* control) const
    {
        (fAdvanced ? d->panel.advancedControl : d->panel.mainControl) = control;
    }

    MPluginParameters& fPanel;
    const MArray<Info*>& fDeclarations;
    // A reordered copy of fDeclarations. Indexes into fDeclarations stay the keys for fControls
    // and the attachments.
    MArray<Info*> fWork;
    int32_t fMode;
    bool fAdvanced;
    MControl* fContainer = nullptr;      // where value controls go
    MLayoutGrid* fGrid = nullptr;
    // Where fGrid lives. PlaceControl starts a new grid once fContainer has moved elsewhere.
    MControl* fGridOwner = nullptr;
    int32_t fDefaultCells = 2;
    // Where the next group or tab set is created. It moves into groups that fill their parent and
    // into tab pages.
    MControl* fGroupParent = nullptr;
    // A group joins this layout's row only while fGroupLayoutOwner equals fGroupParent. fRowAnchor
    // is the row's first group, which the last joined group links back to.
    MLayout* fGroupLayout = nullptr;
    MControl* fGroupLayoutOwner = nullptr;
    MControl* fRowAnchor = nullptr;
    // The latest group with a background. Boolean caption switches go into its caption.
    MControl* fCaptionGroup = nullptr;
    bool fFirstTabButtons = true;
};

int32_t MPluginParameters::BuildWalk::IndexOf(const Info* d) const
{
    for (int32_t i = 0; i < fDeclarations.GetCount(); ++i)
        if (fDeclarations[i] == d)
            return i;
    return -1;
}

// Without the split flag, the whole parameter parent is at once the user area and the parameter
// container. With it, "standard" takes the parameters, while "user" and "right" are areas for the
// effect's own parts. In two-column mode 0, standard and user stack in a left column beside right.
// Otherwise they stack on the left, with right as the client, or in a column when right is docked
// right.
void MPluginParameters::BuildWalk::MakeContainers()
{
    MControl* parent = fPanel.GetParameterParent();
    const MPluginDescription& description = *fPanel.fHost->fDescription;
    fPanel.fEffectAreas.userArea = parent;
    fPanel.fEffectAreas.rightArea = nullptr;
    fPanel.fParameterContainer = parent;
    if (!description.HasFlag(MPluginDescription::FlagSplit))
        return;
    const bool rightDocked = description.HasFlag(MPluginDescription::FlagRightDocked);
    MContainer* standard;
    MContainer* user;
    MContainer* right;
    if (!(description.HasFlag(MPluginDescription::FlagTwoColumns) && fMode == 0)) {
        standard = new MContainer(parent, "standard");
        user = new MContainer(parent, "user");
        right = new MContainer(parent, "right");
        if (!rightDocked) {
            auto* left = new MLayoutLeft(parent);
            left->AddControl(standard);
            left->AddControl(user);
            parent->SetClientControl(right);
        } else {
            (new MLayoutRight(parent))->AddControl(right);
            auto* column = new MLayoutVertical(parent);
            column->AddControl(standard);
            column->AddControl(user);
        }
    } else {
        auto* row = new MLayoutHorizontal(parent);
        auto* left = new MContainer(parent, "left");
        right = new MContainer(parent, "right");
        row->AddControl(left);
        row->AddControl(right);
        if (!rightDocked) {
            left->SetFlag(MControlFlag::RatioFromMinimalSize);
            right->SetFlag(MControlFlag::RatioFromMinimalSize);
        } else {
            right->SetLayoutRatio({0, right->GetLayoutRatio().y});
        }
        standard = new MContainer(left, "standard");
        user = new MContainer(left, "user");
        auto* column = new MLayoutVertical(left);
        column->AddControl(standard);
        column->AddControl(user);
    }
    // In the main role, the standard container gets a vertical layout ratio of 0.
    if (!fAdvanced)
        standard->SetLayoutRatio({standard->GetLayoutRatio().x, 0});
    fPanel.fEffectAreas.userArea = user;
    fPanel.fEffectAreas.rightArea = right;
    fPanel.fParameterContainer = standard;
}

// Moves each declaration by its shift for the current mode, clamped to the table. For example,
// [A,B,C,D] with A shifted +2 becomes [B,C,A,D], and i stays 0, so B is walked next. D shifted -5
// clamps to 0, giving [D,A,B,C], and i advances past D's old place. The moved flag stops a
// declaration that is met again from being moved twice.
void MPluginParameters::BuildWalk::Reorder()
{
    fWork = fDeclarations;
    const int32_t count = fWork.GetCount();
    // Clearing moved from a previous build is needed, or every declaration moved then would stay
    // put now.
    for (Info* d : fWork)
        d->panel.moved = 0;
    int32_t i = 0;
    while (i < count) {
        Info* d = fWork[i];
        const int32_t shift = d->panel.shift[fMode];
        if (d->panel.moved || shift == 0) {
            ++i;
            continue;
        }
        d->panel.moved = 1;
        // Wide enough that no shift overflows before it is clamped.
        const int32_t to = static_cast<int32_t>(std::clamp<int64_t>(int64_t(i) + shift, 0, count - 1));
        if (to > i) {
            for (int32_t k = i; k < to; ++k)
                fWork[k] = fWork[k + 1];
            fWork[to] = d;
            // The declaration that slid into place is walked next.
        } else {
            for (int32_t k = i; k > to; --k)
                fWork[k] = fWork[k - 1];
            fWork[to] = d;
            ++i;
        }
    }
}

// Two cells per column, one for a label and one for a control. Unlabelled controls span both.
void MPluginParameters::BuildWalk::NewGrid(MControl* owner, int32_t cells)
{
    fGrid = new MLayoutGrid(owner, cells, 0);
    fGridOwner = owner;
}

void MPluginParameters::BuildWalk::Run()
{
    MakeContainers();
    // An empty table still gets its containers, so the effect areas are set.
    if (fDeclarations.GetCount() == 0)
        return;
    Reorder();
    MControl* parameters = fPanel.fParameterContainer;

    // The advanced button's row is placed before every other layout of the
    // container takes its share, so its layout comes first.
    bool advancedSeen = false;
    // Every declaration counts here, including hidden ones. The advanced role never gets the
    // button.
    for (const Info* d : fWork)
        advancedSeen = advancedSeen || d->HasFlag(Info::FlagAdvanced);
    MLayout* buttonRow = (advancedSeen && !fAdvanced) ? new MLayoutBottom(parameters) : nullptr;

    fContainer = parameters;
    // Only the first visible group is checked. If it sits beside in this mode, a top-docked
    // "MainContainer" takes the controls before it and starts an empty row, which that group then
    // joins in AddGroup.
    for (Info* d : fWork) {
        if (d->kind != Info::KindGroup || !PluginParametersVisible(d, fAdvanced))
            continue;
        if (d->HasFlag(Info::BesideFlag(fMode))) {
            auto* top = new MLayoutTop(parameters);
            auto* main = new MContainer(parameters, "MainContainer");
            top->AddControl(main);
            fContainer = main;
            fGroupLayout = top;
            fGroupLayoutOwner = parameters;
            // The groups beside "MainContainer" form its row.
            fPanel.fRows.push_back({});
        }
        break;
    }
    // The first declaration in walk order sets the default grid width. For example, 3 columns give
    // 6 cells, and 0 or fewer give 2.
    const int32_t firstColumns = fWork[0]->panel.columns[fMode];
    fDefaultCells = firstColumns > 0 ? 2 * firstColumns : 2;
    NewGrid(fContainer, fDefaultCells);
    fGroupParent = parameters;

    for (int32_t i = 0; i < fWork.GetCount(); ++i) {
        Info* d = fWork[i];
        if (!PluginParametersVisible(d, fAdvanced))
            continue;
        // index is the place in the host's table and i the place in the walk. fControls,
        // attachments and rows use index, while group and button names use i.
        const int32_t index = IndexOf(d);
        const int32_t columns = d->panel.columns[fMode];
        // A positive column count on any later declaration starts a fresh grid in the current
        // container.
        if (i > 0 && columns > 0)
            NewGrid(fContainer, 2 * columns);
        switch (d->kind) {
        case Info::KindBool:
            // A caption switch needs a background group already made. Without one, it falls
            // through and becomes an ordinary control.
            if (d->onOff.captionSwitch && fCaptionGroup) {
                AddCaptionSwitch(d, index);
                break;
            }
            [[fallthrough]];
        case Info::KindFloat:
        case Info::KindInteger:
        case Info::KindEnum:
        case Info::KindText: {
            bool showLabel = false;
            if (MControl* control = CreateParameterControl(d, fContainer, showLabel, fMode)) {
                fPanel.fControls[index] = control;
                PlaceControl(d, control, showLabel, index);
            }
            break;
        }
        // A reserved declaration is shown as a button whose click runs the declaration's action
        // through OnActionButtonClicked.
        case Info::KindReserved: {
            auto* button = new MButton(fContainer, "Button" + MString::FromInteger(i), MContent::FromText(d->name));
            button->OnButtonClick.AddHandler(&fPanel, &MPluginParameters::OnActionButtonClicked);
            if (!d->description.IsEmpty())
                button->SetHelp(d->description);
            fPanel.fControls[index] = button;
            PlaceControl(d, button, false, index);
            break;
        }
        case Info::KindGroup:
            AddGroup(d, i, index);
            break;
        case Info::KindGroupBoundary:
            AddTab(d, i, index);
            break;
        default:
            break;
        }
    }
    if (buttonRow)
        AddAdvancedWindow(buttonRow);
}

void MPluginParameters::BuildWalk::PlaceControl(Info* d, MControl* control, bool showLabel, int32_t index)
{
    // Controls right after a tab go into the tab's page, on a grid of its own.
    if (fGridOwner != fContainer)
        NewGrid(fContainer, fDefaultCells);
    // With a label, span 3 makes the control cover 5 cells, so the label and control fill 3
    // columns. Without a label, span 0 or 1 covers 2 cells and span 3 covers 6.
    const int32_t span = d->panel.span[fMode];
    if (showLabel) {
        MLabel* label = CreateParameterLabel(d, fContainer);
        control->SetCompanion(label);
        fGrid->AddControl(label);
        fGrid->AddControl(control);
        if (span > 1)
            fGrid->SetControlSpan(control, 2 * span - 1, 1);
    } else {
        fGrid->AddControl(control);
        fGrid->SetControlSpan(control, 2 * std::max(1, span), 1);
    }
    // OnControlChanged finds the declaration through this attachment and checks it against
    // fControls.
    control->SetAttachmentValue(kTagParameterIndex, index);
    control->OnChange.AddHandler(&fPanel, &MPluginParameters::OnControlChanged);
    control->SetEnabled(d->HasFlag(Info::FlagEnabled));
    Store(d, control);
}

// Caption switches have no entry in fControls. They are found again through fCaptionSwitches by
// index, and their bound byte is the declaration's value.
void MPluginParameters::BuildWalk::AddCaptionSwitch(Info* d, int32_t index)
{
    auto* button = new MCaptionButton(d->id, MContent::FromText(d->name), true,
                                      MBoundBool::ReferringByte(&d->onOff.value));
    button->SetHelp(d->description);
    button->SetFlag(MCaptionButton::Enabled, d->HasFlag(Info::FlagEnabled));
    button->AddClickHandler(&fPanel, &MPluginParameters::OnCaptionSwitchClicked);
    fCaptionGroup->AddCaptionButton(button);
    fPanel.fCaptionSwitches.push_back({button, index, fCaptionGroup, d});
}

void MPluginParameters::BuildWalk::AddGroup(Info* d, int32_t position, int32_t index)
{
    // toRoot brings the group back to the panel's parameter container, leaving any filling group
    // or tab page it was nested in.
    if (d->groupSwitch.toRoot)
        fGroupParent = fPanel.fParameterContainer;
    const bool beside = d->HasFlag(Info::BesideFlag(fMode));
    const bool fills = d->HasFlag(Info::FlagFillsParent);
    // A group joins the row only where the row's layout lives in the group
    // parent; anything else starts a row, so every row's links form one ring.
    const bool joinsRow =
        beside && fContainer != fGroupParent && fGroupLayout && fGroupLayoutOwner == fGroupParent;
    // A new layout is made: horizontal for a group that fills its parent, top-docked otherwise.
    if (!joinsRow) {
        if (fills)
            fGroupLayout = new MLayoutHorizontal(fGroupParent);
        else
            fGroupLayout = new MLayoutTop(fGroupParent);
        fGroupLayoutOwner = fGroupParent;
    }
    const bool background = d->HasFlag(Info::FlagGroupBackground);
    auto* group = new MPanel(fGroupParent, "Group" + MString::FromInteger(position), background);
    fGroupLayout->AddControl(group);
    if (background)
        fCaptionGroup = group;
    // A joining group is linked from the previous container and links back to the row's first
    // group, and its index joins the current row. Otherwise the group starts a new row in fRows.
    if (joinsRow) {
        fContainer->SetCollapseLink(group);
        group->SetCollapseLink(fRowAnchor);
        fPanel.fRows.back().push_back(index);
    } else {
        fRowAnchor = group;
        fPanel.fRows.push_back({index});
    }
    group->SetMinimalClientSize({kGroupMinimalWidth, group->GetMinimalClientSize().y});
    group->SetLayoutRatio({d->groupSwitch.ratio[fMode], group->GetLayoutRatio().y});
    // A filling group becomes the parent of later groups and tab sets, which nest inside it.
    if (fills)
        fGroupParent = group;
    Store(d, group);
    group->SetCaption(d->name, kPanelCaptionSmall);
    if (d->HasFlag(Info::FlagCollapsable)) {
        group->SetFlag(MControlFlag::Collapsable);
        if (d->HasFlag(Info::FlagCollapsed))
            group->SetCollapsed(true);
        group->OnChange.AddHandler(&fPanel, &MPluginParameters::OnGroupCollapsed);
    }
    if (!background && beside)
        (new MLayoutOccupyBorder(group))->SetBands(kPanelBorderBand, 0, 0, 0);
    // A negative icon number means no icon.
    if (d->groupSwitch.icon >= 0) {
        auto* icon = new MStatic(group, "icon", MContent(MString(), d->groupSwitch.icon));
        (new MLayoutRight(group))->AddControl(icon);
    }
    const int32_t columns = d->panel.columns[fMode];
    NewGrid(group, columns > 0 ? 2 * columns : fDefaultCells);
    if (MPresetManagerBase* presets = d->groupSwitch.presetManager) {
        MCaptionButton* random = MPluginGroupPresetManager::CreateTabButtons(*presets, group);
        random->AddClickHandler(&fPanel, &MPluginParameters::OnRandomizeGroupClicked);
        fPanel.fGroupButtons.push_back({random, index, group, d});
    }
    // With an enable byte, the group gets an enable caption button bound to it. The group is open
    // while the byte is nonzero. fGroupSwitches keeps the group and byte for later refreshes.
    if (uint8_t* enable = d->groupSwitch.onOff) {
        auto* button = new MCaptionButton("enable", PanelIconContent("enable", PanelTranslated("Enable")), true,
                                          MBoundBool::ReferringByte(enable));
        button->AddClickHandler(&fPanel, &MPluginParameters::OnGroupSwitchClicked);
        group->SetFlag(MControlFlag::Open, *enable != 0);
        group->AddCaptionButton(button);
        fPanel.fGroupButtons.push_back({button, index, group, d});
        fPanel.fGroupSwitches.push_back({group, enable, d});
    }
    // A group without a description takes its help from its children.
    if (d->description.IsEmpty())
        group->SetHelpFlags(kPanelGroupHelpFromChildren);
    else
        group->SetHelp(d->description);
    group->SetFlag(MControlFlag::DocumentsSubControls, d->HasFlag(Info::FlagDocumentInline));
    group->SetAttachmentValue(kTagParameterIndex, index);
    group->SetEnabled(d->HasFlag(Info::FlagEnabled));
    fPanel.fControls[index] = group;
    // Later controls go into the group until another group or tab changes fContainer.
    fContainer = group;
}

void MPluginParameters::BuildWalk::AddTab(Info* d, int32_t position, int32_t index)
{
    // A panel has one tab set, made at the first boundary. Each boundary adds a page to it, and
    // detaching only forgets the pointer.
    MContainerWithTabSet*& tabSet = fPanel.fTabSet;
    if (!tabSet) {
        tabSet = new MContainerWithTabSet(fGroupParent, "TabSet");
        MTabSet* tabs = tabSet->GetTabSet();
        tabs->SetMinimalClientSize({tabs->GetMinimalClientSize().x, kPanelTabSetMinimalHeight});
        if (!d->description.IsEmpty())
            tabs->SetHelp(d->description);
        tabSet->OnChange.AddHandler(&fPanel, &MPluginParameters::OnTabSelected);
        (new MLayoutOccupyBorder(fGroupParent))->SetBands(0, kPanelBorderBand, 0, 0);
        if (d->HasFlag(Info::FlagFillsParent))
            fGroupParent->SetClientControl(tabSet);
        else
            (new MLayoutTop(fGroupParent))->AddControl(tabSet);
        fPanel.fEffectAreas.tabSet = tabSet;
    }
    auto* page = new MContainer(tabSet->GetPageContainer(), d->name);
    page->SetFlag(MControlFlag::DocumentsSubControls, d->HasFlag(Info::FlagDocumentInline));
    MTabSet::Button* tab = tabSet->AddTab(MContent::FromText(d->name), page);
    d->panel.tabButton = tab;
    tab->SetAttachmentValue(kTagTabParameterIndex, index);
    // When the next declaration in walk order is a group with a preset manager, the tab gets
    // randomize and random-preset buttons that act on that group. Only the first pair documents
    // its sub-controls.
    if (position + 1 < fWork.GetCount()) {
        Info* next = fWork[position + 1];
        if (next->kind == Info::KindGroup && next->groupSwitch.presetManager) {
            MTabSet* tabs = tabSet->GetTabSet();
            MButton* randomizer = tabs->AddTabButton(tab, "Randomizer", PanelIconContent("randomize"), false);
            MButton* preset = tabs->AddTabButton(tab, "RandomPreset", PanelIconContent("presets"), false);
            // Their declaration is the group's, not the tab's: kept beside the
            // tab's own under the declaration tag.
            randomizer->SetAttachmentValue(kTagTabParameterIndex, IndexOf(next));
            preset->SetAttachmentValue(kTagTabParameterIndex, IndexOf(next));
            randomizer->OnButtonClick.AddHandler(&fPanel, &MPluginParameters::OnRandomizeTabClicked);
            preset->OnButtonClick.AddHandler(&fPanel, &MPluginParameters::OnRandomPresetTabClicked);
            randomizer->SetHelp(PanelTranslated("<name><img icon=randomize> Randomize button</name> generates random "
                                           "settings for the tab."));
            preset->SetHelp(PanelTranslated("<name><img icon=presets> Presets button</name> chooses a random preset "
                                       "for the tab."));
            randomizer->SetFlag(MControlFlag::DocumentsSubControls, fFirstTabButtons);
            preset->SetFlag(MControlFlag::DocumentsSubControls, fFirstTabButtons);
            fFirstTabButtons = false;
        }
    }
    // Later groups and controls go onto this page until another group or tab changes the targets.
    fGroupParent = page;
    fContainer = page;
    Store(d, page);
}

void MPluginParameters::BuildWalk::AddAdvancedWindow(MLayout* buttonRow)
{
    MPluginHost* host = fPanel.fHost;
    // Any earlier advanced window is deleted before the new one replaces it.
    delete fPanel.fAdvancedPanel;
    // A separate panel in the advanced role, with a background and a scroller. SetPlugin(host,
    // true) builds only declarations visible there and installs no host handlers.
    auto* advanced = new MPluginParameters(nullptr, host->fModuleName + "Advanced", true, true);
    fPanel.fAdvancedPanel = advanced;
    advanced->InitAsWindow(nullptr, PanelTranslated("Advanced settings"), kPanelWindowKindFloating, {0, 0}, {1, 1}, false);
    advanced->SetControlType(kPanelControlTypeWindow);
    // With the owner set, ParameterChanged calls in the window climb to this main panel.
    advanced->fOwnerPanel = &fPanel;
    advanced->SetPlugin(host, true);
    advanced->SetHelp(PanelTranslated("<name>Advanced settings window</name> contains more advanced settings, which are "
                                 "intentionally hidden from the main plugin editor."));
    // Change events from the advanced window are fired again on the main panel's own event.
    advanced->fChangeEvent.AddHandler(&fPanel, &MPluginParameters::OnAdvancedChange);

    // The button goes into the bottom row layout that Run made before the other layouts.
    auto* button = new MButton(fPanel.fParameterContainer, "AdvancedButton",
                               MContent::FromText(PanelTranslated("Advanced settings")));
    button->SetFont(kPanelFontLarge3);
    button->OnButtonClick.AddHandler(&fPanel, &MPluginParameters::OnAdvancedButtonClicked);
    button->SetHelp(PanelTranslated("<name>Advanced settings button</name> displays additional settings."));
    buttonRow->AddControl(button);
}

// --- The panel -------------------------------------------------------------------

MPluginParameters::MPluginParameters(MControl* parent, const MString& name, bool background, bool scroller)
    : MPanel(parent, name, background)
{
    // A scroller, when asked for, and a fill container both sit under one switch layout. The fill
    // container starts active, and SetPlugin picks the one in use.
    SetFlag(MControlFlag::SaveSubControlState, false);
    if (scroller) {
        fScroller = new MScroller(this, "container", kPanelScrollerVerticalBar, 0);
        fScroller->SetFlag(MControlFlag::UseParentHelp);
    }
    fFillContainer = new MContainer(this, "fillcontainer");
    fSwitchLayout = new MLayoutSwitch(this);
    if (fScroller)
        fSwitchLayout->AddControl(fScroller);
    fSwitchLayout->AddControl(fFillContainer);
    fSwitchLayout->SetActiveControl(fFillContainer, false);
    fParameterContainer = fFillContainer;
    // These events are posted by the static host handlers, so their handlers run when the event
    // processor delivers them.
    fParameterChangedEvent.AddHandler(this, &MPluginParameters::OnEffectParameterChanged);
    fStatesChangedEvent.AddHandler(this, &MPluginParameters::OnEffectStatesChanged);
}

MPluginParameters::~MPluginParameters()
{
    // Detaching deletes the advanced window and unregisters from the host before the controls go.
    Detach();
}

// The scroller's container is used only in the main role, with a description that allows
// scrolling. Otherwise the fill container is used. Detach calls this before clearing fHost, so it
// empties the same container that Build filled.
MControl* MPluginParameters::GetParameterParent() const
{
    if (fScroller && !fAdvancedRole && fHost && fHost->fDescription &&
        !fHost->fDescription->HasFlag(MPluginDescription::FlagNoScroller))
        return fScroller->GetContainer();
    return fFillContainer;
}

MControl* MPluginParameters::GetParameterControl(int32_t index) const
{
    return index >= 0 && index < fControls.GetCount() ? fControls[index] : nullptr;
}

MCaptionButton* MPluginParameters::GetCaptionSwitch(int32_t index) const
{
    for (const CaptionButtonLink& link : fCaptionSwitches)
        if (link.index == index)
            return link.button;
    return nullptr;
}

Info* MPluginParameters::Declaration(int32_t index) const
{
    if (!fHost || !fHost->fDescription || index < 0 || index >= fHost->fDescription->parameterCount)
        return nullptr;
    return &fHost->fDescription->parameters[index];
}

void MPluginParameters::SetPlugin(MPluginHost* host, bool advanced)
{
    // The same host again rebuilds nothing.
    if (host == fHost)
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const bool deleted = Detach();
    MControl* window = GetWindow();
    // LaidOut is cleared while the contents are rebuilt and restored to its earlier value at the
    // end.
    const bool laidOut = window && window->HasFlag(MControlFlag::LaidOut);
    if (window)
        window->SetFlag(MControlFlag::LaidOut, false);
    fHost = host;
    fAdvancedRole = advanced;
    if (host && host->fDescription) {
        MPluginDescription& description = *host->fDescription;
        MArray<Info*> declarations;
        for (int32_t i = 0; i < description.parameterCount; ++i)
            declarations.Add(&description.parameters[i]);
        // The editor mode is clamped to 0 to 2, so for example 5 becomes 2. With no mode, 2 (value
        // buttons) is used.
        const int32_t mode = description.editorMode ? std::clamp(*description.editorMode, 0, 2) : 2;
        Build(declarations, mode, advanced);
        // The advanced window made inside Build registers under the same tag. Removing and adding
        // here leaves the main panel as the host's listener.
        host->RemoveListener(kHostTag);
        host->AddListener(kHostTag, MPluginArguments::KindValue, this);
        // Only the main role installs the host handlers, hands over the effect areas and sets
        // their visibility.
        if (!advanced) {
            host->SetHandler(MPluginHostCode::kParameterGroupLoaded, &MPluginParameters::PostParameterStatesChanged);
            host->SetHandler(MPluginHostCode::kParameterChanged, &MPluginParameters::PostParameterChanged);
            host->AttachParameterPanel(&fEffectAreas);
            UpdateEffectAreaVisibility();
            if (fAdvancedPanel)
                fAdvancedPanel->UpdateEffectAreaVisibility();
        }
    }
    // The window's tab ring still runs through the controls before the rebuild.
    if (window)
        window->BuildTabRing();
    // When old controls were deleted, the focus is cleared from the parameter parent.
    if (deleted)
        GetParameterParent()->SetFocusedControl(nullptr);
    // The fill container is used with no scroller, in the advanced role, or when the description
    // forbids scrolling. With no host, a panel that has a scroller shows the scroller.
    const bool fill = !fScroller || (fHost && fHost->fDescription &&
                                     (fAdvancedRole || fHost->fDescription->HasFlag(MPluginDescription::FlagNoScroller)));
    fSwitchLayout->SetActiveControl(fill ? static_cast<MControl*>(fFillContainer) : fScroller, false);
    if (fill)
        ComputeMinimalSizes();
    else
        fScroller->Actualise();
    if (window)
        window->SetFlag(MControlFlag::LaidOut, laidOut);
    MControl::Refresh();
}

// Returns whether the parameter parent had children to delete. The panel's lists are always
// cleared. With a host, each declaration's pointer for this role is cleared, and the contents,
// layouts, client control and registrations are removed.
bool MPluginParameters::Detach()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The advanced window's own Detach removes the host listener only if it is still the
    // registered one, so the main panel's registration is kept.
    delete fAdvancedPanel;
    fAdvancedPanel = nullptr;
    fTabSet = nullptr;
    fControls.Clear(false, false);
    fCaptionSwitches.clear();
    fGroupButtons.clear();
    fGroupSwitches.clear();
    fRows.clear();
    bool deleted = false;
    if (fHost) {
        // The declarations outlive the controls: they keep no pointer to them.
        for (int32_t index = 0; fHost->fDescription && index < fHost->fDescription->parameterCount; ++index) {
            Info& d = fHost->fDescription->parameters[index];
            (fAdvancedRole ? d.panel.advancedControl : d.panel.mainControl) = nullptr;
            if (!fAdvancedRole)
                d.panel.tabButton = nullptr;
        }
        MControl* parent = GetParameterParent();
        // Only the main panel opened the effect's editor part and installed
        // the callbacks; the advanced window leaves them to it.
        if (!fAdvancedRole)
            fHost->DetachParameterPanel(&fEffectAreas);
        deleted = parent->GetChildCount() > 0;
        parent->DeleteChildren(0);
        parent->DeleteLayouts();
        parent->SetClientControl(nullptr);
        // The listener is removed only while this panel is the one registered.
        if (fHost->FindListener(kHostTag) == this)
            fHost->RemoveListener(kHostTag);
        if (!fAdvancedRole) {
            fHost->SetHandler(MPluginHostCode::kParameterGroupLoaded, nullptr);
            fHost->SetHandler(MPluginHostCode::kParameterChanged, nullptr);
        }
        fHost = nullptr;
    }
    // The effect areas are reset, and the parameter container goes back to the fill container for
    // the next build.
    fEffectAreas = MPluginEffectAreas();
    fParameterContainer = fFillContainer;
    return deleted;
}

void MPluginParameters::Build(const MArray<Info*>& declarations, int32_t editorMode, bool advanced)
{
    // There is one slot per declaration, in the host table's order. Kinds without a control, and
    // caption switches, stay null.
    fControls.SetCount(declarations.GetCount());
    for (MControl*& control : fControls)
        control = nullptr;
    fCaptionSwitches.clear();
    fGroupButtons.clear();
    fGroupSwitches.clear();
    fRows.clear();
    BuildWalk(*this, declarations, editorMode, advanced).Run();
}

void MPluginParameters::UpdateEffectAreaVisibility()
{
    // The user area is hidden while empty, unless it is the parameter parent itself, which happens
    // without the split flag.
    if (fEffectAreas.userArea && fEffectAreas.userArea != GetParameterParent())
        fEffectAreas.userArea->SetVisible(fEffectAreas.userArea->GetChildCount() > 0);
    if (fEffectAreas.rightArea)
        fEffectAreas.rightArea->SetVisible(fEffectAreas.rightArea->GetChildCount() > 0);
}

// The chain is this panel and then its advanced window, if any. The advanced role never builds a
// window of its own.
void MPluginParameters::ForEachPanel(void (MPluginParameters::*step)(int32_t), int32_t index)
{
    for (MPluginParameters* panel = this; panel; panel = panel->fAdvancedPanel)
        (panel->*step)(index);
}

void MPluginParameters::UpdateParameterControl(int32_t index)
{
    ForEachPanel(&MPluginParameters::RefreshControl, index);
}

// A control is refreshed and the group looks are reapplied, since the parameter may be a group's
// enable byte. A caption switch, which has no fControls entry, is only repainted.
void MPluginParameters::RefreshControl(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (MControl* control = GetParameterControl(index)) {
        control->Actualise();
        ApplyGroupSwitchLooks();
    } else if (GetCaptionSwitch(index)) {
        Invalidate();
    }
}

void MPluginParameters::ApplyGroupSwitchLooks()
{
    for (const GroupSwitch& entry : fGroupSwitches)
        entry.group->SetFlag(MControlFlag::Open, *entry.enable != 0);
}

// Forwards to the owner panel, which an advanced window has set at creation. Without an owner,
// nothing happens.
void MPluginParameters::ParameterChanged(int32_t index)
{
    if (fOwnerPanel)
        fOwnerPanel->ParameterChanged(index);
}

// Tells the host, then the owner chain, then listeners. The event carries no control.
void MPluginParameters::NotifyParameterChanged(int32_t index)
{
    if (fHost)
        fHost->NotifyParameterChanged(index);
    ParameterChanged(index);
    fChangeEvent.Fire(MOnPluginParameterChangeParams(this, nullptr, index));
}

void MPluginParameters::UpdatePlacement()
{
    MPanel::UpdatePlacement();
    // A visible advanced window is refreshed together with the main panel.
    if (fAdvancedPanel && fAdvancedPanel->IsSystemWindowVisible())
        fAdvancedPanel->MControl::Refresh();
    ApplyGroupSwitchLooks();
}

// Every group enable byte goes back to 1 after the panel's own reset.
void MPluginParameters::ResetState()
{
    MPanel::ResetState();
    for (const GroupSwitch& entry : fGroupSwitches)
        *entry.enable = 1;
}

// The advanced window is written as a sub-window of the main panel's documentation.
void MPluginParameters::GenerateDocCallback(MDocumentationContext* context)
{
    if (fAdvancedPanel)
        fAdvancedPanel->ShowSubWindowForDocumentation(context, MString(), 0);
}

// --- User-side changes -----------------------------------------------------------

void MPluginParameters::RefreshTwin(int32_t index)
{
    // Only declarations shown in both roles have a twin. The other role's control is refreshed so
    // both show the same value.
    Info* d = Declaration(index);
    if (!d || !PluginParametersInBoth(d))
        return;
    MControl* twin = fAdvancedRole ? d->panel.mainControl : d->panel.advancedControl;
    if (twin)
        twin->Actualise();
}

void MPluginParameters::OnControlChanged(MOnNotifyParams* params)
{
    // The sender's index must still map to this same control in fControls. A stale or unknown
    // sender is ignored.
    MEntryPoint("MPluginParameters::OnControlChanged", [&] {
        auto* control = static_cast<MControl*>(params->sender);
        const auto index = static_cast<int32_t>(control->GetAttachmentValue(kTagParameterIndex, -1));
        if (GetParameterControl(index) != control)
            return;
        if (fHost) {
            // Text and folder edits copy their text into textValue before the host is told.
            Info& d = *Declaration(index);
            if (auto* edit = dynamic_cast<MEdit*>(control); edit && d.kind == Info::KindText)
                d.textValue = edit->GetText();
            else if (auto* folder = dynamic_cast<MDirectoryEdit*>(control); folder && d.kind == Info::KindText)
                d.textValue = folder->GetPath();
            fHost->NotifyParameterChanged(index);
        }
        // The order is host, then owner panel, then listeners, then the twin in the other role.
        ParameterChanged(index);
        fChangeEvent.Fire(MOnPluginParameterChangeParams(this, control, index));
        if (fHost)
            RefreshTwin(index);
    });
}

void MPluginParameters::OnActionButtonClicked(MOnClickParams* params)
{
    MEntryPoint("MPluginParameters::OnActionButtonClicked", [&] {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        auto* button = static_cast<MControl*>(params->sender);
        const auto index = static_cast<int32_t>(button->GetAttachmentValue(kTagParameterIndex, -1));
        Info* d = Declaration(index);
        if (!d || GetParameterControl(index) != button)
            return;
        if (d->panel.action)
            d->panel.action(index);
    });
}

// Both lists are searched. fGroupButtons holds each group's random and enable caption buttons.
const MPluginParameters::CaptionButtonLink* MPluginParameters::FindCaptionLink(const MCaptionButton* button) const
{
    for (const std::vector<CaptionButtonLink>* links : {&fCaptionSwitches, &fGroupButtons})
        for (const CaptionButtonLink& link : *links)
            if (link.button == button)
                return &link;
    return nullptr;
}

// Caption switches are announced like a control change, but the event carries no control.
void MPluginParameters::OnCaptionSwitchClicked(MOnItemParams<MCaptionButton*>* params)
{
    MEntryPoint("MPluginParameters::OnCaptionSwitchClicked", [&] {
        const CaptionButtonLink* link = FindCaptionLink(params->item);
        if (!link)
            return;
        const int32_t index = link->index;
        if (fHost)
            fHost->NotifyParameterChanged(index);
        ParameterChanged(index);
        fChangeEvent.Fire(MOnPluginParameterChangeParams(this, nullptr, index));
    });
}

void MPluginParameters::OnGroupSwitchClicked(MOnItemParams<MCaptionButton*>* params)
{
    MEntryPoint("MPluginParameters::OnGroupSwitchClicked", [&] {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        const CaptionButtonLink* link = FindCaptionLink(params->item);
        // The group's open look follows the enable byte, then the change is announced through
        // NotifyParameterChanged.
        if (!link || !link->declaration->groupSwitch.onOff)
            return;
        link->group->SetFlag(MControlFlag::Open, *link->declaration->groupSwitch.onOff != 0);
        const int32_t index = link->index;
        MControl::Refresh();
        NotifyParameterChanged(index);
    });
}

// Finds the row holding the group and writes the collapsed state of every group in that row, not
// only the sender's, back into its declaration.
void MPluginParameters::OnGroupCollapsed(MOnNotifyParams* params)
{
    MEntryPoint("MPluginParameters::OnGroupCollapsed", [&] {
        auto* group = static_cast<MControl*>(params->sender);
        const auto index = static_cast<int32_t>(group->GetAttachmentValue(kTagParameterIndex, -1));
        for (const std::vector<int32_t>& row : fRows) {
            if (std::find(row.begin(), row.end(), index) == row.end())
                continue;
            for (int32_t member : row) {
                Info* d = Declaration(member);
                MControl* panel = GetParameterControl(member);
                if (d && panel)
                    d->SetFlag(Info::FlagCollapsed, panel->IsCollapsed());
            }
            return;
        }
    });
}

// The declaration right after the selected tab in the host's table (tab index plus 1) is announced
// when it is a group with an enable byte. For example, a tab at index 7 checks declaration 8.
void MPluginParameters::OnTabSelected(MOnNotifyParams*)
{
    MEntryPoint("MPluginParameters::OnTabSelected", [&] {
        if (!fTabSet)
            return;
        MTabSet* tabs = fTabSet->GetTabSet();
        const int32_t selected = tabs->GetSelected();
        if (selected < 0 || selected >= tabs->GetTabCount())
            return;
        const int64_t index = tabs->GetTab(selected)->GetAttachmentValue(kTagTabParameterIndex, -1);
        if (index < 0)
            return;
        const int32_t next = static_cast<int32_t>(index) + 1;
        Info* d = Declaration(next);
        if (d && d->kind == Info::KindGroup && d->groupSwitch.onOff)
            NotifyParameterChanged(next);
    });
}

// Loads a random preset or generates random settings. Then it switches a disabled group on, lets
// the plug-in update its group preset buttons and repaints.
void MPluginParameters::RandomizeGroup(Info* group, bool preset)
{
    MPresetManagerBase* presets = group ? group->groupSwitch.presetManager : nullptr;
    if (!presets)
        return;
    if (preset)
        presets->LoadRandomPreset(this);
    else
        presets->GenerateRandomSettings();
    if (group->groupSwitch.onOff && *group->groupSwitch.onOff == 0)
        *group->groupSwitch.onOff = 1;
    if (fHost)
        fHost->CallPlugin(MPluginCode::kUpdateGroupPresetButtons, nullptr);
    RepaintAfterRandomize();
}

// Nothing happens before the window has been laid out. A panel that is its own window is prepared
// again, and an embedded panel is repainted only while visible.
void MPluginParameters::RepaintAfterRandomize()
{
    MControl* window = GetWindow();
    if (!window || !window->HasFlag(MControlFlag::LaidOut))
        return;
    if (window == this) {
        PrepareWindowForDisplay();
    } else if (IsVisible()) {
        ApplyGroupSwitchLooks();
        Invalidate();
    }
}

void MPluginParameters::OnRandomizeGroupClicked(MOnItemParams<MCaptionButton*>* params)
{
    MEntryPoint("MPluginParameters::OnRandomizeGroupClicked", [&] {
        if (const CaptionButtonLink* link = FindCaptionLink(params->item))
            RandomizeGroup(link->declaration, false);
    });
}

void MPluginParameters::OnRandomizeTabClicked(MOnClickParams* params)
{
    MEntryPoint("MPluginParameters::OnRandomizeTabClicked", [&] {
        auto* button = static_cast<MControl*>(params->sender);
        // The attachment holds the index of the group after the tab, as set in AddTab, not the
        // tab's own index.
        RandomizeGroup(Declaration(static_cast<int32_t>(button->GetAttachmentValue(kTagTabParameterIndex, -1))), false);
    });
}

void MPluginParameters::OnRandomPresetTabClicked(MOnClickParams* params)
{
    MEntryPoint("MPluginParameters::OnRandomPresetTabClicked", [&] {
        auto* button = static_cast<MControl*>(params->sender);
        RandomizeGroup(Declaration(static_cast<int32_t>(button->GetAttachmentValue(kTagTabParameterIndex, -1))), true);
    });
}

// The same button shows the advanced window or closes it, owned by the current window.
void MPluginParameters::OnAdvancedButtonClicked(MOnClickParams*)
{
    MEntryPoint("MPluginParameters::OnAdvancedButtonClicked", [&] {
        if (!fAdvancedPanel)
            return;
        fAdvancedPanel->SetOwnerWindow(GetWindow());
        if (!fAdvancedPanel->IsSystemWindowVisible())
            fAdvancedPanel->Show();
        else
            fAdvancedPanel->CloseOwnedWindow();
    });
}

void MPluginParameters::OnAdvancedChange(MOnPluginParameterChangeParams* params)
{
    fChangeEvent.Fire(*params);
}

// --- Effect-side notifications ---------------------------------------------------

void MPluginParameters::PostParameterChanged(MPluginHost* host, int64_t index, MPluginArguments*)
{
    // Runs as the host's handler. It posts the index instead of touching controls, so the refresh
    // happens in OnEffectParameterChanged when the event is processed.
    if (MPluginParameters* panel = FindPanel(host))
        panel->fParameterChangedEvent.Post(MGetGlobalEventProcessor(),
                                           MOnItemParams<int32_t>(nullptr, panel, static_cast<int32_t>(index)));
}

void MPluginParameters::PostParameterStatesChanged(MPluginHost* host, int64_t, MPluginArguments*)
{
    if (MPluginParameters* panel = FindPanel(host))
        panel->fStatesChangedEvent.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, panel));
}

// Refreshes every control. The argument is unused and only fits the ForEachPanel step signature.
void MPluginParameters::RefreshAll(int32_t)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    for (MControl* control : fControls)
        if (control)
            control->Actualise();
    fParameterContainer->Invalidate();
}

void MPluginParameters::OnEffectParameterChanged(MOnItemParams<int32_t>* params)
{
    MEntryPoint("MPluginParameters::OnEffectParameterChanged", [&] {
        // A negative index means all parameters, so every panel in the chain refreshes all its
        // controls.
        if (params->item < 0) {
            ForEachPanel(&MPluginParameters::RefreshAll, -1);
            return;
        }
        UpdateParameterControl(params->item);
        ParameterChanged(params->item);
    });
}

// Reapplies the enabled flags and group open looks after a group load. Caption switches take the
// enabled flag through their button flag.
void MPluginParameters::RefreshStates(int32_t)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fHost)
        return;
    if (fScroller && !fAdvancedRole && !fHost->fDescription->HasFlag(MPluginDescription::FlagNoScroller))
        fScroller->Actualise();
    for (const GroupSwitch& entry : fGroupSwitches) {
        entry.group->SetFlag(MControlFlag::Open, *entry.enable != 0);
        entry.group->SetEnabled(entry.declaration->HasFlag(Info::FlagEnabled));
    }
    for (int32_t index = 0; index < fControls.GetCount(); ++index) {
        const Info* d = Declaration(index);
        if (!d)
            continue;
        if (fControls[index])
            fControls[index]->SetEnabled(d->HasFlag(Info::FlagEnabled));
        else if (MCaptionButton* button = GetCaptionSwitch(index))
            button->SetFlag(MCaptionButton::Enabled, d->HasFlag(Info::FlagEnabled));
    }
}

void MPluginParameters::OnEffectStatesChanged(MOnNotifyParams*)
{
    MEntryPoint("MPluginParameters::OnEffectStatesChanged",
                [&] { ForEachPanel(&MPluginParameters::RefreshStates, 0); });
}
