#pragma once
// The reset button of a meter view, through what the meters give it: the
// view's own reset, whether it belongs to a meters collection, and the
// reset of every view of the plug-in.

class MControl;

class MMeterResetTarget {
public:
    virtual void ResetView() = 0;
    virtual bool HasMetersCollection() = 0;
    // Every meter view of the plug-in.
    virtual void RefreshMeterViews() = 0;

protected:
    ~MMeterResetTarget() = default;
};

// Ctrl held on a control of a top-level window, or a view outside any
// meters collection: only the view is reset; otherwise every view.
void OnMeterResetClick(MControl* clicked, MMeterResetTarget& view);
