/*
 * Provides the base audio-unit behaviour that a music-device adapter builds on: bus buffers,
 * lifecycle wrappers, two read-only properties and forwarding to host callbacks. AUBase owns its
 * input and output AUIOElement buses. The host drives DoInitialize, DoRender and DoCleanup, which
 * call the subclass's Initialize, Render and Cleanup and keep the initialized flag between them.
 * During a render an input element pulls samples from the host's source into buffers it sizes
 * itself, while an output element allocates its own per-channel float buffers or uses a list set
 * from outside. Parameter events go through AUEventListenerNotify to one hook shared by the whole
 * process.
 */
#include "platform/audiounit/AUBase.h"

namespace {
AUEventHook& EventHook()
{
    // A function-local static is built on first use by either the notify or the set function, and
    // every caller then shares it.
    static AUEventHook hook;
    return hook;
}
}  // namespace

// Starts from the struct's member defaults and overrides only rate and width, so
// MakeCommonFloatFormat(48000.0, 1) yields 48 kHz mono float that IsCommonFloatFormat accepts.
AudioStreamBasicDescription MakeCommonFloatFormat(double sampleRate, UInt32 channels)
{
    AudioStreamBasicDescription format;
    format.mSampleRate = sampleRate;
    format.mChannelsPerFrame = channels;
    return format;
}

bool IsCommonFloatFormat(const AudioStreamBasicDescription& format)
{
    // Sample rate, channel count and the packed flag are not checked, so a default-constructed
    // description passes.
    return format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & kAudioFormatFlagIsFloat) != 0 &&
           (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0 && format.mBitsPerChannel == 32;
}

// Listener and sender are ignored, and a null event or an empty hook is dropped; the result is
// noErr in every case.
OSStatus AUEventListenerNotify(void*, void*, const AudioUnitEvent* event)
{
    if (event != nullptr && EventHook())
        EventHook()(*event);
    return noErr;
}

void SetAUEventHook(AUEventHook hook)
{
    EventHook() = std::move(hook);
}

// --- AUIOElement --------------------------------------------------------------

void AUIOElement::Allocate(UInt32 frames)
{
    // Caps the buffer count at the list capacity, so a 10-channel format gets 8 buffers and
    // channels 8 and 9 have no storage.
    const UInt32 channels = std::min(NumberChannels(), kAudioBufferListCapacity);
    fStorage.resize(channels);
    fOwn.mNumberBuffers = channels;
    for (UInt32 c = 0; c < channels; ++c) {
        // Storage only grows: Allocate(512) then Allocate(256) leaves 512 floats per channel.
        if (fStorage[c].size() < frames)
            fStorage[c].resize(frames);
        fOwn.mBuffers[c].mNumberChannels = 1;
        // Reflects the requested frames, not the capacity: 256 frames gives 1024 bytes even over a
        // 512-float vector.
        fOwn.mBuffers[c].mDataByteSize = frames * sizeof(float);
        // Re-pointed on every call because a resize may have moved the vector's data.
        fOwn.mBuffers[c].mData = fStorage[c].data();
    }
}

OSStatus AUIOElement::PullInput(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 frames)
{
    if (!fSource)
        return kAudioUnitErr_NoConnection;
    // Sizes the element's own list before the source fills it, so mNumberBuffers follows the
    // current channel count.
    Allocate(frames);
    return fSource(fOwn, frames);
}

void AUIOElement::PrepareBuffer(UInt32 frames)
{
    if (fExternal == nullptr)
        Allocate(frames);
}

float* AUIOElement::GetChannelData(UInt32 channel)
{
    AudioBufferList& list = GetBufferList();
    // Before any allocation the own list has zero buffers, so every channel yields null.
    return channel < list.mNumberBuffers ? static_cast<float*>(list.mBuffers[channel].mData) : nullptr;
}

// --- AUBase -------------------------------------------------------------------

AUBase::AUBase(UInt32 inputs, UInt32 outputs)
{
    CreateElements(inputs, outputs);
}

AUBase::~AUBase() = default;

OSStatus AUBase::DoInitialize()
{
    // A repeated call returns noErr without running Initialize again.
    if (fInitialized)
        return noErr;
    const OSStatus status = Initialize();
    // A failed Initialize leaves the unit uninitialized, so the next call retries it.
    fInitialized = status == noErr;
    return status;
}

void AUBase::DoCleanup()
{
    if (fInitialized)
        Cleanup();
    // Cleanup runs only after a successful initialize; the flag is cleared either way.
    fInitialized = false;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& time, UInt32 frames)
{
    return Render(flags, time, frames);
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription& format)
{
    // Any scope other than input, including global, resolves to an output element.
    AUIOElement* target = scope == kAudioUnitScope_Input ? GetInput(element) : GetOutput(element);
    if (target == nullptr)
        return kAudioUnitErr_InvalidElement;
    // The element lookup comes first, so an out-of-range element reports an invalid element before
    // writability is checked.
    if (!StreamFormatWritable(scope, element))
        return kAudioUnitErr_PropertyNotWritable;
    target->SetStreamFormat(format);
    return noErr;
}

void AUBase::SetComponentDescription(const ComponentDescription& description, OSStatus error)
{
    fDescription = description;
    fDescriptionError = error;
}

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, UInt32& size,
                                 bool& writable)
{
    // Scope and element are ignored; both properties are one read-only double.
    if (id == kAudioUnitProperty_Latency || id == kAudioUnitProperty_TailTime) {
        size = sizeof(double);
        writable = false;
        return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, void* data)
{
    if (id == kAudioUnitProperty_Latency) {
        *static_cast<double*>(data) = GetLatency();
        return noErr;
    }
    if (id == kAudioUnitProperty_TailTime) {
        *static_cast<double*>(data) = SupportsTail() ? GetTailTime() : 0.0;
        return noErr;
    }
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SaveState(CFPropertyListRef* state)
{
    *state = CFDictionaryCreateMutable();
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef)
{
    return noErr;
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** configurations)
{
    if (configurations != nullptr)
        *configurations = nullptr;
    return 0;
}

void AUBase::CreateElements(UInt32 inputs, UInt32 outputs)
{
    // Clearing first makes a second call replace every bus and destroy elements that earlier
    // GetInput or GetOutput pointers refer to.
    fInputs.clear();
    fOutputs.clear();
    for (UInt32 i = 0; i < inputs; ++i)
        fInputs.push_back(std::make_unique<AUIOElement>());
    for (UInt32 i = 0; i < outputs; ++i)
        fOutputs.push_back(std::make_unique<AUIOElement>());
}

UInt32 AUBase::GetNumberOfElements(AudioUnitScope scope) const
{
    if (scope == kAudioUnitScope_Input)
        return static_cast<UInt32>(fInputs.size());
    if (scope == kAudioUnitScope_Output)
        return static_cast<UInt32>(fOutputs.size());
    // Global and any other scope count as one element.
    return 1;
}

AUIOElement* AUBase::GetInput(UInt32 index)
{
    return index < fInputs.size() ? fInputs[index].get() : nullptr;
}

AUIOElement* AUBase::GetOutput(UInt32 index)
{
    return index < fOutputs.size() ? fOutputs[index].get() : nullptr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    if (fPropertyListener)
        fPropertyListener(id, scope, element);
}

OSStatus AUBase::CallHostBeatAndTempo(double* beat, double* tempo)
{
    return fHostCallbacks.beatAndTempo ? fHostCallbacks.beatAndTempo(beat, tempo) : -1;
}

OSStatus AUBase::CallHostMusicalTimeLocation(float* numerator, UInt32* denominator)
{
    return fHostCallbacks.musicalTimeLocation ? fHostCallbacks.musicalTimeLocation(numerator, denominator) : -1;
}

OSStatus AUBase::CallHostTransportState(bool* playing, bool* changed, double* sampleInTimeline, bool* cycling,
                                        double* cycleStart, double* cycleEnd)
{
    if (!fHostCallbacks.transportState)
        return -1;
    return fHostCallbacks.transportState(playing, changed, sampleInTimeline, cycling, cycleStart, cycleEnd);
}

OSStatus AUBase::GetComponentInfo(ComponentDescription* description) const
{
    // On a stored error the description is left untouched, so the caller must check the status
    // first.
    if (fDescriptionError != noErr)
        return fDescriptionError;
    *description = fDescription;
    return noErr;
}
