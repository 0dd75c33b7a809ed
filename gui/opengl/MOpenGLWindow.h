#pragma once
// A window's switch to OpenGL drawing, with the window's context current:
// the window paints straight into the drawer, into an off-screen frame
// buffer (partial repaints) where the GL offers one of a useful size and
// the GPU mode is full acceleration, else repainting whole on every pass.

#include <cstdint>

class MControl;
class MDrawerOpenGL;

// Installs the window renderer, then attaches the drawer to the window.
void MUseOpenGLRenderer(MControl* window, MDrawerOpenGL* drawer);

// The largest texture the GL reports, capped by this (0: no cap), so that
// a test can stand for a GL of smaller limits.
void MSetReportedTextureLimitForTesting(int32_t limit) noexcept;
