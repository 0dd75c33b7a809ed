/*
 * Answers the style's queries that need no skin images, and its frame geometry, from tables a
 * style definition fills. Queries index those tables by id; GetColor combines a control's colour
 * override, the alternative table for inverted controls and the paint state's opacity factors.
 * Geometry rests on two hooks of the derived style, GetBorders and GetCaptionHeight, reached
 * through ControlBorder: client rectangles, sizes and inner or outer lengths are border sums plus
 * the caption height. Per-type tables are read only for types that pass BaseStyleKnownType; other
 * types get zero sizes.
 */
#include "gui/styles/MBaseStyle.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "gui/MControl.h"
#include "io/MResources.h"
#include "values/MGUIEnumerations.h"

namespace {

// Null for a null pointer or a drawer control that is not an MControl; callers treat both as
// having no control.
const MControl* BaseStyleControl(const MDrawerControl* control)
{
    return dynamic_cast<const MControl*>(control);
}

// Guards the per-type tables of kControlTypes (22) entries: -1 and 22 are both rejected.
bool BaseStyleKnownType(int32_t type) { return type >= 0 && type < MStyleCounts::kControlTypes; }

}  // namespace

MBaseStyle::MBaseStyle()
{
    // Both colour tables start opaque white until a definition fills them.
    for (int32_t i = 0; i < MStyleCounts::kColors; ++i)
        fColors[i] = fAltColors[i] = MColor(255, 255, 255, 255);
}

MBaseStyle::~MBaseStyle() = default;

// --- Queries -------------------------------------------------------------------

MCursor* MBaseStyle::GetCursor(int32_t id, MDrawerControl*, uint8_t) { return &fCursors[id]; }

// A content may name no standard picture (-1) or one a description made up:
// it shows none.
MBitmap* MBaseStyle::GetBitmap(int32_t id, MDrawerControl*, uint8_t)
{
    // With 5 bitmaps, ids -1 and 5 give null, 0 to 4 an entry.
    return id >= 0 && size_t(id) < std::size(fBitmaps) ? &fBitmaps[id] : nullptr;
}

MAlphaMask* MBaseStyle::GetIcon(int32_t id, MDrawerControl*, uint8_t)
{
    return id >= 0 && size_t(id) < std::size(fIcons) ? &fIcons[id] : nullptr;
}

MFont* MBaseStyle::GetFont(int32_t index, MDrawerControl* drawerControl, uint8_t)
{
    return &GetStyleFontFor(index, BaseStyleControl(drawerControl));
}

// With no control the style's flag alone decides; with one, both the style and the control's
// UpperCase flag must be set, e.g. a style in capitals and a control without the flag gives lower
// case.
MFreeTypeFont& MBaseStyle::GetStyleFontFor(int32_t id, const MControl* control)
{
    MFreeTypeFont& font = fFonts[id];
    bool upperCase = fUpperCase != 0;
    if (control)
        upperCase = upperCase && control->HasFlag(MControlFlag::UpperCase);
    font.SetUpperCase(upperCase);
    return font;
}

// Inverted when exactly one of the two flags is set; both set cancel out.
bool MBaseStyle::IsControlInverted(const MControl* control, uint8_t)
{
    if (!control)
        return false;
    return control->HasFlag(MControlFlag::Inverted) != control->HasFlag(MControlFlag::InvertedPainting);
}

// Without a control the table colour comes back with no state opacity; with one, a non-transparent
// override wins over inversion, and the opacity of the paint state is applied to whichever colour
// was chosen, the override included.
MColor MBaseStyle::GetColor(int32_t id, MDrawerControl* drawerControl, uint8_t paintState)
{
    MColor color = fColors[id];
    const MControl* control = BaseStyleControl(drawerControl);
    if (!control)
        return color;
    const MColor override = control->GetColorOverride();
    if (override.alpha != 0)
        color = override;
    else if (IsControlInverted(control, paintState))
        color = fAltColors[id];
    color.alpha = ApplyStateOpacity(color.alpha, paintState);
    return color;
}

// Bit 1 is enabled, 2 focused, 4 highlighted, 8 clicked. E.g. alpha 200, state 5 (enabled,
// highlighted), highlighted factor 0.5: 200 * 1.0 * 0.5 = 100; state 0 with a disabled factor of
// 0.4 gives 80.
uint8_t MBaseStyle::ApplyStateOpacity(int32_t alpha, uint8_t paintState) const noexcept
{
    double factor = (paintState & 1) ? 1.0 : fOpacity[kDisabledAlpha];
    if (paintState & 2)
        factor *= fOpacity[kFocusedAlpha];
    if (paintState & 4)
        factor *= fOpacity[kHighlightedAlpha];
    if (paintState & 8)
        factor *= fOpacity[kClickedAlpha];
    const double result = alpha * factor;
    // A NaN factor from a definition reads as transparent, never as garbage.
    return result >= 255.0 ? 255 : result > 0.0 ? uint8_t(result) : 0;
}

// Scales the colour so its brightest channel reaches the target: the brightest channel of colour
// 1, or 128 for an inverted control. E.g. (100, 50, 0) with target 200 becomes (200, 100, 0),
// divisions truncating; black becomes grey at the target; alpha is kept.
MColor MBaseStyle::AdjustColor(const MColor& color, MDrawerControl* drawerControl, uint8_t paintState)
{
    const MControl* control = BaseStyleControl(drawerControl);
    const MColor shape = fColors[1];
    const int32_t target = IsControlInverted(control, paintState)
                               ? 128
                               : std::max({int32_t(shape.red), int32_t(shape.green), int32_t(shape.blue)});
    const int32_t largest = std::max({int32_t(color.red), int32_t(color.green), int32_t(color.blue)});
    MColor result = color;
    if (largest == 0) {
        result.red = result.green = result.blue = uint8_t(target);
    } else {
        result.red = uint8_t(color.red * target / largest);
        result.green = uint8_t(color.green * target / largest);
        result.blue = uint8_t(color.blue * target / largest);
    }
    return result;
}

// 255 when there is no control or its type lies outside the table.
uint8_t MBaseStyle::GetTextShadow(MDrawerControl* drawerControl)
{
    const MControl* control = BaseStyleControl(drawerControl);
    if (!control || !BaseStyleKnownType(control->GetControlType()))
        return 255;
    return fTextShadowAlpha[control->GetControlType()];
}

int32_t MBaseStyle::Scale(int32_t value, double zoom) noexcept
{
    if (!(std::fabs(zoom - 1.0) >= 0.01))
        return value;
    const double scaled = std::trunc(double(value) * zoom);
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

// E.g. 5.0 and NaN both give 1.0; 0.5 and 4.0 are kept.
double MBaseStyle::SaneZoom(double zoom) noexcept
{
    return std::isfinite(zoom) && zoom >= 0.5 && zoom <= 4.0 ? zoom : 1.0;
}

// --- Frame geometry ----------------------------------------------------------------

MVector2DT<int> MBaseStyle::ControlBorder(const MControl* control, int32_t kind)
{
    // The window-border flag uses metrics 24 and 25 for both kinds.
    if (control->HasFlag(MControlFlag::WindowBorder))
        return {fMetrics[24], fMetrics[25]};
    return GetBorders(control->GetControlType(), kind);
}

MVector2DT<int> MBaseStyle::FullSize(const MControl* control) { return control->GetCurrentSize(); }

bool MBaseStyle::HasCaption(const MControl* control) { return control->GetCaptionType() != MCaptionType::None; }

// The caption replaces the top border instead of adding to it: y1 becomes the caption height.
void MBaseStyle::AdjustClientRectForCaption(MControl* control, MRectT<int>& rect)
{
    if (HasCaption(control))
        rect.y1 = GetCaptionHeight(control->GetControlType(), control->GetCaptionType(),
                                   control->HasFlag(MControlFlag::WindowBorder));
}

// The outer border (kind 0) counts on both sides of the axis.
int32_t MBaseStyle::AddBorders(MControl* control, bool vertical, int32_t size)
{
    const MVector2DT<int> border = ControlBorder(control, 0);
    return size + 2 * (vertical ? border.y : border.x);
}

int32_t MBaseStyle::RemoveBorders(MControl* control, bool vertical, int32_t size)
{
    const MVector2DT<int> border = ControlBorder(control, 0);
    return size - 2 * (vertical ? border.y : border.x);
}

// Right and bottom are inclusive: size 100x50 with border 2,2 gives {2, 2, 97, 47}; a caption then
// moves y1 to its height.
void MBaseStyle::GetClientRects(MControl* control, MRectT<int>& outer, MRectT<int>& inner)
{
    const MVector2DT<int> size = FullSize(control);
    const auto frame = [&](int32_t kind) {
        const MVector2DT<int> border = ControlBorder(control, kind);
        MRectT<int> rect{border.x, border.y, size.x - 1 - border.x, size.y - 1 - border.y};
        AdjustClientRectForCaption(control, rect);
        return rect;
    };
    outer = frame(0);
    inner = frame(1);
}

// The caption height is taken without the window-border flag; with no caption the top inner border
// is the limit.
bool MBaseStyle::IsInCaptionArea(MControl* control, MVector2DT<int> point)
{
    const int32_t limit = HasCaption(control)
                              ? GetCaptionHeight(control->GetControlType(), control->GetCaptionType(), false)
                              : GetBorders(control->GetControlType(), 1).y;
    return point.y < limit;
}

// The type's minimal size less both outer borders, never below 0 on either axis.
MVector2DT<int> MBaseStyle::GetMinimalClientSize(MControl* control)
{
    const int32_t type = control->GetControlType();
    if (!BaseStyleKnownType(type))
        return {0, 0};
    const MVector2DT<int> border = ControlBorder(control, 0);
    const MVector2DT<int> minimal = fMinimalSizes[type];
    return {std::max(minimal.x - 2 * border.x, 0), std::max(minimal.y - 2 * border.y, 0)};
}

MVector2DT<int> MBaseStyle::GetMinimalSize(MControl* control)
{
    const int32_t type = control->GetControlType();
    return BaseStyleKnownType(type) ? fMinimalSizes[type] : MVector2DT<int>{0, 0};
}

// Each axis of the default is raised to the minimal size.
MVector2DT<int> MBaseStyle::GetDefaultSize(MControl* control)
{
    const int32_t type = control->GetControlType();
    if (!BaseStyleKnownType(type))
        return {0, 0};
    return {std::max(fDefaultSizes[type].x, fMinimalSizes[type].x),
            std::max(fDefaultSizes[type].y, fMinimalSizes[type].y)};
}

MVector2DT<int> MBaseStyle::GetDefaultLayoutBorder(MControl* control)
{
    const int32_t type = control->GetControlType();
    return BaseStyleKnownType(type) ? fDefaultLayoutBorders[type] : MVector2DT<int>{0, 0};
}

MVector2DT<int> MBaseStyle::AdjustSize(MControl* control, MVector2DT<int> size, int32_t)
{
    // The layouts arrange and the content draws in the client rectangle
    // (kind 1), below the caption: what they need is the client size, to
    // which the frame and the caption are added. An embedded editor's size
    // is the host's view.
    if (!control)
        return size;
    if (control->IsWindow() && control->GetWindow() == control)
        return control->HasFlag(MControlFlag::Embedded) ? size : ComputeControlSize(control, size, 1);
    return ComputeControlSize(control, size, 1);
}

// Width 0; the height is the caption's, or both inner borders without a caption.
MVector2DT<int> MBaseStyle::GetNonClientSize(MControl* control)
{
    if (HasCaption(control))
        return {0, GetCaptionHeight(control->GetControlType(), control->GetCaptionType(),
                                    control->HasFlag(MControlFlag::WindowBorder))};
    return {0, 2 * GetBorders(control->GetControlType(), 1).y};
}

// With a caption only one border is added vertically: client 200x100, border 3,3, caption 20 gives
// 206x123; without a caption 206x106.
MVector2DT<int> MBaseStyle::ComputeControlSize(MControl* control, MVector2DT<int> clientSize, int32_t kind)
{
    const MVector2DT<int> border = ControlBorder(control, kind);
    const int32_t y = HasCaption(control) ? clientSize.y + border.y +
                                                GetCaptionHeight(control->GetControlType(), control->GetCaptionType(),
                                                                 control->HasFlag(MControlFlag::WindowBorder))
                                          : clientSize.y + 2 * border.y;
    return {clientSize.x + 2 * border.x, y};
}

// The frame is ComputeControlSize of an empty client with the outer borders (kind 0); axis 0 is
// horizontal, any other vertical.
int32_t MBaseStyle::InnerLength(MControl* control, int32_t axis, int32_t outer)
{
    const MVector2DT<int> frame = ComputeControlSize(control, {0, 0}, 0);
    return outer - (axis == 0 ? frame.x : frame.y);
}

int32_t MBaseStyle::OuterLength(MControl* control, int32_t axis, int32_t inner)
{
    const MVector2DT<int> frame = ComputeControlSize(control, {0, 0}, 0);
    return inner + (axis == 0 ? frame.x : frame.y);
}

// Keeps the width and stores a height of 0.
void MBaseStyle::CollapseWindow(MControl* window)
{
    window->StoreSize({window->GetSize().x, 0});
}
