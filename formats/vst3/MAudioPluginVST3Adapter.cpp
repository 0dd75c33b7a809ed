// The component and processing side of the VST3 adapter. process() and the
// helpers it calls run on the host's audio thread: they never allocate and
// only try the set-up lock.
#include "formats/vst3/MAudioPluginVST3Adapter.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioPlugin.h"

using namespace Vst3;

namespace {

// Rounds to the nearest integer with a fraction of one half going up.
int32_t RoundHalfUp(double value)
{
    return int32_t(std::floor(value + 0.5));
}

// Host offsets outside the block come to its first or last sample, so a
// note is neither lost nor kept for a block that may never come.
int32_t InsideBlock(int32_t offset, int32_t samples) noexcept
{
    return samples > 0 ? std::clamp(offset, int32_t(0), samples - 1) : 0;
}

// A normalised value or velocity from the host, kept to 0..1 before it
// becomes an integer (NaN counts as 0).
double Unit(double value) noexcept
{
    return value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
}

MString Text(const char16_t* text)
{
    return MString(text);
}

// The bytes from the host's stream's position to its end where it can tell
// them (it seeks), else -1; the stream is put back where it was.
int64_t RemainingBytes(IBStream& stream)
{
    int64_t position = 0;
    int64_t end = 0;
    if (stream.tell(&position) != kResultOk || stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
        return -1;
    if (stream.seek(position, IBStream::kIBSeekSet, nullptr) != kResultOk)
        MThrowUntranslated("The host's state stream does not seek back.");
    return std::max(end - position, int64_t(0));
}

}  // namespace

MAudioPluginVST3Adapter::MAudioPluginVST3Adapter(MPluginInstance instance) : MFormatAdapter(std::move(instance))
{
}

MAudioPluginVST3Adapter::~MAudioPluginVST3Adapter()
{
    if (fView != nullptr)
        fView->fAdapter = nullptr;
    ReleasePlugin("MAudioPluginVST3Adapter::~MAudioPluginVST3Adapter");
}

// --- FUnknown ----------------------------------------------------------------------

tresult MAudioPluginVST3Adapter::queryInterface(const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    void* found = nullptr;
    if (IComponent::iid.Matches(iid))
        found = static_cast<IComponent*>(this);
    else if (IAudioProcessor::iid.Matches(iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (IMidiMapping::iid.Matches(iid))
        found = static_cast<IMidiMapping*>(this);
    else if (IConnectionPoint::iid.Matches(iid)) {
        *object = nullptr;
        return kNoInterface;
    }
    if (found == nullptr)
        return EditControllerEx1::queryInterface(iid, object);
    *object = found;
    addRef();
    return kResultOk;
}

uint32_t MAudioPluginVST3Adapter::addRef()
{
    return EditControllerEx1::addRef();
}

uint32_t MAudioPluginVST3Adapter::release()
{
    return EditControllerEx1::release();
}

// --- Initialise ----------------------------------------------------------------------

tresult MAudioPluginVST3Adapter::initialize(FUnknown* context)
{
    const tresult result = EditControllerEx1::initialize(context);
    if (result == kResultFalse)
        return kResultOk; // the second role's call
    if (result != kResultOk)
        return result;
    MEntryPoint("MAudioPluginVST3Adapter::initialize", [&] {
        IHostApplication* host = nullptr;
        if (context != nullptr && context->queryInterface(IHostApplication::iid.Data(), (void**)&host) == kResultOk &&
            host != nullptr) {
            String128 name = {};
            if (host->getName(name) == kResultOk) {
                name[127] = 0;
                fPlugin->fHostName = Text(name);
            }
            host->release();
        }
        LinkPlugin("VST3");
        fResizing = 0;
        fActivating = 0;
        RestartTransport();
        fInputArrangement = SpeakerArr::kStereo;
        fOutputArrangement = SpeakerArr::kStereo;
        fPlugin->SetChannels(2, 2);
        BuildAudioBuses();
        fEventInputs.clear();
        fEventOutputs.clear();
        if (fPlugin->fAcceptsMIDIInput)
            fEventInputs.push_back(Bus{u"Midi In", kMain, BusInfo::kDefaultActive, 0, 16, true});
        if (fPlugin->fProducesMIDIOutput)
            fEventOutputs.push_back(Bus{u"Midi Out", kMain, BusInfo::kDefaultActive, 0, 16, true});
        BuildParameters();
        ForgetKept();
        ReserveKeptChanges(size_t(parameters.GetCount()));
        fPlugin->SetSampleRate(44100.0);
        fPlugin->InitProcessing();
    });
    return kResultOk;
}

tresult MAudioPluginVST3Adapter::terminate()
{
    return EditControllerEx1::terminate();
}

void MAudioPluginVST3Adapter::BuildAudioBuses()
{
    fAudioInputs.clear();
    fAudioOutputs.clear();
    const int32_t inputs = fPlugin->GetInputBusCount();
    const int32_t outputs = fPlugin->GetOutputBusCount();
    if (inputs == 1 || inputs == 2)
        fAudioInputs.push_back(Bus{u"Stereo In", kMain, BusInfo::kDefaultActive, fInputArrangement, 0, true});
    if (inputs == 2)
        fAudioInputs.push_back(Bus{u"Sidechain", kAux, 0, fInputArrangement, 0, false});
    if (outputs == 1) {
        fAudioOutputs.push_back(Bus{u"Stereo Out", kMain, BusInfo::kDefaultActive, fOutputArrangement, 0, true});
    } else {
        for (int32_t k = 1; k <= outputs; ++k) {
            std::u16string name = u"Stereo Out ";
            for (char digit : std::to_string(k))
                name += char16_t(digit);
            fAudioOutputs.push_back(Bus{name, kMain, BusInfo::kDefaultActive, fOutputArrangement, 0, true});
        }
    }
}

// --- IComponent ------------------------------------------------------------------------

tresult MAudioPluginVST3Adapter::getControllerClassId(TUID)
{
    return kNotImplemented;
}

tresult MAudioPluginVST3Adapter::setIoMode(int32_t)
{
    return kNotImplemented;
}

tresult MAudioPluginVST3Adapter::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

BusList* MAudioPluginVST3Adapter::GetBusList(int32_t type, int32_t dir) noexcept
{
    if (type == kAudio)
        return dir == kInput ? &fAudioInputs : dir == kOutput ? &fAudioOutputs : nullptr;
    if (type == kEvent)
        return dir == kInput ? &fEventInputs : dir == kOutput ? &fEventOutputs : nullptr;
    return nullptr;
}

int32_t MAudioPluginVST3Adapter::getBusCount(int32_t type, int32_t dir)
{
    const BusList* list = GetBusList(type, dir);
    return list == nullptr ? 0 : int32_t(list->size());
}

tresult MAudioPluginVST3Adapter::getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus)
{
    const BusList* list = GetBusList(type, dir);
    if (list == nullptr || index < 0 || index >= int32_t(list->size()))
        return kResultFalse;
    bus.mediaType = type;
    bus.direction = dir;
    (*list)[size_t(index)].GetInfo(bus, type == kAudio);
    return kResultOk;
}

tresult MAudioPluginVST3Adapter::activateBus(int32_t type, int32_t dir, int32_t index, TBool state)
{
    BusList* list = GetBusList(type, dir);
    if (list == nullptr || index < 0 || index >= int32_t(list->size()))
        return kResultFalse;
    (*list)[size_t(index)].active = state != 0;
    return kResultOk;
}

tresult MAudioPluginVST3Adapter::setActive(TBool state)
{
    fActivating = 1;
    if (state)
        MEntryPoint("MAudioPluginVST3Adapter::setActive", [&] { fPlugin->InitProcessing(); });
    fActivating = 0;
    RestartTransport();
    return kResultOk;
}

// --- State -------------------------------------------------------------------------------

// A failure is answered as one (kResultFalse), so a host knows the state
// was neither written nor read.
tresult MAudioPluginVST3Adapter::getState(IBStream* state)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::getState",
        [&]() -> tresult {
            if (state == nullptr)
                return kResultFalse;
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            const MBuffer chunk = WriteState();
            const int32_t size = chunk.GetSize();
            int32_t written = 0;
            // The host only reads the bytes.
            const tresult result = state->write(const_cast<char*>(chunk.GetBytes()), size, &written);
            if (result == kResultOk && written != size)
                return kResultFalse;
            return result;
        },
        tresult(kResultFalse));
}

tresult MAudioPluginVST3Adapter::setState(IBStream* state)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::setState",
        [&]() -> tresult {
            if (state == nullptr)
                return kResultFalse;
            // No more than a chunk may hold is ever taken: a stream that
            // tells a larger size is refused before a byte is read, any
            // other once it passes the bound.
            const int64_t bound = MXMLItem::kMaximumDocumentBytes;
            const int64_t told = RemainingBytes(*state);
            if (told > bound)
                return kResultFalse;
            MMemoryStream memory;
            if (told > 0)
                memory.SetCapacity(int32_t(told));
            char piece[16384];
            for (;;) {
                int32_t read = 0;
                // A failed read is no end of the data: what came before it
                // may be a state of its own, and must not load.
                if (state->read(piece, int32_t(sizeof(piece)), &read) != kResultOk)
                    return kResultFalse;
                if (read <= 0)
                    break;
                read = std::min(read, int32_t(sizeof(piece)));
                if (memory.GetSize() + read > bound)
                    return kResultFalse;
                memory.Write(piece, read);
            }
            // Read completely before anything changes: unreadable data
            // leaves the plug-in as it was.
            const int32_t size = int32_t(memory.GetSize());
            // The load and the controller's copy in one turn of the GUI
            // lock: our message thread's deferred work changes the same.
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            if (!ReadState(memory.GetBytes(), size))
                return kResultFalse;
            FollowPluginInController();
            return kResultOk;
        },
        tresult(kResultFalse));
}

// --- IAudioProcessor -----------------------------------------------------------------------

// The host's arrangements are taken on both sides or not at all: a side
// with no channels or more than a bus holds is replaced by the nearest offer
// (stereo, or 8 channels), the offer is applied to buses and plug-in alike
// and the answer is kResultFalse, so the host reads back what holds.
tresult MAudioPluginVST3Adapter::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                                    SpeakerArrangement* outputs, int32_t numOuts)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::setBusArrangements",
        [&]() -> tresult {
            if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
                return kResultFalse;
            const int32_t perBus = fPlugin->fChannelsPerBus;
            bool refused = false;
            // A bus without speakers carries nothing the plug-in could
            // process: it is refused like one of too many.
            auto supported = [&](SpeakerArrangement arrangement) {
                const int32_t channels = GetChannelCount(arrangement);
                if (channels > 0 && channels <= perBus)
                    return arrangement;
                refused = true;
                return perBus == 2 ? SpeakerArr::kStereo : SpeakerArr::k80Music;
            };
            fInputArrangement = supported(numIns > 0 ? inputs[0] : fInputArrangement);
            fOutputArrangement = supported(numOuts > 0 ? outputs[0] : fOutputArrangement);
            BuildAudioBuses();
            int32_t in = 0;
            for (size_t i = 0; i < fAudioInputs.size(); ++i) {
                if (int32_t(i) < numIns)
                    fAudioInputs[i].arrangement = supported(inputs[i]);
                in = std::max(in, GetChannelCount(fAudioInputs[i].arrangement));
            }
            int32_t out = 0;
            for (size_t i = 0; i < fAudioOutputs.size(); ++i) {
                if (int32_t(i) < numOuts)
                    fAudioOutputs[i].arrangement = supported(outputs[i]);
                out = std::max(out, GetChannelCount(fAudioOutputs[i].arrangement));
            }
            // Host entries beyond the buses are still checked.
            for (int32_t i = int32_t(fAudioInputs.size()); i < numIns; ++i)
                supported(inputs[i]);
            for (int32_t i = int32_t(fAudioOutputs.size()); i < numOuts; ++i)
                supported(outputs[i]);
            fPlugin->SetChannels(in, out);
            return refused ? kResultFalse : kResultOk;
        },
        tresult(kResultFalse));
}

tresult MAudioPluginVST3Adapter::getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement& arr)
{
    const BusList& list = dir == kOutput ? fAudioOutputs : fAudioInputs;
    if (index < 0 || index >= int32_t(list.size()))
        return kResultFalse;
    arr = list[size_t(index)].arrangement;
    return kResultOk;
}

tresult MAudioPluginVST3Adapter::canProcessSampleSize(int32_t symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

uint32_t MAudioPluginVST3Adapter::getLatencySamples()
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::getLatencySamples",
        [&] { return uint32_t(std::max(fPlugin->GetLatency(), int32_t(0))); }, uint32_t(0));
}

uint32_t MAudioPluginVST3Adapter::getTailSamples()
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::getTailSamples",
        [&] {
            const int32_t tail = fPlugin->GetTailSize();
            return tail < 0 ? uint32_t(kInfiniteTail) : uint32_t(tail);
        },
        uint32_t(0));
}

tresult MAudioPluginVST3Adapter::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultOk)
        return kResultFalse;
    MEntryPoint("MAudioPluginVST3Adapter::setupProcessing", [&] {
        if (setup.sampleRate > 100.0) {
            fPlugin->SetSampleRate(RoundHalfUp(setup.sampleRate));
            fPlugin->SetHostMaximumBlockSize(setup.maxSamplesPerBlock);
            fPlugin->InitProcessing();
        }
    });
    return kResultOk;
}

tresult MAudioPluginVST3Adapter::setProcessing(TBool)
{
    return kNotImplemented;
}

// --- The block (audio thread) ---------------------------------------------------------------

tresult MAudioPluginVST3Adapter::process(ProcessData& data)
{
    MEntryPoint("MAudioPluginVST3Adapter::process", [&] {
        const int32_t samples = data.numSamples;
        if (samples < 0)
            return;
        // A block of no samples is the host's flush: it carries parameter
        // changes and events (a bypass switched while stopped, before the
        // state is saved) and they apply at once.
        const bool flush = samples == 0;
        // Gestures end through the component handler; without one they wait.
        if (!flush && componentHandler != nullptr)
            CountDownGestures(samples);
        MBlockSetup setup(*this);
        if (IParameterChanges* changes = data.inputParameterChanges) {
            const int32_t count = changes->getParameterCount();
            for (int32_t i = 0; i < count; ++i) {
                IParamValueQueue* queue = changes->getParameterData(i);
                if (queue == nullptr)
                    continue;
                const int32_t points = queue->getPointCount();
                int32_t offset = 0;
                double value = 0.0;
                if (points < 1 || queue->getPoint(points - 1, offset, value) != kResultOk)
                    continue;
                // A value that is not a number changes nothing.
                if (std::isnan(value))
                    continue;
                const ParamID id = queue->getParameterId();
                value = Unit(value);
                FollowInController(id, value);
                setup.Change(id, flush ? 0 : InsideBlock(offset, samples), value);
            }
        }
        if (data.processContext != nullptr && !flush)
            ReadTransport(*data.processContext, samples);
        if (data.inputEvents != nullptr)
            ReadInputEvents(*data.inputEvents, samples, setup);
        if (!flush && (data.numInputs > 0 || data.numOutputs > 0)) {
            float* inputs[kMaxBuses * kSlotsPerBus] = {};
            float* outputs[kMaxBuses * kSlotsPerBus] = {};
            auto fill = [](float** table, int32_t buses, const AudioBusBuffers* host, int32_t hostBuses) {
                for (int32_t b = 0; b < std::min(buses, int32_t(kMaxBuses)); ++b) {
                    if (host == nullptr || b >= hostBuses || host[b].channelBuffers32 == nullptr)
                        continue;
                    const int32_t channels = std::min(host[b].numChannels, int32_t(kSlotsPerBus));
                    for (int32_t c = 0; c < channels; ++c)
                        table[kSlotsPerBus * b + c] = host[b].channelBuffers32[c];
                }
            };
            fill(inputs, fPlugin->GetInputBusCount(), data.inputs, data.numInputs);
            fill(outputs, fPlugin->GetOutputBusCount(), data.outputs, data.numOutputs);
            fPlugin->Process(inputs, outputs, samples, true);
        }
        if (data.outputEvents != nullptr)
            HandOverMIDIOutput(*data.outputEvents);
    });
    return kResultOk;
}

// The block holds the set-up and processing locks.
void MAudioPluginVST3Adapter::ApplyChange(uint32_t id, int32_t sampleOffset, double value)
{
    if (id == kBypassID) {
        fPlugin->SetBypass(value > 0.5 ? 1 : 0);
        return;
    }
    if (id < kControllerBaseID) {
        MFormatAdapter::ApplyChange(id, sampleOffset, value);
        return;
    }
    if (id >= kControllerBaseID + kControllerCount)
        return;
    const int32_t controller = int32_t(id - kControllerBaseID);
    MMIDIEvent midi;
    midi.data3 = 1;
    if (controller == kPitchBendController) {
        const int32_t bend = RoundHalfUp(value * 16383.0);
        midi.status = 0xE0;
        midi.data1 = uint8_t(bend & 127);
        midi.data2 = uint8_t((bend >> 7) & 127);
    } else {
        const int32_t level = RoundHalfUp(value * 127.0);
        if (controller == kAftertouchController) {
            midi.status = 0xD0;
            midi.data1 = uint8_t(level & 127);
        } else {
            midi.status = 0xB0;
            midi.data1 = uint8_t(controller);
            midi.data2 = uint8_t(level & 127);
        }
    }
    fPlugin->ScheduleMIDIEvent(sampleOffset, midi);
}

void MAudioPluginVST3Adapter::ReadTransport(const ProcessContext& context, int32_t samples)
{
    MHostTransport host;
    host.samplePosition = double(context.projectTimeSamples);
    if ((context.state & ProcessContext::kTempoValid) != 0)
        host.tempo = context.tempo;
    if ((context.state & ProcessContext::kProjectTimeMusicValid) != 0)
        host.musicalPosition = context.projectTimeMusic;
    if ((context.state & ProcessContext::kTimeSigValid) != 0) {
        host.numerator = context.timeSigNumerator;
        host.denominator = context.timeSigDenominator;
    }
    if ((context.state & ProcessContext::kBarPositionValid) != 0)
        host.barStart = context.barPositionMusic;
    host.cycling = (context.state & ProcessContext::kCycleActive) != 0;
    host.cycleStart = context.cycleStartMusic;
    host.cycleEnd = context.cycleEndMusic;
    host.playing = (context.state & ProcessContext::kPlaying) != 0;
    HandTransport(host, samples);
}

void MAudioPluginVST3Adapter::ReadInputEvents(IEventList& events, int32_t samples, MBlockSetup& setup)
{
    const int32_t count = events.getEventCount();
    for (int32_t i = 0; i < count; ++i) {
        Event event = {};
        if (events.getEvent(i, event) != kResultOk)
            continue;
        MMIDIEvent midi;
        midi.data3 = 1;
        // A pitch outside 0..127 names no MIDI note.
        if (event.type == Event::kNoteOnEvent) {
            const NoteOnEvent& note = event.noteOn;
            if (note.pitch < 0 || note.pitch > 127)
                continue;
            const float velocity = float(Unit(note.velocity));
            midi.status = uint8_t((velocity == 0.0f ? 0x80 : 0x90) + (note.channel & 15));
            midi.data1 = uint8_t(note.pitch);
            midi.data2 = uint8_t(int32_t(velocity * 127.0f));
        } else if (event.type == Event::kNoteOffEvent) {
            const NoteOffEvent& note = event.noteOff;
            if (note.pitch < 0 || note.pitch > 127)
                continue;
            midi.status = uint8_t(0x80 + (note.channel & 15));
            midi.data1 = uint8_t(note.pitch);
            midi.data2 = uint8_t(int32_t(float(Unit(note.velocity)) * 127.0f));
        } else if (event.type == Event::kDataEvent) {
            uint8_t bytes[4] = {0, 0, 0, 0};
            const DataEvent& dataEvent = event.data;
            for (uint32_t b = 0; b < std::min(dataEvent.size, uint32_t(4)) && dataEvent.bytes != nullptr; ++b)
                bytes[b] = dataEvent.bytes[b];
            midi.status = bytes[0];
            midi.data1 = bytes[1];
            midi.data2 = bytes[2];
            midi.data3 = bytes[3];
        } else {
            continue;
        }
        midi.sampleOffset = InsideBlock(event.sampleOffset, samples);
        setup.Event(midi);
    }
}

// A note still being made on another thread goes with the next block.
void MAudioPluginVST3Adapter::HandOverMIDIOutput(IEventList& events)
{
    Event event;
    while (fMIDIOutputEvents.Pop(event))
        events.addEvent(event);
}

void MAudioPluginVST3Adapter::BeginGesture(int32_t index)
{
    if (componentHandler != nullptr)
        componentHandler->beginEdit(ParamID(index));
}

void MAudioPluginVST3Adapter::EndGesture(int32_t index)
{
    if (componentHandler != nullptr)
        componentHandler->endEdit(ParamID(index));
}
