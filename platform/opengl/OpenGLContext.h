// Stands in for the OpenGL context the window system gives a view (an AGL or Cocoa NSOpenGLContext: create, make current, update to the view's size, flush), over EGL on Mesa's surfaceless platform with a pbuffer as the view's buffer, so it runs headless, or over a window surface on an X11 window (swapped on flush); shares objects between the X11 windows' contexts as the views share the one context; leaves out pixel-format choice, swap intervals and double buffering (a pbuffer is single-buffered: a flush finishes the frame).
#pragma once

#include <memory>
#include <string>

class OpenGLContext {
public:
    // A compatibility-profile context with an RGBA8 buffer of width x height
    // (each at least 1). Null, with the reason in error, when EGL gives no
    // display, configuration, buffer or context, or when the entry points the
    // drawer needs cannot be loaded.
    static std::unique_ptr<OpenGLContext> Create(int width, int height, std::string* error);
    // A context drawing into an X11 window of the visual (EGL's X11 platform
    // on the given Xlib connection); its buffer follows the window's size,
    // and Flush swaps it onto the window. Every such context shares its
    // objects (textures, buffers, programs) with the others on the same
    // connection. Null, with the reason, when EGL gives no window surface
    // there. The window must outlive the context.
    static std::unique_ptr<OpenGLContext> CreateOnX11Window(void* xlibDisplay, unsigned long window,
                                                            unsigned long visualId, int width, int height,
                                                            std::string* error);
    // Ends what EGL holds on the Xlib connection (its display, the shared
    // context, the driver's threads), once the windows' contexts are gone
    // and before the connection closes; a connection without any is left.
    static void ReleaseX11Display(void* xlibDisplay);
    ~OpenGLContext();
    OpenGLContext(const OpenGLContext&) = delete;
    OpenGLContext& operator=(const OpenGLContext&) = delete;

    // Makes the context current on the calling thread; the first time in the
    // process, the OpenGL entry points are loaded.
    bool MakeCurrent();
    // No context current on the calling thread.
    static void ClearCurrent();
    // A new buffer of the size (the view was resized); the context stays
    // current when it was. False, keeping the old buffer, when EGL refuses.
    bool SetSize(int width, int height);
    int GetWidth() const noexcept { return fWidth; }
    int GetHeight() const noexcept { return fHeight; }
    // Hands the frame to the buffer (glFlush; a window's swap).
    void Flush();
    // GL_RENDERER and GL_VERSION of the current context, for reports.
    static std::string GetRendererName();
    static std::string GetVersionText();

private:
    OpenGLContext() = default;
    struct Handles;
    // shareContext: the EGL context whose objects the new one shares, or null.
    static std::unique_ptr<OpenGLContext> Finish(std::unique_ptr<OpenGLContext> result, int width, int height,
                                                 std::string* error, void* shareContext = nullptr);
    std::unique_ptr<Handles> fHandles;
    int fWidth = 0;
    int fHeight = 0;
};
