#include "platform/opengl/OpenGLContext.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>

struct OpenGLContext::Handles {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

std::string EglFailure(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// The surfaceless display is the process's one display: initialised once and
// kept (eglTerminate would pull it from under other contexts).
EGLDisplay SurfacelessDisplay(std::string* error)
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
            failure = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            failure = "EGL has no eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
            failure = EglFailure("eglInitialize");
            return;
        }
        display = candidate;
    });
    if (display == EGL_NO_DISPLAY && error)
        *error = failure;
    return display;
}

EGLSurface CreateBuffer(EGLDisplay display, EGLConfig config, int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display, config, attributes);
}

// GLEW is built for GLX: under EGL its init reports that there is no GLX
// display, after it has loaded the entry points through the dispatch library.
// Either answer is taken when the functions the drawer calls are there.
bool LoadEntryPoints(std::string* error)
{
    static std::once_flag once;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
            failure = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
            return;
        }
        loaded = glGenFramebuffers && glDeleteFramebuffers && glBindFramebuffer && glFramebufferTexture2D &&
                 glCheckFramebufferStatus && glDrawBuffers;
        if (!loaded)
            failure = "the OpenGL frame-buffer entry points are missing";
    });
    if (!loaded && error)
        *error = failure;
    return loaded;
}

}  // namespace

std::unique_ptr<OpenGLContext> OpenGLContext::Create(int width, int height, std::string* error)
{
    if (width < 1 || height < 1) {
        if (error)
            *error = "an OpenGL buffer needs a width and height of at least 1";
        return nullptr;
    }
    std::unique_ptr<OpenGLContext> result(new OpenGLContext);
    result->fHandles = std::make_unique<Handles>();
    Handles& handles = *result->fHandles;
    handles.display = SurfacelessDisplay(error);
    if (handles.display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error)
            *error = EglFailure("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(handles.display, configAttributes, &handles.config, 1, &count) || count < 1) {
        if (error)
            *error = "EGL has no RGBA8 pbuffer configuration for desktop OpenGL";
        return nullptr;
    }
    handles.surface = CreateBuffer(handles.display, handles.config, width, height);
    if (handles.surface == EGL_NO_SURFACE) {
        if (error)
            *error = EglFailure("eglCreatePbufferSurface");
        return nullptr;
    }
    handles.context = eglCreateContext(handles.display, handles.config, EGL_NO_CONTEXT, nullptr);
    if (handles.context == EGL_NO_CONTEXT) {
        if (error)
            *error = EglFailure("eglCreateContext");
        return nullptr;
    }
    result->fWidth = width;
    result->fHeight = height;
    if (!result->MakeCurrent()) {
        if (error)
            *error = EglFailure("eglMakeCurrent");
        return nullptr;
    }
    if (!LoadEntryPoints(error))
        return nullptr;
    return result;
}

OpenGLContext::~OpenGLContext()
{
    if (!fHandles)
        return;
    Handles& handles = *fHandles;
    if (handles.context != EGL_NO_CONTEXT && eglGetCurrentContext() == handles.context)
        ClearCurrent();
    if (handles.context != EGL_NO_CONTEXT)
        eglDestroyContext(handles.display, handles.context);
    if (handles.surface != EGL_NO_SURFACE)
        eglDestroySurface(handles.display, handles.surface);
}

bool OpenGLContext::MakeCurrent()
{
    return eglMakeCurrent(fHandles->display, fHandles->surface, fHandles->surface, fHandles->context) == EGL_TRUE;
}

void OpenGLContext::ClearCurrent()
{
    if (EGLDisplay display = eglGetCurrentDisplay(); display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool OpenGLContext::SetSize(int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    if (width == fWidth && height == fHeight)
        return true;
    Handles& handles = *fHandles;
    const EGLSurface surface = CreateBuffer(handles.display, handles.config, width, height);
    if (surface == EGL_NO_SURFACE)
        return false;
    const bool current = eglGetCurrentContext() == handles.context;
    if (current && !eglMakeCurrent(handles.display, surface, surface, handles.context)) {
        eglDestroySurface(handles.display, surface);
        return false;
    }
    eglDestroySurface(handles.display, handles.surface);
    handles.surface = surface;
    fWidth = width;
    fHeight = height;
    return true;
}

void OpenGLContext::Flush()
{
    glFlush();
}

std::string OpenGLContext::GetRendererName()
{
    const GLubyte* text = glGetString(GL_RENDERER);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string OpenGLContext::GetVersionText()
{
    const GLubyte* text = glGetString(GL_VERSION);
    return text ? reinterpret_cast<const char*>(text) : "";
}
