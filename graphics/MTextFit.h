#pragma once

// The text-fit check: while a recorder is installed on a thread, every text
// painted there through MDrawer::AlignedTextOut is laid out once more and
// recorded when it does not fit: cut (a line left below its rectangle, a
// word broken inside, a line wider than the rectangle), clipped (glyphs
// partly outside the clip it is painted under) or too faint (its colour
// does not stand out from the pixels under its glyphs). Painting code names
// who paints with an owner scope; without a recorder nothing is measured,
// so the check costs a thread-local read per text.

#include <cstdint>
#include <vector>

#include "core/MGeometry.h"
#include "core/MString.h"
#include "graphics/MColor.h"

class MBitmap;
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
    // the contrast of its colour at full opacity.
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

    // Lays the text out as the drawers do and records it when it does not fit.
    void Check(MFont& font, const MRectT<int>& rect, const MRectT<int>& clip, const MString& text, uint8_t flags);
    // Measures the text's colour against the pixels under its glyphs before
    // it is painted (ground, offset the drawer's (0, 0) in it) and records
    // it when it is too faint for its state. Ground that is not opaque yet
    // (a picture composed over another later) is not measured.
    void CheckContrast(const MBitmap& ground, MVector2DT<int> offset, MFont& font, const MRectT<int>& rect,
                       const MRectT<int>& clip, const MString& text, uint8_t flags, const MColor& color,
                       bool disabled);

private:
    MTextFitFinding& Record(MTextFitFinding::Kind kind, const MString& text, const MRectT<int>& rect,
                            const MRectT<int>& clip);

    std::vector<MTextFitFinding> fFindings;
    MTextFitRecorder* fPrevious = nullptr;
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
