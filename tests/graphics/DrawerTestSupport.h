/*
 * Turns drawing calls into text that can be compared. Overloaded Text functions render each kind
 * of argument, and Line joins a call name and its rendered arguments with single spaces.
 * LoggingDrawer overrides the drawer's methods and pushes one such line per call into its public
 * log. Bitmaps, masks, fonts and strings passed to it are not rendered, so a line records only
 * geometry, alpha, colours and operation. Size and clip queries are answered from stored values
 * without logging, while GetFont logs its index and returns null, so code under test gets no font
 * from this drawer.
 */
#pragma once

// A drawer that draws nothing and logs every call it receives as a line of
// text ("FillRectangle 1,2,3,4 #01020304 Copy"), so what an offset view or a
// layout routine hands on can be compared with a table.

#include <sstream>
#include <string>
#include <vector>

#include "graphics/MDrawer.h"

namespace DrawerTest {

// Renders the corners in x1,y1,x2,y2 order, so {0, 0, 9, 9} gives "0,0,9,9", the form the expected
// tables use.
inline std::string Text(const MRectT<int>& r)
{
    std::ostringstream out;
    out << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    return out.str();
}
template <typename T>
std::string Text(const MVector2DT<T>& v)
{
    std::ostringstream out;
    out << v.x << "," << v.y;
    return out.str();
}
// Writes red, green, blue, then alpha, each as two upper-case hex digits, so MColor(1, 1, 1, 255)
// gives "#010101FF"; nine characters plus the terminator fit the 16-byte buffer.
inline std::string Text(const MColor& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", c.red, c.green, c.blue, c.alpha);
    return text;
}
inline std::string Text(MColorOp op) { return GetColorOpName(op); }
inline std::string Text(int32_t value) { return std::to_string(value); }
inline std::string Text(const MDrawColor& pen) { return Text(pen.color) + " " + Text(pen.op); }
// Puts the points inside brackets, separated by single spaces. The size test leaves out the
// separator before the first point, so {(0,2), (0,7)} gives "[0,2 0,7]" and an empty list gives
// "[]".
template <typename T>
std::string Text(const MArray<MVector2DT<T>>& points)
{
    std::string text = "[";
    for (const auto& point : points)
        text += (text.size() > 1 ? " " : "") + Text(point);
    return text + "]";
}

// The fold expression appends a space and each rendered part in argument order, so
// Line("SetClipRect", MRectT<int>(0, 0, 1, 1)) gives "SetClipRect 0,0,1,1"; a call with no parts
// gives just the name.
template <typename... Parts>
std::string Line(const char* name, const Parts&... parts)
{
    std::string line = name;
    ((line += " " + Text(parts)), ...);
    return line;
}

class LoggingDrawer : public MDrawer {
public:
    // The clip starts as the whole surface, with width - 1 and height - 1 as the last column and
    // row, so a 100 x 100 drawer reports 0,0,99,99 until SetClipRect changes it.
    LoggingDrawer(int32_t width, int32_t height) : fWidth(width), fHeight(height), fClip(0, 0, width - 1, height - 1) {}

    // Public so that tests can compare it with an expected vector, and clear it after setup calls
    // that would otherwise show up in the table.
    std::vector<std::string> log;

    int32_t GetWidth() override { return fWidth; }
    int32_t GetHeight() override { return fHeight; }
    MFont* GetFont(int32_t index) override
    {
        // Calls inside the class name DrawerTest::Line in full because the member function Line
        // below hides the free function of that name.
        log.push_back(DrawerTest::Line("GetFont", index));
        return nullptr;
    }
    MRectT<int> GetClipRect() override { return fClip; }
    // Stores the clip before logging so that a later GetClipRect returns it; a routine that saves
    // and restores the clip therefore logs both settings.
    void SetClipRect(const MRectT<int>& rect) override
    {
        fClip = rect;
        log.push_back(DrawerTest::Line("SetClipRect", rect));
    }
    void PatBlt(MRectT<int> d, const MBitmap&, MRectT<int> a, uint8_t o, MColorOp op) override
    {
        // The alpha byte is widened to int32_t so that it is logged as a decimal number; the
        // source bitmap itself leaves no trace in the line.
        log.push_back(DrawerTest::Line("PatBlt", d, a, int32_t(o), op));
    }
    void BitBlt(MRectT<int> d, const MBitmap&, MVector2DT<int> p, uint8_t o, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("BitBlt", d, p, int32_t(o), op));
    }
    void AlphaMask(MRectT<int> d, const MAlphaMask&, MVector2DT<int> p, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("AlphaMask", d, p, c, op));
    }
    void StretchBlt(MRectT<int> d, const MBitmap&, MRectT<int> a, uint8_t o, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("StretchBlt", d, a, int32_t(o), op));
    }
    void StretchBltH(MRectT<int> d, const MBitmap&, MRectT<int> a, uint8_t o, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("StretchBltH", d, a, int32_t(o), op));
    }
    void StretchBltV(MRectT<int> d, const MBitmap&, MRectT<int> a, uint8_t o, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("StretchBltV", d, a, int32_t(o), op));
    }
    void DrawAlignedText(MFont&, MRectT<int> r, const MString&, uint8_t alignment, const MColor& c,
                         MColorOp op) override
    {
        log.push_back(DrawerTest::Line("DrawAlignedText", r, int32_t(alignment), c, op));
    }
    void LineTo(const MVector2DT<int>& p, const MDrawColor& c) override { log.push_back(DrawerTest::Line("LineTo", p, c)); }
    void Line(const MVector2DT<int>& a, const MVector2DT<int>& b, const MDrawColor& c) override
    {
        log.push_back(DrawerTest::Line("Line", a, b, c));
    }
    void LineToF(const MVector2DT<double>& p, const MDrawColor& c) override { log.push_back(DrawerTest::Line("LineToF", p, c)); }
    void LineF(const MVector2DT<double>& a, const MVector2DT<double>& b, const MDrawColor& c) override
    {
        log.push_back(DrawerTest::Line("LineF", a, b, c));
    }
    void EndLineTo() override { log.push_back("EndLineTo"); }
    void Rectangle(MRectT<int> r, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("Rectangle", r, c, op));
    }
    void FillRectangle(MRectT<int> r, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("FillRectangle", r, c, op));
    }
    void FillRectangleGradient(MRectT<int> r, const MColor& a, const MColor& b, int32_t direction,
                               MColorOp op) override
    {
        log.push_back(DrawerTest::Line("FillRectangleGradient", r, a, b, direction, op));
    }
    void RoundRectangle(MRectT<int> r, int32_t radius, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("RoundRectangle", r, radius, c, op));
    }
    void FillRoundRectangle(MRectT<int> r, int32_t radius, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("FillRoundRectangle", r, radius, c, op));
    }
    void Circle(MVector2DT<int> centre, int32_t radius, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("Circle", centre, radius, c, op));
    }
    void FillCircle(MVector2DT<int> centre, int32_t radius, const MColor& c, MColorOp op) override
    {
        log.push_back(DrawerTest::Line("FillCircle", centre, radius, c, op));
    }
    void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, const MColor& color,
                      MColorOp op) override
    {
        log.push_back(DrawerTest::Line("FillTriangle", a, b, c, color, op));
    }
    void PolyLine(const MPointList& points, const MDrawColor& c, const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("PolyLine", points, c, offset));
    }
    void PolyLineF(const MPointListF& points, const MDrawColor& c, const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("PolyLineF", points, c, offset));
    }
    void FillPolygon(const MPointList& points, const MColor& c, MColorOp op, const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("FillPolygon", points, c, op, offset));
    }
    // Logged as FillPolygonF so that a table can tell this floating-point overload from the
    // integer one, which shares its name.
    void FillPolygon(const MPointListF& points, const MColor& c, MColorOp op, const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("FillPolygonF", points, c, op, offset));
    }
    void PaintHorizontalPolyLine(const MPointListF& points, const MDrawColor& c, const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("PaintHorizontalPolyLine", points, c, offset));
    }
    void PaintHorizontalGraph(MPointListF& points, int32_t baseline, const MColor& c, MColorOp op,
                              const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("PaintHorizontalGraph", points, baseline, c, op, offset));
    }
    void PaintHorizontalIntervalGraph(MPointListF& upper, const MPointListF& lower, const MColor& c, MColorOp op,
                                      const MVector2DT<int>& offset) override
    {
        log.push_back(DrawerTest::Line("PaintHorizontalIntervalGraph", upper, lower, c, op, offset));
    }
    void SetPixel(const MVector2DT<int>& p, const MColor& c) override { log.push_back(DrawerTest::Line("SetPixel", p, c)); }

private:
    int32_t fWidth, fHeight;
    MRectT<int> fClip;
};

}  // namespace DrawerTest
