/*
 * Draws 2D graphics through fixed-function OpenGL, with integer coordinates mapped to pixel
 * centres in a y-down orthographic projection. A frame is drawn into an offscreen framebuffer
 * texture when one exists, and EndFrame copies that texture onto the window. The clip is applied
 * lazily: SetClipRect only marks it dirty, and ApplyClip, called at the start of each shape or
 * texture draw, turns it into the scissor box. Most shapes fill the shared arrays fVertices and
 * fVertexColours through ClearVertices and AddVertex and draw them with DrawVertices; thick lines
 * and filled circles add strips whose per-vertex colour fades to transparent as a soft edge.
 * LineTo and LineToF leave a GL_LINE_STRIP open between glBegin and glEnd until EndLineTo closes
 * it, so no other drawing call may come in between, because OpenGL does not allow state calls
 * inside glBegin and glEnd.
 */
#include "graphics/opengl/MDrawerOpenGL.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBaseBitmap.h"
#include "graphics/MBitmap.h"
#include "graphics/MTextLayout.h"
#include "graphics/opengl/MOpenGLTexture.h"

namespace {

// The source and destination factors handed to glBlendFunc for one colour operation.
struct BlendFunction {
    GLenum source;
    GLenum destination;
};

// Maps a colour operation to blend factors, as result = source × first factor + destination ×
// second. Add gives destination + source × source alpha; Modulate gives destination × source
// colour; Subtract gives destination × (1 − source colour); Invert gives source × (1 −
// destination), which is 1 − destination for a white source.
BlendFunction BlendFor(MColorOp op)
{
    switch (op) {
    case MColorOp::Modulate: return {GL_ZERO, GL_SRC_COLOR};
    case MColorOp::Copy: return {GL_ONE, GL_ZERO};
    case MColorOp::Invert: return {GL_ONE_MINUS_DST_COLOR, GL_ZERO};
    case MColorOp::Add: return {GL_SRC_ALPHA, GL_ONE};
    case MColorOp::Subtract: return {GL_ZERO, GL_ONE_MINUS_SRC_COLOR};
    default: return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};  // Alphablend, Overlay and the rest
    }
}

void SetBlend(MColorOp op)
{
    const BlendFunction blend = BlendFor(op);
    glBlendFunc(blend.source, blend.destination);
}

// Sets the current colour; under the GL_MODULATE texture mode set in BeginFrame it also multiplies
// every texel drawn.
void SetColor(const MColor& color)
{
    glColor4ub(color.red, color.green, color.blue, color.alpha);
}

// The same word with its top byte cleared; the soft-edge strips use it as their fully transparent
// end beside the opaque word from ToWord.
uint32_t Transparent(const MColor& color)
{
    return color.ToWord() & 0x00FFFFFFu;
}

// The destination of a one-to-one copy from position on, narrowed to the
// clip and the image, and the image's pixels it takes; false when nothing
// is left.
bool OneToOneRects(const MRectT<int>& clip, MRectT<int>& destination, MVector2DT<int> imageSize,
                   MVector2DT<int> position, MRectT<int>& source)
{
    if (MClipBlit(clip, destination, imageSize, position))
        return false;
    // The source has the narrowed destination's extent, anchored at position: a destination x
    // 10..19 with position x 3 takes image columns 3..12.
    source = {position.x, position.y, position.x + destination.x2 - destination.x1,
              position.y + destination.y2 - destination.y1};
    return true;
}

// Inclusive corners; disjoint rectangles give an inverted result, which callers reject through
// IsEmpty.
MRectT<int> Intersection(const MRectT<int>& a, const MRectT<int>& b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

}  // namespace

// Only zeroes the handles and issues no GL call, so the framebuffer and texture are deleted only
// through DeleteFramebuffer.
MDrawerOpenGL::~MDrawerOpenGL()
{
    ForgetFramebuffer();
}

// --- Frame control --------------------------------------------------------

void MDrawerOpenGL::BeginFrame(MVector2DT<int> size)
{
    // The size is stored first because EnsureFramebuffer sizes the frame texture from it.
    fFrameWidth = size.x;
    fFrameHeight = size.y;
    fFramebufferMissing = !EnsureFramebuffer();
    // The clip is reset to the whole frame and forced dirty, so the scissor is set even when the
    // rectangle equals the last frame's.
    fClipRect = {0, 0, fFrameWidth - 1, fFrameHeight - 1};
    fClipDirty = true;
    ApplyClip();
    glViewport(0, 0, fFrameWidth, fFrameHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The y range is given as height to 0, so y grows downwards and (0, 0) is the top-left corner.
    glOrtho(0, fFrameWidth, fFrameHeight, 0, 0, 1);  // y runs down from the top-left corner
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.0f);  // integer coordinates address pixel centres
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    // Texels are multiplied by the current colour; this is how bitmap opacity and the colour of
    // alpha masks reach the screen.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The vertex array stays enabled for DrawVertices; the colour array stays off except inside a
    // coloured DrawVertices call.
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // Drops any error left by the setup, so it is not reported by later checks.
    glGetError();
    fClipDirty = false;
}

void MDrawerOpenGL::EndFrame()
{
    // With no offscreen framebuffer the frame was drawn straight to the window and only needs
    // flushing.
    if (fFramebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The last clip of the frame would otherwise cut the copy, so the scissor is reset to the
        // whole frame.
        fClipRect = {0, 0, fFrameWidth - 1, fFrameHeight - 1};
        fClipDirty = true;
        ApplyClip();
        // Identity drops the half-pixel shift, so the quad's corners land exactly on the window's
        // edges.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        // White leaves the texels unchanged under GL_MODULATE.
        glColor4ub(255, 255, 255, 255);
        // The texture's rows run bottom-up: its top is at v.
        const float u = float(fFrameWidth) / float(std::max(fFrameTextureSize.x, 1));
        const float v = float(fFrameHeight) / float(std::max(fFrameTextureSize.y, 1));
        glBindTexture(GL_TEXTURE_2D, fFrameTexture);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, v);
        glVertex2i(0, 0);
        glTexCoord2f(u, v);
        glVertex2i(fFrameWidth, 0);
        glTexCoord2f(u, 0.0f);
        glVertex2i(fFrameWidth, fFrameHeight);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2i(0, fFrameHeight);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glGetError();
    }
    glFlush();
}

// Binds the offscreen framebuffer and reallocates its texture only when the needed size changes;
// returns false when there is no framebuffer or it turns out incomplete.
bool MDrawerOpenGL::EnsureFramebuffer()
{
    if (fFramebuffer == 0)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
    // An empty frame (a window shrunk to nothing) keeps a texture of one
    // pixel: a texture of no pixels would leave the frame buffer incomplete
    // and drop it for good.
    MVector2DT<int> size(std::max(fFrameWidth, 1), std::max(fFrameHeight, 1));
    // Without any-size texture support each side goes through MPowerOfTwoTextureSide with 64, so
    // the texture can be larger than the frame, which EndFrame's u and v account for.
    if (!MOpenGLTexture::GetAnySizeTextures())
        size = {MPowerOfTwoTextureSide(size.x, 64), MPowerOfTwoTextureSide(size.y, 64)};
    // A frame of the same texture size reuses the texture without reallocating it.
    if (size == fFrameTextureSize)
        return true;
    fFrameTextureSize = size;
    glBindTexture(GL_TEXTURE_2D, fFrameTexture);
    // GL_RGB with no data: the texture has no alpha channel and its contents are undefined until
    // drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fFrameTexture, 0);
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, buffers);
    glGetError();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    // Later frames are drawn straight to the window.
    fFramebuffer = 0;
    fFrameTexture = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
}

void MDrawerOpenGL::ForgetFramebuffer() noexcept
{
    fFrameWidth = fFrameHeight = 0;
    fFramebuffer = fFrameTexture = 0;
    fFrameTextureSize = {0, 0};
}

// Replaces any existing offscreen framebuffer with a new one of the given size; returns false,
// with both objects deleted, when it cannot be completed.
bool MDrawerOpenGL::CreateFramebuffer(MVector2DT<int> size)
{
    DeleteFramebuffer();
    GLuint framebuffer = 0, texture = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest filtering, so EndFrame's one-to-one copy of the frame is not blurred.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetError();
    fFramebuffer = framebuffer;
    fFrameTexture = texture;
    fFrameWidth = size.x;
    fFrameHeight = size.y;
    // EnsureFramebuffer allocates the texture and checks completeness; on failure it has already
    // zeroed the members, so the locals are what gets deleted.
    const bool ready = EnsureFramebuffer();
    // Unbinds so that drawing outside a frame goes to the window; BeginFrame binds the framebuffer
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ready) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    return ready;
}

// Copies the handles to locals for the pointer-taking delete calls, then resets the size so the
// next EnsureFramebuffer reallocates.
void MDrawerOpenGL::DeleteFramebuffer()
{
    if (fFramebuffer != 0) {
        const GLuint framebuffer = fFramebuffer, texture = fFrameTexture;
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    fFramebuffer = fFrameTexture = 0;
    fFrameTextureSize = {0, 0};
}

// Reads the whole frame from whichever framebuffer is bound at the time of the call into bitmap,
// resized to the frame first.
void MDrawerOpenGL::GetScreenShot(MBitmap& bitmap)
{
    MEntryPoint("MDrawerOpenGL::GetScreenShot", [&] {
        bitmap.SetSize({fFrameWidth, fFrameHeight});
        if (bitmap.IsEmpty())
            return;
        // Rows are packed with no padding between them.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, fFrameWidth, fFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.GetPixels());
        // After the read the window's framebuffer is bound whenever an offscreen one exists.
        if (fFramebuffer != 0)
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetError();
        // Alpha is forced to 255 whatever the framebuffer held.
        bitmap.SetAlpha(255);
        bitmap.FlipVertical();  // OpenGL's rows run bottom-up
    });
}

// --- Clip and state -------------------------------------------------------

int32_t MDrawerOpenGL::GetWidth()
{
    return fFrameWidth;
}

int32_t MDrawerOpenGL::GetHeight()
{
    return fFrameHeight;
}

MRectT<int> MDrawerOpenGL::GetClipRect()
{
    return fClipRect;
}

// Only records the rectangle; the scissor changes at the next ApplyClip, so line-strip points
// after the first do not pick up a new clip.
void MDrawerOpenGL::SetClipRect(const MRectT<int>& rect)
{
    if (rect == fClipRect)
        return;
    fClipRect = rect;
    fClipDirty = true;
}

// Turns the inclusive top-down clip into GL's bottom-up scissor box: in a frame of height 600, y
// 10..109 gives y 490 and height 100.
void MDrawerOpenGL::ApplyClip()
{
    if (!fClipDirty)
        return;
    fClipDirty = false;
    // An inverted clip is an empty scissor box: a negative size would be
    // refused and leave the previous box in force.
    const int64_t width = std::max<int64_t>(int64_t(fClipRect.x2) - fClipRect.x1 + 1, 0);
    const int64_t height = std::max<int64_t>(int64_t(fClipRect.y2) - fClipRect.y1 + 1, 0);
    glScissor(fClipRect.x1, GLint(int64_t(fFrameHeight) - 1 - fClipRect.y2), GLsizei(std::min<int64_t>(width, INT32_MAX)),
              GLsizei(std::min<int64_t>(height, INT32_MAX)));
}

// Prepares any untextured shape: scissor, current colour, then blend factors.
void MDrawerOpenGL::BeginShape(const MColor& color, MColorOp op)
{
    ApplyClip();
    SetColor(color);
    SetBlend(op);
}

void MDrawerOpenGL::BeginPen(const MDrawColor& pen)
{
    BeginShape(pen.color, pen.op);
    // Widths below 1 are drawn as 1.
    glLineWidth(GLfloat(std::max(pen.lineWidth, 1)));
}

// --- Textures -------------------------------------------------------------

void MDrawerOpenGL::PaintGLTexture(const MRectT<int>& destination, const MRectT<int>& source,
                                   const MOpenGLTexture* texture, MColorOp op)
{
    // A null texture draws nothing.
    if (!texture)
        return;
    MEntryPoint("MDrawerOpenGL::PaintGLTexture", [&] {
        ApplyClip();
        SetBlend(op);
        const MVector2DT<int> image = texture->GetImageSize();
        // du and dv convert image pixels into texture coordinates, so source column x1 starts at
        // x1 × du and inclusive column x2 ends at (x2 + 1) × du.
        const double du = texture->GetExtent().x / std::max(image.x, 1);
        const double dv = texture->GetExtent().y / std::max(image.y, 1);
        // The half pixels put the quad's edges on the destination pixels' edges.
        const double x1 = destination.x1 - 0.5, y1 = destination.y1 - 0.5;
        const double x2 = destination.x2 + 0.5, y2 = destination.y2 + 0.5;
        const double u1 = source.x1 * du, v1 = source.y1 * dv;
        const double u2 = (double(source.x2) + 1) * du, v2 = (double(source.y2) + 1) * dv;
        glBindTexture(GL_TEXTURE_2D, texture->GetName());
        glBegin(GL_QUADS);
        glTexCoord2d(u1, v1);
        glVertex2d(x1, y1);
        glTexCoord2d(u2, v1);
        glVertex2d(x2, y1);
        glTexCoord2d(u2, v2);
        glVertex2d(x2, y2);
        glTexCoord2d(u1, v2);
        glVertex2d(x1, y2);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
    });
}

// Clamps area to the bitmap, fetches its texture, chooses the source rectangle for kind and paints
// it over destination with opacity as the alpha of a white colour.
void MDrawerOpenGL::BitmapOperation(const char* name, MRectT<int> destination, const MBitmap& bitmap,
                                    MRectT<int> area, SourceKind kind, uint8_t opacity, MColorOp op)
{
    area = Intersection(area, bitmap.GetWholeRect());
    if (area.IsEmpty() || destination.IsEmpty())
        return;
    MEntryPoint(name, [&] {
        // Wrapped sources tile the destination from its corner, in the
        // area's own pixels (the texture then holds the area alone).
        const int32_t width = destination.x2 - destination.x1, height = destination.y2 - destination.y1;
        const bool repeat = kind != SourceKind::Area;
        // Every kind but Area asks for a repeating texture, so texture coordinates beyond the area
        // wrap around.
        const MOpenGLTexture* texture = MOpenGLTexture::Get(bitmap, area, repeat);
        if (!texture)
            return;
        MRectT<int> source = area;  // the texture may hold the area in its own coordinates
        // width and height lack the +1 of inclusive extents, which PaintGLTexture adds back: a
        // destination x 0..99 gives source x 0..99, one texture pixel per screen pixel, so a
        // 10-pixel area repeats ten times.
        if (kind == SourceKind::Tiled)
            source = {0, 0, width, height};
        else if (kind == SourceKind::StretchedAcross)
            source = {0, 0, area.x2 - area.x1, height};
        else if (kind == SourceKind::StretchedDown)
            source = {0, 0, width, area.y2 - area.y1};
        SetColor(MColor(255, 255, 255, opacity));
        PaintGLTexture(destination, source, texture, op);
    });
}

void MDrawerOpenGL::PatBlt(MRectT<int> destination, const MBitmap& pattern, MRectT<int> area, uint8_t opacity,
                           MColorOp op)
{
    BitmapOperation("MDrawerOpenGL::PatBlt", destination, pattern, area, SourceKind::Tiled, opacity, op);
}

void MDrawerOpenGL::BitBlt(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position,
                           uint8_t opacity, MColorOp op)
{
    MRectT<int> area;
    // The destination is narrowed to the clip and the image before drawing, and nothing is drawn
    // when nothing is left.
    if (OneToOneRects(fClipRect, destination, source.GetSize(), position, area))
        BitmapOperation("MDrawerOpenGL::BitBlt", destination, source, area, SourceKind::Area, opacity, op);
}

void MDrawerOpenGL::StretchBlt(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                               MColorOp op)
{
    // The whole area is scaled to fill the destination.
    BitmapOperation("MDrawerOpenGL::StretchBlt", destination, source, area, SourceKind::Area, opacity, op);
}

void MDrawerOpenGL::StretchBltH(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                                MColorOp op)
{
    BitmapOperation("MDrawerOpenGL::StretchBltH", destination, source, area, SourceKind::StretchedAcross, opacity,
                    op);
}

void MDrawerOpenGL::StretchBltV(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                                MColorOp op)
{
    BitmapOperation("MDrawerOpenGL::StretchBltV", destination, source, area, SourceKind::StretchedDown, opacity, op);
}

void MDrawerOpenGL::AlphaMask(MRectT<int> destination, const MAlphaMask& mask, MVector2DT<int> position,
                              const MColor& color, MColorOp op)
{
    MEntryPoint("MDrawerOpenGL::AlphaMask", [&] {
        MRectT<int> source;
        // The glyph or mask is narrowed in software to fClipRect and the image; the scissor then
        // applies on top of that.
        if (!OneToOneRects(fClipRect, destination, mask.GetSize(), position, source))
            return;
        const MOpenGLTexture* texture = MOpenGLTexture::Get(mask);
        if (!texture)
            return;
        SetColor(color);  // the colour's alpha times the mask's coverage
        PaintGLTexture(destination, source, texture, op);
    });
}

void MDrawerOpenGL::DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment,
                                    const MColor& color, MColorOp op)
{
    // Hands each laid-out glyph mask to AlphaMask, drawn from the mask's top-left corner into the
    // glyph's rectangle; it keeps a reference to color, valid because the painter lives only
    // inside this call.
    class MaskPainter final : public MGlyphPainter {
    public:
        MaskPainter(MDrawerOpenGL& drawer, const MColor& color, MColorOp op) : fDrawer(drawer), fColor(color), fOp(op)
        {
        }
        void PaintGlyph(const MRectT<int>& rect, const MAlphaMask& mask) override
        {
            fDrawer.AlphaMask(rect, mask, {0, 0}, fColor, fOp);
        }

    private:
        MDrawerOpenGL& fDrawer;
        const MColor& fColor;
        MColorOp fOp;
    };
    MEntryPoint("MDrawerOpenGL::AlignedTextOut", [&] {
        MPlainTextIterator iterator(text, font);
        MTextLayout layout;
        LayoutTextLines(layout, rect, iterator, uint8_t(alignment & 0xFF));
        MaskPainter painter(*this, color, op);
        PaintTextGlyphs(layout, painter);
    });
}

// --- Lines ----------------------------------------------------------------

void MDrawerOpenGL::StripPoint(const char* name, double x, double y, const MDrawColor& pen)
{
    // The first point of a strip sets up the pen and opens the strip; later points only change the
    // colour, which OpenGL allows inside glBegin, so the width, blend and clip of the first point
    // hold for the whole strip.
    MEntryPoint(name, [&] {
        if (fLineStripLength == 0) {
            BeginPen(pen);
            glBegin(GL_LINE_STRIP);
        } else {
            SetColor(pen.color);
        }
        glVertex2d(x, y);
        ++fLineStripLength;
    });
}

void MDrawerOpenGL::Segment(const char* name, MVector2DT<double> from, MVector2DT<double> to, const MDrawColor& pen)
{
    MEntryPoint(name, [&] {
        // Each segment is drawn alone with its own pen, unlike LineTo's open strip.
        BeginPen(pen);
        glBegin(GL_LINES);
        glVertex2d(from.x, from.y);
        glVertex2d(to.x, to.y);
        glEnd();
    });
}

template <typename T>
void MDrawerOpenGL::SetVertices(const MArray<MVector2DT<T>>& points, const MVector2DT<int>& offset)
{
    // Refills the shared vertex array from points shifted by offset, with no per-vertex colour.
    ClearVertices();
    for (const MVector2DT<T>& p : points)
        AddVertex(double(p.x) + offset.x, double(p.y) + offset.y);
}

void MDrawerOpenGL::LineTo(const MVector2DT<int>& point, const MDrawColor& color)
{
    StripPoint("MDrawerOpenGL::LineTo", point.x, point.y, color);
}

void MDrawerOpenGL::LineToF(const MVector2DT<double>& point, const MDrawColor& color)
{
    StripPoint("MDrawerOpenGL::LineToF", point.x, point.y, color);
}

void MDrawerOpenGL::EndLineTo()
{
    // With no strip open this only resets the count, so an extra call has no effect on GL.
    if (fLineStripLength > 0)
        glEnd();
    fLineStripLength = 0;
}

void MDrawerOpenGL::Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color)
{
    Segment("MDrawerOpenGL::Line", {double(from.x), double(from.y)}, {double(to.x), double(to.y)}, color);
}

void MDrawerOpenGL::LineF(const MVector2DT<double>& from, const MVector2DT<double>& to, const MDrawColor& color)
{
    Segment("MDrawerOpenGL::LineToF", from, to, color);
}

void MDrawerOpenGL::PolyLine(const MPointList& points, const MDrawColor& color, const MVector2DT<int>& offset)
{
    // Fewer than two points draw nothing.
    if (points.GetCount() < 2)
        return;
    MEntryPoint("MDrawerOpenGL::PolyLine", [&] {
        SetVertices(points, offset);
        BeginPen(color);
        DrawVertices(GL_LINE_STRIP, false);
    });
}

void MDrawerOpenGL::PolyLineF(const MPointListF& points, const MDrawColor& color, const MVector2DT<int>& offset)
{
    if (points.GetCount() < 2)
        return;
    MEntryPoint("MDrawerOpenGL::PolyLineF", [&] {
        // Widths below 2 are a plain GL line strip without soft edges.
        if (color.lineWidth < 2) {
            SetVertices(points, offset);
            BeginPen(color);
            DrawVertices(GL_LINE_STRIP, false);
            return;
        }
        // A core of width - 1 pixels with a one-pixel soft edge on each side.
        const double h = color.lineWidth * 0.5 - 0.5;
        // fPathNormals gets an offset per point at distance h; f scales these out to h + 1, for
        // example 5/3 when h is 1.5.
        ComputePolylineOffsets(points, h, fPathNormals);
        const double f = (h + 1) / h;
        const uint32_t opaque = color.color.ToWord(), clear = Transparent(color.color);
        BeginShape(color.color, color.op);
        ClearVertices();
        // Side 1 then side -1: the first 2n vertices form one edge's fringe and the next 2n the
        // other's, each pair a transparent outer vertex then an opaque inner one.
        for (int32_t side = 1; side >= -1; side -= 2)
            for (int32_t i = 0; i < points.GetCount(); ++i) {
                const MVector2DT<double> p(points[i].x + offset.x, points[i].y + offset.y), n = fPathNormals[i];
                AddVertex(p.x + side * f * n.x, p.y + side * f * n.y, clear);
                AddVertex(p.x + side * n.x, p.y + side * n.y, opaque);
            }
        // The two fringes are drawn as separate strips, so no triangle joins the end of one side
        // to the start of the other.
        const size_t pairs = size_t(points.GetCount()) * 2;
        DrawVertices(GL_TRIANGLE_STRIP, true, 0, pairs);
        DrawVertices(GL_TRIANGLE_STRIP, true, pairs, pairs);
        ClearVertices();
        // The opaque core lies between the two inner edges and takes the colour set by BeginShape.
        for (int32_t i = 0; i < points.GetCount(); ++i) {
            const MVector2DT<double> p(points[i].x + offset.x, points[i].y + offset.y), n = fPathNormals[i];
            AddVertex(p.x + n.x, p.y + n.y);
            AddVertex(p.x - n.x, p.y - n.y);
        }
        DrawVertices(GL_TRIANGLE_STRIP, false);
    });
}

// Draws a thick polyline as a vertical band at each point, spread so that steep steps between
// neighbouring points stay filled; widths below 2 go to PolyLineF.
void MDrawerOpenGL::PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& color,
                                            const MVector2DT<int>& offset)
{
    if (color.lineWidth < 2) {
        PolyLineF(points, color, offset);
        return;
    }
    const int32_t n = points.GetCount();
    if (n < 2)
        return;
    MEntryPoint("MDrawerOpenGL::PaintHorizontalPolyLine", [&] {
        const double h = color.lineWidth * 0.5 - 0.5;
        // Vertical segments, widened pass by pass towards their neighbours so
        // that steep slopes stay one closed band.
        fBands.clear();
        for (const MVector2DT<double>& p : points)
            fBands.push_back({p.y - h, p.y + h});
        // Widens band to so it also covers band from, top and bottom together.
        auto takeExtent = [&](int32_t to, int32_t from) {
            fBands[to].top = std::min({fBands[to].top, fBands[from].top, fBands[from].bottom});
            fBands[to].bottom = std::max({fBands[to].bottom, fBands[from].top, fBands[from].bottom});
        };
        // One pass per pixel of width beyond the first, alternating direction; each pass grows
        // each band by one neighbour's extent. With width 2 and points at y 0 and 10, h is 0.5 and
        // the one pass turns the second band from 9.5..10.5 into -0.5..10.5, closing the step.
        for (int32_t k = 2; k <= color.lineWidth; ++k) {
            if (k % 2 == 0)
                for (int32_t i = n - 2; i >= 0; --i)
                    takeExtent(i + 1, i);
            else
                for (int32_t i = 1; i < n; ++i)
                    takeExtent(i - 1, i);
        }
        // Offsets at distance 1 set the width of the one-pixel fade.
        ComputePolylineOffsets(points, 1.0, fPathNormals);
        const uint32_t opaque = color.color.ToWord(), clear = Transparent(color.color);
        BeginShape(color.color, color.op);
        ClearVertices();
        // The top fringe steps against the offsets and the bottom fringe with them, fading from
        // opaque at the band edge to transparent.
        for (int32_t i = 0; i < n; ++i) {
            const double x = points[i].x + offset.x, top = fBands[i].top + offset.y;
            AddVertex(x, top, opaque);
            AddVertex(x - fPathNormals[i].x, top - fPathNormals[i].y, clear);
        }
        for (int32_t i = 0; i < n; ++i) {
            const double x = points[i].x + offset.x, bottom = fBands[i].bottom + offset.y;
            AddVertex(x, bottom, opaque);
            AddVertex(x + fPathNormals[i].x, bottom + fPathNormals[i].y, clear);
        }
        const size_t pairs = size_t(n) * 2;
        DrawVertices(GL_TRIANGLE_STRIP, true, 0, pairs);
        DrawVertices(GL_TRIANGLE_STRIP, true, pairs, pairs);
        ClearVertices();
        // The core fills each band from its top to its bottom in the current colour.
        for (int32_t i = 0; i < n; ++i) {
            const double x = points[i].x + offset.x;
            AddVertex(x, fBands[i].top + offset.y);
            AddVertex(x, fBands[i].bottom + offset.y);
        }
        DrawVertices(GL_TRIANGLE_STRIP, false);
    });
}

// --- Shapes ---------------------------------------------------------------

void MDrawerOpenGL::ClearVertices() noexcept
{
    // fVertices holds two floats per vertex and fVertexColours one word per vertex; both are
    // cleared together so they stay in step.
    fVertices.clear();
    fVertexColours.clear();
}

void MDrawerOpenGL::AddVertex(double x, double y, uint32_t colour)
{
    fVertices.push_back(float(x));
    fVertices.push_back(float(y));
    fVertexColours.push_back(colour);
}

// Draws count vertices from first, cut to those stored: with 10 stored, first 8 and count 5 draws
// 2, and a first past the end draws nothing.
void MDrawerOpenGL::DrawVertices(uint32_t mode, bool coloured, size_t first, size_t count)
{
    const size_t total = fVertices.size() / 2;
    count = std::min(count, total - std::min(first, total));
    if (count == 0)
        return;
    glVertexPointer(2, GL_FLOAT, 0, fVertices.data());
    // The colour array is enabled only for this call, so later uncoloured draws use the current
    // colour.
    if (coloured) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, fVertexColours.data());
    }
    glDrawArrays(GLenum(mode), GLint(first), GLsizei(count));
    if (coloured)
        glDisableClientState(GL_COLOR_ARRAY);
}

// The outline runs through the centres of the corner pixels.
void MDrawerOpenGL::Rectangle(MRectT<int> rect, const MColor& color, MColorOp op)
{
    MEntryPoint("MDrawerOpenGL::Rectangle", [&] {
        BeginShape(color, op);
        // A wider pen left by an earlier line would otherwise thicken the outline.
        glLineWidth(1.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2i(rect.x1, rect.y1);
        glVertex2i(rect.x2, rect.y1);
        glVertex2i(rect.x2, rect.y2);
        glVertex2i(rect.x1, rect.y2);
        glEnd();
    });
}

void MDrawerOpenGL::FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op)
{
    MEntryPoint("MDrawerOpenGL::FillRectangle", [&] {
        BeginShape(color, op);
        // The half pixels cover the inclusive rectangle exactly: x 0..9 becomes -0.5..9.5, and
        // with the frame's half-pixel shift exactly ten pixels, 0 to 10.
        glRectd(rect.x1 - 0.5, rect.y1 - 0.5, rect.x2 + 0.5, rect.y2 + 0.5);
    });
}

void MDrawerOpenGL::FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second,
                                          int32_t direction, MColorOp op)
{
    // Inverted rectangles draw nothing.
    if (rect.x2 < rect.x1 || rect.y2 < rect.y1)
        return;
    MEntryPoint("MDrawerOpenGL::FillRectangleGradient", [&] {
        // Sets clip and blend; the colour is then given per vertex and interpolated across the
        // quad.
        BeginShape(first, op);
        const double x1 = rect.x1 - 0.5, y1 = rect.y1 - 0.5, x2 = rect.x2 + 0.5, y2 = rect.y2 + 0.5;
        const bool across = direction == 1;  // first on the left edge, else on the top edge
        glBegin(GL_QUADS);
        SetColor(first);
        glVertex2d(x1, y1);
        SetColor(across ? second : first);
        glVertex2d(x2, y1);
        SetColor(second);
        glVertex2d(x2, y2);
        SetColor(across ? first : second);
        glVertex2d(x1, y2);
        glEnd();
    });
}

// Fills fCircleSin and fCircleCos with count points strictly inside a quarter circle, at angles (i
// + 1) × 90° / (count + 1): count 2 gives 30° and 60°.
void MDrawerOpenGL::BuildQuarterCircle(double radius, int32_t count, bool fromCorner)
{
    fCircleSin.resize(size_t(count));
    fCircleCos.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const double angle = (i + 1) * (std::numbers::pi / 2) / (count + 1);
        fCircleSin[size_t(i)] = radius * std::sin(angle);
        fCircleCos[size_t(i)] = radius * std::cos(angle);
    }
    // With fromCorner the values become distances from the corner of the arc's bounding square:
    // radius 2 gives fCircleSin 0.268 and 1 and fCircleCos 1 and 0.268.
    if (fromCorner) {
        fCircleSin.swap(fCircleCos);
        for (size_t i = 0; i < fCircleSin.size(); ++i) {
            fCircleSin[i] = radius - fCircleSin[i];
            fCircleCos[i] = radius - fCircleCos[i];
        }
    }
}

// Builds the outline clockwise on screen from the top edge: each straight edge's two end points,
// then radius points on the corner arc, 8 + 4 × radius vertices in all.
void MDrawerOpenGL::RoundOutline(const MRectT<double>& box, int32_t radius)
{
    BuildQuarterCircle(radius, radius, true);
    const double r = radius;
    ClearVertices();
    AddVertex(box.x1 + r, box.y1);
    AddVertex(box.x2 - r, box.y1);
    for (int32_t i = 0; i < radius; ++i)
        AddVertex(box.x2 - fCircleCos[size_t(i)], box.y1 + fCircleSin[size_t(i)]);
    AddVertex(box.x2, box.y1 + r);
    AddVertex(box.x2, box.y2 - r);
    for (int32_t i = 0; i < radius; ++i)
        AddVertex(box.x2 - fCircleSin[size_t(i)], box.y2 - fCircleCos[size_t(i)]);
    AddVertex(box.x2 - r, box.y2);
    AddVertex(box.x1 + r, box.y2);
    for (int32_t i = 0; i < radius; ++i)
        AddVertex(box.x1 + fCircleCos[size_t(i)], box.y2 - fCircleSin[size_t(i)]);
    AddVertex(box.x1, box.y2 - r);
    AddVertex(box.x1, box.y1 + r);
    for (int32_t i = 0; i < radius; ++i)
        AddVertex(box.x1 + fCircleSin[size_t(i)], box.y1 + fCircleCos[size_t(i)]);
}

void MDrawerOpenGL::RoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op)
{
    // A radius below 1 is an ordinary rectangle.
    if (radius < 1) {
        Rectangle(rect, color, op);
        return;
    }
    MEntryPoint("MDrawerOpenGL::RoundRectangle", [&] {
        RoundOutline({double(rect.x1), double(rect.y1), double(rect.x2), double(rect.y2)}, radius);
        BeginShape(color, op);
        glLineWidth(1.0f);
        DrawVertices(GL_LINE_LOOP, false);
    });
}

void MDrawerOpenGL::FillRoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op)
{
    if (radius < 1) {
        FillRectangle(rect, color, op);
        return;
    }
    MEntryPoint("MDrawerOpenGL::FillRoundRectangle", [&] {
        // The half pixels make the filled outline cover the inclusive rectangle, as in
        // FillRectangle.
        RoundOutline({rect.x1 - 0.5, rect.y1 - 0.5, rect.x2 + 0.5, rect.y2 + 0.5}, radius);
        BeginShape(color, op);
        DrawVertices(GL_POLYGON, false);
    });
}

// Fills fPathNormals with 4 + 4 × count offsets around a circle of the given radius, clockwise on
// screen from the top.
void MDrawerOpenGL::CircleOffsets(double radius, int32_t count)
{
    BuildQuarterCircle(radius, count, false);
    fPathNormals.Clear(false, false);
    const auto n = size_t(count);
    // Clockwise from the top, the four quarters' end points included.
    fPathNormals.Add({0.0, -radius});
    for (size_t i = 0; i < n; ++i)
        fPathNormals.Add({fCircleSin[i], -fCircleCos[i]});
    fPathNormals.Add({radius, 0.0});
    for (size_t i = 0; i < n; ++i)
        fPathNormals.Add({fCircleCos[i], fCircleSin[i]});
    fPathNormals.Add({0.0, radius});
    for (size_t i = 0; i < n; ++i)
        fPathNormals.Add({-fCircleSin[i], fCircleCos[i]});
    fPathNormals.Add({-radius, 0.0});
    for (size_t i = 0; i < n; ++i)
        fPathNormals.Add({-fCircleCos[i], -fCircleSin[i]});
}

void MDrawerOpenGL::Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op)
{
    // A radius below 1 draws the single centre pixel, always alpha-blended.
    if (radius < 1) {
        SetPixel(center, color);
        return;
    }
    MEntryPoint("MDrawerOpenGL::Circle", [&] {
        // count equals radius, so larger circles get more segments: radius 3 gives 16 vertices.
        CircleOffsets(radius, radius);
        ClearVertices();
        for (const MVector2DT<double>& o : fPathNormals)
            AddVertex(center.x + o.x, center.y + o.y);
        BeginShape(color, op);
        glLineWidth(1.0f);
        DrawVertices(GL_LINE_LOOP, false);
    });
}

void MDrawerOpenGL::FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op)
{
    if (radius < 1) {
        SetPixel(center, color);
        return;
    }
    MEntryPoint("MDrawerOpenGL::FillCircle", [&] {
        // The solid disc stops half a pixel inside the radius and the fade reaches half a pixel
        // beyond it: radius 3 gives inner 2.5 and scale 1.4, so the ring ends at 3.5.
        const double inner = radius - 0.5, scale = (radius + 0.5) / inner;
        CircleOffsets(inner, radius);
        BeginShape(color, op);
        // The disc, then a ring from its edge out to half a pixel beyond the
        // radius, fading to transparent: a one-pixel soft edge.
        ClearVertices();
        for (const MVector2DT<double>& o : fPathNormals)
            AddVertex(center.x + o.x, center.y + o.y);
        DrawVertices(GL_POLYGON, false);
        ClearVertices();
        const uint32_t opaque = color.ToWord(), clear = Transparent(color);
        // The loop runs one step past the last offset and wraps to the first, closing the ring.
        for (int32_t i = 0; i <= fPathNormals.GetCount(); ++i) {
            const MVector2DT<double> o = fPathNormals[i % fPathNormals.GetCount()];
            AddVertex(center.x + o.x, center.y + o.y, opaque);
            AddVertex(center.x + o.x * scale, center.y + o.y * scale, clear);
        }
        DrawVertices(GL_TRIANGLE_STRIP, true);
    });
}

void MDrawerOpenGL::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color,
                                 MColorOp op)
{
    MEntryPoint("MDrawerOpenGL::FillTriangle", [&] {
        // Unit direction of an edge; an edge of zero length gives the zero vector, so its corner
        // moves only along the other edge.
        auto unit = [](MVector2DT<int> from, MVector2DT<int> to) {
            const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
            return length > 0 ? MVector2DT<double>(dx / length, dy / length) : MVector2DT<double>();
        };
        const MVector2DT<double> e1 = unit(a, b), e2 = unit(b, c), e3 = unit(c, a);
        // Each corner moves outward by half a pixel.
        BeginShape(color, op);
        glBegin(GL_TRIANGLES);
        // At each corner the half-sum of the direction from the previous corner and the reverse of
        // the edge to the next points outward along the corner's bisector.
        glVertex2d(a.x + (e3.x - e1.x) / 2, a.y + (e3.y - e1.y) / 2);
        glVertex2d(b.x + (e1.x - e2.x) / 2, b.y + (e1.y - e2.y) / 2);
        glVertex2d(c.x + (e2.x - e3.x) / 2, c.y + (e2.y - e3.y) / 2);
        glEnd();
    });
}

template <typename T>
void MDrawerOpenGL::Polygon(const MArray<MVector2DT<T>>& points, const MColor& color, MColorOp op,
                            const MVector2DT<int>& offset)
{
    // Fewer than three points draw nothing; GL_POLYGON fills correctly only convex outlines.
    if (points.GetCount() < 3)
        return;
    MEntryPoint("MDrawerOpenGL::FillPolygon", [&] {
        SetVertices(points, offset);
        BeginShape(color, op);
        DrawVertices(GL_POLYGON, false);
    });
}

void MDrawerOpenGL::FillPolygon(const MPointList& points, const MColor& color, MColorOp op,
                                const MVector2DT<int>& offset)
{
    Polygon(points, color, op, offset);
}

void MDrawerOpenGL::FillPolygon(const MPointListF& points, const MColor& color, MColorOp op,
                                const MVector2DT<int>& offset)
{
    Polygon(points, color, op, offset);
}

void MDrawerOpenGL::PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& color, MColorOp op,
                                         const MVector2DT<int>& offset)
{
    if (points.GetCount() < 2)
        return;
    MEntryPoint("MDrawerOpenGL::PaintHorizontalGraph", [&] {
        ClearVertices();
        // Each point pairs with the baseline below or above it, so the strip fills the area
        // between the graph and the baseline.
        for (const MVector2DT<double>& p : points) {
            AddVertex(p.x + offset.x, p.y + offset.y);
            AddVertex(p.x + offset.x, double(baseline) + offset.y);
        }
        BeginShape(color, op);
        DrawVertices(GL_TRIANGLE_STRIP, false);
    });
}

void MDrawerOpenGL::PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& color,
                                                 MColorOp op, const MVector2DT<int>& offset)
{
    // A shorter lower list bounds the strip: no point past it is read.
    const int32_t count = std::min(upper.GetCount(), lower.GetCount());
    if (count < 2)
        return;
    MEntryPoint("MDrawerOpenGL::PaintHorizontalIntervalGraph", [&] {
        ClearVertices();
        // Upper and lower points alternate, so the strip fills between the two curves point by
        // point.
        for (int32_t i = 0; i < count; ++i) {
            AddVertex(upper[i].x + offset.x, upper[i].y + offset.y);
            AddVertex(lower[i].x + offset.x, lower[i].y + offset.y);
        }
        BeginShape(color, op);
        DrawVertices(GL_TRIANGLE_STRIP, false);
    });
}

void MDrawerOpenGL::SetPixel(const MVector2DT<int>& point, const MColor& color)
{
    MEntryPoint("MDrawerOpenGL::SetPixel", [&] {
        // Always alpha-blended, whatever operation the caller used elsewhere.
        BeginShape(color, MColorOp::Alphablend);
        glBegin(GL_POINTS);
        glVertex2i(point.x, point.y);
        glEnd();
    });
}
