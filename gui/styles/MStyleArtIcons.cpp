// The standard icons of our styles: one glyph per icon name, drawn in units
// of the icon's side so every size gets the same picture.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/MException.h"
#include "core/MString.h"
#include "gui/styles/MStyleArtShapes.h"
#include "values/MGUIEnumerations.h"

namespace MStyleArt {

namespace {

// Pi is used for every conversion between degrees and radians below.
constexpr double kIconPi = 3.14159265358979;

using IconPoints = std::vector<std::pair<double, double>>;

// A point belongs to the result when it is in the kept shape but not in the cut one. Both shapes
// are captured by value, so the result stands alone.
ArtShape IconMinus(ArtShape kept, ArtShape cut)
{
    return [kept, cut](double x, double y) { return kept(x, y) && !cut(x, y); };
}

// A point belongs to the result only when it is in both shapes; the result is their intersection.
ArtShape IconBoth(ArtShape first, ArtShape second)
{
    return [first, second](double x, double y) { return first(x, y) && second(x, y); };
}

// Shapes in units of the icon's side (0 to 1, y down), drawn at a side in
// pixels. Lines are "thin" unless named bold; on small icons both keep more
// than a pixel, so a line does not fade to grey between two pixel rows.
class IconPen {
public:
    // Bold lines are a side/8 wide and thin lines a side/10, with floors of 1.6 and 1.3 pixels.
    // Side 16 gives bold 2 and thin 1.6, side 10 gives 1.6 and 1.3, and side 32 gives 4 and 3.2.
    explicit IconPen(int32_t side) : fSide(side), fBold(std::max(1.6, side / 8.0)), fThin(std::max(1.3, side / 10.0)) {}

    double Side() const { return fSide; }
    double Bold() const { return fBold; }

    ArtShape Line(double x0, double y0, double x1, double y1) const { return Stroke(x0, y0, x1, y1, fThin); }
    ArtShape BoldLine(double x0, double y0, double x1, double y1) const { return Stroke(x0, y0, x1, y1, fBold); }
    // The end points are in units of the side, but the width is in pixels. Callers that want a
    // width that grows with the icon pass a multiple of the side.
    ArtShape Stroke(double x0, double y0, double x1, double y1, double pixels) const
    {
        return ArtStroke(x0 * fSide, y0 * fSide, x1 * fSide, y1 * fSide, pixels);
    }
    // An open polyline through the points, or closed when asked.
    ArtShape Path(IconPoints points, bool closed = false) const
    {
        // A pixel is inside when it lies within half a thin width of any segment. A closed path
        // has as many segments as points, and an open one has one fewer: four points give 4 or 3
        // segments. With no points nothing is drawn, and a closed single point becomes a dot.
        const double s = fSide, half = fThin / 2;
        return [points, closed, s, half](double x, double y) {
            const size_t count = points.size();
            for (size_t i = 0; i + (closed ? 0 : 1) < count; ++i) {
                const auto [x0, y0] = points[i];
                const auto [x1, y1] = points[(i + 1) % count];
                if (SegmentDistance(x, y, x0 * s, y0 * s, x1 * s, y1 * s) <= half)
                    return true;
            }
            return false;
        };
    }
    // Only the rectangle's outline is drawn; Box draws a filled rectangle.
    ArtShape Frame(double x0, double y0, double x1, double y1) const
    {
        return Path({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
    }
    // The ring's thickness is the thin line width, in pixels.
    ArtShape Ring(double cx, double cy, double radius) const { return ArtRing(cx * fSide, cy * fSide, radius * fSide, fThin); }
    ArtShape Disc(double cx, double cy, double radius) const { return ArtDisc(cx * fSide, cy * fSide, radius * fSide); }
    ArtShape Box(double x0, double y0, double x1, double y1) const
    {
        return ArtBox(x0 * fSide, y0 * fSide, x1 * fSide, y1 * fSide);
    }
    // The test runs in units of the side. The point is clamped into the rectangle shrunk by the
    // radius, and it is inside when it lies within the radius of the clamped point and within the
    // rectangle. For the badge (0.08 to 0.92, radius 0.16), the point (0.1, 0.1) clamps to (0.24,
    // 0.24), lies 0.198 away, and falls outside the corner.
    ArtShape RoundBox(double x0, double y0, double x1, double y1, double radius) const
    {
        const double s = fSide;
        return [=](double x, double y) {
            const double u = x / s, v = y / s;
            const double cu = std::clamp(u, x0 + radius, x1 - radius), cv = std::clamp(v, y0 + radius, y1 - radius);
            return u >= x0 && u <= x1 && v >= y0 && v <= y1 && std::hypot(u - cu, v - cv) <= radius;
        };
    }
    // The points arrive as a copy, so they are scaled to pixels in place and moved into
    // ArtPolygon.
    ArtShape Polygon(IconPoints points) const
    {
        for (auto& point : points)
            point = {point.first * fSide, point.second * fSide};
        return ArtPolygon(std::move(points));
    }
    // An arc from one angle to another, in degrees clockwise from the right.
    ArtShape Arc(double cx, double cy, double radius, double from, double to) const
    {
        // Since y grows downward, rising angles turn clockwise on screen. Adding 720 keeps the
        // fmod argument positive for any start up to 540. From 180 to 360 gives the top half: a
        // point straight above sits at -90, and (-90 - 180 + 720) mod 360 = 90 is at most 180. A
        // point straight below gives 270 and is left out. A span may pass 360, as 160 to 390 does.
        const double s = fSide, half = fThin / 2;
        return [=](double x, double y) {
            const double dx = x - cx * s, dy = y - cy * s;
            if (std::fabs(std::hypot(dx, dy) - radius * s) > half)
                return false;
            const double angle = std::atan2(dy, dx) * 180 / kIconPi;
            return std::fmod(angle - from + 720.0, 360.0) <= to - from;
        };
    }
    // A filled arrowhead with its tip at a point, pointing at an angle.
    ArtShape Head(double tipX, double tipY, double angle, double length) const
    {
        // The base lies a length behind the tip along the angle, and its corners lie 0.8 lengths
        // to each side. For the tip (0.5, 0.92) at 90 degrees with length 0.36, the base is at
        // (0.5, 0.56) with corners at 0.212 and 0.788. The angle 90 points down and 270 points up.
        const double dx = std::cos(angle * kIconPi / 180), dy = std::sin(angle * kIconPi / 180);
        const double baseX = tipX - dx * length, baseY = tipY - dy * length, half = length * 0.8;
        return Polygon({{tipX, tipY}, {baseX - dy * half, baseY + dx * half}, {baseX + dy * half, baseY - dx * half}});
    }
    // A line with an arrowhead at its end.
    ArtShape Arrow(double x0, double y0, double x1, double y1, double head = 0.28) const
    {
        // The shaft stops 0.7 of the head's length before the tip. It therefore ends inside the
        // head and does not reach past the point.
        const double length = std::hypot(x1 - x0, y1 - y0);
        const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
        return ArtUnion({Line(x0, y0, x1 - ux * head * 0.7, y1 - uy * head * 0.7),
                         Head(x1, y1, std::atan2(uy, ux) * 180 / kIconPi, head)});
    }
    // A clockwise arc ending in an arrowhead.
    ArtShape ArcArrow(double cx, double cy, double radius, double from, double to) const
    {
        // The tip starts at the arc's end point and moves 0.55 head lengths along the clockwise
        // tangent (-sin, cos). The head points at to + 90, which is that tangent's direction, so
        // the head continues the arc's sweep.
        const double end = to * kIconPi / 180;
        const double headLength = 0.26;
        const double tipX = cx + radius * std::cos(end) - std::sin(end) * headLength * 0.55;
        const double tipY = cy + radius * std::sin(end) + std::cos(end) * headLength * 0.55;
        return ArtUnion({Arc(cx, cy, radius, from, to), Head(tipX, tipY, to + 90, headLength)});
    }
    // The outline of a stadium around a segment.
    ArtShape Capsule(double x0, double y0, double x1, double y1, double radius) const
    {
        // The pixels drawn are those whose distance from the segment is the radius, give or take
        // half a thin width. The segment's ends are rounded off.
        const double s = fSide, half = fThin / 2;
        return [=](double x, double y) {
            return std::fabs(SegmentDistance(x, y, x0 * s, y0 * s, x1 * s, y1 * s) - radius * s) <= half;
        };
    }
    ArtShape Ellipse(double cx, double cy, double rx, double ry) const
    {
        const double s = fSide, half = fThin / 2;
        // The level is the normalised radius, which is 1 on the ellipse. Dividing its distance
        // from 1 by the level's slope estimates the distance to the curve in units, and scaling by
        // the side gives pixels. The 1e-9 floor keeps the centre from dividing by zero.
        return [=](double x, double y) {
            const double u = (x / s - cx) / rx, v = (y / s - cy) / ry;
            const double level = std::hypot(u, v);
            const double slope = std::hypot(u / rx, v / ry) / std::max(level, 1e-9);
            return std::fabs(level - 1) / slope * s <= half;
        };
    }
    // A shape scaled by a factor and moved so its unit square starts at a point.
    ArtShape Placed(ArtShape shape, double scale, double left, double top) const
    {
        // The mapping is inverse: each pixel is moved back and shrunk before the shape is sampled,
        // so the shape's unit square lands at left, top with a side of scale times the icon. The
        // save-as pencil at 0.6 from 0.4 covers 0.4 to 1.0.
        const double s = fSide;
        return [=](double x, double y) { return shape((x - left * s) / scale, (y - top * s) / scale); };
    }
    ArtShape FlippedX(ArtShape shape) const
    {
        // Sampling at s - x mirrors the shape about the icon's vertical centre line.
        const double s = fSide;
        return [=](double x, double y) { return shape(s - x, y); };
    }
    ArtShape FlippedY(ArtShape shape) const
    {
        // Sampling at s - y mirrors the shape about the icon's horizontal centre line.
        const double s = fSide;
        return [=](double x, double y) { return shape(x, s - y); };
    }
    ArtShape TurnedClockwise(ArtShape shape) const
    {
        // Sampling at (y, s - x) moves the shape's top edge to the right and its right edge to the
        // bottom, which turns it a quarter clockwise.
        const double s = fSide;
        return [=](double x, double y) { return shape(y, s - x); };
    }

private:
    double fSide;
    double fBold;
    double fThin;
};

// A five-pointed star's corners.
IconPoints IconStar(double cx, double cy, double outer, double inner)
{
    // Ten corners, one every 36 degrees, alternating between the outer and inner radius. The first
    // points straight up, at -90 degrees, since y grows downward.
    IconPoints points;
    for (int32_t i = 0; i < 10; ++i) {
        const double angle = (-90 + 36 * i) * kIconPi / 180, radius = i % 2 ? inner : outer;
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return points;
}

// The shape is the glyph's whole picture at the pen's size, matched to an icon by its name.
struct IconGlyph {
    const char* name;
    ArtShape shape;
};

// Every standard icon's glyph at the pen's size.
std::vector<IconGlyph> IconGlyphs(const IconPen& p)
{
    // The side and the bold width are also used directly, in widths that must grow with the icon.
    const double s = p.Side();
    const double bold = p.Bold();
    // The arrows first: chevrons of three weights, then filled triangles, as
    // the standard icons count them.
    std::vector<IconGlyph> glyphs;
    // The glyph name comes from the index, so the first 12 names are fixed by position. i % 4
    // picks the direction and i / 4 picks the weight: indices 0 to 3 are bold, 4 to 7 double bold
    // and 8 to 11 at 0.6 of bold.
    static const int32_t directions[4] = {2, 0, 3, 1}; // left, right, up, down
    const double weights[3] = {bold, 2 * bold, bold * 0.6};
    for (int32_t i = 0; i < 12; ++i)
        glyphs.push_back({MStdIcon::GetName(i), ArtChevron(s, directions[i % 4], weights[i / 4])});
    // The triangles' direction codes come in a different order from the chevrons', matching icon
    // indices 12 to 15.
    static const int32_t triangles[4] = {0, 2, 3, 1}; // right, left, up, down
    for (int32_t i = 0; i < 4; ++i)
        glyphs.push_back({MStdIcon::GetName(12 + i), ArtTriangle(s, triangles[i])});

    // Pictures that several glyphs share.
    const ArtShape plus = ArtUnion({p.BoldLine(0.5, 0.2, 0.5, 0.8), p.BoldLine(0.2, 0.5, 0.8, 0.5)});
    // The cross is drawn with bold lines, which sets it apart from the thin cross in "mul".
    const ArtShape cross = ArtUnion({p.BoldLine(0.24, 0.24, 0.76, 0.76), p.BoldLine(0.76, 0.24, 0.24, 0.76)});
    const ArtShape check = ArtUnion({p.BoldLine(0.2, 0.55, 0.42, 0.75), p.BoldLine(0.42, 0.75, 0.8, 0.25)});
    // The box uses bold strokes so its outline stays solid at 10 pixels.
    const ArtShape checkbox = ArtUnion({p.Stroke(0.15, 0.15, 0.85, 0.15, bold), p.Stroke(0.85, 0.15, 0.85, 0.85, bold),
                                        p.Stroke(0.85, 0.85, 0.15, 0.85, bold), p.Stroke(0.15, 0.85, 0.15, 0.15, bold)});
    // The closed path leaves the top right corner cut, as a folded page.
    const ArtShape page = p.Path({{0.2, 0.08}, {0.62, 0.08}, {0.8, 0.26}, {0.8, 0.92}, {0.2, 0.92}}, true);
    const ArtShape folder = p.Polygon({{0.06, 0.16}, {0.4, 0.16}, {0.48, 0.28}, {0.94, 0.28}, {0.94, 0.86}, {0.06, 0.86}});
    // A disk: the shutter's window and the label cut out of the body.
    const ArtShape floppy = ArtUnion({IconMinus(p.Polygon({{0.1, 0.1}, {0.74, 0.1}, {0.9, 0.26}, {0.9, 0.9}, {0.1, 0.9}}),
                                                ArtUnion({p.Box(0.28, 0.1, 0.68, 0.36), p.Box(0.24, 0.54, 0.76, 0.9)})),
                                      p.Box(0.5, 0.14, 0.62, 0.3)});
    // The pencil lies along a 45-degree axis rising from (0.12, 0.88); d is that diagonal's unit
    // step. at(along, side) moves along the axis and across it, so at(1, 0) is (0.827, 0.173). The
    // body is 0.22 across with its tip at along 0. The band from 0.76 to 0.82 is cut 0.05 wider on
    // each side so that it cuts right through.
    const ArtShape pencil = [&p] {
        const double d = std::sqrt(0.5), half = 0.11;
        const auto at = [d](double along, double side) {
            return std::make_pair(0.12 + along * d + side * d, 0.88 - along * d + side * d);
        };
        return IconMinus(p.Polygon({at(0, 0), at(0.24, -half), at(1.0, -half), at(1.0, half), at(0.24, half)}),
                         p.Polygon({at(0.76, -half - 0.05), at(0.82, -half - 0.05), at(0.82, half + 0.05),
                                    at(0.76, half + 0.05)}));
    }();
    const ArtShape magnifier = ArtUnion({p.Ring(0.42, 0.42, 0.28), p.BoldLine(0.62, 0.62, 0.9, 0.9)});
    const ArtShape speaker = p.Polygon({{0.08, 0.36}, {0.26, 0.36}, {0.48, 0.14}, {0.48, 0.86}, {0.26, 0.64}, {0.08, 0.64}});
    const ArtShape tray = p.Path({{0.12, 0.62}, {0.12, 0.88}, {0.88, 0.88}, {0.88, 0.62}});
    const ArtShape clipboard = ArtUnion({p.Frame(0.16, 0.16, 0.74, 0.92), p.Box(0.3, 0.08, 0.6, 0.24)});
    // The arc runs clockwise from -40 to 250 degrees, 290 degrees in all, with its head at the
    // end.
    const ArtShape rotate = p.ArcArrow(0.5, 0.54, 0.32, -40, 250);
    // The top half of a circle, with a downward head at its left end.
    const ArtShape undo = ArtUnion({p.Arc(0.52, 0.62, 0.3, 180, 360), p.Head(0.22, 0.86, 90, 0.3)});
    const ArtShape collapse = ArtUnion({p.BoldLine(0.14, 0.2, 0.86, 0.2), p.Polygon({{0.22, 0.4}, {0.78, 0.4}, {0.5, 0.8}})});
    const ArtShape snap = ArtUnion({p.BoldLine(0.06, 0.5, 0.94, 0.5), p.Arrow(0.5, 0.04, 0.5, 0.4, 0.2),
                                    p.Arrow(0.5, 0.96, 0.5, 0.6, 0.2)});
    const ArtShape fade = p.Polygon({{0.08, 0.14}, {0.92, 0.86}, {0.08, 0.86}});
    const ArtShape lockBody = IconMinus(p.RoundBox(0.18, 0.44, 0.82, 0.92, 0.06),
                                        ArtUnion({p.Disc(0.5, 0.62, 0.07), p.Box(0.46, 0.62, 0.54, 0.8)}));
    const ArtShape rewind = ArtUnion({p.Polygon({{0.5, 0.22}, {0.5, 0.78}, {0.1, 0.5}}),
                                      p.Polygon({{0.9, 0.22}, {0.9, 0.78}, {0.5, 0.5}})});
    const ArtShape nextSong = ArtUnion({p.Polygon({{0.08, 0.22}, {0.08, 0.78}, {0.42, 0.5}}),
                                        p.Polygon({{0.42, 0.22}, {0.42, 0.78}, {0.76, 0.5}}), p.Box(0.78, 0.22, 0.9, 0.78)});
    const ArtShape thumb = ArtUnion({p.Box(0.08, 0.46, 0.24, 0.9), p.RoundBox(0.3, 0.46, 0.86, 0.9, 0.08),
                                     p.Polygon({{0.3, 0.5}, {0.44, 0.08}, {0.6, 0.12}, {0.56, 0.5}})});
    const ArtShape star = p.Polygon(IconStar(0.5, 0.54, 0.46, 0.19));
    const ArtShape heart = ArtUnion({p.Disc(0.3, 0.36, 0.2), p.Disc(0.7, 0.36, 0.2),
                                     p.Polygon({{0.11, 0.44}, {0.89, 0.44}, {0.5, 0.88}})});
    const ArtShape badge = p.RoundBox(0.08, 0.08, 0.92, 0.92, 0.16);
    // The path has 25 points spanning one full period from x 0.06 to 0.94, swinging 0.3 above and
    // below the middle.
    const ArtShape sine = [&p] {
        IconPoints points;
        for (int32_t i = 0; i <= 24; ++i)
            points.push_back({0.06 + 0.88 * i / 24, 0.5 - 0.3 * std::sin(2 * kIconPi * i / 24)});
        return p.Path(points);
    }();

    // ArtIcon looks these up by name, so their order does not matter, but each name must be
    // spelled exactly as MStdIcon gives it. The eye is the outline left when a thinner lens is cut
    // from a thicker one; each lens is the intersection of two large discs. The "selector" icon
    // keeps its frame only on alternate fifths of the side, which makes the frame dashed.
    const IconGlyph named[] = {
        {"add", ArtUnion({p.Ring(0.5, 0.5, 0.42), p.Line(0.5, 0.27, 0.5, 0.73), p.Line(0.27, 0.5, 0.73, 0.5)})},
        {"delete", ArtUnion({p.BoldLine(0.12, 0.22, 0.88, 0.22), p.Line(0.38, 0.1, 0.62, 0.1),
                             p.Path({{0.22, 0.3}, {0.28, 0.9}, {0.72, 0.9}, {0.78, 0.3}}), p.Line(0.42, 0.4, 0.42, 0.78),
                             p.Line(0.58, 0.4, 0.58, 0.78)})},
        {"replace", ArtUnion({p.Frame(0.08, 0.08, 0.44, 0.44), p.Box(0.56, 0.56, 0.92, 0.92),
                              p.Line(0.26, 0.44, 0.26, 0.74), p.Arrow(0.26, 0.74, 0.54, 0.74, 0.2)})},
        {"moveup", ArtUnion({p.BoldLine(0.5, 0.9, 0.5, 0.4), p.Head(0.5, 0.08, 270, 0.36)})},
        {"movedown", ArtUnion({p.BoldLine(0.5, 0.1, 0.5, 0.6), p.Head(0.5, 0.92, 90, 0.36)})},
        {"duplicate", ArtUnion({IconMinus(p.Frame(0.08, 0.08, 0.6, 0.6), p.Box(0.3, 0.3, 1, 1)), p.Box(0.36, 0.36, 0.92, 0.92)})},
        {"merge", ArtUnion({p.Line(0.16, 0.08, 0.5, 0.46), p.Line(0.84, 0.08, 0.5, 0.46), p.Arrow(0.5, 0.46, 0.5, 0.94)})},
        {"report", ArtUnion({page, p.Line(0.34, 0.36, 0.66, 0.36), p.Line(0.34, 0.54, 0.66, 0.54), p.Line(0.34, 0.72, 0.56, 0.72)})},
        {"list", ArtUnion({p.Disc(0.16, 0.24, 0.08), p.Disc(0.16, 0.5, 0.08), p.Disc(0.16, 0.76, 0.08),
                           p.Line(0.36, 0.24, 0.9, 0.24), p.Line(0.36, 0.5, 0.9, 0.5), p.Line(0.36, 0.76, 0.9, 0.76)})},
        {"eye", ArtUnion({IconMinus(IconBoth(p.Disc(0.5, 0.72, 0.5), p.Disc(0.5, 0.28, 0.5)),
                                    IconBoth(p.Disc(0.5, 0.78, 0.45), p.Disc(0.5, 0.22, 0.45))),
                          p.Disc(0.5, 0.5, 0.13)})},
        {"rotate", rotate},
        {"plus", plus},
        {"minus", p.BoldLine(0.2, 0.5, 0.8, 0.5)},
        {"mul", ArtUnion({p.Line(0.3, 0.3, 0.7, 0.7), p.Line(0.7, 0.3, 0.3, 0.7)})},
        {"div", ArtUnion({p.BoldLine(0.2, 0.5, 0.8, 0.5), p.Disc(0.5, 0.25, 0.09), p.Disc(0.5, 0.75, 0.09)})},
        {"close", cross},
        {"maximize", ArtUnion({p.Frame(0.12, 0.14, 0.88, 0.86), p.Box(0.12, 0.14, 0.88, 0.32)})},
        {"unmaximize", ArtUnion({IconMinus(ArtUnion({p.Frame(0.34, 0.1, 0.9, 0.6), p.Box(0.34, 0.1, 0.9, 0.24)}),
                                           p.Box(0.1, 0.36, 0.7, 0.9)),
                                 p.Frame(0.1, 0.4, 0.66, 0.9), p.Box(0.1, 0.4, 0.66, 0.54)})},
        {"minimize", p.BoldLine(0.2, 0.8, 0.8, 0.8)},
        {"fullscreen", ArtUnion({p.Path({{0.1, 0.36}, {0.1, 0.1}, {0.36, 0.1}}), p.Path({{0.64, 0.1}, {0.9, 0.1}, {0.9, 0.36}}),
                                 p.Path({{0.9, 0.64}, {0.9, 0.9}, {0.64, 0.9}}), p.Path({{0.36, 0.9}, {0.1, 0.9}, {0.1, 0.64}})})},
        {"help", ArtUnion({p.Arc(0.5, 0.34, 0.2, 160, 390), p.Stroke(0.5, 0.55, 0.5, 0.66, bold),
                           p.Stroke(0.62, 0.45, 0.5, 0.55, bold), p.Disc(0.5, 0.84, 0.08)})},
        {"collapse", collapse},
        {"collapseh", p.TurnedClockwise(collapse)},
        {"load", ArtUnion({p.Path({{0.08, 0.84}, {0.08, 0.16}, {0.38, 0.16}, {0.46, 0.26}, {0.84, 0.26}, {0.84, 0.42}}),
                           p.Polygon({{0.08, 0.86}, {0.26, 0.46}, {0.98, 0.46}, {0.8, 0.86}})})},
        {"save", floppy},
        {"saveas", ArtUnion({p.Placed(floppy, 0.72, 0, 0), p.Placed(pencil, 0.6, 0.4, 0.4)})},
        {"deletefile", ArtUnion({page, p.Line(0.36, 0.4, 0.64, 0.72), p.Line(0.64, 0.4, 0.36, 0.72)})},
        {"download", ArtUnion({tray, p.BoldLine(0.5, 0.08, 0.5, 0.5), p.Head(0.5, 0.74, 90, 0.3)})},
        {"upload", ArtUnion({tray, p.BoldLine(0.5, 0.74, 0.5, 0.36), p.Head(0.5, 0.08, 270, 0.3)})},
        {"export", ArtUnion({p.Path({{0.56, 0.14}, {0.12, 0.14}, {0.12, 0.86}, {0.56, 0.86}}), p.Arrow(0.36, 0.5, 0.96, 0.5)})},
        {"import", ArtUnion({p.Path({{0.44, 0.14}, {0.88, 0.14}, {0.88, 0.86}, {0.44, 0.86}}), p.Arrow(0.04, 0.5, 0.66, 0.5)})},
        {"directory", folder},
        {"directoryup", IconMinus(folder, ArtUnion({p.Stroke(0.5, 0.8, 0.5, 0.56, bold), p.Head(0.5, 0.36, 270, 0.22)}))},
        {"ok", check},
        {"cancel", ArtUnion({p.Ring(0.5, 0.5, 0.42), p.Line(0.33, 0.33, 0.67, 0.67), p.Line(0.67, 0.33, 0.33, 0.67)})},
        {"default", ArtUnion({p.Polygon({{0.5, 0.08}, {0.94, 0.5}, {0.06, 0.5}}),
                              IconMinus(p.Box(0.2, 0.46, 0.8, 0.9), p.Box(0.42, 0.62, 0.58, 0.9))})},
        {"enable", ArtUnion({p.Ring(0.5, 0.5, 0.42), p.Placed(check, 0.6, 0.2, 0.2)})},
        {"pencil", pencil},
        {"selector", IconBoth(p.Frame(0.1, 0.1, 0.9, 0.9),
                              [s](double x, double y) { return (int32_t(x / (s / 5)) + int32_t(y / (s / 5))) % 2 == 0; })},
        {"eraser", [&p] {
             // The eraser uses the same 45-degree frame as the pencil, starting from (0.16, 0.76),
             // and is 0.32 across.
             const double d = std::sqrt(0.5), half = 0.16;
             const auto at = [d](double along, double side) {
                 return std::make_pair(0.16 + along * d + side * d, 0.76 - along * d + side * d);
             };
             // The outline covers the whole body, the first 0.36 of its length is filled solid,
             // and a base line runs beneath it.
             return ArtUnion({p.Path({at(0, -half), at(0.85, -half), at(0.85, half), at(0, half)}, true),
                              p.Polygon({at(0, -half), at(0.36, -half), at(0.36, half), at(0, half)}),
                              p.Line(0.06, 0.94, 0.94, 0.94)});
         }()},
        {"hand", ArtUnion({p.RoundBox(0.24, 0.46, 0.82, 0.94, 0.12), p.Stroke(0.33, 0.56, 0.33, 0.22, s * 0.12),
                           p.Stroke(0.5, 0.5, 0.5, 0.1, s * 0.12), p.Stroke(0.67, 0.5, 0.67, 0.16, s * 0.12),
                           p.Stroke(0.79, 0.6, 0.84, 0.32, s * 0.1), p.Stroke(0.28, 0.74, 0.1, 0.5, s * 0.12)})},
        {"aim", ArtUnion({p.Ring(0.5, 0.5, 0.28), p.Line(0.5, 0.04, 0.5, 0.34), p.Line(0.5, 0.66, 0.5, 0.96),
                          p.Line(0.04, 0.5, 0.34, 0.5), p.Line(0.66, 0.5, 0.96, 0.5)})},
        {"arrow", p.Polygon({{0.24, 0.06}, {0.24, 0.82}, {0.42, 0.66}, {0.54, 0.92}, {0.66, 0.86}, {0.54, 0.6}, {0.78, 0.6}})},
        {"undo", undo},
        {"redo", p.FlippedX(undo)},
        {"snaphorizontal", snap},
        {"snapvertical", p.TurnedClockwise(snap)},
        {"grid", ArtUnion({p.Frame(0.1, 0.1, 0.9, 0.9), p.Line(0.37, 0.1, 0.37, 0.9), p.Line(0.63, 0.1, 0.63, 0.9),
                           p.Line(0.1, 0.37, 0.9, 0.37), p.Line(0.1, 0.63, 0.9, 0.63)})},
        {"fadeout", fade},
        {"fadein", p.FlippedX(fade)},
        {"lock", ArtUnion({lockBody, p.Arc(0.5, 0.34, 0.2, 180, 360), p.Line(0.3, 0.34, 0.3, 0.46), p.Line(0.7, 0.34, 0.7, 0.46)})},
        {"unlock", ArtUnion({lockBody, p.Arc(0.5, 0.24, 0.2, 180, 360), p.Line(0.3, 0.24, 0.3, 0.46), p.Line(0.7, 0.24, 0.7, 0.3)})},
        {"clipboard", ArtUnion({clipboard, p.Line(0.3, 0.46, 0.6, 0.46), p.Line(0.3, 0.64, 0.6, 0.64), p.Line(0.3, 0.8, 0.52, 0.8)})},
        {"clipboardcopy", ArtUnion({IconMinus(p.Frame(0.08, 0.08, 0.58, 0.66), p.Box(0.3, 0.3, 1, 1)),
                                    p.Frame(0.36, 0.34, 0.9, 0.92), p.Line(0.5, 0.56, 0.76, 0.56), p.Line(0.5, 0.74, 0.76, 0.74)})},
        {"clipboardpaste", ArtUnion({IconMinus(clipboard, p.Box(0.4, 0.42, 1, 1)), p.Box(0.46, 0.48, 0.94, 0.96)})},
        {"play", p.Polygon({{0.24, 0.12}, {0.24, 0.88}, {0.88, 0.5}})},
        {"mute", ArtUnion({speaker, p.Line(0.62, 0.36, 0.9, 0.64), p.Line(0.9, 0.36, 0.62, 0.64)})},
        {"pause", ArtUnion({p.Box(0.25, 0.2, 0.42, 0.8), p.Box(0.58, 0.2, 0.75, 0.8)})},
        {"record", p.Disc(0.5, 0.5, 0.3)},
        {"start", ArtUnion({p.Box(0.16, 0.2, 0.28, 0.8), p.Polygon({{0.84, 0.2}, {0.84, 0.8}, {0.32, 0.5}})})},
        {"stop", p.Box(0.25, 0.25, 0.75, 0.75)},
        {"repeat", ArtUnion({p.Path({{0.14, 0.58}, {0.14, 0.3}, {0.7, 0.3}}), p.Head(0.94, 0.3, 0, 0.26),
                             p.Path({{0.86, 0.42}, {0.86, 0.7}, {0.3, 0.7}}), p.Head(0.06, 0.7, 180, 0.26)})},
        {"rewindleft", rewind},
        {"rewindright", p.FlippedX(rewind)},
        {"nextsong", nextSong},
        {"prevsong", p.FlippedX(nextSong)},
        {"input", ArtUnion({p.Ring(0.74, 0.5, 0.2), p.Arrow(0.04, 0.5, 0.56, 0.5, 0.24)})},
        {"sidechain", ArtUnion({p.Arrow(0.04, 0.34, 0.96, 0.34, 0.24), p.Line(0.4, 0.94, 0.4, 0.66),
                                p.Head(0.4, 0.44, 270, 0.22)})},
        {"output", ArtUnion({p.Ring(0.26, 0.5, 0.2), p.Arrow(0.46, 0.5, 0.98, 0.5, 0.24)})},
        {"invertphase", ArtUnion({p.Ring(0.5, 0.5, 0.3), p.Line(0.18, 0.86, 0.82, 0.14)})},
        {"eject", ArtUnion({p.Polygon({{0.5, 0.14}, {0.88, 0.58}, {0.12, 0.58}}), p.Box(0.12, 0.7, 0.88, 0.84)})},
        {"panic", IconMinus(p.Polygon({{0.5, 0.04}, {0.97, 0.9}, {0.03, 0.9}}),
                            ArtUnion({p.Box(0.44, 0.34, 0.56, 0.64), p.Box(0.44, 0.7, 0.56, 0.8)}))},
        {"sound", ArtUnion({speaker, p.Arc(0.48, 0.5, 0.2, -50, 50), p.Arc(0.48, 0.5, 0.38, -50, 50)})},
        {"zoomin", ArtUnion({magnifier, p.Line(0.42, 0.29, 0.42, 0.55), p.Line(0.29, 0.42, 0.55, 0.42)})},
        {"zoomout", ArtUnion({magnifier, p.Line(0.29, 0.42, 0.55, 0.42)})},
        {"zoomdefault", ArtUnion({magnifier, p.Disc(0.42, 0.42, 0.1)})},
        {"parallel", ArtUnion({p.Line(0.04, 0.5, 0.22, 0.5), p.Line(0.78, 0.5, 0.96, 0.5), p.Frame(0.22, 0.22, 0.78, 0.78),
                               p.Box(0.4, 0.14, 0.6, 0.3), p.Box(0.4, 0.7, 0.6, 0.86)})},
        {"serial", ArtUnion({p.Line(0.04, 0.5, 0.96, 0.5), p.Box(0.16, 0.34, 0.4, 0.66), p.Box(0.6, 0.34, 0.84, 0.66)})},
        {"swap", ArtUnion({p.Arrow(0.08, 0.32, 0.94, 0.32, 0.24), p.Arrow(0.92, 0.68, 0.06, 0.68, 0.24)})},
        {"feedback", ArtUnion({p.Arrow(0.04, 0.3, 0.96, 0.3, 0.24), p.Path({{0.74, 0.3}, {0.74, 0.8}, {0.26, 0.8}, {0.26, 0.56}}),
                               p.Head(0.26, 0.38, 270, 0.2)})},
        {"bullet1", p.Disc(0.5, 0.5, 0.2)},
        {"bullet2", ArtRing(s / 2, s / 2, 0.2 * s, bold)},
        {"bullet3", p.Box(0.35, 0.35, 0.65, 0.65)},
        {"checkboxoff", checkbox},
        {"checkboxon", ArtUnion({checkbox, check})},
        {"checkboxgrayed", ArtUnion({checkbox, p.Box(0.3, 0.3, 0.7, 0.7)})},
        {"www", ArtUnion({p.Ring(0.5, 0.5, 0.42), p.Ellipse(0.5, 0.5, 0.17, 0.42), p.Line(0.1, 0.5, 0.9, 0.5),
                          IconBoth(p.Ring(0.5, 1.05, 0.7), p.Disc(0.5, 0.5, 0.42)), IconBoth(p.Ring(0.5, -0.05, 0.7), p.Disc(0.5, 0.5, 0.42))})},
        {"mail", ArtUnion({p.Frame(0.08, 0.22, 0.92, 0.78), p.Path({{0.08, 0.22}, {0.5, 0.56}, {0.92, 0.22}})})},
        {"message", ArtUnion({p.Frame(0.08, 0.14, 0.92, 0.68), p.Polygon({{0.24, 0.66}, {0.24, 0.92}, {0.5, 0.66}}),
                              p.Disc(0.3, 0.41, 0.065), p.Disc(0.5, 0.41, 0.065), p.Disc(0.7, 0.41, 0.065)})},
        {"phone", IconMinus(p.RoundBox(0.26, 0.04, 0.74, 0.96, 0.1),
                            ArtUnion({p.Box(0.34, 0.14, 0.66, 0.74), p.Disc(0.5, 0.85, 0.05)}))},
        {"video", ArtUnion({p.RoundBox(0.04, 0.26, 0.64, 0.76, 0.06), p.Polygon({{0.68, 0.51}, {0.96, 0.28}, {0.96, 0.74}})})},
        {"audio", sine},
        {"midi", ArtUnion({p.Ring(0.5, 0.5, 0.43), p.Disc(0.24, 0.5, 0.07), p.Disc(0.32, 0.32, 0.07), p.Disc(0.5, 0.25, 0.07),
                           p.Disc(0.68, 0.32, 0.07), p.Disc(0.76, 0.5, 0.07), p.Box(0.43, 0.76, 0.57, 0.93)})},
        {"facebook", IconMinus(badge, ArtUnion({p.Stroke(0.56, 0.92, 0.56, 0.4, s * 0.14), p.Arc(0.72, 0.4, 0.16, 180, 270),
                                                p.Stroke(0.72, 0.24, 0.8, 0.24, s * 0.14),
                                                p.Stroke(0.4, 0.52, 0.74, 0.52, s * 0.12)}))},
        {"twitter", IconMinus(badge, ArtUnion({p.Stroke(0.44, 0.18, 0.44, 0.62, s * 0.14), p.Arc(0.6, 0.62, 0.16, 90, 180),
                                               p.Stroke(0.6, 0.78, 0.72, 0.78, s * 0.14),
                                               p.Stroke(0.3, 0.38, 0.7, 0.38, s * 0.12)}))},
        {"youtube", IconMinus(p.RoundBox(0.04, 0.18, 0.96, 0.82, 0.16), p.Polygon({{0.4, 0.34}, {0.4, 0.66}, {0.68, 0.5}}))},
        {"thumbup", thumb},
        {"thumbdown", p.FlippedY(thumb)},
        {"starfull", star},
        {"starempty", IconMinus(star, p.Placed(star, 0.5, 0.25, 0.27))},
        {"heartfull", heart},
        {"heartempty", IconMinus(heart, p.Placed(heart, 0.52, 0.24, 0.24))},
        {"presets", IconMinus(ArtUnion({p.RoundBox(0.08, 0.1, 0.92, 0.3, 0.05), p.RoundBox(0.08, 0.4, 0.92, 0.6, 0.05),
                                        p.RoundBox(0.08, 0.7, 0.92, 0.9, 0.05)}),
                              ArtUnion({p.Disc(0.2, 0.2, 0.05), p.Disc(0.2, 0.5, 0.05), p.Disc(0.2, 0.8, 0.05)}))},
        {"randomize", IconMinus(p.RoundBox(0.08, 0.08, 0.92, 0.92, 0.16),
                                ArtUnion({p.Disc(0.29, 0.29, 0.085), p.Disc(0.71, 0.29, 0.085), p.Disc(0.5, 0.5, 0.085),
                                          p.Disc(0.29, 0.71, 0.085), p.Disc(0.71, 0.71, 0.085)}))},
        {"process", p.Polygon({{0.62, 0.04}, {0.18, 0.56}, {0.46, 0.56}, {0.36, 0.96}, {0.82, 0.42}, {0.54, 0.42}})},
        {"settings", [&p] {
             // The gear's body is a disc of radius 0.32. Eight strokes reach from the centre to
             // 0.44 at 45-degree steps, each as wide as 0.16 of the side.
             std::vector<ArtShape> teeth{p.Disc(0.5, 0.5, 0.32)};
             for (int32_t i = 0; i < 8; ++i) {
                 const double angle = i * kIconPi / 4;
                 teeth.push_back(p.Stroke(0.5, 0.5, 0.5 + 0.44 * std::cos(angle), 0.5 + 0.44 * std::sin(angle), p.Side() * 0.16));
             }
             // any_of over the vector acts as a union of a list built at run time. The teeth are
             // captured by copy, and the centre hole of radius 0.14 is then cut out.
             return IconMinus([teeth](double x, double y) {
                 return std::any_of(teeth.begin(), teeth.end(), [x, y](const ArtShape& tooth) { return tooth(x, y); });
             }, p.Disc(0.5, 0.5, 0.14));
         }()},
        {"menu", ArtUnion({p.BoldLine(0.14, 0.24, 0.86, 0.24), p.BoldLine(0.14, 0.5, 0.86, 0.5), p.BoldLine(0.14, 0.76, 0.86, 0.76)})},
        {"reset", p.FlippedX(rotate)},
        {"analyse", ArtUnion({p.Box(0.08, 0.56, 0.24, 0.92), p.Box(0.3, 0.16, 0.46, 0.92), p.Box(0.52, 0.38, 0.68, 0.92),
                              p.Box(0.74, 0.66, 0.9, 0.92)})},
        {"normalize", ArtUnion({p.Line(0.08, 0.1, 0.92, 0.1), p.Line(0.08, 0.9, 0.92, 0.9), p.Line(0.5, 0.36, 0.5, 0.64),
                                p.Head(0.5, 0.2, 270, 0.2), p.Head(0.5, 0.8, 90, 0.2)})},
        {"search", ArtUnion({ArtRing(0.42 * s, 0.42 * s, 0.22 * s, bold), p.BoldLine(0.58, 0.58, 0.85, 0.85)})},
        {"dragndrop", ArtUnion({p.Line(0.5, 0.2, 0.5, 0.8), p.Line(0.2, 0.5, 0.8, 0.5), p.Head(0.5, 0.02, 270, 0.22),
                                p.Head(0.5, 0.98, 90, 0.22), p.Head(0.02, 0.5, 180, 0.22), p.Head(0.98, 0.5, 0, 0.22)})},
        {"keyboard", ArtUnion({p.Frame(0.06, 0.18, 0.94, 0.84), p.Box(0.22, 0.18, 0.36, 0.56), p.Box(0.43, 0.18, 0.57, 0.56),
                               p.Box(0.64, 0.18, 0.78, 0.56), p.Line(0.29, 0.56, 0.29, 0.84), p.Line(0.5, 0.56, 0.5, 0.84),
                               p.Line(0.71, 0.56, 0.71, 0.84)})},
        {"tap", ArtUnion({p.Disc(0.5, 0.7, 0.13), p.Arc(0.5, 0.7, 0.3, 210, 330), p.Arc(0.5, 0.7, 0.48, 215, 325)})},
        {"style", IconMinus(p.Disc(0.5, 0.5, 0.44), ArtUnion({p.Disc(0.3, 0.36, 0.08), p.Disc(0.52, 0.24, 0.08),
                                                              p.Disc(0.73, 0.38, 0.08), p.Disc(0.62, 0.7, 0.12)}))},
        {"eq", ArtUnion({p.Line(0.22, 0.08, 0.22, 0.92), p.Line(0.5, 0.08, 0.5, 0.92), p.Line(0.78, 0.08, 0.78, 0.92),
                         p.Box(0.12, 0.56, 0.32, 0.72), p.Box(0.4, 0.2, 0.6, 0.36), p.Box(0.68, 0.44, 0.88, 0.6)})},
        {"graph", ArtUnion({p.Path({{0.1, 0.06}, {0.1, 0.9}, {0.94, 0.9}}), p.Path({{0.2, 0.72}, {0.42, 0.44}, {0.6, 0.6}, {0.9, 0.18}})})},
        {"clock", ArtUnion({p.Ring(0.5, 0.5, 0.42), p.Line(0.5, 0.5, 0.5, 0.22), p.Line(0.5, 0.5, 0.7, 0.62)})},
        {"layout", ArtUnion({p.Frame(0.08, 0.12, 0.92, 0.88), p.Line(0.4, 0.12, 0.4, 0.88), p.Line(0.4, 0.5, 0.92, 0.5)})},
        {"morphing", ArtUnion({p.Frame(0.06, 0.32, 0.38, 0.64), p.Arrow(0.42, 0.48, 0.66, 0.48, 0.18), p.Disc(0.8, 0.48, 0.17)})},
        {"network", ArtUnion({p.Disc(0.5, 0.18, 0.13), p.Disc(0.18, 0.8, 0.13), p.Disc(0.82, 0.8, 0.13),
                              p.Path({{0.5, 0.18}, {0.18, 0.8}, {0.82, 0.8}}, true)})},
        {"link", ArtUnion({p.Capsule(0.24, 0.76, 0.4, 0.6, 0.14), p.Capsule(0.6, 0.4, 0.76, 0.24, 0.14),
                           p.Line(0.38, 0.62, 0.62, 0.38)})},
        {"bypass", ArtUnion({p.Arc(0.5, 0.55, 0.34, -60, 240), p.Stroke(0.5, 0.08, 0.5, 0.5, bold)})},
        {"user", ArtUnion({p.Disc(0.5, 0.3, 0.19), IconBoth(p.Disc(0.5, 0.94, 0.4), p.Box(0, 0, 1, 0.92))})},
        {"signal", p.Path({{0.04, 0.7}, {0.26, 0.7}, {0.26, 0.3}, {0.5, 0.3}, {0.5, 0.7}, {0.74, 0.7}, {0.74, 0.3}, {0.96, 0.3}})},
        {"pin", IconMinus(ArtUnion({p.Disc(0.5, 0.38, 0.3), p.Polygon({{0.24, 0.52}, {0.76, 0.52}, {0.5, 0.96}})}),
                          p.Disc(0.5, 0.38, 0.12))},
        {"paperclip", ArtUnion({IconMinus(p.Capsule(0.42, 0.3, 0.42, 0.74, 0.2), p.Box(0.5, 0, 1, 0.3)),
                                p.Capsule(0.5, 0.3, 0.5, 0.6, 0.1), p.Line(0.62, 0.3, 0.62, 0.16)})},
        {"bell", ArtUnion({p.Disc(0.5, 0.42, 0.27), p.Box(0.23, 0.42, 0.77, 0.72), p.BoldLine(0.1, 0.74, 0.9, 0.74),
                           p.Disc(0.5, 0.86, 0.09), p.Disc(0.5, 0.12, 0.07)})},
        {"book", ArtUnion({p.Polygon({{0.04, 0.18}, {0.46, 0.28}, {0.46, 0.9}, {0.04, 0.8}}),
                           p.Polygon({{0.54, 0.28}, {0.96, 0.18}, {0.96, 0.8}, {0.54, 0.9}})})},
    };
    // The named glyphs follow the 16 arrow glyphs in the list.
    for (const IconGlyph& glyph : named)
        glyphs.push_back(glyph);
    return glyphs;
}

}  // namespace

// Each call builds every glyph at the asked side, then searches the list in order for the first
// glyph whose name matches. The result is a mask the side wide and the side tall.
std::unique_ptr<MAlphaMask> ArtIcon(int32_t index, int32_t side)
{
    const MString name = MStdIcon::GetName(index);
    for (const IconGlyph& glyph : IconGlyphs(IconPen(side)))
        if (name == glyph.name)
            return ArtMask(side, side, glyph.shape);
    // A name without its own glyph stops the style from being drawn at all.
    MThrowUntranslated(MString("No glyph for the icon \"") + name + "\".");
}

}  // namespace MStyleArt
