/*
 * Draws a piano keyboard of fOctaveCount octaves and turns clicks into notes or a toggled key set.
 * Key geometry comes from one unscaled octave table, scaled and shifted left by the scroll
 * position. KeyAt and Paint walk the table the same way, so hit testing matches drawing. The
 * scroll position lives either in a horizontal scroll bar or, in button mode, in
 * fOwnScrollPosition, which repeater buttons move. A click either toggles a key in the selection
 * array when one is set, or makes the key the single note that fNote points at.
 */
#include "gui/controls/MPiano.h"

#include <algorithm>

#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MLayouts.h"
#include "gui/MRects.h"
#include "gui/MStyle.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlDoc.h"
#include "gui/controls/MScrollBar.h"

namespace {

// One octave, unscaled: the right edges of each semitone's upper and lower
// part, and whether it is a black key.
struct PianoKeyEdges {
    int32_t upper;
    int32_t lower;
    bool black;
};
// Each key spans from the previous key's scaled edge plus one up to its own scaled edge,
// separately in the upper and lower part.
constexpr PianoKeyEdges kPianoOctave[12] = {{9, 13, false},  {19, 15, true},  {28, 29, false}, {38, 31, true},
                                            {46, 46, false}, {55, 61, false}, {65, 63, true},  {73, 77, false},
                                            {83, 79, true},  {91, 92, false}, {101, 94, true}, {109, 109, false}};
// These are the unscaled octave width, the scroll per button click, the strip taken off the key
// height, the drawn label strip height and the pixels per wheel step.
constexpr int32_t kPianoOctaveWidth = 110;
constexpr int32_t kPianoButtonStep = 55;
constexpr int32_t kPianoLabelStrip = 13;
constexpr int32_t kPianoLabelHeight = 14;
constexpr int32_t kPianoWheelStep = 20;

MContent PianoIconContent(int32_t icon)
{
    MContent content;
    content.Edit().SetIcon(icon);
    return content;
}

// Every channel scaled so that the largest moves by delta (kept in 0..255).
MColor PianoShifted(MColor color, int32_t delta)
{
    // Example: (100, 50, 0) with a delta of 20 gives a target of 120 and channels (120, 60, 0).
    // Black becomes the grey of the target, since scaling zero would leave it black.
    const int32_t largest = std::max({color.red, color.green, color.blue});
    const int32_t target = std::clamp(largest + delta, 0, 255);
    if (largest == 0)
        return MColor(uint8_t(target), uint8_t(target), uint8_t(target), color.alpha);
    const auto scale = [&](uint8_t channel) { return uint8_t(std::min(255, channel * target / largest)); };
    return MColor(scale(color.red), scale(color.green), scale(color.blue), color.alpha);
}

MColor PianoDark(MColor color)
{
    // Each channel is multiplied by 0.8, so 200 becomes 160; alpha is unchanged.
    const auto scale = [](uint8_t channel) { return uint8_t(std::min(255.0, channel * 0.8)); };
    return MColor(scale(color.red), scale(color.green), scale(color.blue), color.alpha);
}

} // namespace

MPiano::MPiano(MControl* parent, const MString& id, bool buttonMode) : MControl(parent, id)
{
    SetControlType(1); // "nobackground"
    SetFlag(MControlFlag::TabStop, true);
    MStyle* style = GetStyle();
    const int32_t step = style ? style->ScaleX(kPianoButtonStep) : kPianoButtonStep;
    // Button mode scrolls fOwnScrollPosition through two repeater buttons docked left and right.
    // Otherwise a horizontal scroll bar docked at the bottom holds the position.
    if (buttonMode) {
        fLeftButton = new MRepeaterButton(this, "Left", PianoIconContent(13));   // "lefttriangle"
        fRightButton = new MRepeaterButton(this, "Right", PianoIconContent(12)); // "righttriangle"
        for (MRepeaterButton* button : {fLeftButton, fRightButton})
            button->SetFlag(MControlFlag::UseParentHelp);
        (new MLayoutLeft(this))->AddControl(fLeftButton);
        (new MLayoutRight(this))->AddControl(fRightButton);
        fLeftButton->OnButtonClick.AddHandler(this, &MPiano::OnLeftButton);
        fRightButton->OnButtonClick.AddHandler(this, &MPiano::OnRightButton);
        fButtonStep = step;
    } else {
        fScrollBar = new MScrollBar(this, "ScrollBar", MScrollBar::kHorizontal, 0, 100, 0, 10, 1);
        fScrollBar->SetLineStep(16);
        (new MLayoutBottom(this))->AddControl(fScrollBar);
        fScrollBar->OnChange.AddHandler(this, &MPiano::OnScrollChange);
    }
}

// Only arrays handed over as owned are freed.
MPiano::~MPiano()
{
    if (fSelectionOwned)
        delete[] fSelection;
    if (fMarksOwned)
        delete[] fMarks;
}

void MPiano::SetSelection(uint8_t* keys, bool owned)
{
    // The old array is freed only when it is owned and differs from the new one, so passing the
    // same pointer again only changes the ownership flag.
    if (fSelectionOwned && fSelection != keys)
        delete[] fSelection;
    fSelection = keys;
    fSelectionOwned = owned;
}

void MPiano::SetMarks(uint8_t* keys, bool owned)
{
    if (fMarksOwned && fMarks != keys)
        delete[] fMarks;
    fMarks = keys;
    fMarksOwned = owned;
}

void MPiano::SetScrollable(bool on)
{
    fScrollable = on;
    for (MControl* control : {static_cast<MControl*>(fScrollBar), static_cast<MControl*>(fLeftButton),
                              static_cast<MControl*>(fRightButton)})
        if (control)
            control->SetVisible(on);
}

// --- Scrolling ------------------------------------------------------------------------

int32_t MPiano::VisibleWidth() const { return GetInnerRect().x2 + 1 - GetInnerRect().x1; }

int32_t MPiano::TotalWidth()
{
    MStyle* style = GetStyle();
    return (style ? style->ScaleX(kPianoOctaveWidth) : kPianoOctaveWidth) * fOctaveCount;
}

int32_t MPiano::GetScrollPosition()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fScrollBar ? fScrollBar->GetPosition() : fOwnScrollPosition;
}

void MPiano::SetScrollPosition(int32_t pixels)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // With a scroll bar, the position and range go to the bar. Otherwise the position is clamped
    // so the keyboard's right end stays at or beyond the view's, then raised to at least 0.
    // Example: with 4 unscaled octaves (440) and a visible width of 200, 300 becomes 240; a
    // keyboard narrower than the view gives 0.
    if (fScrollBar) {
        fScrollBar->SetRange(0, TotalWidth(), pixels, VisibleWidth(), false);
    } else {
        if (TotalWidth() - pixels < VisibleWidth())
            pixels = TotalWidth() - VisibleWidth();
        fOwnScrollPosition = std::max(pixels, 0);
    }
    Invalidate();
}

void MPiano::UpdateScrollRange()
{
    // Refits the bar to the current total and visible widths while keeping its position;
    // UpdatePlacement calls this after the inner rectangle may have changed.
    if (fScrollBar)
        fScrollBar->SetRange(0, TotalWidth(), fScrollBar->GetPosition(), VisibleWidth(), false);
}

void MPiano::UpdatePlacement()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::UpdatePlacement();
    UpdateScrollRange();
}

void MPiano::ScrollToNote(int32_t key)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t visible = VisibleWidth();
    if (visible <= 0)
        return;
    MStyle* style = GetStyle();
    // Spreads the octave width evenly over 12 semitones, so key 30 with no scaling is at 110*30/12
    // = 275. The view is recentred on it only when this point falls outside the visible span.
    const int32_t x = (style ? style->ScaleX(kPianoOctaveWidth) : kPianoOctaveWidth) * key / 12;
    const int32_t position = GetScrollPosition();
    if (x < position || x >= position + visible)
        SetScrollPosition(x - visible / 2);
}

void MPiano::OnScrollChange(MOnNotifyParams*) { Invalidate(); }

void MPiano::OnLeftButton(MOnClickParams*) { SetScrollPosition(fOwnScrollPosition - fButtonStep); }

void MPiano::OnRightButton(MOnClickParams*) { SetScrollPosition(fOwnScrollPosition + fButtonStep); }

// --- Notes ------------------------------------------------------------------------------

void MPiano::SetNote(const NoteReference& reference)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    int32_t* const old = fNote;
    // With no target but a value, the value is written into whatever fNote points at. With no
    // target and no value, fNote goes back to its own storage. With a target, fNote points at it.
    // Only a change of pointer repaints and scrolls the note into view.
    if (!reference.target && reference.byValue) {
        *fNote = reference.value;
        fChanged = 1;
    } else if (!reference.target) {
        fNote = &fNoteStorage;
    } else {
        fNote = reference.target;
        fChanged = 1;
    }
    if (fNote != old) {
        Invalidate();
        ScrollToNote(*fNote);
    }
}

int32_t MPiano::KeyAt(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MRectT<int>& inner = GetInnerRect();
    const int32_t height = inner.y2 - inner.y1 - kPianoLabelStrip;
    if (y < inner.y1 || y > height)
        return -1;
    const bool upper = y <= height * 2 / 3;
    MStyle* style = GetStyle();
    const auto scale = [&](int32_t value) { return style ? style->ScaleX(value) : value; };
    int32_t x0 = inner.x1 - GetScrollPosition();
    // Returns the first key whose scaled edge lies right of x. For example, with no style, no
    // scroll and inner.x1 = 0, x = 20 in the upper part passes edges 9 and 19 and stops at 28,
    // giving semitone 2. Past the last octave the result is -1.
    for (int32_t octave = 0; octave < fOctaveCount; ++octave) {
        for (int32_t semitone = 0; semitone < 12; ++semitone) {
            const int32_t edge = upper ? kPianoOctave[semitone].upper : kPianoOctave[semitone].lower;
            if (scale(edge) + x0 > x)
                return octave * 12 + semitone;
        }
        x0 += scale(kPianoOctaveWidth);
    }
    return -1;
}

void MPiano::Press(int32_t x, int32_t y)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        const int32_t key = KeyAt(x, y);
        if (key != -1) {
            // With a selection array the key toggles between 0 and 1. Otherwise it becomes the
            // single note, and only an actual change posts OnChange and repaints. fChanged is set
            // for any hit key.
            if (fSelection) {
                fSelection[key] = fSelection[key] ? 0 : 1;
                PostOnChange();
                Invalidate();
            } else {
                fChanged = 1;
                if (*fNote != key) {
                    *fNote = key;
                    PostOnChange();
                    Invalidate();
                }
            }
        }
    }
    // OnNote is posted after the lock is released, for every press, including presses that hit no
    // key.
    OnNote.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

int32_t MPiano::OnMessage(MGUIMessage& message)
{
    // Coordinates are made relative to the control's origin before hit testing.
    const int32_t x = message.x - GetOrigin().x, y = message.y - GetOrigin().y;
    switch (message.kind) {
    case kMsgLeftDown:
        Press(x, y);
        return 1;
    case kMsgMouseMove: {
        const int32_t key = KeyAt(x, y);
        if (key != fHoveredKey) {
            fHoveredKey = key;
            Invalidate();
        }
        return 1;
    }
    case kMsgWheel: {
        // A delta of at least 120 in size gives whole steps, truncated, so 240 gives 2. Smaller
        // deltas give one step in their direction, so 30 scrolls 20 pixels.
        const int32_t steps = message.wheel > 119 || message.wheel < -119 ? message.wheel / 120
                                                                          : (message.wheel > 0) - (message.wheel < 0);
        SetScrollPosition(GetScrollPosition() + steps * kPianoWheelStep);
        return 1;
    }
    case kMsgMouseLeave:
        if (fHoveredKey != -1) {
            fHoveredKey = -1;
            Invalidate();
        }
        return 1;
    default:
        return MControl::OnMessage(message);
    }
}

// --- Size and painting ---------------------------------------------------------------------

void MPiano::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    // A scrollable piano can shrink to 1 pixel wide; otherwise it asks for the whole keyboard.
    width = fScrollable ? 1 : TotalWidth();
    height = 56;
}

MColor MPiano::ResolveColor(MDrawer& drawer, const KeyColor& color) const
{
    return color.useExplicit ? color.color : drawer.GetColor(color.id);
}

void MPiano::Paint(MDrawer* drawer)
{
    if (!drawer)
        return;
    const MRectT<int>& inner = GetInnerRect();
    const MRectT<int> clip = drawer->GetClipRect();
    drawer->SetClipRect(Intersect(clip, inner));
    const MColor shape = drawer->GetColor(1);
    // Each colour's alpha is scaled by the alpha of drawer colour 1, so 255 with a shape alpha of
    // 128 gives 128.
    const auto withShapeAlpha = [&](MColor color) {
        color.alpha = static_cast<uint8_t>(color.alpha * shape.alpha / 255);
        return color;
    };
    const MColor white = withShapeAlpha({240, 240, 240, 255});
    const MColor black = withShapeAlpha({20, 20, 20, 255});
    const MColor selected = withShapeAlpha(ResolveColor(*drawer, fSelectedColor));
    const MColor marked = withShapeAlpha(ResolveColor(*drawer, fMarkColor));
    const MColor selectedDark = PianoDark(selected);
    const MColor markedDark = PianoDark(marked);
    const int32_t height = inner.y2 - inner.y1 - kPianoLabelStrip;
    const int32_t blackHeight = height * 2 / 3;
    const int32_t octaveWidth = drawer->ScaleX(kPianoOctaveWidth);
    const int32_t labelHeight = drawer->ScaleY(kPianoLabelHeight);
    int32_t x0 = inner.x1 - GetScrollPosition();
    for (int32_t octave = 0; octave < fOctaveCount; ++octave) {
        int32_t upperStart = x0, lowerStart = x0;
        for (int32_t semitone = 0; semitone < 12; ++semitone) {
            const int32_t key = octave * 12 + semitone;
            const PianoKeyEdges& edges = kPianoOctave[semitone];
            // The selection array takes precedence over the single note, selected takes precedence
            // over marked, and black keys use the darkened variants.
            const bool isSelected = fSelection ? fSelection[key] != 0 : key == *fNote;
            const bool isMarked = fMarks && fMarks[key] != 0;
            MColor color = edges.black ? (isSelected ? selectedDark : isMarked ? markedDark : black)
                                       : (isSelected ? selected : isMarked ? marked : white);
            // Hover raises alpha by 20, capped at 255, and lightens the colour before the gradient
            // ends are derived from it.
            if (key == fHoveredKey) {
                color.alpha = static_cast<uint8_t>(std::min(255, color.alpha + 20));
                color = PianoShifted(color, 20);
            }
            const MColor light = PianoShifted(color, 20);
            const MColor dark = PianoShifted(color, -40);
            // E and B end one pixel early: the gap to the next white key.
            const int32_t inset = semitone == 4 || semitone == 11 ? 1 : 0;
            const int32_t upperEnd = x0 + drawer->ScaleX(edges.upper);
            const int32_t lowerEnd = x0 + drawer->ScaleX(edges.lower);
            // The upper part runs from the lighter colour to the key colour, and the lower part
            // from the key colour to the darker one.
            drawer->FillRectangleGradient({upperStart, inner.y1, upperEnd - inset, blackHeight}, light, color, 2,
                                          MColorOp::Alphablend);
            drawer->FillRectangleGradient({lowerStart, blackHeight + 1, lowerEnd - inset, height}, color, dark, 2,
                                          MColorOp::Alphablend);
            upperStart = upperEnd + 1;
            lowerStart = lowerEnd + 1;
        }
        // Each octave ends with a black label strip along the bottom, two pixels short of the next
        // octave. Its text is the fOctaveLabels entry when one exists for that octave, otherwise
        // the octave number.
        const MRectT<int> strip{x0, inner.y2 + 1 - labelHeight, x0 + octaveWidth - 2, inner.y2};
        drawer->FillRectangle(strip, black, MColorOp::Alphablend);
        const MString label = fOctaveLabels && octave < fOctaveLabels->GetCount() ? (*fOctaveLabels)[octave]
                                                                                  : MString::FromInteger(octave);
        if (MFont* font = drawer->GetFont(-1)) {
            // The text shadow is forced to 255 for the label and then restored, leaving the drawer
            // as it came.
            const uint8_t shadow = drawer->GetTextShadow();
            drawer->SetTextShadow(255);
            drawer->AlignedTextOut(*font, strip, label, 1 | 8, white, MColorOp::Alphablend); // left, bottom
            drawer->SetTextShadow(shadow);
        }
        x0 += octaveWidth;
    }
    // Restores the caller's clip rectangle, which was narrowed to the inner rectangle at the
    // start.
    drawer->SetClipRect(clip);
}

void MPiano::GenerateDoc(MXMLItem* item)
{
    MControl::GenerateDoc(item);
    MWriteControlDoc(item, "Piano", "Piano provides easy way to mark a set of keys for some purpose.",
                     {"<control>Left mouse button</control> marks or unmarks particular key.",
                      "<control>Mouse-wheel</control> or <control>border buttons</control> scroll the piano if it "
                      "cannot fit."});
}
