// A modulator's stored "Sync" element from presets and states: any XML must
// load (or throw MException) into settings inside their ranges, give a
// finite rate, and be stored back to a fixed point.

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"
#include "modulation/MLFOSync.h"
#include "modulation/MRecordStore.h"
#include "plugin/MPluginDescription.h"
#include "values/MPluginParameterInfo.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Each instance holds the three parameter records the sync points at, so a second instance starts
// again from the declared defaults.
struct FuzzLFOSyncRecords {
    MPluginParameterInfo length, type, phase;
    MLFOSync sync;
    FuzzLFOSyncRecords()
    {
        // Length runs from 0 to kLengthCount - 1, with kDefaultLength as the default.
        length.SetInteger("Length", "Length", "", 0, MLFOSync::kLengthCount - 1, MLFOSync::kDefaultLength, "",
                          nullptr);
        type.SetInteger("Type", "Type", "", 0, MLFOSync::kTypeCount - 1, 0, "", nullptr);
        DeclarePercentRecord(phase, "Phase", MLFOSync::kDefaultPhase);
        sync.length = &length;
        sync.type = &type;
        sync.phase = &phase;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    // Documents that repeat an attribute name are skipped.
    if (!LoadFuzzedXML(data, size, root) || RepeatsAttributeNames(root))
        return 0;
    FuzzLFOSyncRecords first;
    try {
        // A context with 0 reads from the item and one with 1 writes to it; the same Store serves
        // both directions.
        XMLStoreContext reading{0, &root};
        first.sync.Store(reading);
    } catch (const MException&) {
        return 0;
    }
    // The phase test is written negated so that a NaN phase also fails.
    if (first.length.integer.value < 0 || first.length.integer.value >= MLFOSync::kLengthCount ||
        first.type.integer.value < 0 || first.type.integer.value >= MLFOSync::kTypeCount ||
        !(first.phase.value >= 0 && first.phase.value <= 1))
        std::abort();
    // The factor must follow from the loaded length and type, not from anything else in the
    // document.
    if (first.sync.factor != MLFOSync::Factor(first.length.integer.value, first.type.integer.value))
        std::abort();
    MPluginProcessInfo transport;
    transport.tempo = 120;
    transport.musicalPosition = 3.5;
    double phase = 0, rate = 0;
    const double sampleRate = 44100;
    // Enabled is set to true whatever was read, and the written copy then carries that value.
    first.sync.enabled = true;
    first.sync.ComputeRate(&transport, &phase, &rate, &sampleRate);
    if (!std::isfinite(rate) || !std::isfinite(phase) || rate <= 0)
        std::abort();

    // What was read, written and read again, is the same.
    MXMLItem written;
    XMLStoreContext writing{1, &written};
    first.sync.Store(writing);
    FuzzLFOSyncRecords second;
    XMLStoreContext again{0, &written};
    second.sync.Store(again);
    // The phase may differ by at most 1e-12 after the text round trip; the other fields must match
    // exactly.
    if (second.sync.enabled != first.sync.enabled || second.length.integer.value != first.length.integer.value ||
        second.type.integer.value != first.type.integer.value || std::fabs(second.phase.value - first.phase.value) > 1e-12)
        std::abort();
    return 0;
}
