// The render road and the gesture countdown: these run on the host's
// render thread. Nothing here allocates while the queues stay within their
// reserved room.
#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "formats/au/MAudioPluginAUAdapter.h"
#include "formats/instance/MFormatMIDI.h"
#include "formats/instance/MFormatTransport.h"
#include "plugin/MAudioPlugin.h"

namespace {

bool IsNonInterleavedPCM(const AudioStreamBasicDescription& format)
{
    return format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
}

void FillTable(float** table, const std::vector<AUIOElement*>& elements)
{
    std::fill(table, table + MAudioPlugin::kChannelSlots, nullptr);
    const size_t buses = std::min<size_t>(elements.size(), MAudioPlugin::kMaxBuses);
    for (size_t b = 0; b < buses; ++b) {
        if (elements[b] == nullptr)
            continue;
        const UInt32 channels = std::min<UInt32>(elements[b]->NumberChannels(), MAudioPlugin::kSlotsPerBus);
        for (UInt32 c = 0; c < channels; ++c)
            table[MAudioPlugin::kSlotsPerBus * b + c] = elements[b]->GetChannelData(c);
    }
}

}  // namespace

OSStatus MAudioPluginAUAdapter::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames)
{
    if (fPlugin == nullptr)
        return -10867;
    CountDownGestures(frames);
    const size_t inputCount = static_cast<size_t>(fPlugin->GetInputBusCount());
    const size_t outputCount = static_cast<size_t>(fPlugin->GetOutputBusCount());
    if (inputCount > 0 && !GetInput(0)->IsActive())
        return kAudioUnitErr_NoConnection;
    if (fInputElements.size() != inputCount || fOutputElements.size() != outputCount || outputCount == 0)
        return kAudioUnitErr_NoConnection;

    for (size_t i = 0; i < inputCount; ++i) {
        const OSStatus status = fInputElements[i]->PullInput(flags, time, frames);
        if (status != noErr && i == 0)
            return status;
        fInputsInUse[i] = status == noErr ? fInputElements[i] : fInputElements[0];
    }
    if (fInPlaceProcessing && inputCount > 0) {
        for (size_t o = 0; o < outputCount; ++o)
            if (fOutputElements[o]->WillAllocateBuffer())
                fOutputElements[o]->SetBufferList(fInputsInUse[o % inputCount]->GetBufferList());
    }

    // A bypassed unit still goes through the plug-in object, whose bypass
    // delays the pass-through by the latency it reported: a bypassed track
    // stays aligned with the others.
    for (AUIOElement* element : fInputsInUse)
        if (!IsNonInterleavedPCM(element->GetStreamFormat()))
            return kAudioUnitErr_FormatNotSupported;
    for (AUIOElement* element : fOutputElements) {
        if (!IsNonInterleavedPCM(element->GetStreamFormat()))
            return kAudioUnitErr_FormatNotSupported;
        element->PrepareBuffer(frames);
    }
    FillTable(fInputTable, fInputsInUse);
    FillTable(fOutputTable, fOutputElements);
    ReadTransport();

    {
        MLockGuard lock(fMIDIInputLock);
        fMIDIInputTaken.swap(fMIDIInput);
    }
    // Events that arrive while bypassed are dropped, not kept for later.
    if (fPlugin->fBypass == 0) {
        for (const MIDIEntry& entry : fMIDIInputTaken) {
            const MMIDIEvent event = MakeMIDIEvent(entry.sampleOffset, entry.bytes);
            MEntryPoint("MAudioPluginAUAdapter::Render",
                        [&] { fPlugin->ScheduleMIDIEvent(event.sampleOffset, event); return 0; }, 0);
        }
    }
    fMIDIInputTaken.clear();

    fPlugin->Process(inputCount > 0 ? fInputTable : nullptr, fOutputTable, static_cast<int32_t>(frames), true);
    DeliverMIDIOutput(time);
    flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

void MAudioPluginAUAdapter::ReadTransport()
{
    MAudioPlugin& state = *fPlugin;
    if (!state.fAdvanceMusicalPosition)
        return;
    state.transportUpdated = 1;
    state.transportIdle = 1;
    state.positionJumped = 0;
    state.tempo = 120.0;
    state.musicalPosition = 0.0;

    double beat = 0.0;
    double tempo = 0.0;
    if (CallHostBeatAndTempo(&beat, &tempo) != -1) {
        if (tempo > 0.0)
            state.tempo = tempo;
        state.musicalPosition = beat;
    }

    float numerator = 4.0f;
    UInt32 denominator = 4;
    const bool meterKnown = CallHostMusicalTimeLocation(&numerator, &denominator) != -1;

    bool playing = false;
    bool changed = false;
    double sample = -1.0;
    bool cycling = false;
    double cycleStart = -1.0;
    double cycleEnd = -1.0;
    if (CallHostTransportState(&playing, &changed, &sample, &cycling, &cycleStart, &cycleEnd) != -1) {
        state.playing = playing ? 1 : 0;
        state.playingStateChanged = changed ? 1 : 0;
        if (cycling && cycleEnd - 1e-20 > cycleStart) {
            state.cycleStart = cycleStart;
            state.cycleEnd = cycleEnd;
        } else {
            state.cycleStart = -1.0;
            state.cycleEnd = -1.0;
        }
        if (playing) {
            if (std::fabs(fLastPositionWhilePlaying - state.musicalPosition) > 2.0)
                state.positionJumped = 1;
            fLastPositionWhilePlaying = state.musicalPosition;
        }
        state.hostSamplePosition = sample;
    } else {
        state.playing = 0;
        state.playingStateChanged = 0;
        state.positionJumped = 0;
        state.cycleStart = -1.0;
        state.cycleEnd = -1.0;
        state.musicalPosition = 0.0;
        state.hostSamplePosition = -1.0;
    }

    if (meterKnown)
        SetMeterAndBarStart(state, static_cast<int32_t>(numerator), static_cast<int32_t>(denominator));
    else
        SetMeterAndBarStart(state, 4, 4);
}

// --- Automation --------------------------------------------------------------------

void MAudioPluginAUAdapter::NotifyParameter(AudioUnitEventType type, uint32_t index)
{
    AudioUnitEvent event;
    event.mEventType = type;
    event.mParameter.mAudioUnit = this;
    event.mParameter.mParameterID = index;
    event.mParameter.mScope = kAudioUnitScope_Global;
    event.mParameter.mElement = 0;
    AUEventListenerNotify(nullptr, nullptr, &event);
}

void MAudioPluginAUAdapter::SendAutomation(int32_t index, double)
{
    if (fPlugin == nullptr || index < 0 || index >= fPlugin->GetParameterCount())
        return;
    const uint32_t parameter = static_cast<uint32_t>(index);
    const int32_t countdown = static_cast<int32_t>(fPlugin->fHostSampleRate);
    {
        MLockGuard lock(fGestureLock);
        auto touched = std::find_if(fTouchedParameters.begin(), fTouchedParameters.end(),
                                    [&](const TouchedParameter& entry) { return entry.index == parameter; });
        if (touched != fTouchedParameters.end()) {
            touched->countdown = countdown;
        } else {
            fTouchedParameters.push_back({parameter, countdown});
            NotifyParameter(kAudioUnitEvent_BeginParameterChangeGesture, parameter);
        }
    }
    NotifyParameter(kAudioUnitEvent_ParameterValueChange, parameter);
}

void MAudioPluginAUAdapter::CountDownGestures(UInt32 frames)
{
    MLockGuard lock(fGestureLock);
    auto entry = fTouchedParameters.begin();
    while (entry != fTouchedParameters.end()) {
        entry->countdown -= static_cast<int32_t>(std::min<UInt32>(frames, 0x7fffffff));
        if (entry->countdown <= 0) {
            NotifyParameter(kAudioUnitEvent_EndParameterChangeGesture, entry->index);
            entry = fTouchedParameters.erase(entry);
        } else {
            ++entry;
        }
    }
}

void MAudioPluginAUAdapter::SendAllAutomation()
{
    if (fPlugin == nullptr)
        return;
    ++fPlugin->fSendingAutomation;
    try {
        const int32_t count = fPlugin->GetParameterCount();
        for (int32_t i = 0; i < count; ++i)
            NotifyParameter(kAudioUnitEvent_ParameterValueChange, static_cast<uint32_t>(i));
        MLockGuard lock(fGestureLock);
        for (const TouchedParameter& entry : fTouchedParameters)
            NotifyParameter(kAudioUnitEvent_EndParameterChangeGesture, entry.index);
        fTouchedParameters.clear();
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAUAdapter::SendAllAutomation");
    }
    fPlugin->fSendingAutomation = std::max(0, fPlugin->fSendingAutomation - 1);
}
