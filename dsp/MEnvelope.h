#pragma once
// A drawn curve: control points on an x axis (time, phase or input level, as
// the owner decides), each with a y value, a point type and curvatures that
// shape the segment to the next point, and smoothing that softens the corner
// at the point. MEnvelopeComputer (dsp/MEnvelopeComputer.h) evaluates it.

#include "core/MList.h"
#include "core/MString.h"

#include <cstdint>

struct XMLStoreContext;

enum MEnvelopePointFlag : uint32_t {
    PointFlagLocked = 1,       // validation never moves its x; deleting selected points keeps it
    PointFlagPinned = 2,       // with Locked: sorts before other points of its x
    PointFlagLockSides = 4,    // SmoothX1 serves both sides
    PointFlagProportional = 8, // the smoothing room is set by the nearer neighbour
    PointFlagSelected = 16,
    PointFlagFrozen = 64,      // validation never moves its x
};

// The shape of the segment from a point to the next, by stored name.
enum MEnvelopePointType : uint32_t {
    PointTypeMode1 = 0,    // "Mode 1": quadratic
    PointTypeMode2 = 1,    // "Mode 2": quartic
    PointTypeMode3 = 2,    // "Mode 3": power curve
    PointTypeFree1 = 3,    // "Free 1": quadratic Bezier
    PointTypeDouble1 = 4,  // "Double 1": two quartic halves
    PointTypeSmooth1 = 5,  // "Smooth 1": cubic matching the neighbouring segments
    PointTypeSmooth2 = 6,  // "Smooth 2": cubic from the neighbouring points
    PointTypeStairs = 7,
    PointTypePulses = 8,
    PointTypeSaw = 9,
    PointTypeTriangles = 10,
    PointTypeSines = 11,
    PointTypeCount = 12,
};

// How the corner at a point is smoothed; other values cut it without an item.
enum MEnvelopeSmoothingType : uint32_t {
    SmoothingTypeMode1 = 0, // quadratic Bezier through the tangents' crossing, else a cubic
    SmoothingTypeMode2 = 1, // always a cubic
};

struct MEnvelopePoint {
    double x = 0;
    double y = 0;
    uint32_t flags = 0;
    double cx = 0;
    double c = 0;
    double SmoothX1 = 0;
    double SmoothX2 = 0;
    uint32_t type = PointTypeMode2;
    uint32_t smoothingType = SmoothingTypeMode1;

    MEnvelopePoint() = default;
    MEnvelopePoint(double pointX, double pointY, uint32_t pointFlags = 0) : x(pointX), y(pointY), flags(pointFlags) {}

    // Writes or reads the point's attributes on the context's element.
    void Store(XMLStoreContext& context);
    // The text the editor shows beside the point ("25%", "3 stairs", ...).
    MString GetCurvatureText() const;
};

// The count of the periodic shapes (stairs .. sines): round(64 c^2), 0 .. 64.
int32_t PeriodicShapeCount(double c);

// Index of a point-type or smoothing-type name ignoring case; 0 for an empty
// or unknown name.
int32_t PointTypeFromName(const MString& name);
int32_t SmoothingTypeFromName(const MString& name);
const char* PointTypeName(uint32_t type);
const char* SmoothingTypeName(uint32_t type);

using MEnvelopePointList = MList<MEnvelopePoint, MItemType::Owned>;

// Appends a copy of the point to the list and returns it.
MEnvelopePoint& AppendPoint(MEnvelopePointList& points, const MEnvelopePoint& point);

// The envelope data the computer and the shape editors share.
struct MEnvelope {
    MEnvelopePointList points;
    double minX = 0;
    double maxX = 1;
    double minY = 0;
    double maxY = 1;
    uint8_t drawingMode = 0;
    uint8_t snapToGridX = 0;
    uint8_t snapToGridY = 0;
    int32_t overrideUnitsX = 0;
    int32_t overrideUnitsY = 0;
    bool rangesStored = false;

    MEnvelope() = default;
    MEnvelope(double minimumX, double maximumX, double minimumY, double maximumY)
        : minX(minimumX), maxX(maximumX), minY(minimumY), maxY(maximumY)
    {
    }

    int32_t GetCount() const { return points.GetCount(); }
    const MEnvelopePoint& operator[](int32_t index) const { return *points[index]; }
    MEnvelopePoint& operator[](int32_t index) { return *points[index]; }
    // Appends a point and returns it.
    MEnvelopePoint& AddPoint(const MEnvelopePoint& point);
    // Replaces points and ranges by copies of the other envelope's.
    void CopyPointsAndRanges(const MEnvelope& other);

    // The two-way store of the whole envelope on one element: the editor
    // settings, the ranges when rangesStored, then "Point" sub-elements;
    // reading validates the points.
    void Store(XMLStoreContext& context);
};

// The most text one point's element takes in a compact document, every
// attribute at its longest, and the most the envelope's element takes
// besides its points (its own attributes, tags, line feeds).
constexpr int64_t kMaximumEnvelopePointTextBytes = 512;
constexpr int64_t kMaximumEnvelopeFrameTextBytes = 1024;
// The text the envelope takes in a compact document, its points nested as
// in a state (below the document's second level), under a one-letter
// element name: it changes as what the envelope adds to a document does.
int64_t EnvelopeTextBytes(MEnvelope& envelope);

// Appends (minX, y0) and (maxX, y1), flags Locked | LockSides | Proportional.
void AddDefaultPoints(MEnvelope& envelope, double y0, double y1);
// Clamps the points into the ranges, separates equal x by 1e-10 (deleting a
// point pushed out of the range) and sorts them by x.
void ValidateEnvelopePoints(MEnvelope& envelope);
// Maps the y of points 1 .. N-1 from [lowest, highest] onto the y range.
void NormalizePointLevels(MEnvelope& envelope);
// Removes every point equal to its predecessor.
void RemoveDuplicatePoints(MEnvelope& envelope);
// Removes the selected points that are neither locked nor pinned.
void DeleteSelectedPoints(MEnvelope& envelope);
// The room around point index that smoothing may use.
void GetSmoothingNeighbourhood(const MEnvelope& envelope, int32_t index, double& left, double& right);
// The x span that the point's smoothing replaces.
void GetSmoothingRange(const MEnvelope& envelope, int32_t index, double& x1, double& x2);
// The value at x of a computer built from the envelope for this one call.
double GetEnvelopeValueAt(const MEnvelope& envelope, double x);

// Two-way store of a point list as sub-elements of one name; reading
// clears the list first when asked and creates each point with flags 12.
void StoreEnvelopePointList(XMLStoreContext& context, MEnvelopePointList& points, const MString& elementName,
                            bool clear);
