// Stored equaliser states, bands from the band clipboard and ".meqb" files:
// any XML must read into a band (or throw MException and leave the band as
// it was), the band list's clamp must bring every band into its limits, and
// the sections built from what was read must stay inside their list and be
// finite.

#include "core/MException.h"
#include "dsp/MEqualizerBandPoint.h"
#include "dsp/MEqualizerBase.h"
#include "dsp/MEqualizerFilterSections.h"
#include "dsp/MEqualizerGraphSettings.h"
#include "fuzz/GUIFuzzSupport.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void CheckSections(const MEqualizerFilterSections& sections)
{
    FuzzCheck(sections.bandSectionCount >= 0 && sections.bandSectionCount <= MEqualizerFilterSections::kMaximumSections);
    for (int32_t i = 0; i < sections.bandSectionCount; ++i) {
        const MAudioFilters::Filter<double>& s = sections.bandSections[i];
        FuzzCheck(std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) && std::isfinite(s.negA1) &&
                  std::isfinite(s.negA2));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;

    // One band read as the clipboard and band files read it.
    MEqualizerBandPoint band;
    const MEqualizerBandPoint before = band;
    try {
        MEqualizerBandPoint read = band;
        XMLStoreContext reading{0, &root};
        read.Serialize(reading);
        FuzzCheck(read.q >= 0 && read.q <= 1);
        FuzzCheck(read.type >= 0 && read.type <= 8);
        band = read;
        XMLStoreContext writing{1, &root};
        band.Serialize(writing);
    } catch (const MException&) {
        bool same = band.X == before.X && band.Y == before.Y && band.q == before.q && band.type == before.type &&
                    band.order == before.order && band.enabled == before.enabled;
        for (int32_t i = 0; i < MEqualizerBandPoint::kHarmonicCount; ++i)
            same = same && band.harmonics[i] == before.harmonics[i];
        FuzzCheck(same);
    }

    // The whole band list from a "Graph" element, clamped.
    auto points = std::make_unique<MEqualizerBandPoints>();
    try {
        XMLStoreContext reading{0, &root};
        points->Store(reading);
    } catch (const MException&) {
    }
    FuzzCheck(points->GetCount() == MEqualizerBandPoints::kBandCount);
    for (int32_t i = 0; i < points->GetCount(); ++i) {
        const MEqualizerBandPoint& p = (*points)[i];
        FuzzCheck(p.X >= points->minimumX && p.X <= points->maximumX);
        FuzzCheck(p.Y >= points->minimumY && p.Y <= points->maximumY);
        FuzzCheck(p.q >= 0 && p.q <= 1 && p.type >= 0 && p.type <= 8);
        (*points)[i].enabled = true;
    }
    auto sections = std::make_unique<MEqualizerFilterSections>();
    sections->bands = points.get();
    sections->Update();
    CheckSections(*sections);
    // The single band as pasted, unclamped.
    sections->bandSectionCount = 0;
    sections->AddBandSections(band, sections->bandSections, sections->bandSectionCount, 1.0);
    CheckSections(*sections);

    MEqualizerAreas areas;
    try {
        XMLStoreContext reading{0, &root};
        areas.Store(reading);
        XMLStoreContext writing{1, &root};
        areas.Store(writing);
    } catch (const MException&) {
    }

    // The whole equaliser as a stored state reads it: six bands in their
    // limits, cut-filter corners and sections that stay finite.
    auto equalizer = std::make_unique<MEqualizerBase>(true, true);
    try {
        XMLStoreContext reading{0, &root};
        equalizer->StoreSettings(reading);
    } catch (const MException&) {
    }
    FuzzCheck(equalizer->bandPoints.GetCount() == MEqualizerBase::kBandCount);
    equalizer->SetSampleRate(44100);
    CheckSections(*equalizer);
    for (int32_t i = 0; equalizer->highPassOn && i < equalizer->highPassCount; ++i)
        FuzzCheck(std::isfinite(equalizer->highPass[i].b0) && std::isfinite(equalizer->highPass[i].negA1));
    for (int32_t i = 0; equalizer->lowPassOn && i < equalizer->lowPassCount; ++i)
        FuzzCheck(std::isfinite(equalizer->lowPass[i].b0) && std::isfinite(equalizer->lowPass[i].negA1));
    return 0;
}
