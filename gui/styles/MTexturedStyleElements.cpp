// Reading a textured style's definition into its element records.

#include "gui/styles/MTexturedStyleElements.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "graphics/MImageFiles.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"
#include "values/MGUIEnumerations.h"

namespace MTexturedStyleDefinition {

namespace {

// These are indexed by state number, so the order must match the state enumeration. kNormal's
// entry is the one LoadElement creates when it is missing.
const char* const kStateNames[kStateCount] = {"normal", "focused", "hl", "focusedhl", "clicked", "clickedhl",
                                              "disabled"};
// These are per-state alpha attribute names, parallel to kStateNames; LoadElement defaults each
// one to 255.
const char* const kStateAlphaNames[kStateCount] = {"normalalpha",  "Focusedalpha",  "HLalpha",      "FocusedHLalpha",
                                                   "Clickedalpha", "ClickedHLalpha", "Disabledalpha"};
const char* const kChangeColorNames[4] = {"changecolortomain0", "changecolortomain1", "changecolortomain2",
                                          "changecolortomain3"};
const char* const kChangeRectColorNames[4] = {"changerectcolortomain0", "changerectcolortomain1",
                                              "changerectcolortomain2", "changerectcolortomain3"};

uint8_t DefinitionByte(const MXMLItem& item, const char* name, uint8_t fallback)
{
    // The value is truncated to its low byte, so 300 is stored as 44.
    return uint8_t(DefinitionInteger(item, name, fallback));
}

double DefinitionDouble(const MXMLItem& item, const char* name, double fallback)
{
    const MAttribute* attribute = item.FindAttribute(name);
    return attribute ? attribute->value.ToDouble() : fallback;
}

MBitmapFill ReadFill(const MXMLItem& item, const char* name, MBitmapFill fallback)
{
    const MAttribute* attribute = item.FindAttribute(name);
    // An attribute that is missing or empty keeps the fallback.
    return attribute && !attribute->value.IsEmpty() ? ParseBitmapFill(attribute->value) : fallback;
}

void ReadLayout(const MXMLItem& item, LayoutAttributes& layout)
{
    // Every field starts from the value passed in and is replaced only when its attribute exists.
    // This lets a state or image level inherit the element's layout and override just what it
    // writes.
    layout.minw = DefinitionInteger(item, "minw", layout.minw);
    layout.minh = DefinitionInteger(item, "minh", layout.minh);
    layout.hcorner = DefinitionInteger(item, "hcorner", layout.hcorner);
    layout.vcorner = DefinitionInteger(item, "vcorner", layout.vcorner);
    layout.hfill = ReadFill(item, "hfill", layout.hfill);
    layout.vfill = ReadFill(item, "vfill", layout.vfill);
    layout.fill = ReadFill(item, "fill", layout.fill);
    for (int32_t k = 0; k < 4; ++k) {
        layout.changeColorToMain[k] = DefinitionByte(item, kChangeColorNames[k], layout.changeColorToMain[k]);
        layout.changeRectColorToMain[k] =
            DefinitionByte(item, kChangeRectColorNames[k], layout.changeRectColorToMain[k]);
    }
    layout.colorizeWithSaturation = DefinitionByte(item, "colorizewithsaturation", layout.colorizeWithSaturation);
    layout.colorizeWithBrightness = DefinitionByte(item, "colorizewithbrightness", layout.colorizeWithBrightness);
}

// The shape attributes over the inherited ones. With the inversion setting
// on, only colours written at this level are inverted: an inherited colour
// was inverted where it was read, and inverting it again would undo that.
void ReadShape(const ReadContext& context, const MXMLItem& item, ShapeAttributes& shape)
{
    shape.width = DefinitionInteger(item, "width", shape.width);
    shape.height = DefinitionInteger(item, "height", shape.height);
    shape.minimalSizeByCorners = DefinitionByte(item, "minimalsizebycorners", shape.minimalSizeByCorners);
    shape.cornerSize = DefinitionInteger(item, "cornersize", shape.cornerSize);
    shape.lineWidth = DefinitionInteger(item, "linewidth", shape.lineWidth);
    // An empty "op" keeps the inherited operation rather than parsing nothing.
    if (const MAttribute* op = item.FindAttribute("op"); op && !op->value.IsEmpty())
        shape.op = ParseColorOp(op->value);
    shape.alpha = DefinitionInteger(item, "alpha", shape.alpha);
    // Both colours are read from hex text, and only those written at this level are inverted.
    for (auto [name, color] : {std::pair{"color", &shape.color}, std::pair{"rectanglecolor", &shape.rectangleColor}}) {
        const MAttribute* written = item.FindAttribute(name);
        if (!written || written->value.IsEmpty())
            continue;
        MColor::FromHexText(*color, written->value);
        if (context.invertColors)
            InvertColorBrightness(*color);
    }
    shape.rectangleBorderX = DefinitionInteger(item, "rectangleborderx", shape.rectangleBorderX);
    shape.rectangleBorderY = DefinitionInteger(item, "rectanglebordery", shape.rectangleBorderY);
    shape.rectangleOffsetX = DefinitionInteger(item, "rectangleofsx", shape.rectangleOffsetX);
    shape.rectangleOffsetY = DefinitionInteger(item, "rectangleofsy", shape.rectangleOffsetY);
    shape.gradient = DefinitionInteger(item, "gradient", shape.gradient);
    shape.gradientType = ReadEnumAttribute(item, "gradienttype", &MGradientType::EnumFromName, shape.gradientType);
    shape.cornerType = ReadEnumAttribute(item, "cornertype", &MCornerType::EnumFromName, shape.cornerType);
    shape.inversion = ReadEnumAttribute(item, "inversion", &MInversionMode::EnumFromName, shape.inversion);
}

void ChangeContrastAndBrightness(MBitmap& bitmap, double contrast, double brightness)
{
    // Contrast and brightness become fractions of 255. They are clamped before the cast so that
    // extreme doubles cannot overflow the integer conversion.
    const int64_t c = int64_t(std::clamp(contrast * 255.0, -1e9, 1e9));
    const int64_t b = int64_t(std::clamp(brightness * 255.0, -1e9, 1e9));
    const auto change = [c, b](MColor& color) {
        for (uint8_t* channel : {&color.red, &color.green, &color.blue})
            *channel = uint8_t(std::clamp<int64_t>(127 + b + ((int64_t(*channel) - 127) * c) / 255, 0, 255));
    };
    if (bitmap.IsPaletted()) {
        // A paletted bitmap changes only its 256 palette entries; its pixel indices are left as
        // they are.
        for (int32_t i = 0; i < 256; ++i)
            change(bitmap.GetPalette()[i]);
    } else {
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
                MColor color = bitmap.GetPixel(x, y);
                change(color);
                bitmap.SetPixel(x, y, color);
            }
        }
    }
    bitmap.SetModified(true);
}

void LoadImageLayer(const ReadContext& context, MXMLItem& item, ImageLayer& layer)
{
    ReadLayout(item, layer.layout);
    // Each minimum is forced above twice the corner size so that a fill strip always remains. For
    // example, hcorner 5 with minw 8 becomes 11.
    if (layer.layout.minw <= 2 * layer.layout.hcorner)
        layer.layout.minw = 2 * layer.layout.hcorner + 1;
    if (layer.layout.minh <= 2 * layer.layout.vcorner)
        layer.layout.minh = 2 * layer.layout.vcorner + 1;
    LoadStyleBitmap(*context.resources, item.GetRequiredAttribute("id"), layer.bitmap);
    if (context.invertColors)
        layer.bitmap.InvertBrightness();
    // The steps run in this order: inversion, then contrast and brightness, then saturation, then
    // main-colour tinting. Each step works on the previous step's result.
    const double contrast = DefinitionDouble(item, "changecontrast", 1.0);
    const double brightness = DefinitionDouble(item, "changebrightness", 0.0);
    // The defaults (contrast 1, brightness 0, saturation change 0, multiplier 1) skip the pass and
    // leave the bitmap untouched.
    if (std::fabs(contrast - 1.0) >= 1e-20 || std::fabs(brightness) >= 1e-20)
        ChangeContrastAndBrightness(layer.bitmap, contrast, brightness);
    const double change = DefinitionDouble(item, "changesaturation", 0.0);
    const double multiply = DefinitionDouble(item, "multiplysaturation", 1.0);
    if (std::fabs(change) >= 1e-20 || std::fabs(multiply - 1.0) >= 1e-20)
        layer.bitmap.ChangeSaturation(int32_t(std::clamp(change, -1e9, 1e9)), float(multiply));
    for (int32_t k = 0; k < 4; ++k) {
        const uint8_t strength = layer.layout.changeColorToMain[k];
        if (strength == 0)
            continue;
        MColor main = context.mainColors[k];
        // The strength scales the main colour's alpha, which sets how strongly Colorize tints:
        // strength 128 on an opaque main colour gives alpha 128.
        main.alpha = uint8_t(((main.alpha + 1) * strength) >> 8);
        layer.bitmap.Colorize(main, layer.layout.colorizeWithSaturation != 0, layer.layout.colorizeWithBrightness != 0);
        layer.bitmap.SetModified(true);
    }
}

void LoadStateImage(const ReadContext& context, MXMLItem& item, ShapeAttributes shape, LayoutAttributes layout,
                    StateImage& state)
{
    // Shape and layout come in by value. This state's overrides therefore never leak into the
    // element defaults that the other states start from.
    ReadShape(context, item, shape);
    ReadLayout(item, layout);
    state.shape = shape;
    state.layers.clear();
    MXMLItemIterator images(&item, "image");
    while (MXMLItem* image = images.Next()) {
        // Each <image> child becomes one layer, starting from this state's layout before reading
        // its own.
        state.layers.push_back(std::make_unique<ImageLayer>());
        state.layers.back()->layout = layout;
        LoadImageLayer(context, *image, *state.layers.back());
    }
    if (!state.layers.empty()) {
        // The shape is at least as large as the last layer's bitmap.
        state.shape.width = std::max(state.shape.width, state.layers.back()->bitmap.GetWidth());
        state.shape.height = std::max(state.shape.height, state.layers.back()->bitmap.GetHeight());
    }
    state.defined = true;
    // The state's own shape colours are recoloured with the same rule as the bitmaps, through
    // RecolorToMain.
    for (int32_t k = 0; k < 4; ++k) {
        const bool saturation = layout.colorizeWithSaturation != 0, brightness = layout.colorizeWithBrightness != 0;
        if (layout.changeColorToMain[k])
            state.shape.color = RecolorToMain(state.shape.color, context.mainColors[k], layout.changeColorToMain[k],
                                              saturation, brightness);
        if (layout.changeRectColorToMain[k])
            state.shape.rectangleColor = RecolorToMain(state.shape.rectangleColor, context.mainColors[k],
                                                       layout.changeRectColorToMain[k], saturation, brightness);
    }
    // With minimalsizebycorners set, the size becomes the largest minw and minh across the layers.
    // This replaces the bitmap-based size computed above.
    if (!state.layers.empty() && state.shape.minimalSizeByCorners) {
        int32_t width = 0, height = 0;
        for (const auto& layer : state.layers) {
            width = std::max(width, layer->layout.minw);
            height = std::max(height, layer->layout.minh);
        }
        state.shape.width = width;
        state.shape.height = height;
    }
}

}  // namespace

// A resource as a picture, unscaled: TGA, else PNG; a missing or unreadable
// one is a 1 x 1 transparent pixel.
void LoadStyleBitmap(MResources& resources, const MString& id, MBitmap& bitmap)
{
    if (resources.Has(id)) {
        MResource& resource = resources.Find(id);
        try {
            LoadTGA(bitmap, resource.GetStream());
            return;
        } catch (const MException&) {
            try {
                // PNG reads the resource's stream again after the TGA attempt has failed.
                LoadPNG(bitmap, resource.GetStream());
                return;
            } catch (const MException&) {
                // The transparent pixel below.
            }
        }
    }
    bitmap.SetSize({1, 1});
    bitmap.Fill(MColor(0, 0, 0, 0));
}

int32_t DefinitionInteger(const MXMLItem& item, const char* name, int32_t fallback)
{
    const MAttribute* attribute = item.FindAttribute(name);
    if (!attribute)
        return fallback;
    // An attribute that is present is read in base 10 even if its text is not a number; only an
    // absent one gives the fallback.
    return int32_t(attribute->value.ToInteger(10));
}

MColor RecolorToMain(const MColor& color, const MColor& main, uint8_t strength, bool withSaturation,
                     bool withBrightness)
{
    // One pixel through the bitmap's recolouring, so both follow one rule.
    MBitmap pixel({1, 1});
    pixel.SetPixel(0, 0, color);
    MColor target = main;
    target.alpha = uint8_t(((main.alpha + 1) * strength) >> 8);
    pixel.Colorize(target, withSaturation, withBrightness);
    MColor result = pixel.GetPixel(0, 0);
    // Only the colour channels are recoloured; the original alpha is put back.
    result.alpha = color.alpha;
    return result;
}

void LoadElement(const ReadContext& context, MXMLItem& item, Element& element)
{
    ShapeAttributes shape;
    LayoutAttributes layout;
    ReadLayout(item, layout);
    ReadShape(context, item, shape);
    for (int32_t s = 0; s < kStateCount; ++s) {
        StateImage& state = element.states[s];
        // The normal state is created when absent, so it is always defined. Other states are
        // loaded only when written, and otherwise are marked undefined with no layers.
        MXMLItem* child = s == kNormal ? item.GetOrCreateSubItem(kStateNames[s]) : item.FindFirstSubItem(kStateNames[s]);
        if (child) {
            LoadStateImage(context, *child, shape, layout, state);
        } else {
            state.layers.clear();
            state.defined = false;
        }
        element.alphas[s] = DefinitionByte(item, kStateAlphaNames[s], 255);
    }
    // Borders and offsets are not inherited: each is 0 unless the element's own item sets it.
    element.borderX = DefinitionInteger(item, "borderx", 0);
    element.borderY = DefinitionInteger(item, "bordery", 0);
    element.contentOffsetX = DefinitionInteger(item, "contentoffsetx", 0);
    element.contentOffsetY = DefinitionInteger(item, "contentoffsety", 0);
    element.defaultLayoutBorderX = DefinitionInteger(item, "deflayoutborderx", 0);
    element.defaultLayoutBorderY = DefinitionInteger(item, "deflayoutbordery", 0);
    element.invertClicked = DefinitionByte(item, "invertclicked", 0);
}

void LoadWindowElement(const ReadContext& context, MXMLItem& item, WindowElement& element)
{
    // These are the three caption sizes, stored in this order in captions[].
    static const char* const captionNames[3] = {"smallcaption", "normalcaption", "largecaption"};
    LoadElement(context, *item.GetOrCreateSubItem("image"), element.image);
    for (int32_t i = 0; i < 3; ++i) {
        MXMLItem& captionItem = *item.GetOrCreateSubItem(captionNames[i]);
        CaptionElement& caption = element.captions[i];
        LoadElement(context, captionItem, caption);
        caption.captionTextColorBW = DefinitionByte(captionItem, "captiontextcolorbw", 1);
        const int32_t font = MStdFont::EnumFromName(captionItem.GetAttribute("captionfont", MString()));
        // An unknown or out-of-range font name falls back to font 0.
        caption.captionFont = font >= 0 && font < MStdFont::GetCount() ? font : 0;
        const int32_t height = int32_t(captionItem.GetRequiredAttribute("captionheight").ToInteger());
        caption.topBorder = DefinitionInteger(captionItem, "topborder", 0);
        // The image height defaults to the unscaled caption height, and both heights are then
        // scaled vertically. The borders read here stay unscaled.
        caption.captionImageHeight = context.scaleY(context.style, DefinitionInteger(captionItem, "captionimageheight", height));
        caption.captionHeight = context.scaleY(context.style, height);
        caption.contentTopBorder = DefinitionInteger(captionItem, "contenttopborder", 0);
        caption.contentBottomBorder = DefinitionInteger(captionItem, "contentbottomborder", 0);
        caption.contentLeftBorder = DefinitionInteger(captionItem, "contentleftborder", 0);
        caption.contentRightBorder = DefinitionInteger(captionItem, "contentrightborder", 0);
        caption.captionTextOffset = DefinitionInteger(captionItem, "captiontextoffset", 0);
        caption.backgroundUnderCaption = DefinitionByte(captionItem, "backgroundundercaption", 0);
        caption.paintHighCaption = DefinitionByte(captionItem, "painthighcaption", 1);
        caption.centerText = DefinitionByte(captionItem, "centertext", 1);
    }
}

void LoadButtonElement(const ReadContext& context, MXMLItem& item, ButtonElement& element)
{
    LoadElement(context, *item.GetOrCreateSubItem("image"), element.image);
    element.contentMoveX = DefinitionInteger(item, "contentmovex", 0);
    element.contentMoveY = DefinitionInteger(item, "contentmovey", 0);
}

void LoadCheckElement(const ReadContext& context, MXMLItem& item, CheckElement& element)
{
    LoadElement(context, *item.GetOrCreateSubItem("image"), element.image);
    LoadElement(context, *item.GetOrCreateSubItem("on"), element.on);
    LoadElement(context, *item.GetOrCreateSubItem("off"), element.off);
    LoadElement(context, *item.GetOrCreateSubItem("grayed"), element.grayed);
    // Content spacing defaults to 2 pixels.
    element.contentSpace = DefinitionInteger(item, "contentspace", 2);
}

namespace {

// A value button is at least 60 pixels wide before zoom.
void WidenValueButton(const ReadContext& context, Element& valueButton)
{
    StateImage& normal = valueButton.states[kNormal];
    if (normal.layers.empty())
        return;
    LayoutAttributes& first = normal.layers.front()->layout;
    // Example: minw 40 at a horizontal scale of 1.5 becomes scaleX(60), which is 90 if the scale
    // is linear.
    first.minw = context.scaleX(context.style, std::max(first.minw, 60));
    normal.shape.width = context.scaleX(context.style, std::max(normal.shape.width, 60));
}

}  // namespace

void LoadTrackerElement(const ReadContext& context, MXMLItem& item, TrackerElement& element)
{
    LoadElement(context, *item.GetOrCreateSubItem("image"), element.image);
    LoadElement(context, *item.GetOrCreateSubItem("selector"), element.selector);
    element.selectorOverlay = DefinitionInteger(item, "selectoroverlay", 0);
    element.borderSize = DefinitionInteger(item, "bordersize", 0);
    element.valueBorderSize = DefinitionInteger(item, "valuebordersize", 0);
    element.enableValueButton = DefinitionByte(item, "enablevaluebutton", 0);
    // The value button and the pointer are read only when enabled, and the value button is then
    // widened to its minimum.
    if (element.enableValueButton) {
        LoadElement(context, *item.GetOrCreateSubItem("valuebutton"), element.valueButton);
        WidenValueButton(context, element.valueButton);
    }
    element.enablePointer = DefinitionByte(item, "enablepointer", 0);
    if (element.enablePointer) {
        element.resizePointerX = DefinitionInteger(item, "resizepointerx", 0);
        element.resizePointerY = DefinitionInteger(item, "resizepointery", 0);
        LoadElement(context, *item.GetOrCreateSubItem("pointer"), element.pointer);
    }
}

void LoadKnobElement(const ReadContext& context, MXMLItem& item, KnobElement& element)
{
    // Image and selector are loaded only when present, so an absent one keeps whatever the element
    // already held.
    if (MXMLItem* image = item.FindFirstSubItem("image"))
        LoadElement(context, *image, element.image);
    if (MXMLItem* selector = item.FindFirstSubItem("selector"))
        LoadElement(context, *selector, element.selector);
    // The base angle defaults to pi/4 radians, and the selector ratio to one half.
    element.baseAngle = DefinitionDouble(item, "baseangle", 0.7853981633974483);
    element.selectorRatio = DefinitionDouble(item, "selectorratio", 0.5);
    element.enableValueButton = DefinitionByte(item, "enablevaluebutton", 0);
    element.enablePointer = DefinitionByte(item, "enablepointer", 0);
    element.enableMultiImage = DefinitionByte(item, "enablemultiimage", 0);
    element.valueButtonOffsetX = DefinitionInteger(item, "valuebuttonoffsetx", 0);
    element.valueButtonOffsetY = DefinitionInteger(item, "valuebuttonoffsety", 0);
    if (element.enableValueButton) {
        LoadElement(context, *item.GetOrCreateSubItem("valuebutton"), element.valueButton);
        WidenValueButton(context, element.valueButton);
    }
    // With multi-image on, every image state points at the shared filmStripValue, which starts at
    // 0. Otherwise the states carry no value.
    for (StateImage& state : element.image.states)
        state.value = element.enableMultiImage ? &element.filmStripValue : nullptr;
    element.filmStripValue = 0.0;
}

namespace {

void CopyElement(const Element& source, Element& destination)
{
    // Bitmaps are copied into new layers, so the two elements share no layer. The value pointer,
    // however, is copied as it is.
    for (int32_t s = 0; s < kStateCount; ++s) {
        const StateImage& from = source.states[s];
        StateImage& to = destination.states[s];
        to.shape = from.shape;
        to.defined = from.defined;
        to.value = from.value;
        to.layers.clear();
        for (const auto& layer : from.layers) {
            to.layers.push_back(std::make_unique<ImageLayer>());
            to.layers.back()->layout = layer->layout;
            to.layers.back()->bitmap.CopyFrom(layer->bitmap);
        }
        destination.alphas[s] = source.alphas[s];
    }
    destination.borderX = source.borderX;
    destination.borderY = source.borderY;
    destination.contentOffsetX = source.contentOffsetX;
    destination.contentOffsetY = source.contentOffsetY;
    destination.defaultLayoutBorderX = source.defaultLayoutBorderX;
    destination.defaultLayoutBorderY = source.defaultLayoutBorderY;
    destination.invertClicked = source.invertClicked;
}

}  // namespace

void LoadScrollBarElement(const ReadContext& context, MXMLItem& item, ScrollBarElement& element)
{
    LoadElement(context, *item.GetOrCreateSubItem("image"), element.image);
    LoadElement(context, *item.GetOrCreateSubItem("locator"), element.locator);
    // A dark variant that is absent is a copy of the normal one, so the dark branch in
    // PaintScrollBar always has something to paint.
    if (MXMLItem* dark = item.FindFirstSubItem("imagedark"))
        LoadElement(context, *dark, element.imageDark);
    else
        CopyElement(element.image, element.imageDark);
    if (MXMLItem* dark = item.FindFirstSubItem("locatordark"))
        LoadElement(context, *dark, element.locatorDark);
    else
        CopyElement(element.locator, element.locatorDark);
    element.arrowSize = int32_t(item.GetRequiredAttribute("arrowsize").ToInteger());
    const StateImage& normal = element.locator.states[kNormal];
    // The shortest thumb is the normal locator's first bitmap: its width when that state carries a
    // value, else its height, and 0 with no layers.
    element.locatorMinimalLength =
        normal.layers.empty() ? 0
                              : (normal.value ? normal.layers.front()->bitmap.GetWidth()
                                              : normal.layers.front()->bitmap.GetHeight());
}

void LoadItemElement(const ReadContext& context, MXMLItem& item, ItemElement& element)
{
    // Entry 0 is the bar's background, and "item" and "selecteditem" are the unselected and
    // selected item looks used by PaintTabButton and PaintMenuBarItem.
    LoadElement(context, *item.GetOrCreateSubItem("image"), element.image);
    LoadElement(context, *item.GetOrCreateSubItem("item"), element.item);
    LoadElement(context, *item.GetOrCreateSubItem("selecteditem"), element.selectedItem);
}

}  // namespace MTexturedStyleDefinition
