// The active presets file from outside bytes (a damaged or foreign file in
// the machine-wide data folder): parsing ends in an MException or gives
// entries, and loading any entry never crashes, keeps the current index in
// the list and leaves a state that writes and reads again.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MActivePresets.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/modulation/ModulationTestSupport.h"

namespace {

MVantrelAudioEffectPlugin* gActivePresetsPlugin = nullptr;

void ActivePresetsCheck(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gActivePresetsPlugin = CreatePluginInstance(&TestEffectInterface, &ModulatedTestDescription()).release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MActivePresets& active = gActivePresetsPlugin->GetActivePresets();
    std::vector<MActivePresetEntry> entries;
    try {
        MMemoryStream stream;
        stream.Write(data, static_cast<int32_t>(size));
        stream.Seek(0, MStream::kFromStart);
        MParseActivePresets(stream, entries);
    } catch (const MException&) {
        return 0;
    }
    if (entries.size() > 8)
        entries.resize(8);
    active.entries = entries;
    active.easyMode = true;
    active.currentIndex = 0;
    for (int32_t i = -1; i <= static_cast<int32_t>(entries.size()); ++i) {
        const int32_t before = active.currentIndex;
        gActivePresetsPlugin->SelectActivePreset(i);
        ActivePresetsCheck(active.IsValidIndex(i) ? active.currentIndex == i : active.currentIndex == before);
        MPlanUserControls(gActivePresetsPlugin->GetMultiParameterFaces());
    }
    MXMLItem settings;
    settings.name = "settings";
    XMLStoreContext writing{1, &settings};
    gActivePresetsPlugin->Store(writing);
    XMLStoreContext reading{0, &settings};
    gActivePresetsPlugin->Store(reading);
    return 0;
}
