/*
 * Finds text that does not fit or cannot be read, for the recorder installed on the painting
 * thread. Recorders and owner scopes form per-thread stacks, pushed by their constructors and
 * popped by their destructors. Check lays a text out twice, in its rectangle and where only line
 * feeds break it, and compares glyph counts, line counts and widths. CheckContrast and
 * MTextFitGlyphRun measure each inked glyph pixel against the bitmap ground before painting, and
 * JudgeContrast judges them by a tenth-percentile contrast. On a watched picture, the pixel places
 * are kept; TakeShown reads them after painting, and FindPaintedOver compares them once all
 * painting is done.
 */
#include "graphics/MTextFit.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"

namespace {

// Each thread's innermost recorder and owner. Constructors push and destructors restore the
// previous pointer, so scopes must end in reverse order of creation.
thread_local MTextFitRecorder* tInstalledRecorder = nullptr;
thread_local const MTextFitOwner* tCurrentOwner = nullptr;

// Far larger than any window: a text laid out in it breaks only at line feeds.
constexpr int kUnboundedExtent = 1 << 20;

// The glyphs of one laid-out text against its clip.
struct FitPainter final : MGlyphPainter {
    // An empty clip leaves clipKnown false: glyphs are still counted, but neither flag is ever
    // set.
    MRectT<int> clip;
    bool clipKnown = false;
    int32_t glyphs = 0;
    bool partlyClipped = false;
    bool anyShown = false;

    void PaintGlyph(const MRectT<int>& glyph, const MAlphaMask&) override
    {
        ++glyphs;
        if (!clipKnown)
            return;
        // Edges count as inside. For example, with clip 0,0,99,19 and glyph 95,2,104,18, the glyph
        // is not inside but touches, so the text is partly clipped and partly shown.
        const bool inside = glyph.x1 >= clip.x1 && glyph.y1 >= clip.y1 && glyph.x2 <= clip.x2 && glyph.y2 <= clip.y2;
        const bool touches = glyph.x2 >= clip.x1 && glyph.y2 >= clip.y1 && glyph.x1 <= clip.x2 && glyph.y1 <= clip.y2;
        partlyClipped = partlyClipped || !inside;
        anyShown = anyShown || touches;
    }
};

// Painting the text into the rectangle: which glyphs go where.
FitPainter PaintedGlyphs(MFont& font, const MRectT<int>& rect, const MRectT<int>& clip, const MString& text,
                         uint8_t flags, MTextLayout& layout)
{
    // The caller's layout receives lineCount, widestLine and totalHeight, which Check compares.
    MPlainTextIterator iterator(text, font);
    LayoutTextLines(layout, rect, iterator, flags);
    FitPainter painter;
    painter.clip = clip;
    painter.clipKnown = !clip.IsEmpty();
    PaintTextGlyphs(layout, painter);
    return painter;
}

using InkedPixel = MTextFitRecorder::InkedPixel;

// The ground's alpha is ignored and the result is opaque; adding 127 rounds the division. For
// example, red 255 at alpha 128 over red 0 gives (32640 + 127) / 255 = 128.
MColor Blended(const MColor& color, const MColor& ground)
{
    const auto mix = [&](uint8_t top, uint8_t under) {
        return uint8_t((top * int32_t(color.alpha) + under * (255 - int32_t(color.alpha)) + 127) / 255);
    };
    return MColor(mix(color.red, ground.red), mix(color.green, ground.green), mix(color.blue, ground.blue), 255);
}

// What a drawer paints over: the bitmap its drawing lands in (null where it
// lands elsewhere) and where the drawer's (0, 0) lies in it, its clip, and
// whether it paints for a disabled control.
struct DrawerGround {
    const MBitmap* pixels = nullptr;
    MVector2DT<int> offset;
    MRectT<int> clip;
    bool disabled = false;
};

// A bitmap with no size or no pixels counts as no ground. Disabled means the drawer knows its
// paint state and bit 0 of that state is clear.
DrawerGround GroundOf(MDrawer& drawer)
{
    DrawerGround ground;
    ground.clip = drawer.GetClipRect();
    ground.pixels = drawer.GetPaintedPixels(ground.offset);
    if (ground.pixels && (ground.pixels->GetWidth() <= 0 || ground.pixels->GetHeight() <= 0 ||
                          ground.pixels->GetPixels() == nullptr))
        ground.pixels = nullptr;
    ground.disabled = drawer.KnowsPaintState() && (drawer.GetState() & 1) == 0;
    return ground;
}

// A picture's pixel still shows the colour painted there: font rendering
// and blending round a little.
constexpr int32_t kShownTolerance = 24;

// Adds the glyph's inked pixels (coverage of half and more) inside the clip
// and over opaque ground; with places, also where they lie in the ground.
void MeasureGlyph(const MBitmap& ground, MVector2DT<int> offset, const MRectT<int>& clip, const MColor& color,
                  const MRectT<int>& glyph, const MAlphaMask& mask, std::vector<InkedPixel>& pixels,
                  std::vector<MVector2DT<int>>* places)
{
    // Glyph pixels are bounded by both the mask and the glyph rectangle. The area is the clip
    // intersected with the bitmap, moved into drawer coordinates.
    const int32_t width = std::min(mask.GetWidth(), glyph.x2 + 1 - glyph.x1);
    const int32_t height = std::min(mask.GetHeight(), glyph.y2 + 1 - glyph.y1);
    const MRectT<int> whole = ground.GetWholeRect().Offset({-offset.x, -offset.y});
    const MRectT<int> area{std::max(clip.x1, whole.x1), std::max(clip.y1, whole.y1), std::min(clip.x2, whole.x2),
                           std::min(clip.y2, whole.y2)};
    const MColor opaque(color.red, color.green, color.blue, 255);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = glyph.y1 + row;
        if (y < area.y1 || y > area.y2)
            continue;
        const uint8_t* coverage = mask.GetRow(row);
        for (int32_t column = 0; column < width; ++column) {
            const int32_t x = glyph.x1 + column;
            if (coverage[column] < 128 || x < area.x1 || x > area.x2)
                continue;
            const MColor under = ground.GetPixel(x + offset.x, y + offset.y);
            if (under.alpha != 255)
                continue;
            // ink uses the colour at its own alpha, opaque uses it at full alpha, and painted
            // scales alpha by coverage. For example, alpha 255 at coverage 128 gives (32640 + 127)
            // / 255 = 128.
            const MColor ink = Blended(color, under);
            MColor smoothed = color;
            smoothed.alpha = uint8_t((int32_t(color.alpha) * coverage[column] + 127) / 255);
            const MColor painted = Blended(smoothed, under);
            pixels.push_back({GetContrastRatio(ink, under), GetContrastRatio(opaque, under), ink, under,
                              GetContrastRatio(painted, under), painted});
            // Places are in bitmap coordinates, ready for GetPixel on the watched picture.
            if (places)
                places->push_back({x + offset.x, y + offset.y});
        }
    }
}

// The glyphs' inked pixels of a laid-out text.
struct ContrastPainter final : MGlyphPainter {
    const MBitmap* ground = nullptr;
    MVector2DT<int> offset;
    MRectT<int> clip;
    MColor color;
    std::vector<InkedPixel> pixels;
    std::vector<MVector2DT<int>>* places = nullptr;

    // ground must be set before painting; CheckContrast always sets it.
    void PaintGlyph(const MRectT<int>& glyph, const MAlphaMask& mask) override
    {
        MeasureGlyph(*ground, offset, clip, color, glyph, mask, pixels, places);
    }
};

MString Rect(const MRectT<int>& r) { return MString::Format("%d,%d,%d,%d", r.x1, r.y1, r.x2, r.y2); }

}  // namespace

MTextFitRecorder::MTextFitRecorder() : fPrevious(tInstalledRecorder) { tInstalledRecorder = this; }

MTextFitRecorder::~MTextFitRecorder() { tInstalledRecorder = fPrevious; }

MTextFitRecorder* MTextFitRecorder::GetInstalled() noexcept { return tInstalledRecorder; }

void MTextFitRecorder::Check(MFont& font, const MRectT<int>& rect, const MRectT<int>& clip, const MString& text,
                             uint8_t flags)
{
    if (text.IsEmpty())
        return;
    MTextLayout placed;
    const FitPainter inRect = PaintedGlyphs(font, rect, clip, text, flags, placed);
    // The same text where nothing breaks it but its line feeds.
    const MRectT<int> unbounded{rect.x1, rect.y1, rect.x1 + kUnboundedExtent, rect.y1 + kUnboundedExtent};
    // The second layout keeps only the single-line and alignment flags and has no clip, so only
    // its line feeds break it.
    const uint8_t unalignedFlags = uint8_t(flags & (kTextSingleLine | kTextAlignMask));
    MTextLayout whole;
    const FitPainter wholeText = PaintedGlyphs(font, unbounded, {}, text, unalignedFlags, whole);

    // Fewer glyphs inside the rectangle than in the whole text means lines fell below it.
    const bool linesLeftOut = inRect.glyphs < wholeText.glyphs;
    // A word counts as broken only when the text took more lines than its line feeds give and its
    // widest word exceeds the inclusive width. For example, a rectangle from x 10 to 109 is 100
    // wide.
    const bool wordBroken = placed.lineCount > whole.lineCount && [&] {
        MPlainTextIterator words(text, font);
        return GetWidestParagraphWord(words) > rect.x2 + 1 - rect.x1;
    }();
    // Ink may overhang a glyph's advance and a line's height may exceed a
    // single-line control's: the advances say whether a line is too wide,
    // the clip whether ink is lost.
    const bool tooWide = placed.widestLine > rect.x2 + 1 - rect.x1;
    const bool cut = linesLeftOut || wordBroken || tooWide;
    // A text wholly outside the clip touches nothing and is not recorded as clipped.
    const bool clipped = inRect.partlyClipped && inRect.anyShown;
    if (!cut && !clipped)
        return;
    // Cut takes precedence over Clipped; needed comes from the layout broken only at line feeds.
    Record(cut ? MTextFitFinding::Cut : MTextFitFinding::Clipped, text, rect, clip).needed = {whole.widestLine,
                                                                                              whole.totalHeight};
}

void MTextFitRecorder::CheckDrawnText(MDrawer& drawer, MFont& font, const MRectT<int>& rect, const MString& text,
                                      uint8_t flags, const MColor& color)
{
    const DrawerGround ground = GroundOf(drawer);
    Check(font, rect, ground.clip, text, flags);
    if (ground.pixels)
        CheckContrast(*ground.pixels, ground.offset, font, rect, ground.clip, text, flags, color, ground.disabled);
}

void MTextFitRecorder::CheckContrast(const MBitmap& ground, MVector2DT<int> offset, MFont& font,
                                     const MRectT<int>& rect, const MRectT<int>& clip, const MString& text,
                                     uint8_t flags, const MColor& color, bool disabled)
{
    // A fully transparent colour or an empty ground gives nothing to measure.
    if (text.IsEmpty() || color.alpha == 0 || ground.GetWidth() <= 0 || ground.GetHeight() <= 0 ||
        ground.GetPixels() == nullptr)
        return;
    MTextLayout layout;
    MPlainTextIterator iterator(text, font);
    LayoutTextLines(layout, rect, iterator, flags);
    ContrastPainter painter;
    painter.ground = &ground;
    painter.offset = offset;
    painter.clip = clip;
    painter.color = color;
    std::vector<MVector2DT<int>> places;
    // Places are kept only when the ground is the watched picture, so KeepPainted ignores texts
    // elsewhere.
    if (&ground == fWatched)
        painter.places = &places;
    PaintTextGlyphs(layout, painter);
    JudgeContrast(painter.pixels, text, rect, clip, disabled);
    KeepPainted(text, rect, clip, std::move(places));
}

// Drops texts kept for an earlier picture; findings already recorded stay.
void MTextFitRecorder::WatchPicture(const MBitmap& picture)
{
    fWatched = &picture;
    fPainted.clear();
}

void MTextFitRecorder::KeepPainted(const MString& text, const MRectT<int>& rect, const MRectT<int>& clip,
                                   std::vector<MVector2DT<int>>&& places)
{
    if (!fWatched || places.empty())
        return;
    fPainted.push_back({NewFinding(MTextFitFinding::Covered, text, rect, clip), std::move(places), {}});
}

void MTextFitRecorder::TakeShown()
{
    // Walks back from the newest entry and stops at the first one already read, so only texts kept
    // since the last call are read. Each entry has at least one place, so reading it always fills
    // shown.
    for (size_t i = fPainted.size(); i-- > 0 && fPainted[i].shown.empty();) {
        Painted& painted = fPainted[i];
        painted.shown.reserve(painted.places.size());
        for (const MVector2DT<int>& at : painted.places)
            painted.shown.push_back(fWatched->GetPixel(at.x, at.y));
    }
}

void MTextFitRecorder::FindPaintedOver()
{
    // Each colour channel may differ by up to 24; alpha is not compared.
    const auto same = [](const MColor& a, const MColor& b) {
        return std::abs(a.red - b.red) <= kShownTolerance && std::abs(a.green - b.green) <= kShownTolerance &&
               std::abs(a.blue - b.blue) <= kShownTolerance;
    };
    for (Painted& painted : fPainted) {
        size_t hidden = 0;
        // An entry never read by TakeShown has no shown colours, counts nothing hidden and is
        // never recorded.
        for (size_t k = 0; k < painted.shown.size(); ++k) {
            const MVector2DT<int> at = painted.places[k];
            // Places beyond the picture's present size are skipped.
            if (at.x >= fWatched->GetWidth() || at.y >= fWatched->GetHeight())
                continue;
            const MColor now = fWatched->GetPixel(at.x, at.y);
            if (same(now, painted.shown[k]))
                continue;
            // The first hidden pixel names the finding's ink and ground.
            if (hidden++ == 0) {
                painted.finding.ink = painted.shown[k];
                painted.finding.ground = now;
            }
        }
        // A stroke across a text hides a few of its pixels: what hides more
        // than a tenth of them hides the text.
        if (hidden * 10 <= painted.shown.size())
            continue;
        // For example, with 200 pixels, 20 hidden gives 200 <= 200 and is skipped; 21 hidden is
        // recorded with 0.105.
        painted.finding.contrast = double(hidden) / double(painted.shown.size());
        fFindings.push_back(painted.finding);
    }
    // Watching stops here, so TakeShown and KeepPainted do nothing until WatchPicture is called
    // again.
    fWatched = nullptr;
    fPainted.clear();
}

void MTextFitRecorder::JudgeContrast(std::vector<InkedPixel>& pixels, const MString& text, const MRectT<int>& rect,
                                     const MRectT<int>& clip, bool disabled)
{
    if (pixels.empty())
        return;
    // A stroke across a graph or a shaded edge darkens a few pixels: what
    // nine in ten inked pixels reach is what a reader meets.
    const size_t tenth = pixels.size() / 10;
    std::nth_element(pixels.begin(), pixels.begin() + ptrdiff_t(tenth), pixels.end(),
                     [](const InkedPixel& a, const InkedPixel& b) { return a.contrast < b.contrast; });
    // Copied before the next partition reorders the pixels.
    InkedPixel shown = pixels[tenth];
    std::nth_element(pixels.begin(), pixels.begin() + ptrdiff_t(tenth), pixels.end(),
                     [](const InkedPixel& a, const InkedPixel& b) { return a.opaqueContrast < b.opaqueContrast; });
    // Chosen by its own ordering, so it may come from a different pixel than shown.
    const double opaque = pixels[tenth].opaqueContrast;
    if (fJudgeAsPainted && !disabled) {
        // Index size - 1 - tenth holds the (tenth + 1)th highest painted contrast; it replaces
        // shown only when it is lower.
        const auto strongest = pixels.end() - 1 - ptrdiff_t(tenth);
        std::nth_element(pixels.begin(), strongest, pixels.end(),
                         [](const InkedPixel& a, const InkedPixel& b) { return a.paintedContrast < b.paintedContrast; });
        if (strongest->paintedContrast < shown.contrast) {
            shown.contrast = strongest->paintedContrast;
            shown.ink = strongest->painted;
            shown.ground = strongest->ground;
        }
    }
    const double limit = disabled ? MTextContrast::kDisabledText : MTextContrast::kText;
    const bool faint = shown.contrast < limit;
    // For example, a disabled text with opaque contrast 10 and shown contrast 8.5 exceeds 8, so it
    // is recorded with limit 8.
    const bool undimmed = disabled && shown.contrast > opaque * MTextContrast::kDisabledDimming;
    if (!faint && !undimmed)
        return;
    MTextFitFinding& finding = Record(MTextFitFinding::Faint, text, rect, clip);
    finding.contrast = shown.contrast;
    finding.limit = faint ? limit : opaque * MTextContrast::kDisabledDimming;
    finding.ink = shown.ink;
    finding.ground = shown.ground;
    finding.disabled = disabled;
    finding.enabledContrast = opaque;
}

MTextFitFinding MTextFitRecorder::NewFinding(MTextFitFinding::Kind kind, const MString& text, const MRectT<int>& rect,
                                             const MRectT<int>& clip)
{
    MTextFitFinding finding;
    finding.kind = kind;
    if (const MTextFitOwner* owner = MTextFitOwner::GetCurrent()) {
        finding.owner = owner->GetName();
        finding.ownerObject = owner->GetObject();
    }
    finding.text = text;
    finding.rect = rect;
    finding.clip = clip;
    return finding;
}

MTextFitFinding& MTextFitRecorder::Record(MTextFitFinding::Kind kind, const MString& text, const MRectT<int>& rect,
                                          const MRectT<int>& clip)
{
    // The returned reference is valid only until the next finding is added.
    fFindings.push_back(NewFinding(kind, text, rect, clip));
    return fFindings.back();
}

MString MTextFitRecorder::Describe() const
{
    MString lines;
    for (const MTextFitFinding& finding : fFindings) {
        lines += DescribeTextFitFinding(finding);
        lines += "\n";
    }
    return lines;
}

MString DescribeTextFitFinding(const MTextFitFinding& finding)
{
    // Indexed by Kind, so this order must match the enum's.
    static const char* const kinds[] = {"cut", "clipped", "faint", "covered"};
    MString line(kinds[finding.kind]);
    line += " [";
    line += finding.owner;
    line += "] \"";
    line += finding.text;
    line += "\" in ";
    line += Rect(finding.rect);
    line += " clip ";
    line += Rect(finding.clip);
    if (finding.kind == MTextFitFinding::Covered) {
        line += MString::Format(" %.0f%% of its ink hidden, ", finding.contrast * 100);
        line += MColor::ToHexText(finding.ground) + " over " + MColor::ToHexText(finding.ink);
        return line;
    }
    if (finding.kind != MTextFitFinding::Faint) {
        line += MString::Format(" needs %dx%d", finding.needed.x, finding.needed.y);
        return line;
    }
    line += MString::Format(" contrast %.2f below %.2f, ", finding.contrast, finding.limit);
    line += MColor::ToHexText(finding.ink) + " on " + MColor::ToHexText(finding.ground);
    if (finding.disabled)
        line += MString::Format(", disabled (%.2f at full opacity)", finding.enabledContrast);
    return line;
}

// The recorder is taken once here; one installed later is not seen by this run.
MTextFitGlyphRun::MTextFitGlyphRun(MDrawer& drawer) : fRecorder(MTextFitRecorder::GetInstalled()), fDrawer(drawer) {}

void MTextFitGlyphRun::Measure(char16_t character, const MRectT<int>& cell, const MRectT<int>& glyph,
                               const MAlphaMask* mask, const MColor& color)
{
    if (!fRecorder)
        return;
    // A new colour judges the run so far before this character starts the next run.
    if (!fText.IsEmpty() && !(color == fColor))
        Finish();
    const DrawerGround ground = GroundOf(fDrawer);
    // The run's colour, clip, state and watched flag come from its first character; later cells
    // only widen the rectangle.
    if (fText.IsEmpty()) {
        fColor = color;
        fRect = cell;
        fClip = ground.clip;
        fDisabled = ground.disabled;
        fOnWatched = ground.pixels && ground.pixels == fRecorder->GetWatchedPicture();
    } else {
        fRect = {std::min(fRect.x1, cell.x1), std::min(fRect.y1, cell.y1), std::max(fRect.x2, cell.x2),
                 std::max(fRect.y2, cell.y2)};
    }
    fText += character;
    // A character without a mask, such as a space, still joins the text and widens its rectangle.
    if (mask && color.alpha != 0 && ground.pixels)
        MeasureGlyph(*ground.pixels, ground.offset, ground.clip, color, glyph, *mask, fPixels,
                     fOnWatched ? &fPlaces : nullptr);
}

// Must follow the painting of the run's glyphs, since TakeShown reads the pixels they left.
// Resetting fText makes the next Measure start a new run.
void MTextFitGlyphRun::Finish()
{
    if (fRecorder) {
        fRecorder->JudgeContrast(fPixels, fText, fRect, fClip, fDisabled);
        // The glyphs are painted by now.
        fRecorder->KeepPainted(fText, fRect, fClip, std::move(fPlaces));
        fRecorder->TakeShown();
    }
    fPixels.clear();
    fPlaces.clear();
    fText = MString();
}

MTextFitOwner::MTextFitOwner(const MString& name, const void* object)
    : fName(name), fObject(object), fPrevious(tCurrentOwner)
{
    tCurrentOwner = this;
}

MTextFitOwner::~MTextFitOwner() { tCurrentOwner = fPrevious; }

const MTextFitOwner* MTextFitOwner::GetCurrent() noexcept { return tCurrentOwner; }
