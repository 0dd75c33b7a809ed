#include "gui/opengl/MOpenGLWindowView.h"

#include <string>

#include "core/MException.h"
#include "graphics/opengl/MDrawerOpenGL.h"
#include "gui/MControl.h"
#include "gui/opengl/MOpenGLWindow.h"
#include "platform/opengl/OpenGLContext.h"

namespace {

std::unique_ptr<OpenGLContext> gOwnSharedContext;
OpenGLContext* gGivenSharedContext = nullptr;

OpenGLContext* SharedOpenGLContext(MVector2DT<int> size)
{
    if (gGivenSharedContext)
        return gGivenSharedContext;
    if (!gOwnSharedContext) {
        std::string error;
        gOwnSharedContext = OpenGLContext::Create(std::max(size.x, 1), std::max(size.y, 1), &error);
    }
    return gOwnSharedContext.get();
}

class OpenGLWindowView : public MWindowGPUView {
public:
    explicit OpenGLWindowView(OpenGLContext* context) : fContext(context) {}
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
    bool ReadFrame(MBitmap& bitmap) override
    {
        if (!fContext->MakeCurrent())
            return false;
        fDrawer.GetScreenShot(bitmap);
        return true;
    }
    MDrawerOpenGL& Drawer() { return fDrawer; }

private:
    OpenGLContext* fContext;
    MDrawerOpenGL fDrawer;
};

}  // namespace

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

void MSetSharedOpenGLContext(OpenGLContext* context) noexcept { gGivenSharedContext = context; }

void MReleaseSharedOpenGLContext() noexcept { gOwnSharedContext.reset(); }
