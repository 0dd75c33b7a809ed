#pragma once
// One band of the six-band equaliser as its graph, its band settings window,
// the band clipboard and band files see it, with the two-way XML store that
// serves the equaliser's "Graph" element, the clipboard data "EqBand" and
// the ".meqb" files alike. The reader is lenient: missing attributes keep
// or reset fields, texts that are no numbers read as 0; only the older
// harmonic form without its "value" throws.

#include <cstdint>

class MString;
class MXMLItem;
struct XMLStoreContext;

struct MEqualizerBandPoint {
    static constexpr int32_t kHarmonicCount = 16;
    static constexpr double kMinimumX = 1.3010299956639813; // log10 20
    static constexpr double kMaximumX = 4.301029995663981;  // log10 20000
    static constexpr double kDefaultShape = 0.8746168546108518; // Q 0.70710678

    double X = 3.0; // log10 Hz
    double Y = 0;   // dB
    bool enabled = true;
    double q = kDefaultShape; // shape position 0 .. 1
    int32_t type = 0;         // MAudioFilters::FilterType
    int32_t order = 0;
    bool left = true;
    bool right = true;
    double harmonicsDepth = 0;
    int32_t harmonicsMaxCount = 16;
    double harmonicsSemitones = 12;
    // Bools, so that the editor's check grid and switch bind to them.
    bool harmonics[kHarmonicCount] = {true, true, true, true, true, true, true, true,
                                      true, true, true, true, true, true, true, true};
    bool harmonicsLinear = false;

    // "X", "Y", "Enabled", then "q", "type", "Order", the harmonics
    // attributes, "L", "R" and the "Harmonics" sub-element.
    void Serialize(XMLStoreContext& context);
    void SerializePoint(XMLStoreContext& context);
    // The flags as attributes named base + (first + i) of the context's item;
    // a sub-element of that name with "value" (the older form) wins on reading.
    static void SerializeFlags(XMLStoreContext& context, bool* flags, int32_t count, const MString& baseName,
                               int32_t firstIndex, bool defaultOn);
};

// The displayed Q of a shape position: 20 - 19.95 s^0.25.
double EqualizerQFromShape(double shape);
// The shape position of a Q, ((Q - 20) / 19.95)^4, with Q held to 0.05 .. 20
// first (so no Q reads as a narrower band than 20 does).
double EqualizerShapeFromQ(double Q);

// What a filter type uses of a band, as the editor enables its controls.
struct MEqualizerTypeUse {
    bool gain;
    bool Q;
    bool order;
};
MEqualizerTypeUse GetEqualizerTypeUse(int32_t type);
