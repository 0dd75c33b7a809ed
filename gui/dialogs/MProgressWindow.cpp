/*
 * Implements the progress window. The constructor builds a title band, the stage texts and bars,
 * the statistics row and a Cancel button, then starts timing. An operation reports through
 * SetProgress or AddProgress, which clamp the value, reset the later stages and call UpdateBars.
 * UpdateBars folds the inner stages into the outer bars with FoldStages, refreshes the time
 * statistics and, at most every 100 ms, repaints and delivers queued input. A confirmed cancel
 * sets the possibly shared flag, which CheckCancelled turns into an exception at the next report;
 * the timer started in UpdatePlacement refreshes the statistics once a second.
 */
#include "gui/dialogs/MProgressWindow.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "gui/MContentDrawing.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDialogSupport.h"
#include "platform/carbon/EventLoop.h"
#include "values/MGUIEnumerations.h"

namespace {

// Positions closer than this count as unchanged in SetProgress; it is also the tolerance for a
// start fraction of 1 in UpdateStatistics.
constexpr double kProgressUnchanged = 1e-20;
// Below this progress fraction no estimate is made, which keeps elapsed / p from growing huge near
// zero.
constexpr double kProgressStarted = 1e-8;
constexpr int64_t kProgressRepaintMilliseconds = 100;
constexpr int32_t kProgressStatisticsPeriod = 1000;
constexpr int32_t kProgressBorder = 8;
constexpr int32_t kProgressNoticeBitmap = 2;
constexpr int32_t kProgressTitleFont = 6; // MStdFont "large3"
constexpr uint8_t kProgressStatisticsFormat = 8; // lines as given, vertically centred
// A width no line reaches, so the measured statistics height counts only explicit line breaks and
// never wrapping.
constexpr int32_t kProgressUnboundedWidth = 1 << 20;

// The event clock runs in seconds. The statistics use whole seconds, and the repaint throttle uses
// milliseconds.
int64_t ProgressNowSeconds() { return static_cast<int64_t>(GetCurrentEventTime()); }
int64_t ProgressNowMilliseconds() { return static_cast<int64_t>(GetCurrentEventTime() * 1000.0); }

// "Cancel" asks at the click itself: the operation runs on the GUI thread
// and would see a posted click only after it ended.
class MProgressCancelButton : public MButton {
public:
    MProgressCancelButton(MProgressWindow* window)
        : MButton(window, "cancel", MDialogTextWithIcon("Cancel", "cancel")), fProgressWindow(window)
    {
        MDialogSetMinimalClientHeight(this, 24);
    }
    // The base click runs first. ConfirmCancel then asks its question modally, inside this call.
    void Click(int32_t x, int32_t y) override
    {
        MButton::Click(x, y);
        fProgressWindow->ConfirmCancel();
    }

private:
    MProgressWindow* fProgressWindow;
};

// The statistics: lines of their own, each as high as the text needs.
class MProgressStatisticsText : public MStatic {
public:
    explicit MProgressStatisticsText(MControl* parent) : MStatic(parent, "Statistics", MContent::FromText(MString())) {}
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        MStatic::GetMinimalContentSize(width, height);
        const MContent content = GetContent();
        MMeasuringDrawer drawer(this);
        // Measured at an unbounded width, so each of the three lines counts once and the control
        // is never shorter than its text.
        height = std::max(height, GetContentHeight(content, *drawer, kProgressUnboundedWidth, nullptr));
    }
};

}  // namespace

MProgressWindow::MProgressWindow(const MContent& info, MControl* parent, bool withCancel, int32_t stageCount,
                                 MString& caption, double minimum, double maximum, double initial)
    : MControl(nullptr, MString()), fMinimum(minimum), fMaximum(maximum)
{
    if (caption.IsEmpty())
        caption = MDialogText("Wait please...");
    InitAsWindow(parent, caption, 1, {0, 0}, {1, 1}, false);
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        SetFlag(MControlFlag::AutoSaveState, false);
        SetFlag(MControlFlag::AutoDetectMinimalSize);
        SetFlag(MControlFlag::MoveToScreenCenter);
        SetCaptionType(MCaptionType::None);

        MStatic* title = new MPanelGradientBlack(this, "gradient", MContent(caption), false);
        title->SetFont(kProgressTitleFont);
        (new MLayoutTop(this))->AddControl(title);
        (new MLayoutOccupyBorder(this))->SetBands(kProgressBorder, kProgressBorder, kProgressBorder, kProgressBorder);

        fCancelButton = new MProgressCancelButton(this);
        fCancelButton->SetVisible(withCancel);
        (new MLayoutBottom(this))->AddControl(fCancelButton);

        fStatisticsContainer = new MContainer(this, "StatisticsContainer");
        (new MLayoutBottom(this))->AddControl(fStatisticsContainer);
        (new MLayoutLeft(fStatisticsContainer))
            ->AddControl(new MStatic(fStatisticsContainer, "image", MDialogBitmapContent(kProgressNoticeBitmap)));
        MLayoutHorizontal* statistics = new MLayoutHorizontal(fStatisticsContainer);
        fStatisticsText = new MProgressStatisticsText(fStatisticsContainer);
        fStatisticsText->SetMinimalClientSize({250, fStatisticsText->GetMinimalClientSize().y});
        statistics->AddControl(fStatisticsText);
        fCustomStatisticsText = new MStatic(fStatisticsContainer, "CustomStatistics", MContent::FromText(MString()));
        statistics->AddControl(fCustomStatisticsText);

        MLayoutVertical* stages = new MLayoutVertical(this);
        // All four stages are built now and hidden later by SetStageCount, so changing the count
        // never creates controls.
        for (int32_t k = 0; k < kMaximalStageCount; ++k) {
            // Only the first stage takes the initial position, clamped into minimum..maximum; with
            // 0..100, an initial 150 starts at 100.
            fStagePosition[k] = k == 0 ? std::max(fMinimum, std::min(fMaximum, initial)) : fMinimum;
            fStageInfos[k] = new MStatic(this, "info", k == 0 ? info : MContent::FromText(MString()), true);
            fStageInfos[k]->SetLayoutRatio({100, 100});
            fStageInfos[k]->SetLayoutBorder({10, 10});
            fStageInfos[k]->SetMinimalClientSize({fStageInfos[k]->GetMinimalClientSize().x, 40});
            stages->AddControl(fStageInfos[k]);
            fStageBars[k] = new MProgressBar(this, "progress", minimum, maximum);
            fStageBars[k]->SetValue(fStagePosition[k]);
            fStageBars[k]->SetLayoutBorder({3, 3});
            stages->AddControl(fStageBars[k]);
        }
    }
    // Called after the lock scope ends, because SetStageCount takes the write lock itself and
    // recomputes the size.
    SetStageCount(stageCount);
    fCancellable = true;
    fStatisticsEnabled = true;
    fStatisticsContainer->SetVisible(true);
    // Runs after the bars got their values, so the start fraction is that of the initial position.
    StartTiming();
    // The statistics' lines are there when the window is first laid out, so
    // that it makes room for all of them.
    UpdateStatistics();
}

// The timer is stopped before the members that OnTimer reads are destroyed.
MProgressWindow::~MProgressWindow() { Stop(); }

int32_t MProgressWindow::CheckedStage(int32_t stage) const
{
    MCheckIndex(stage, kMaximalStageCount);
    return stage;
}

void MProgressWindow::CheckCancelled()
{
    // The flag may belong to another window or to the operation (SetCancelFlag). While
    // fCancellable is false, a set flag is ignored.
    if (*fCancelFlag && fCancellable)
        MThrow("Processing has been cancelled.");
}

void MProgressWindow::SetStageCount(int32_t count)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fStageCount = std::clamp(count, 1, kMaximalStageCount);
    for (int32_t k = 0; k < kMaximalStageCount; ++k) {
        fStageInfos[k]->SetVisible(k < fStageCount);
        fStageBars[k]->SetVisible(k < fStageCount);
    }
    RecomputeSize();
}

void MProgressWindow::StartTiming()
{
    if (!fStatisticsEnabled)
        return;
    fStartTime = ProgressNowSeconds();
    // The estimate counts from where the clock restarted, not from 0.
    fStartFraction = fStageBars[0]->GetNormalized();
}

void MProgressWindow::SetProgress(int32_t stage, double value)
{
    CheckCancelled();
    CheckedStage(stage);
    value = std::max(fMinimum, std::min(fMaximum, value));
    // Reaching the minimum marks a new pass, which restarts the clock.
    const bool restart = value == fMinimum;
    // An unchanged position returns without repainting; only a value at the minimum still resets
    // the clock.
    if (std::fabs(value - fStagePosition[stage]) < kProgressUnchanged) {
        if (restart)
            StartTiming();
        return;
    }
    fStagePosition[stage] = value;
    // The inner stages start again from their minimum whenever an outer stage moves.
    for (int32_t later = stage + 1; later < fStageCount; ++later)
        fStagePosition[later] = fMinimum;
    // Folding first puts the new positions into the bars, so StartTiming reads the outer bar's
    // fraction after the restart.
    if (restart) {
        FoldStages();
        StartTiming();
    }
    UpdateBars();
}

void MProgressWindow::AddProgress(int32_t stage, double step)
{
    CheckCancelled();
    // Cancellation is checked first, then the index, before the array is read.
    SetProgress(stage, fStagePosition[CheckedStage(stage)] + step);
}

double MProgressWindow::GetProgress(int32_t stage) const { return fStagePosition[CheckedStage(stage)]; }

MProgressBar* MProgressWindow::GetStageBar(int32_t stage) const { return fStageBars[CheckedStage(stage)]; }

MStatic* MProgressWindow::GetStageInfo(int32_t stage) const { return fStageInfos[CheckedStage(stage)]; }

double MProgressWindow::FoldStages()
{
    double v = 0;
    // Works from the innermost shown stage outward: the inner bar's fraction, times its scale, is
    // added to the outer stage's position. With a 0..100 range, stage 0 at 30 and stage 1 at 50,
    // stage 1 shows 50 (fraction 0.5). Stage 0 then shows 30.5, and the result is 0.305.
    for (int32_t k = fStageCount - 1; k >= 0; --k) {
        v = v * fStageScale[k] + fStagePosition[k];
        fStageBars[k]->SetValue(v);
        v = fStageBars[k]->GetNormalized();
    }
    return v;
}

void MProgressWindow::UpdateBars()
{
    CheckCancelled();
    FoldStages();
    UpdateStatistics();
    const int64_t now = ProgressNowMilliseconds();
    // The second test also repaints when the clock went back by 100 ms or more, so a clock reset
    // cannot stall repainting.
    if (now - fLastPaintTime >= kProgressRepaintMilliseconds || fLastPaintTime - now >= kProgressRepaintMilliseconds) {
        fLastPaintTime = now;
        PaintNow();
        // Input is delivered only while Cancel is shown, so its click is seen while the operation
        // is still running.
        if (fCancelButton->IsVisible())
            FlushMessagesOfThisWindow();
    }
}

void MProgressWindow::UpdateStatistics()
{
    if (!fStatisticsEnabled)
        return;
    double p = fStageBars[0]->GetNormalized();
    // Progress counts from where timing started: with a start fraction of 0.2 and the bar at 0.6,
    // p = 0.4 / 0.8 = 0.5. A start fraction of 1 would divide by zero, so p is left as the raw
    // fraction then.
    if (std::fabs(fStartFraction - 1.0) > kProgressUnchanged)
        p = std::clamp((p - fStartFraction) / (1.0 - fStartFraction), 0.0, 1.0);
    const int64_t elapsed = ProgressNowSeconds() - fStartTime;
    MString estimated, remaining;
    if (p > kProgressStarted) {
        // The total is elapsed time divided by progress: 30 s elapsed at p = 0.5 gives 60 s
        // estimated and 30 s remaining. Before any progress, both fields stay empty.
        const int64_t total = static_cast<int64_t>(static_cast<double>(elapsed) / p);
        estimated = FormatDuration(total);
        remaining = FormatDuration(total - elapsed);
    }
    MContent statistics = MContent::FromText(MStringFormatter::Format(
        MDialogText("Elapsed: {0}\nEstimated: {1}\nRemaining: {2}"), FormatDuration(elapsed), estimated, remaining));
    // Three lines: a single-line text would end at the first.
    statistics.SetTextLayoutFlags(kProgressStatisticsFormat);
    fStatisticsText->SetContent(statistics);
    // An empty custom text leaves the last one on display.
    if (!fCustomStatistics.IsEmpty())
        fCustomStatisticsText->SetContent(MContent::FromText(fCustomStatistics));
}

void MProgressWindow::UpdatePlacement()
{
    MControl::UpdatePlacement();
    // Each placement (re)starts the timer, with a 1000 ms period while statistics are on and 0
    // otherwise.
    Start(fStatisticsEnabled ? kProgressStatisticsPeriod : 0);
    // A placement pass never throws the cancel exception nor repaints: the
    // bars and the text only.
    FoldStages();
    UpdateStatistics();
}

void MProgressWindow::ConfirmCancel()
{
    // Only a Yes answer sets the flag; the operation notices it at its next CheckCancelled.
    if (AskQuestion(MContent::FromText(MDialogText("Are you sure you want to cancel the operation?")), this, true))
        *fCancelFlag = true;
}

bool MProgressWindow::QueryClose()
{
    if (fCancelButton->IsVisible())
        ConfirmCancel();
    // Always false, so a close request never closes the window; without a visible Cancel, the
    // request is simply ignored.
    return false;
}

void MProgressWindow::SetStepText(const MContent& text, int32_t stage)
{
    CheckCancelled();
    MStatic* info = fStageInfos[CheckedStage(stage)];
    info->SetContent(text);
    // Painted, with input delivered, at once, regardless of the 100 ms throttle in UpdateBars.
    info->PaintNow();
    FlushMessagesOfThisWindow();
}
