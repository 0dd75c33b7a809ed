// The process procedure, the transport and the MIDI exchange: these run on
// the host's audio thread. The channel tables live on the stack.
#include <algorithm>
#include <cstring>

#include "core/MException.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "plugin/MAudioPlugin.h"

namespace {
// An AAX side-chain is one key channel.
constexpr int32_t kSideChainChannels = 1;
// The auxiliary output stems are stereo.
constexpr int32_t kAuxiliaryStemChannels = 2;
}  // namespace

void MAudioPluginAAXAdapter::MAAXProcessCallback(void* const instancesBegin[], const void* instancesEnd)
{
    for (void* const* instance = instancesBegin; instance != instancesEnd; ++instance) {
        // One instance's failure is its own: the others still get their block.
        try {
            auto* context = static_cast<MAAXAlgorithmContext*>(*instance);
            if (context == nullptr || context->privateData == nullptr)
                continue;
            MAudioPluginAAXAdapter* adapter = nullptr;
            std::memcpy(&adapter, context->privateData, sizeof adapter);
            if (adapter != nullptr)
                adapter->Process(*context);
        } catch (const MException&) {
        } catch (...) {
            MReportSystemException("MAudioPluginAAXAdapter::MAAXProcessCallback");
        }
    }
}

// The host's transport interface as the transport record: positions in
// ticks, the loop as the cycle.
void MAudioPluginAAXAdapter::GetPlaybackInfo(int32_t samples)
{
    try {
        AAX_ITransport* transport = Transport();
        if (transport == nullptr) {
            MarkTransport();
            return;
        }
        MHostTransport host;
        int64_t location = -1;
        if (transport->GetCurrentNativeSampleLocation(&location) == AAX_SUCCESS)
            host.samplePosition = static_cast<double>(location);
        double tempo = 0.0;
        transport->GetCurrentTempo(&tempo);
        host.tempo = tempo;
        int64_t ticks = 0;
        transport->GetCurrentTickPosition(&ticks);
        host.musicalPosition = static_cast<double>(ticks) / kTicksPerQuarterNote;
        host.numerator = 4;
        host.denominator = 4;
        transport->GetCurrentMeter(&host.numerator, &host.denominator);
        int64_t loopStart = 0;
        int64_t loopEnd = 0;
        transport->GetCurrentLoopPosition(&host.cycling, &loopStart, &loopEnd);
        host.cycleStart = static_cast<double>(loopStart) / kTicksPerQuarterNote;
        host.cycleEnd = static_cast<double>(loopEnd) / kTicksPerQuarterNote;
        transport->IsTransportPlaying(&host.playing);
        HandTransport(host, samples);
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAAXAdapter::GetPlaybackInfo");
    }
}

void MAudioPluginAAXAdapter::Process(MAAXAlgorithmContext& context)
{
    try {
        const int32_t samples = context.bufferLength != nullptr ? *context.bufferLength : 0;
        GetPlaybackInfo(samples);
        CountDownGestures(samples);
        MBlockSetup setup(*this);
        if (fPlugin->fAcceptsMIDIInput && context.midiInput != nullptr) {
            if (const AAX_CMidiStream* stream = context.midiInput->GetNodeBuffer()) {
                for (uint32_t i = 0; i < stream->mBufferSize; ++i)
                    setup.Event(stream->mBuffer[i].mTimestamp, stream->mBuffer[i].mData);
            }
        }

        float* inputs[MAudioPlugin::kChannelSlots] = {};
        float* outputs[MAudioPlugin::kChannelSlots] = {};
        const int32_t inputChannels = std::min(fInputChannels, MAudioPlugin::kSlotsPerBus);
        const int32_t outputChannels = std::min(fOutputChannels, MAudioPlugin::kSlotsPerBus);
        const int32_t inputBuses = std::min(2, fPlugin->GetInputBusCount());
        if (inputBuses >= 1 && context.inputs != nullptr) {
            for (int32_t c = 0; c < inputChannels; ++c)
                inputs[c] = context.inputs[c];
        }
        // The side-chain carries what the host gives, no more; the plug-in
        // object repairs the rest of the bus.
        if (inputBuses == 2 && context.sideChain != nullptr && context.inputs != nullptr) {
            const int32_t copied = std::min(inputChannels, kSideChainChannels);
            for (int32_t c = 0; c < copied; ++c)
                inputs[MAudioPlugin::kSlotsPerBus + c] = context.inputs[*context.sideChain + c];
        }
        // The host's outputs: the main stem, then the stereo auxiliary stems.
        if (context.outputs != nullptr) {
            for (int32_t c = 0; c < outputChannels; ++c)
                outputs[c] = context.outputs[c];
            const int32_t outputBuses = fPlugin->GetOutputBusCount();
            for (int32_t b = 1; b < outputBuses; ++b)
                for (int32_t c = 0; c < kAuxiliaryStemChannels; ++c)
                    outputs[MAudioPlugin::kSlotsPerBus * b + c] =
                        context.outputs[fOutputChannels + kAuxiliaryStemChannels * (b - 1) + c];
        }
        fPlugin->Process(inputs, outputs, samples, true);

        // Without a MIDI output node the notes have nowhere to go.
        const bool toHost = fPlugin->fProducesMIDIOutput && context.midiOutput != nullptr;
        AAX_CMidiPacket packet;
        while (fMIDIOutput.Pop(packet)) {
            if (toHost)
                context.midiOutput->PostMIDIPacket(&packet);
        }
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAAXAdapter::Process");
    }
}
