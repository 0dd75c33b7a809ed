/*
 * Builds and drives a progress window whose per-step bars, labels and value copies live in fSteps.
 * An operation on the GUI thread reports through SetProgress, AddProgress and SetStepText; each
 * first calls CheckCancelled. Cancel, reached from the button or from QueryClose, only sets
 * fCancelled, which the next report turns into an exception. Bar changes are made under the
 * window's write lock.
 */
#include "gui/MProgressWindow.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "values/MGUIEnumerations.h"

namespace {

// A new value that differs from the stored one by no more than this leaves the bar untouched.
constexpr double kProgressRepaintThreshold = 1e-20;

// The Cancel button tells its window at the click itself: the operation
// that runs on the GUI thread sees it at its next report, before any posted
// event could run.
class MProgressCancelButton : public MButton {
public:
    MProgressCancelButton(MProgressWindow* window) : MButton(window, "cancel", MButton::kCancel), fWindow(window)
    {
        SetModalValue(MModalValue::None);
    }
    void Click(int32_t x, int32_t y) override
    {
        // The flag is set before the base click runs, so the next report already sees it.
        fWindow->Cancel();
        MButton::Click(x, y);
    }

private:
    MProgressWindow* fWindow;
};

}  // namespace

// The range is put in order and the initial value is clamped into it: start 10, end 0, initial 15
// gives 0..10 starting at 10.
MProgressWindow::MProgressWindow(const MContent& caption, MControl* owner, bool cancellable, int32_t stepCount,
                                 const MString& infoText, double start, double end, double initialValue)
    : MWindow(owner, "progresswindow", caption.GetText(), 1), fStart(std::min(start, end)),
      fEnd(std::max(start, end)), fInitial(std::clamp(initialValue, std::min(start, end), std::max(start, end))),
      fCancellable(cancellable)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetCaptionContent(caption);
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::CloseOnEscape);
    SetFlag(MControlFlag::MoveToScreenCenter);

    MLayoutBottom* bottom = new MLayoutBottom(this);
    MLayoutTop* top = new MLayoutTop(this);
    // A negative step count gives a window with no steps.
    fSteps.resize(static_cast<size_t>(std::max(stepCount, 0)));
    for (Step& step : fSteps) {
        step.label = new MStatic(this, MString(), MContent::FromText(MString()), true);
        step.bar = new MProgressBar(this, MString(), fStart, fEnd);
        step.bar->SetValue(fInitial);
        step.value = fInitial;
        top->AddControl(step.label);
        top->AddControl(step.bar);
    }
    const MString info =
        infoText.IsEmpty() ? MTranslate(MGetTranslationDictionary(), "Wait please...", MString()) : infoText;
    fInfo = new MStatic(this, "info", MContent::FromText(info), true);
    top->AddControl(fInfo);
    fCancelButton = new MProgressCancelButton(this);
    bottom->AddControl(fCancelButton);
    // The button still exists and GetCancelButton returns it; it is only hidden.
    if (!fCancellable)
        fCancelButton->SetVisible(false);
}

void MProgressWindow::Cancel()
{
    if (fCancellable)
        fCancelled = true;
}

bool MProgressWindow::QueryClose()
{
    Cancel();
    // False keeps the window open; the operation ends it after seeing the cancel.
    return false;
}

void MProgressWindow::CheckCancelled()
{
    // Both flags are checked, although Cancel already sets fCancelled only when cancelling is
    // allowed.
    if (fCancelled && fCancellable)
        MThrow("Processing has been cancelled.");
}

MProgressWindow::Step& MProgressWindow::StepAt(int32_t step)
{
    MCheckIndex(step, GetStepCount());
    return fSteps[static_cast<size_t>(step)];
}

void MProgressWindow::SetProgress(int32_t step, double value)
{
    // A cancelled operation throws before any bar changes.
    CheckCancelled();
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    Step& current = StepAt(step);
    value = std::clamp(value, fStart, fEnd);
    if (std::fabs(value - current.value) > kProgressRepaintThreshold) {
        current.value = value;
        current.bar->SetValue(value);
    }
    // Reporting step 0 of three sends steps 1 and 2 back to the start; steps already there are not
    // set again.
    for (size_t later = static_cast<size_t>(step) + 1; later < fSteps.size(); ++later) {
        if (fSteps[later].value != fStart) {
            fSteps[later].value = fStart;
            fSteps[later].bar->SetValue(fStart);
        }
    }
}

void MProgressWindow::AddProgress(int32_t step, double amount)
{
    CheckCancelled();
    // The amount adds to the stored, already clamped value: in 0..10, 9 plus 5 becomes 10.
    SetProgress(step, GetProgress(step) + amount);
}

double MProgressWindow::GetProgress(int32_t step) const
{
    // StepAt is non-const only to return a reference; nothing is changed here.
    return const_cast<MProgressWindow*>(this)->StepAt(step).value;
}

MStatic* MProgressWindow::GetStepLabel(int32_t step) const
{
    return const_cast<MProgressWindow*>(this)->StepAt(step).label;
}

MProgressBar* MProgressWindow::GetStepBar(int32_t step) const
{
    return const_cast<MProgressWindow*>(this)->StepAt(step).bar;
}

void MProgressWindow::SetStepText(const MContent& text, int32_t step)
{
    CheckCancelled();
    MStatic* label = StepAt(step).label;
    label->SetContent(text);
    // Repaints the label at once, then runs the window's queued messages, so a Cancel click can
    // register.
    label->PaintNow();
    FlushMessagesOfThisWindow();
}
