// WAVE files from anywhere: the reader must refuse damage with an
// MException, never crash or read past the bytes it has; whatever it reads
// must write and read back the same samples and the same chunks (a "fact"
// chunk carrying the frame count), and writing that again must give the
// same bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MException.h"
#include "tools/wav/MWaveFile.h"

namespace {

bool SameChunks(const MWaveAudio& audio, const MWaveAudio& back)
{
    if (audio.chunks.size() != back.chunks.size())
        return false;
    for (size_t i = 0; i < audio.chunks.size(); ++i) {
        const MWaveChunk& before = audio.chunks[i];
        const MWaveChunk& after = back.chunks[i];
        if (before.id != after.id || before.body.size() != after.body.size())
            return false;
        // A "fact" chunk opens with the frame count of the file it is in.
        const size_t from = before.Is("fact") && before.body.size() >= 4 ? 4 : 0;
        if (from == 4) {
            const uint32_t frames = uint32_t(after.body[0]) | uint32_t(after.body[1]) << 8 |
                                    uint32_t(after.body[2]) << 16 | uint32_t(after.body[3]) << 24;
            if (frames != uint64_t(back.GetFrameCount()))
                return false;
        }
        if (!std::equal(before.body.begin() + from, before.body.end(), after.body.begin() + from))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MWaveAudio audio;
    try {
        audio = ParseWave(data, size);
    } catch (const MException&) {
        return 0;
    }
    const std::vector<uint8_t> bytes = EncodeWave(audio);
    const MWaveAudio back = ParseWave(bytes.data(), bytes.size());
    if (back.GetChannelCount() != audio.GetChannelCount() || back.GetFrameCount() != audio.GetFrameCount() ||
        back.format.sampleRate != audio.format.sampleRate || back.format.bitsPerSample != audio.format.bitsPerSample ||
        back.format.encoding != audio.format.encoding || !SameChunks(audio, back))
        std::abort();
    if (EncodeWave(back) != bytes)
        std::abort();
    // Float samples (bit for bit: NaN equals nothing) and PCM up to 24 bits
    // come back exactly; 32-bit PCM keeps 24 bits in a float.
    if ((audio.format.encoding == MWaveFormat::kPCM && audio.format.bitsPerSample == 32) || audio.GetFrameCount() == 0)
        return 0;
    for (int32_t c = 0; c < audio.GetChannelCount(); ++c)
        if (std::memcmp(audio.channels[size_t(c)].data(), back.channels[size_t(c)].data(),
                        audio.channels[size_t(c)].size() * sizeof(float)) != 0)
            std::abort();
    return 0;
}
