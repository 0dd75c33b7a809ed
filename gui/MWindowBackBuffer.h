#pragma once
// The software back buffer of a window, shared by the window systems: its
// pixels and the one drawer that paints into them (one per window and
// style, so painting allocates nothing per control).

#include <memory>

#include "graphics/MBitmap.h"

class MControl;
class MDrawer;
class MDrawerToMBitmap;
class MStyle;
template <class Base>
class MDrawerUsingStyle;

class MWindowBackBuffer {
public:
    MWindowBackBuffer();
    ~MWindowBackBuffer();
    // The drawer over the buffer at the window's current size (resized
    // first when it changed), clipped to all of it.
    MDrawer* GetDrawer(MControl* window);
    MBitmap& GetBitmap() { return fBitmap; }
    // The pixels with opaque alpha, as a screen shows them.
    void CopyOpaque(MBitmap& bitmap) const;

private:
    MBitmap fBitmap;
    std::unique_ptr<MDrawerUsingStyle<MDrawerToMBitmap>> fDrawer;
    MStyle* fDrawerStyle = nullptr;
};
