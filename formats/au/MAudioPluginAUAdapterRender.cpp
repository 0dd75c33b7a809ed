// The render road: it runs on the host's render thread. Nothing here
// allocates while the queues stay within their reserved room.
#include <algorithm>
#include <climits>

#include "formats/au/MAudioPluginAUAdapter.h"
#include "plugin/MAudioPlugin.h"

namespace {

// Only linear PCM with one buffer per channel passes, since the tables FillTable builds hold one
// float pointer per channel.
bool IsNonInterleavedPCM(const AudioStreamBasicDescription& format)
{
    return format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
}

// Every slot is cleared first, so slots for missing buses or channels stay null. Channel c of bus
// b goes to slot kSlotsPerBus*b+c; for example, bus 1's first channel lands at kSlotsPerBus. Buses
// past kMaxBuses and channels past kSlotsPerBus are left out.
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
        return kAudioUnitErr_Uninitialized;
    // Gesture time is counted even for a block that fails below. The frame count is clamped so it
    // fits the signed count.
    CountDownGestures(static_cast<int32_t>(std::min<UInt32>(frames, INT_MAX)));
    const size_t inputCount = static_cast<size_t>(fPlugin->GetInputBusCount());
    const size_t outputCount = static_cast<size_t>(fPlugin->GetOutputBusCount());
    // The first input must be connected. The other inputs may fail to pull (see below).
    if (inputCount > 0 && !GetInput(0)->IsActive())
        return kAudioUnitErr_NoConnection;
    // The element lists must match the plug-in's bus counts, and at least one output is required.
    if (fInputElements.size() != inputCount || fOutputElements.size() != outputCount || outputCount == 0)
        return kAudioUnitErr_NoConnection;

    for (size_t i = 0; i < inputCount; ++i) {
        const OSStatus status = fInputElements[i]->PullInput(flags, time, frames);
        if (status != noErr && i == 0)
            return status;
        // An input whose pull failed borrows the first input's buffers, so every entry of
        // fInputsInUse has data.
        fInputsInUse[i] = status == noErr ? fInputElements[i] : fInputElements[0];
    }
    // Outputs that would allocate their own buffer reuse input o modulo inputCount instead. For
    // example, with three outputs over two inputs, output 2 uses input 0.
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
        // The buffers are prepared before FillTable reads their channel pointers.
        element->PrepareBuffer(frames);
    }
    FillTable(fInputTable, fInputsInUse);
    FillTable(fOutputTable, fOutputElements);
    ReadTransport(frames);

    // The set-up hold is tried once. When it is held, kept changes and events play first;
    // otherwise the events below are kept for a later block.
    MBlockSetup setup(*this);
    // Events that arrive while bypassed are dropped, not kept for later.
    MIDIEntry entry;
    // The queue is drained every block, even while bypassed, so it cannot fill up.
    while (fMIDIInput.Pop(entry)) {
        if (fPlugin->fBypass == 0)
            setup.Event(entry.sampleOffset, entry.bytes);
    }

    // A null input table is passed when the plug-in has no input buses.
    fPlugin->Process(inputCount > 0 ? fInputTable : nullptr, fOutputTable, static_cast<int32_t>(frames), true);
    DeliverMIDIOutput(time);
    // The output is always reported as not silent.
    flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

// The host's callbacks as the transport record. Without the transport-state
// callback the block is stopped at position 0; the bar start is the one the
// position lies in.
void MAudioPluginAUAdapter::ReadTransport(UInt32 frames)
{
    MHostTransport host;
    host.musicalPosition = 0.0;
    double beat = 0.0;
    double tempo = 0.0;
    // A result of -1 means the host gave no answer. The tempo then keeps its record default and
    // the position stays 0.
    if (CallHostBeatAndTempo(&beat, &tempo) != -1) {
        host.tempo = tempo;
        host.musicalPosition = beat;
    }
    float numerator = 4.0f;
    UInt32 denominator = 4;
    if (CallHostMusicalTimeLocation(&numerator, &denominator) != -1) {
        host.numerator = static_cast<int32_t>(numerator);
        // The denominator is clamped before the conversion to a signed value.
        host.denominator = static_cast<int32_t>(std::min<UInt32>(denominator, INT_MAX));
    }
    bool playing = false;
    bool changed = false;
    double sample = -1.0;
    bool cycling = false;
    // The cycle bounds are written straight into the record.
    if (CallHostTransportState(&playing, &changed, &sample, &cycling, &host.cycleStart, &host.cycleEnd) != -1) {
        host.playing = playing;
        host.playingStateChanged = changed;
        host.cycling = cycling;
        host.samplePosition = sample;
    } else {
        // Without transport state, the position goes back to 0 even when the beat callback
        // supplied one.
        host.playingStateChanged = false;
        host.musicalPosition = 0.0;
    }
    HandTransport(host, static_cast<int32_t>(std::min<UInt32>(frames, INT_MAX)));
}

// --- Automation --------------------------------------------------------------------

void MAudioPluginAUAdapter::NotifyParameter(AudioUnitEventType type, uint32_t index)
{
    // The parameter ID is the plug-in's parameter index, in global scope on element 0.
    AudioUnitEvent event;
    event.mEventType = type;
    event.mParameter.mAudioUnit = this;
    event.mParameter.mParameterID = index;
    event.mParameter.mScope = kAudioUnitScope_Global;
    event.mParameter.mElement = 0;
    // No sending listener or object is given, so no listener is left out of the notification.
    AUEventListenerNotify(nullptr, nullptr, &event);
}

// The listeners read the value from the unit.
void MAudioPluginAUAdapter::SendValue(int32_t index, double)
{
    // The value argument is unused.
    NotifyParameter(kAudioUnitEvent_ParameterValueChange, static_cast<uint32_t>(index));
}

void MAudioPluginAUAdapter::BeginGesture(int32_t index)
{
    NotifyParameter(kAudioUnitEvent_BeginParameterChangeGesture, static_cast<uint32_t>(index));
}

void MAudioPluginAUAdapter::EndGesture(int32_t index)
{
    NotifyParameter(kAudioUnitEvent_EndParameterChangeGesture, static_cast<uint32_t>(index));
}
