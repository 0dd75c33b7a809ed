#pragma once
// How one element of a textured style is painted for a control's paint
// state: the state and its opacity, the image layer that fits, a film-strip
// frame, a nine-part or stretched image, and the filled and outlined shape
// over it; and the inverted-text flag an element's state sets on a control.

#include <cstdint>

#include "core/MGeometry.h"
#include "graphics/MColor.h"
#include "gui/styles/MTexturedStyleElements.h"

class MControl;
class MDrawer;
struct MFrameStyle;

namespace MTexturedStylePainting {

// Paint-state bits a control reports.
enum : uint8_t { kPaintEnabled = 1, kPaintFocused = 2, kPaintHighlighted = 4, kPaintClicked = 8 };

const MTexturedStyleDefinition::StateImage& SelectStateImage(const MTexturedStyleDefinition::Element& element,
                                                            uint8_t paintState);
uint8_t GetStateAlpha(const MTexturedStyleDefinition::Element& element, uint8_t paintState);

// The first layer, in document order, whose minimal size fits; null when none does.
const MTexturedStyleDefinition::ImageLayer* ChooseLayer(const MTexturedStyleDefinition::StateImage& state,
                                                        int32_t width, int32_t height);

// The frame of a strip of square frames stacked vertically in a bitmap of
// the given size. A bitmap 0 wide or shorter than one frame is one frame
// (the whole bitmap); the frame is clamped into the strip.
MRectT<int> FilmStripFrame(int32_t width, int32_t height, double value);

// The gradient partner of a fill colour: dark colours get lighter partners,
// light ones darker, by the low byte of "gradient"; the fill itself below 1.
MColor GradientPartner(const MColor& fill, int32_t gradient);

// The shape a state paints into the inclusive rectangle at an alpha.
// Returns false when neither colour is visible (nothing to paint).
bool BuildShape(const MTexturedStyleDefinition::StateImage& state, const MRectT<int>& rect, uint8_t alpha,
                MFrameStyle& shape);

// Paints the state into the inclusive rectangle: the image (with layout a
// nine-part image, or a film-strip frame; without, stretched), then the shape.
void PaintStateImage(const MTexturedStyleDefinition::StateImage& state, MDrawer& drawer, const MRectT<int>& rect,
                     uint8_t alpha, bool useLayout);

// The element's state for the paint state at the element's alpha, with layout.
void PaintElement(const MTexturedStyleDefinition::Element& element, MDrawer& drawer, const MRectT<int>& rect,
                  uint8_t paintState);

// The state's inversion mode sets the control's inverted-text flag; true
// only for "By the parent".
bool ApplyInversion(const MTexturedStyleDefinition::StateImage& state, MControl& control);
// The brightness "Automatic" inversion reads from an image without a colour.
int32_t LayerBrightness(const MTexturedStyleDefinition::ImageLayer& layer);

// The parent's inverted-text flag, or clear without a parent.
void CopyInversionFromParent(MControl& control);

}  // namespace MTexturedStylePainting
