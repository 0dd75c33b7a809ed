// WAVE files from anywhere: the reader must refuse damage with an
// MException, never crash or read past the bytes it has, and whatever it
// reads must write and read back the same.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MException.h"
#include "tools/wav/MWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MWaveAudio audio;
    try {
        audio = ParseWave(data, size);
    } catch (const MException&) {
        return 0;
    }
    // A file that held no audio has no channels of samples to write.
    if (audio.GetFrameCount() == 0)
        return 0;
    const std::vector<uint8_t> bytes = EncodeWave(audio);
    const MWaveAudio back = ParseWave(bytes.data(), bytes.size());
    if (back.GetChannelCount() != audio.GetChannelCount() || back.GetFrameCount() != audio.GetFrameCount() ||
        back.format.sampleRate != audio.format.sampleRate || back.format.bitsPerSample != audio.format.bitsPerSample)
        std::abort();
    // Float samples (bit for bit: NaN equals nothing) and PCM up to 24 bits
    // come back exactly; 32-bit PCM keeps 24 bits in a float.
    if (audio.format.encoding == MWaveFormat::kPCM && audio.format.bitsPerSample == 32)
        return 0;
    for (int32_t c = 0; c < audio.GetChannelCount(); ++c)
        if (std::memcmp(audio.channels[size_t(c)].data(), back.channels[size_t(c)].data(),
                        audio.channels[size_t(c)].size() * sizeof(float)) != 0)
            std::abort();
    return 0;
}
