#include "graphics/MTextFit.h"

#include <algorithm>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MTextLayout.h"

namespace {

thread_local MTextFitRecorder* tInstalledRecorder = nullptr;
thread_local const MTextFitOwner* tCurrentOwner = nullptr;

// Far larger than any window: a text laid out in it breaks only at line feeds.
constexpr int kUnboundedExtent = 1 << 20;

// The glyphs of one laid-out text against its clip.
struct FitPainter final : MGlyphPainter {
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
    MPlainTextIterator iterator(text, font);
    LayoutTextLines(layout, rect, iterator, flags);
    FitPainter painter;
    painter.clip = clip;
    painter.clipKnown = !clip.IsEmpty();
    PaintTextGlyphs(layout, painter);
    return painter;
}

// One inked pixel of a text: the colour it is painted in over its ground,
// and the same colour at full opacity.
struct InkedPixel {
    double contrast;
    double opaqueContrast;
    MColor ink;
    MColor ground;
};

MColor Blended(const MColor& color, const MColor& ground)
{
    const auto mix = [&](uint8_t top, uint8_t under) {
        return uint8_t((top * int32_t(color.alpha) + under * (255 - int32_t(color.alpha)) + 127) / 255);
    };
    return MColor(mix(color.red, ground.red), mix(color.green, ground.green), mix(color.blue, ground.blue), 255);
}

// The glyphs' inked pixels (coverage of half and more) inside the clip and
// over opaque ground.
struct ContrastPainter final : MGlyphPainter {
    const MBitmap* ground = nullptr;
    MVector2DT<int> offset;
    MRectT<int> clip;
    MColor color;
    std::vector<InkedPixel> pixels;

    void PaintGlyph(const MRectT<int>& glyph, const MAlphaMask& mask) override
    {
        const int32_t width = std::min(mask.GetWidth(), glyph.x2 + 1 - glyph.x1);
        const int32_t height = std::min(mask.GetHeight(), glyph.y2 + 1 - glyph.y1);
        const MRectT<int> whole = ground->GetWholeRect().Offset({-offset.x, -offset.y});
        const MRectT<int> area{std::max(clip.x1, whole.x1), std::max(clip.y1, whole.y1), std::min(clip.x2, whole.x2),
                               std::min(clip.y2, whole.y2)};
        for (int32_t row = 0; row < height; ++row) {
            const int32_t y = glyph.y1 + row;
            if (y < area.y1 || y > area.y2)
                continue;
            const uint8_t* coverage = mask.GetRow(row);
            for (int32_t column = 0; column < width; ++column) {
                const int32_t x = glyph.x1 + column;
                if (coverage[column] < 128 || x < area.x1 || x > area.x2)
                    continue;
                const MColor under = ground->GetPixel(x + offset.x, y + offset.y);
                if (under.alpha != 255)
                    continue;
                const MColor ink = Blended(color, under);
                pixels.push_back({GetContrastRatio(ink, under),
                                  GetContrastRatio(MColor(color.red, color.green, color.blue, 255), under), ink,
                                  under});
            }
        }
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
    const uint8_t unalignedFlags = uint8_t(flags & (kTextSingleLine | kTextAlignMask));
    MTextLayout whole;
    const FitPainter wholeText = PaintedGlyphs(font, unbounded, {}, text, unalignedFlags, whole);

    const bool linesLeftOut = inRect.glyphs < wholeText.glyphs;
    const bool wordBroken = placed.lineCount > whole.lineCount && [&] {
        MPlainTextIterator words(text, font);
        return GetWidestParagraphWord(words) > rect.x2 + 1 - rect.x1;
    }();
    // Ink may overhang a glyph's advance and a line's height may exceed a
    // single-line control's: the advances say whether a line is too wide,
    // the clip whether ink is lost.
    const bool tooWide = placed.widestLine > rect.x2 + 1 - rect.x1;
    const bool cut = linesLeftOut || wordBroken || tooWide;
    const bool clipped = inRect.partlyClipped && inRect.anyShown;
    if (!cut && !clipped)
        return;
    Record(cut ? MTextFitFinding::Cut : MTextFitFinding::Clipped, text, rect, clip).needed = {whole.widestLine,
                                                                                              whole.totalHeight};
}

void MTextFitRecorder::CheckContrast(const MBitmap& ground, MVector2DT<int> offset, MFont& font,
                                     const MRectT<int>& rect, const MRectT<int>& clip, const MString& text,
                                     uint8_t flags, const MColor& color, bool disabled)
{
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
    PaintTextGlyphs(layout, painter);
    if (painter.pixels.empty())
        return;
    // A stroke across a graph or a shaded edge darkens a few pixels: what
    // nine in ten inked pixels reach is what a reader meets.
    std::vector<InkedPixel>& pixels = painter.pixels;
    const size_t tenth = pixels.size() / 10;
    std::nth_element(pixels.begin(), pixels.begin() + ptrdiff_t(tenth), pixels.end(),
                     [](const InkedPixel& a, const InkedPixel& b) { return a.contrast < b.contrast; });
    const InkedPixel shown = pixels[tenth];
    std::nth_element(pixels.begin(), pixels.begin() + ptrdiff_t(tenth), pixels.end(),
                     [](const InkedPixel& a, const InkedPixel& b) { return a.opaqueContrast < b.opaqueContrast; });
    const double opaque = pixels[tenth].opaqueContrast;
    const double limit = disabled ? MTextContrast::kDisabledText : MTextContrast::kText;
    const bool faint = shown.contrast < limit;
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

MTextFitFinding& MTextFitRecorder::Record(MTextFitFinding::Kind kind, const MString& text, const MRectT<int>& rect,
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
    fFindings.push_back(finding);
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
    static const char* const kinds[] = {"cut", "clipped", "faint"};
    MString line(kinds[finding.kind]);
    line += " [";
    line += finding.owner;
    line += "] \"";
    line += finding.text;
    line += "\" in ";
    line += Rect(finding.rect);
    line += " clip ";
    line += Rect(finding.clip);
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

MTextFitOwner::MTextFitOwner(const MString& name, const void* object)
    : fName(name), fObject(object), fPrevious(tCurrentOwner)
{
    tCurrentOwner = this;
}

MTextFitOwner::~MTextFitOwner() { tCurrentOwner = fPrevious; }

const MTextFitOwner* MTextFitOwner::GetCurrent() noexcept { return tCurrentOwner; }
