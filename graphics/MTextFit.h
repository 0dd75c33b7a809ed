#pragma once

// The text-fit check: while a recorder is installed on a thread, every text
// painted there through MDrawer::AlignedTextOut is laid out once more and
// recorded when it does not fit: cut (a line left below its rectangle, a
// word broken inside, a line wider than the rectangle), clipped (glyphs
// partly outside the clip it is painted under) or too faint (its colour
// does not stand out from the pixels under its glyphs) or, on a picture
// watched for it, painted over (later painting hides it). Rich text, painted
// glyph by glyph, is measured for its contrast through MTextFitGlyphRun.
// Painting code names who paints with an owner scope; without a recorder
// nothing is measured, so the check costs a thread-local read per text.

#include <cstdint>
#include <vector>

#include "core/MGeometry.h"
#include "core/MString.h"
#include "graphics/MColor.h"

class MAlphaMask;
class MBitmap;
class MDrawer;
class MFont;

// The contrast a text keeps against the ground painted under it: text at
// least 4.5:1; a disabled control's text may be dimmer but at least 2:1,
// and at most 0.8 of the contrast the same colour gives at full opacity, so
// a user tells it from enabled text.
struct MTextContrast {
    static constexpr double kText = 4.5;
    static constexpr double kDisabledText = 2.0;
    static constexpr double kDisabledDimming = 0.8;
};

struct MTextFitFinding {
    enum Kind : uint8_t {
        Cut,      // the text needs more than its rectangle
        Clipped,  // part of the text falls outside the clip
        Faint,    // the text's colour does not stand out from its ground
        Covered,  // painting after the text hides more than a tenth of it
    };
    Kind kind = Cut;
    MString owner;                // the innermost owner scope's name; empty without one
    const void* ownerObject = nullptr;
    MString text;
    MRectT<int> rect;             // where it was painted, in the painting drawer's coordinates
    MRectT<int> clip;             // the clip it was painted under, the same coordinates
    MVector2DT<int> needed;       // the text's size on lines broken only at its line feeds
    // Faint: the contrast nine in ten of the glyphs' inked pixels reach,
    // the limit it breaks, and the pixel that shows it: the text's colour
    // as painted over the ground, and the ground. Disabled text also names
    // the contrast of its colour at full opacity. Covered: a pixel of the
    // painted text (ink), what hides it (ground), and the share of its inked
    // pixels hidden (contrast, up to 1).
    double contrast = 0;
    double limit = 0;
    MColor ink;
    MColor ground;
    bool disabled = false;
    double enabledContrast = 0;
};

class MTextFitRecorder {
public:
    // Installs itself on the calling thread until it goes, over any earlier one.
    MTextFitRecorder();
    ~MTextFitRecorder();
    MTextFitRecorder(const MTextFitRecorder&) = delete;
    MTextFitRecorder& operator=(const MTextFitRecorder&) = delete;

    // The recorder installed on the calling thread; nullptr when none is.
    static MTextFitRecorder* GetInstalled() noexcept;

    const std::vector<MTextFitFinding>& GetFindings() const noexcept { return fFindings; }
    void Clear() noexcept { fFindings.clear(); }
    // Every finding as one line each: kind, owner, text, rectangle, needed size.
    MString Describe() const;

    // Checks a text about to be painted through the drawer: its fit, and its
    // contrast against what the drawer painted under it, in the drawer's
    // paint state.
    void CheckDrawnText(MDrawer& drawer, MFont& font, const MRectT<int>& rect, const MString& text, uint8_t flags,
                        const MColor& color);
    // Once the text checked last is painted: what it shows, where the
    // picture it is painted on is watched (WatchPicture).
    void TakeShown();
    // Lays the text out as the drawers do and records it when it does not fit.
    void Check(MFont& font, const MRectT<int>& rect, const MRectT<int>& clip, const MString& text, uint8_t flags);
    // Measures the text's colour against the pixels under its glyphs before
    // it is painted (ground, offset the drawer's (0, 0) in it) and records
    // it when it is too faint for its state. Ground that is not opaque yet
    // (a picture composed over another later) is not measured.
    void CheckContrast(const MBitmap& ground, MVector2DT<int> offset, MFont& font, const MRectT<int>& rect,
                       const MRectT<int>& clip, const MString& text, uint8_t flags, const MColor& color,
                       bool disabled);

    // One inked pixel of a text: its colour as painted over its ground, the
    // ground, and the contrast of each and of the colour at full opacity.
    struct InkedPixel {
        double contrast;
        double opaqueContrast;
        MColor ink;
        MColor ground;
        // The pixel as its glyph's coverage paints it.
        double paintedContrast;
        MColor painted;
    };
    // From now on, enabled text is also judged as the font's smoothing
    // paints it: each inked pixel as its glyph's coverage blends the colour
    // over the ground, by what the most inked tenth of them reach (the
    // strokes a reader's eye finds). Thin strokes of small text then read
    // less than the colour itself gives: a colour just at the limit fails.
    void SetJudgeAsPainted(bool on) noexcept { fJudgeAsPainted = on; }

    // From now on, the inked pixels of every text measured on the picture
    // are kept, as they show once the text is painted, until
    // FindPaintedOver reads them again; the picture must live until then.
    void WatchPicture(const MBitmap& picture);
    // Once the painting is done: records every text kept since WatchPicture
    // more than a tenth of whose inked pixels no longer show what its
    // painting left there, and stops watching.
    void FindPaintedOver();

private:
    friend class MTextFitGlyphRun;

    // A text painted on the watched picture, to be read again after the paint.
    struct Painted {
        MTextFitFinding finding;  // what names it, should it be covered
        std::vector<MVector2DT<int>> places;
        std::vector<MColor> shown;
    };

    // Records the text whose inked pixels these are (in any order; they are
    // reordered) when the contrast nine in ten of them reach is too low for
    // its state.
    void JudgeContrast(std::vector<InkedPixel>& pixels, const MString& text, const MRectT<int>& rect,
                       const MRectT<int>& clip, bool disabled);
    // The picture watched for texts painted over; null when none is.
    const MBitmap* GetWatchedPicture() const noexcept { return fWatched; }
    // Keeps a text measured on the watched picture, about to be painted: its
    // inked pixels' places there.
    void KeepPainted(const MString& text, const MRectT<int>& rect, const MRectT<int>& clip,
                     std::vector<MVector2DT<int>>&& places);
    // A finding of the kind, named by the current owner scope.
    static MTextFitFinding NewFinding(MTextFitFinding::Kind kind, const MString& text, const MRectT<int>& rect,
                                      const MRectT<int>& clip);
    MTextFitFinding& Record(MTextFitFinding::Kind kind, const MString& text, const MRectT<int>& rect,
                            const MRectT<int>& clip);

    std::vector<MTextFitFinding> fFindings;
    MTextFitRecorder* fPrevious = nullptr;
    const MBitmap* fWatched = nullptr;
    bool fJudgeAsPainted = false;
    std::vector<Painted> fPainted;
};

// Rich text is painted glyph by glyph, each glyph over the ground painted
// for it (a highlighted run fills its cell first): while a recorder is
// installed, each glyph's inked pixels are measured against what the drawer
// painted under it before it is painted, and the glyphs painted in one
// colour are judged together as one text. Without a recorder nothing is
// kept.
class MTextFitGlyphRun {
public:
    explicit MTextFitGlyphRun(MDrawer& drawer);
    MTextFitGlyphRun(const MTextFitGlyphRun&) = delete;
    MTextFitGlyphRun& operator=(const MTextFitGlyphRun&) = delete;

    // The character about to be painted in its cell in the colour, its glyph
    // the mask at glyph (none for a space). A new colour starts a new text.
    void Measure(char16_t character, const MRectT<int>& cell, const MRectT<int>& glyph, const MAlphaMask* mask,
                 const MColor& color);
    // Once they are painted: judges the glyphs measured since the last call
    // as one text.
    void Finish();

private:
    MTextFitRecorder* fRecorder;
    MDrawer& fDrawer;
    MString fText;
    MRectT<int> fRect{0, 0, -1, -1};
    MRectT<int> fClip{0, 0, -1, -1};
    MColor fColor;
    bool fDisabled = false;
    bool fOnWatched = false;
    std::vector<MTextFitRecorder::InkedPixel> fPixels;
    std::vector<MVector2DT<int>> fPlaces;
};

// Names who paints while it lives, for the findings of the calling thread.
class MTextFitOwner {
public:
    MTextFitOwner(const MString& name, const void* object);
    ~MTextFitOwner();
    MTextFitOwner(const MTextFitOwner&) = delete;
    MTextFitOwner& operator=(const MTextFitOwner&) = delete;

    static const MTextFitOwner* GetCurrent() noexcept;
    const MString& GetName() const noexcept { return fName; }
    const void* GetObject() const noexcept { return fObject; }

private:
    MString fName;
    const void* fObject;
    const MTextFitOwner* fPrevious;
};

// The description of one finding (see MTextFitRecorder::Describe).
MString DescribeTextFitFinding(const MTextFitFinding& finding);
