#pragma once
// The geometry and painting of the textured style's value controls: knobs
// and rotators (a square image, often a film strip, with a pointer that
// turns with the value and an optional value button), trackers and progress
// bars (a track split at the values into background and selector, with
// pointers and an optional value button at the right end).

#include <cstdint>

#include "core/MGeometry.h"
#include "gui/styles/MTexturedStyleElements.h"

class MDrawer;
class MStyle;

namespace MTexturedStyleKnobs {

// A value the control does not have.
constexpr double kNoValue = 1.7e308;

// The size of the first layer of an element's normal state (height = width
// for a film strip); (0, 0) without layers.
MVector2DT<int> NormalImageSize(const MTexturedStyleDefinition::Element& element);

struct KnobLayout {
    MRectT<int> square;      // the knob's square
    MVector2DT<int> fitted;  // the image fitted into it
    MRectT<int> image;       // where the image is painted
    MRectT<int> valueButton; // empty without one
    MRectT<int> pointer;     // empty without one
};

// size: the control's size; value: its normalised value (0 without one).
KnobLayout ComputeKnobLayout(const MTexturedStyleDefinition::KnobElement& element, MStyle& style,
                             MVector2DT<int> size, double value);
// Paints the knob's value button, its image (the film-strip frame of the
// value) and its pointer for the paint state.
void PaintKnob(MTexturedStyleDefinition::KnobElement& element, MStyle& style, MDrawer& drawer, MVector2DT<int> size,
               double value, uint8_t paintState);
// borders: the control type's borders, already scaled.
MRectT<int> GetKnobClientRect(const MTexturedStyleDefinition::KnobElement& element, MStyle& style,
                              MVector2DT<int> size, MVector2DT<int> borders);
MVector2DT<int> ComputeKnobSize(const MTexturedStyleDefinition::KnobElement& element, MStyle& style,
                                MVector2DT<int> content, MVector2DT<int> borders);

struct TrackerGeometry {
    MRectT<int> rect;         // the track after the value button and the borders
    MVector2DT<int> pointer;  // (0, 0) without pointers
    MRectT<int> valueButton;  // empty when none is shown
    int32_t start = 0, end = 0; // the value range
};

// valueButtonFlag: the control asks for its value button.
TrackerGeometry ComputeTrackerGeometry(const MTexturedStyleDefinition::TrackerElement& element, bool valueButtonFlag,
                                       const MRectT<int>& rect);
// The position of x in the value range of a control of the given size: 0 at
// the start, 1 at the end, not clamped; always finite.
double TrackerPositionToValue(const MTexturedStyleDefinition::TrackerElement& element, bool valueButtonFlag,
                              MVector2DT<int> size, int32_t x);

// first, second: the values or kNoValue; valueObjects: how many value
// objects the control has (one pointer each). paintContent, when given,
// runs before the pointers are painted.
void PaintTracker(const MTexturedStyleDefinition::TrackerElement& element, MDrawer& drawer, bool valueButtonFlag,
                  const MRectT<int>& rect, uint8_t paintState, double first, double second, int32_t valueObjects,
                  void (*paintContent)(void* context) = nullptr, void* context = nullptr);

}  // namespace MTexturedStyleKnobs
