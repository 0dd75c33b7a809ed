#pragma once

// The drawing interface through which windows, controls, graphs, meters and
// styles paint. MDrawer's own implementation of every operation is an offset
// view: it forwards to an inner drawer with its origin added (integer
// positions held inside the 32-bit range). The software
// drawer (MDrawerToMBitmap) and the GPU drawer replace the operations.
// MDrawerUsingStyle adds the answers of one control's style.

#include <cstdint>

#include "core/MArray.h"
#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "graphics/MColor.h"

class MAlphaMask;
class MBitmap;
class MCursor;
class MFont;

// The pen of the line operations: colour, colour operation and width (the
// software drawer draws one pixel wide).
struct MDrawColor {
    MColor color;
    MColorOp op = MColorOp::Alphablend;
    int32_t lineWidth = 1;
};

using MPointList = MArray<MVector2DT<int>>;
using MPointListF = MArray<MVector2DT<double>>;

class MDrawer : public MObject {
public:
    MDrawer() = default;
    // An offset view onto inner; sizeOverride, where not 0, is the reported size.
    MDrawer(MDrawer* inner, MVector2DT<int> origin, MVector2DT<int> sizeOverride = {});
    ~MDrawer() override;

    MDrawer* GetInner() const noexcept { return fInner; }
    void SetInner(MDrawer* inner) noexcept { fInner = inner; }
    MVector2DT<int> GetOrigin() const noexcept { return fOrigin; }
    void SetOrigin(MVector2DT<int> origin) noexcept { fOrigin = origin; }
    MVector2DT<int> GetSizeOverride() const noexcept { return fSizeOverride; }
    void SetSizeOverride(MVector2DT<int> size) noexcept { fSizeOverride = size; }
    uint8_t GetTextShadow() const noexcept { return fTextShadow; }
    void SetTextShadow(uint8_t strength) noexcept { fTextShadow = strength; }

    // The entry through which text is drawn: nothing for a transparent
    // colour; the rectangle is moved by this drawer's origin once and handed
    // to the text slot, which therefore passes rectangles on unchanged. For a
    // font of line height 11 or more and a shadow alpha ((shadow strength *
    // (alpha + 1)) >> 8) above 0, the text is drawn first one pixel right and
    // down in the inverted colour with that alpha. An installed text-fit
    // recorder (MTextFit.h) sees the text first. Exceptions stop here
    // ("MDrawer::AlignedTextOut").
    void AlignedTextOut(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                        MColorOp op);

    // --- The operations, in slot order ----------------------------------

    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    // Style queries: a plain drawer asks its inner drawer; without one, none.
    virtual MCursor* GetCursor(int32_t id);
    virtual MBitmap* GetBitmap(int32_t id);
    // The standard icon (an MStdIcon index) as an alpha mask.
    virtual MAlphaMask* GetIcon(int32_t id);
    virtual MFont* GetFont(int32_t index);
    virtual MColor GetColor(int32_t id);
    virtual MColor AdjustColor(const MColor& color);
    virtual int32_t GetMetric(int32_t id);
    virtual int32_t ScaleX(int32_t value);
    virtual int32_t ScaleY(int32_t value);
    virtual uint8_t GetState();
    virtual void SetState(uint8_t state);
    virtual MRectT<int> GetClipRect();
    virtual void SetClipRect(const MRectT<int>& rect);
    virtual void PatBlt(MRectT<int> destination, const MBitmap& pattern, MRectT<int> area, uint8_t opacity,
                        MColorOp op);
    virtual void BitBlt(MRectT<int> destination, const MBitmap& source, MVector2DT<int> position, uint8_t opacity,
                        MColorOp op);
    virtual void AlphaMask(MRectT<int> destination, const MAlphaMask& mask, MVector2DT<int> position,
                           const MColor& color, MColorOp op);
    virtual void StretchBlt(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                            MColorOp op);
    // The second BitBlt and AlphaMask entries only call the first ones; they
    // are folded into them.
    virtual void StretchBltH(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                             MColorOp op);
    virtual void StretchBltV(MRectT<int> destination, const MBitmap& source, MRectT<int> area, uint8_t opacity,
                             MColorOp op);
    // The text slot: the rectangle already carries the origin (see
    // AlignedTextOut), so the offset view passes it on unchanged.
    virtual void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment,
                                 const MColor& color, MColorOp op);
    virtual void LineTo(const MVector2DT<int>& point, const MDrawColor& color);
    virtual void Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MDrawColor& color);
    virtual void LineToF(const MVector2DT<double>& point, const MDrawColor& color);
    virtual void LineF(const MVector2DT<double>& from, const MVector2DT<double>& to, const MDrawColor& color);
    virtual void EndLineTo();
    virtual void Rectangle(MRectT<int> rect, const MColor& color, MColorOp op);
    virtual void FillRectangle(MRectT<int> rect, const MColor& color, MColorOp op);
    // direction 1: left to right; any other: top to bottom.
    virtual void FillRectangleGradient(MRectT<int> rect, const MColor& first, const MColor& second, int32_t direction,
                                       MColorOp op);
    virtual void RoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op);
    virtual void FillRoundRectangle(MRectT<int> rect, int32_t radius, const MColor& color, MColorOp op);
    virtual void Circle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op);
    virtual void FillCircle(MVector2DT<int> center, int32_t radius, const MColor& color, MColorOp op);
    virtual void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color,
                              MColorOp op);
    // The offset is added to every point as it is drawn; the list stays.
    virtual void PolyLine(const MPointList& points, const MDrawColor& color, const MVector2DT<int>& offset);
    virtual void PolyLineF(const MPointListF& points, const MDrawColor& color, const MVector2DT<int>& offset);
    virtual void FillPolygon(const MPointList& points, const MColor& color, MColorOp op, const MVector2DT<int>& offset);
    virtual void FillPolygon(const MPointListF& points, const MColor& color, MColorOp op,
                             const MVector2DT<int>& offset);
    virtual void PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& color,
                                         const MVector2DT<int>& offset);
    // The list is changed during the call and restored; the baseline is in
    // list coordinates.
    virtual void PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& color, MColorOp op,
                                      const MVector2DT<int>& offset);
    virtual void PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& color,
                                              MColorOp op, const MVector2DT<int>& offset);
    virtual void SetPixel(const MVector2DT<int>& point, const MColor& color);

    // For the checks of what a user sees: the bitmap this drawer's drawing
    // lands in, with anything pending there made real, and where this
    // drawer's (0, 0) lies in it; null where drawing lands elsewhere.
    virtual const MBitmap* GetPaintedPixels(MVector2DT<int>& offset);
    // Whether GetState is the paint state of a control; a drawer without a
    // style knows none and answers 0.
    virtual bool KnowsPaintState();

private:
    MDrawer* fInner = nullptr;
    MVector2DT<int> fOrigin;
    MVector2DT<int> fSizeOverride;
    uint8_t fTextShadow = 0;
};

// The offsets that give a real-valued polyline a width: the end points carry
// the normal of their segment, inner points the unit bisector of the two
// adjacent normals, all times the width.
void ComputePolylineOffsets(const MPointListF& points, double width, MPointListF& offsets);
