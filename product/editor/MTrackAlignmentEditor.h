#pragma once
// The track-alignment effect's own controls in the main editor: "Analyse",
// "Bypass all" and "Main track", the log with the "INV" button, and the
// graph of the group's two cancellation curves. It is the open editor the
// effect's commands talk to; the effect forgets it before it goes.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MString.h"
#include "product/MTrackAlignmentUI.h"

class KestruneAudioEffectPlugin;
class MAxisRendererFrequencyLog;
class MAxisRendererVolumedBValues;
class MButton;
class MControl;
class MGraphEditor;
class MProgressWindow;
class MReductionGraph;
class MStatic;
struct MOnClickParams;

class MTrackAlignmentEditor : public MTrackAlignmentUI, public MEventTarget {
public:
    // Builds the controls into the container and attaches to the effect.
    MTrackAlignmentEditor(KestruneAudioEffectPlugin& effect, MControl* container);
    // Detaches from the effect; the controls belong to their window.
    ~MTrackAlignmentEditor() override;

    void ShowProgress(const MString& message, double stages) override;
    void AdvanceProgress(double step) override;
    void SetProgressNote(const MString& note) override;
    void CloseProgress() override;
    void ShowInformationMessage(const MString& message) override;
    void SetLog(const MString& row, bool invertPhase, bool groupBypass, bool mainTrack) override;
    void Wait(int32_t milliseconds) override;
    void ProcessUpdate() override;

    MGraphEditor* GetGraphEditor() const noexcept { return fGraph; }
    MReductionGraph& GetCurve(int32_t index) const { return *fCurves[index]; }
    MStatic* GetLog() const noexcept { return fLog; }
    MButton* GetButton(const char* id) const;
    // What the last information message said, and how many polls the last
    // analysis made (for the editor's own checks).
    const MString& GetLastMessage() const noexcept { return fLastMessage; }
    int32_t GetPollCount() const noexcept { return fPolls; }

private:
    void OnAnalyse(MOnClickParams* params);
    void OnGroupBypass(MOnClickParams* params);
    void OnMainTrack(MOnClickParams* params);
    void OnInvert(MOnClickParams* params);

    KestruneAudioEffectPlugin& fEffect;
    MControl* fContainer;
    MButton* fAnalyse = nullptr;
    MButton* fGroupBypass = nullptr;
    MButton* fMainTrack = nullptr;
    MButton* fInvert = nullptr;
    MStatic* fLog = nullptr;
    MGraphEditor* fGraph = nullptr;
    std::unique_ptr<MReductionGraph> fCurves[2];
    // The graph's own axes: round frequencies from 20 Hz to 20 kHz, and
    // -40 to 0 dB every 10 dB.
    std::unique_ptr<MAxisRendererFrequencyLog> fFrequencyAxis;
    std::unique_ptr<MAxisRendererVolumedBValues> fLevelAxis;
    std::unique_ptr<MProgressWindow> fProgress;
    MString fLastMessage;
    int32_t fPolls = 0;
    // What the graph was last asked to show: the group, its curves' version
    // and the rate (an odd version never stands for published curves).
    int32_t fShownGroup = -1;
    uint32_t fShownVersion = 1;
    double fShownRate = 0.0;
};
