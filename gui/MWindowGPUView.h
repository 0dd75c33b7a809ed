#pragma once
// The GPU side of a window's view: a context of the window's size with the
// drawer the window paints through. A window system makes one per window when
// the GPU level is not 0 and a maker is installed (the OpenGL one lives in
// gui/opengl, apart from the GUI core).

#include <memory>

#include "core/MGeometry.h"

class MBitmap;
class MControl;
class MDrawer;
class MWindowSystem;

class MWindowGPUView {
public:
    virtual ~MWindowGPUView() = default;
    virtual MDrawer* GetDrawer() = 0;
    // One frame of the window's size: the paint dispatch runs between them.
    virtual void BeginFrame(MVector2DT<int> size) = 0;
    virtual void EndFrame() = 0;
    // The last frame's pixels; false when the context cannot be read.
    virtual bool ReadFrame(MBitmap& bitmap) = 0;
};

// Makes the GPU view of a window and installs its renderer on the window, or
// answers null when the platform offers no context (the window then paints in
// software, silently). Throws MException when the set-up fails: the window
// system then falls back to software painting for the rest of the process.
using MWindowGPUViewMaker = std::unique_ptr<MWindowGPUView> (*)(MControl* window);

// The GPU view a window system gives a new window: none while the GPU level
// is 0 or no maker is installed. A failed set-up is the GPU fallback:
// software painting for this window and every later one, told once through
// the system's native message box.
std::unique_ptr<MWindowGPUView> MCreateWindowGPUView(MWindowGPUViewMaker maker, MControl* window,
                                                     MWindowSystem& system);
