// A VST3 host gone wrong, against the product as hosts load it: random
// states, arrangements, blocks with random changes and events at random
// offsets, value texts both ways, set-ups and activation. Nothing may crash,
// no text may pass its 128 units, and a refused state changes nothing.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "product/KestruneProduct.h"
#include "tests/formats/vst3/Vst3TestHost.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

HostApplication gHost;
// This is set once in LLVMFuzzerInitialize and kept for every input, so bus, set-up, activation
// and parameter state carry over from one input to the next.
MAudioPluginVST3Adapter* gAdapter = nullptr;

// Gives the adapter's current state as bytes, so the caller can tell whether a refused setState
// left it untouched; the result of getState is not checked.
std::string Saved()
{
    MemoryStream stream;
    gAdapter->getState(&stream);
    return stream.bytes;
}

const SpeakerArrangement kArrangements[] = {SpeakerArr::kEmpty, SpeakerArr::kMono,    SpeakerArr::kStereo,
                                            SpeakerArr::k51,    SpeakerArr::k71Cine, SpeakerArr::k80Music};

// Bytes 0 to 239 pick one of the six layouts by remainder. Bytes 240 to 255 are repeated into all
// eight bytes, so 0xF3 gives 0xF3F3F3F3F3F3F3F3.
SpeakerArrangement Arrangement(uint8_t byte)
{
    // Mostly the known layouts, sometimes any bits at all.
    if (byte < 240)
        return kArrangements[byte % (sizeof(kArrangements) / sizeof(kArrangements[0]))];
    return SpeakerArrangement(byte) * 0x0101010101010101ull;
}

// Kind modulo 4 chooses one of four things: ids 0 to 3, the bypass id, the controller id at its
// base plus up to 255, or the value repeated in each byte, so 0x12 gives 0x12121212.
ParamID Identifier(uint8_t kind, uint8_t value)
{
    switch (kind % 4) {
    case 0: return value % 4;
    case 1: return MAudioPluginVST3Adapter::kBypassID;
    case 2: return MAudioPluginVST3Adapter::kControllerBaseID + value;
    default: return ParamID(value) * 0x01010101u;
    }
}

// Byte 255 gives NaN. The other bytes reach past both ends of 0..1: byte 0 gives -0.1, byte 20
// gives 0.0, byte 220 gives 1.0 and byte 254 gives 1.17.
double Value(uint8_t byte)
{
    if (byte == 255)
        return std::nan("");
    return double(byte) / 200.0 - 0.1;
}

int32_t Offset(uint8_t low, uint8_t high)
{
    // The two bytes form a signed 16-bit offset, and a negative one is also scaled by 65536. So
    // low 0xFF with high 0xFF gives -65536, and low 0 with high 0x80 gives exactly INT32_MIN.
    return int32_t(int16_t(uint16_t(low | (high << 8)))) * ((high & 0x80) != 0 ? 65536 : 1);
}

// Builds one process call from a record: byte 1 gives 0 to 129 samples, bytes 2 to 6 make one
// parameter change, and byte 7 holds the event type and two flag bits. Every pointer put in the
// block refers to locals that outlive the call.
void Block(const uint8_t* record)
{
    const int32_t samples = record[1] % 130;
    StereoBlock block(samples);
    ParameterChanges changes;
    changes.Add(Identifier(record[2], record[3]), Offset(record[4], record[5]), Value(record[6]));
    EventList input;
    EventList output;
    Event event = {};
    event.sampleOffset = Offset(record[5], record[4]);
    event.type = uint16_t(record[7] % 4);
    uint8_t bytes[4] = {record[2], record[3], record[6], record[7]};
    if (event.type == Event::kDataEvent) {
        event.data.size = record[3] % 6;
        event.data.bytes = bytes;
    } else {
        event.noteOn.channel = int16_t(record[3] - 8);
        event.noteOn.pitch = int16_t(record[6] - 64);
        event.noteOn.velocity = float(Value(record[2]));
    }
    input.events.push_back(event);
    block.data.inputParameterChanges = &changes;
    block.data.inputEvents = &input;
    block.data.outputEvents = &output;
    if ((record[7] & 0x10) != 0)
        block.data.numInputs = 0;
    if ((record[7] & 0x20) != 0)
        block.outBus.numChannels = record[1] % 3;
    gAdapter->process(block.data);
}

void Texts(const uint8_t* record)
{
    const ParamID id = Identifier(record[1], record[2]);
    String128 text;
    for (char16& unit : text)
        unit = u'#';
    // The text is filled with '#' first, so a result with no terminator inside its 128 units reads
    // as 128 or more and aborts. Texts are checked only when the call succeeds.
    if (gAdapter->getParamStringByValue(id, Value(record[3]), text) == kResultOk &&
        ReadString16(text, 128).size() >= 128)
        std::abort();
    // A typed text of the record's bytes, up to 4 units.
    char16 typed[5] = {char16(record[4]), char16(record[5] | (record[6] << 8)), char16(record[7]), 0, 0};
    double value = 0.0;
    gAdapter->getParamValueByString(id, typed, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InstallKestrune();
    FUnknown* object = MCreateVST3Instance();
    if (object == nullptr)
        std::abort();
    gAdapter = static_cast<MAudioPluginVST3Adapter*>(static_cast<IAudioProcessor*>(object));
    gAdapter->initialize(&gHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    // First byte 0: the rest is a state from the host.
    if (data[0] == 0) {
        const std::string before = Saved();
        MemoryStream stream;
        stream.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        // Only a refused state must leave the saved bytes unchanged; an accepted one may change
        // them.
        if (gAdapter->setState(&stream) != kResultOk && Saved() != before)
            std::abort();
        return 0;
    }
    // Otherwise records of 8 bytes: an operation and its arguments.
    for (size_t at = 1; at + 8 <= size; at += 8) {
        const uint8_t* record = data + at;
        switch (record[0] % 5) {
        case 0: {
            SpeakerArrangement inputs[2] = {Arrangement(record[1]), Arrangement(record[2])};
            SpeakerArrangement outputs[2] = {Arrangement(record[3]), Arrangement(record[4])};
            gAdapter->setBusArrangements(inputs, record[5] % 3, outputs, record[6] % 3);
            break;
        }
        case 1:
            Block(record);
            break;
        case 2:
            Texts(record);
            break;
        case 3: {
            // Uses 64-bit samples one time in eight and blocks of up to 512. The rate is record[2]
            // thousands plus record[3], so 44 and 100 give 44100 Hz.
            ProcessSetup setup{kRealtime, record[1] % 8 == 0 ? kSample64 : kSample32, 512,
                               double(record[2]) * 1000.0 + record[3]};
            gAdapter->setupProcessing(setup);
            gAdapter->setActive(record[4] & 1);
            break;
        }
        default: {
            // The state the plug-in writes always loads again.
            MemoryStream stream;
            if (gAdapter->getState(&stream) != kResultOk || gAdapter->setState(&stream) != kResultOk)
                std::abort();
            break;
        }
        }
    }
    return 0;
}
