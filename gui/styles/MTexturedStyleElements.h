#pragma once
// The records a textured style's definition is read into: per element seven
// paint states, each with its drawn shape and its image layers, and the
// element kinds built on them (window-like with captions, buttons, check
// marks, trackers, knobs, scroll bars, item bars).

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"

class MResources;
class MString;
class MXMLItem;

namespace MTexturedStyleDefinition {

// The image attributes; each level's values are the defaults of the next.
struct LayoutAttributes {
    int32_t minw = 0, minh = 0, hcorner = 0, vcorner = 0;
    MBitmapFill hfill = MBitmapFill::Stretch, vfill = MBitmapFill::Stretch, fill = MBitmapFill::Stretch;
    uint8_t changeColorToMain[4] = {};
    uint8_t changeRectColorToMain[4] = {};
    uint8_t colorizeWithSaturation = 1;
    uint8_t colorizeWithBrightness = 1;
};

// One drawable state of a skin element, with the defaults of its attributes.
struct ShapeDescription {
    int32_t width = 0, height = 0;
    uint8_t minimalSizeByCorners = 0;
    int32_t cornerSize = 0, lineWidth = 1;
    MColorOp op = MColorOp::Alphablend;
    int32_t alpha = 255;
    MColor color, rectangleColor;
    int32_t rectangleBorderX = 0, rectangleBorderY = 0, rectangleOffsetX = 0, rectangleOffsetY = 0;
    int32_t gradient = 16;
    int32_t gradientType = 2; // "Vertical double"
    int32_t cornerType = 0;   // "Round"
    int32_t inversion = 3;    // "Automatic"
};

// The name the element loaders and painters were written with.
using ShapeAttributes = ShapeDescription;

struct ImageLayer {
    LayoutAttributes layout;
    MBitmap bitmap;
    // What text on the image stands on: the largest channel of its pixels,
    // averaged by their alpha; -1 until first asked.
    mutable int32_t brightness = -1;
};

struct StateImage {
    ShapeAttributes shape;
    bool defined = false;
    std::vector<std::unique_ptr<ImageLayer>> layers;
    double* value = nullptr; // film strips: the frame to paint
};

// The paint states in reading order.
enum : int32_t { kNormal, kFocused, kHighlighted, kFocusedHighlighted, kClicked, kClickedHighlighted, kDisabled };
constexpr int32_t kStateCount = 7;

struct Element {
    StateImage states[kStateCount];
    uint8_t alphas[kStateCount] = {255, 255, 255, 255, 255, 255, 255};
    int32_t borderX = 0, borderY = 0, contentOffsetX = 0, contentOffsetY = 0;
    int32_t defaultLayoutBorderX = 0, defaultLayoutBorderY = 0;
    uint8_t invertClicked = 0;
};

struct CaptionElement : Element {
    uint8_t captionTextColorBW = 1;
    int32_t captionFont = 0;
    int32_t captionHeight = 0, topBorder = 0, captionImageHeight = 0;
    int32_t contentTopBorder = 0, contentBottomBorder = 0, contentLeftBorder = 0, contentRightBorder = 0;
    int32_t captionTextOffset = 0;
    uint8_t backgroundUnderCaption = 0, paintHighCaption = 1, centerText = 1;
};

struct WindowElement {
    Element image;
    CaptionElement captions[3]; // small, normal, large
};

struct ButtonElement {
    Element image;
    int32_t contentMoveX = 0, contentMoveY = 0;
};

struct CheckElement {
    Element image, on, off, grayed;
    int32_t contentSpace = 2;
};

struct TrackerElement {
    Element image, selector, valueButton, pointer;
    int32_t selectorOverlay = 0, borderSize = 0, valueBorderSize = 0;
    uint8_t enableValueButton = 0, enablePointer = 0;
    int32_t resizePointerX = 0, resizePointerY = 0;
};

struct KnobElement {
    Element image, selector, valueButton;
    double baseAngle = 0.7853981633974483, selectorRatio = 0.5;
    uint8_t enableValueButton = 0, enablePointer = 0, enableMultiImage = 0;
    int32_t valueButtonOffsetX = 0, valueButtonOffsetY = 0;
    double filmStripValue = 0.0;
};

struct ScrollBarElement {
    Element image, locator, imageDark, locatorDark;
    int32_t arrowSize = 0;
    int32_t locatorMinimalLength = 0;
};

struct ItemElement {
    Element image, item, selectedItem;
};

// What the reading needs of the style: its resources, main colours,
// inversion setting and zoom.
struct ReadContext {
    MResources* resources;
    const MColor* mainColors; // four
    bool invertColors;
    int32_t (*scaleX)(void* style, int32_t value);
    int32_t (*scaleY)(void* style, int32_t value);
    void* style;
};

// The integer rule of the format: optional '-', the digits that follow,
// 0 without leading digits.
int32_t DefinitionInteger(const MXMLItem& item, const char* name, int32_t fallback);

void LoadElement(const ReadContext& context, MXMLItem& item, Element& element);
void LoadWindowElement(const ReadContext& context, MXMLItem& item, WindowElement& element);
void LoadButtonElement(const ReadContext& context, MXMLItem& item, ButtonElement& element);
void LoadCheckElement(const ReadContext& context, MXMLItem& item, CheckElement& element);
void LoadTrackerElement(const ReadContext& context, MXMLItem& item, TrackerElement& element);
void LoadKnobElement(const ReadContext& context, MXMLItem& item, KnobElement& element);
void LoadScrollBarElement(const ReadContext& context, MXMLItem& item, ScrollBarElement& element);
void LoadItemElement(const ReadContext& context, MXMLItem& item, ItemElement& element);
// A resource as a picture, unscaled: TGA, else PNG; a missing or unreadable
// one is a 1 x 1 transparent pixel.
void LoadStyleBitmap(MResources& resources, const MString& id, MBitmap& bitmap);
// The colour recoloured with a main colour at a strength (0 to 255).
MColor RecolorToMain(const MColor& color, const MColor& main, uint8_t strength, bool withSaturation,
                     bool withBrightness);

}  // namespace MTexturedStyleDefinition
