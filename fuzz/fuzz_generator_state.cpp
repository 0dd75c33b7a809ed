// Stored signal generator and ADSR settings from presets and states: any XML
// must load (or throw MException) and rebuild the tables without reading or
// writing outside them.

#include "core/MException.h"
#include "dsp/MADSR.h"
#include "dsp/MSignalGenerator.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    static std::unique_ptr<MSignalGenerator> generator = std::make_unique<MSignalGenerator>();
    static std::unique_ptr<MADSR> adsr = std::make_unique<MADSR>();
    try {
        generator->Load(root);
        generator->Update();
        generator->UpdateWaveTable();
    } catch (const MException&) {
    }
    try {
        XMLStoreContext context{0, &root};
        adsr->Store(context);
        MADSRVoiceState voice;
        adsr->StartNote(voice, 0);
        adsr->Release(voice, true, 0);
    } catch (const MException&) {
    }
    return 0;
}
