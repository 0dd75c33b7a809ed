// State from hosts: the bytes of an AAX state chunk and of an Audio Unit
// class-info "data" entry go through each adapter's load. A load either
// succeeds or answers the format's failure code; nothing crashes, and a
// chunk's size field never makes the adapter read past the chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "formats/au/MAudioPluginAUAdapter.h"
#include "formats/instance/MFormatInstance.h"
#include "plugin/MAudioPlugin.h"

namespace {

MAudioPlugin* CreatePlainPlugin()
{
    return new MAudioPlugin();
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (SetPluginObjectFactory(&CreatePlainPlugin), true);
    (void)installed;
    if (size > 1 << 16)
        return 0;

    static std::unique_ptr<AAX_CEffectParameters> aax(MAudioPluginAAXAdapter::Create());
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = static_cast<int32_t>(size);
    if (size > 0)
        std::memcpy(chunk->Data(), data, size);
    const AAX_Result result = aax->SetChunk(MAudioPluginAAXAdapter::kChunkID, chunk);
    Check(result == AAX_SUCCESS || result == AAX_ERROR_CHUNK_LOAD);

    static std::unique_ptr<MAudioPluginAUAdapter> au(new MAudioPluginAUAdapter());
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
    CFDataRef bytes = CFDataCreate(data, static_cast<int64_t>(size));
    CFDictionarySetValue(dictionary, "data", bytes);
    CFRelease(bytes);
    const OSStatus status = au->RestoreState(dictionary);
    Check(status == noErr || status == kAudioUnitErr_InvalidFile);
    CFRelease(dictionary);
    return 0;
}
