#include "graphics/MTextFit.h"

#include <algorithm>

#include "graphics/MTextLayout.h"

namespace {

thread_local MTextFitRecorder* tInstalledRecorder = nullptr;
thread_local const MTextFitOwner* tCurrentOwner = nullptr;

// Far larger than any window: a text laid out in it breaks only at line feeds.
constexpr int kUnboundedExtent = 1 << 20;

// The glyph boxes of one laid-out text against its rectangle and clip.
struct FitPainter final : MGlyphPainter {
    MRectT<int> rect;
    MRectT<int> clip;
    bool clipKnown = false;
    int32_t glyphs = 0;
    bool pastSides = false;
    bool partlyClipped = false;
    bool anyShown = false;

    void PaintGlyph(const MRectT<int>& glyph, const MAlphaMask&) override
    {
        ++glyphs;
        if (glyph.x1 < rect.x1 || glyph.x2 > rect.x2 || glyph.y1 < rect.y1 || glyph.y2 > rect.y2)
            pastSides = true;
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
    painter.rect = rect;
    painter.clip = clip;
    painter.clipKnown = !clip.IsEmpty();
    PaintTextGlyphs(layout, painter);
    return painter;
}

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
    const bool cut = linesLeftOut || wordBroken || inRect.pastSides;
    const bool clipped = inRect.partlyClipped && inRect.anyShown;
    if (!cut && !clipped)
        return;
    MTextFitFinding finding;
    finding.kind = cut ? MTextFitFinding::Cut : MTextFitFinding::Clipped;
    if (const MTextFitOwner* owner = MTextFitOwner::GetCurrent()) {
        finding.owner = owner->GetName();
        finding.ownerObject = owner->GetObject();
    }
    finding.text = text;
    finding.rect = rect;
    finding.clip = clip;
    finding.needed = {whole.widestLine, whole.totalHeight};
    fFindings.push_back(finding);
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
    MString line(finding.kind == MTextFitFinding::Cut ? "cut" : "clipped");
    line += " [";
    line += finding.owner;
    line += "] \"";
    line += finding.text;
    line += "\" in ";
    line += Rect(finding.rect);
    line += " clip ";
    line += Rect(finding.clip);
    line += MString::Format(" needs %dx%d", finding.needed.x, finding.needed.y);
    return line;
}

MTextFitOwner::MTextFitOwner(const MString& name, const void* object)
    : fName(name), fObject(object), fPrevious(tCurrentOwner)
{
    tCurrentOwner = this;
}

MTextFitOwner::~MTextFitOwner() { tCurrentOwner = fPrevious; }

const MTextFitOwner* MTextFitOwner::GetCurrent() noexcept { return tCurrentOwner; }
