#pragma once
// A window's paint target. The bitmap renderer keeps one cached bitmap per
// control and copies what changed to the window's surface (CPU drawing); the
// window renderer paints every control straight into the window's drawer,
// the OpenGL drawer of the view (GPU drawing). Everything here runs on the
// GUI thread; AddDirtyRect under the invalidation lock.

#include <cstdint>
#include <vector>

#include "core/MGeometry.h"

class MBitmap;
class MControl;
class MDrawer;

class MRenderer {
public:
    virtual ~MRenderer() = default;
    virtual void SetWindow(MControl* window) { fWindow = window; }
    virtual void OnControlPlaced(MControl*) {}
    // Records a dirty rectangle in control coordinates; false when it added
    // nothing.
    virtual bool AddDirtyRect(MControl* control, const MRectT<int>& rect) = 0;
    virtual void PaintControl(MControl* control, const MRectT<int>& rect) = 0;
    // A drawer for measuring outside a paint pass; given back to ReleaseDrawer.
    virtual MDrawer* CreateDrawer(MControl* control) = 0;
    virtual void ReleaseDrawer(MControl* control, MDrawer* drawer);
    // Whether CreateDrawer gives the style's software drawer and
    // ReleaseDrawer only deletes it: the measuring then makes one in place.
    virtual bool MeasuresWithStyleDrawer() const { return false; }
    virtual void OnControlHidden(MControl*) {}
    virtual void OnControlReleased(MControl*) {}

    MControl* GetWindow() const { return fWindow; }

protected:
    MControl* fWindow = nullptr;
};

class MRenderer_MBitmap : public MRenderer {
public:
    // The attachment tag of a control's cached bitmap: "MBCP" read little-endian.
    static constexpr uint32_t kBitmapTag = 'M' | ('B' << 8) | ('C' << 16) | (uint32_t('P') << 24);

    bool AddDirtyRect(MControl* control, const MRectT<int>& rect) override;
    void PaintControl(MControl* control, const MRectT<int>& rect) override;
    MDrawer* CreateDrawer(MControl* control) override;
    // A class that draws through another drawer says false again.
    bool MeasuresWithStyleDrawer() const override { return true; }
    void OnControlHidden(MControl* control) override { OnControlReleased(control); }
    void OnControlReleased(MControl* control) override;
    void EnsureControlBitmap(MControl* control);

    // A root that is no window is cleared to black before it paints.
    bool fClearRoots = true;
    // The parts of a control that its shown children copy over in the same
    // pass are not copied to the window first; off, every painted area is.
    bool fSkipCoveredAreas = true;

private:
    void CopyToWindow(MControl* control, MDrawer* target, const MBitmap& bitmap, const MRectT<int>& area);

    // Scratch of CopyToWindow, kept between paints.
    std::vector<MRectT<int>> fCovers;
    std::vector<int> fCoverEdges;
    std::vector<MRectT<int>> fBandCovers;
};

class MRenderer_ToWindow : public MRenderer {
public:
    bool AddDirtyRect(MControl* control, const MRectT<int>& rect) override;
    void PaintControl(MControl* control, const MRectT<int>& rect) override;
    MDrawer* CreateDrawer(MControl* control) override;

    // Every dirty area is repainted from the window down: controls share one surface.
    bool fMarkWindow = true;
};
