#pragma once
// The main editor of an effect on the bridge: the caption bar with the
// global buttons and the generic parameter panel with the effect's own
// area. One record per opening of the editor; the plug-in object reaches
// it through the editor builder this library registers.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "editor/MEditorMessages.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MCaptionButton;
class MCollapsableContainer;
class MLayout;
class MSplitter;
class MControl;
class MEditorWindow;
class MPluginParameters;
class MActivePresetsArea;
class MEditorToolbar;
class MModulationPanels;
class MUserControls;

class MMainEditor : public MEventTarget, public MEditorMessages {
public:
    MMainEditor(MAudioEffectPluginToAudioPluginAdapter& plugin, MEditorWindow& window);
    ~MMainEditor() override;

    // Builds the caption and the contents into the window.
    void Create();
    // Forgets the panel before the window's controls go.
    void Destroy();

    MPluginParameters* GetParameterPanel() const noexcept { return fPanel; }
    MCaptionButton* GetBypassButton() const noexcept { return fBypass; }
    // Shows the plug-in's bypass flag on the "Bypass" button, after the host
    // changed it.
    void FollowBypass();
    MCaptionButton* GetPanicButton() const noexcept { return fPanic; }
    // The track-alignment controls when the effect is the product's; null otherwise.
    // The maker's toolbar when the plug-in is the maker's class; null otherwise.
    MEditorToolbar* GetToolbar() const noexcept { return fToolbar.get(); }

private:
    // Sizes and titles the window, adds the caption buttons; the contents area.
    MControl* CreateEditorCaption();
    // The splitter with the left and right panels, "UserControls" and
    // "Meters" in area, as the plug-in's layout settings ask; the parameter
    // panel's parent ("LeftPanel", or area without side panels).
    MControl* CreateSidePanels(MControl* area);
    // "MultiLFOContainer" in the right panel or at the bottom of the left.
    void CreateModulationPanels(MControl* area);
    void OnBypassClicked(MOnItemParams<MCaptionButton*>* params);
    void OnExampleClicked(MOnItemParams<MCaptionButton*>* params);
    void OnPanicClicked(MOnItemParams<MCaptionButton*>* params);
    // The configuration files found damaged (by this build or before it,
    // with no editor to tell) are told over the editor once it shows.
    void OnTellKeptFiles(MOnNotifyParams* params);
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> fTellKeptFilesEvent;

    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MEditorWindow& fWindow;
    MPluginParameters* fPanel = nullptr;
    MCaptionButton* fBypass = nullptr;
    MCaptionButton* fPanic = nullptr;
    bool fBypassState = false;
    MSplitter* fSplitter = nullptr;
    MControl* fLeftPanel = nullptr;
    MCollapsableContainer* fRightPanel = nullptr;
    MLayout* fRightColumn = nullptr;
    MControl* fUserControlsArea = nullptr;
    MControl* fMeters = nullptr;
    std::unique_ptr<MEditorToolbar> fToolbar;
    // The easy mode of a plug-in with active presets; null otherwise.
    std::unique_ptr<MUserControls> fUserControls;
    // The modulation objects' buttons; null for a plug-in without them.
    std::unique_ptr<MModulationPanels> fModulationPanels;
    // The active presets' switches and selector; null without active presets.
    std::unique_ptr<MActivePresetsArea> fActivePresetsArea;

public:
    MModulationPanels* GetModulationPanels() const noexcept { return fModulationPanels.get(); }
    MActivePresetsArea* GetActivePresetsArea() const noexcept { return fActivePresetsArea.get(); }
    // The side-panel tree; null where the layout settings build none.
    MSplitter* GetSplitter() const noexcept { return fSplitter; }
    MControl* GetLeftPanel() const noexcept { return fLeftPanel; }
    MCollapsableContainer* GetRightPanel() const noexcept { return fRightPanel; }
    MControl* GetUserControlsArea() const noexcept { return fUserControlsArea; }
    MControl* GetMeters() const noexcept { return fMeters; }
};

// Registers the main editor as the process's editor builder (once).
void MInstallMainEditor() noexcept;
