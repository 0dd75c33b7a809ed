#pragma once

// The text-fit check: while a recorder is installed on a thread, every text
// painted there through MDrawer::AlignedTextOut is laid out once more and
// recorded when it does not fit: cut (a line left below its rectangle, a
// word broken inside, glyphs past the rectangle's sides) or clipped (glyphs
// partly outside the clip it is painted under). Painting code names who
// paints with an owner scope; without a recorder nothing is measured, so
// the check costs a thread-local read per text.

#include <cstdint>
#include <vector>

#include "core/MGeometry.h"
#include "core/MString.h"

class MFont;

struct MTextFitFinding {
    enum Kind : uint8_t {
        Cut,      // the text needs more than its rectangle
        Clipped,  // part of the text falls outside the clip
    };
    Kind kind = Cut;
    MString owner;                // the innermost owner scope's name; empty without one
    const void* ownerObject = nullptr;
    MString text;
    MRectT<int> rect;             // where it was painted, in the painting drawer's coordinates
    MRectT<int> clip;             // the clip it was painted under, the same coordinates
    MVector2DT<int> needed;       // the text's size on lines broken only at its line feeds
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

private:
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
