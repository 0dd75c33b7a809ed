/*
 * Builds the passive controls: statics and labels that XML elements create empty, a colour box
 * that blends its colour over the style's ground and picks the more contrasting text colour,
 * gradient panels that paint one-pixel edges and a vertical gradient under the static's content,
 * plain panels, and a progress bar. The progress bar keeps its minimum, maximum and value under
 * the control's lock. SetValue compares the rounded percentage before and after a change to decide
 * whether to repaint the whole bar or only the strip between the old and new positions.
 */
#include "gui/controls/MStatic.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MDocumentation.h"
#include "gui/MStyle.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kStaticControlType = 5;      // "static"
constexpr int32_t kPanelControlType = 3;       // "panel"
constexpr int32_t kProgressBarControlType = 16; // "progressbar"
constexpr uint8_t kProgressTextFormat = 25;    // single line, centred both ways
constexpr int32_t kNoBackgroundType = 1;         // "nobackground"
constexpr int32_t kShapeColor = 1;
constexpr int32_t kGradientLinkCursor = 4;

// An absent attribute leaves the value alone, so the constructor's minimum, maximum and value
// remain for whatever the element omits; nothing checks that minimum and maximum are in order.
void ReadProgressNumber(const MXMLItem& element, const char* name, double& value)
{
    if (const MAttribute* attribute = element.FindAttribute(name))
        value = attribute->value.ToDouble();
}

} // namespace

MContent MEmptyLineContent()
{
    MContent content = MContent::FromText(MString());
    content.SetTextLayoutFlags(MContentData::LayoutSingleLine | MContentData::LayoutVerticallyCentred);
    return content;
}

MControl* MStatic::CreateForXml(MControl* parent) { return new MStatic(parent, MString(), MEmptyLineContent()); }

MControl* MLabel::CreateForXml(MControl* parent)
{
    // A left placement and a zero ratio both ways hold the label at its minimal size, which
    // GetMinimalContentSize widens by the style's labelspace.
    auto* label = new MLabel(parent, MString(), MEmptyLineContent());
    label->SetLayoutPlacement(MAlignment::Left);
    label->SetLayoutRatio({0, 0});
    return label;
}

MStatic::MStatic(MControl* parent, const MString& id, const MContent& content, bool stretch)
    : MControlContent(parent, id, content)
{
    SetControlType(kStaticControlType);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    // Only the horizontal ratio is zeroed, so the width follows the content while the vertical
    // ratio the base chose is kept.
    if (!stretch)
        SetLayoutRatio({0, GetLayoutRatio().y});
    // Runs after SetControlType, so the defaults it applies are looked up for the static type
    // rather than the base's.
    ApplyStyleDefaults();
}

MStaticCentered::MStaticCentered(MControl* parent, const MString& id, const MContent& content)
    : MStatic(parent, id, content)
{
    // The lock is held for as long as the content's data is edited in place.
    MLockGuard contentGuard(GetContentLock());
    GetContentRef()->Edit().alignment = 0; // neither side: centred both ways
}

void MLabel::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MStatic::GetMinimalContentSize(width, height);
    // Looked up by name once: the metric's index never changes, its value
    // is the style's.
    static const int32_t labelSpace = MStdMetric::EnumFromName("labelspace");
    if (MStyle* style = GetStyle())
        width += style->GetMetric(labelSpace);
}

MStaticMultiLine::MStaticMultiLine(MControl* parent, const MString& id, const MString& text, uint8_t textFormat)
    : MStatic(parent, id, MContent(text))
{
    // The single-line bit is cleared from whatever format is passed, so the text can always wrap.
    fContent.SetTextLayoutFlags(static_cast<uint8_t>(textFormat & ~MContentData::LayoutSingleLine));
    SetLayoutRatio({100, 100});
    SetFlag(MControlFlag::UpperCase, false);
}

// --- Colour box -------------------------------------------------------------------------

MColorBox::MColorBox(MControl* parent, const MString& id) : MColorBox(parent, id, MEmptyLineContent(), true) {}

MColorBox::MColorBox(MControl* parent, const MString& id, const MContent& content, bool stretch)
    : MControlContent(parent, id, content)
{
    if (!stretch)
        SetLayoutRatio({0, GetLayoutRatio().y});
    SetControlType(kNoBackgroundType);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    ApplyStyleDefaults();
}

void MColorBox::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    // An empty box reports 1 by 1 and skips the base measurement, so it keeps a size of its own
    // with nothing in it.
    if (GetContent().IsEmpty()) {
        width = height = 1;
        return;
    }
    MControlContent::GetMinimalContentSize(width, height);
}

MColor MColorBox::GetPaintColor()
{
    // The default explicit colour has alpha 0, so the style colour at colorIndex is used until an
    // explicit colour with a non-zero alpha is set.
    MColor color = explicitColor.alpha != 0 ? explicitColor : GetColor(colorIndex);
    // Alpha is scaled twice with (a * (b + 1)) >> 8, once by opacity and once by the style's shape
    // alpha. With opacity 128 and both alphas 255: (128 * 256) >> 8 = 128, then (255 * 129) >> 8 =
    // 128. A full 255 leaves the other factor unchanged, since (255 * 256) >> 8 = 255.
    const int32_t scaled = (opacity * (color.alpha + 1)) >> 8;
    color.alpha = static_cast<uint8_t>((GetColor(kShapeColor).alpha * (scaled + 1)) >> 8);
    return color;
}

void MColorBox::Paint(MDrawer* drawer)
{
    const MRectT<int>& inner = GetInnerRect();
    // The inset shrinks the inner rect on all four sides, so an inset of 2 removes 4 pixels from
    // the width and 4 from the height.
    const MRectT<int> rect{inner.x1 + inset, inner.y1 + inset, inner.x2 - inset, inner.y2 - inset};
    // Inverted here when the ground the style paints under the box is light.
    const bool lightGround = HasFlag(MControlFlag::Inverted);
    // Cleared before GetPaintColor, so the box's own colour is always the non-inverted one.
    SetFlag(MControlFlag::Inverted, false);
    const MColor color = GetPaintColor();
    // The text on the box takes whichever of the style's two text colours
    // stands out more from the box's colour over that ground (the text
    // colour of the other kind stands for the ground).
    const MColor light = GetColor(kShapeColor);
    // GetColor depends on the Inverted flag, so flipping it yields the other of the two shape
    // colours.
    SetFlag(MControlFlag::Inverted, true);
    const MColor dark = GetColor(kShapeColor);
    const MColor under = lightGround ? light : dark;
    const auto mix = [&](uint8_t top, uint8_t ground) {
        // A plain alpha blend over the ground. For top 200, ground 0 and alpha 128: (200 * 128 +
        // 0) / 255 = 100.
        return uint8_t((top * color.alpha + ground * (255 - color.alpha)) / 255);
    };
    const MColor shown(mix(color.red, under.red), mix(color.green, under.green), mix(color.blue, under.blue), 255);
    // Inverted text is chosen only when the inverted colour contrasts more with the blended,
    // opaque colour; on a tie the non-inverted one stays.
    const bool inverted = GetContrastRatio(dark, shown) > GetContrastRatio(light, shown);
    SetFlag(MControlFlag::Inverted, inverted);
    // Both flags stay set after Paint, and the content painted below is drawn under them.
    SetFlag(MControlFlag::SavedInverted, inverted);
    // A zero radius draws a plain rectangle; any other value draws rounded corners. Both are
    // alpha-blended over what is already there.
    if (cornerRadius != 0)
        drawer->FillRoundRectangle(rect, cornerRadius, color, MColorOp::Alphablend);
    else
        drawer->FillRectangle(rect, color, MColorOp::Alphablend);
    // The base paints only when there is content, so an empty box is just its colour.
    if (!GetContent().IsEmpty())
        MControlContent::Paint(drawer);
}

// --- Gradient panels ------------------------------------------------------------------------

MPanelGradient::MPanelGradient(MControl* parent, const MString& id, const MContent& content)
    : MStatic(parent, id, content)
{
    // The panel paints its own gradient, so it takes the no-background type.
    SetControlType(kNoBackgroundType);
    SetLayoutRatio({100, 100});
}

int32_t MPanelGradient::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    // While Transparent is set (the MStatic default), hit testing is the static's. After
    // MakeClickable clears the flag, the whole panel reports the link cursor.
    return HasFlag(MControlFlag::Transparent) ? MStatic::HitTest(point, custom) : kGradientLinkCursor;
}

int32_t MPanelGradient::OnMessage(MGUIMessage& message)
{
    // Only a left press calls OnPressed; every other message goes straight to MStatic.
    if (message.kind == kMsgLeftDown) {
        OnPressed(message);
        return 0; // the base handling goes on
    }
    return MStatic::OnMessage(message);
}

void MPanelGradient::Paint(MDrawer* drawer)
{
    MRectT<int> rect = GetFullClientRect();
    // Each channel is multiplied by the factor and saturated: channel 200 with factor 0.8 gives
    // 160, and with factor 1.5 it gives 300, which becomes 255. An alpha of 0 keeps the style
    // colour's alpha.
    const auto shade = [this](int32_t index, float factor, uint8_t alpha) {
        MColor color = GetColor(index);
        for (uint8_t* channel : {&color.red, &color.green, &color.blue}) {
            const float product = *channel * factor;
            *channel = product >= 255.0f ? 255 : static_cast<uint8_t>(product);
        }
        if (alpha)
            color.alpha = alpha;
        return color;
    };
    // Left, top, right and bottom edges, each narrowing what is left.
    struct Edge {
        int32_t index;
        float factor;
    };
    const Edge edges[] = {{leftEdgeIndex, leftEdgeFactor},
                          {topEdgeIndex, topEdgeFactor},
                          {rightEdgeIndex, rightEdgeFactor},
                          {bottomEdgeIndex, bottomEdgeFactor}};
    // Each edge is a one-pixel line cut off the remaining rect, so the top line starts after the
    // left column and the right and bottom lines follow. An index of -1 skips that edge and leaves
    // the rect as it was.
    for (int32_t side = 0; side < 4; ++side) {
        if (edges[side].index == -1)
            continue;
        const MColor color = shade(edges[side].index, edges[side].factor, 0);
        MRectT<int> line = rect;
        switch (side) {
        case 0:
            // With rect.x1 at 0, the line covers column 0 (x1 = x2 = 0) and the rect then starts
            // at 1.
            line.x2 = rect.x1++;
            break;
        case 1:
            line.y2 = rect.y1++;
            break;
        case 2:
            line.x1 = rect.x2--;
            break;
        default:
            line.y1 = rect.y2--;
            break;
        }
        drawer->FillRectangle(line, color, MColorOp::Alphablend);
    }
    // An explicit end colour counts when its alpha is non-zero and is forced opaque. Otherwise the
    // style colour is scaled by the factor and made opaque, so the defaults give 80% of the colour
    // at the top and 20% at the bottom.
    const auto end = [&](const MColor& given, int32_t index, float factor) {
        return given.alpha != 0 ? MColor(given.red, given.green, given.blue, 255) : shade(index, factor, 255);
    };
    // Copy replaces whatever is underneath inside the rect the edges left, and the static's
    // content is painted over it next.
    drawer->FillRectangleGradient(rect, end(explicitTopColor, topColorIndex, topFactor),
                                  end(explicitBottomColor, bottomColorIndex, bottomFactor), 0, MColorOp::Copy);
    MStatic::Paint(drawer);
}

MPanelGradientBlack::MPanelGradientBlack(MControl* parent, const MString& id, const MContent& content,
                                         bool wideBorders)
    : MPanelGradient(parent, id, content)
{
    // Both end colours have alpha 255, so the end lambda in Paint uses them instead of the style
    // indexes.
    explicitTopColor = {64, 64, 64, 255};
    explicitBottomColor = {0, 0, 0, 255};
    MContentData& data = fContent.Edit();
    data.colorIndex = -1;
    // Without wideBorders the content keeps the borders it came with.
    if (wideBorders)
        data.SetBorders({8, 8});
}

MPanelGradientRed::MPanelGradientRed(MControl* parent, const MString& id, const MContent& content)
    : MPanelGradient(parent, id, content)
{
    explicitTopColor = {128, 32, 32, 255};
    explicitBottomColor = {64, 0, 0, 255};
    MContentData& data = fContent.Edit();
    data.colorIndex = -1;
    data.explicitColor = 0xFFFFFFFFu;
    data.SetBorders({5, 5});
}

// --- Panels -------------------------------------------------------------------------------

MPanel::MPanel(MControl* parent, const MString& id, bool background) : MControl(parent, id)
{
    // Type 0 is used for a panel without background; with background, it takes the panel type.
    SetControlType(background ? kPanelControlType : 0);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    ApplyStyleDefaults();
    if (!background) {
        SetFlag(MControlFlag::UseParentHelp);
        SetFlag(MControlFlag::DocumentationSection);
    }
}

MProgressBar::MProgressBar(MControl* parent, const MString& id, double minimum, double maximum)
    : MControl(parent, id), fMinimum(minimum), fMaximum(maximum), fValue(minimum)
{
    SetControlType(kProgressBarControlType);
    // Zero vertical ratio: the height stays at the minimal size while the width ratio is left as
    // it was.
    SetLayoutRatio({GetLayoutRatio().x, 0});
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    ApplyStyleDefaults();
}

void MProgressBar::LoadFromXml(const MXMLItem& element)
{
    // The base loads first; the three numbers are then read under the write lock so no reader sees
    // a half-loaded range.
    MControl::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    ReadProgressNumber(element, "min", fMinimum);
    ReadProgressNumber(element, "max", fMaximum);
    ReadProgressNumber(element, "value", fValue);
}

double MProgressBar::GetValue()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fValue;
}

double MProgressBar::Normalize(double x)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // With min 0 and max 200, x = 50 gives 0.25 and x = 250 gives 1.25. An empty range counts as
    // complete rather than dividing by zero.
    return fMaximum == fMinimum ? 1.0 : (x - fMinimum) / (fMaximum - fMinimum);
}

int32_t MProgressBar::Percent(double normalized)
{
    if (!std::isfinite(normalized))
        return normalized > 0 ? INT32_MAX : INT32_MIN; // NaN too: never equal to a finite percentage
    // Rounds halves up: 0.125 gives floor(13.0) = 13 and 0.124 gives floor(12.9) = 12. The clamp
    // to ±2e9 keeps the cast inside the int32 range for huge finite values.
    return static_cast<int32_t>(std::clamp(std::floor(100.0 * normalized + 0.5), -2e9, 2e9));
}

void MProgressBar::SetValue(double value)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (value == fValue) // a NaN always counts as a change
        return;
    // Both positions are normalised before fValue changes, so the comparison sees the old and the
    // new percentage.
    const double before = Normalize(fValue);
    const double after = Normalize(value);
    fValue = value;
    // A non-finite position or a change in the written percentage means the text changes, so the
    // whole bar is repainted.
    if (!std::isfinite(before) || !std::isfinite(after) || Percent(before) != Percent(after)) {
        Invalidate();
        return;
    }
    const MVector2DT<int> size = GetCurrentSize();
    // Far outside the range the strip is cut to the bar.
    const auto column = [&](double x) {
        // The position maps to a column from 0 to size.x - 1, clamped to -1 through size.x. With
        // min 0, max 100 and width 201, moving from 25 to 25.4 gives columns 50 and 50 (the cast
        // truncates 50.8), so only column 50 is repainted.
        return static_cast<int32_t>(std::clamp(x * (size.x - 1), -1.0, double(size.x)));
    };
    const int32_t xa = column(before), xb = column(after);
    // The strip spans the full height between the two columns, in whichever order they come.
    InvalidateRect({std::min(xa, xb), 0, std::max(xa, xb), size.y - 1});
}

void MProgressBar::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Only the percentage text is drawn here, centred on the inner rect.
    MContent text = MContent::FromText(MString::FromInteger(Percent(GetNormalized())) + "%");
    text.SetTextLayoutFlags(kProgressTextFormat);
    DrawContent(text, *drawer, GetInnerRect());
}

void MProgressBar::GenerateDoc(MXMLItem* item)
{
    MControl::GenerateDoc(item);
    // The control's name and a short description are translated and written as attributes of the
    // documentation item.
    const MTranslationDictionary* dictionary = MGetTranslationDictionary();
    item->SetAttribute(MDocumentationNames::kControlName, MTranslate(dictionary, "Progress-bar", MString()));
    item->SetAttribute(MDocumentationNames::kControl,
                       MTranslate(dictionary,
                                  "Progressbar shows state during a time consuming operation. The operation shall "
                                  "finish when the percentage reaches 100%.",
                                  MString()));
}
