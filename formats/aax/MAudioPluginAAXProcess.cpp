// The process procedure, the transport and the MIDI exchange: these run on
// the host's audio thread. The channel tables live on the stack.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MException.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "formats/instance/MFormatMIDI.h"
#include "formats/instance/MFormatTransport.h"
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

void MAudioPluginAAXAdapter::GetPlaybackInfo()
{
    MAudioPlugin& state = *fPlugin;
    try {
        state.transportUpdated = 1;
        state.transportIdle = 1;
        AAX_ITransport* transport = Transport();
        if (!state.fAdvanceMusicalPosition || transport == nullptr)
            return;
        state.positionJumped = 0;
        int64_t location = -1;
        state.hostSamplePosition =
            transport->GetCurrentNativeSampleLocation(&location) != AAX_SUCCESS ? -1.0 : static_cast<double>(location);
        double tempo = 0.0;
        transport->GetCurrentTempo(&tempo);
        // A host without a tempo must not leave the effect dividing by 0.
        state.tempo = tempo > 0.0 ? tempo : 120.0;
        int64_t ticks = 0;
        transport->GetCurrentTickPosition(&ticks);
        state.musicalPosition = static_cast<double>(ticks) / kTicksPerQuarterNote;
        int32_t numerator = 4;
        int32_t denominator = 4;
        transport->GetCurrentMeter(&numerator, &denominator);
        SetMeterAndBarStart(state, numerator, denominator);
        bool looping = false;
        int64_t loopStart = 0;
        int64_t loopEnd = 0;
        transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);
        state.cycleStart = looping ? static_cast<double>(loopStart) / kTicksPerQuarterNote : -1.0;
        state.cycleEnd = looping ? static_cast<double>(loopEnd) / kTicksPerQuarterNote : -1.0;
        const uint8_t wasPlaying = state.playing;
        bool playing = false;
        transport->IsTransportPlaying(&playing);
        state.playing = playing ? 1 : 0;
        if (playing && std::fabs(fPreviousMusicalPosition - state.musicalPosition) > 2.0)
            state.positionJumped = 1;
        fPreviousMusicalPosition = state.musicalPosition;
        state.playingStateChanged = state.playing != wasPlaying ? 1 : 0;
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAAXAdapter::GetPlaybackInfo");
    }
}

void MAudioPluginAAXAdapter::Process(MAAXAlgorithmContext& context)
{
    try {
        const int32_t samples = context.bufferLength != nullptr ? *context.bufferLength : 0;
        GetPlaybackInfo();
        FinishAutomation(samples);
        if (fPlugin->fAcceptsMIDIInput && context.midiInput != nullptr) {
            if (const AAX_CMidiStream* stream = context.midiInput->GetNodeBuffer()) {
                for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
                    const AAX_CMidiPacket& packet = stream->mBuffer[i];
                    const MMIDIEvent event = MakeMIDIEvent(packet.mTimestamp, packet.mData);
                    fPlugin->ScheduleMIDIEvent(event.sampleOffset, event);
                }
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

        if (fPlugin->fProducesMIDIOutput && context.midiOutput != nullptr) {
            MLockGuard lock(fMIDIOutputLock);
            for (AAX_CMidiPacket& packet : fMIDIOutput)
                context.midiOutput->PostMIDIPacket(&packet);
            fMIDIOutput.clear();
        }
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAAXAdapter::Process");
    }
}
