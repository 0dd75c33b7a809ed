// The host's state chunk: random and truncated chunks must never crash the
// loader, and a chunk that is refused leaves the live state as it was.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"

namespace {

MVantrelAudioEffectPlugin* gPlugin = nullptr;

std::string Saved()
{
    MXMLItem settings;
    settings.name = "settings";
    XMLStoreContext context{1, &settings};
    gPlugin->Store(context);
    MMemoryStream stream;
    settings.Write(stream, true, "utf-8");
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    stream.Seek(0, MStream::kFromStart);
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gPlugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription()).release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string before = Saved();
    const bool loaded = gPlugin->LoadStateChunk(data, static_cast<int32_t>(size));
    if (!loaded && Saved() != before)
        std::abort();
    return 0;
}
