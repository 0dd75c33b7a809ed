// The crest source, bar and view. MeasureChannel and ProcessValue run on
// the audio thread; the rest on the main thread.
#include "meters/MCrestMeter.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizer.h"
#include "gui/MMenu.h"
#include "io/MXMLItem.h"
#include "meters/MMeterMenus.h"

namespace MMeters {

namespace {

constexpr int32_t kCrestDrawingStyle = 17;

}  // namespace

MSourceCrest::MSourceCrest()
{
    // 1.0 is what MeasureChannel returns for silence, so a fresh meter starts where a silent one
    // rests.
    fInitialValue = 1.0f;
}

bool MSourceCrest::HasStoredState(XMLStoreContext&)
{
    return true;
}

void MSourceCrest::Store(XMLStoreContext& context)
{
    // One function both writes and reads: the current values go in, StoreMeterSwitch and
    // StoreMeterDouble write them or replace them with what was read, and only on reading are they
    // handed back to the measure.
    bool prefiltering = fMeasure.GetPrefiltering();
    double length = fMeasure.GetRMSLength();
    StoreMeterSwitch(context, "Prefiltering", prefiltering, true);
    StoreMeterDouble(context, "RMSLength", length, MCrestMeasure::kDefaultRMSLength);
    if (!context.IsWriting()) {
        fMeasure.SetPrefiltering(prefiltering);
        fMeasure.SetRMSLength(length);
    }
}

void MSourceCrest::Init(int32_t channelCount, double sampleRate)
{
    MSourceSingleValueMultiChannelMinimize::Init(channelCount, sampleRate);
    // The base is initialised first; the measure's Init then applies any RMS length set since the
    // last Init.
    fMeasure.Init(sampleRate);
}

float MSourceCrest::MeasureChannel(int32_t channel, const float* samples, int32_t count)
{
    return fMeasure.MeasureChannel(channel, samples, count);
}

// The hold works as in the loudness source: a higher value, or the hold length running out,
// replaces the held peak and restarts the counter; the maximum only ever rises.
void MSourceCrest::ProcessValue(double value, int32_t count)
{
    const double g = ReductionFactor(value);
    fMain.squaredLevel = g * g;
    fMain.maximum = std::max(fMain.maximum.Get(), g);
    fMain.holdCounter += count;
    if (g > fMain.heldPeak.Get() || fMain.holdCounter >= fMain.holdLength) {
        fMain.heldPeak = g;
        fMain.holdCounter = 0;
    }
}

double MSourceCrest::GetMax()
{
    // The bar's text shows the held value rather than the running maximum.
    return GetPeakHold();
}

MMeterCrest::MMeterCrest(const MString& name) : MMeterFromTop(name)
{
    // 0.75 and 0.85 are the two thresholds between the three colour ranges of the bar.
    UseThreeColorRanges(*this, 0.75, 0.85);
}

void MMeterCrest::SetBar(int32_t channel, double value, double heldPeak)
{
    MMeterFromTop::SetBar(channel, value, heldPeak);
    SetThreeColorRangeColours(*this, channel, 1, 3, 2);
}

void MViewCrest::Create(const MString& name, const MString& title)
{
    MViewMT::Create(name, title);
    fGraph->fDrawingStyle = kCrestDrawingStyle;
}

void MViewCrest::FillContextMenu(MMenu* menu)
{
    if (!fSource)
        return;
    // The stored length is compared against each menu value to decide which item carries the check
    // mark.
    const double length = fSource->fMeasure.GetRMSLength();
    const struct {
        const char* caption;
        const char* description;
    } windows[] = {{"1ms windows", "Extremely short RMS window"},
                   {"10ms windows", "Short RMS window"},
                   {"100ms windows", "Medium RMS window"},
                   {"1000ms windows", "Long RMS window"}};
    for (int32_t i = 0; i < 4; ++i) {
        // i = 0..3 gives 0.001, 0.01, 0.1 and 1.0 s. The same expression is used in
        // OnContextMenuCommand, so a length set from this menu matches its item exactly; a stored
        // length of any other value checks no item.
        const double seconds = std::pow(10.0, i) * 0.001;
        AddMeterMenuCheckItem(menu, kCommandWindow1ms + i, windows[i].caption, windows[i].description,
                              std::fabs(length - seconds) < 1e-20);
    }
    menu->AddSeparator();
    AddMeterMenuCheckItem(menu, kCommandPrefiltering, "Loudness prefiltering",
                          "EBU standard prefiltering simulating human loudness perception",
                          fSource->fMeasure.GetPrefiltering());
}

bool MViewCrest::OnContextMenuCommand(MMenu*, int32_t id)
{
    if (!fSource)
        return false;
    if (id == kCommandPrefiltering) {
        fSource->fMeasure.SetPrefiltering(!fSource->fMeasure.GetPrefiltering());
        return true;
    }
    // Any id from kCommandWindow1ms to kCommandWindow1ms + 9 is accepted; ids above the four menu
    // items give 10 s and more, which SetRMSLength clamps to 1 s.
    if (id >= kCommandWindow1ms && id <= kCommandWindow1ms + 9) {
        fSource->fMeasure.SetRMSLength(std::pow(10.0, id - kCommandWindow1ms) * 0.001);
        // The windows are resized under the processing lock, between blocks.
        MSynchronizerGuard guard(fMeter && fMeter->fContainer ? fMeter->fContainer->GetProcessingLock() : nullptr);
        // SetRMSLength only takes effect at the next Init, so the source is re-initialised with
        // its own channel count and rate to resize the windows.
        fSource->Init(fSource->GetChannelCount(), fSource->GetSampleRate());
        return true;
    }
    return false;
}

}  // namespace MMeters
