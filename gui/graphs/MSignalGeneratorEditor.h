#pragma once
// The editor of one signal generator (dsp/MSignalGenerator.h): in the
// normal mode a main shape blended with a custom shape, a step sequence and
// smoothing, shown live in the viewer; in the harmonics mode two graph
// editors of harmonic levels and phases over the harmonics axis. Two radio
// buttons switch the mode. The generator's sub-windows (custom shape, step
// sequencer, advanced, harmonics generator), its bar graphs and its shape
// menu belong to the windows that come later; their buttons fire
// OnSubWindow with the button meanwhile.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/MEvent.h"
#include "core/MList.h"
#include "gui/MControl.h"

class MAxisRendererList;
template <class T>
class MBarGraph;
class MBitmap;
class MButton;
class MDocumentationContext;
class MGraphEditor;
class MLayoutSwitch;
class MMenu;
class MSignalGenerator;
class MSignalGeneratorViewer;
class MValue;
class MSignalGeneratorEditor;

// The presets bar of a signal-generator editor, made by the preset engine
// that installs a maker; none without one. Update follows the generator's
// current preset.
class MSignalGeneratorEditorPresets {
public:
    virtual ~MSignalGeneratorEditorPresets() = default;
    virtual void Update() = 0;
};
using MSignalGeneratorEditorPresetsMaker =
    std::unique_ptr<MSignalGeneratorEditorPresets> (*)(MSignalGeneratorEditor& editor);

class MSignalGeneratorEditor : public MControl {
public:
    // The bars of the harmonics graphs (gui/graphs/MHarmonicsBarGraph.h).
    class BarGraphArrayBase;
    // The notification events (OnNotify) and what fires each.
    enum : int32_t {
        kNotifyValues,      // a value control changed (shape, depths, smoothness)
        kNotifyCustomShape, // the custom shape window changed the custom shape
        kNotifyPhase,       // the viewer dragged the phase
        kNotifyMode,        // a mode button or the conversion switched the mode
        kNotifyHarmonics,   // the harmonics count or the harmonics generator's settings changed
        kNotifyEventCount
    };
    // The item events (OnItem) and the item each carries.
    enum : int32_t {
        kItemAdvancedEven,  // the advanced window's item 2j: j
        kItemAdvancedOdd,   // the advanced window's item 2j + 1: j
        kItemShapeChosen,   // the shape index chosen from the menu
        kItemMenuCommand,   // the menu's command id (100 .. 102)
        kItemSubWindow,     // the kind of the sub-window a button opened
        kItemNormalize,     // "Normalize" switched by the menu: 1 on, 0 off
        kItemStepValue,     // the step sequencer window set a step: its index
        kItemStepType,      // the step sequencer window stamped a step's type: its index
        kItemHarmonicLevel, // a bar of the harmonics panel set a level: the harmonic's index
        kItemHarmonicPhase, // a bar of the harmonics panel set a phase: the harmonic's index
        kItemEventCount
    };
    // The sub-windows, one of each kind open at most.
    enum : int32_t {
        kSubWindowAdvanced,
        kSubWindowCustomShape,
        kSubWindowStepSequencer,
        kSubWindowHarmonicsGenerator,
        kSubWindowCount
    };
    // The shape menu's commands after the sixteen shapes.
    enum : int32_t { kMenuPresets = 100, kMenuRandomize = 101, kMenuNormalize = 102 };
    static constexpr int32_t kShapeIconWidth = 54;
    static constexpr int32_t kShapeIconHeight = 25;

    // Makes a sub-window of a kind for an editor (not shown), or null; the
    // windows of later layers come from the factory installed here, the step
    // sequencer is the editor's own when the factory makes none.
    using SubWindowFactory = MControl* (*)(int32_t kind, MSignalGeneratorEditor& editor);
    static void SetSubWindowFactory(SubWindowFactory factory);

    // With a generator that asks for copying the editor works on its own copy,
    // else on the generator itself. Editor mode 0 sliders, 1 knobs, 2 buttons.
    MSignalGeneratorEditor(MControl* parent, const MString& id, MSignalGenerator* generator, bool copy,
                           int32_t editorMode, int32_t layoutArgument);
    // The "signalgeneratoreditor" element's: a generator of its own, sliders.
    MSignalGeneratorEditor(MControl* parent, const MString& id)
        : MSignalGeneratorEditor(parent, id, nullptr, true, 0, -1)
    {
    }
    ~MSignalGeneratorEditor() override;

    // Its sections grow both ways; it documents itself, so its help button
    // stays without a help text.
    int32_t GetResizeMode() override { return 3; }
    bool HasOwnHelp() override { return true; }

    static void SetPresetsMaker(MSignalGeneratorEditorPresetsMaker maker);
    MSignalGeneratorEditorPresets* GetPresets() const { return fPresets.get(); }

    MSignalGenerator& GetGenerator() { return *fGenerator; }
    // What CreateValueControl takes: 0 sliders, 1 knobs, 2 buttons.
    int32_t GetValueControlKind() const { return fEditorMode == 0 ? 0 : fEditorMode == 1 ? 1 : 2; }
    MButton* GetModeButton(int32_t mode) const { return fModeButtons[mode]; }
    MControl* GetModePanel(int32_t mode) const { return fModePanels[mode]; }
    MButton* GetConvertButton() const { return fConvert; }
    MSignalGeneratorViewer* GetViewer() const { return fViewer; }
    MGraphEditor* GetHarmonicsEditor(int32_t index) const { return fHarmonicsEditors[index]; }
    // The bars of the harmonics' levels (0) and phases (1).
    MBarGraph<BarGraphArrayBase>& GetHarmonicsBars(int32_t index);
    MAxisRendererList& GetHarmonicsAxis() { return *fHarmonicsAxis; }
    int32_t GetGridColumns() const { return fGridColumns; }
    int32_t GetValueControlCount() const { return fValueControls.GetCount(); }

    // The mode of the buttons: switches the generator and rebuilds.
    void SetMode(int32_t mode);
    void ConvertToHarmonics();
    // The harmonics count changed: rebuild and relabel.
    void OnHarmonicsCountChanged();
    void RebuildHarmonicsAxis();
    // The "Random" button: the harmonics generator's settings moved by the
    // amount (1.0 new ones, 0.1 slightly), then recomputed and rebuilt.
    void RandomizeHarmonics(double amount);

    void LoadFromXml(const MXMLItem& element) override;
    void UpdatePlacement() override;
    void Actualise() override;
    void ResetState() override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    void GenerateDoc(MXMLItem* item) override;
    // Documents the harmonics panel, which is hidden in the normal mode.
    void GenerateDocCallback(MDocumentationContext* context) override;

    // The shape menu: a new "SignalTypeMenu" replaces the last one; Show
    // builds it, runs it and executes the choice.
    MMenu* BuildShapeMenu();
    MMenu* GetShapeMenu() const { return fMenu.get(); }
    void ShowShapeMenu();
    // Runs the built menu and executes its choice.
    void RunShapeMenu();
    // A shape index (below 100) or a command; a negative id does nothing.
    void ExecuteShapeMenuChoice(int64_t id);
    // The thumbnail of a main shape, drawn on first use and kept.
    MBitmap* GetShapeIcon(int32_t shape);

    // Deletes the open window of the kind and opens a new one from the
    // factory (connected to the editor's changes and shown); null without one.
    MControl* OpenSubWindow(int32_t kind);
    // The room of the document the generator is kept in, for the envelope
    // graphs of the sub-windows made afterwards (MEnvelopeGraph::SetDocumentRoom).
    void SetDocumentRoom(std::function<int64_t()> room, const MString& refusal);
    MControl* GetSubWindow(int32_t kind) const { return fSubWindows[kind]; }
    // The advanced window's item k: even k = 2j fires kItemAdvancedEven with
    // j, odd k = 2j + 1 fires kItemAdvancedOdd with j.
    void ForwardAdvancedItem(int32_t k);
    // Refresh hooks of the host-parameter bindings: the open window of the
    // kind is refreshed; nothing when it is not open.
    void UpdateAdvancedView() { RefreshSubWindow(kSubWindowAdvanced); }
    void UpdateStepSequencerView() { RefreshSubWindow(kSubWindowStepSequencer); }
    void UpdateHarmonicsGeneratorView() { RefreshSubWindow(kSubWindowHarmonicsGenerator); }
    // The "GraphName" label inside a harmonics graph editor.
    MControl* GetGraphName(int32_t index) const { return fGraphNames[index]; }

    // A sub-window button was clicked (its id names the window).
    MEvent<MOnItemParams<MButton*>, MHandlerNoAdditionals> OnSubWindow;
    // Where the parts' changes reach listeners (the host-parameter bindings).
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnNotify[kNotifyEventCount];
    MEvent<MOnItemParams<int>, MHandlerNoAdditionals> OnItem[kItemEventCount];

private:
    void BuildNormalPanel(int32_t layoutArgument);
    void BuildHarmonicsPanel();
    void UpdateModeView();
    // The harmonics of the current shape into the generator's arrays.
    void AnalyseShape();
    void OnValuesChanged(MOnNotifyParams*);
    void OnModeClicked(MOnClickParams* params);
    void OnConvertClicked(MOnClickParams*) { ConvertToHarmonics(); }
    void OnSubWindowClicked(MOnClickParams* params);
    void OnHarmonicsCountControl(MOnNotifyParams*);
    void OnValueControlChanged(MOnNotifyParams* params);
    void OnRandomClicked(MOnClickParams*);
    void OnViewerPhaseChanged(MOnNotifyParams* params);
    void OnCustomShapeChanged(MOnNotifyParams* params);
    void OnShapeMenuClick(MOnClickParams*) { ShowShapeMenu(); }
    void OnSubWindowDocumentation(MOnItemParams<MDocumentationContext*>* params);
    void OnHarmonicsBarChanged(MOnItemParams<int>*);
    void OnAdvancedHarmonic(MOnNotifyParams* params);
    void RefreshSubWindow(int32_t kind);
    MControl* MakeSubWindow(int32_t kind);
    void FireNotify(int32_t event) { OnNotify[event].Fire(MOnNotifyParams(nullptr, this)); }
    void FireItem(int32_t event, int32_t item) { OnItem[event].Fire(MOnItemParams<int>(nullptr, this, item)); }

    int32_t fEditorMode;
    std::unique_ptr<MSignalGenerator> fOwnGenerator;
    MSignalGenerator* fGenerator;
    MList<MValue> fValues; // shape, custom shape depth, step depth, smoothness, harmonics count
    MPointerList<MControl> fValueControls;
    MButton* fModeButtons[2] = {};
    MControl* fModePanels[2] = {};
    MButton* fConvert = nullptr;
    MLayoutSwitch* fSwitch = nullptr;
    MSignalGeneratorViewer* fViewer = nullptr;
    MGraphEditor* fHarmonicsEditors[2] = {};
    std::unique_ptr<MBarGraph<BarGraphArrayBase>> fHarmonicsBars[2];
    std::unique_ptr<MAxisRendererList> fHarmonicsAxis;
    int32_t fGridColumns = 3;
    MControl* fGraphNames[2] = {};
    MControl* fSubWindows[kSubWindowCount] = {};
    std::function<int64_t()> fDocumentRoom;
    MString fRoomRefusal;
    std::unique_ptr<MBitmap> fShapeIcons[16];
    std::unique_ptr<MMenu> fMenu;
    std::unique_ptr<MSignalGeneratorEditorPresets> fPresets;
};
