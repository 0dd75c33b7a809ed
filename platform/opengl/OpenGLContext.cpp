/*
 * Makes EGL-backed OpenGL contexts in two ways. Create uses the process-wide surfaceless display
 * with a pbuffer as its buffer. CreateOnX11Window uses a display per Xlib connection with a window
 * surface. Both end in Finish, which creates the context, makes it current on the calling thread
 * and loads GLEW's entry points once per process. Window contexts share objects through one shared
 * context kept in the X11Egl record under its mutex, and ReleaseX11Display ends that context and
 * its display. The destructor frees only its own context and surface, never a display.
 */
#include "platform/opengl/OpenGLContext.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

// The EGL handles of one context. The display is borrowed from the process-wide records above, so
// nothing here ever terminates it.
struct OpenGLContext::Handles {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool onWindow = false;  // a window surface: swapped, sized by its window
};

namespace {

// Reads and clears the calling thread's last EGL error, so it must be called right after the
// failing call. A code of 12288 prints as "0x3000".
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
    // The first caller runs the lambda, and every later caller gets the same display or the same
    // recorded failure, so a failed initialisation is never retried.
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
        // Client extensions are queried on EGL_NO_DISPLAY, before any display exists, so the
        // platform's absence is reported by name rather than by an EGL error.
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
        // Set only after eglInitialize succeeds, so every failure path leaves EGL_NO_DISPLAY.
        display = candidate;
    });
    // The caller's string is written only on failure.
    if (display == EGL_NO_DISPLAY && error)
        *error = failure;
    return display;
}

// EGL's display on the process's Xlib connection and the context every X11
// window's context shares its objects with, so that textures cached on
// images (and anything else made in one window) are valid in every other.
// Both are made on first use and kept while the connection lives: dropping
// the shared context while images still hold texture names would leave
// those names pointing at nothing. They end with the connection
// (ReleaseX11Display), and the driver's threads with them.
struct X11Egl {
    // Guards all three fields. CreateOnX11Window and ReleaseX11Display hold it for their whole
    // run.
    std::mutex lock;
    // The Xlib connection the display was made on, compared by pointer only.
    void* connection = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext shared = EGL_NO_CONTEXT;
};

X11Egl& TheX11Egl()
{
    // A function-local static: built on first use, with thread-safe initialisation by the
    // language.
    static X11Egl egl;
    return egl;
}

// With the lock held: EGL's display on the Xlib connection, initialised.
EGLDisplay X11PlatformDisplay(X11Egl& egl, void* xlibDisplay, std::string* error)
{
    // A display is reused only for the same connection pointer. For any other connection a new
    // display is made and recorded in its place.
    if (egl.display != EGL_NO_DISPLAY && egl.connection == xlibDisplay)
        return egl.display;
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_EXT_platform_x11")) {
        if (error)
            *error = "EGL offers no X11 platform (EGL_EXT_platform_x11)";
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        if (error)
            *error = "EGL has no eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_X11_EXT, xlibDisplay, nullptr);
    EGLint major = 0, minor = 0;
    if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
        if (error)
            *error = EglFailure("eglInitialize (X11)");
        return EGL_NO_DISPLAY;
    }
    egl.display = candidate;
    egl.connection = xlibDisplay;
    // Reset so that a shared context of an earlier display is never handed out for this one.
    egl.shared = EGL_NO_CONTEXT;
    return egl.display;
}

// Asks for one configuration, the first in EGL's own sort order. A successful call that matches
// nothing still fails through count >= 1.
bool ChooseRgba8Config(EGLDisplay display, EGLint surfaceBit, EGLConfig* config)
{
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceBit, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display, configAttributes, config, 1, &count) && count >= 1;
}

// An RGB8 window configuration of the window's visual: one of another
// visual (such as a 32-bit one with alpha) cannot draw into the window.
bool ChooseWindowConfig(EGLDisplay display, unsigned long visualId, EGLConfig* config)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    // At most 64 candidates are examined; configurations beyond them are never considered.
    EGLConfig candidates[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, candidates, 64, &count))
        return false;
    for (EGLint index = 0; index < count; ++index) {
        EGLint visual = 0;
        // The first candidate whose native visual id equals the window's wins. A candidate whose
        // attribute cannot be read is skipped.
        if (eglGetConfigAttrib(display, candidates[index], EGL_NATIVE_VISUAL_ID, &visual) &&
            static_cast<unsigned long>(visual) == visualId) {
            *config = candidates[index];
            return true;
        }
    }
    return false;
}

// With the lock held: the shared context of the display, made without a
// surface.
EGLContext X11ShareContext(X11Egl& egl, EGLConfig config, std::string* error)
{
    // Once made, the shared context is reused for every later window, whatever that window's
    // configuration.
    if (egl.shared != EGL_NO_CONTEXT)
        return egl.shared;
    // It is made with the first window's configuration and no share of its own, and is never made
    // current here.
    egl.shared = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, nullptr);
    // On failure egl.shared stays EGL_NO_CONTEXT, so the next window context tries again.
    if (egl.shared == EGL_NO_CONTEXT && error)
        *error = EglFailure("eglCreateContext (shared)");
    return egl.shared;
}

// A pbuffer of exactly width x height. EGL_NO_SURFACE on refusal, with the reason left in
// eglGetError for the caller.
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
    // Runs once per process, after Finish has made a context current, which glewInit needs in
    // order to query the driver. A failure is kept and never retried.
    static std::once_flag once;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        // Makes GLEW load every entry point it knows, not only those of the extensions the driver
        // lists.
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) {
            failure = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
            return;
        }
        // Loaded only when all six frame-buffer functions resolved to non-null pointers.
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

// Sizes below 1 are refused before EGL is touched. On every later failure the null return destroys
// result, whose destructor frees whatever handles were already made.
std::unique_ptr<OpenGLContext> OpenGLContext::Create(int width, int height, std::string* error)
{
    if (width < 1 || height < 1) {
        if (error)
            *error = "an OpenGL buffer needs a width and height of at least 1";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<OpenGLContext> result(new OpenGLContext);
    result->fHandles = std::make_unique<Handles>();
    Handles& handles = *result->fHandles;
    handles.display = SurfacelessDisplay(error);
    if (handles.display == EGL_NO_DISPLAY)
        return nullptr;
    // eglBindAPI is per thread. It must come before Finish's eglCreateContext, or the context
    // would be of EGL's default API, OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error)
            *error = EglFailure("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }
    if (!ChooseRgba8Config(handles.display, EGL_PBUFFER_BIT, &handles.config)) {
        if (error)
            *error = "EGL has no RGBA8 pbuffer configuration for desktop OpenGL";
        return nullptr;
    }
    // Create(640, 480) makes a 640 x 480 pbuffer, and Finish records fWidth 640 and fHeight 480.
    handles.surface = CreateBuffer(handles.display, handles.config, width, height);
    if (handles.surface == EGL_NO_SURFACE) {
        if (error)
            *error = EglFailure("eglCreatePbufferSurface");
        return nullptr;
    }
    return Finish(std::move(result), width, height, error);
}

std::unique_ptr<OpenGLContext> OpenGLContext::CreateOnX11Window(void* xlibDisplay, unsigned long window,
                                                                unsigned long visualId, int width, int height,
                                                                std::string* error)
{
    // A window id of 0 is taken as no window.
    if (!xlibDisplay || !window) {
        if (error)
            *error = "no X11 window to draw into";
        return nullptr;
    }
    std::unique_ptr<OpenGLContext> result(new OpenGLContext);
    result->fHandles = std::make_unique<Handles>();
    Handles& handles = *result->fHandles;
    handles.onWindow = true;
    X11Egl& egl = TheX11Egl();
    // Held through Finish, so ReleaseX11Display cannot end the display or the shared context
    // between their lookup and their use.
    const std::lock_guard<std::mutex> guard(egl.lock);
    handles.display = X11PlatformDisplay(egl, xlibDisplay, error);
    if (handles.display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error)
            *error = EglFailure("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }
    if (!ChooseWindowConfig(handles.display, visualId, &handles.config)) {
        if (error)
            *error = "EGL has no RGB8 window configuration for desktop OpenGL of the window's visual";
        return nullptr;
    }
    auto createWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (!createWindowSurface) {
        if (error)
            *error = "EGL has no eglCreatePlatformWindowSurfaceEXT";
        return nullptr;
    }
    // The X11 platform takes a pointer to the window's id.
    unsigned long windowId = window;
    // EGL_NO_SURFACE when the configuration does not suit the window or the window id is not
    // valid.
    handles.surface = createWindowSurface(handles.display, handles.config, &windowId, nullptr);
    if (handles.surface == EGL_NO_SURFACE) {
        if (error)
            *error = EglFailure("eglCreatePlatformWindowSurfaceEXT");
        return nullptr;
    }
    // Made after the surface so a configuration is known; it is the first window's configuration
    // that the shared context keeps.
    const EGLContext share = X11ShareContext(egl, handles.config, error);
    if (share == EGL_NO_CONTEXT)
        return nullptr;
    // Sizes are clamped to 1 only for the record: a window reported as 0 x 0 records 1 x 1, and
    // the surface follows the window regardless.
    return Finish(std::move(result), std::max(width, 1), std::max(height, 1), error, share);
}

// Does nothing when no display is held or the held one belongs to another connection.
void OpenGLContext::ReleaseX11Display(void* xlibDisplay)
{
    X11Egl& egl = TheX11Egl();
    const std::lock_guard<std::mutex> guard(egl.lock);
    if (egl.display == EGL_NO_DISPLAY || egl.connection != xlibDisplay)
        return;
    // A context still current here would keep the display alive.
    if (eglGetCurrentDisplay() == egl.display)
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // The shared context goes before eglTerminate. The fields are then cleared, so a later
    // CreateOnX11Window on any connection starts over.
    if (egl.shared != EGL_NO_CONTEXT)
        eglDestroyContext(egl.display, egl.shared);
    eglTerminate(egl.display);
    egl.display = EGL_NO_DISPLAY;
    egl.connection = nullptr;
    egl.shared = EGL_NO_CONTEXT;
}

// A null shareContext makes a context that shares nothing (Create's case). On success the new
// context is left current on the calling thread.
std::unique_ptr<OpenGLContext> OpenGLContext::Finish(std::unique_ptr<OpenGLContext> result, int width, int height,
                                                     std::string* error, void* shareContext)
{
    Handles& handles = *result->fHandles;
    handles.context = eglCreateContext(handles.display, handles.config,
                                       shareContext ? static_cast<EGLContext>(shareContext) : EGL_NO_CONTEXT, nullptr);
    if (handles.context == EGL_NO_CONTEXT) {
        if (error)
            *error = EglFailure("eglCreateContext");
        return nullptr;
    }
    result->fWidth = width;
    result->fHeight = height;
    // The size is recorded before MakeCurrent. On failure the message reads the EGL error that
    // eglMakeCurrent left.
    if (!result->MakeCurrent()) {
        if (error)
            *error = EglFailure("eglMakeCurrent");
        return nullptr;
    }
    if (!LoadEntryPoints(error))
        return nullptr;
    return result;
}

// The context is released from the calling thread only when it is current there; a context current
// on another thread is not cleared. The display stays either way.
OpenGLContext::~OpenGLContext()
{
    if (!fHandles)
        return;
    Handles& handles = *fHandles;
    if (handles.context != EGL_NO_CONTEXT && eglGetCurrentContext() == handles.context)
        ClearCurrent();
    if (handles.context != EGL_NO_CONTEXT)
        eglDestroyContext(handles.display, handles.context);
    // The surface is destroyed after its context.
    if (handles.surface != EGL_NO_SURFACE)
        eglDestroySurface(handles.display, handles.surface);
}

bool OpenGLContext::MakeCurrent()
{
    // The one surface serves as both the draw and the read surface.
    return eglMakeCurrent(fHandles->display, fHandles->surface, fHandles->surface, fHandles->context) == EGL_TRUE;
}

void OpenGLContext::ClearCurrent()
{
    // Releases whatever context is current on this thread, including one not made by this class.
    // Does nothing when none is current.
    if (EGLDisplay display = eglGetCurrentDisplay(); display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool OpenGLContext::SetSize(int width, int height)
{
    // Sizes below 1 return false and change nothing. The same size returns true without any EGL
    // call.
    if (width < 1 || height < 1)
        return false;
    if (width == fWidth && height == fHeight)
        return true;
    Handles& handles = *fHandles;
    if (handles.onWindow) {
        // The window's surface takes the window's size by itself.
        fWidth = width;
        fHeight = height;
        return true;
    }
    // The new buffer is made first, so on refusal the old one and the recorded size stay as they
    // were.
    const EGLSurface surface = CreateBuffer(handles.display, handles.config, width, height);
    if (surface == EGL_NO_SURFACE)
        return false;
    // The context is rebound only when it is current on this thread. Otherwise the new surface is
    // simply stored and takes effect at the next MakeCurrent.
    const bool current = eglGetCurrentContext() == handles.context;
    if (current && !eglMakeCurrent(handles.display, surface, surface, handles.context)) {
        eglDestroySurface(handles.display, surface);
        return false;
    }
    // The old surface is destroyed only after the context has moved off it.
    eglDestroySurface(handles.display, handles.surface);
    handles.surface = surface;
    fWidth = width;
    fHeight = height;
    return true;
}

void OpenGLContext::Flush()
{
    // Both branches act on this thread's current context and surface. A pbuffer has no swap, so
    // glFlush alone finishes its frame.
    if (fHandles->onWindow)
        eglSwapBuffers(fHandles->display, fHandles->surface);
    else
        glFlush();
}

std::string OpenGLContext::GetRendererName()
{
    // Null when no context is current, which yields an empty string.
    const GLubyte* text = glGetString(GL_RENDERER);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string OpenGLContext::GetVersionText()
{
    const GLubyte* text = glGetString(GL_VERSION);
    return text ? reinterpret_cast<const char*>(text) : "";
}
