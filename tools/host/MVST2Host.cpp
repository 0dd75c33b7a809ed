/*
 * Hosts VST 2 effects for offline work. MVST2Library opens a shared library with dlopen and looks
 * up its entry points. MVST2Instance calls that entry with HostCallback, sets the effect up
 * through its dispatcher and runs blocks in place through processReplacing. MVST2Transport holds
 * the time info the effect can ask for through the callback. The callback finds its instance
 * through the effect record's resvd1 field, or through a thread-local pointer while the entry is
 * still running. An instance keeps a reference to its transport, so the transport must outlive it,
 * and the caller advances the transport after each block.
 */
#include "tools/host/MVST2Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MException.h"
#include "tools/host/MToolFailure.h"
#include "tools/wav/MWaveFile.h"

using namespace Vst2;

namespace {

// Sent as the index of the vendor-specific request in GetEffectObject.
constexpr VstInt32 kUniqueID = FourCharacters('K', 's', 't', 'n');

// The instance being created: its effect record does not carry our pointer
// until the entry returns, but the effect already asks the host things.
thread_local MVST2Instance* tConstructing = nullptr;

// Answers only the requests the tools need; every other opcode gets 0.
VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    // resvd1 is set only after the entry returns (see the instance constructor), so calls made
    // from inside the entry fall back to tConstructing; outside construction, a call with no
    // effect gets null.
    MVST2Instance* instance = effect != nullptr && effect->resvd1 != 0
                                  ? reinterpret_cast<MVST2Instance*>(effect->resvd1)
                                  : tConstructing;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    // Copies the name into the buffer the effect supplies.
    case audioMasterGetProductString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), "kestrune-align");
        return 1;
    case audioMasterGetTime:
        // The record lives inside the transport, so the returned address stays valid between
        // calls; 0 when no instance is known.
        return instance != nullptr ? reinterpret_cast<VstIntPtr>(instance->fTransport.GetTimeInfo()) : 0;
    case audioMasterIOChanged:
        // Only counted: the host never resizes its buffers, and callers can read fIOChanges to see
        // that the effect asked.
        if (instance != nullptr)
            ++instance->fIOChanges;
        return 1;
    default:
        return 0;
    }
}

}  // namespace

// --- Transport ---------------------------------------------------------------------

MVST2Transport::MVST2Transport(double sampleRate, double tempo)
{
    fInfo.sampleRate = sampleRate;
    fInfo.tempo = tempo;
    fInfo.timeSigNumerator = 4;
    fInfo.timeSigDenominator = 4;
    // The time signature is fixed at 4/4; the flags report playing and mark position, tempo, bar,
    // signature and nanoseconds as valid.
    fInfo.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid |
                  kVstNanosValid;
    // Fills the derived fields for position 0.
    Update();
}

void MVST2Transport::Rewind()
{
    fInfo.samplePos = 0.0;
    Update();
}

void MVST2Transport::Advance(int32_t frames)
{
    // frames are added to the double position; Update recomputes everything derived from it.
    fInfo.samplePos += frames;
    Update();
}

void MVST2Transport::Update()
{
    // Example at 48000 Hz and 120 bpm: samplePos 72000 is 1.5 s, 1.5e9 ns, ppqPos 1.5 * 120 / 60 =
    // 3, barStartPos floor(3 / 4) * 4 = 0; at 120000 (2.5 s) ppqPos is 5 and the bar starts at 4.
    const double seconds = fInfo.samplePos / fInfo.sampleRate;
    fInfo.nanoSeconds = seconds * 1e9;
    fInfo.ppqPos = seconds * fInfo.tempo / 60.0;
    fInfo.barStartPos = std::floor(fInfo.ppqPos / 4.0) * 4.0;
}

// --- Library -----------------------------------------------------------------------

MVST2Library::MVST2Library(const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than during
    // processing; RTLD_NODELETE keeps the code mapped after dlclose.
    fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (fHandle == nullptr) {
        // dlerror may return null, and the path then serves as the reason.
        const char* reason = dlerror();
        Fail("The plug-in library cannot be loaded: " + std::string(reason ? reason : path));
    }
    fEntry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(fHandle, "VSTPluginMain"));
    // Optional: a null result is kept and handed out by GetInterfaceFunction.
    fInterface = reinterpret_cast<MPluginInterfaceFunction>(dlsym(fHandle, "KestruneAudioEffectPluginInterface"));
    // The handle is closed and cleared before Fail throws, because a destructor does not run for a
    // constructor that throws.
    if (fEntry == nullptr) {
        dlclose(fHandle);
        fHandle = nullptr;
        Fail("The library " + path + " has no VSTPluginMain.");
    }
}

MVST2Library::~MVST2Library()
{
    if (fHandle != nullptr)
        dlclose(fHandle);
}

AEffect* MVST2Library::CreateEffect(audioMasterCallback callback) const
{
    return fEntry(callback);
}

// --- Instance ----------------------------------------------------------------------

MVST2Instance::MVST2Instance(const MVST2Library& library, MVST2Transport& transport, double sampleRate,
                             int32_t blockSize, int32_t channels)
    : fTransport(transport), fChannels(channels)
{
    // tConstructing covers callbacks made during the entry call; being thread_local, it is not
    // seen by a construction on another thread.
    tConstructing = this;
    fEffect = library.CreateEffect(HostCallback);
    tConstructing = nullptr;
    if (fEffect == nullptr || fEffect->magic != kEffectMagic)
        Fail("The plug-in did not create an effect.");
    // From here on the callback finds this instance through resvd1.
    fEffect->resvd1 = reinterpret_cast<VstIntPtr>(this);
    // Channels must fit both the inputs and the outputs: an effect with 2 inputs and 1 output
    // takes only mono tracks.
    const int32_t most = std::min(fEffect->numInputs, fEffect->numOutputs);
    if (channels < 1 || channels > most) {
        // Closed here, and on the arrangement refusal below, since the destructor will not run
        // after the throw.
        Dispatch(effClose);
        Fail("The effect takes at most " + std::to_string(most) + " channels, the track has " +
             std::to_string(channels) + ".");
    }
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    Dispatch(effSetBlockSize, 0, blockSize);
    VstSpeakerArrangement input{};
    VstSpeakerArrangement output{};
    input.numChannels = output.numChannels = channels;
    input.type = output.type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    // Only mono and stereo arrangements are offered; for more channels no request is made. An
    // answer of 0 is taken as refusal.
    if (channels <= 2 && Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output) == 0) {
        Dispatch(effClose);
        Fail("The effect refused a " + std::to_string(channels) + "-channel arrangement.");
    }
    // Turns processing on; the destructor turns it off before closing.
    Dispatch(effMainsChanged, 0, 1);
    // One scratch buffer per effect output, each one block long; this length bounds the frames
    // Process accepts.
    fOutputs.assign(static_cast<size_t>(fEffect->numOutputs), std::vector<float>(static_cast<size_t>(blockSize)));
}

MVST2Instance::~MVST2Instance()
{
    if (fEffect != nullptr) {
        // Processing is switched off before the close, the reverse of the constructor's order.
        Dispatch(effMainsChanged, 0, 0);
        Dispatch(effClose);
    }
}

VstIntPtr MVST2Instance::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    return fEffect->dispatcher(fEffect, opcode, index, value, ptr, opt);
}

std::vector<uint8_t> MVST2Instance::GetChunk() const
{
    void* data = nullptr;
    // The effect hands out a pointer to its own bytes; they are copied into the returned vector
    // before any other call.
    const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        Fail("The effect handed no state.");
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void MVST2Instance::SetChunk(const std::vector<uint8_t>& chunk) const
{
    // The dispatcher takes a non-const pointer while chunk is const, so a copy is passed.
    std::vector<uint8_t> copy(chunk);
    // Only an answer of exactly 1 counts as accepted.
    if (Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()) != 1)
        Fail("The effect refused the state.");
}

void* MVST2Instance::GetEffectObject() const
{
    // The dispatcher's return value is read as the object's address; an answer of 0 becomes null.
    return reinterpret_cast<void*>(Dispatch(effVendorSpecific, kUniqueID));
}

int32_t MVST2Instance::GetTailSamples() const
{
    // 1 is the protocol's "no tail".
    const VstIntPtr tail = Dispatch(effGetTailSize);
    // Examples: 0 and 1 give 0, 4800 gives 4800, and anything above 0x7fffffff is clamped to it.
    return tail > 1 ? static_cast<int32_t>(std::min<VstIntPtr>(tail, 0x7fffffff)) : 0;
}

void MVST2Instance::Process(float* const* channels, int32_t frames)
{
    // A longer call would pass the block size the effect was set up with.
    if (frames < 1 || frames > static_cast<int32_t>(fOutputs[0].size()))
        Fail("A block must hold 1 to " + std::to_string(fOutputs[0].size()) + " frames.");
    float* inputs[kMaxWaveChannels] = {};
    float* outputs[kMaxWaveChannels] = {};
    // At most kMaxWaveChannels effect outputs are wired; the rest of both arrays stay null.
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(fOutputs.size()), kMaxWaveChannels);
    for (int32_t c = 0; c < count; ++c) {
        // Channels past the track's repeat its last one, as a host with fewer channels does.
        inputs[c] = channels[std::min(c, fChannels - 1)];
        outputs[c] = fOutputs[static_cast<size_t>(c)].data();
    }
    // The effect writes into the scratch buffers, not into channels, because several inputs can
    // point at one track buffer: a mono track into a stereo effect gives inputs[0] and inputs[1]
    // both as channels[0].
    fEffect->processReplacing(fEffect, inputs, outputs, frames);
    // Only the track's own channels are copied back; extra effect outputs are dropped.
    for (int32_t c = 0; c < fChannels; ++c)
        std::copy_n(outputs[c], frames, channels[c]);
}
