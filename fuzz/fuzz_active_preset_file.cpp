// An active preset file of the full selector view's folder from outside
// bytes (a damaged or foreign file beside the shipped ones): loading it ends
// in an MException or loads it, never crashes, never takes over the file's
// own active presets state (view and choice), names it current only when it
// loaded, and leaves a state that writes and reads again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/MException.h"
#include "io/MXMLItem.h"
#include "plugin/MActivePresets.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/OwnHome.h"

namespace {

MVantrelAudioEffectPlugin* gActivePresetFilePlugin = nullptr;
// Outlives every MString made of it, which may keep the pointer.
std::string gActivePresetFileFolder;
const char* const kActivePresetFileName = "Fuzz.activepreset";

void ActivePresetFileCheck(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gActivePresetFileFolder = own_home::MakeTemporaryFolder("kestrune-fuzz-active-file");
    ActivePresetFileCheck(!gActivePresetFileFolder.empty());
    gActivePresetFilePlugin = CreatePluginInstance(&TestEffectInterface, &ModulatedTestDescription()).release();
    MActivePresets& active = gActivePresetFilePlugin->GetActivePresets();
    active.easyMode = true;
    active.fileForm = false;
    active.withoutEditor = false;
    active.folder = MString(gActivePresetFileFolder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string path = gActivePresetFileFolder + "/" + kActivePresetFileName;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    MActivePresets& active = gActivePresetFilePlugin->GetActivePresets();
    active.editMode = false;
    active.currentIndex = -1;
    active.currentName = MString("Before");
    bool loaded = false;
    try {
        loaded = gActivePresetFilePlugin->LoadActivePresetFile(MString(kActivePresetFileName));
    } catch (const MException&) {
        loaded = false;
    }
    ActivePresetFileCheck(!active.editMode && active.currentIndex == -1);
    ActivePresetFileCheck(active.currentName == (loaded ? MString(kActivePresetFileName) : MString("Before")));
    ActivePresetFileCheck(!active.loadingFile);

    MXMLItem settings;
    settings.name = "settings";
    XMLStoreContext writing{1, &settings};
    gActivePresetFilePlugin->Store(writing);
    XMLStoreContext reading{0, &settings};
    gActivePresetFilePlugin->Store(reading);
    return 0;
}
