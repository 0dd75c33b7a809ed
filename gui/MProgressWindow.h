#pragma once
// The progress window of long operations on the GUI thread: a label and a
// bar per step, an info line, and Cancel when the operation may be
// cancelled. The operation reports through the entry points below, which
// throw "Processing has been cancelled." once the user cancelled; setting a
// step's text also delivers the window's queued input, so the window stays
// responsive while the operation runs.

#include <cstdint>
#include <vector>

#include "gui/MWindow.h"
#include "values/MContent.h"

class MButton;
class MProgressBar;
class MStatic;

class MProgressWindow : public MWindow {
public:
    // Every step runs from start to end and begins at the initial value; an
    // empty info text shows "Wait please...".
    MProgressWindow(const MContent& caption, MControl* owner, bool cancellable, int32_t stepCount,
                    const MString& infoText, double start, double end, double initialValue);

    int32_t GetStepCount() const { return static_cast<int32_t>(fSteps.size()); }
    bool IsCancellable() const { return fCancellable; }
    bool IsCancelled() const { return fCancelled; }
    // The user's cancel (the Cancel button, Escape, the caption's close);
    // ignored when the window may not be cancelled.
    void Cancel();

    // Throws when the user cancelled and cancelling is allowed.
    void CheckCancelled();
    // The step's value, clamped to its range; the later steps go back to
    // their start.
    void SetProgress(int32_t step, double value);
    void AddProgress(int32_t step, double amount);
    // The step's label shows the text at once.
    void SetStepText(const MContent& text, int32_t step);
    double GetProgress(int32_t step) const;
    MStatic* GetStepLabel(int32_t step) const;
    MProgressBar* GetStepBar(int32_t step) const;
    MStatic* GetInfoLine() const { return fInfo; }
    MButton* GetCancelButton() const { return fCancelButton; }

    // Closing by Escape or the caption means cancelling; the window stays.
    bool QueryClose() override;
    int32_t GetResizeMode() override { return 1; }

private:
    struct Step {
        MStatic* label = nullptr;
        MProgressBar* bar = nullptr;
        double value = 0;
    };
    // Throws for a step outside the window's steps.
    Step& StepAt(int32_t step);

    std::vector<Step> fSteps;
    MStatic* fInfo = nullptr;
    MButton* fCancelButton = nullptr;
    double fStart, fEnd, fInitial;
    bool fCancellable;
    bool fCancelled = false;
};
