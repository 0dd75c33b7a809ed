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
#include <memory>

#include "core/MEvent.h"
#include "core/MList.h"
#include "gui/MControl.h"

class MAxisRendererList;
class MButton;
class MGraphEditor;
class MLayoutSwitch;
class MSignalGenerator;
class MSignalGeneratorViewer;
class MValue;

class MSignalGeneratorEditor : public MControl {
public:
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

    MSignalGenerator& GetGenerator() { return *fGenerator; }
    MButton* GetModeButton(int32_t mode) const { return fModeButtons[mode]; }
    MControl* GetModePanel(int32_t mode) const { return fModePanels[mode]; }
    MButton* GetConvertButton() const { return fConvert; }
    MSignalGeneratorViewer* GetViewer() const { return fViewer; }
    MGraphEditor* GetHarmonicsEditor(int32_t index) const { return fHarmonicsEditors[index]; }
    MAxisRendererList& GetHarmonicsAxis() { return *fHarmonicsAxis; }
    int32_t GetGridColumns() const { return fGridColumns; }
    int32_t GetValueControlCount() const { return fValueControls.GetCount(); }

    // The mode of the buttons: switches the generator and rebuilds.
    void SetMode(int32_t mode);
    void ConvertToHarmonics();
    // The harmonics count changed: rebuild and relabel.
    void OnHarmonicsCountChanged();
    void RebuildHarmonicsAxis();

    void LoadFromXml(const MXMLItem& element) override;
    void UpdatePlacement() override;
    void Actualise() override;
    void ResetState() override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // A sub-window button was clicked (its id names the window).
    MEvent<MOnItemParams<MButton*>, MHandlerNoAdditionals> OnSubWindow;

private:
    void BuildNormalPanel(int32_t layoutArgument);
    void BuildHarmonicsPanel();
    void UpdateModeView();
    void OnValuesChanged(MOnNotifyParams*);
    void OnModeClicked(MOnClickParams* params);
    void OnConvertClicked(MOnClickParams*) { ConvertToHarmonics(); }
    void OnSubWindowClicked(MOnClickParams* params);
    void OnHarmonicsCountControl(MOnNotifyParams*) { OnHarmonicsCountChanged(); }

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
    std::unique_ptr<MAxisRendererList> fHarmonicsAxis;
    int32_t fGridColumns = 3;
};
