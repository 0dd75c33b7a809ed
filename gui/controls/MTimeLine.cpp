/*
 * Draws a row of steps from an array of contents the owner holds, each in an equal-width slot
 * above a horizontal line with one dot per step. The current step gets a larger dot, full opacity
 * and, when set, its own font. Measuring and painting switch fonts through a scope object that
 * puts the control's font back afterwards.
 */
#include "gui/controls/MTimeLine.h"

#include <algorithm>

#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/controls/MControlContent.h"

namespace {

// Puts the control's font back however the scope ends.
class TimeLineFontScope {
public:
    // Takes the font id at construction so the destructor can restore it on every return path.
    explicit TimeLineFontScope(MControl* control) : fControl(control), fFont(control->GetFontId()) {}
    ~TimeLineFontScope() { fControl->SetFont(fFont); }
    TimeLineFontScope(const TimeLineFontScope&) = delete;
    TimeLineFontScope& operator=(const TimeLineFontScope&) = delete;
    int32_t GetSaved() const { return fFont; }

private:
    MControl* fControl;
    int32_t fFont;
};

constexpr int32_t kTimeLineLineRoom = 16;
// The steps that are not current are dimmed, yet read 4.5:1 in the shipped
// styles: at 150 the dark style's grey titles read 4.38:1.
constexpr uint8_t kTimeLineOtherOpacity = 170;

} // namespace

MTimeLine::MTimeLine(MControl* parent, const MString& id, MArray<MContent>* items)
    : MControl(parent, id), fItems(items)
{
    SetControlType(1); // "nobackground"
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    SetLayoutRatio({GetLayoutRatio().x, 0});
    SetLayoutBorder({GetLayoutBorder().x, 10});
}

// Every step gets the widest item's width, so 3 items with widest 40 give 120. The incoming width
// and height act as a floor per item. With no items the sizes stay untouched.
void MTimeLine::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    const int32_t n = fItems ? fItems->GetCount() : 0;
    if (n == 0)
        return;
    TimeLineFontScope font(this);
    if (fCurrentFont != -1)
        SetFont(fCurrentFont);
    MMeasuringDrawer measuring(this);
    int32_t widest = width, tallest = height;
    for (const MContent& item : *fItems) {
        int32_t w = 0, h = 0;
        GetContentExtent(item, *measuring, w, h);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
    }
    width = widest * n;
    height = tallest + kTimeLineLineRoom;
}

void MTimeLine::Paint(MDrawer* drawer)
{
    const int32_t n = fItems ? fItems->GetCount() : 0;
    if (n == 0 || !drawer)
        return;
    const MRectT<int>& area = GetInnerRect();
    MDrawColor shape;
    shape.color = drawer->GetColor(1);
    TimeLineFontScope font(this);
    // With x1 = 0, x2 = 299 and n = 3, slot is 100 and half is 50, so the line runs from 50 to
    // 249.
    const int32_t slot = (area.x2 + 1 - area.x1) / n;
    const int32_t half = slot / 2;
    const int32_t y = area.y2 - 8;
    drawer->Line({area.x1 + half, y}, {area.x2 - half, y}, shape);
    for (int32_t i = 0; i < n; ++i) {
        const bool current = i == fCurrent;
        const int32_t left = area.x1 + i * (area.x2 - area.x1) / n;
        drawer->FillCircle({left + half, y}, current ? 4 : 2, shape.color, MColorOp::Alphablend);
        // Non-current steps go back to the saved font, so the current step's font does not carry
        // over to the steps after it.
        SetFont(current && fCurrentFont != -1 ? fCurrentFont : font.GetSaved());
        // Both opacities are written on every pass, so a step that stops being current is dimmed
        // again.
        MContentData& data = (*fItems)[i].Edit();
        data.textOpacity = current ? 255 : kTimeLineOtherOpacity;
        data.pictureOpacity = current ? 255 : kTimeLineOtherOpacity;
        DrawContent((*fItems)[i], *drawer, {left, area.y1, left + slot, area.y2 - kTimeLineLineRoom});
    }
}
