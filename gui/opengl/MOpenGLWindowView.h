#pragma once
// The GPU view of a window over the process's one OpenGL context (EGL,
// surfaceless): the window system's maker of GPU views when the GPU level is
// not 0. Every view paints through the shared context, which takes each
// frame's size, so textures and programs are made once for all windows.

#include <memory>

#include "gui/MWindowGPUView.h"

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
