#pragma once
// The two groups of equaliser settings that belong to its graph display:
// the six band points (element "Graph") and the display areas (element
// "Areas"), with their defaults, their stores and the clamp after loading.
// The band list has no lock of its own (its owner's locks guard it); the
// areas keep one, because the display reads them from another thread.

#include "core/MList.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "dsp/MEqualizerBandPoint.h"
#include "graphics/MColor.h"

#include <cstdint>

struct XMLStoreContext;

class MEqualizerBandPoints {
public:
    static constexpr int32_t kBandCount = 6;
    static constexpr int32_t kMaximumType = 8;

    // Six bands with the defaults of a reset.
    MEqualizerBandPoints();

    // Without reset, six existing bands stay as they are. Otherwise missing
    // bands are made, extra ones deleted, and all six get the defaults: only
    // band index 3 on, the first a low shelf, the last a high shelf.
    void EnsureBands(bool reset);
    // The "Graph" element: writing replaces its children by one "point" per
    // band; reading fills the bands from the "point" children in order and
    // clamps every band into the limits (also when a band's read throws).
    void Store(XMLStoreContext& context);
    // X, Y and the shape into the limits, the type into 0..8.
    void ClampBands() noexcept;

    int32_t GetCount() const { return fPoints.GetCount(); }
    MEqualizerBandPoint& operator[](int32_t index) { return *fPoints[index]; }

    double minimumX = MEqualizerBandPoint::kMinimumX;
    double maximumX = MEqualizerBandPoint::kMaximumX;
    double minimumY = -24;
    double maximumY = 24;

private:
    MList<MEqualizerBandPoint, MItemType::Owned> fPoints;
};

// One coloured frequency range drawn over the graph.
class MEqualizerArea {
public:
    uint8_t enabled = 3; // two bits
    MString name{"Undefined"};
    double minimum = 2.0; // log10 Hz
    double maximum = 2.0;
    MColor color{255, 0, 0, 100};
    int32_t row = 0;
    int32_t height = 1;

    void Store(XMLStoreContext& context);
};

class MEqualizerAreas {
public:
    static constexpr int32_t kDefaultRowHeight = 20;
    static constexpr double kDefaultAlpha = 0.5;

    // The "Areas" element: the "Item" children, then the attributes that
    // differ from their defaults (under the areas' lock).
    void Store(XMLStoreContext& context);

    MList<MEqualizerArea, MItemType::Owned> items;
    MLock lock;
    int32_t rowHeight = kDefaultRowHeight;
    uint8_t fromTop = 0;
    uint8_t invertRows = 0;
    uint8_t maximizeRows = 0;
    double alpha = kDefaultAlpha;
};

// The equaliser's graph settings in its own element: reading resets the
// bands, switches every band off, reads "Graph" and "Areas" when present and
// makes sure six bands exist; writing writes "Graph", then "Areas".
void StoreEqualizerGraphSettings(XMLStoreContext& context, MEqualizerBandPoints& bands, MEqualizerAreas& areas);
