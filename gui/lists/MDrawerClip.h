#pragma once
// The clip step of every painter that clips: narrows the drawer's clip to a
// rectangle (within the clip it had, or alone) and puts the old clip back
// when it goes, also when a draw throws.

#include "core/MGeometry.h"
#include "graphics/MDrawer.h"

class MDrawerClip {
public:
    explicit MDrawerClip(MDrawer& drawer) : fDrawer(drawer), fSaved(drawer.GetClipRect()) {}
    ~MDrawerClip()
    {
        if (fSet)
            fDrawer.SetClipRect(fSaved);
    }
    MDrawerClip(const MDrawerClip&) = delete;
    MDrawerClip& operator=(const MDrawerClip&) = delete;

    // With intersect the rectangle is first narrowed to the saved clip. An
    // empty result sets the empty flag and leaves the drawer's clip alone;
    // true when the clip was set.
    bool Intersect(const MRectT<int>& rect, bool intersect)
    {
        MRectT<int> wanted = rect;
        if (intersect) {
            wanted.x1 = wanted.x1 > fSaved.x1 ? wanted.x1 : fSaved.x1;
            wanted.y1 = wanted.y1 > fSaved.y1 ? wanted.y1 : fSaved.y1;
            wanted.x2 = wanted.x2 < fSaved.x2 ? wanted.x2 : fSaved.x2;
            wanted.y2 = wanted.y2 < fSaved.y2 ? wanted.y2 : fSaved.y2;
        }
        fEmpty = wanted.x2 < wanted.x1 || wanted.y2 < wanted.y1;
        if (fEmpty)
            return false;
        fSet = true;
        fDrawer.SetClipRect(wanted);
        return true;
    }
    bool IsEmpty() const { return fEmpty; }
    bool IsSet() const { return fSet; }
    const MRectT<int>& GetSaved() const { return fSaved; }

private:
    MDrawer& fDrawer;
    MRectT<int> fSaved;
    bool fEmpty = false;
    bool fSet = false;
};

// Sets the drawer's state bits for a scope and puts the old ones back.
class MDrawerStateScope {
public:
    MDrawerStateScope(MDrawer& drawer, uint8_t state) : fDrawer(drawer), fSaved(drawer.GetState())
    {
        drawer.SetState(state);
    }
    ~MDrawerStateScope() { fDrawer.SetState(fSaved); }
    MDrawerStateScope(const MDrawerStateScope&) = delete;
    MDrawerStateScope& operator=(const MDrawerStateScope&) = delete;

private:
    MDrawer& fDrawer;
    uint8_t fSaved;
};
