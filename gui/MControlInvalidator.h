#pragma once
// The one way other threads ask for a repaint: InvalidateAll only records
// the wish; the window tick's Process, on the GUI thread, turns it into an
// invalidation of the whole control, sized there. A control destroyed
// before its invalidator leaves the invalidator inactive.

#include "core/MEvent.h"
#include "core/MGeometry.h"
#include "core/MSynchronizer.h"

class MControl;

class MControlInvalidator : public MEventTarget {
public:
    explicit MControlInvalidator(MControl* control);
    ~MControlInvalidator() override;
    MControlInvalidator(const MControlInvalidator&) = delete;
    MControlInvalidator& operator=(const MControlInvalidator&) = delete;

    // Registers with the window manager on the first non-null control; null
    // makes the invalidator inactive.
    void SetControl(MControl* control);
    MControl* GetControl();
    // Any thread: the whole control is repainted at the next tick.
    void InvalidateAll();
    // GUI thread (the window tick).
    void Process();
    bool IsRegistered() const { return fRegistered; }

private:
    MLock fLock;
    bool fRegistered = false;
    MControl* fControl = nullptr; // guarded by fLock
    bool fWholeWanted = false;    // guarded by fLock
};
