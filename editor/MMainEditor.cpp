#include "editor/MMainEditor.h"
#include "editor/MPluginPresets.h"

#include "core/MException.h"
#include "core/MTranslate.h"
#include "editor/MActivePresetsArea.h"
#include "editor/MEditorCaptionFit.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMetersPanel.h"
#include "editor/MModulationPanels.h"
#include "editor/MPluginDialogs.h"
#include "editor/MTrackAlignmentEditor.h"
#include "editor/MUserControls.h"
#include "editor/MVantrelEditorCompanion.h"
#include "editor/parameters/MParameterControls.h"
#include "editor/parameters/MPluginParameters.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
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
#include "presets/MStepSequencePresets.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"
#include "presets/instances/MStylePresets.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kCaptionLarge = 3;

const char* const kBypassHelp =
    "<name><img icon=bypass> Bypass button</name> (un)bypasses the plugin. If enabled, the plugin doesn't "
    "actually process any signal, so it also saves CPU power. You can use it instead of your host's bypass "
    "button. In most cases the outcome will be the same.";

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

}  // namespace

MMainEditor::MMainEditor(MAudioEffectPluginToAudioPluginAdapter& plugin, MEditorWindow& window)
    : fPlugin(plugin), fWindow(window)
{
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
        // The meters on the right, for a plug-in that has them.
        CreateMetersArea(fPlugin, contents);
        fModulationPanels = MModulationPanels::Create(fPlugin, contents);
        // With active presets the panel shares its place with the easy mode.
        MControl* modes = MUserControls::CreateModesHolder(fPlugin, contents);
        auto* panel = new MEffectParameterPanel(modes ? modes : contents, fPlugin);
        fPanel = panel;
        contents->SetClientControl(modes ? modes : panel);
        fPlugin.SetParametersPanel(panel);
        if (fPlugin.GetEffectHost())
            panel->SetPlugin(fPlugin.GetEffectHost());
        // The product's effect adds its own controls to the panel's user area.
        auto* track = dynamic_cast<KestruneAudioEffectPlugin*>(fPlugin.GetEffectObject());
        if (track && panel->GetEffectAreas().userArea) {
            fTrackEditor = std::make_unique<MTrackAlignmentEditor>(*track, panel->GetEffectAreas().userArea);
            panel->GetEffectAreas().userArea->SetVisible(true);
        }
        fUserControls = MUserControls::Install(fPlugin, modes, panel);
        fActivePresetsArea = MActivePresetsArea::Create(fPlugin, fWindow.GetRoot(),
                                                        fUserControls ? fUserControls->GetEasyPanel() : nullptr);
        MFitEditorToCaption(fWindow.GetRoot(), fToolbar ? fToolbar->GetTitle() : MString());
        if (auto* maker = dynamic_cast<MVantrelAudioEffectPlugin*>(&fPlugin))
            MVantrelEditorCompanion::Of(*maker).OnEditorBuilt();
    });
    fWindow.SetLaidOut(laidOut);
}

void MMainEditor::Destroy()
{
    // The effect forgets its editor before any control goes.
    fActivePresetsArea.reset();
    fUserControls.reset();
    fModulationPanels.reset();
    fTrackEditor.reset();
    fToolbar.reset();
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

    auto* panic = new MCaptionButton("Panic", MContent(MString(), MStdIcon::EnumFromName("panic")), false,
                                     MBoundBool());
    panic->SetHelp(MString("F_Panic"));
    panic->AddClickHandler(this, &MMainEditor::OnPanicClicked);
    root.AddCaptionButton(panic);
    fPanic = panic;
    return &root;
}

void MMainEditor::OnBypassClicked(MOnItemParams<MCaptionButton*>*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnBypass", [&] {
        fPlugin.fBypass = fBypassState ? 1 : 0;
        if (MAudioPluginAdapter* adapter = fPlugin.GetAdapter())
            adapter->SendBypassAutomation(fBypassState);
    });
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
    MInstallPluginDialogs();
    InstallPluginPresets();
    MInstallMultiParameterEditor();
    MInstallLFOEditor();
    MInstallModulatorPages();
    MInstallControllerEditorFactory();
    MInstallArpEditor(&CreateParameterControlWithLabel);
    MInstallModulationEditorPresets();
    // The target lists choose their parameters through the selector.
    MSetParameterChooser(&LetUserSelectParameter);
}
