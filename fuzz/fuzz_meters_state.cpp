// The "Meters" element of a plug-in state: any XML must load (or throw
// MException) into an open editor's meters and into closed ones; what it
// sets must keep a usable time base, process a block and write back.

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"
#include "meters/MMeterView.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using FuzzPeakView = MMeters::MViewMT<MMeters::MSourceTransformLog1<MMeters::MSourcePeak>, MMeters::MMeterClassic,
                                      MMeters::MTimeGraphSingle>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    try {
        MMeters::MMeters meters;
        FuzzPeakView view;
        // Read while closed, then applied by the editor's opening.
        XMLStoreContext read{0, &root};
        meters.Store(read);
        view.Create("In", "Input");
        view.Register(meters);
        meters.SetMeterChannelCount(2, 48000);
        meters.GUICreated();
        meters.Store(read);
        const double seconds = meters.GetSecondsPerPixel();
        if (!(seconds >= 1e-6 && seconds <= 1.0) || meters.GetSamplesPerPixel() < 1)
            std::abort();
        meters.UpdateGraphs(64);
        static float block[2][256];
        const float* channels[2] = {block[0], block[1]};
        view.Process(channels, 256, 2);
        MXMLItem written;
        written.name = "Meters";
        XMLStoreContext write{1, &written};
        meters.Store(write);
        view.Detach();
        meters.EditorClosed();
    } catch (const MException&) {
    }
    return 0;
}
