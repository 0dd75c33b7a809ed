#pragma once
// What the VST 2 hosts of these tests share: a host's answers about itself,
// a call of an effect's dispatcher, the start every host gives an effect
// before it opens its editor, and the product's effect made through the
// VST 2 adapter linked into the test, as the library's entry makes it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/MMainEditor.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "platform/vst2/Vst2ABI.h"
#include "plugin/MPluginInstance.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tools/host/MKestruneState.h"

namespace host_test {

// A VST 2.4 host called "Test host" that answers nothing else; a host with
// more to answer passes the rest on to it.
inline Vst2::VstIntPtr TestHostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr,
                                        void* ptr, float)
{
    switch (opcode) {
    case Vst2::audioMasterVersion:
        return 2400;
    case Vst2::audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Test host");
        return 1;
    default:
        return 0;
    }
}

// A call of the effect with no index or value.
inline Vst2::VstIntPtr Call(Vst2::AEffect* effect, Vst2::VstInt32 opcode, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
}

// The rate and block size, then opened and resumed, as a host starts an
// effect it is about to play.
inline void Start(Vst2::AEffect* effect, float rate, Vst2::VstIntPtr block)
{
    effect->dispatcher(effect, Vst2::effSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, Vst2::effSetBlockSize, 0, block, nullptr, 0.0f);
    Call(effect, Vst2::effOpen);
    effect->dispatcher(effect, Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
}

// The product with its editors, made through the adapter linked into the
// test for the host; effClose deletes the adapter.
inline Vst2::MAudioPluginVSTAdapter* NewLinkedKestrune(Vst2::audioMasterCallback host = &TestHostCallback)
{
    InstallKestrune();
    MInstallMainEditor();
    MInstallTrackAlignmentEditor();
    return new Vst2::MAudioPluginVSTAdapter(host, MPluginInstance::Create());
}

// What the effect's stored state (its chunk) holds under the key; -999
// when the effect gives none or the state holds no such integer.
inline int64_t StoredInteger(Vst2::AEffect* effect, const char* key)
{
    void* data = nullptr;
    const Vst2::VstIntPtr size = Call(effect, Vst2::effGetChunk, &data);
    if (size <= 0 || data == nullptr)
        return -999;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return MKestruneState(std::vector<uint8_t>(bytes, bytes + size)).GetInteger(key, -999);
}

}  // namespace host_test
