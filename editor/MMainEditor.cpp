#include "editor/MMainEditor.h"
#include "editor/MPluginPresets.h"
#include "modulation/editors/MSpecialParameterViews.h"

#include "core/MException.h"
#include "core/MTranslate.h"
#include "editor/MActivePresetsArea.h"
#include "editor/MEditorCaptionFit.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMetersPanel.h"
#include "editor/MModulationPanels.h"
#include "editor/MPluginDialogs.h"
#include "editor/MSubEditorDocumentation.h"
#include "editor/MUserControls.h"
#include "editor/MVantrelEditorCompanion.h"
#include "editor/parameters/MParameterControls.h"
#include "editor/parameters/MPluginParameters.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "gui/MTellWhenShown.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MWindowsStyles.h"
#include "io/MModule.h"
#include "modulation/editors/MArpEditor.h"
#include "modulation/editors/MControllerEditorWindow.h"
#include "modulation/editors/MModulatorPages.h"
#include "modulation/editors/MLFOEditor.h"
#include "modulation/editors/MModulationEditorPresets.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "modulation/editors/MParameterSelector.h"
#include "modulation/editors/MTargetListPanel.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MEditorBuilder.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/MColorEditorPresets.h"
#include "presets/MEnvelopeGraphPresets.h"
#include "presets/MSignalGeneratorWindowPresets.h"
#include "presets/ui/MPresetWindow.h"
#include "presets/MStepSequencePresets.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"
#include "presets/instances/MStylePresets.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kCaptionLarge = 3;
constexpr int32_t kMainEditorCollapseBottom = 3;
constexpr int32_t kMainEditorCollapseSideways = 0;

const char* const kBypassHelp =
    "<name><img icon=bypass> Bypass button</name> (un)bypasses the plugin. If enabled, the plugin doesn't "
    "actually process any signal, so it also saves CPU power. You can use it instead of your host's bypass "
    "button. In most cases the outcome will be the same.";

const char* const kExampleHelp =
    "<name><img icon=sound> Sound button</name> generates a note for the synthesizer to play. One click produces "
    "note-on, the next one is note-off. This can be useful to audition current settings without using a MIDI "
    "keyboard or any other MIDI source to control the instrument with.";

MString Translated(const char* text)
{
    return MTranslateMessage(MString(text));
}

// The bridge's panel: every change made in it goes to the host as automation.
class MEffectParameterPanel : public MPluginParameters {
public:
    MEffectParameterPanel(MControl* parent, MAudioEffectPluginToAudioPluginAdapter& plugin)
        : MPluginParameters(parent, "MainPluginParameters", false), fPlugin(plugin)
    {
    }
    void ParameterChanged(int32_t index) override
    {
        MPluginParameters::ParameterChanged(index);
        fPlugin.ReportParameterGroup(index);
    }
private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
};

class MMainEditorBuilder final : public MEditorBuilder {
public:
    // The first editor of the process makes the window manager and its
    // style (the display's window system, else the headless one); the
    // process's module owns it, so the last instance's release ends it.
    bool InitializeWindows() override
    {
        if (!MWindows::Get()) {
            InstallStylePresets(); // before the style loads its default colours
            MWindows::CreateInstance(MGetModule(), nullptr, nullptr, nullptr);
            InstallADSRPresets();
            InstallSignalGeneratorPresets();
            InstallColorEditorPresets();
            InstallStepSequencePresets();
            InstallEnvelopeGraphPresets();
            InstallSignalGeneratorWindowPresets();
        }
        return MWindows::Get() != nullptr;
    }
    MAudioPluginEditor* CreateEditorWindow(MAudioPlugin& plugin) override { return new MEditorWindow(plugin); }
    void CreateEditorContents(MAudioPlugin& plugin) override
    {
        auto* bridge = dynamic_cast<MAudioEffectPluginToAudioPluginAdapter*>(&plugin);
        auto* window = dynamic_cast<MEditorWindow*>(plugin.GetEditor());
        if (!bridge || !window)
            return;
        window->SetMainEditor(std::make_unique<MMainEditor>(*bridge, *window));
        window->GetMainEditor()->Create();
    }
    void DestroyEditorContents(MAudioPlugin& plugin) override
    {
        if (auto* window = dynamic_cast<MEditorWindow*>(plugin.GetEditor())) {
            if (MMainEditor* editor = window->GetMainEditor())
                editor->Destroy();
        }
    }
};

// A first-run style wizard finished over an editor built before the choice:
// it builds again in the editor mode chosen, as after the settings menu's.
void RebuildTheEditorAfterTheWizard(MControl& owner)
{
    if (MEditorWindow* window = MEditorWindow::OfRoot(owner))
        window->GetPlugin().CreateEditor(true);
}

}  // namespace

MMainEditor::MMainEditor(MAudioEffectPluginToAudioPluginAdapter& plugin, MEditorWindow& window)
    : fPlugin(plugin), fWindow(window)
{
    fTellKeptFilesEvent.AddHandler(this, &MMainEditor::OnTellKeptFiles);
}

MMainEditor::~MMainEditor()
{
    Destroy();
}

void MMainEditor::Create()
{
    const bool laidOut = fWindow.SetLaidOut(false);
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::CreateEditor", [&] {
        MControl* contents = CreateEditorCaption();
        // The maker's plug-in class puts its toolbar above the panel.
        if (auto* maker = dynamic_cast<MVantrelAudioEffectPlugin*>(&fPlugin))
            fToolbar = std::make_unique<MEditorToolbar>(*maker, contents);
        // With active presets the full editor shares its place with the easy mode.
        MControl* modes = MUserControls::CreateModesHolder(fPlugin, contents);
        MControl* area = modes ? new MContainer(modes, "ActivePresetsEditor") : contents;
        if (modes)
            contents->SetClientControl(modes);
        MControl* left = CreateSidePanels(area);
        auto* panel = new MEffectParameterPanel(left, fPlugin);
        fPanel = panel;
        left->SetClientControl(panel);
        fPlugin.SetParametersPanel(panel);
        if (fPlugin.GetEffectHost())
            panel->SetPlugin(fPlugin.GetEffectHost());
        // The effect adds its own controls to the panel's user area when
        // the panel hands it its areas (the effect's editor request).
        if (fPlugin.fUseSidePanels)
            CreateModulationPanels(area);
        fPlugin.AttachEditorToAllParameters();
        if (fUserControlsArea && fUserControlsArea->GetChildCount() == 0)
            fUserControlsArea->SetVisible(false);
        fUserControls = MUserControls::Install(fPlugin, modes, modes ? area : nullptr, fMeters);
        fActivePresetsArea = MActivePresetsArea::Create(fPlugin, fWindow.GetRoot(), fUserControls.get());
        MFitEditorToCaption(fWindow.GetRoot(), fToolbar ? fToolbar->GetTitle() : MString());
        if (auto* maker = dynamic_cast<MVantrelAudioEffectPlugin*>(&fPlugin))
            MVantrelEditorCompanion::Of(*maker).OnEditorBuilt();
    });
    fWindow.SetLaidOut(laidOut);
    // After the build, which may read a damaged file too.
    fTellKeptFilesEvent.PostIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

void MMainEditor::OnTellKeptFiles(MOnNotifyParams*)
{
    // The build may run inside the host's call that opens the editor, and
    // our message thread's pump may run before the host shows its window:
    // the box waits until the editor is on the screen.
    MEntryPoint("MMainEditor::OnTellKeptFiles", [&] {
        const MString notice = TakeKeptConfigurationNotice();
        if (!notice.IsEmpty())
            MTellWhenShown(notice);
    });
}

MControl* MMainEditor::CreateSidePanels(MControl* area)
{
    if (!fPlugin.fUseSidePanels)
        return area;
    MControl* left = nullptr;
    MCollapsableContainer* right = nullptr;
    if (fPlugin.fUseLeftRightSplitter) {
        auto* splitter = new MSplitter(area, "LeftRightSplitter", false);
        splitter->SetGridSize(2, 1);
        left = new MContainer(splitter, "LeftPanel");
        splitter->SetCellControl(0, 0, left);
        right = new MCollapsableContainer(splitter, "RightPanel", kMainEditorCollapseBottom,
                                          kMainEditorCollapseSideways);
        right->SetLayoutRatio({1, right->GetLayoutRatio().y});
        right->PlaceInSplitter(splitter, {1, 0});
        area->SetClientControl(splitter);
        fSplitter = splitter;
    } else {
        left = new MContainer(area, "LeftPanel");
        right = new MCollapsableContainer(area, "RightPanel", kMainEditorCollapseBottom, kMainEditorCollapseSideways);
        right->SetLayoutRatio({0, right->GetLayoutRatio().y});
        auto* row = new MLayoutHorizontal(area);
        row->AddControl(left);
        row->AddControl(right);
    }
    // The plug-in keeps the state: every click on "Collapse" writes it.
    right->BindCollapsed(MSwitchBinding::External(&fPlugin.fCollapsedRightPanel));
    fLeftPanel = left;
    fRightPanel = right;
    MContainer* inner = right->GetInnerContainer();
    fRightColumn = new MLayoutVertical(inner);

    MControl* userParent = fPlugin.fUserControlsInLeftPanel ? left : inner;
    auto* user = new MContainer(userParent, "UserControls");
    if (fPlugin.fUserControlsInLeftPanel)
        (new MLayoutSide(left, MLayoutSide::Top))->AddControl(user);
    else
        fRightColumn->AddControl(user);
    user->SetLayoutRatio({user->GetLayoutRatio().x, 0});
    fUserControlsArea = user;

    if (fPlugin.fShowMetersPanel) {
        fMeters = CreateMetersArea(fPlugin, inner, fRightColumn);
        if (fMeters)
            user->SetLayoutBorder(fMeters->GetLayoutBorder());
    }
    return left;
}

void MMainEditor::CreateModulationPanels(MControl* area)
{
    if (fPlugin.fMultiLFOPanelPlacement == 1 && fRightPanel) {
        fModulationPanels =
            MModulationPanels::Create(fPlugin, area, fRightPanel->GetInnerContainer(), fRightColumn);
    } else if (fLeftPanel) {
        auto* bottom = new MLayoutSide(fLeftPanel, MLayoutSide::Bottom);
        fModulationPanels = MModulationPanels::Create(fPlugin, area, fLeftPanel, bottom);
    }
}

void MMainEditor::Destroy()
{
    // The modulation container's collapsed state outlives the editor.
    if (fModulationPanels && fModulationPanels->GetContainer())
        fPlugin.fCollapsedMultiParamLFOPanel = fModulationPanels->IsContainerCollapsed() ? 1 : 0;
    // The effect forgets its editor before any control goes.
    fActivePresetsArea.reset();
    fUserControls.reset();
    fModulationPanels.reset();
    fToolbar.reset();
    fSplitter = nullptr;
    fLeftPanel = nullptr;
    fRightPanel = nullptr;
    fRightColumn = nullptr;
    fUserControlsArea = nullptr;
    fMeters = nullptr;
    if (fPanel) {
        if (fPlugin.GetParametersPanel() == fPanel)
            fPlugin.SetParametersPanel(nullptr);
        fPanel->SetPlugin(nullptr);
        fPanel = nullptr;
    }
}

MControl* MMainEditor::CreateEditorCaption()
{
    MControl& root = fWindow.GetRoot();
    if (fPlugin.fEditorSize.width > 0 && fPlugin.fEditorSize.height > 0)
        root.SetSize({fPlugin.fEditorSize.width, fPlugin.fEditorSize.height});
    root.SetCaption(fPlugin.fProductDisplayName, kCaptionLarge);

    // The maker's plug-in has its own presets: their bar leads the caption.
    if (auto* maker = dynamic_cast<MVantrelAudioEffectPlugin*>(&fPlugin))
        MVantrelEditorCompanion::Of(*maker).AddPresetsBar(&root);

    fBypassState = fPlugin.fBypass != 0;
    auto* bypass = new MCaptionButton("Bypass",
                                      MContent(Translated("Bypass"), MStdIcon::EnumFromName("bypass")), true,
                                      MBoundBool::Referring(&fBypassState));
    bypass->SetHelp(Translated(kBypassHelp));
    bypass->AddClickHandler(this, &MMainEditor::OnBypassClicked);
    root.AddCaptionButton(bypass);
    fBypass = bypass;

    // Without inputs (an instrument) the editor can sound a note itself. The
    // named input channels count: the bus offered to hosts keeps a minimum
    // width even for an instrument.
    if (fPlugin.fInputChannelNames.GetCount() < 1) {
        auto* example = new MCaptionButton("Example", MContent(MString(), MStdIcon::EnumFromName("sound")), false,
                                           MBoundBool());
        example->SetHelp(Translated(kExampleHelp));
        example->AddClickHandler(this, &MMainEditor::OnExampleClicked);
        root.AddCaptionButton(example);
    }

    auto* panic = new MCaptionButton("Panic", MContent(MString(), MStdIcon::EnumFromName("panic")), false,
                                     MBoundBool());
    panic->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_Panic")));
    panic->AddClickHandler(this, &MMainEditor::OnPanicClicked);
    root.AddCaptionButton(panic);
    fPanic = panic;
    return &root;
}

void MMainEditor::FollowBypass()
{
    fBypassState = fPlugin.fBypass != 0;
    if (!fBypass)
        return;
    if (auto* control = dynamic_cast<MButton*>(fBypass->GetCaptionControl()))
        control->SetSwitched(fBypassState);
}

void MMainEditor::OnBypassClicked(MOnItemParams<MCaptionButton*>*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnBypass", [&] {
        // The click flips the plug-in's own flag: the host may have changed
        // it since the button was last drawn.
        fPlugin.fBypass = fPlugin.fBypass != 0 ? 0 : 1;
        FollowBypass();
        if (MAudioPluginAdapter* adapter = fPlugin.GetAdapter())
            adapter->SendBypassAutomation(fBypassState);
    });
}

void MMainEditor::OnExampleClicked(MOnItemParams<MCaptionButton*>*)
{
    fPlugin.RequestTestNoteToggle();
}

void MMainEditor::OnPanicClicked(MOnItemParams<MCaptionButton*>*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnPanic", [&] { fPlugin.ReinitializeProcessing(); });
}

void MInstallMainEditor() noexcept
{
    static MMainEditorBuilder builder;
    if (!MGetEditorBuilder())
        MSetEditorBuilder(&builder);
    MWindows::SetFirstRunWizardFinishedHook(&RebuildTheEditorAfterTheWizard);
    MInstallPluginDialogs();
    // Every preset manager's buttons open its window from here on.
    InstallPresetWindows();
    InstallPluginPresets();
    MInstallSpecialParameterViews();
    MInstallMultiParameterEditor();
    MInstallLFOEditor();
    MInstallModulatorPages();
    MInstallControllerEditorFactory();
    MInstallArpEditor(&CreateParameterControlWithLabel);
    MInstallModulationEditorPresets();
    // The target lists choose their parameters through the selector.
    MSetParameterChooser(&LetUserSelectParameter);
}
