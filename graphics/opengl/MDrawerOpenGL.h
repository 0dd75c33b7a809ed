#pragma once

// The drawer that paints through OpenGL: each drawing operation becomes
// immediate-mode calls on the window's context (current on the calling
// thread), colour operations become blend functions, bitmaps and masks are
// drawn as cached textures (MOpenGLTexture) and text glyph by glyph from the
// font's masks. A frame goes into an off-screen frame buffer when one was
// made, and is copied to the window's buffer at its end; otherwise it is
// drawn straight into the window's buffer. Integer coordinates address pixel
// centres. Every operation stops its exceptions ("MDrawerOpenGL::<name>").

#include <cstdint>
#include <vector>

#include "graphics/MDrawer.h"

class MOpenGLTexture;

class MDrawerOpenGL : public MDrawer {
public:
    MDrawerOpenGL() = default;
    // Forgets the frame buffer (deletes nothing).
    ~MDrawerOpenGL() override;

    // --- Frame control, with the window's context current ----------------

    // Binds the frame buffer (when there is one), sizes the clip and the
    // projection to the frame and sets the GL state every operation relies on.
    void BeginFrame(MVector2DT<int> size);
    // Copies the off-screen frame to the window's buffer and flushes.
    void EndFrame();
    // Binds the frame buffer and sizes its texture: the frame's size while
    // textures of any size are allowed, otherwise powers of two of at least
    // 64. False when there is none; an incomplete one is dropped and false.
    bool EnsureFramebuffer();
    // Drops the frame buffer's names without deleting them (the view and
    // its context went away).
    void ForgetFramebuffer() noexcept;
    // The renderer's part: makes the frame buffer and its texture (nearest
    // filtering) for frames of the size; false, drawing straight to the
    // window, when the GL cannot. DeleteFramebuffer deletes both.
    bool CreateFramebuffer(MVector2DT<int> size);
    void DeleteFramebuffer();
    uint32_t GetFramebuffer() const noexcept { return fFramebuffer; }
    MVector2DT<int> GetFrameTextureSize() const noexcept { return fFrameTextureSize; }
    // Set by BeginFrame when the frame buffer could not be used.
    bool IsFramebufferMissing() const noexcept { return fFramebufferMissing; }
    // The frame, rows top to bottom, alpha 255.
    void GetScreenShot(MBitmap& bitmap);

    // --- The drawing interface --------------------------------------------

    int32_t GetWidth() override;
    int32_t GetHeight() override;
    MRectT<int> GetClipRect() override;
    void SetClipRect(const MRectT<int>& rect) override;
    void PatBlt(MRectT<int> destination, const MBitmap& pattern, MRectT<int> area, uint8_t opacity,
                MColorOp op) override;
    void BitBlt(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position, uint8_t opacity,
                MColorOp op) override;
    void AlphaMask(MRectT<int> destination, const MAlphaMask& mask, MVector2DT<int> position, const MColor& color,
                   MColorOp op) override;
    void StretchBlt(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                    MColorOp op) override;
    void StretchBltH(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                     MColorOp op) override;
    void StretchBltV(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                     MColorOp op) override;
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override;
    // A strip opened by LineTo or LineToF stays open until EndLineTo; no
    // other operation may come in between.
    void LineTo(const MVector2DT<int>& point, const MDrawColor& color) override;
    void Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color) override;
    void LineToF(const MVector2DT<double>& point, const MDrawColor& color) override;
    void LineF(const MVector2DT<double>& from, const MVector2DT<double>& to, const MDrawColor& color) override;
    void EndLineTo() override;
    void Rectangle(MRectT<int> rect, const MColor& color, MColorOp op) override;
    void FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op) override;
    void FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second, int32_t direction,
                               MColorOp op) override;
    void RoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op) override;
    void FillRoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op) override;
    void Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op) override;
    void FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op) override;
    void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color,
                      MColorOp op) override;
    // Polylines and the graph fills draw from two points, as the software
    // drawer does, polygons (convex outlines) from three; fewer draw nothing.
    void PolyLine(const MPointList& points, const MDrawColor& color, const MVector2DT<int>& offset) override;
    void PolyLineF(const MPointListF& points, const MDrawColor& color, const MVector2DT<int>& offset) override;
    void FillPolygon(const MPointList& points, const MColor& color, MColorOp op,
                     const MVector2DT<int>& offset) override;
    void FillPolygon(const MPointListF& points, const MColor& color, MColorOp op,
                     const MVector2DT<int>& offset) override;
    void PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& color,
                                 const MVector2DT<int>& offset) override;
    void PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& color, MColorOp op,
                              const MVector2DT<int>& offset) override;
    void PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& color, MColorOp op,
                                      const MVector2DT<int>& offset) override;
    void SetPixel(const MVector2DT<int>& point, const MColor& color) override;

    // Draws the source pixels sx1..sx2, sy1..sy2 of the texture's image onto
    // the destination pixels, modulated by the current colour.
    void PaintGLTexture(const MRectT<int>& destination, const MRectT<int>& source, const MOpenGLTexture* texture,
                        MColorOp op);

private:
    void ApplyClip();
    // The clip, the colour and the blend function of the operation.
    void BeginShape(const MColor& color, MColorOp op);
    void BeginPen(const MDrawColor& pen);
    // Quarter-circle offsets of radius r, count points, end points left out.
    void BuildQuarterCircle(double radius, int32_t count, bool fromCorner);
    // The circle's offsets clockwise from the top, 4 count + 4 of them.
    void CircleOffsets(double radius, int32_t count);
    void ClearVertices() noexcept;
    void AddVertex(double x, double y, uint32_t colour = 0);
    // Draws the scratch vertices (with their colours when coloured).
    void DrawVertices(uint32_t mode, bool coloured, size_t first = 0, size_t count = SIZE_MAX);
    void StripPoint(const char* name, double x, double y, const MDrawColor& pen);
    void Segment(const char* name, MVector2DT<double> from, MVector2DT<double> to, const MDrawColor& pen);
    template <typename T>
    void SetVertices(const MArray<MVector2DT<T>>& points, const MVector2DT<int>& offset);
    template <typename T>
    void Polygon(const MArray<MVector2DT<T>>& points, const MColor& color, MColorOp op, const MVector2DT<int>& offset);
    void RoundOutline(const MRectT<double>& box, int32_t radius);
    void SoftEdgedStrips(const MPointListF& points, const MDrawColor& pen, const MVector2DT<int>& offset);
    // What of the texture covers the destination: the area one to one or
    // stretched, the area tiled, or stretched one way and tiled the other.
    enum class SourceKind { Area, Tiled, StretchedAcross, StretchedDown };
    void BitmapOperation(const char* name, MRectT<int> destination, const MBitmap& bitmap, MRectT<int> area,
                         SourceKind kind, uint8_t opacity, MColorOp op);

    int32_t fFrameWidth = 0;
    int32_t fFrameHeight = 0;
    bool fFramebufferMissing = false;
    MRectT<int> fClipRect{0, 0, -1, -1};
    bool fClipDirty = false;
    int32_t fLineStripLength = 0;
    uint32_t fFramebuffer = 0;
    uint32_t fFrameTexture = 0;
    MVector2DT<int> fFrameTextureSize;
    // Scratch storage kept between calls; it only grows.
    std::vector<double> fCircleSin;
    std::vector<double> fCircleCos;
    MPointListF fPathNormals;
    struct Band {
        double top, bottom;
    };
    std::vector<Band> fBands;
    std::vector<float> fVertices;
    std::vector<uint32_t> fVertexColours;
};
