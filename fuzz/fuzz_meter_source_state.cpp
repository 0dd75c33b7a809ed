// The source settings inside a stored "Meters" element (crest window and
// prefilter, loudness mode and switches, stereo prefilter): any XML must
// load (or throw MException) into the plug-in's full meter set, keep every
// setting in range, measure blocks through every view and write back.

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"
#include "meters/MPluginMeterSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    try {
        MMeters::MPluginMeterSet set;
        for (MRelaxed<bool>* on : {&set.fOutputOn, &set.fTruePeakOn, &set.fLoudnessOn, &set.fLoudnessRangeOn,
                                   &set.fCrestOn, &set.fStereoOn, &set.fWaveformOn})
            *on = true;
        set.InitProcessing(2, 44100, nullptr);
        XMLStoreContext read{0, &root};
        set.Store(read);
        set.BuildPanel(nullptr, 0);
        if (set.fCrest.fSource) {
            const double length = set.fCrest.fSource->fMeasure.GetRMSLength();
            if (!(length >= 0.001 && length <= 1.0))
                std::abort();
        }
        if (set.fLoudness.fSource) {
            const int32_t mode = set.fLoudness.fSource->GetMeasure().GetMode();
            if (mode < 0 || mode > 2)
                std::abort();
        }
        set.fMeters.UpdateGraphs(32);
        static float block[2][512];
        for (int i = 0; i < 512; ++i)
            block[0][i] = block[1][i] = (i % 7) * 0.1f - 0.3f;
        const float* channels[2] = {block[0], block[1]};
        set.ProcessInputs(channels, channels, 2, 512);
        set.FinishBlockProcessing(channels, 2, 512);
        set.ProcessOutputMeters(channels, 2, 512);
        set.ProcessUpdate();
        MXMLItem written;
        written.name = "Meters";
        XMLStoreContext write{1, &written};
        set.Store(write);
        set.EditorClosed();
    } catch (const MException&) {
    }
    return 0;
}
