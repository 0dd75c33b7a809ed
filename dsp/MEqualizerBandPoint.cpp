/*
 * Converts between a band's stored shape position and its displayed Q, maps a filter type to the
 * band controls it uses, and moves a band point to and from XML. Serialize runs the same sequence
 * for reading and writing and branches per field on context.IsWriting(). It stores the point
 * attributes through SerializePoint first, then Q text, the type name, the optional settings, and
 * the harmonic flags on a "Harmonics" sub-item.
 */
#include "dsp/MEqualizerBandPoint.h"

#include "core/MString.h"
#include "dsp/MAudioFilters.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"

#include <cmath>

double EqualizerQFromShape(double shape)
{
    // Shape 0 gives Q 20 and shape 1 gives 0.05. For example, shape 0.0625 has fourth root 0.5, so
    // Q = 10.025.
    return 20 - 19.95 * std::pow(shape, 0.25);
}

double EqualizerShapeFromQ(double Q)
{
    // The fourth power is even: a Q above 20 would come back as a narrow
    // shape (30 as 10), so Q is held to the range the shapes give first.
    const double t = (ClampToRange(Q, 0.05, 20) - 20) * 0.050125313283208024; // 1 / 19.95
    // Tracing Q 10.025 gives t = -0.5 and shape 0.0625, which round-trips the example above.
    return t * t * t * t;
}

MEqualizerTypeUse GetEqualizerTypeUse(int32_t type)
{
    // Peak, the shelves, the 12 and 6 dB/oct passes, band-pass, notch and
    // both all-pass kinds.
    static const MEqualizerTypeUse kUses[] = {
        {true, true, false},  {true, true, false},  {true, true, false},  {false, true, true},
        {false, true, true},  {false, false, true}, {false, false, true}, {false, true, false},
        {false, true, false}, {false, true, true},  {false, false, true},
    };
    // Any type outside 0 .. 10 takes the first entry's uses.
    return kUses[type < 0 || type > 10 ? 0 : type];
}

void MEqualizerBandPoint::SerializePoint(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreNumber(item, writing, "X", X);
    StoreNumber(item, writing, "Y", Y);
    StoreOptionalFlag(item, writing, "Enabled", enabled, true);
}

void MEqualizerBandPoint::Serialize(XMLStoreContext& context)
{
    SerializePoint(context);
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    if (writing) {
        // q is written as Q with six decimals, so reading must pass it back through
        // EqualizerShapeFromQ.
        item.SetAttribute("q", MString::Format("%.06f", EqualizerQFromShape(q)));
        item.SetAttribute("type", MAudioFilters::GetFilterTypeName(type));
    } else {
        // The converted shape is clamped again to 0 .. 1.
        q = ClampToRange(EqualizerShapeFromQ(item.GetAttribute("q", MString()).ToDouble()), 0, 1);
        // When the attribute is absent, type keeps its current value. GetCachedAttribute is called
        // only right after a successful HasAttribute for the same name.
        if (item.HasAttribute("type"))
            type = MAudioFilters::FilterTypeFromName(item.GetCachedAttribute());
    }
    StoreOptionalInteger(item, writing, "Order", order, 0);
    StoreOptionalNumber(item, writing, "Harmonics.Depth", harmonicsDepth, 0);
    StoreOptionalInteger(item, writing, "Harmonics.MaxCount", harmonicsMaxCount, 16);
    StoreOptionalNumber(item, writing, "Harmonics.Semitones", harmonicsSemitones, 12);
    StoreOptionalInteger(item, writing, "Harmonics.Linear", harmonicsLinear, false);
    StoreOptionalFlag(item, writing, "L", left, true);
    StoreOptionalFlag(item, writing, "R", right, true);

    MXMLItem* harmonicsItem = writing ? item.GetOrCreateSubItem("Harmonics") : item.FindFirstSubItem("Harmonics");
    // When reading with no "Harmonics" sub-item, the harmonic flags keep their current values.
    if (harmonicsItem == nullptr)
        return;
    XMLStoreContext harmonicsContext{context.mode, harmonicsItem};
    SerializeFlags(harmonicsContext, harmonics, kHarmonicCount, "Item", 0, true);
}

void MEqualizerBandPoint::SerializeFlags(XMLStoreContext& context, bool* flags, int32_t count,
                                         const MString& baseName, int32_t firstIndex, bool defaultOn)
{
    MXMLItem& item = *context.item;
    for (int32_t i = 0; i < count; ++i) {
        const MString name = baseName + MString::FromInteger(firstIndex + i);
        if (context.IsWriting()) {
            const bool on = flags[i];
            // Only non-default flags are written; default ones are removed so that no stale
            // attribute remains. For example, base "Item" with first index 0 names them "Item0" ..
            // "Item15".
            if (on != defaultOn)
                item.SetAttribute(name, on ? 1 : 0);
            else
                item.RemoveAttribute(name);
        } else if (MXMLItem* older = item.FindFirstSubItem(name)) {
            flags[i] = older->GetRequiredAttribute("value").ToInteger(10) != 0;
        } else if (item.HasAttribute(name)) {
            flags[i] = item.GetCachedAttribute().ToInteger(10) != 0;
        } else {
            // A flag found in neither form is reset to the default rather than kept.
            flags[i] = defaultOn;
        }
    }
}
