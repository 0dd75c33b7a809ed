#pragma once
// A window's paint target. The bitmap renderer keeps one cached bitmap per
// control and copies what changed to the window's surface (CPU drawing); the
// window's own bitmap is that surface where it is a bitmap of its size, and
// a leaf wholly shown there paints straight into it at its place; the
// window renderer paints every control straight into the window's drawer,
// the OpenGL drawer of the view (GPU drawing). Everything here runs on the
// GUI thread; AddDirtyRect under the invalidation lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MGeometry.h"

class MBitmap;
class MControl;
class MDrawer;
class MDrawerToMBitmap;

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
    // Around one paint walk of the window.
    virtual void BeginPaintPass() {}
    virtual void EndPaintPass() {}

    MControl* GetWindow() const { return fWindow; }

protected:
    MControl* fWindow = nullptr;
};

class MRenderer_MBitmap : public MRenderer {
public:
    // The attachment tag of a control's cached bitmap: "MBCP" read little-endian.
    static constexpr uint32_t kBitmapTag = 'M' | ('B' << 8) | ('C' << 16) | (uint32_t('P') << 24);

    MRenderer_MBitmap();
    ~MRenderer_MBitmap() override;

    bool AddDirtyRect(MControl* control, const MRectT<int>& rect) override;
    void PaintControl(MControl* control, const MRectT<int>& rect) override;
    MDrawer* CreateDrawer(MControl* control) override;
    // A class that draws through another drawer says false again.
    bool MeasuresWithStyleDrawer() const override { return true; }
    void OnControlHidden(MControl* control) override { OnControlReleased(control); }
    void OnControlReleased(MControl* control) override;
    void BeginPaintPass() override;
    void EndPaintPass() override;
    void EnsureControlBitmap(MControl* control);

    // A root that is no window is cleared to black before it paints.
    bool fClearRoots = true;
    // The parts of a control that its shown children copy over in the same
    // pass are not copied to the window first; off, every painted area is.
    bool fSkipCoveredAreas = true;
    // The window paints straight into the window's back buffer, which then
    // is the window's bitmap; off, the window copies its own bitmap there.
    bool fShareSurface = true;
    // Where the window shares the surface, a leaf wholly shown in it paints
    // straight into the surface at its place, which then holds its bitmap's
    // pixels; off, every leaf paints its own bitmap and copies it there.
    bool fShareLeaves = true;

    // What a control painted in place holds as its bitmap.
    static MBitmap* InPlaceMarker();

private:
    void CopyToWindow(MControl* control, MDrawer* target, const MBitmap& bitmap, const MRectT<int>& area);
    // The window's back buffer when it serves as the window's own bitmap, so
    // the window paints straight into it and copies nothing; null otherwise.
    MBitmap* SharedSurface(MDrawer* target);
    bool ShareSurface(MControl* window, MDrawer* target);
    MDrawer* WindowDrawer(MControl* control);
    // The window's own pixels over area (window coordinates) for a child's
    // underlay: the surface while nothing but the window has painted there
    // in this pass, otherwise the window painted again into scratch.
    const MBitmap& WindowPixels(MDrawer* target, const MRectT<int>& area);
    void PaintRoot(MControl* root, MBitmap& into, const MRectT<int>& area);
    // The bitmap a control's underlay comes from and the control's place in
    // it; a former in-place leaf with children gets its own bitmap first.
    const MBitmap* Underlay(MControl* control, MDrawer* target, const MRectT<int>& area, MVector2DT<int>& offset);
    void PaintIntoOwn(MControl* control, MBitmap& bitmap, const MRectT<int>& area, MDrawer* target);
    // Paints a leaf straight into the shared surface; false where it needs
    // a bitmap of its own.
    bool PaintInPlace(MControl* control, const MRectT<int>& rect, MDrawer* target);
    void MarkWritten(const MRectT<int>& area);
    bool IsWritten(const MRectT<int>& area) const;

    // Scratch of CopyToWindow, kept between paints.
    std::vector<MRectT<int>> fCovers;
    std::vector<int> fCoverEdges;
    std::vector<MRectT<int>> fBandCovers;

    MBitmap* fSurface = nullptr;
    // The window's drawer, and it as a bitmap drawer, found once a pass.
    bool fInPass = false;
    bool fPassTargetKnown = false;
    MDrawer* fPassTarget = nullptr;
    MDrawer* fPassDrawer = nullptr;
    MDrawerToMBitmap* fPassBitmapDrawer = nullptr;
    MRectT<int> fRootPainted{0, 0, -1, -1}; // the window's paint into the surface in this pass
    std::unique_ptr<MBitmap> fRootScratch;
    // What others copied into the surface since, by tiles of 64 x 64.
    std::vector<std::vector<MRectT<int>>> fWrittenTiles;
    std::vector<int32_t> fUsedTiles;
    int32_t fTileColumns = 0;
};

class MRenderer_ToWindow : public MRenderer {
public:
    bool AddDirtyRect(MControl* control, const MRectT<int>& rect) override;
    void PaintControl(MControl* control, const MRectT<int>& rect) override;
    MDrawer* CreateDrawer(MControl* control) override;

    // Every dirty area is repainted from the window down: controls share one surface.
    bool fMarkWindow = true;
};
