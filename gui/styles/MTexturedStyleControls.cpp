// The textured style's control painting: the dispatch by control type
// (window-like elements, buttons, check boxes, value controls, scroll bars,
// item bars, the window's resize grip) and the item painters that lists,
// menus, trees, tab sets, menu bars and splitters call.

#include <algorithm>

#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MControl.h"
#include "gui/MDrawPictureFitted.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleControlGeometry.h"
#include "gui/styles/MTexturedStyleKnobs.h"
#include "gui/styles/MTexturedStylePainting.h"
#include "gui/styles/MTexturedStyleTypes.h"
#include "values/MStorable.h"

using namespace MTexturedStyleDefinition;
using namespace MTexturedStyleTypes;
using MTexturedStylePainting::PaintElement;

namespace {

// Colour index 1 is the colour that the grip, check icons, tree lines and scroll-bar darkness test
// all read, from the drawer or from GetColor.
constexpr int32_t kSkinColorShape = 1;
// Item flag bits: bit 2 marks an enabled item and bit 3 a selected one. The low two bits carry the
// item's check state, which PaintItemCheckBox passes on.
constexpr uint8_t kSkinItemEnabled = 4;
constexpr uint8_t kSkinItemSelected = 8;
constexpr int32_t kSkinSplitterBetweenColumns = 2;

// Rectangles here are inclusive, so a 100 x 50 control spans {0, 0, 99, 49}.
MRectT<int> SkinWholeRect(MVector2DT<int> size) { return {0, 0, size.x - 1, size.y - 1}; }

// Black on light colours, white on dark ones, by the 16-bit luminance.
MColor SkinContrastColor(const MColor& color)
{
    // The weights sum to 65535, so white gives 254 and gets black, while mid grey (128,128,128)
    // gives 127 and gets white. Pure green gives 149 (black) and pure blue gives 29 (white).
    return MTexturedStyleControlGeometry::Luminance(color) >= 128 ? MColor(0, 0, 0, 255)
                                                                   : MColor(255, 255, 255, 255);
}

// A missing value reads as kNoValue rather than 0, so the tracker painter can tell "no value"
// apart from an empty one.
double SkinNormalized(MValue* value) { return value ? value->GetNormalized() : MTexturedStyleKnobs::kNoValue; }

}  // namespace

namespace MTexturedStyleControlGeometry {

int32_t Luminance(const MColor& color)
{
    // Example: (255, 0, 0) gives 255 x 19595 >> 16 = 76.
    return (color.red * 19595 + color.green * 38469 + color.blue * 7471) >> 16;
}

GripTriangle ComputeGrip(int32_t lineWidth, int32_t borderX, int32_t borderY, MVector2DT<int> corner)
{
    // Example: line width 1, borders 10 and 12, corner (99, 49). Then g = 2 and d = max(6, 10) =
    // 10, giving (89,47), (97,47) and (97,39): two legs of 8 pixels set 2 pixels in from the
    // corner.
    const int32_t g = std::max(2, lineWidth + 1);
    const int32_t d = std::max(g + 4, std::min(borderX, borderY));
    return {{corner.x - d, corner.y - g}, {corner.x - g, corner.y - g}, {corner.x - g, corner.y - d}};
}

MRectT<int> CheckMarkRect(int32_t onWidth, int32_t borderX, MVector2DT<int> mark, int32_t height)
{
    // Example: onWidth 16, border 3, a 10 x 10 mark, height 20. Then x0 = (16+1-10+6)/2 = 6 and y0
    // = 5, giving {6, 5, 15, 14}.
    const int32_t x0 = (onWidth + 1 - mark.x + 2 * borderX) / 2;
    const int32_t y0 = (height - mark.y) / 2;
    return {x0, y0, x0 + mark.x - 1, y0 + mark.y - 1};
}

ExpanderGeometry ComputeExpander(const MRectT<int>& rect, int32_t crossOffset)
{
    ExpanderGeometry geometry;
    geometry.centre = {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    // Example: rect {0,0,10,10} with offset 3 gives centre (5,5), radius 11/2 - 2 = 3, and a cross
    // from 3 to 7 on both axes.
    geometry.radius = (rect.x2 - rect.x1 + 1) / 2 - 2;
    geometry.horizontal = {rect.x1 + crossOffset, rect.x2 - crossOffset};
    geometry.vertical = {rect.y1 + crossOffset, rect.y2 - crossOffset};
    return geometry;
}

}  // namespace MTexturedStyleControlGeometry

bool MTexturedStyle::PaintControlBackground(MControl* control, MDrawer* drawer)
{
    // The drawer's state selects which state image each element paints. The whole control
    // rectangle is used, not only the content area.
    const int32_t type = control->GetControlType();
    const uint8_t state = drawer->GetState();
    const MVector2DT<int> size = FullSize(control);
    const MRectT<int> rect = SkinWholeRect(size);
    switch (type) {
    case kWindow:
        PaintWindowElement(fWindowLike[kWindowLikeWindow], control, drawer, rect, state);
        // The grip is drawn only on a window that can be resized on at least one axis. It sits
        // inside the window's border, at the corner.
        if (control->HasFlag(MControlFlag::ResizableHorizontally) || control->HasFlag(MControlFlag::ResizableVertically)) {
            const TypeEntry& entry = fTypeEntries[kWindow];
            const int32_t lineWidth = fWindowLike[kWindowLikeWindow].image.states[kNormal].shape.lineWidth;
            const MTexturedStyleControlGeometry::GripTriangle grip = MTexturedStyleControlGeometry::ComputeGrip(
                lineWidth, entry.borderX, entry.borderY, {rect.x2, rect.y2});
            MColor color = drawer->GetColor(kSkinColorShape);
            // The grip colour's alpha is scaled to about 70%: alpha 255 gives (256 x 180) >> 8 =
            // 180, and alpha 0 stays 0.
            color.alpha = uint8_t(((color.alpha + 1) * 180) >> 8);
            drawer->FillTriangle(grip.a, grip.b, grip.c, color, MColorOp::Alphablend);
        }
        return true;
    case kPanel:
    case kControl:
    case kListBox:
    case kTreeControl:
    case kEdit:
    case kSwitcher:
    case kMenu:
        // These types share the window painter. WindowLikeKindOf picks which window-like element
        // each one uses.
        PaintWindowElement(fWindowLike[WindowLikeKindOf(type)], control, drawer, rect, state);
        return true;
    case kButton:
    case kCaptionButton:
        // Index 0 holds plain buttons and index 1 holds caption buttons; AdjustContentRect indexes
        // the same way.
        PaintElement(fButtons[type == kButton ? 0 : 1].image, *drawer, rect, state);
        return true;
    case kCheckBox:
        PaintCheckBox(control, drawer, rect, state);
        return true;
    case kTracker:
    case kProgressBar: {
        // A progress bar fills from 0 to its normalized position. A value control with both a
        // value and a maximum passes both. With only one of them, that one goes in second, and
        // valueObjects tells the painter how many were found.
        double first = MTexturedStyleKnobs::kNoValue, second = MTexturedStyleKnobs::kNoValue;
        int32_t valueObjects = 0;
        if (MProgressBar* bar = dynamic_cast<MProgressBar*>(control)) {
            first = 0.0;
            second = bar->GetNormalized();
        } else if (MControlValue* valueControl = dynamic_cast<MControlValue*>(control)) {
            MValue* value = valueControl->GetValue();
            MValue* maximum = valueControl->GetMaximum();
            valueObjects = (value ? 1 : 0) + (maximum ? 1 : 0);
            if (value && maximum) {
                first = SkinNormalized(value);
                second = SkinNormalized(maximum);
            } else {
                second = SkinNormalized(value ? value : maximum);
            }
        }
        MTexturedStyleKnobs::PaintTracker(fTrackers[type == kTracker ? 0 : 1], *drawer,
                                          type == kTracker && ShowsTrackerValueButton(control), rect, state, first,
                                          second, valueObjects);
        return true;
    }
    case kRotator:
    case kKnob: {
        const MControlValue* valueControl = dynamic_cast<const MControlValue*>(control);
        MValue* value = valueControl ? valueControl->GetValue() : nullptr;
        // Rotators use knob entry 0 and knobs use entry 1. A missing value paints as 0.0, not
        // kNoValue.
        MTexturedStyleKnobs::PaintKnob(fKnobs[type == kKnob ? 1 : 0], *this, *drawer, size,
                                       value ? value->GetNormalized() : 0.0, state);
        return true;
    }
    case kHScrollBar:
    case kVScrollBar:
        PaintScrollBar(control, drawer, rect, state);
        return true;
    case kTabSet:
    case kMenuBar:
        // Entry 0 is the tab set's bar and entry 1 the menu bar's, matching PaintTabButton and
        // PaintMenuBarItem.
        PaintElement(fItemBars[type == kTabSet ? 0 : 1].image, *drawer, rect, state);
        return true;
    default:
        // Statics and the other types have no background of their own, but
        // their content is painted all the same.
        return true;
    }
}

void MTexturedStyle::PaintCheckBox(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t state)
{
    MCheckBox* box = dynamic_cast<MCheckBox*>(control);
    // Radio-look boxes paint element 1, everything else element 0. The mark column's width always
    // comes from element 0's "on" mark, so both looks align.
    const bool radio = box && box->IsRadioLook();
    const CheckElement& element = fChecks[radio ? 1 : 0];
    PaintElement(element.image, *drawer, rect, state);
    const int32_t onWidth = fChecks[0].on.states[kNormal].shape.width;
    const int32_t borderX = element.image.borderX;
    const int32_t checkState = box ? box->GetState() : 0;
    // When the box supplies its own image for the current state, that image is drawn in the mark
    // column instead of the style's mark. The column is widened to the image's width if needed.
    if (MContent* content = box ? box->GetStateImage(checkState) : nullptr) {
        int32_t width = 0, height = 0;
        GetContentExtent(*content, *drawer, width, height);
        DrawContent(*content, *drawer, {borderX, 0, std::max(onWidth, width) + borderX, rect.y2});
        return;
    }
    // Check state 1 is on, 2 is grayed, and anything else (0, or a box that is not an MCheckBox)
    // is off.
    const Element& mark = checkState == 1 ? element.on : checkState == 2 ? element.grayed : element.off;
    const ShapeAttributes& normal = mark.states[kNormal].shape;
    // When the normal state carries a value, the mark is taken as a square of its width. Otherwise
    // the shape's width and height are used.
    const MVector2DT<int> markSize{normal.width, mark.states[kNormal].value ? normal.width : normal.height};
    const MRectT<int> place =
        MTexturedStyleControlGeometry::CheckMarkRect(onWidth, borderX, markSize, rect.y2 + 1 - rect.y1);
    MTexturedStylePainting::PaintStateImage(MTexturedStylePainting::SelectStateImage(mark, state), *drawer, place,
                                            MTexturedStylePainting::GetStateAlpha(mark, state), false);
}

void MTexturedStyle::PaintScrollBar(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t state)
{
    const bool vertical = control->GetControlType() == kVScrollBar;
    const ScrollBarElement& element = fScrollBars[vertical ? 1 : 0];
    bool dark = false;
    if (MControl* parent = control->GetParent()) {
        const MColor background = GetColor(kSkinColorShape, parent, parent->GetPaintState());
        // The dark variant is used when the parent's brightest channel is below 128: (40, 60, 127)
        // is dark, while (40, 60, 130) is not.
        dark = std::max({background.red, background.green, background.blue}) < 128;
    }
    PaintElement(dark ? element.imageDark : element.image, *drawer, rect, state);
    const MScrollBar* bar = dynamic_cast<const MScrollBar*>(control);
    if (!bar)
        return;
    const int32_t start = bar->GetThumbStart(), end = bar->GetThumbEnd();
    // The locator spans the thumb along the bar's axis and the bar's full thickness across it.
    const MRectT<int> locator = vertical ? MRectT<int>{0, start, rect.x2, end} : MRectT<int>{start, 0, end, rect.y2};
    PaintElement(dark ? element.locatorDark : element.locator, *drawer, locator, state);
}

int32_t MTexturedStyle::GetScrollBarArrowSize(MControl* bar)
{
    // A null bar falls back to the horizontal entry, as in GetScrollBarMinimalThumb.
    return fScrollBars[bar && bar->GetControlType() == kVScrollBar ? 1 : 0].arrowSize;
}

int32_t MTexturedStyle::GetScrollBarMinimalThumb(MControl* bar)
{
    return fScrollBars[bar && bar->GetControlType() == kVScrollBar ? 1 : 0].locatorMinimalLength;
}

uint8_t MTexturedStyle::AdjustContentRect(MControl* control, MRectT<int>& rect)
{
    const int32_t type = control->GetControlType();
    const uint8_t state = control->GetPaintState();
    // Only buttons and caption buttons move their content. The paint state is returned unchanged
    // in every case.
    if (type != kButton && type != kCaptionButton)
        return state;
    const ButtonElement& button = fButtons[type == kButton ? 0 : 1];
    if (state & MTexturedStylePainting::kPaintClicked)
        rect = rect.Offset({button.contentMoveX, button.contentMoveY});
    return state;
}

void MTexturedStyle::PaintCheckIcon(MControl*, MDrawer* drawer, int32_t state, const MRectT<int>& rect)
{
    static const int32_t iconOfState[4] = {1, 0, 2, 0}; // iconoff, iconon, icongrayed, iconon
    // Only the low two bits count, so any state value stays within the table.
    const MAlphaMask& icon = fCheckIcons[iconOfState[state & 3]];
    const uint8_t alpha = ApplyStateOpacity(fCheckIconAlpha, drawer->GetState());
    MColor color = drawer->GetColor(kSkinColorShape);
    // The icon's opacity multiplies the shape colour's alpha: 255 and 128 give 128.
    color.alpha = uint8_t(((color.alpha + 1) * alpha) >> 8);
    if (icon.GetWidth() <= 0 || icon.GetHeight() <= 0)
        return;
    DrawPictureFitted(*drawer, icon, rect, {0, 0, icon.GetWidth() - 1, icon.GetHeight() - 1}, 0, color, false);
}

void MTexturedStyle::PaintItemCheckBox(MControl* control, MDrawer* drawer, uint8_t flags, const MRectT<int>& rect)
{
    PaintCheckIcon(control, drawer, flags & 3, rect);
}

void MTexturedStyle::PaintSelectedItem(MControl* control, const Element& selectedItem, bool painted)
{
    // With nothing painted under the item, the control's inversion is applied unconditionally.
    // Otherwise it is applied only when ApplyInversion, given the state image chosen for the
    // control's paint state, returns true.
    if (!painted) {
        ApplyControlInversion(control);
        return;
    }
    if (MTexturedStylePainting::ApplyInversion(
            MTexturedStylePainting::SelectStateImage(selectedItem, control->GetPaintState()), *control))
        ApplyControlInversion(control);
}

void MTexturedStyle::PaintItemBackground(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t flags,
                                         bool current)
{
    const bool menu = control->GetControlType() == kMenu;
    const Element& selector = menu ? fMenuSelector : fListSelector;
    const Element& selectedItem = menu ? fMenuSelectedItem : fListSelectedItem;
    uint8_t state = drawer->GetState();
    // A disabled item paints its elements in their disabled state, even inside an enabled control.
    if (!(flags & kSkinItemEnabled))
        state &= uint8_t(~MTexturedStylePainting::kPaintEnabled);
    const bool selected = (flags & kSkinItemSelected) != 0;
    if (selected)
        PaintElement(selectedItem, *drawer, rect, state);
    // The current-item selector is painted after the selected background, so it lies on top when
    // an item is both selected and current.
    if (current)
        PaintElement(selector, *drawer, rect, state);
    PaintSelectedItem(control, selectedItem, selected || current);
}

void MTexturedStyle::PaintTabButton(MControl* tabSet, MDrawer* drawer, const MRectT<int>& rect, bool selected)
{
    const ItemElement& bar = fItemBars[0];
    PaintElement(selected ? bar.selectedItem : bar.item, *drawer, rect, drawer->GetState());
    PaintSelectedItem(tabSet, selected ? bar.selectedItem : bar.item, true);
}

void MTexturedStyle::PaintMenuBarItem(MControl* menuBar, MDrawer* drawer, const MRectT<int>& rect, int32_t state,
                                      uint32_t enabled)
{
    const ItemElement& bar = fItemBars[1];
    // Any nonzero state counts as selected.
    const bool selected = state != 0;
    uint8_t paintState = drawer->GetState();
    if (!enabled)
        paintState &= uint8_t(~MTexturedStylePainting::kPaintEnabled);
    PaintElement(selected ? bar.selectedItem : bar.item, *drawer, rect, paintState);
    PaintSelectedItem(menuBar, selected ? bar.selectedItem : bar.item, true);
}

void MTexturedStyle::PaintSplitterBar(MControl*, MDrawer* drawer, const MRectT<int>& rect, int32_t direction,
                                      bool dragged)
{
    uint8_t state = drawer->GetState();
    // The clicked bit follows the drag alone, whatever the drawer's state held, so a splitter
    // looks pressed only while it is being dragged.
    state = dragged ? uint8_t(state | MTexturedStylePainting::kPaintClicked)
                    : uint8_t(state & ~MTexturedStylePainting::kPaintClicked);
    PaintElement(direction == kSkinSplitterBetweenColumns ? fSplitterVertical : fSplitterHorizontal, *drawer, rect,
                 state);
}

MColor MTexturedStyle::GetTreeLineColor(MControl* control)
{
    // A null control is coloured for paint state 0.
    const MColor color = GetColor(kSkinColorShape, control, control ? control->GetPaintState() : 0);
    return fTreeInvertLineColor ? SkinContrastColor(color) : color;
}

void MTexturedStyle::PaintTreeLine(MControl* control, MDrawer* drawer, MVector2DT<int> from, MVector2DT<int> to)
{
    MDrawColor pen;
    pen.color = GetTreeLineColor(control);
    drawer->Line(from, to, pen);
}

void MTexturedStyle::PaintTreeMark(MControl* control, MDrawer* drawer, const MRectT<int>& rect, int32_t x, int32_t y,
                                   bool open)
{
    const MColor line = GetTreeLineColor(control);
    const MColor contrast = SkinContrastColor(line);
    const MTexturedStyleControlGeometry::ExpanderGeometry geometry =
        MTexturedStyleControlGeometry::ComputeExpander(rect, fTreeParentCrossOffset);
    // An open node is a filled disc in the contrast colour with no cross. A closed node is filled
    // with the line colour and crossed in the contrast colour at row y and column x, with the arms
    // trimmed by the cross offset.
    drawer->FillCircle(geometry.centre, geometry.radius, open ? contrast : line, MColorOp::Alphablend);
    drawer->Circle(geometry.centre, geometry.radius, line, MColorOp::Alphablend);
    if (open)
        return;
    MDrawColor pen;
    pen.color = contrast;
    drawer->Line({geometry.horizontal.x, y}, {geometry.horizontal.y, y}, pen);
    drawer->Line({x, geometry.vertical.x}, {x, geometry.vertical.y}, pen);
}
