#pragma once
// A drawer for measuring a control's contents outside a paint pass: the one
// its window's renderer makes, or else a drawer on the control's style;
// given back when the scope ends.

#include <memory>

#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"

class MMeasuringDrawer {
public:
    explicit MMeasuringDrawer(MControl* control) : fControl(control), fRenderer(control->GetRenderer())
    {
        if (fRenderer)
            fDrawer = fRenderer->CreateDrawer(control);
        if (!fDrawer) {
            fRenderer = nullptr;
            fOwn = std::make_unique<MDrawerUsingStyle<MDrawer>>(control, control->GetStyle());
            fDrawer = fOwn.get();
        }
    }
    ~MMeasuringDrawer()
    {
        if (fRenderer)
            fRenderer->ReleaseDrawer(fControl, fDrawer);
    }
    MMeasuringDrawer(const MMeasuringDrawer&) = delete;
    MMeasuringDrawer& operator=(const MMeasuringDrawer&) = delete;

    MDrawer& operator*() const { return *fDrawer; }
    MDrawer* operator->() const { return fDrawer; }

private:
    MControl* fControl;
    MRenderer* fRenderer;
    MDrawer* fDrawer = nullptr;
    std::unique_ptr<MDrawer> fOwn;
};
