#pragma once
// The product made in this process through the VST 2 or the VST 3 adapter
// and driven as a host's audio thread drives it: a block may bring parameter
// changes, a bypass switch, a program change, a panic and notes. The host's
// own records of a block are made by Prepare, before the block, so that what
// Run allocates is the adapter's and the plug-in's.

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/MEvent.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "platform/vst2/Vst2ABI.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneProduct.h"
#include "tests/formats/vst3/Vst3TestHost.h"

namespace audiothread_test {

enum class HostFormat { VST2, VST3 };

inline const char* FormatName(HostFormat format)
{
    return format == HostFormat::VST2 ? "VST2" : "VST3";
}

constexpr int32_t kBlockSamples = 256;
constexpr int32_t kMaxNotes = 64;

// What the host sends with one block.
struct BlockInput {
    struct Change {
        int32_t index;
        double value;
    };
    std::vector<Change> changes;
    int32_t bypass = -1;  // 0 or 1; -1 leaves it
    int32_t program = -1; // a MIDI program change; -1 none
    bool panic = false;   // all notes off (controller 123)
    int32_t notes = 0;    // note-ons and note-offs, alternating
};

// The block of the given number (0 the first) in a run that switches the
// bypass now and then, changes the program every block, sends a panic every
// eighth block and grows its notes from 1 to kMaxNotes over `blocks` blocks.
inline BlockInput MakeBlock(int32_t number, int32_t blocks, int32_t parameters)
{
    BlockInput input;
    const int32_t changed = std::min(parameters, int32_t(4));
    for (int32_t i = 0; i < changed; ++i)
        input.changes.push_back({i, double((number * 7 + i * 13) % 101) / 100.0});
    if (number % 5 == 0)
        input.bypass = (number / 5) % 2;
    input.program = number % 8;
    input.panic = number % 8 == 7;
    input.notes = std::min(kMaxNotes, 1 + int32_t(int64_t(number) * kMaxNotes / std::max(blocks, int32_t(1))));
    return input;
}

inline Vst2::VstIntPtr AudioThreadHostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32,
                                               Vst2::VstIntPtr, void* ptr, float)
{
    switch (opcode) {
    case Vst2::audioMasterVersion:
        return 2400;
    case Vst2::audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Audio thread host");
        return 1;
    default:
        return 0;
    }
}

class AudioThreadHost {
public:
    explicit AudioThreadHost(HostFormat format) : fFormat(format), fInput(2, std::vector<float>(kBlockSamples)),
                                                  fOutput(2, std::vector<float>(kBlockSamples))
    {
        InstallKestrune();
        for (int32_t c = 0; c < 2; ++c) {
            for (int32_t i = 0; i < kBlockSamples; ++i)
                fInput[size_t(c)][size_t(i)] = 0.25f * float((i * (c + 3)) % 17) / 17.0f;
            fInputs[c] = fInput[size_t(c)].data();
            fOutputs[c] = fOutput[size_t(c)].data();
        }
        fVst2Events.resize(sizeof(Vst2::VstEvents) + sizeof(Vst2::VstEvent*) * (kMaxNotes + 4));
        fVst2Midi.resize(kMaxNotes + 4);
        fVst3Events.events.reserve(kMaxNotes + 4);
        if (format == HostFormat::VST2) {
            fVst2 = new Vst2::MAudioPluginVSTAdapter(&AudioThreadHostCallback, MPluginInstance::Create());
            Dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
            Dispatch(Vst2::effSetBlockSize, 0, kBlockSamples);
            Dispatch(Vst2::effOpen);
            Dispatch(Vst2::effMainsChanged, 0, 1);
            fPlugin = fVst2->GetPlugin();
        } else {
            fObject = MCreateVST3Instance();
            if (fObject == nullptr)
                return;
            fVst3 = static_cast<MAudioPluginVST3Adapter*>(static_cast<Vst3::IAudioProcessor*>(fObject));
            fVst3->initialize(&fHostApplication);
            Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, kBlockSamples, 48000.0};
            fVst3->setupProcessing(setup);
            fVst3->setActive(1);
            fPlugin = fVst3->GetPlugin();
        }
    }
    ~AudioThreadHost()
    {
        if (fVst2 != nullptr) {
            Dispatch(Vst2::effMainsChanged, 0, 0);
            Dispatch(Vst2::effClose); // deletes the adapter
        }
        if (fVst3 != nullptr) {
            fVst3->setActive(0);
            fVst3->terminate();
            fObject->release();
        }
    }
    AudioThreadHost(const AudioThreadHost&) = delete;
    AudioThreadHost& operator=(const AudioThreadHost&) = delete;

    MAudioPlugin* Plugin() const noexcept { return fPlugin; }
    HostFormat Format() const noexcept { return fFormat; }

    // The host's records of the next block.
    void Prepare(const BlockInput& input)
    {
        fPrepared = input;
        fMidi.clear();
        if (input.program >= 0)
            fMidi.push_back({0xC0, uint8_t(input.program), 0});
        if (input.panic)
            fMidi.push_back({0xB0, 123, 0});
        for (int32_t n = 0; n < input.notes; ++n)
            fMidi.push_back({uint8_t(n % 2 == 0 ? 0x90 : 0x80), uint8_t(36 + (n / 2) % 48), uint8_t(n % 2 == 0 ? 100 : 0)});
        if (fFormat == HostFormat::VST2)
            PrepareVst2();
        else
            PrepareVst3();
    }

    // The plug-in's state as the host saves and loads it on its main thread.
    std::string SaveState()
    {
        if (fVst2 != nullptr) {
            void* data = nullptr;
            const Vst2::VstIntPtr size = Dispatch(Vst2::effGetChunk, 0, 0, &data);
            return data != nullptr && size > 0 ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
        }
        Vst3Test::MemoryStream stream;
        if (fVst3 != nullptr)
            static_cast<Vst3::IComponent*>(fVst3)->getState(&stream);
        return stream.bytes;
    }
    void LoadState(const std::string& state)
    {
        if (fVst2 != nullptr) {
            LoadStateBytes(state.data(), int64_t(state.size()));
        } else {
            Vst3Test::MemoryStream stream;
            stream.bytes = state;
            LoadStateStream(stream);
        }
    }
    // A state as a VST 2 host hands it over, where it lies; true when taken.
    bool LoadStateBytes(const void* bytes, int64_t size)
    {
        return fVst2 != nullptr &&
               Dispatch(Vst2::effSetChunk, 0, Vst2::VstIntPtr(size), const_cast<void*>(bytes)) == 1;
    }
    // A state as a VST 3 host hands it over; true when taken.
    bool LoadStateStream(Vst3::IBStream& stream)
    {
        return fVst3 != nullptr && static_cast<Vst3::IComponent*>(fVst3)->setState(&stream) == Vst3::kResultOk;
    }

    // The prepared block through the adapter, as the host's audio thread
    // makes it.
    void Run()
    {
        if (fVst2 != nullptr) {
            Vst2::AEffect* effect = fVst2->getAeffect();
            for (const BlockInput::Change& change : fPrepared.changes)
                effect->setParameter(effect, change.index, float(change.value));
            if (fPrepared.bypass >= 0)
                Dispatch(Vst2::effSetBypass, 0, fPrepared.bypass);
            Dispatch(Vst2::effProcessEvents, 0, 0, fVst2Events.data());
            effect->processReplacing(effect, fInputs, fOutputs, kBlockSamples);
        } else if (fVst3 != nullptr) {
            fVst3->process(fData);
        }
    }

private:
    struct MidiBytes {
        uint8_t status, data1, data2;
    };

    Vst2::VstIntPtr Dispatch(Vst2::VstInt32 opcode, Vst2::VstInt32 index = 0, Vst2::VstIntPtr value = 0,
                             void* ptr = nullptr, float opt = 0.0f)
    {
        Vst2::AEffect* effect = fVst2->getAeffect();
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void PrepareVst2()
    {
        auto* events = reinterpret_cast<Vst2::VstEvents*>(fVst2Events.data());
        std::memset(events, 0, fVst2Events.size());
        events->numEvents = int32_t(fMidi.size());
        // The list runs on past the two slots the struct declares.
        auto** slots = reinterpret_cast<Vst2::VstEvent**>(fVst2Events.data() + offsetof(Vst2::VstEvents, events));
        for (size_t i = 0; i < fMidi.size(); ++i) {
            Vst2::VstMidiEvent& event = fVst2Midi[i];
            event = Vst2::VstMidiEvent{};
            event.type = Vst2::kVstMidiType;
            event.byteSize = sizeof(event);
            event.deltaFrames = int32_t(i * 3) % kBlockSamples;
            event.midiData[0] = char(fMidi[i].status);
            event.midiData[1] = char(fMidi[i].data1);
            event.midiData[2] = char(fMidi[i].data2);
            slots[i] = reinterpret_cast<Vst2::VstEvent*>(&event);
        }
    }

    void PrepareVst3()
    {
        fVst3Changes.queues.clear();
        for (const BlockInput::Change& change : fPrepared.changes)
            fVst3Changes.Add(Vst3::ParamID(change.index), 0, change.value);
        if (fPrepared.bypass >= 0)
            fVst3Changes.Add(MAudioPluginVST3Adapter::kBypassID, 0, fPrepared.bypass);
        fVst3Events.events.clear();
        fVst3Data.resize(fMidi.size() * 3);
        for (size_t i = 0; i < fMidi.size(); ++i) {
            const int32_t offset = int32_t(i * 3) % kBlockSamples;
            const MidiBytes& midi = fMidi[i];
            if (midi.status == 0x90) {
                fVst3Events.AddNoteOn(offset, 0, midi.data1, float(midi.data2) / 127.0f);
            } else if (midi.status == 0x80) {
                fVst3Events.AddNoteOff(offset, 0, midi.data1, 0.0f);
            } else {
                uint8_t* bytes = &fVst3Data[i * 3];
                bytes[0] = midi.status;
                bytes[1] = midi.data1;
                bytes[2] = midi.data2;
                Vst3::Event event = {};
                event.sampleOffset = offset;
                event.type = Vst3::Event::kDataEvent;
                event.data.size = 3;
                event.data.bytes = bytes;
                fVst3Events.events.push_back(event);
            }
        }
        fBus[0].numChannels = 2;
        fBus[0].channelBuffers32 = fInputs;
        fBus[1].numChannels = 2;
        fBus[1].channelBuffers32 = fOutputs;
        fData = Vst3::ProcessData{};
        fData.processMode = Vst3::kRealtime;
        fData.symbolicSampleSize = Vst3::kSample32;
        fData.numSamples = kBlockSamples;
        fData.numInputs = 1;
        fData.numOutputs = 1;
        fData.inputs = &fBus[0];
        fData.outputs = &fBus[1];
        fData.inputParameterChanges = &fVst3Changes;
        fData.inputEvents = &fVst3Events;
    }

    HostFormat fFormat;
    MAudioPlugin* fPlugin = nullptr;
    std::vector<std::vector<float>> fInput;
    std::vector<std::vector<float>> fOutput;
    float* fInputs[2] = {};
    float* fOutputs[2] = {};
    BlockInput fPrepared;
    std::vector<MidiBytes> fMidi;

    Vst2::MAudioPluginVSTAdapter* fVst2 = nullptr;
    std::vector<char> fVst2Events;
    std::vector<Vst2::VstMidiEvent> fVst2Midi;

    Vst3Test::HostApplication fHostApplication;
    Vst3::FUnknown* fObject = nullptr;
    MAudioPluginVST3Adapter* fVst3 = nullptr;
    Vst3Test::ParameterChanges fVst3Changes;
    Vst3Test::EventList fVst3Events;
    std::vector<uint8_t> fVst3Data;
    Vst3::AudioBusBuffers fBus[2] = {};
    Vst3::ProcessData fData{};
};

// Program changes as the plug-in's main thread hears them.
struct ProgramWatcher : MEventTarget {
    std::vector<int32_t> programs;
    void OnProgram(MOnItemParams<int32_t>* params) { programs.push_back(params->item); }
};

}  // namespace audiothread_test
