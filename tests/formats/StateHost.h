#pragma once
// One plug-in instance behind the VST 2 or the VST 3 adapter, saved and
// restored through the format's entry points as a host's main thread does:
// for the tests and benchmarks of the state.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "io/MModule.h"
#include "platform/vst2/Vst2ABI.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/vst3/Vst3TestHost.h"

namespace format_test {

enum class StateFormat { VST2, VST3 };

inline const char* StateFormatName(StateFormat format)
{
    return format == StateFormat::VST2 ? "VST2" : "VST3";
}

inline Vst2::VstIntPtr StateHostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr,
                                         void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

class StateHost {
public:
    StateHost(StateFormat format, MPluginInstance instance)
    {
        if (format == StateFormat::VST2) {
            fVst2 = new Vst2::MAudioPluginVSTAdapter(&StateHostCallback, std::move(instance));
            fPlugin = fVst2->GetPlugin();
        } else {
            EnsureModuleInstance();
            fVst3 = new MAudioPluginVST3Adapter(std::move(instance));
            fVst3->initialize(&fApplication);
            fPlugin = fVst3->GetPlugin();
        }
    }
    ~StateHost()
    {
        if (fVst2 != nullptr) {
            Vst2::AEffect* effect = fVst2->getAeffect();
            effect->dispatcher(effect, Vst2::effClose, 0, 0, nullptr, 0.0f); // deletes the adapter
        } else {
            fVst3->terminate();
            fVst3->release();
        }
    }
    StateHost(const StateHost&) = delete;
    StateHost& operator=(const StateHost&) = delete;

    MAudioPlugin& Plugin() const { return *fPlugin; }

    // The host's save: the bytes, or nothing with saved false when the
    // plug-in answered a failure.
    std::string Save(bool& saved)
    {
        if (fVst2 != nullptr) {
            void* data = nullptr;
            Vst2::AEffect* effect = fVst2->getAeffect();
            const Vst2::VstIntPtr size = effect->dispatcher(effect, Vst2::effGetChunk, 0, 0, &data, 0.0f);
            saved = size > 0 && data != nullptr;
            return saved ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
        }
        Vst3Test::MemoryStream stream;
        saved = fVst3->getState(&stream) == Vst3::kResultOk;
        return stream.bytes;
    }
    // The host's restore: true when the plug-in took the state.
    bool Load(const std::string& state)
    {
        if (fVst2 != nullptr) {
            std::string bytes = state;
            Vst2::AEffect* effect = fVst2->getAeffect();
            return effect->dispatcher(effect, Vst2::effSetChunk, 0, Vst2::VstIntPtr(bytes.size()), bytes.data(),
                                      0.0f) == 1;
        }
        Vst3Test::MemoryStream stream;
        stream.bytes = state;
        return fVst3->setState(&stream) == Vst3::kResultOk;
    }

private:
    MAudioPlugin* fPlugin = nullptr;
    Vst2::MAudioPluginVSTAdapter* fVst2 = nullptr;
    Vst3Test::HostApplication fApplication;
    MAudioPluginVST3Adapter* fVst3 = nullptr;
};

}  // namespace format_test
