/*
 * Gives the six band points their reset defaults, and moves the band points and display areas to
 * and from XML. StoreEqualizerGraphSettings drives a read in four steps. It resets the bands and
 * switches them off, then MEqualizerBandPoints::Store reads the "point" children into them.
 * MEqualizerAreas::Store then reads the areas, and finally six bands are ensured. A band read
 * always ends with ClampBands, even if one band's Serialize throws.
 */
#include "dsp/MEqualizerGraphSettings.h"

#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"
#include "values/MValueUnits.h"

#include <memory>

MEqualizerBandPoints::MEqualizerBandPoints()
{
    EnsureBands(true);
}

void MEqualizerBandPoints::EnsureBands(bool reset)
{
    // Without reset, an exact count of six is kept untouched. Any other count falls through and
    // resets every band.
    if (!reset && fPoints.GetCount() == kBandCount)
        return;
    while (fPoints.GetCount() < kBandCount)
        fPoints.Add(std::make_unique<MEqualizerBandPoint>());
    while (fPoints.GetCount() > kBandCount)
        fPoints.RemoveAt(fPoints.GetCount() - 1, false, true);
    for (int32_t i = 0; i < kBandCount; ++i) {
        MEqualizerBandPoint& point = *fPoints[i];
        point = MEqualizerBandPoint();
        // Bands are spread evenly across the X range at 1/7 to 6/7 of its width, which leaves a
        // gap at each end.
        point.X = MEqualizerBandPoint::kMinimumX +
                  (MEqualizerBandPoint::kMaximumX - MEqualizerBandPoint::kMinimumX) * (i + 1) / 7;
        point.enabled = i == 3;
        point.type = i == 0 ? 1 : i == kBandCount - 1 ? 2 : 0;
    }
}

void MEqualizerBandPoints::Store(XMLStoreContext& context)
{
    MXMLItem& graph = *context.item;
    if (context.IsWriting()) {
        // Old children are removed first, so a write into an element that already holds points
        // ends with exactly one point per band.
        graph.RemoveAllSubItems();
        for (MEqualizerBandPoint* point : fPoints) {
            XMLStoreContext pointContext{context.mode, graph.AddSubItem("point")};
            point->Serialize(pointContext);
        }
        return;
    }
    // A band that fails halfway (the older harmonic form without "value")
    // ends the read, but every band is still brought into its limits first.
    struct ClampOnExit {
        MEqualizerBandPoints& points;
        // The destructor runs both on normal exit and during unwinding, so the clamp happens
        // either way.
        ~ClampOnExit() { points.ClampBands(); }
    } clampOnExit{*this};
    MXMLItemIterator iterator(&graph, "point");
    // Extra "point" children are ignored. If there are too few, the remaining bands keep what they
    // held before the read.
    for (int32_t i = 0; i < fPoints.GetCount(); ++i) {
        MXMLItem* element = iterator.Next();
        if (element == nullptr)
            break;
        XMLStoreContext pointContext{context.mode, element};
        fPoints[i]->Serialize(pointContext);
    }
}

void MEqualizerBandPoints::ClampBands() noexcept
{
    for (MEqualizerBandPoint* point : fPoints) {
        point->X = ClampToRange(point->X, minimumX, maximumX);
        point->Y = ClampToRange(point->Y, minimumY, maximumY);
        point->q = ClampToRange(point->q, 0, 1);
        point->type = point->type < 0 ? 0 : point->type > kMaximumType ? kMaximumType : point->type;
    }
}

void MEqualizerArea::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const double low = MEqualizerBandPoint::kMinimumX;
    const double high = MEqualizerBandPoint::kMaximumX;
    // Both ends go through the log-frequency value type bound to the members, limited to the band
    // X range, so their XML form is that type's own.
    MValueFrequencyLog minimumValue(MValueBinding<double>::Variable(minimum), low, high);
    MValueFrequencyLog maximumValue(MValueBinding<double>::Variable(maximum), low, high);
    MXMLItem& minimumItem = *item.GetOrCreateSubItem("Min");
    MXMLItem& maximumItem = *item.GetOrCreateSubItem("Max");
    if (context.IsWriting()) {
        minimumValue.SaveToXml(minimumItem);
        maximumValue.SaveToXml(maximumItem);
        item.SetAttribute("Color", MColor::ToHexText(color));
        item.SetAttribute("Enabled", static_cast<int>(enabled));
        item.SetAttribute("Row", row);
        item.SetAttribute("Height", height);
        item.SetAttribute("Name", name);
        return;
    }
    minimumValue.LoadFromXml(minimumItem);
    maximumValue.LoadFromXml(maximumItem);
    MColor::FromHexText(color, item.GetAttribute("Color", MString()));
    // A missing Enabled reads as 1. Only the low two bits are kept, so 7 gives 3.
    enabled = static_cast<uint8_t>(item.GetAttribute("Enabled", MString("1")).ToInteger(10) & 3);
    // A missing Row, Height or Name keeps the current value rather than a default.
    if (item.HasAttribute("Row"))
        row = static_cast<int32_t>(item.GetCachedAttribute().ToInteger(10));
    if (item.HasAttribute("Height"))
        height = static_cast<int32_t>(item.GetCachedAttribute().ToInteger(10));
    if (item.HasAttribute("Name"))
        name = item.GetCachedAttribute();
}

void MEqualizerAreas::Store(XMLStoreContext& context)
{
    MLockGuard guard(lock);
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    // Written areas replace the element's earlier ones: a second write into
    // the same element must not double them.
    if (writing)
        item.RemoveSubItems("Item");
    StoreXMLList(context, items, "Item", true);
    StoreOptionalInteger(item, writing, "RowHeight", rowHeight, kDefaultRowHeight);
    StoreOptionalInteger<uint8_t>(item, writing, "FromTop", fromTop, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "InvertRows", invertRows, 0);
    StoreOptionalInteger<uint8_t>(item, writing, "MaximizeRows", maximizeRows, 0);
    StoreOptionalNumber(item, writing, "Alpha", alpha, kDefaultAlpha);
}

void StoreEqualizerGraphSettings(XMLStoreContext& context, MEqualizerBandPoints& bands, MEqualizerAreas& areas)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    if (!writing) {
        // Because of this reset, bands absent from the file come back with their defaults but
        // switched off.
        bands.EnsureBands(true);
        for (int32_t i = 0; i < bands.GetCount(); ++i)
            bands[i].enabled = false;
    }
    MXMLItem* graph = writing ? item.GetOrCreateSubItem("Graph") : item.FindFirstSubItem("Graph");
    if (graph) {
        XMLStoreContext graphContext{context.mode, graph};
        bands.Store(graphContext);
    }
    MXMLItem* areasItem = writing ? item.GetOrCreateSubItem("Areas") : item.FindFirstSubItem("Areas");
    if (areasItem) {
        XMLStoreContext areasContext{context.mode, areasItem};
        areas.Store(areasContext);
    }
    // EnsureBands(false) only rebuilds the list if reading left a count other than six.
    if (!writing)
        bands.EnsureBands(false);
}
