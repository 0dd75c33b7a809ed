// A VST 2 host gone wrong: random opcodes, indices and values through the
// effect record, and random state chunks, each to an effect of every
// parameter kind and to the product's own effect. Nothing may crash, and no
// text the effect writes may pass the limit of its request.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "io/MModule.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "tests/plugin/TestEffect.h"

using namespace Vst2;

namespace {

VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The bytes each text request may write, the terminating zero included.
int32_t TextLimit(VstInt32 opcode)
{
    switch (opcode) {
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return kVstMaxProgNameLen;
    case effGetParamLabel:
    case effGetParamDisplay:
        return kVstMaxParamStrLen;
    // Names go whole up to their limit: hosts pass far more than 8 bytes.
    case effGetParamName:
        return MAudioPluginVSTAdapter::kParameterNameLength + 1;
    case effGetEffectName:
        return kVstMaxEffectNameLen;
    case effGetVendorString:
    case effGetProductString:
        return kVstMaxVendorStrLen;
    default:
        return -1;
    }
}

void Drive(AEffect* effect, const uint8_t* data, size_t size)
{
    // First byte 0: the rest is a state chunk.
    if (data[0] == 0) {
        effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(size - 1), const_cast<uint8_t*>(data + 1), 0.0f);
        return;
    }
    // Otherwise records of 6 bytes: opcode, index, value.
    for (size_t at = 1; at + 6 <= size; at += 6) {
        const VstInt32 opcode = data[at] % 80;
        const VstInt32 index = int16_t(data[at + 1] | (data[at + 2] << 8));
        const VstIntPtr value = int16_t(data[at + 3] | (data[at + 4] << 8));
        const float parameter = float(data[at + 5]) / 200.0f;
        // Requests whose pointer must be a real record are left to their own tests.
        if (opcode == effProcessEvents || opcode == effSetSpeakerArrangement || opcode == effGetSpeakerArrangement ||
            opcode == effSetChunk || opcode == effGetChunk || opcode == effEditGetRect || opcode == effClose ||
            (opcode >= 38 && opcode <= 41) || (opcode >= 62 && opcode <= 66) ||
            opcode == 75 || opcode == 76 || opcode == effEditOpen)
            continue;
        char buffer[512];
        std::memset(buffer, 0x5a, sizeof(buffer));
        buffer[sizeof(buffer) - 1] = 0;
        // A request may rightly write nothing.
        if (TextLimit(opcode) > 0)
            buffer[0] = 0;
        if (opcode == effCanDo || opcode == effString2Parameter || opcode == effSetProgramName)
            std::memcpy(buffer, "receiveVstEvents", 17);
        const VstIntPtr answer = effect->dispatcher(effect, opcode, index, value, buffer, parameter);
        const int32_t limit = TextLimit(opcode);
        if (limit > 0 && strnlen(buffer, sizeof(buffer)) >= size_t(limit))
            std::abort();
        // Only the product's own vendor request hands out an object.
        if (opcode == effVendorSpecific && answer != 0 && index != effect->uniqueID)
            std::abort();
        effect->setParameter(effect, index, parameter);
        (void)effect->getParameter(effect, index);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AEffect* effects[2] = {};
    if (effects[0] == nullptr) {
        const MPluginInterfaceFunction interfaces[2] = {TestEffectInterface, KestruneAudioEffectPluginInterface};
        const MProductDescription* descriptions[2] = {&TestProductDescription(), &kKestruneDescription};
        for (int32_t i = 0; i < 2; ++i) {
            MPluginInstance instance = MPluginInstance::Create(interfaces[i], descriptions[i]);
            effects[i] = (new MAudioPluginVSTAdapter(HostCallback, std::move(instance)))->getAeffect();
        }
    }
    if (size == 0)
        return 0;
    for (AEffect* effect : effects)
        Drive(effect, data, size);
    return 0;
}
