/*
 * Draws the two built-in styles and writes them into an MStyleBlobWriter. BuildStyle sets the root
 * definition's main colours, metrics and control sizes, then adds icon masks, message bitmaps,
 * cursors and font resources, and then lists each element. Pictures are painted from alpha masks
 * by ArtPaint, or drawn as rounded gradient panels by ArtPanel. They are stored as TGA entries
 * whose ids the element items refer to. ArtElements writes each element's states: as images in the
 * Default look, and as flat colour attributes in the Minimalistic look. Check marks and knobs get
 * images in both looks. ArtShade derives the hovered, pressed and shaded variants from the
 * palette's four colours.
 */
#include "gui/styles/MStyleArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "gui/styles/MStyleArtShapes.h"
#include "gui/styles/MStyleBlobWriter.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace MStyleArt {

namespace {

// A scroll bar's breadth, its arrow's length and its pictures' side.
constexpr int32_t kScrollBarBreadth = 14;

// The mask painted in a colour, with an outline of another where the
// outline mask covers and the shape does not.
MBitmap ArtPaint(const MAlphaMask& shape, MColor color, const MAlphaMask* outline, MColor outlineColor)
{
    // The picture takes the shape mask's size, and the outline mask is read at the same
    // coordinates, so an outline must be at least as large as the shape.
    MBitmap picture(shape.GetSize());
    // Starting fully transparent means a pixel covered by neither mask stays invisible in the
    // written image.
    picture.Fill(MColor(0, 0, 0, 0));
    for (int32_t y = 0; y < shape.GetHeight(); ++y) {
        for (int32_t x = 0; x < shape.GetWidth(); ++x) {
            const uint8_t inner = shape.GetRow(y)[x];
            // Without an outline the outer coverage counts as zero, so only the shape is painted.
            const uint8_t outer = outline ? outline->GetRow(y)[x] : 0;
            // The shape wins over the outline. A covered shape pixel takes the colour with its
            // alpha scaled by coverage: coverage 128 with colour alpha 255 gives alpha 128. An
            // outline pixel takes the outline's coverage as its alpha, and outlineColor's own
            // alpha is not used.
            if (inner > 0)
                picture.SetPixel(x, y, MColor(color.red, color.green, color.blue, uint8_t(inner * color.alpha / 255)));
            else if (outer > 0)
                picture.SetPixel(x, y, MColor(outlineColor.red, outlineColor.green, outlineColor.blue, outer));
        }
    }
    return picture;
}

// A cursor's shape in 24-pixel coordinates and the hot spot written as its "hotx" and "hoty"
// attributes.
struct ArtCursor {
    ArtShape shape;
    int32_t hotX, hotY;
};

// Cursors are 24 pixels square: black shapes with a white rim.
void AddCursors(MStyleBlobWriter& writer)
{
    // The side is a double so the double-arrow shapes can compute in fractional pixels.
    const double s = 24;
    const ArtShape arrow = ArtPolygon({{1, 1}, {1, 17}, {5, 13.5}, {8, 20}, {10.5, 19}, {7.5, 12.5}, {12, 12.5}});
    // The shape is a shaft of half-width 1.2 along u, with a head at each end. "along" is the
    // distance to the nearer end, less a 2-pixel margin. At u = 5, along is min(3, 17) = 3, so the
    // head covers |v - 12| <= 2.7. The head widens inward until along reaches 6, at u = 8, and
    // beyond that only the shaft remains. The tips therefore point outward.
    const auto doubleArrow = [s](bool vertical) {
        return [s, vertical](double x, double y) {
            const double u = vertical ? y : x, v = vertical ? x : y;
            const double along = std::min(u - 2, s - 2 - u);
            return along >= 0 && (std::fabs(v - s / 2) <= 1.2 || (std::fabs(v - s / 2) <= along * 0.9 && along < 6));
        };
    };
    // Entry i is stored as "cursor" plus MStdCursor::GetName(i), so the array's order fixes each
    // picture's name. Its 14 entries must match the loop bound below.
    const ArtCursor cursors[14] = {
        {arrow, 1, 1},
        {ArtUnion({ArtRing(12, 12, 8, 3), ArtStroke(12, 12, 12, 6, 2), ArtStroke(12, 12, 16, 12, 2)}), 12, 12},
        {ArtUnion({ArtStroke(12, 2, 12, 22, 2), ArtStroke(2, 12, 22, 12, 2)}), 12, 12},
        {ArtUnion({ArtStroke(12, 3, 12, 21, 2), ArtStroke(8, 3, 16, 3, 2), ArtStroke(8, 21, 16, 21, 2)}), 12, 12},
        {ArtUnion({ArtBox(8, 2, 11, 14), ArtBox(8, 10, 18, 21), ArtBox(12, 7, 18, 12)}), 9, 2},
        {ArtUnion({ArtRing(12, 12, 8, 3), ArtStroke(6, 6, 18, 18, 3)}), 12, 12},
        {ArtUnion({ArtStroke(4, 20, 18, 6, 4), ArtStroke(18, 6, 21, 3, 2)}), 3, 21},
        {ArtUnion({ArtStroke(6, 18, 16, 8, 8)}), 3, 21},
        {ArtUnion({ArtStroke(3, 3, 21, 3, 1.5), ArtStroke(21, 3, 21, 21, 1.5), ArtStroke(21, 21, 3, 21, 1.5),
                   ArtStroke(3, 21, 3, 3, 1.5), ArtStroke(12, 8, 12, 16, 1.5), ArtStroke(8, 12, 16, 12, 1.5)}),
         12, 12},
        {ArtUnion({doubleArrow(true), doubleArrow(false)}), 12, 12},
        {ArtUnion({ArtStroke(4, 4, 20, 20, 2), ArtTriangle(10, 3), ArtStroke(4, 4, 9, 4, 2), ArtStroke(4, 4, 4, 9, 2),
                   ArtStroke(20, 20, 15, 20, 2), ArtStroke(20, 20, 20, 15, 2)}),
         12, 12},
        {doubleArrow(true), 12, 12},
        {doubleArrow(false), 12, 12},
        {ArtRing(12, 12, 7, 2), 12, 12},
    };
    for (int32_t i = 0; i < 14; ++i) {
        // The shape mask stays alive for the whole iteration because the widened shape below reads
        // it by reference.
        const auto shapeMask = ArtMask(24, 24, cursors[i].shape);
        const MAlphaMask& shape = *shapeMask;
        // A sample belongs to the outline when any pixel of its 3 by 3 neighbourhood is more than
        // half covered by the shape. This grows the shape by one pixel. ArtPaint paints white only
        // where the shape itself has no coverage, which leaves a one-pixel white rim around the
        // black cursor.
        const ArtShape widened = [&shape](double x, double y) {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    // The sample coordinate is truncated to its pixel, and the bounds test keeps
                    // every lookup inside the 24 by 24 mask.
                    const int32_t px = int32_t(x) + dx, py = int32_t(y) + dy;
                    if (px >= 0 && py >= 0 && px < 24 && py < 24 && shape.GetRow(py)[px] > 127)
                        return true;
                }
            return false;
        };
        const auto outline = ArtMask(24, 24, widened);
        // AddTGA hands back the entry it stored, so the hot spot can be attached to the same item.
        MXMLItem& entry = writer.AddTGA(MString("cursor") + MStdCursor::GetName(i),
                                        ArtPaint(shape, MColor(0, 0, 0, 255), outline.get(), MColor(255, 255, 255, 255)));
        entry.SetAttribute("hotx", cursors[i].hotX);
        entry.SetAttribute("hoty", cursors[i].hotY);
    }
}

// Message bitmaps are 32-pixel coloured discs with a white mark, one per MStdBitmap index, stored
// as "bitmap" plus the index's name.
void AddBitmaps(MStyleBlobWriter& writer)
{
    const int32_t s = 32;
    // The colours pair with the marks by index; entries 2 and 3 share the same blue.
    const MColor colors[5] = {{40, 160, 60, 255}, {200, 50, 40, 255}, {50, 110, 200, 255}, {50, 110, 200, 255},
                              {230, 170, 20, 255}};
    const ArtShape marks[5] = {
        ArtUnion({ArtStroke(9, 17, 14, 22, 3.5), ArtStroke(14, 22, 23, 10, 3.5)}),
        ArtUnion({ArtStroke(10, 10, 22, 22, 3.5), ArtStroke(22, 10, 10, 22, 3.5)}),
        ArtUnion({ArtDisc(16, 9, 2.2), ArtStroke(16, 14, 16, 24, 3.5)}),
        ArtUnion({ArtRing(16, 12, 5, 3), ArtStroke(16, 17, 16, 20, 3), ArtDisc(16, 25, 2)}),
        ArtUnion({ArtStroke(16, 8, 16, 19, 3.5), ArtDisc(16, 24, 2.2)}),
    };
    for (int32_t i = 0; i < 5; ++i) {
        // A disc of radius 15 centred at 16 fills the 32-pixel square to within a pixel of its
        // edges. It is rebuilt in each pass.
        const auto disc = ArtMask(s, s, ArtDisc(16, 16, 15));
        const auto markMask = ArtMask(s, s, marks[i]);
        const MAlphaMask& mark = *markMask;
        // There is no outline, so only the disc gets painted.
        MBitmap picture = ArtPaint(*disc, colors[i], nullptr, {});
        for (int32_t y = 0; y < s; ++y)
            for (int32_t x = 0; x < s; ++x)
                if (mark.GetRow(y)[x] > 0) {
                    // The mark blends white over the disc by its coverage. With a = 128 over red
                    // 200 the channel becomes (255*128 + 200*127)/255 = 227. Keeping the disc's
                    // alpha means a mark pixel outside the disc stays transparent.
                    const MColor under = picture.GetPixel(x, y);
                    const int32_t a = mark.GetRow(y)[x];
                    picture.SetPixel(x, y, MColor(uint8_t((255 * a + under.red * (255 - a)) / 255),
                                                  uint8_t((255 * a + under.green * (255 - a)) / 255),
                                                  uint8_t((255 * a + under.blue * (255 - a)) / 255), under.alpha));
                }
        writer.AddTGA(MString("bitmap") + MStdBitmap::GetName(i), picture);
    }
}

// A rounded, vertically shaded panel image of a size, for nine-part painting.
MBitmap ArtPanel(int32_t width, int32_t height, double radius, MColor top, MColor bottom, MColor border)
{
    // The panel is drawn at the exact size asked for and later stretched by nine-part painting.
    MBitmap picture({width, height});
    picture.Fill(MColor(0, 0, 0, 0));
    // The point is clamped into the rectangle shrunk by radius plus inset, and it is inside when
    // it lies within radius of that clamped point. This gives a rounded rectangle inset by that
    // many pixels. For width 30 and radius 5, the point (1, 1) clamps to (5, 5), lies 5.66 away,
    // and falls outside the corner.
    const auto inside = [=](double x, double y, double inset) {
        const double rx = std::clamp(x, radius + inset, width - radius - inset);
        const double ry = std::clamp(y, radius + inset, height - radius - inset);
        return std::hypot(x - rx, y - ry) <= radius;
    };
    const auto outerMask = ArtMask(width, height, [&](double x, double y) { return inside(x, y, 0); });
    // The outer shape and the one inset by a pixel differ by a one-pixel rim, which is painted in
    // the border colour.
    const auto innerMask = ArtMask(width, height, [&](double x, double y) { return inside(x, y, 1); });
    const MAlphaMask& outer = *outerMask;
    const MAlphaMask& inner = *innerMask;
    for (int32_t y = 0; y < height; ++y) {
        // t runs from 0 on the top row to 1 on the bottom row. A one-row panel uses the top colour
        // alone and so avoids dividing by zero.
        const double t = height > 1 ? double(y) / (height - 1) : 0;
        // The channels are interpolated in int, so a falling gradient works. For top red 88,
        // bottom red 56 and height 20, row 10 has t = 10/19, which gives 88 - 32*0.526, or 71.
        const MColor fill(uint8_t(top.red + (bottom.red - top.red) * t), uint8_t(top.green + (bottom.green - top.green) * t),
                          uint8_t(top.blue + (bottom.blue - top.blue) * t), 255);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t edge = outer.GetRow(y)[x], body = inner.GetRow(y)[x];
            // Pixels more than half inside the inset shape take the gradient, and the rest take
            // the border colour. The outer mask's coverage becomes the alpha, which smooths the
            // rounded edge.
            const MColor color = body > 127 ? fill : border;
            picture.SetPixel(x, y, MColor(color.red, color.green, color.blue, edge));
        }
    }
    return picture;
}

// Adds the amount to each of red, green and blue, clamped to 0 to 255, and leaves alpha alone. For
// example, (250, 10, 100) shaded by +18 gives (255, 28, 118).
MColor ArtShade(MColor color, int32_t amount)
{
    const auto channel = [amount](uint8_t value) { return uint8_t(std::clamp(int32_t(value) + amount, 0, 255)); };
    return MColor(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}

// The style's four main colours, written to the root as MainColor0 to MainColor3 in this order.
struct ArtPalette {
    MColor background, title, text, highlight;
};

// One element: a normal state (and more states when given), each either an
// image of its own or a flat shape.
class ArtElements {
public:
    // The writer is held by reference and must outlive this object; the palette is kept as a copy.
    ArtElements(Look look, MStyleBlobWriter& writer, const ArtPalette& palette)
        : fLook(look), fWriter(writer), fPalette(palette)
    {
    }

    // A nine-part panel element in the colour; states normal, hl and clicked.
    void Panel(MXMLItem& element, const MString& id, int32_t width, int32_t height, MColor color, bool pressable)
    {
        // A panel that can be pressed also gets hovered and clicked states; any other panel gets
        // only the normal state.
        const char* states[3] = {"normal", "hl", "clicked"};
        for (int32_t i = 0; i < (pressable ? 3 : 1); ++i) {
            // The hovered state is 18 lighter and the clicked state 18 darker. For the dark title
            // (72, 80, 94), hovered gives (90, 98, 112) and clicked gives (54, 62, 76).
            const MColor base = ArtShade(color, i == 1 ? 18 : i == 2 ? -18 : 0);
            // State items come from GetOrCreateSubItem, whereas the image under each state is
            // added with AddSubItem.
            MXMLItem& state = *element.GetOrCreateSubItem(states[i]);
            // The minimalistic look writes no picture. The state carries its size, fill colour, a
            // rectangle in the title colour and corner size 2. The loop continues before any TGA
            // is added.
            if (fLook == Look::Minimalistic) {
                state.SetAttribute("width", width);
                state.SetAttribute("height", height);
                state.SetAttribute("color", MColor::ToHexText(base));
                state.SetAttribute("rectanglecolor", MColor::ToHexText(fPalette.title));
                state.SetAttribute("cornersize", 2);
                continue;
            }
            // The image id joins the element id and the state, as in "button_hl". Each Panel call
            // must get its own id so that images do not share a name.
            const MString imageId = id + "_" + states[i];
            // The corner radius is a quarter of the shorter side: 5 for a 30 by 20 button. The
            // gradient runs from 16 lighter to 16 darker than the state's colour, inside a
            // title-coloured rim.
            fWriter.AddTGA(imageId, ArtPanel(width, height, std::min(width, height) / 4.0, ArtShade(base, 16),
                                             ArtShade(base, -16), fPalette.title));
            MXMLItem& image = *state.AddSubItem("image");
            image.SetAttribute("id", imageId);
            // The nine-part corners are a third of each side, and at least 1 for tiny panels. A 30
            // by 20 panel gets 10 and 6.
            image.SetAttribute("hcorner", std::max(1, width / 3));
            image.SetAttribute("vcorner", std::max(1, height / 3));
        }
        // The borders are set after the loop, so both looks get them.
        element.SetAttribute("borderx", 2);
        element.SetAttribute("bordery", 2);
    }

    // Three caption sizes, each with a normal state in the title colour. The fonts "bold" and
    // "large1" must be among the font rows that BuildStyle writes.
    void Captions(MXMLItem& element)
    {
        const char* names[3] = {"smallcaption", "normalcaption", "largecaption"};
        // Tall enough for a caption button with text in each.
        const int32_t heights[3] = {24, 24, 28};
        for (int32_t i = 0; i < 3; ++i) {
            MXMLItem& caption = *element.GetOrCreateSubItem(names[i]);
            caption.SetAttribute("captionheight", heights[i]);
            caption.SetAttribute("captionfont", i == 2 ? "large1" : "bold");
            MXMLItem& normal = *caption.GetOrCreateSubItem("normal");
            normal.SetAttribute("color", MColor::ToHexText(fPalette.title));
            normal.SetAttribute("height", heights[i]);
        }
    }

    void CheckMarks(MXMLItem& element, bool round)
    {
        // A 14-pixel image for each of on, off and grayed. There is no look check, so both styles
        // get these images.
        const int32_t s = 14;
        const ArtShape box = round ? ArtRing(7, 7, 5.5, 1.5)
                                   : ArtUnion({ArtStroke(1.5, 1.5, 12.5, 1.5, 1.5), ArtStroke(12.5, 1.5, 12.5, 12.5, 1.5),
                                               ArtStroke(12.5, 12.5, 1.5, 12.5, 1.5), ArtStroke(1.5, 12.5, 1.5, 1.5, 1.5)});
        // The off mark is a shape that is never true, so the off image shows only the box. The
        // grayed state shows a short bar.
        const ArtShape marks[3] = {round ? ArtDisc(7, 7, 3) : ArtUnion({ArtStroke(4, 7, 6, 10, 2), ArtStroke(6, 10, 10, 4, 2)}),
                                   [](double, double) { return false; }, ArtBox(4, 6, 10, 8)};
        const char* names[3] = {"on", "off", "grayed"};
        for (int32_t i = 0; i < 3; ++i) {
            MXMLItem& normal = *element.GetOrCreateSubItem(names[i])->GetOrCreateSubItem("normal");
            // The ids are "radio_on", "check_grayed" and the like, so the radio button and check
            // box images never share a name.
            const MString id = MString(round ? "radio_" : "check_") + names[i];
            fWriter.AddTGA(id, ArtPaint(*ArtMask(s, s, ArtUnion({box, marks[i]})), fPalette.text, nullptr, {}));
            normal.AddSubItem("image")->SetAttribute("id", id);
        }
        element.SetAttribute("contentspace", 4);
    }

    // The disc is the knob's image and a dot turning with the value its
    // pointer; the caption and the value stand on a plate beside it.
    void Knob(MXMLItem& element, const char* id, int32_t side)
    {
        // The disc's radius is one less than half the side, which leaves a pixel free at the edge:
        // side 36 gives centre 18 and radius 17.
        const double c = side / 2.0;
        fWriter.AddTGA(id, ArtPaint(*ArtMask(side, side, ArtDisc(c, c, c - 1)), fPalette.title, nullptr, {}));
        element.GetOrCreateSubItem("image")->GetOrCreateSubItem("normal")->AddSubItem("image")->SetAttribute("id", id);
        // The pointer dot is a sixth of the knob's side but at least 4 pixels: 6 for the 36-pixel
        // knob and 4 for the 24-pixel rotator.
        const int32_t dot = std::max(4, side / 6);
        const MString pointerId = MString(id) + "_pointer";
        fWriter.AddTGA(pointerId, ArtPaint(*ArtMask(dot, dot, ArtDisc(dot / 2.0, dot / 2.0, dot / 2.0)),
                                           fPalette.highlight, nullptr, {}));
        element.GetOrCreateSubItem("selector")->GetOrCreateSubItem("normal")->AddSubItem("image")->SetAttribute(
            "id", pointerId);
        element.SetAttribute("enablepointer", 1);
        element.SetAttribute("selectorratio", 0.6);
        element.SetAttribute("enablevaluebutton", 1);
        // An image in both looks: the knob's least size is taken from it.
        const MString plateId = MString(id) + "_plate";
        // The plate is 24 darker than the background and 60 wide by the knob's side tall. Its
        // corner radius is side/4, which is 9 for the knob, and its vertical nine-part corner is
        // side/3, which is 12.
        const MColor plate = ArtShade(fPalette.background, -24);
        fWriter.AddTGA(plateId, ArtPanel(60, side, side / 4.0, ArtShade(plate, 16), ArtShade(plate, -16), fPalette.title));
        MXMLItem& plateImage = *element.GetOrCreateSubItem("valuebutton")->GetOrCreateSubItem("normal")->AddSubItem("image");
        plateImage.SetAttribute("id", plateId);
        plateImage.SetAttribute("hcorner", 20);
        plateImage.SetAttribute("vcorner", side / 3);
        element.GetOrCreateSubItem("valuebutton")->SetAttribute("borderx", 2);
        element.GetOrCreateSubItem("valuebutton")->SetAttribute("bordery", 2);
    }

private:
    Look fLook;
    MStyleBlobWriter& fWriter;
    ArtPalette fPalette;
};

}  // namespace

// Default gives "Default", and every other look gives "Minimalistic".
const char* LookName(Look look) { return look == Look::Default ? "Default" : "Minimalistic"; }

MString ScreenSizeChoice()
{
    // Every fitting entry is taken in turn and the last stays: the general
    // choice first, the small screens' after it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Styles>\n"
           "  <Default>Default</Default>\n"
           "  <Default MaxX=\"1024\" MaxY=\"768\">Minimalistic</Default>\n</Styles>\n";
}

void BuildStyle(Look look, const std::string& regularFont, const std::string& boldFont, MStyleBlobWriter& writer)
{
    // The plain look is light with dark text; the other is dark with light text.
    const bool plain = look == Look::Minimalistic;
    // Light text keeps 4.5:1 on the title colour of buttons and captions,
    // hovered too.
    const ArtPalette palette = plain ? ArtPalette{{245, 245, 245, 255}, {80, 80, 80, 255}, {16, 16, 16, 255}, {120, 185, 245, 255}}
                                     : ArtPalette{{58, 62, 70, 255}, {72, 80, 94, 255}, {225, 228, 232, 255}, {240, 150, 40, 255}};
    MXMLItem& root = writer.GetDefinition();
    // The main colours are written as hex text under the names MainColor0 to MainColor3.
    const MColor mains[4] = {palette.background, palette.title, palette.text, palette.highlight};
    for (int32_t i = 0; i < 4; ++i)
        root.SetAttribute("MainColor" + MString::FromInteger(i), MColor::ToHexText(mains[i]));
    // The values are written in MStdMetric index order under each index's name, so the array's
    // order and its 26 entries must match that enumeration and the loop bound.
    const int32_t metrics[26] = {4, 2, 4, 2, 4, 4, 2, 4, 18, 12, 18, 12, 6, 6, 2, 6, 6, 0, 16, 16, 32, 32, 6, 6, 4, 4};
    for (int32_t k = 0; k < 26; ++k)
        root.SetAttribute(MStdMetric::GetName(k), metrics[k]);

    // Default sizes are 60 by 20 for controls and 40 by 40 for knobs.
    MXMLItem& defaults = *root.AddSubItem("defaultcontrolsizes");
    defaults.SetAttribute("x", 60);
    defaults.SetAttribute("y", 20);
    defaults.SetAttribute("knobx", 40);
    defaults.SetAttribute("knoby", 40);
    MXMLItem& minimals = *root.AddSubItem("minimalcontrolsizes");
    minimals.SetAttribute("x", 12);
    minimals.SetAttribute("y", 12);
    // A type without a least size of its own takes the default size's 60 by
    // 20 as its least. A caption button with an icon alone takes its icon's
    // room, not a text button's, and a scroll bar the breadth of its art,
    // so that every window's least width fits an 800 pixel wide screen in
    // either style: the editor's caption bar, the preset window with its
    // tree and list side by side.
    minimals.SetAttribute("captionbuttonx", 36);
    // The scroll bars' least breadth shares one constant with their arrow size and panel sides
    // below, so the three stay equal.
    minimals.SetAttribute("vscrollbarx", kScrollBarBreadth);
    minimals.SetAttribute("hscrollbary", kScrollBarBreadth);

    // Icons at 10 and 16 pixels; the style takes the largest its zoom allows.
    root.SetAttribute("IconSizeBase", 16);
    // Each size gets its IconSize flag and a mask of every MStdIcon, named like "icon16_add".
    // ArtIcon raises an error for a name that has no glyph, which ends the build. The 16-pixel
    // masks must exist because the check box entry below refers to them by name.
    for (int32_t size : {10, 16}) {
        root.SetAttribute("IconSize" + MString::FromInteger(size), "1");
        for (int32_t i = 0; i < MStdIcon::GetCount(); ++i)
            writer.AddMask("icon" + MString::FromInteger(size) + "_" + MStdIcon::GetName(i), *ArtIcon(i, size));
    }
    // The bitmaps and cursors come after the icons but do not depend on them.
    AddBitmaps(writer);
    AddCursors(writer);

    // The font bytes are stored under the ids that the font rows below refer to.
    writer.AddResource("dejavusans", regularFont.data(), int32_t(regularFont.size()));
    writer.AddResource("dejavusansbold", boldFont.data(), int32_t(boldFont.size()));
    MXMLItem& fonts = *root.AddSubItem("fonts");
    // A font's style name, the resource id of its bytes, its height in pixels and an italic flag
    // of 0 or 1.
    struct FontRow {
        const char* name;
        const char* id;
        int32_t height;
        int32_t italic;
    };
    // Only "italic" sets the flag; it uses the regular font's bytes.
    const FontRow rows[] = {{"normal", "dejavusans", 11, 0}, {"bold", "dejavusansbold", 11, 0},
                            {"italic", "dejavusans", 11, 1}, {"small", "dejavusans", 9, 0},
                            {"large1", "dejavusansbold", 13, 0}, {"large2", "dejavusansbold", 16, 0},
                            {"large3", "dejavusansbold", 20, 0}, {"large4", "dejavusansbold", 28, 0}};
    for (const FontRow& row : rows) {
        MXMLItem& font = *fonts.AddSubItem(row.name);
        font.SetAttribute("id", row.id);
        font.SetAttribute("height", row.height);
        font.SetAttribute("italic", row.italic);
    }
    // Only red differs between the looks; green, blue and the disabled alpha are the same in both.
    MXMLItem& colors = *root.AddSubItem("colors");
    // The style gives the signal colours' hue and saturation; their
    // brightness is the text's. Red text (a drop-down's current item, a help
    // page's headings) keeps 4.5:1 on the dark look's grounds only as a light
    // red.
    colors.SetAttribute("red", plain ? "E03C31FF" : "E8A29EFF");
    colors.SetAttribute("green", "3CB043FF");
    colors.SetAttribute("blue", "3A7BD5FF");
    colors.SetAttribute("disabledalpha", "0.45");

    // Every element below is written through this one object, so all share the look and palette.
    ArtElements art(look, writer, palette);
    // A window-like element's name, its square panel side and its colour.
    struct WindowRow {
        const char* name;
        int32_t side;
        MColor color;
    };
    // The edit field is 10 lighter on the light look and 20 darker on the dark one.
    const WindowRow windows[] = {{"window", 24, palette.background}, {"panel", 18, ArtShade(palette.background, 8)},
                                 {"control", 18, ArtShade(palette.background, -8)}, {"edit", 18, ArtShade(palette.background, plain ? 10 : -20)},
                                 {"menu", 18, ArtShade(palette.background, 4)}};
    // Each window-like element gets a square panel that cannot be pressed, plus the three caption
    // sizes.
    for (const WindowRow& row : windows) {
        MXMLItem& element = *root.AddSubItem(row.name);
        art.Panel(*element.GetOrCreateSubItem("image"), row.name, row.side, row.side, row.color, false);
        art.Captions(element);
    }
    // The menu row under the pointer: a darker ground on the dark look, a
    // light tint of the highlight on the light one, so that its text keeps
    // the menu's colours, red included.
    art.Panel(*root.FindFirstSubItem("menu")->AddSubItem("selecteditem"), "menu_selecteditem", 18, 18,
              plain ? ArtShade(palette.highlight, 24) : ArtShade(palette.background, -24), false);
    // Buttons and caption buttons are 30 by 20 pressable panels in the title colour, and their
    // content shifts down by one pixel.
    for (const char* name : {"button", "captionbutton"}) {
        MXMLItem& element = *root.AddSubItem(name);
        art.Panel(*element.GetOrCreateSubItem("image"), name, 30, 20, palette.title, true);
        element.SetAttribute("contentmovey", 1);
    }
    art.CheckMarks(*root.AddSubItem("radiobutton"), true);
    art.CheckMarks(*root.AddSubItem("checkbox"), false);
    // The tracker and progress bar both use 12 by 8 panels, for the track and for the moving
    // selector.
    for (const char* name : {"tracker", "progressbar"}) {
        MXMLItem& element = *root.AddSubItem(name);
        art.Panel(*element.GetOrCreateSubItem("image"), name, 12, 8, ArtShade(palette.background, -24), false);
        // The value's text crosses the selector: on the dark look the
        // highlight is darkened so the light text keeps its contrast there.
        art.Panel(*element.GetOrCreateSubItem("selector"), (MString(name) + "_selector"), 12, 8,
                  plain ? palette.highlight : MColor(136, 56, 8, 255), false);
    }
    for (const char* name : {"rotator", "knob"})
        art.Knob(*root.AddSubItem(name), name, name[0] == 'k' ? 36 : 24);
    // The track cannot be pressed, but the locator can, so only the locator gets hovered and
    // clicked images.
    for (const char* name : {"hscrollbar", "vscrollbar"}) {
        MXMLItem& element = *root.AddSubItem(name);
        element.SetAttribute("arrowsize", kScrollBarBreadth);
        art.Panel(*element.GetOrCreateSubItem("image"), name, kScrollBarBreadth, kScrollBarBreadth,
                  ArtShade(palette.background, -12), false);
        art.Panel(*element.GetOrCreateSubItem("locator"), (MString(name) + "_locator"), kScrollBarBreadth, kScrollBarBreadth,
                  palette.title, true);
    }
    // The tab set and menu bar each get a background panel, a slightly lighter item and a
    // highlight-coloured selected item.
    for (const char* name : {"tabset", "menubar"}) {
        MXMLItem& element = *root.AddSubItem(name);
        art.Panel(*element.GetOrCreateSubItem("image"), name, 18, 18, palette.background, false);
        art.Panel(*element.GetOrCreateSubItem("item"), (MString(name) + "_item"), 18, 18,
                  ArtShade(palette.background, 10), false);
        art.Panel(*element.GetOrCreateSubItem("selecteditem"), (MString(name) + "_selected"), 18,
                  18, palette.highlight, false);
    }
    // These names must match masks written by the 16-pixel icon loop above.
    MXMLItem& checkIcons = *root.AddSubItem("controlcheckbox");
    checkIcons.SetAttribute("iconon", "icon16_checkboxon");
    checkIcons.SetAttribute("iconoff", "icon16_checkboxoff");
    checkIcons.SetAttribute("icongrayed", "icon16_checkboxgrayed");
    MXMLItem& list = *root.AddSubItem("listcontrol");
    // The current row, a shade darker than the selected ones: its dark text,
    // faded parts too, keeps its contrast.
    list.AddSubItem("selector")->AddSubItem("normal")->SetAttribute("color", MColor::ToHexText(ArtShade(palette.highlight, -10)));
    list.AddSubItem("selecteditem")->AddSubItem("normal")->SetAttribute("color", MColor::ToHexText(palette.highlight));
    root.AddSubItem("treecontrol")->SetAttribute("parentcrossoffset", 3);
    // The splitter's vertical and horizontal images are flat title-coloured fills.
    MXMLItem& splitter = *root.AddSubItem("splitter");
    for (const char* name : {"vimage", "himage"})
        splitter.AddSubItem(name)->AddSubItem("normal")->SetAttribute("color", MColor::ToHexText(palette.title));
}

}  // namespace MStyleArt
