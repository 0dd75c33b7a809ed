#pragma once
// The window a long operation on the GUI thread shows while it runs: up to
// four nested stages (an information text and a bar each), the elapsed,
// estimated and remaining time, and an optional "Cancel". The operation
// reports through SetProgress; the window repaints and takes input at most
// every 100 ms, and once the user confirmed "Cancel" the next report throws
// "Processing has been cancelled.". Times come from the main loop's clock,
// so they run on the virtual clock in tests.

#include <cstdint>

#include "core/MTimer.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MButton;
class MContainer;
class MProgressBar;
class MStatic;

class MProgressWindow : public MControl, public MTimer {
public:
    static constexpr int32_t kMaximalStageCount = 4;

    // Every stage bar runs from minimum to maximum; the first stage starts
    // at the initial position and shows the information content. An empty
    // caption becomes "Wait please...", also in the caller's string.
    MProgressWindow(const MContent& info, MControl* parent, bool withCancel, int32_t stageCount, MString& caption,
                    double minimum, double maximum, double initial);
    ~MProgressWindow() override;

    // Throws once cancelled; clamps the value into the stage's range, puts
    // the later stages back to their minimum, and a stage set to its
    // minimum restarts the clock. A stage outside 0..3 throws.
    void SetProgress(int32_t stage, double value);
    // The stage's position plus the step.
    void AddProgress(int32_t stage, double step);
    // Throws "Processing has been cancelled." when cancelled and cancellable.
    void CheckCancelled();
    // Shows the first count stages (1 to 4).
    void SetStageCount(int32_t count);
    int32_t GetStageCount() const { return fStageCount; }
    // Timing starts now, from the outer bar's present fraction.
    void StartTiming();
    // The bars show their positions with the inner stages folded in.
    void UpdateBars();
    // The statistics text; also the 1000 ms timer's tick.
    virtual void UpdateStatistics();
    // "Cancel": asks first; a "Yes" marks the operation cancelled.
    void ConfirmCancel();
    // The stage's information text, painted at once; the queued input is
    // delivered. Throws when cancelled, before anything changes.
    void SetStepText(const MContent& text, int32_t stage);
    void SetCustomStatistics(const MString& text) { fCustomStatistics = text; }
    // Shares the cancel flag of another window (or an operation's own).
    void SetCancelFlag(bool* flag) { fCancelFlag = flag ? flag : &fCancelled; }
    void SetCancellable(bool on) { fCancellable = on; }
    void SetStatisticsEnabled(bool on) { fStatisticsEnabled = on; }

    double GetProgress(int32_t stage) const;
    bool IsCancelled() const { return *fCancelFlag; }
    double GetStartFraction() const { return fStartFraction; }
    MProgressBar* GetStageBar(int32_t stage) const;
    MStatic* GetStageInfo(int32_t stage) const;
    MButton* GetCancelButton() const { return fCancelButton; }
    MStatic* GetStatisticsText() const { return fStatisticsText; }
    MStatic* GetCustomStatisticsText() const { return fCustomStatisticsText; }

    void UpdatePlacement() override;
    void OnTimer() override { UpdateStatistics(); }
    // Closing the window asks to cancel the operation; the window stays.
    bool QueryClose() override;

private:
    // Sets the bars from the stage positions; the outer bar's fraction.
    double FoldStages();
    int32_t CheckedStage(int32_t stage) const;

    // The range of every stage bar.
    double fMinimum, fMaximum;
    MProgressBar* fStageBars[kMaximalStageCount] = {};
    MStatic* fStageInfos[kMaximalStageCount] = {};
    MButton* fCancelButton = nullptr;
    MContainer* fStatisticsContainer = nullptr;
    MStatic* fStatisticsText = nullptr;
    MStatic* fCustomStatisticsText = nullptr;
    int32_t fStageCount = 1;
    int64_t fStartTime = 0;
    double fStartFraction = 0;
    double fStageScale[kMaximalStageCount] = {1.0, 1.0, 1.0, 1.0};
    double fStagePosition[kMaximalStageCount] = {};
    bool fCancelled = false;
    bool* fCancelFlag = &fCancelled;
    MString fCustomStatistics;
    int64_t fLastPaintTime = 0;
    bool fCancellable = true;
    bool fStatisticsEnabled = true;
};
