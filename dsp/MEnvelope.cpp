/*
 * Stores envelope points and envelopes as XML, formats a point's curvature for display, and edits
 * point lists. MEnvelope::Store reads or writes the editor settings, then the ranges (only when
 * rangesStored), then one sub-element per point through StoreEnvelopePointList. After reading, it
 * calls ValidateEnvelopePoints, which clamps, separates and sorts the points into a list the
 * computer can walk. The smoothing helpers turn a point's SmoothX1/SmoothX2 fractions into an x
 * span. MEnvelopeComputer uses that span to replace the corner at the point.
 */
#include "dsp/MEnvelope.h"

#include "core/MStringFormatter.h"
#include "dsp/MEnvelopeComputer.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"
#include "values/MEnumeration.h"

#include <algorithm>
#include <cmath>

namespace {

// The type value is the index into this name list, so the names must stay in the order of
// MEnvelopePointType.
struct MEnvelopePointTypeNames : MEnumeration<MEnvelopePointTypeNames> {
    static const MEnumDescription& Description();
};
struct MEnvelopeSmoothingTypeNames : MEnumeration<MEnvelopeSmoothingTypeNames> {
    static const MEnumDescription& Description();
};

MDEFINE_ENUMERATION(MEnvelopePointTypeNames, 0, "Mode 1", "Mode 2", "Mode 3", "Free 1", "Double 1", "Smooth 1",
                    "Smooth 2", "Stairs", "Pulses", "Saw", "Triangles", "Sines")
MDEFINE_ENUMERATION(MEnvelopeSmoothingTypeNames, 0, "Mode 1", "Mode 2")

int64_t RoundHalfUpToInteger(double value)
{
    // Halves round toward +infinity: 2.5 gives 3, -2.5 gives -2, and -0.4 gives 0.
    return static_cast<int64_t>(std::floor(value + 0.5));
}

} // namespace

int32_t PeriodicShapeCount(double c)
{
    // The sign of c is lost: c = 0.25 gives floor(4 + 0.5) = 4, c = -0.5 gives 16, and c = 0.1
    // gives floor(0.64 + 0.5) = 1.
    const double count = std::floor(64 * c * c + 0.5);
    // A NaN c fails both comparisons and also yields 64.
    return count >= 0 && count <= 64 ? static_cast<int32_t>(count) : 64;
}

int32_t PointTypeFromName(const MString& name)
{
    return MEnvelopePointTypeNames::EnumFromName(name);
}

int32_t SmoothingTypeFromName(const MString& name)
{
    return MEnvelopeSmoothingTypeNames::EnumFromName(name);
}

const char* PointTypeName(uint32_t type)
{
    return MEnvelopePointTypeNames::GetName(static_cast<int32_t>(type));
}

const char* SmoothingTypeName(uint32_t type)
{
    return MEnvelopeSmoothingTypeNames::GetName(static_cast<int32_t>(type));
}

void MEnvelopePoint::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    // c is handled before the type because the type that goes unwritten depends on whether c is
    // zero.
    StoreOptionalNumber(item, writing, "x", x, 0);
    StoreOptionalNumber(item, writing, "y", y, 0);
    StoreOptionalNumber(item, writing, "c", c, 0);
    StoreOptionalNumber(item, writing, "cx", cx, 0);
    if (!writing) {
        // Read curvatures are forced into -1 .. 1, the range the segment shapes map from.
        c = ClampToRange(c, -1, 1);
        cx = ClampToRange(cx, -1, 1);
    }
    // A point with non-zero curvature defaults to Mode 3 and a flat one to Mode 2; writing omits
    // the type when it equals this default, so reading must derive the same default.
    const uint32_t defaultType = std::fabs(c) >= 1e-20 ? PointTypeMode3 : PointTypeMode2;
    if (writing) {
        if (type == defaultType)
            item.RemoveAttribute("Type");
        else
            item.SetAttribute("Type", PointTypeName(type));
        item.SetAttribute("Flags", static_cast<unsigned long long>(flags));
    } else {
        // An unknown stored name reads as 0, which is Mode 1.
        type = item.HasAttribute("Type") ? static_cast<uint32_t>(PointTypeFromName(item.GetCachedAttribute()))
                                         : defaultType;
        if (item.HasAttribute("Flags"))
            flags = static_cast<uint32_t>(item.GetCachedAttribute().ToInteger(10));
        else
            flags = static_cast<uint32_t>(item.GetAttribute("fixed", "0").ToInteger(10)) | PointFlagLockSides |
                    PointFlagProportional;
    }
    if (writing) {
        if (smoothingType == SmoothingTypeMode1)
            item.RemoveAttribute("SmoothingType");
        else
            item.SetAttribute("SmoothingType", SmoothingTypeName(smoothingType));
    } else {
        smoothingType = item.HasAttribute("SmoothingType")
                            ? static_cast<uint32_t>(SmoothingTypeFromName(item.GetCachedAttribute()))
                            : SmoothingTypeMode1;
    }
    StoreOptionalNumber(item, writing, "SmoothX1", SmoothX1, 0);
    // With LockSides, SmoothX2 is neither written nor read; it always mirrors SmoothX1, in both
    // directions.
    if (flags & PointFlagLockSides)
        SmoothX2 = SmoothX1;
    else
        StoreOptionalNumber(item, writing, "SmoothX2", SmoothX2, 0);
}

MString MEnvelopePoint::GetCurvatureText() const
{
    static const char* const kPlural[] = {" stairs", " pulses", " teeth", " triangles", " waves"};
    static const char* const kSingle[] = {"1 stair", "1 pulse", "1 tooth", "1 triangle", "1 wave"};
    switch (type) {
    case PointTypeMode1:
    case PointTypeMode2:
    case PointTypeMode3:
    case PointTypeDouble1:
        // 100 c rounded: c = 0.254 gives "25%", and c = -0.005 gives "0%".
        return MStringFormatter::Format("{0}%", RoundHalfUpToInteger(100 * c));
    case PointTypeFree1:
        return MStringFormatter::Format("{0}% x {1}%", RoundHalfUpToInteger(100 * cx), RoundHalfUpToInteger(100 * c));
    case PointTypeStairs:
    case PointTypePulses:
    case PointTypeSaw:
    case PointTypeTriangles:
    case PointTypeSines: {
        const int32_t count = PeriodicShapeCount(c);
        // The periodic types are consecutive from Stairs, so this gives 0 .. 4 into the two name
        // tables.
        const int32_t shape = static_cast<int32_t>(type - PointTypeStairs);
        // A count of 0 or 1 both show the singular: c = 0.1 (count 1) on Saw gives "1 tooth",
        // while c = 0.5 (count 16) gives "16 teeth".
        if (count >= 2)
            return MStringFormatter::Format("{0}{1}", count, kPlural[shape]);
        return kSingle[shape];
    }
    default: return MString();
    }
}

MEnvelopePoint& AppendPoint(MEnvelopePointList& points, const MEnvelopePoint& point)
{
    // The list takes ownership only once Add succeeds; if Add throws, the copy is deleted here so
    // it does not leak.
    MEnvelopePoint* added = new MEnvelopePoint(point);
    try {
        points.Add(added);
    } catch (...) {
        delete added;
        throw;
    }
    return *added;
}

MEnvelopePoint& MEnvelope::AddPoint(const MEnvelopePoint& point)
{
    return AppendPoint(points, point);
}

void MEnvelope::CopyPointsAndRanges(const MEnvelope& other)
{
    // Without this guard, assigning the list to itself would release the points it is copying.
    if (this == &other)
        return;
    // Only points and ranges are copied; drawing mode, snapping, unit overrides and rangesStored
    // stay as they were.
    points = other.points;
    minX = other.minX;
    maxX = other.maxX;
    minY = other.minY;
    maxY = other.maxY;
}

void MEnvelope::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreOptionalInteger<uint8_t>(item, writing, "DrawingMode", drawingMode, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "SnapToGridX", snapToGridX, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "SnapToGridY", snapToGridY, 0);
    StoreOptionalInteger<int32_t>(item, writing, "OverrideUnitsX", overrideUnitsX, 0);
    StoreOptionalInteger<int32_t>(item, writing, "OverrideUnitsY", overrideUnitsY, 0);
    if (rangesStored) {
        // A stored range whose maximum is not above its minimum, or whose
        // span is not a finite number, is refused on reading: the range
        // stays what it was.
        double readMinX = minX, readMinY = minY, readMaxX = maxX, readMaxY = maxY;
        StoreOptionalNumber(item, writing, "MinX", readMinX, 0);
        StoreOptionalNumber(item, writing, "MinY", readMinY, 0);
        StoreOptionalNumber(item, writing, "MaxX", readMaxX, 1);
        StoreOptionalNumber(item, writing, "MaxY", readMaxY, 1);
        // Example: MinX = 2 with MaxX = 1 is refused. The X pair is judged apart from the Y pair,
        // so a valid Y range is still taken.
        const auto usable = [](double low, double high) { return high > low && std::isfinite(high - low); };
        if (!writing && usable(readMinX, readMaxX)) {
            minX = readMinX;
            maxX = readMaxX;
        }
        if (!writing && usable(readMinY, readMaxY)) {
            minY = readMinY;
            maxY = readMaxY;
        }
    }
    // Points come after the ranges because validation clamps them into the ranges just read.
    StoreEnvelopePointList(context, points, "Point", true);
    if (!context.IsWriting())
        ValidateEnvelopePoints(*this);
}

int64_t EnvelopeTextBytes(MEnvelope& envelope)
{
    // Under a root, so that the points are written without the line feeds
    // of the first two levels, as in a state.
    MXMLItem root;
    root.name = "r";
    // Mode 1 is passed as the writing mode, so Store fills the fresh "e" element instead of
    // reading it.
    XMLStoreContext context{1, root.AddSubItem("e")};
    envelope.Store(context);
    // The count covers the whole temporary tree, root tags included, encoded as UTF-8.
    return root.CountTextBytes(true, "utf-8", false);
}

void StoreEnvelopePointList(XMLStoreContext& context, MEnvelopePointList& points, const MString& elementName,
                            bool clear)
{
    // Writing appends one element per point in list order, each stored with the caller's mode.
    if (context.IsWriting()) {
        for (MEnvelopePoint* point : points) {
            XMLStoreContext pointContext{context.mode, context.item->AddSubItem(elementName)};
            point->Store(pointContext);
        }
        return;
    }
    // Without clear, read points are appended after the existing ones. The list is not validated
    // here; MEnvelope::Store does that afterwards.
    if (clear)
        points.ClearPointerArray(false, true);
    MXMLItemIterator iterator(context.item, elementName);
    while (MXMLItem* element = iterator.Next()) {
        // Preset flags only matter when the element has no "Flags" and no "fixed"; Store then
        // keeps LockSides and Proportional.
        MEnvelopePoint point(0, 0, PointFlagLockSides | PointFlagProportional);
        XMLStoreContext pointContext{0, element};
        point.Store(pointContext);
        AppendPoint(points, point);
    }
}

void AddDefaultPoints(MEnvelope& envelope, double y0, double y1)
{
    const uint32_t flags = PointFlagLocked | PointFlagLockSides | PointFlagProportional;
    envelope.AddPoint(MEnvelopePoint(envelope.minX, y0, flags));
    envelope.AddPoint(MEnvelopePoint(envelope.maxX, y1, flags));
}

void ValidateEnvelopePoints(MEnvelope& envelope)
{
    MEnvelopePointList& points = envelope.points;
    bool decreasing = false;
    // First pass: every point is put inside the ranges, and any drop in x between neighbours is
    // noted so the sort can be skipped for lists already in order.
    for (int32_t i = 0; i < points.GetCount(); ++i) {
        MEnvelopePoint& point = *points[i];
        // A coordinate that is not a number cannot be clamped: it goes to the minimum.
        if (std::isnan(point.x))
            point.x = envelope.minX;
        if (std::isnan(point.y))
            point.y = envelope.minY;
        point.x = ClampToRange(point.x, envelope.minX, envelope.maxX);
        point.y = ClampToRange(point.y, envelope.minY, envelope.maxY);
        if (i > 0 && point.x < points[i - 1]->x)
            decreasing = true;
    }
    // Second pass: each point that is neither Locked nor Frozen is moved to lie strictly between
    // its neighbours. Locked and Frozen points keep their x even when that leaves them out of
    // order.
    for (int32_t i = 0; i < points.GetCount();) {
        MEnvelopePoint& point = *points[i];
        if (point.flags & (PointFlagLocked | PointFlagFrozen)) {
            ++i;
            continue;
        }
        // Example: two points at 0.5 put the second at 0.5 + 1e-10. If the predecessor sits at
        // maxX = 1, the nudge goes past 1 and the point is removed.
        if (i > 0 && points[i - 1]->x >= point.x) {
            point.x = points[i - 1]->x + 1e-10;
            if (point.x > envelope.maxX) {
                // i is not advanced, so the point that slid into slot i is checked next against
                // the same predecessor.
                points.RemoveAt(i, false, false);
                continue;
            }
        }
        // Equal x were separated forward above; a later point below this one
        // moves this one back.
        if (i < points.GetCount() - 1 && point.x > points[i + 1]->x) {
            point.x = points[i + 1]->x - 1e-10;
            if (point.x < envelope.minX) {
                points.RemoveAt(i, false, false);
                continue;
            }
        }
        ++i;
    }
    // The decrease is judged on the order before the nudges. stable_sort keeps the list order
    // among points whose x differ by less than 1e-20, except that points both Locked and Pinned go
    // first.
    if (decreasing) {
        const auto pinned = [](const MEnvelopePoint* point) {
            return (point->flags & (PointFlagLocked | PointFlagPinned)) == (PointFlagLocked | PointFlagPinned);
        };
        std::stable_sort(points.begin(), points.end(), [&](const MEnvelopePoint* a, const MEnvelopePoint* b) {
            if (std::fabs(a->x - b->x) >= 1e-20)
                return a->x < b->x;
            return pinned(a) && !pinned(b);
        });
    }
}

void NormalizePointLevels(MEnvelope& envelope)
{
    // The first point's y is never changed, though it still counts toward the lowest and highest
    // values.
    const int32_t count = envelope.GetCount();
    if (count < 2)
        return;
    double lowest = envelope[0].y;
    double highest = envelope[0].y;
    for (int32_t i = 1; i < count; ++i) {
        lowest = std::min(lowest, envelope[i].y);
        highest = std::max(highest, envelope[i].y);
    }
    // The function returns unchanged when all y lie within 1e-20 of each other, which also avoids
    // dividing by a zero spread.
    if (!(highest - 1e-20 > lowest))
        return;
    for (int32_t i = 1; i < count; ++i)
        envelope[i].y = (envelope[i].y + (envelope.minY - lowest)) * (envelope.maxY - envelope.minY) / (highest - lowest);
}

void RemoveDuplicatePoints(MEnvelope& envelope)
{
    // Only neighbours are compared. After a removal i stays put, so a run of three equal points
    // collapses to one.
    for (int32_t i = 1; i < envelope.GetCount();) {
        if (std::fabs(envelope[i - 1].x - envelope[i].x) < 1e-20 && std::fabs(envelope[i - 1].y - envelope[i].y) < 1e-20)
            envelope.points.RemoveAt(i, false, false);
        else
            ++i;
    }
}

void DeleteSelectedPoints(MEnvelope& envelope)
{
    // Walking down from the end lets RemoveAt shift only indices already visited.
    for (int32_t i = envelope.GetCount() - 1; i >= 0; --i) {
        // A point is removed only when Selected is the sole one of the three bits set; a selected
        // point that is locked or pinned stays.
        if ((envelope[i].flags & (PointFlagLocked | PointFlagPinned | PointFlagSelected)) == PointFlagSelected)
            envelope.points.RemoveAt(i, false, false);
    }
}

void GetSmoothingNeighbourhood(const MEnvelope& envelope, int32_t index, double& left, double& right)
{
    const int32_t count = envelope.GetCount();
    const double x = envelope[index].x;
    // Proportional gives a symmetric room of half the gap to the nearer neighbour. Example:
    // neighbours at 0 and 1 with the point at 0.2 give min(0.1, 0.4) = 0.1, so 0.1 .. 0.3.
    if (envelope[index].flags & PointFlagProportional) {
        // The first point starts from 1.7e308, so only its right neighbour limits it.
        double distance = index > 0 ? (x - envelope[index - 1].x) / 2 : 1.7e308;
        if (index < count - 1)
            distance = std::min(distance, (envelope[index + 1].x - x) / 2);
        left = x - distance;
        right = x + distance;
        return;
    }
    // Otherwise each side reaches the midpoint to its own neighbour: 0.2 between 0 and 1 gives 0.1
    // .. 0.6. An end point mirrors its single side.
    left = index > 0 ? (envelope[index - 1].x + x) / 2 : x;
    right = index < count - 1 ? (envelope[index + 1].x + x) / 2 : x;
    if (index == 0)
        left = x - (right - x);
    if (index == count - 1)
        right = x + (x - left);
}

void GetSmoothingRange(const MEnvelope& envelope, int32_t index, double& x1, double& x2)
{
    double left;
    double right;
    GetSmoothingNeighbourhood(envelope, index, left, right);
    const MEnvelopePoint& point = envelope[index];
    const double s1 = point.SmoothX1;
    const double s2 = (point.flags & PointFlagLockSides) ? point.SmoothX1 : point.SmoothX2;
    // SmoothX1 and SmoothX2 are fractions of the room: 0 keeps the point's x and 1 reaches the
    // room's edge. Example: x = 0.2, left = 0.1, s1 = 0.5 gives x1 = 0.15.
    x1 = s1 * left + (1 - s1) * point.x;
    x2 = s2 * right + (1 - s2) * point.x;
}

double GetEnvelopeValueAt(const MEnvelope& envelope, double x)
{
    // Every call builds all items again and then evaluates from a fresh cursor.
    MEnvelopeComputer computer(envelope);
    return computer.GetValueAt(x);
}
