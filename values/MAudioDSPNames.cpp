/*
 * Converts the signal generator's sixteen shape indices to names and back, and shows a fractional
 * morph position as a blend of two neighbouring shapes. It also supplies the name lists of two
 * enumerations. A single name table backs all three shape functions.
 */
#include "values/MAudioDSPNames.h"

#include "core/MException.h"
#include "core/MNameHashTable.h"
#include "core/MStringFormatter.h"
#include "values/MValueTexts.h"

#include <cmath>

MDEFINE_ENUMERATION(MAttackReleaseMode, 3, "Slowest", "Slow", "Medium", "Fast", "Fastest", "Extreme", "Custom",
                    "Custom (logarithmic)")
MDEFINE_ENUMERATION(MHarmonicDetectionMode, 2, "Quick", "Accurate by detection", "Accurate by pitch")

namespace {

// The index in this table is the shape number, and FormatShapeMorph reads entries shape and shape
// + 1 as neighbours.
const char* const kShapeNames[16] = {"Exponential",      "Triangle",    "Sine power 8", "Sine power 4",
                                     "Sine square",      "Sine",        "Harmonics",    "More harmonics",
                                     "Disharmonics",     "Sine square root", "Sine 4-root", "Rectangle",
                                     "Rect-saw",         "Saw",         "Noise",        "Mess"};

} // namespace

const char* SignalGeneratorShapeName(int32_t shape)
{
    // An index outside 0..15 gives an empty string rather than null.
    return shape >= 0 && shape < 16 ? kShapeNames[shape] : "";
}

int32_t SignalGeneratorShapeFromName(const MString& name)
{
    // Built once, on the first call. An empty name is answered with -1 without a lookup.
    static MNameHashTableT<16> table(kShapeNames);
    const int32_t shape = name.IsEmpty() ? -1 : table.Find(name);
    if (shape < 0)
        throw MException(MString(), MStringFormatter::Format("Unknown signal generator shape \"{0}\".", name),
                         MException::kGeneral);
    return shape;
}

MString FormatShapeMorph(double position)
{
    // NaN reads as the first shape.
    if (!(position > 0))
        position = 0;
    if (position > 15)
        position = 15;
    int32_t shape = static_cast<int32_t>(position);
    // Example: 5.7 gives shape 5 and 70 percent, shown as "30% Sine, 70% Harmonics". 5.996 rounds
    // to 100 and shows "Harmonics" alone.
    int32_t percent = static_cast<int32_t>(RoundHalfUp((position - shape) * 100));
    // The last shape has no following neighbour, so 15 is shown as 100 percent of the step from
    // 14; that keeps shape + 1 inside the table.
    if (shape == 15) {
        shape = 14;
        percent = 100;
    }
    if (percent >= 100)
        return kShapeNames[shape + 1];
    if (percent <= 0)
        return kShapeNames[shape];
    return MStringFormatter::Format("{0}% {1}, {2}% {3}", 100 - percent, kShapeNames[shape], percent,
                                    kShapeNames[shape + 1]);
}
