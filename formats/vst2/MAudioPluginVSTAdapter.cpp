/*
 * Adapts the plug-in object to the VST 2 SDK's AudioEffectX: the host calls the SDK's virtual
 * methods, and most of them run their body through MEntryPoint with the request's name and, where
 * they answer, a fallback value. Construction links the plug-in, trims its channels for old hosts
 * and declares its identity; resume and setSampleRate set processing up again. On the audio
 * thread, processEvents queues host MIDI. PerformProcessing then reads the transport, takes the
 * block's set-up hold, delivers that MIDI, maps the host's channel arrays onto bus tables when
 * needed and hands the plug-in's queued MIDI output back to the host.
 */
#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "core/MAudioThread.h"
#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MProductDescription.h"

namespace Vst2 {

namespace {

// Copies a text of ours into a host buffer of `size` bytes as 8-bit text.
void CopyText(const MString& text, char* destination, VstInt32 size)
{
    // The text goes through an 8-bit buffer first; CopyBounded is given the host's size as its
    // bound.
    const MCHARBuffer bytes = text.ToCHARBuffer(true);
    CopyBounded(destination, bytes.GetPointer(), size);
}

// One identity text into the host's buffer under the entry-point rule.
bool CopyIdentity(const char* request, const MString& identity, char* text, VstInt32 size) noexcept
{
    *text = 0;
    // With the buffer already emptied, a copy that fails leaves the host an empty text and answers
    // false.
    return MEntryPoint(
        request,
        [&] {
            CopyText(identity, text, size);
            return true;
        },
        false);
}

// Cuts a list of names to its first n entries.
void ClearStringArray(MStringList& list, int32_t n)
{
    // A negative n counts as 0 and empties the list; entries go from the end, so the first n keep
    // their order.
    while (list.GetCount() > std::max(n, int32_t(0)))
        list.RemoveAt(list.GetCount() - 1, false, false);
}

// One bus table of 8 slots per bus from the host's flat channel array: a
// host with fewer channels than the bus repeats its last one, slots past the
// bus width repeat the bus's last channel, a missing bus stays null.
void BuildBusTable(float** table, float** host, int32_t hostChannels, int32_t buses, int32_t width)
{
    // first is the host channel where bus b starts: bus b takes host channels from b x width
    // onward.
    int32_t first = 0;
    for (int32_t b = 0; b < buses; ++b, first += width) {
        float** slots = table + MAudioPlugin::kSlotsPerBus * b;
        // A bus whose first channel the host lacks, or gives as null, keeps all its slots null.
        if (host == nullptr || first >= hostChannels || host[first] == nullptr)
            continue;
        // Example: with width 2 and 5 host channels, bus 2 starts at channel 4; slot 0 is host[4]
        // and slot 1 is host[min(5, 4)], host[4] again.
        for (int32_t j = 0; j < width; ++j)
            slots[j] = host[std::min(first + j, hostChannels - 1)];
        // The slots past the width, up to kSlotsPerBus, repeat the bus's last slot; width must be
        // at least 1, which the caller's clamp keeps.
        for (int32_t j = width; j < MAudioPlugin::kSlotsPerBus; ++j)
            slots[j] = slots[width - 1];
    }
}

VstMidiEvent MakeMIDIEvent(int32_t sampleOffset, const uint8_t bytes[4])
{
    VstMidiEvent event;
    // The record is zeroed first, so every field not set below reads 0.
    std::memset(&event, 0, sizeof(event));
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = sampleOffset;
    for (int32_t i = 0; i < 4; ++i)
        event.midiData[i] = char(bytes[i]);
    return event;
}

}  // namespace

// --- Construction ----------------------------------------------------------------

MAudioPluginVSTAdapter::MAudioPluginVSTAdapter(audioMasterCallback master, MPluginInstance instance)
    : AudioEffectX(master, 0, instance.Get() != nullptr ? instance.Get()->GetParameterCount() : 0),
      MFormatAdapter(std::move(instance))
{
    // Without a plug-in object (a failed creation) nothing is linked, declared or set up.
    if (fPlugin != nullptr)
        MEntryPoint("MAudioPluginVSTAdapter::MAudioPluginVSTAdapter", [&] { Construct(); });
}

void MAudioPluginVSTAdapter::Construct()
{
    LinkPlugin("VST");

    // The counts come from the plug-in's channel name lists; the host's counts start equal to
    // them, and an old host or a speaker arrangement narrows them later.
    const int32_t inputs = fPlugin->fInputChannelNames.GetCount();
    const int32_t outputs = fPlugin->fOutputChannelNames.GetCount();
    fHostInputChannels = inputs;
    fHostOutputChannels = outputs;
    fFullArrangement = 1;
    // The MIDI output the plug-in generates (an arpeggiator's notes) is
    // handed to the host from these on the audio thread: room for a full
    // queue is made here.
    fMIDIOutputTaken.ReservePow2(int32_t(kMIDIRoom));
    // A VstEvents header followed by kMIDIRoom pointers, made here, so DeliverMIDIOutput never
    // allocates on the audio thread.
    fMIDIOutputBlock.reset(new char[sizeof(VstEvents) + sizeof(VstEvent*) * kMIDIRoom]);

    if (audioMaster != nullptr) {
        // The host's version decides below whether buses are known and whether at least two inputs
        // must be declared.
        const VstInt32 hostVersion = getMasterVersion();
        // Asked once here, not on the audio thread; a host that does not
        // know the question is still asked for the time.
        fHostSendsTimeInfo = canHostDoAnswer("sendVstTimeInfo") != -1;
        // The buffer starts zeroed and its last byte is forced to 0, so strlen stays within it
        // even when a host fills it without a terminator.
        char product[256] = {};
        getHostProductString(product);
        product[sizeof(product) - 1] = 0;
        fPlugin->fHostName = MString::From8Bit(product, int32_t(std::strlen(product)));

        int32_t declaredInputs = inputs;
        int32_t declaredOutputs = outputs;
        // Example: 6 inputs in 3 buses stay min(6, 2 x 3) = 6; 4 outputs become 2, while 1 or 2
        // outputs stay as they are.
        if (hostVersion < kBusHostVersion && inputs > 0) {
            // Hosts before VST 2.3 know no buses: stereo per bus.
            declaredInputs = std::min(inputs, 2 * fPlugin->GetInputBusCount());
            declaredOutputs = outputs < 3 ? outputs : 2;
            // Names past the declared channels are removed, so pin queries, the synth test and
            // PerformProcessing's bus counts see only those channels.
            ClearStringArray(fPlugin->fInputChannelNames, declaredInputs);
            ClearStringArray(fPlugin->fOutputChannelNames, declaredOutputs);
            fPlugin->fChannelsPerBus = 2;
            // The host hands over only the declared channels.
            fHostInputChannels = declaredInputs;
            fHostOutputChannels = declaredOutputs;
        }
        // Older hosts get at least two inputs declared, an effect without inputs included;
        // fHostInputChannels keeps the real count.
        setNumInputs(hostVersion < kNumberedHostVersion ? std::max(declaredInputs, int32_t(2)) : declaredInputs);
        setNumOutputs(declaredOutputs);
        // The product's registered VST 2 code.
        setUniqueID(VstInt32(Product().vst2UniqueID));
        canProcessReplacing();
        programsAreChunks();
        // Declared a synth only when it takes MIDI and has no input channels left after the
        // trimming above.
        isSynth(fPlugin->fAcceptsMIDIInput != 0 && fPlugin->fInputChannelNames.GetCount() == 0);
        ReportLatency();
        // resume is run here once, so the plug-in is set up and the running position reset before
        // the host's first block.
        resume();
    }
    // AudioEffect deletes the editor it is given in its own destructor.
    setEditor(new MEditor(this));
    // Runs also without a host, where resume was not called above.
    InitPluginProcessing();
}

MAudioPluginVSTAdapter::~MAudioPluginVSTAdapter()
{
    // The plug-in object goes while this adapter's members still stand; the SDK bases are
    // destroyed after this body.
    ReleasePlugin("MAudioPluginVSTAdapter::~MAudioPluginVSTAdapter");
}

// --- Set-up ---------------------------------------------------------------------------

// The host's block size (set before it turns processing on) goes with every
// set-up, so that block buffers get their room off the audio thread.
void MAudioPluginVSTAdapter::InitPluginProcessing()
{
    // The block size goes before InitProcessing, so what InitProcessing sizes fits the host's
    // blocks.
    fPlugin->SetHostMaximumBlockSize(getBlockSize());
    fPlugin->InitProcessing();
}

void MAudioPluginVSTAdapter::resume()
{
    MEntryPoint("MAudioPluginVSTAdapter::resume", [&] {
        // After the base's resume, processing is set up again and the running position restarts
        // from 0, so a position counted before the pause does not carry over.
        AudioEffectX::resume();
        InitPluginProcessing();
        RestartTransport();
    });
}

void MAudioPluginVSTAdapter::setSampleRate(float rate)
{
    MEntryPoint("MAudioPluginVSTAdapter::setSampleRate", [&] {
        AudioEffectX::setSampleRate(rate);
        // A rate of 100 Hz or below reaches the base but not the plug-in, which keeps its earlier
        // rate and set-up.
        if (rate > 100.0f) {
            fPlugin->SetSampleRate(rate);
            InitPluginProcessing();
        }
    });
}

// --- Parameters -----------------------------------------------------------------

void MAudioPluginVSTAdapter::setParameter(VstInt32 index, float value)
{
    MEntryPoint("MAudioPluginVSTAdapter::setParameter", [&] {
        // While the plug-in sends automation, a value here is the echo of its own
        // setParameterAutomated call and is dropped, as are indices outside the parameters.
        if (fPlugin->fSendingAutomation > 0 || index < 0 || index >= fPlugin->GetParameterCount())
            return;
        // Hosts call it on their audio thread: whatever the change posts
        // takes the lock-free road.
        const MAudioThreadScope audioThread;
        fPlugin->SetParameter(index, 0, double(value));
    });
}

float MAudioPluginVSTAdapter::getParameter(VstInt32 index)
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::getParameter",
        [&] {
            // Out-of-range indices answer 0 without reaching the plug-in.
            if (index < 0 || index >= fPlugin->GetParameterCount())
                return 0.0f;
            return float(fPlugin->GetParameter(index));
        },
        0.0f);
}

// Programs are declared as chunks, so the program name always stays empty.
void MAudioPluginVSTAdapter::getProgramName(char* name)
{
    *name = 0;
}

void MAudioPluginVSTAdapter::getParameterLabel(VstInt32 index, char* text)
{
    *text = 0;
    MEntryPoint("MAudioPluginVSTAdapter::getParameterLabel", [&] {
        // An index outside the parameters leaves the emptied text; the copy is bounded by the
        // SDK's parameter string length.
        if (index >= 0 && index < fPlugin->GetParameterCount())
            CopyText(fPlugin->GetParameterUnitsName(index), text, kVstMaxParamStrLen);
    });
}

void MAudioPluginVSTAdapter::getParameterDisplay(VstInt32 index, char* text)
{
    *text = 0;
    MEntryPoint("MAudioPluginVSTAdapter::getParameterDisplay", [&] {
        if (index >= 0 && index < fPlugin->GetParameterCount())
            CopyText(fPlugin->GetParameterValueName(index), text, kVstMaxParamStrLen);
    });
}

void MAudioPluginVSTAdapter::getParameterName(VstInt32 index, char* text)
{
    *text = 0;
    MEntryPoint("MAudioPluginVSTAdapter::getParameterName", [&] {
        // The parameter's ID serves as its name, bounded by kParameterNameLength plus room for the
        // terminator.
        if (index >= 0 && index < fPlugin->GetParameterCount())
            CopyText(fPlugin->GetParameterID(index), text, kParameterNameLength + 1);
    });
}

bool MAudioPluginVSTAdapter::getParameterProperties(VstInt32 index, VstParameterProperties* properties)
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::getParameterProperties",
        [&] {
            if (index < 0 || index >= fPlugin->GetParameterCount())
                return false;
            // Only the fields this answer sets are written: hosts built on
            // other headers pass shorter records.
            const MString name = fPlugin->GetParameterID(index);
            // The ID is both the long and the short label, each cut to its own field's size.
            CopyText(name, properties->label, kVstMaxLabelLen);
            CopyText(name, properties->shortLabel, kVstMaxShortLabelLen);
            // Only on/off parameters are flagged as switches; all other flag bits are cleared.
            properties->flags = fPlugin->GetParameterType(index) == MParameterKind::kOnOff ? kVstParameterIsSwitch : 0;
            return true;
        },
        false);
}

bool MAudioPluginVSTAdapter::canParameterBeAutomated(VstInt32 index)
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::canParameterBeAutomated",
        [&] { return index >= 0 && index < fPlugin->GetParameterCount(); }, false);
}

bool MAudioPluginVSTAdapter::string2parameter(VstInt32, char*)
{
    // false tells the host that text was not taken as a value.
    return false;
}

// --- Chunks -------------------------------------------------------------------------

VstInt32 MAudioPluginVSTAdapter::getChunk(void** data, bool)
{
    *data = nullptr;
    try {
        // Shared with the state kept for a failed save: the host's pointer
        // stays valid until its next call.
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        // The GUI lock guards both the write and the replacement of fChunk, the handle the host's
        // pointer reads from.
        fChunk = WriteState();
        *data = const_cast<char*>(fChunk.GetBytes());
        return fChunk.GetSize();
    } catch (const MException& exception) {
        // No state was ever whole (the user is told): the host hears the
        // failure, no chunk.
        DebugReport("MAudioPluginVSTAdapter::getChunk: " + exception.GetMessage());
    } catch (...) {
        // Any failure leaves the host a null pointer and size 0.
        MReportSystemException("MAudioPluginVSTAdapter::getChunk");
    }
    *data = nullptr;
    return 0;
}

VstInt32 MAudioPluginVSTAdapter::setChunk(void* data, VstInt32 size, bool)
{
    // The host's 32-bit size widens to ReadState's int64_t; a refused state answers 0, a taken one
    // 1.
    return MEntryPoint(
        "MAudioPluginVSTAdapter::setChunk",
        // Anything but a state of ours is refused before it touches the plug-in.
        [&] { return ReadState(data, size) ? 1 : 0; },
        0);
}

// --- Pins and arrangements -------------------------------------------------------

bool MAudioPluginVSTAdapter::GetPinProperties(VstInt32 index, VstPinProperties* properties, bool input)
{
    // One body serves both directions; the request name tells which direction a failure came from.
    return MEntryPoint(
        input ? "MAudioPluginVSTAdapter::getInputProperties" : "MAudioPluginVSTAdapter::getOutputProperties",
        [&] {
            const MStringList& names = input ? fPlugin->fInputChannelNames : fPlugin->fOutputChannelNames;
            // Pins exist only for named channels: an index past the list answers false.
            if (index < 0 || index >= names.GetCount())
                return false;
            // Label, flags and arrangement only: a host's record may end
            // after its short label.
            CopyText(names[index], properties->label, kVstMaxLabelLen);
            // One bus width covers every pin: 1 is mono, 2 is stereo, and any other width declares
            // kSpeakerArr81Music with speaker use.
            switch (fPlugin->fChannelsPerBus) {
            case 1:
                properties->flags = kVstPinIsActive;
                properties->arrangementType = kSpeakerArrMono;
                break;
            case 2:
                properties->flags = kVstPinIsActive | kVstPinIsStereo;
                properties->arrangementType = kSpeakerArrStereo;
                break;
            default:
                properties->flags = kVstPinIsActive | kVstPinUseSpeaker;
                properties->arrangementType = kSpeakerArr81Music;
                break;
            }
            return true;
        },
        false);
}

bool MAudioPluginVSTAdapter::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    return GetPinProperties(index, properties, true);
}

bool MAudioPluginVSTAdapter::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    return GetPinProperties(index, properties, false);
}

bool MAudioPluginVSTAdapter::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::setSpeakerArrangement",
        [&] {
            // A missing side keeps what the host has now.
            const int32_t inputCount = input != nullptr ? input->numChannels : fHostInputChannels;
            const int32_t outputCount = output != nullptr ? output->numChannels : fHostOutputChannels;
            // Negative counts, or counts beyond the plug-in's named channels, are refused with
            // nothing changed.
            if (inputCount < 0 || outputCount < 0 || inputCount > fPlugin->fInputChannelNames.GetCount() ||
                outputCount > fPlugin->fOutputChannelNames.GetCount())
                return false;
            const int32_t width = fPlugin->fChannelsPerBus;
            int32_t processedInputs = 0;
            // A plug-in without input buses processes no inputs, whatever the host offers.
            if (fPlugin->GetInputBusCount() >= 1) {
                fHostInputChannels = inputCount;
                // Only one bus's width is processed: with width 2 and 6 host inputs, the plug-in
                // is set to 2 inputs.
                processedInputs = std::min(width, inputCount);
            } else {
                fHostInputChannels = 0;
            }
            fHostOutputChannels = outputCount;
            const int32_t processedOutputs = std::min(width, outputCount);
            // Only a full arrangement lets PerformProcessing pass the host's arrays straight
            // through; anything narrower goes through bus tables.
            fFullArrangement = fHostInputChannels == fPlugin->fInputChannelNames.GetCount() &&
                               fHostOutputChannels == fPlugin->fOutputChannelNames.GetCount();
            // At least one output is set, even when the host offers none.
            fPlugin->SetChannels(processedInputs, std::max(processedOutputs, int32_t(1)));
            return true;
        },
        false);
}

// --- Texts and capabilities -----------------------------------------------------------

bool MAudioPluginVSTAdapter::getEffectName(char* text)
{
    // The product name serves as both the effect name and the product string.
    return CopyIdentity("MAudioPluginVSTAdapter::getEffectName", fPlugin->fProductName, text, kVstMaxEffectNameLen);
}

bool MAudioPluginVSTAdapter::getProductString(char* text)
{
    return CopyIdentity("MAudioPluginVSTAdapter::getProductString", fPlugin->fProductName, text,
                        kVstMaxProductStrLen);
}

bool MAudioPluginVSTAdapter::getVendorString(char* text)
{
    return CopyIdentity("MAudioPluginVSTAdapter::getVendorString", fPlugin->fMakerName, text, kVstMaxVendorStrLen);
}

VstInt32 MAudioPluginVSTAdapter::canDo(char* text)
{
    // Each known question maps to a kind. A match answers 1 or -1; an unknown question answers 0.
    struct Answer {
        const char* text;
        int8_t kind;  // 0 MIDI in, 1 MIDI out, 2 yes, 3 no
    };
    static const Answer answers[] = {
        {"receiveVstEvents", 0},   {"receiveVstEvent", 0},     {"receiveVstMidiEvents", 0},
        {"receiveVstMidiEvent", 0}, {"sendVstEvents", 1},       {"sendVstEvent", 1},
        {"sendVstMidiEvents", 1},  {"sendVstMidiEvent", 1},    {"plugAsChannelInsert", 2},
        {"canMono", 2},            {"plugAsSend", 2},          {"receiveVstTimeInfo", 2},
        {"bypass", 3},
    };
    for (const Answer& answer : answers) {
        if (std::strcmp(text, answer.text) != 0)
            continue;
        switch (answer.kind) {
        case 0:
            // MIDI questions follow the plug-in's flags, so a plug-in without MIDI answers no
            // rather than 0.
            return fPlugin->fAcceptsMIDIInput ? 1 : -1;
        case 1:
            return fPlugin->fProducesMIDIOutput ? 1 : -1;
        case 2:
            return 1;
        default:
            return -1;
        }
    }
    return 0;
}

VstInt32 MAudioPluginVSTAdapter::getVendorVersion()
{
    return Product().versionNumber;
}

VstInt32 MAudioPluginVSTAdapter::getGetTailSize()
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::getGetTailSize",
        [&] {
            // A delaying track must not be cut where its input ends.
            const int32_t tail = fPlugin->GetTailSize();
            // Example: -1 answers 0, both 0 and 1 answer 1, and 4410 answers 4410.
            return tail < 0 ? VstInt32(0) : std::max(tail, int32_t(1));
        },
        VstInt32(0));
}

VstIntPtr MAudioPluginVSTAdapter::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Every opcode under the entry-point rule, also those the base answers.
    return MEntryPoint(
        "MAudioPluginVSTAdapter::dispatcher",
        [&]() -> VstIntPtr {
            // Every opcode but effVendorSpecific goes to the SDK's dispatcher, which calls this
            // class's overrides.
            if (opcode != effVendorSpecific)
                return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
            const VstInt32 uniqueID = VstInt32(Product().vst2UniqueID);
            // The vendor query answers the effect object only when index carries this product's
            // nonzero unique ID; anything else answers 0.
            if (uniqueID == 0 || index != uniqueID || fPlugin == nullptr)
                return 0;
            return reinterpret_cast<VstIntPtr>(fPlugin->GetEffectObject());
        },
        VstIntPtr(0));
}

// --- MIDI ----------------------------------------------------------------------------

VstInt32 MAudioPluginVSTAdapter::processEvents(VstEvents* events)
{
    MEntryPoint("MAudioPluginVSTAdapter::processEvents", [&] {
        // A count of 0 or below leaves the queue as it is, and the call still answers 1.
        if (events->numEvents <= 0)
            return;
        // The host allocates the list past the two entries the record declares.
        VstEvent* const* list = events->events;
        // Only MIDI events are queued, and other types are skipped; the queue is drained by
        // DeliverMIDIInput at the next block.
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const VstEvent* event = list[i];
            if (event != nullptr && event->type == kVstMidiType)
                fMIDIInput.Push(*reinterpret_cast<const VstMidiEvent*>(event));
        }
    });
    return 1;
}

void MAudioPluginVSTAdapter::GenerateMIDIEvent(const MMIDIEvent& event)
{
    // The plug-in's MIDI output is queued as a host record, to go out at the end of the block.
    const uint8_t bytes[4] = {event.status, event.data1, event.data2, event.data3};
    fMIDIOutput.Push(MakeMIDIEvent(event.sampleOffset, bytes));
}

void MAudioPluginVSTAdapter::DeliverMIDIInput(MBlockSetup& setup)
{
    VstMidiEvent hostEvent;
    // Each event goes to the block's set-up hold, which schedules it now or keeps it for the next
    // block.
    while (fMIDIInput.Pop(hostEvent)) {
        MMIDIEvent event;
        event.status = uint8_t(hostEvent.midiData[0]);
        event.data1 = uint8_t(hostEvent.midiData[1]);
        event.data2 = uint8_t(hostEvent.midiData[2]);
        event.data3 = uint8_t(hostEvent.midiData[3]);
        event.sampleOffset = hostEvent.deltaFrames;
        setup.Event(event);
    }
}

void MAudioPluginVSTAdapter::DeliverMIDIOutput()
{
    VstMidiEvent event;
    // At most the taken list's capacity moves per block; the rest waits in the queue for the next
    // block.
    while (fMIDIOutputTaken.GetCount() < fMIDIOutputTaken.GetCapacity() && fMIDIOutput.Pop(event))
        fMIDIOutputTaken.Add(event);
    const int32_t count = fMIDIOutputTaken.GetCount();
    if (count == 0)
        return;
    const size_t bytes = sizeof(VstEvents) + sizeof(VstEvent*) * size_t(count);
    auto* block = reinterpret_cast<VstEvents*>(fMIDIOutputBlock.get());
    // Only the header and the count pointers in use are cleared.
    std::memset(block, 0, bytes);
    block->numEvents = count;
    // The list runs past the two entries the record declares.
    VstEvent** list = block->events;
    for (int32_t i = 0; i < count; ++i)
        list[i] = reinterpret_cast<VstEvent*>(&fMIDIOutputTaken[i]);
    sendVstEventsToHost(block);
    fMIDIOutputTaken.Clear(false, false);
}

// --- Processing (audio thread) ------------------------------------------------------------

void MAudioPluginVSTAdapter::process(float** inputs, float** outputs, VstInt32 frames)
{
    // process and processReplacing differ only in the replacing flag handed to the plug-in.
    PerformProcessing(inputs, outputs, frames, false);
}

void MAudioPluginVSTAdapter::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    PerformProcessing(inputs, outputs, frames, true);
}

// The host's time information as the transport record: VST 2 gives the
// cycle without a flag of its own.
void MAudioPluginVSTAdapter::ReadTransport(VstInt32 frames)
{
    MHostTransport host;
    // Time info is requested only when the plug-in advances a musical position and the host did
    // not refuse the capability; otherwise the record stays unset and the follower counts its own
    // position.
    const VstTimeInfo* info =
        fPlugin->fAdvanceMusicalPosition && fHostSendsTimeInfo ? getTimeInfo(kTimeInfoRequest) : nullptr;
    if (info != nullptr) {
        const VstInt32 flags = info->flags;
        host.samplePosition = info->samplePos;
        // Each field is taken only under its valid flag; an unset field falls to the follower's
        // defaults of 120 bpm, 4/4 and a counted position.
        if ((flags & kVstTempoValid) != 0)
            host.tempo = info->tempo;
        if ((flags & kVstPpqPosValid) != 0)
            host.musicalPosition = info->ppqPos;
        if ((flags & kVstTimeSigValid) != 0) {
            host.numerator = info->timeSigNumerator;
            host.denominator = info->timeSigDenominator;
        }
        if ((flags & kVstBarsValid) != 0)
            host.barStart = info->barStartPos;
        // VST 2 gives no cycling flag here, so cycling is always claimed; the follower keeps the
        // cycle only when its end lies above its start.
        host.cycling = true;
        host.cycleStart = info->cycleStartPos;
        host.cycleEnd = info->cycleEndPos;
        host.playing = (flags & kVstTransportPlaying) != 0;
    }
    HandTransport(host, frames);
}

void MAudioPluginVSTAdapter::PerformProcessing(float** inputs, float** outputs, VstInt32 frames, bool replacing)
{
    // Empty blocks, missing outputs or a missing plug-in object return before the transport or
    // MIDI is touched.
    if (frames <= 0 || outputs == nullptr || fPlugin == nullptr)
        return;
    MEntryPoint("MAudioPluginVSTAdapter::PerformProcessing", [&] {
        // The transport comes first, then the hold, then MIDI, so queued events meet the hold the
        // block processes under; the hold lasts until the lambda ends, past the output delivery.
        ReadTransport(frames);
        MBlockSetup setup(*this);
        DeliverMIDIInput(setup);

        // The width is clamped to 1..kSlotsPerBus, so BuildBusTable's slots[width - 1] stays
        // inside the bus.
        const int32_t width = std::clamp(fPlugin->fChannelsPerBus, int32_t(1), MAudioPlugin::kSlotsPerBus);
        const int32_t inputBuses =
            std::min(fPlugin->fInputChannelNames.GetCount() / width, MAudioPlugin::kMaxBuses);
        const int32_t outputBuses =
            std::min(fPlugin->fOutputChannelNames.GetCount() / width, MAudioPlugin::kMaxBuses);
        // The host's arrays go straight through only when the host takes every channel and already
        // matches the plug-in's layout: eight-wide buses, or one bus each way. Otherwise tables of
        // kChannelSlots pointers are built, and buses the host lacks stay null.
        if (fFullArrangement && (width == 8 || (inputBuses == 1 && outputBuses == 1))) {
            fPlugin->Process(inputs, outputs, frames, replacing);
        } else {
            float* inputTable[MAudioPlugin::kChannelSlots] = {};
            float* outputTable[MAudioPlugin::kChannelSlots] = {};
            BuildBusTable(inputTable, inputs, fHostInputChannels, inputBuses, width);
            BuildBusTable(outputTable, outputs, fHostOutputChannels, outputBuses, width);
            fPlugin->Process(inputTable, outputTable, frames, replacing);
        }
        DeliverMIDIOutput();
    });
}

// --- The plug-in object's callbacks ---------------------------------------------------------

// setParameterAutomated calls setParameter, which ignores the value while
// the sending-automation count is raised.
void MAudioPluginVSTAdapter::SendValue(int32_t index, double value)
{
    // The double narrows to the SDK's float.
    setParameterAutomated(index, float(value));
}

void MAudioPluginVSTAdapter::ReportLatency()
{
    // The latency is declared as the initial delay, and ioChanged asks the host to read it again.
    setInitialDelay(fPlugin->GetLatency());
    ioChanged();
}

bool MAudioPluginVSTAdapter::ChangeEditorSize(const MEditorSize& size)
{
    // Resizing is asked of the host only while the plug-in's editor exists and is shown; otherwise
    // the answer is false.
    if (fPlugin->GetEditor() == nullptr || !fPlugin->IsEditorShown())
        return false;
    sizeWindow(size.width, size.height);
    return true;
}

}  // namespace Vst2
