/*
 * Makes GPU views for windows in two ways: over one process-wide OpenGL context (a caller's, or
 * one made on first use and released through the registered releaser), or over a context of the
 * window's own on its X11 window. Each maker sizes the context and makes it current, wraps it in
 * an OpenGLWindowView, then installs the OpenGL renderer on the window with the view's drawer. A
 * view resizes its context when the frame size changes, draws through MDrawerOpenGL and flushes at
 * the end of the frame.
 */
#include "gui/opengl/MOpenGLWindowView.h"

#include <string>

#include <GL/glew.h>

#include "core/MException.h"
#include "graphics/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/opengl/MOpenGLWindow.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MWindowsModule.h"
#include "platform/opengl/OpenGLContext.h"

namespace {

// Made by SharedOpenGLContext and reset by MReleaseSharedOpenGLContext; not consulted while
// gGivenSharedContext is set.
std::unique_ptr<OpenGLContext> gOwnSharedContext;
OpenGLContext* gGivenSharedContext = nullptr;

// The size matters only when the context is first made, each extent raised to at least 1 (a 0x300
// window makes a 1x300 context). A failed creation leaves the pointer null, so the next call tries
// again, and the releaser is registered only after a success.
OpenGLContext* SharedOpenGLContext(MVector2DT<int> size)
{
    if (gGivenSharedContext)
        return gGivenSharedContext;
    if (!gOwnSharedContext) {
        std::string error;
        gOwnSharedContext = OpenGLContext::Create(std::max(size.x, 1), std::max(size.y, 1), &error);
        if (gOwnSharedContext)
            MSetSharedGraphicsReleaser(&MReleaseSharedOpenGLContext);
    }
    return gOwnSharedContext.get();
}

// Written by every MMakeOpenGLX11WindowView call: the reason on failure, cleared on success.
std::string gX11ViewFailure;

class OpenGLWindowView : public MWindowGPUView {
public:
    // Over the shared context, which it does not own; fOwnContext stays null, and ReadFrame uses
    // that to tell the two kinds of view apart.
    explicit OpenGLWindowView(OpenGLContext* context) : fContext(context) {}
    // A view over a context of its own (a window surface).
    explicit OpenGLWindowView(std::unique_ptr<OpenGLContext> context)
        : fContext(context.get()), fOwnContext(std::move(context))
    {
    }
    // When the context cannot be made current, the drawer is told to forget its frame buffer
    // instead of deleting it.
    ~OpenGLWindowView() override
    {
        // The drawer's frame buffer goes with the view, in its context.
        if (fContext->MakeCurrent()) {
            fDrawer.DeleteFramebuffer();
            OpenGLContext::ClearCurrent();
        } else {
            fDrawer.ForgetFramebuffer();
        }
    }
    MDrawer* GetDrawer() override { return &fDrawer; }
    // The size is set only on a change, each extent at least 1; views over the shared context set
    // their own size on it at every frame.
    void BeginFrame(MVector2DT<int> size) override
    {
        if (fContext->GetWidth() != size.x || fContext->GetHeight() != size.y)
            fContext->SetSize(std::max(size.x, 1), std::max(size.y, 1));
        fContext->MakeCurrent();
        fDrawer.BeginFrame(size);
    }
    void EndFrame() override
    {
        fDrawer.EndFrame();
        fContext->Flush();
    }
    // Returns false without touching the bitmap when the context cannot be made current.
    bool ReadFrame(MBitmap& bitmap) override
    {
        if (!fContext->MakeCurrent())
            return false;
        // A swapped window's own buffer is undefined: read the frame buffer
        // the frame was drawn in.
        if (fOwnContext && fDrawer.GetFramebuffer() != 0)
            glBindFramebuffer(GL_FRAMEBUFFER, fDrawer.GetFramebuffer());
        fDrawer.GetScreenShot(bitmap);
        return true;
    }
    MDrawerOpenGL& Drawer() { return fDrawer; }

private:
    OpenGLContext* fContext;
    MDrawerOpenGL fDrawer;
    // Declared after the drawer: the destructor's body runs with it.
    std::unique_ptr<OpenGLContext> fOwnContext;
};

}  // namespace

// The context is made current before MUseOpenGLRenderer because attaching queries GL limits, loads
// GLEW and may create the drawer's frame buffer in whatever context is current.
std::unique_ptr<MWindowGPUView> MMakeOpenGLWindowView(MControl* window)
{
    const MVector2DT<int> size = window->GetCurrentSize();
    OpenGLContext* context = SharedOpenGLContext(size);
    if (!context)
        return nullptr;
    if (!context->SetSize(std::max(size.x, 1), std::max(size.y, 1)) || !context->MakeCurrent())
        MThrow("Could not make the OpenGL context current.");
    auto view = std::make_unique<OpenGLWindowView>(context);
    MUseOpenGLRenderer(window, &view->Drawer());
    return view;
}

std::unique_ptr<MWindowGPUView> MMakeOpenGLX11WindowView(MControl* window)
{
    // A window of another window system, or one without an X11 window id, gives null with a
    // failure text rather than an exception.
    auto* system = dynamic_cast<MWindowSystemX11*>(window->GetWindowSystem());
    const auto id = system ? system->GetWindowId(window) : X11WindowId(0);
    if (!id) {
        gX11ViewFailure = "the window has no X11 window";
        return nullptr;
    }
    const MVector2DT<int> size = window->GetCurrentSize();
    std::string error;
    std::unique_ptr<OpenGLContext> context = OpenGLContext::CreateOnX11Window(
        system->GetDisplay().GetNativeDisplay(), static_cast<unsigned long>(id), system->GetDisplay().GetVisualId(),
        size.x, size.y, &error);
    if (!context) {
        gX11ViewFailure = error;
        return nullptr;
    }
    // Cleared only once a context exists, so the text still describes the last attempt that
    // failed.
    gX11ViewFailure.clear();
    // EGL's display on the connection ends before the connection does:
    // kept, the driver's threads would outlive a library the host unloads.
    system->GetDisplay().CallBeforeClose(&OpenGLContext::ReleaseX11Display);
    if (!context->MakeCurrent())
        MThrow("Could not make the OpenGL context of the X11 window current.");
    auto view = std::make_unique<OpenGLWindowView>(std::move(context));
    MUseOpenGLRenderer(window, &view->Drawer());
    return view;
}

// Returns a copy of the last failure text.
std::string MGetOpenGLX11WindowViewFailure() { return gX11ViewFailure; }

void MSetSharedOpenGLContext(OpenGLContext* context) noexcept { gGivenSharedContext = context; }

void MReleaseSharedOpenGLContext() noexcept { gOwnSharedContext.reset(); }

void MInstallOpenGLViewMaker(MWindowSystem& system) noexcept
{
    if (auto* x11 = dynamic_cast<MWindowSystemX11*>(&system))
        x11->SetGPUViewMaker(&MMakeOpenGLX11WindowView);
}
