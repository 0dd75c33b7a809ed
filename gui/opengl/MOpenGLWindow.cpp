#include "gui/opengl/MOpenGLWindow.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>

#include "graphics/opengl/MDrawerOpenGL.h"
#include "graphics/opengl/MOpenGLTexture.h"
#include "gui/MControl.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"

namespace {

std::atomic<int32_t> gReportedTextureLimit{0};

// "Basic GPU acceleration": no frame buffer, whole repaints.
constexpr int32_t kBasicGPUMode = 2;
// A frame buffer is made only where textures may exceed 4096 pixels.
constexpr int32_t kSmallestFramebufferTextureLimit = 4097;

void AttachOpenGLWindow(MDrawerOpenGL* drawer, MControl* window)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (const int32_t cap = gReportedTextureLimit.load(); cap > 0)
        largest = std::min<GLint>(largest, cap);
    MOpenGLTexture::SetMaxTextureSize(largest);
    if (largest <= 2048)
        MOpenGLTexture::SetAnySizeTextures(false);
    // GLEW built for GLX answers "no GLX display" under EGL after it has
    // loaded the GL's entry points: that counts as success.
    glewExperimental = GL_TRUE;
    const GLenum loaded = glewInit();
    if (loaded != GLEW_OK && loaded != GLEW_ERROR_NO_GLX_DISPLAY)
        return; // drawing goes on without a frame buffer, full repaint not set
    glGetError(); // glewInit may leave GL_INVALID_ENUM behind
    window->SetFullRepaint(true);
    MWindows* windows = MWindows::Get();
    const int32_t mode = windows ? windows->GetGPUMode() : 1;
    if (GLEW_ARB_framebuffer_object && largest >= kSmallestFramebufferTextureLimit && mode != kBasicGPUMode &&
        drawer->CreateFramebuffer(window->GetCurrentSize()))
        window->SetFullRepaint(false);
    glGetError();
}

}  // namespace

void MSetReportedTextureLimitForTesting(int32_t limit) noexcept { gReportedTextureLimit = limit; }

void MUseOpenGLRenderer(MControl* window, MDrawerOpenGL* drawer)
{
    window->SetRenderer(new MRenderer_ToWindow);
    AttachOpenGLWindow(drawer, window);
}
