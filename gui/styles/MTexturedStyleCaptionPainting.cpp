// The textured style's window-like elements: the frame image, the caption
// strip over its top and the caption text in the caption's font and colour.

#include <algorithm>

#include "core/MException.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "gui/MContentDrawing.h"
#include "gui/MControl.h"
#include "gui/MRects.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleControlGeometry.h"
#include "gui/styles/MTexturedStylePainting.h"

using namespace MTexturedStyleDefinition;
using MTexturedStylePainting::PaintElement;

namespace {

// Restores a drawer's clip when it goes.
class CaptionClipGuard {
public:
    explicit CaptionClipGuard(MDrawer& drawer) : fDrawer(drawer), fSaved(drawer.GetClipRect()) {}
    ~CaptionClipGuard() { fDrawer.SetClipRect(fSaved); }
    CaptionClipGuard(const CaptionClipGuard&) = delete;
    CaptionClipGuard& operator=(const CaptionClipGuard&) = delete;
    const MRectT<int>& GetSaved() const noexcept { return fSaved; }

private:
    MDrawer& fDrawer;
    MRectT<int> fSaved;
};

// The text's rectangle: narrowed by half the free width when the text fits
// and the result lies inside the shown part, else centred in the shown part;
// a text wider than the rectangle starts at its left edge.
MRectT<int> CenteredCaptionRect(const MRectT<int>& text, const MRectT<int>& shown, int32_t textWidth)
{
    const int32_t free = text.x2 + 1 - text.x1 - textWidth;
    if (free <= 0)
        return text;
    const MRectT<int> candidate{text.x1 + free / 2, text.y1, text.x2 - free / 2, text.y2};
    if (candidate.x1 >= shown.x1 && candidate.x2 <= shown.x2)
        return candidate;
    const int32_t shownFree = (shown.x2 + 1 - shown.x1 - textWidth) / 2;
    return {shown.x1 + shownFree, text.y1, shown.x2 - shownFree, text.y2};
}

}  // namespace

void MTexturedStyle::PaintWindowElement(const WindowElement& element, MControl* control, MDrawer* drawer,
                                        const MRectT<int>& rect, uint8_t paintState)
{
    const CaptionElement* caption = GetCaptionElement(control->GetControlType(), control->GetCaptionType());
    if (!caption) {
        PaintElement(element.image, *drawer, rect, paintState);
        return;
    }
    const int32_t stripHeight = caption->captionImageHeight;
    const MRectT<int> strip{rect.x1, rect.y1, rect.x2, stripHeight - 1};
    if (caption->backgroundUnderCaption) {
        PaintElement(*caption, *drawer, strip, paintState);
        PaintElement(element.image, *drawer, {rect.x1, stripHeight, rect.x2, rect.y2}, paintState);
    } else {
        PaintElement(element.image, *drawer, rect, paintState);
        CaptionClipGuard guard(*drawer);
        const MRectT<int> clip = Intersect(guard.GetSaved(), strip);
        if (!clip.IsEmpty()) {
            drawer->SetClipRect(clip);
            // A high caption paints its image taller, so only its top strip shows.
            const int32_t bottom = caption->paintHighCaption ? rect.y1 + 256 : stripHeight - 1;
            PaintElement(*caption, *drawer, {rect.x1, rect.y1, rect.x2, bottom}, paintState);
        }
    }
    PaintCaption(control, drawer);
}

MRectT<int> MTexturedStyle::GetCaptionPanelRect(MControl* control) const
{
    const CaptionElement* caption = GetCaptionElement(control->GetControlType(), control->GetCaptionType());
    if (!caption)
        return {0, 0, -1, -1};
    const int32_t width = FullSize(control).x;
    const int32_t x1 = caption->contentLeftBorder, y1 = caption->contentTopBorder;
    return {x1, y1, width - caption->contentRightBorder - 1, caption->captionImageHeight - caption->contentBottomBorder - 1};
}

void MTexturedStyle::PaintCaption(MControl* control, MDrawer* drawer)
{
    const CaptionElement* caption = GetCaptionElement(control->GetControlType(), control->GetCaptionType());
    if (!caption)
        return;
    const MRectT<int> textRect = GetCaptionTextRect(control).Offset({0, caption->captionTextOffset});
    if (textRect.IsEmpty())
        return;
    CaptionClipGuard guard(*drawer);
    drawer->SetClipRect(Intersect(guard.GetSaved(), textRect));
    // The text is centred in what of its rectangle the control shows, not in
    // what this paint redraws: a repaint of a part of the caption puts the
    // text where a paint of the whole window does.
    MRectT<int> shown = Intersect(control->GetVisibleRect(), textRect);
    if (shown.IsEmpty())
        shown = textRect;
    MEntryPoint("PaintCaption", [&] {
        const uint8_t paintState = control->GetPaintState();
        MControl* panel = GetCaptionPanel(control);
        MTexturedStylePainting::ApplyInversion(MTexturedStylePainting::SelectStateImage(*caption, paintState),
                                               panel ? *panel : *control);
        MColor color = GetColor(0, panel ? panel : control, paintState);
        if (caption->captionTextColorBW) {
            const bool light = MTexturedStyleControlGeometry::Luminance(color) >= 128;
            color = light ? MColor(255, 255, 255, 255) : MColor(0, 0, 0, 255);
        }
        color.alpha = ApplyStateOpacity(color.alpha, paintState);
        MFreeTypeFont& font = GetStyleFontFor(caption->captionFont, control);
        MContent content = control->GetCaptionContent();
        if (content.IsEmpty() || content.Get().IsPlainText(content)) {
            const MString text = content.IsEmpty() ? control->GetCaption() : content.GetText();
            MRectT<int> place = textRect;
            uint8_t align = kTextAlignLeft;
            if (caption->centerText) {
                // Centred on the same middle with room on both sides for the
                // ink that reaches past the last letter's advance.
                place = CenteredCaptionRect(textRect, shown, font.GetTextWidth(text));
                const int32_t room = std::min({2, place.x1 - textRect.x1, textRect.x2 - place.x2});
                place.x1 -= room;
                place.x2 += room;
                align = kTextAlignCenter;
            }
            drawer->AlignedTextOut(font, place, text, kTextSingleLine | kTextVerticalCenter | align, color,
                                   MColorOp::Alphablend);
            return;
        }
        MContentData& data = content.Edit();
        data.fontId = caption->captionFont;
        data.colorIndex = -1;
        data.explicitColor = color.ToWord();
        MRectT<int> place = textRect;
        if (caption->centerText) {
            int32_t width = 0, height = 0;
            GetContentExtent(content, *drawer, width, height);
            place = CenteredCaptionRect(textRect, shown, width);
        }
        DrawContent(content, *drawer, place);
    });
}

MRectT<int> MTexturedStyle::GetCaptionTextRect(MControl* control) const
{
    const MControl* panel = GetCaptionPanel(control);
    if (!panel)
        return GetCaptionPanelRect(control);
    // A panel not laid out yet has no client rectangle: its whole area serves.
    const MRectT<int> client = panel->GetClientRect();
    const MVector2DT<int> size = panel->GetSize();
    return (client.IsEmpty() ? MRectT<int>{0, 0, size.x - 1, size.y - 1} : client).Offset(panel->GetPosition());
}
