// The stereo source, bar and view. ProcessPixel and ProcessValue run on the
// audio thread; the rest on the main thread.
#include "meters/MStereoMeter.h"

#include <algorithm>

#include "core/MStringFormatter.h"
#include "meters/MMeterMenus.h"

namespace MMeters {

MSourceStereo::MSourceStereo()
{
    // Init sets the real length, 0.4 s of samples, once the rate is known.
    InitSlidingWindow(fWindow, 1);
}

bool MSourceStereo::HasStoredState(XMLStoreContext&)
{
    // Always true, so Store is called even when the switch is at its default.
    return true;
}

void MSourceStereo::Store(XMLStoreContext& context)
{
    // A plain bool copy, because the switch helper reads and writes through a bool reference; the
    // result is written back so a read takes effect.
    bool prefiltering = fPrefiltering;
    StoreMeterSwitch(context, "Prefiltering", prefiltering, true);
    fPrefiltering = prefiltering;
}

void MSourceStereo::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValue::Init(channelCount, sampleRate);
    // At 48 kHz the window spans 19200 samples.
    SetSlidingWindowLength(fWindow, 0.4 * sampleRate);
    MAudioFilters::InitKWeightingFilter(fWidth.kWeighting, sampleRate);
    for (auto& pair : fWidth.states)
        MAudioFilters::FreeIIRFilterPair(pair);
}

MString MSourceStereo::FormatValue(double value)
{
    // 0.75 is full stereo and shows as 100 %: 0.6 gives 0.8, 80 %; below 0.001 is "mono", above
    // 0.75 is "out".
    if (value < 0.001)
        return MString("mono");
    if (value > 0.75)
        return MString("out");
    return FormatPercent(value * 4.0 / 3.0);
}

void MSourceStereo::ProcessPixel(const float* const* channels, int32_t count, int32_t channelCount)
{
    if (channelCount < 2 || !channels || !channels[0] || !channels[1])
        return;
    // The switch is copied once, so a whole pixel is measured with one setting even if the menu
    // flips it meanwhile.
    fWidth.prefiltering = fPrefiltering;
    ProcessValue(ComputeStereoWidthValue(fWidth, channels, count, channelCount), count);
}

void MSourceStereo::ProcessValue(double value, int32_t count)
{
    // The pixel's value fills count samples of the window, so a longer pixel weighs more in the
    // mean.
    FillSlidingWindow(fWindow, value, count);
    fMain.squaredLevel = std::max(0.0, fWindow.GetMean());
    // The maximum only grows here.
    fMain.maximum = std::max(fMain.maximum.Get(), value);
    fMain.holdCounter += count;
    // The held peak is replaced by any higher value, or by the current one once holdCounter
    // reaches holdLength samples; either way the hold restarts.
    if (value > fMain.heldPeak.Get() || fMain.holdCounter >= fMain.holdLength) {
        fMain.heldPeak = value;
        fMain.holdCounter = 0;
    }
}

MMeterStereo::MMeterStereo(const MString& name) : MMeterClassic(name)
{
    // The 0.75 bound matches the value FormatValue starts to show as "out".
    UseThreeColorRanges(*this, 0.5, 0.75);
}

void MMeterStereo::SetBar(int32_t channel, double value, double heldPeak)
{
    MMeterClassic::SetBar(channel, value, heldPeak);
    SetThreeColorRangeColours(*this, channel, 3, 4, 2);
}

void MViewStereo::FillContextMenu(MMenu* menu)
{
    // The check mark follows the source's current switch.
    if (fSource)
        AddMeterMenuCheckItem(menu, kCommandPrefiltering, "Loudness prefiltering",
                              "EBU standard prefiltering simulating human loudness perception", fSource->fPrefiltering);
}

bool MViewStereo::OnContextMenuCommand(MMenu*, int32_t id)
{
    // Any other command is left to other handlers by returning false.
    if (!fSource || id != kCommandPrefiltering)
        return false;
    // The audio thread picks up the new setting at its next pixel.
    fSource->fPrefiltering = !fSource->fPrefiltering;
    return true;
}

}  // namespace MMeters
