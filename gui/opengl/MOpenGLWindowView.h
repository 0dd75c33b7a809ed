#pragma once
// The GPU view of a window over the process's one OpenGL context (EGL,
// surfaceless): the window system's maker of GPU views when the GPU level is
// not 0. Every view paints through the shared context, which takes each
// frame's size, so textures and programs are made once for all windows.

#include <memory>
#include <string>

#include "gui/MWindowGPUView.h"

class MWindowSystem;
class OpenGLContext;

// The view of a window with the OpenGL renderer installed on it; null when
// no context can be made (software painting, silently); MException when the
// context cannot be made current.
std::unique_ptr<MWindowGPUView> MMakeOpenGLWindowView(MControl* window);

// The shared context to paint through instead of one of our own (a caller
// that already holds one, such as a test harness); null: our own, made on
// first use. Not owned.
void MSetSharedOpenGLContext(OpenGLContext* context) noexcept;
// Releases the context made on first use (the windows module's end).
void MReleaseSharedOpenGLContext() noexcept;

// The view of a window of the X11 window system: a context of its own with
// an EGL window surface on the window's X11 window, each frame swapped onto
// it; every such context shares its objects with the others, so textures
// cached on images are made once for all windows. Null when the window has no X11 window or EGL gives no window surface
// (the window is then put in software, silently); MException when the
// context cannot be made current.
std::unique_ptr<MWindowGPUView> MMakeOpenGLX11WindowView(MControl* window);
// Why the last X11 view was not made (empty after one was).
std::string MGetOpenGLX11WindowViewFailure();

// Installs the OpenGL view maker that fits the window system (the X11
// window-surface one on the X11 system); other systems keep theirs. The
// window manager calls it on the system it makes; the GPU level still
// decides whether a window gets a view.
void MInstallOpenGLViewMaker(MWindowSystem& system) noexcept;
