/*
 * Builds the multiparameter and modulator buttons into a collapsable "MultiLFOContainer" and turns
 * their clicks into calls on the plug-in's modulation objects. Every control that reports to a
 * shared handler is recorded in fBound as a control, kind and index. OnClicked, OnRightClicked,
 * OnValueChanged and OnEnableChanged look up the sender there to know what was hit. After each
 * action that changes learning, names, order or values, UpdateCaptions redraws every caption and
 * editor from the objects. Menus open without blocking, and the choice is handled in their close
 * handlers. The object registers itself in the plug-in's editor references and removes itself on
 * destruction.
 */
#include "editor/MModulationPanels.h"
#include "gui/controls/MModulationCaption.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "editor/MMultiParameterValue.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MModule.h"
#include "values/MGUIEnumerations.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MModulationObjects.h"
#include "presets/instances/modulation/MLFOsPresets.h"
#include "presets/instances/modulation/MModulationPresets.h"

namespace {

// Stored in Bound::kind; the click handlers switch on it.
enum ModulationPanelsKind : int32_t {
    kMultiParameterButton = 0,
    kMultiParameterMenu,
    kModulatorButton,
    kModulatorMenu,
    kModulatorEnable,
    kMultiParameterValue,
    kMultiParameterSwitch,
};

constexpr int32_t kModulationMenuButtonWidth = 24;
constexpr int32_t kModulationCollapseBottom = 3;
constexpr int32_t kModulationCollapseSideways = 0;

const char* const kModulationLearnHelp =
    "Attaches any parameters including ranges.<p>Click this, then move any parameters and click the button again to "
    "finish.";
const char* const kModulationClearAndLearnHelp =
    "Clears current parameters and attaches new ones.<p>Click this, then move any parameters and click the button "
    "again to finish.";
const char* const kModulationLockHelp =
    "Avoids the multiparameter settings from being displayed.<p>This setting is not stored and is shared between all "
    "multiparameters.";
const char* const kModulationLFOMenuHelp =
    "<name><img icon=process> button</name> displays additional menu containing features for modulator presets and "
    "randomization.";
const char* const kModulationArpRandomizeHelp =
    "<name><img icon=Randomize> Randomize button</name> generates random arpeggiator settings.";

MString ModulationPanelsText(const char* text)
{
    return MTranslateMessage(MString(text));
}

// The help of a control documented by an entry of the module's documentation.
MString ModulationPanelsDocumentation(const char* key)
{
    return MModule::LoadDocumentation(MGetModule(), MString(key));
}

MContent ModulationPanelsIcon(const char* icon)
{
    return MContent(MString(), MStdIcon::EnumFromName(icon));
}

// The documentation describes the first button of each kind; the others,
// with their companions, are left out of its walk.
void KeepFirstForDocumentation(MControl* button, int32_t index)
{
    button->SetFlag(MControlFlag::DocumentationWalk, index == 0);
}

}  // namespace

// Gives how many buttons each row holds. For count 5 and perRow 2 the result is {2, 2, 1}. A
// perRow of zero or less gives one row, {5}. A count of zero gives an empty vector.
std::vector<int32_t> MModulationButtonRows(int32_t count, int32_t perRow)
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < count; ++i) {
        if (rows.empty() || (perRow > 0 && i % perRow == 0))
            rows.push_back(0);
        ++rows.back();
    }
    return rows;
}

// Learning wins over the name. An unnamed multiparameter is numbered from one, so index 2 gives "M
// 3".
MString MultiParameterButtonCaption(const MString& name, int32_t index, bool learning)
{
    if (learning)
        return MString("REC");
    if (!name.IsEmpty())
        return name;
    return MString("M ") + MString::FromInteger(int64_t(index) + 1);
}

// A zero multiparameter count gives "Modulators" whatever the modulator count. Create never builds
// a panel when both counts are zero.
MString MultiLFOContainerCaption(int32_t multiParameters, int32_t modulators)
{
    if (multiParameters == 0)
        return ModulationPanelsText("Modulators");
    if (modulators == 0)
        return ModulationPanelsText("Multiparameters");
    return ModulationPanelsText("Multiparameters & Modulators");
}

std::unique_ptr<MModulationPanels> MModulationPanels::Create(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                             MControl* contents, MControl* parent, MLayout* layout)
{
    // Null when there are no modulation objects, no contents or parent, or no multiparameters and
    // no modulators. The caller then has no panels to reset or ask about.
    MModulationObjects* objects = plugin.GetModulationObjects();
    if (!contents || !parent || !objects ||
        (objects->GetMultiParameterCount() == 0 && objects->GetModulatorCount() == 0))
        return nullptr;
    return std::make_unique<MModulationPanels>(plugin, contents, parent, layout);
}

MModulationPanels::MModulationPanels(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* contents,
                                     MControl* parent, MLayout* layout)
    : fPlugin(plugin)
{
    // Runs on every construction, before the early return.
    InstallModulationPresets();
    MModulationObjects* objects = plugin.GetModulationObjects();
    const int32_t multiParameters = objects ? objects->GetMultiParameterCount() : 0;
    const int32_t modulators = objects ? objects->GetModulatorCount() : 0;
    // On this early return fContainer stays null, so IsContainerCollapsed reports false.
    if (!contents || !parent || (multiParameters == 0 && modulators == 0))
        return;
    auto* container = new MPanel(parent, "MultiLFOContainer", true);
    if (layout)
        layout->AddControl(container);
    container->SetCaption(MultiLFOContainerCaption(multiParameters, modulators), MCaptionType::Small);
    container->SetLayoutRatio({container->GetLayoutRatio().x, 0});
    container->SetFlag(MControlFlag::Collapsable);
    // The collapsed state comes from the plug-in. The main editor's Destroy writes it back from
    // IsContainerCollapsed.
    container->SetCollapsed(plugin.fCollapsedMultiParamLFOPanel != 0);
    fContainer = container;
    // fMultiLFOPanelHorizontal picks whether the multiparameter and modulator groups sit side by
    // side or stacked.
    MLayout* group = plugin.fMultiLFOPanelHorizontal ? static_cast<MLayout*>(new MLayoutHorizontal(container))
                                                     : static_cast<MLayout*>(new MLayoutVertical(container));

    // Above kMultiParametersInContainer, the multiparameters leave the shared container.
    if (multiParameters > kMultiParametersInContainer) {
        // Many multiparameters: a collapsable panel of their own at the
        // contents' right edge, arranged before everything else, in a
        // two-column grid; it opens collapsed.
        auto* panel = new MCollapsableContainer(contents, "MultiParameters", kModulationCollapseBottom,
                                                kModulationCollapseSideways);
        auto* edge = new MLayoutSide(contents, MLayoutSide::Right);
        edge->AddControl(panel);
        // Moved to the front so the panel takes the right edge before the contents' other layouts.
        contents->MoveLayoutToFront(edge);
        panel->BindCollapsed(MSwitchBinding::Set(true));
        MContainer* inner = panel->GetInnerContainer();
        (new MLayoutGrid(inner, 2, 0))->SetVerticalFill(true);
        fSeparatePanel = panel;
        // A perRow of zero makes CreateMultiParameterButtons put every button into the parent's
        // last layout, here the two-column grid.
        CreateMultiParameterButtons(inner, 0);
    } else if (multiParameters > 0) {
        auto* multi = new MContainer(container, "MultiParameters");
        multi->SetLayoutRatio({multi->GetLayoutRatio().x, 0});
        group->AddControl(multi);
        // With a positive fMultiParametersPerRow each row is a top-side layout; zero or less puts
        // them all in one row.
        CreateMultiParameterButtons(multi, fPlugin.fMultiParametersPerRow);
    }
    if (modulators > 0) {
        auto* lfos = new MContainer(container, "LFOs");
        lfos->SetLayoutRatio({lfos->GetLayoutRatio().x, 0});
        group->AddControl(lfos);
        // Each modulator row starts a new top-side layout.
        CreateModulatorButtons(lfos, fPlugin.GetModulatorsPerRow());
        // The arpeggiator button is appended to the last modulator row, so it needs the rows built
        // first.
        if (objects->HasArpeggiator())
            CreateArpeggiatorButton(lfos);
    }
    UpdateCaptions();
    // The destructor clears this reference only while it still points here.
    fPlugin.GetEditorReferences().modulationButtons = this;
}

bool MModulationPanels::IsContainerCollapsed() const
{
    return fContainer && fContainer->IsCollapsed();
}

MModulationPanels::~MModulationPanels()
{
    MEditorReferences& references = fPlugin.GetEditorReferences();
    if (references.modulationButtons == this)
        references.modulationButtons = nullptr;
}

// The small menu button sits at the owner's right edge and answers both left and right clicks.
// Either one opens the learn menu through its Bound entry of the given kind and index.
MButton* MModulationPanels::AddMenuButton(MControl* owner, const MString& help, int32_t kind, int32_t index)
{
    auto* menu = new MButton(owner, "Menu", ModulationPanelsIcon("menu"));
    menu->SetShowBackground(false);
    menu->SetMinimalClientSize({kModulationMenuButtonWidth, menu->GetMinimalClientSize().y});
    menu->SetHelp(help);
    (new MLayoutSide(owner, MLayoutSide::Right))->AddControl(menu);
    menu->OnButtonClick.AddHandler(this, &MModulationPanels::OnClicked);
    menu->OnRightClick.AddHandler(this, &MModulationPanels::OnRightClicked);
    fBound.push_back({menu, kind, index});
    return menu;
}

void MModulationPanels::CreateMultiParameterButtons(MControl* parent, int32_t perRow)
{
    // Recorded so the panel knows where the multiparameter buttons live.
    fMultiParameterParent = parent;
    MModulationObjects* objects = fPlugin.GetModulationObjects();
    const int32_t count = objects->GetMultiParameterCount();
    MLayout* row = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // With perRow 3, indices 0, 3 and 6 each open a new row. With perRow zero or less, only
        // the first index finds or makes the single row.
        if (perRow > 0 && i % perRow == 0) {
            row = new MLayoutSide(parent, MLayoutSide::Top);
            fMultiParameterRows.push_back(row);
        } else if (perRow <= 0 && !row) {
            // The grid the caller made.
            row = parent->GetLayoutCount() > 0 ? parent->GetLayout(parent->GetLayoutCount() - 1)
                                               : new MLayoutSide(parent, MLayoutSide::Top);
            fMultiParameterRows.push_back(row);
        }
        // Named "multiparam0", "multiparam1" and so on, by index.
        auto* button = new MButton(parent, MString("multiparam") + MString::FromInteger(i), MContent());
        button->SetHelp(ModulationPanelsDocumentation("F_MultiParameterButton"));
        KeepFirstForDocumentation(button, i);
        row->AddControl(button);
        button->OnButtonClick.AddHandler(this, &MModulationPanels::OnClicked);
        button->OnRightClick.AddHandler(this, &MModulationPanels::OnRightClicked);
        // The button, its menu, its value and its switch all carry the same index in fBound.
        fBound.push_back({button, kMultiParameterButton, i});
        fMultiParameterButtons.push_back(button);
        AddMenuButton(button, ModulationPanelsDocumentation("F_MultiParameterSmartLearn"), kMultiParameterMenu, i);

        // The value, or the switch in the Switch and Trigger modes, below
        // the caption; one of them shows.
        auto* editors = new MContainer(button, "MultiParamEditors");
        (new MLayoutSide(button, MLayoutSide::Bottom))->AddControl(editors);
        // The switching layout shows one of its two controls; UpdateCaptions picks which one from
        // the multiparameter's mode.
        auto* switcher = new MLayoutSwitch(editors, true);
        const MMultiParameterFace face = objects->GetMultiParameterFace(i);
        // kOwnsValue gives the value button ownership of the MMultiParameterValue.
        // ShowMultiParameterValue and OnValueChanged cast GetValue back to that type.
        auto* value = new MValueButton(editors, "value", new MMultiParameterValue(fPlugin, i, face.value),
                                       MControlValue::kOwnsValue);
        value->OnChange.AddHandler(this, &MModulationPanels::OnValueChanged);
        switcher->AddControl(value);
        auto* onOff = new MButton(editors, "switch", ModulationPanelsIcon("enable"));
        onOff->SetMode(MButton::kSwitchable, true);
        // Hidden at first; UpdateCaptions makes the switch active for the Switch and Trigger
        // modes.
        onOff->SetVisible(false);
        onOff->OnButtonClick.AddHandler(this, &MModulationPanels::OnClicked);
        switcher->AddControl(onOff);
        fBound.push_back({value, kMultiParameterValue, i});
        fBound.push_back({onOff, kMultiParameterSwitch, i});
        fMultiParameterEditors.push_back({value, onOff, switcher});
    }
}

void MModulationPanels::CreateModulatorButtons(MControl* parent, int32_t perRow)
{
    MModulationObjects* objects = fPlugin.GetModulationObjects();
    const int32_t count = objects->GetModulatorCount();
    // Clamped to at least 1 so the modulo below never divides by zero; a perRow of 0 puts each
    // modulator in its own row.
    perRow = std::max(perRow, int32_t(1));
    for (int32_t i = 0; i < count; ++i) {
        if (i % perRow == 0)
            fModulatorRows.push_back(new MLayoutSide(parent, MLayoutSide::Top));
        auto* button = new MButton(parent, MString("lfo") + MString::FromInteger(i), MContent());
        button->SetHelp(ModulationPanelsDocumentation("F_ModulatorButton"));
        KeepFirstForDocumentation(button, i);
        fModulatorRows.back()->AddControl(button);
        button->OnButtonClick.AddHandler(this, &MModulationPanels::OnClicked);
        button->OnRightClick.AddHandler(this, &MModulationPanels::OnRightClicked);
        fBound.push_back({button, kModulatorButton, i});
        fModulatorButtons.push_back(button);
        AddMenuButton(button, ModulationPanelsDocumentation("F_ModulatorSmartLearn"), kModulatorMenu, i);

        auto* enable = new MCheckBox(button, MString("enable") + MString::FromInteger(i), MContent());
        // The checkbox starts from the objects' state. Later it only reports changes through
        // OnEnableChanged, which writes state 1 as enabled.
        enable->SetChecked(objects->IsModulatorEnabled(i) ? 1 : 0);
        enable->SetLayoutRatio({0, 100});
        (new MLayoutSide(button, MLayoutSide::Left))->AddControl(enable);
        enable->OnChange.AddHandler(this, &MModulationPanels::OnEnableChanged);
        fBound.push_back({enable, kModulatorEnable, i});
        fModulatorEnables.push_back(enable);
    }
    // "LFOMenu" takes the container's right edge before the rows are laid out.
    auto* menu = new MButton(parent, "LFOMenu", ModulationPanelsIcon("menu"));
    menu->SetMinimalClientSize({kModulationMenuButtonWidth, menu->GetMinimalClientSize().y});
    menu->SetLayoutRatio({0, menu->GetLayoutRatio().y});
    menu->SetHelp(ModulationPanelsText(kModulationLFOMenuHelp));
    auto* edge = new MLayoutSide(parent, MLayoutSide::Right);
    edge->AddControl(menu);
    parent->MoveLayoutToFront(edge);
    menu->OnButtonClick.AddHandler(this, &MModulationPanels::OnLFOMenuClicked);
    // Kept so the modulator menu can open over this button's window.
    fLFOMenu = menu;
}

void MModulationPanels::CreateArpeggiatorButton(MControl* parent)
{
    auto* arp = new MButton(parent, "Arp", MContent::FromText(MString("Arp")));
    arp->SetHelp(ModulationPanelsDocumentation("F_ArpButton"));
    // The caller runs this only after modulator rows exist. With no rows the button would join no
    // layout.
    if (!fModulatorRows.empty())
        fModulatorRows.back()->AddControl(arp);
    arp->OnButtonClick.AddHandler(this, &MModulationPanels::OnArpClicked);
    fArp = arp;

    auto* randomize = new MButton(arp, "Randomize", ModulationPanelsIcon("randomize"));
    randomize->SetShowBackground(false);
    randomize->SetMinimalClientSize({kModulationMenuButtonWidth, randomize->GetMinimalClientSize().y});
    randomize->SetHelp(ModulationPanelsText(kModulationArpRandomizeHelp));
    (new MLayoutSide(arp, MLayoutSide::Right))->AddControl(randomize);
    randomize->OnButtonClick.AddHandler(this, &MModulationPanels::OnArpRandomizeClicked);

    auto* enable = new MCheckBox(arp, "Enable", MContent());
    // Unlike the other buttons, the arpeggiator controls have dedicated handlers and no fBound
    // entries.
    enable->SetChecked(fPlugin.GetModulationObjects()->IsArpeggiatorEnabled() ? 1 : 0);
    enable->SetLayoutRatio({0, 100});
    (new MLayoutSide(arp, MLayoutSide::Left))->AddControl(enable);
    enable->OnChange.AddHandler(this, &MModulationPanels::OnArpEnableChanged);
    fArpEnable = enable;
}

// Each of these lookups returns null for an index outside the built controls, negative ones
// included.
MButton* MModulationPanels::GetMultiParameterButton(int32_t index) const
{
    return index >= 0 && index < int32_t(fMultiParameterButtons.size()) ? fMultiParameterButtons[size_t(index)]
                                                                        : nullptr;
}

MButton* MModulationPanels::GetModulatorButton(int32_t index) const
{
    return index >= 0 && index < int32_t(fModulatorButtons.size()) ? fModulatorButtons[size_t(index)] : nullptr;
}

MValueButton* MModulationPanels::GetMultiParameterValue(int32_t index) const
{
    return index >= 0 && index < int32_t(fMultiParameterEditors.size()) ? fMultiParameterEditors[size_t(index)].value
                                                                        : nullptr;
}

MButton* MModulationPanels::GetMultiParameterSwitch(int32_t index) const
{
    return index >= 0 && index < int32_t(fMultiParameterEditors.size()) ? fMultiParameterEditors[size_t(index)].onOff
                                                                        : nullptr;
}

MCheckBox* MModulationPanels::GetModulatorEnable(int32_t index) const
{
    return index >= 0 && index < int32_t(fModulatorEnables.size()) ? fModulatorEnables[size_t(index)] : nullptr;
}

void MModulationPanels::UpdateCaptions()
{
    MModulationObjects* objects = fPlugin.GetModulationObjects();
    if (!objects)
        return;
    // For each multiparameter this sets the caption, the active editor and the shown value, all
    // from the objects' current face.
    for (int32_t i = 0; i < int32_t(fMultiParameterButtons.size()); ++i) {
        const MMultiParameterFace face = objects->GetMultiParameterFace(i);
        const bool learning = objects->IsMultiParameterLearning(i);
        fMultiParameterButtons[size_t(i)]->SetContent(
            ModulationCaptionContent(MultiParameterButtonCaption(face.name, i, learning), learning));
        const Editors& editors = fMultiParameterEditors[size_t(i)];
        // The on/off switch shows in the Switch and Trigger modes; every other mode shows the
        // value button.
        const bool switching = face.mode == MMultiParameterFace::kSwitch || face.mode == MMultiParameterFace::kTrigger;
        editors.layout->SetActiveControl(switching ? static_cast<MControl*>(editors.onOff) : editors.value, false);
        ShowMultiParameterValue(i);
    }
    for (int32_t i = 0; i < int32_t(fModulatorButtons.size()); ++i) {
        const bool learning = objects->IsModulatorLearning(i);
        // Modulators have no names: "Mod 1", "Mod 2" and so on, or "REC" while learning.
        const MString caption = learning ? MString("REC") : MString("Mod ") + MString::FromInteger(i + 1);
        fModulatorButtons[size_t(i)]->SetContent(ModulationCaptionContent(caption, learning));
    }
}

void MModulationPanels::ShowMultiParameterValue(int32_t index)
{
    MModulationObjects* objects = fPlugin.GetModulationObjects();
    if (!objects || index < 0 || index >= int32_t(fMultiParameterEditors.size()))
        return;
    const MMultiParameterFace face = objects->GetMultiParameterFace(index);
    const Editors& editors = fMultiParameterEditors[size_t(index)];
    // The value is pushed into the editor's own value object, and the switch state comes from
    // face.switchedOn.
    static_cast<MMultiParameterValue*>(editors.value->GetValue())->SetValue(face.value);
    editors.onOff->SetSwitched(face.switchedOn);
}

// A linear search over every bound control; a null sender never matches.
const MModulationPanels::Bound* MModulationPanels::BoundOf(const void* sender) const
{
    for (const Bound& bound : fBound)
        if (sender && static_cast<const void*>(bound.control) == sender)
            return &bound;
    return nullptr;
}

void MModulationPanels::ClickMultiParameter(int32_t index)
{
    // The opener ends learning instead of opening, and keeps shut while the
    // multiparameter settings are locked.
    fPlugin.OpenMultiParameterEditor(index, true);
    // Captions are redrawn because opening the editor may have ended learning.
    UpdateCaptions();
}

void MModulationPanels::ClickModulator(int32_t index)
{
    fPlugin.OpenLFOEditor(index, true);
    UpdateCaptions();
}

void MModulationPanels::ClickArp()
{
    fPlugin.OpenArpEditor(true);
}

void MModulationPanels::ShowLearnMenu(bool multiParameter, int32_t index, MControl* at)
{
    MModulationObjects* objects = fPlugin.GetModulationObjects();
    if (!objects)
        return;
    // Clicking a menu while learning ends the learning instead of opening the menu.
    const bool learning =
        multiParameter ? objects->IsMultiParameterLearning(index) : objects->IsModulatorLearning(index);
    if (learning) {
        if (multiParameter)
            objects->EndMultiParameterLearning(index);
        else
            objects->EndModulatorLearning(index);
        UpdateCaptions();
        return;
    }
    // Each opening replaces the previous menu. The target kind and index are kept so
    // ChooseLearnItem knows what the closed menu was for.
    fLearnMenu = std::make_unique<MMenu>(nullptr, MString());
    fLearnMenuForMultiParameter = multiParameter;
    fLearnMenuIndex = index;
    MMenu& menu = *fLearnMenu;
    const int32_t tap = MStdIcon::EnumFromName("tap");
    menu.AddItem(new MMenuItem(ModulationPanelsText("Learn"), ModulationPanelsText(kModulationLearnHelp), tap, kLearnItem));
    menu.AddItem(new MMenuItem(ModulationPanelsText("Clear & Learn"), ModulationPanelsText(kModulationClearAndLearnHelp), tap,
                               kClearAndLearnItem));
    if (multiParameter) {
        // Only a plug-in with controller assignments can attach one.
        if (objects->HasControllerAssignments())
            menu.AddItem(new MMenuItem(ModulationPanelsText("Attach MIDI controller"), -1, kAttachControllerItem));
        auto* lock = new MMenuItem(ModulationPanelsText("Lock"), ModulationPanelsText(kModulationLockHelp), -1, kLockItem);
        if (fPlugin.GetSubEditors().multiParameterSettingsLock)
            lock->ItemFlags() = uint8_t((lock->ItemFlags() & ~MMenuItem::kCheckMask) | 1);
        menu.AddItem(lock);
        menu.AddSeparator();
        const int32_t count = objects->GetMultiParameterCount();
        for (int32_t k = 0; k < count; ++k) {
            MString caption = ModulationPanelsText("Reorder -> Multiparameter ") + MString::FromInteger(k + 1);
            const MString name = objects->GetMultiParameterFace(k).name;
            if (!name.IsEmpty())
                caption += MString(" ( ") + name + MString(" )");
            // Reorder ids are kReorderFirstItem plus the target index. For index 1 of three
            // multiparameters, the item "Multiparameter 2" is disabled, since that is where the
            // multiparameter already is.
            auto* reorder = new MMenuItem(caption, -1, kReorderFirstItem + k);
            reorder->SetEnabled(k != index);
            menu.AddItem(reorder);
        }
    }
    menu.OnClose.AddHandler(this, &MModulationPanels::OnLearnMenuClosed);
    // Without an anchor control the menu is built but never shown.
    if (at)
        menu.ShowModalNonBlocking(at);
}

void MModulationPanels::ChooseLearnItem(int64_t id)
{
    MModulationObjects* objects = fPlugin.GetModulationObjects();
    // A negative fLearnMenuIndex means no learn menu target is set, so the choice is ignored.
    if (!objects || fLearnMenuIndex < 0)
        return;
    const int32_t index = fLearnMenuIndex;
    if (id == kLearnItem || id == kClearAndLearnItem) {
        const bool clear = id == kClearAndLearnItem;
        if (fLearnMenuForMultiParameter)
            objects->StartMultiParameterLearning(index, clear);
        else
            objects->StartModulatorLearning(index, clear);
        UpdateCaptions();
        return;
    }
    // Lock, reorder and controller items exist only in the multiparameter menu.
    if (!fLearnMenuForMultiParameter)
        return;
    if (id == kLockItem) {
        bool& lock = fPlugin.GetSubEditors().multiParameterSettingsLock;
        lock = !lock;
    } else if (id >= kReorderFirstItem && id < kReorderFirstItem + objects->GetMultiParameterCount()) {
        objects->MoveMultiParameter(index, int32_t(id - kReorderFirstItem));
        UpdateCaptions();
    } else if (id == kAttachControllerItem) {
        const int32_t slot = objects->AttachMultiParameterController(index);
        // A negative slot means nothing was attached, so no controller editor opens.
        if (slot >= 0)
            fPlugin.OpenControllerEditor(slot, 1, false);
    }
}

void MModulationPanels::ShowModulatorMenu()
{
    fModulatorMenu = std::make_unique<MMenu>(nullptr, MString("ModulatorMenu"));
    MMenu& menu = *fModulatorMenu;
    // The "Enable modulators" icon shows the plug-in's current fModulatorsEnabled as a checkbox on
    // or off.
    const bool enabled = fPlugin.fModulatorsEnabled != 0;
    menu.AddItem(new MMenuItem(ModulationPanelsText("Enable modulators"),
                               ModulationPanelsText("Enables or disables the modulators."),
                               MStdIcon::EnumFromName(enabled ? "checkboxon" : "checkboxoff"), kEnableModulatorsItem));
    menu.AddItem(new MMenuItem(ModulationPanelsText("Randomize"),
                               ModulationPanelsText("Generates random settings for the modulators using full "
                                                    "randomization."),
                               MStdIcon::EnumFromName("randomize"), kRandomizeItem));
    menu.AddItem(new MMenuItem(ModulationPanelsText("Randomize (only enabled)"),
                               ModulationPanelsText("Generates random settings, but only for enabled modulators."),
                               MStdIcon::EnumFromName("randomize"), kRandomizeEnabledItem));
    menu.AddItem(new MMenuItem(ModulationPanelsText("Presets"), ModulationPanelsText("Shows modulator presets."),
                               MStdIcon::EnumFromName("presets"), kPresetsItem));
    menu.OnClose.AddHandler(this, &MModulationPanels::OnModulatorMenuClosed);
    // The menu opens only when the LFO menu button has a window.
    if (fLFOMenu && fLFOMenu->GetWindow())
        menu.ShowModalNonBlocking(fLFOMenu->GetWindow());
}

void MModulationPanels::ChooseModulatorItem(int64_t id)
{
    // Handled by OnModulatorMenu with the chosen id and the LFO menu's window, or null without
    // one.
    OnModulatorMenu(fPlugin, id, fLFOMenu ? fLFOMenu->GetWindow() : nullptr);
}

void MModulationPanels::OnClicked(MOnClickParams* params)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnModulationButton", [&] {
        // Senders missing from fBound are ignored.
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        if (!bound)
            return;
        switch (bound->kind) {
        case kMultiParameterButton:
            ClickMultiParameter(bound->index);
            break;
        case kModulatorButton:
            ClickModulator(bound->index);
            break;
        case kMultiParameterMenu:
            ShowLearnMenu(true, bound->index, bound->control);
            break;
        case kModulatorMenu:
            ShowLearnMenu(false, bound->index, bound->control);
            break;
        // The press goes to the objects, then captions and switch states are redrawn.
        case kMultiParameterSwitch:
            if (MModulationObjects* objects = fPlugin.GetModulationObjects())
                objects->PressMultiParameter(bound->index);
            UpdateCaptions();
            break;
        // Value and enable changes arrive through OnValueChanged and OnEnableChanged instead.
        default:
            break;
        }
    });
}

void MModulationPanels::OnRightClicked(MOnClickParams* params)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnModulationButtonContext", [&] {
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        // Enable checkboxes ignore right clicks. A multiparameter's button or menu opens its learn
        // menu; a modulator's opens the modulator's.
        if (!bound || bound->kind == kModulatorEnable)
            return;
        const bool multiParameter = bound->kind == kMultiParameterButton || bound->kind == kMultiParameterMenu;
        ShowLearnMenu(multiParameter, bound->index, bound->control);
    });
}

void MModulationPanels::OnValueChanged(MOnNotifyParams* params)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterValue", [&] {
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        MModulationObjects* objects = fPlugin.GetModulationObjects();
        if (bound && objects && bound->kind == kMultiParameterValue) {
            // Reads the edited number from the value button's MMultiParameterValue and passes it
            // to the objects.
            auto* value = static_cast<MMultiParameterValue*>(fMultiParameterEditors[size_t(bound->index)].value->GetValue());
            objects->SetMultiParameterValue(bound->index, value->GetValue());
        }
    });
}

void MModulationPanels::OnEnableChanged(MOnNotifyParams* params)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnLFOEnable", [&] {
        const Bound* bound = params ? BoundOf(params->sender) : nullptr;
        MModulationObjects* objects = fPlugin.GetModulationObjects();
        // Only checkbox state 1 counts as enabled.
        if (bound && objects && bound->kind == kModulatorEnable)
            objects->SetModulatorEnabled(bound->index, fModulatorEnables[size_t(bound->index)]->GetState() == 1);
    });
}

void MModulationPanels::OnLearnMenuClosed(MOnNotifyParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnLearnMenu", [&] {
        // The choice is read only once the menu closes.
        if (fLearnMenu)
            ChooseLearnItem(fLearnMenu->GetChosenId());
    });
}

void MModulationPanels::OnModulatorMenuClosed(MOnNotifyParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnModulatorMenu", [&] {
        if (fModulatorMenu)
            ChooseModulatorItem(fModulatorMenu->GetChosenId());
    });
}

void MModulationPanels::OnLFOMenuClicked(MOnClickParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ShowModulatorMenu", [&] { ShowModulatorMenu(); });
}

void MModulationPanels::OnArpEnableChanged(MOnNotifyParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnArpEnable", [&] {
        // Does nothing before the arpeggiator checkbox exists.
        if (MModulationObjects* objects = fPlugin.GetModulationObjects(); objects && fArpEnable)
            objects->SetArpeggiatorEnabled(fArpEnable->GetState() == 1);
    });
}

void MModulationPanels::OnArpClicked(MOnClickParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnArpButton", [&] { ClickArp(); });
}

void MModulationPanels::OnArpRandomizeClicked(MOnClickParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnArpRandomize", [&] {
        // Without a modulation engine the click does nothing.
        if (MModulationEngine* engine = fPlugin.GetModulationEngine())
            engine->RandomizeArpeggiator();
    });
}
