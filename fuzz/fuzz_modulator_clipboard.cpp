// The modulator element that Paste reads from the clipboard ("Modulator"
// under "VantrelModulator"): any XML must either read completely or throw
// MException and leave the modulator exactly as it was; what reads keeps
// every count and index the processing uses inside its range and writes an
// element that reads back to the same element.

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"
#include "modulation/MLFO.h"
#include "modulation/editors/MLFOClipboard.h"
#include "plugin/MAudioPlugin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ClipboardFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

std::string ClipboardFuzzText(MLFO& modulator)
{
    MXMLItem element;
    WriteModulatorElement(modulator, element);
    return FuzzedXMLText(element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    // A plug-in object without parameters: every stored name finds none.
    static MAudioPlugin* plugin = new MAudioPlugin();
    static MLFO* modulator = new MLFO(*plugin);
    const std::string before = ClipboardFuzzText(*modulator);
    try {
        ReadModulatorElement(*modulator, root, nullptr);
    } catch (const MException&) {
        ClipboardFuzzCheck(ClipboardFuzzText(*modulator) == before);
        return 0;
    }
    ClipboardFuzzCheck(modulator->targets.GetCount() >= 1);
    ClipboardFuzzCheck(modulator->mode <= LFOModePitch && modulator->followerMode <= 3 && modulator->actionOn <= 5 &&
                       modulator->actionOff <= 5 && modulator->envelopeSource <= 1 && modulator->randomMode <= 1);
    for (MLFOParameter* target : modulator->targets.list)
        ClipboardFuzzCheck(target->rangeMode <= RangeInterval && target->valueRecord.value >= 0 &&
                           target->valueRecord.value <= 1);
    MXMLItem first;
    WriteModulatorElement(*modulator, first);
    const std::string written = FuzzedXMLText(first);
    ReadModulatorElement(*modulator, first, nullptr);
    ClipboardFuzzCheck(ClipboardFuzzText(*modulator) == written);
    return 0;
}
