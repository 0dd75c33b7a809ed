// State from hosts: the bytes of an AAX state chunk and of an Audio Unit
// class-info "data" entry go through each adapter's load. A load either
// succeeds or answers the format's failure code, and a failed load leaves
// the state as it was; nothing crashes, and a chunk's size field never
// makes the adapter read past the chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "formats/au/MAudioPluginAUAdapter.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "tests/plugin/TestEffect.h"

namespace {

std::unique_ptr<AAX_CEffectParameters> gAAX;
std::unique_ptr<MAudioPluginAUAdapter> gAU;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<double> Values(MAudioPlugin& plugin)
{
    std::vector<double> values;
    for (int32_t i = 0; i < plugin.GetParameterCount(); ++i)
        values.push_back(plugin.GetParameter(i));
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetPluginInterface(&TestEffectInterface);
    SetProductDescription(&TestProductDescription());
    gAAX.reset(MAudioPluginAAXAdapter::Create());
    gAU = std::make_unique<MAudioPluginAUAdapter>();
    Check(gAAX != nullptr && gAU->GetPlugin() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;

    auto& aax = static_cast<MAudioPluginAAXAdapter&>(*gAAX);
    const std::vector<double> aaxBefore = Values(*aax.GetPlugin());
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = static_cast<int32_t>(size);
    if (size > 0)
        std::memcpy(chunk->Data(), data, size);
    const AAX_Result result = aax.SetChunk(MAudioPluginAAXAdapter::kChunkID, chunk);
    Check(result == AAX_SUCCESS || result == AAX_ERROR_CHUNK_LOAD);
    Check(result == AAX_SUCCESS || Values(*aax.GetPlugin()) == aaxBefore);

    const std::vector<double> auBefore = Values(*gAU->GetPlugin());
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
    CFDataRef bytes = CFDataCreate(data, static_cast<int64_t>(size));
    CFDictionarySetValue(dictionary, "data", bytes);
    CFRelease(bytes);
    const OSStatus status = gAU->RestoreState(dictionary);
    Check(status == noErr || status == kAudioUnitErr_InvalidFile);
    Check(status == noErr || Values(*gAU->GetPlugin()) == auBefore);
    CFRelease(dictionary);
    return 0;
}
