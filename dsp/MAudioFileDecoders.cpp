// The glue to the two decoding libraries. Their callbacks are C: nothing
// may unwind through them, so every callback catches and turns a failure
// into the library's abort or break.
#include "dsp/MAudioFile.h"

#include "core/MArray.h"
#include "core/MException.h"
#include "dsp/MAudioSample.h"
#include "io/MMemoryStream.h"
#include "io/MStream.h"
#include "platform/ipp/Ipp.h"

#include <FLAC/stream_decoder.h>
#include <mad.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

// --- FLAC ------------------------------------------------------------------------

struct FLACClient {
    // The caller's stream; the read, seek, tell, length and end-of-file callbacks all go through
    // it.
    MStream* stream = nullptr;
    // One memory stream per channel, filled by WriteCallback with 32-bit integers at 4 bytes a
    // sample; ReadFLACStream turns them into floats once decoding ends.
    MMemoryStream channelStreams[MAudioSample::kMaxChannels];
    // The frame count from STREAMINFO, cut to its low 32 bits. WriteCallback refuses any frame
    // that would pass it, so a count of 0 makes every audio frame fail.
    int32_t totalSamples = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    // Set by MetadataCallback; 1 means samples are stored exactly as the decoder gives them.
    uint32_t wideningFactor = 1;
    // Frames written so far to each channel stream.
    int64_t decodedFrames = 0;
    // Set by any callback that fails or sees damage; ReadFLACStream then refuses the file even
    // when libFLAC reports success.
    bool damaged = false;
};

FLACClient& ClientOf(void* data)
{
    return *static_cast<FLACClient*>(data);
}

// An empty request aborts at once. A request is capped at INT32_MAX for the stream's 32-bit count.
// A read of zero or less reports end of stream with zero bytes. An exception marks the client
// damaged and aborts.
FLAC__StreamDecoderReadStatus ReadCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    try {
        const int32_t wanted = static_cast<int32_t>(std::min<size_t>(*bytes, INT32_MAX));
        const int32_t read = ClientOf(data).stream->Read(buffer, wanted);
        *bytes = static_cast<size_t>(std::max(read, 0));
        return read <= 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    } catch (...) {
        ClientOf(data).damaged = true;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
}

// Seek, tell and length failures come back as libFLAC error statuses without setting damaged;
// libFLAC decides what follows.
FLAC__StreamDecoderSeekStatus SeekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
{
    try {
        ClientOf(data).stream->Seek(static_cast<int64_t>(offset), MStream::kFromStart);
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    } catch (...) {
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
}

FLAC__StreamDecoderTellStatus TellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
{
    try {
        *offset = static_cast<FLAC__uint64>(ClientOf(data).stream->GetPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    } catch (...) {
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    }
}

FLAC__StreamDecoderLengthStatus LengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
{
    try {
        *length = static_cast<FLAC__uint64>(ClientOf(data).stream->GetSize());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    } catch (...) {
        return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    }
}

// A stream that throws counts as ended, so decoding stops instead of asking for more.
FLAC__bool EofCallback(const FLAC__StreamDecoder*, void* data)
{
    try {
        return ClientOf(data).stream->IsEOF();
    } catch (...) {
        return true;
    }
}

// Appends one decoded frame to the channel streams, widened when needed, and counts it only when
// every channel was written.
FLAC__StreamDecoderWriteStatus WriteCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* data)
{
    FLACClient& client = ClientOf(data);
    const int32_t blockSize = static_cast<int32_t>(frame->header.blocksize);
    // Frames of another channel count than the stream's, or more frames than
    // the stream declares, are damage: the channels would part, and a few
    // bytes of constant frames could claim any amount of memory.
    if (static_cast<int32_t>(frame->header.channels) != client.channels || client.channels < 1 ||
        client.channels > MAudioSample::kMaxChannels || client.decodedFrames + blockSize > client.totalSamples) {
        client.damaged = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    try {
        // Widening goes through this stack buffer, 4096 samples at a time, so a large block needs
        // no heap buffer.
        FLAC__int32 widened[4096];
        for (int32_t c = 0; c < client.channels; ++c) {
            // At factor 1 the decoder's 32-bit samples are written unchanged, 4 bytes each.
            if (client.wideningFactor == 1) {
                client.channelStreams[c].Write(buffer[c], blockSize * 4);
                continue;
            }
            for (int32_t done = 0; done < blockSize;) {
                const int32_t count = std::min(blockSize - done, 4096);
                // The multiply is done in uint32_t, so it wraps instead of overflowing a signed
                // int. Read back as int32 it equals the sample times the factor: a 16-bit sample
                // of -1 times 65536 gives 0xFFFF0000, which is -65536.
                for (int32_t i = 0; i < count; ++i)
                    widened[i] = static_cast<FLAC__int32>(static_cast<uint32_t>(buffer[c][done + i]) * client.wideningFactor);
                client.channelStreams[c].Write(widened, count * 4);
                done += count;
            }
        }
    } catch (...) {
        client.damaged = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // An aborted frame is not counted, so decodedFrames stays at the last frame written in full.
    client.decodedFrames += blockSize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void MetadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    // Only STREAMINFO carries the format; other metadata blocks are ignored.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    FLACClient& client = ClientOf(data);
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    client.totalSamples = static_cast<int32_t>(static_cast<uint32_t>(info.total_samples));
    client.sampleRate = static_cast<int32_t>(info.sample_rate);
    client.channels = static_cast<int32_t>(info.channels);
    // The depth also sets wideningFactor below: 16 bits give 1 << 16 = 65536, 24 bits give 256,
    // and 32 bits or 0 give 1.
    client.bitsPerSample = static_cast<int32_t>(info.bits_per_sample);
    // Every depth below 32 bits is widened to the 32-bit range.
    client.wideningFactor = client.bitsPerSample > 0 && client.bitsPerSample < 32 ? 1u << (32 - client.bitsPerSample) : 1u;
}

void ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    // libFLAC goes on after a damaged frame (a frame with a bad checksum
    // comes out as silence): the file is refused instead.
    ClientOf(data).damaged = true;
}

// --- MPEG audio ------------------------------------------------------------------

struct MP3Client {
    // The whole encoded input plus the guard bytes, handed to libmad in one piece by
    // InputCallback.
    const unsigned char* data = nullptr;
    // Bytes not yet handed over; InputCallback sets it to 0 on its first call.
    int32_t dataLength = 0;
    // The rate of the latest decoded frame; each frame overwrites it.
    int32_t sampleRate = 0;
    // 0 until a frame is decoded, then the highest channel count seen so far, 1 or 2.
    int32_t channels = 0;
    // Decoded samples per channel; once channels is 2, both arrays keep the same length.
    MArray<float> samples[2];
};

// Scales libmad's fixed-point sample to float and clamps it to [-1, 1], so values past full scale
// clip.
float FromFixed(mad_fixed_t sample)
{
    return static_cast<float>(std::clamp(sample * 3.725290298461914e-9, -1.0, 1.0));
}

enum mad_flow InputCallback(void* data, struct mad_stream* stream)
{
    MP3Client& client = *static_cast<MP3Client*>(data);
    // The first call gives libmad the whole buffer. The second call finds a length of 0 and stops
    // decoding. An empty input stops at once.
    if (client.dataLength == 0)
        return MAD_FLOW_STOP;
    mad_stream_buffer(stream, client.data, static_cast<unsigned long>(client.dataLength));
    client.dataLength = 0;
    return MAD_FLOW_CONTINUE;
}

enum mad_flow OutputCallback(void* data, const struct mad_header* header, struct mad_pcm* pcm)
{
    MP3Client& client = *static_cast<MP3Client*>(data);
    (void)header;
    // The channel count is clamped to 1 or 2, which also bounds the pcm->samples index used below.
    const int32_t frameChannels = std::clamp<int32_t>(pcm->channels, 1, 2);
    const int32_t length = pcm->length;
    client.sampleRate = static_cast<int32_t>(pcm->samplerate);
    try {
        MArray<float>& first = client.samples[0];
        MArray<float>& second = client.samples[1];
        // The first stereo frame after mono ones: the second channel starts
        // as a copy of the first, so both keep one length.
        if (frameChannels == 2 && client.channels < 2) {
            second.Clear(false, false);
            second.ReservePow2(first.GetCount());
            for (float value : first)
                second.Add(value);
            client.channels = 2;
        }
        // After one stereo frame the count stays 2, so later mono frames still fill both channels.
        client.channels = std::max(client.channels, frameChannels);
        // One start serves both arrays, because the copy above and earlier frames keep their
        // lengths equal.
        const int32_t start = first.GetCount();
        first.SetCount(start + length);
        for (int32_t i = 0; i < length; ++i)
            first[start + i] = FromFixed(pcm->samples[0][i]);
        if (client.channels == 2) {
            second.SetCount(start + length);
            // A mono frame in a stereo stream writes its single channel into both arrays.
            const mad_fixed_t* source = pcm->samples[frameChannels == 2 ? 1 : 0];
            for (int32_t i = 0; i < length; ++i)
                second[start + i] = FromFixed(source[i]);
        }
    } catch (...) {
        // Any exception stops decoding; ReadMP3Stream still uses the frames kept before it.
        return MAD_FLOW_BREAK;
    }
    return MAD_FLOW_CONTINUE;
}

// Every decoding error is passed over and decoding goes on, so this decoder reports no failure of
// its own.
enum mad_flow ErrorCallbackMP3(void*, struct mad_stream*, struct mad_frame*)
{
    return MAD_FLOW_CONTINUE;
}

} // namespace

void ReadFLACStream(MAudioSample& sample, MStream& stream)
{
    sample.Free();
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        MThrowUntranslated("Error allocating flac decoder.");
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    FLACClient client;
    client.stream = &stream;
    // The client is passed to every callback. It lives on this stack frame, and the decoder is
    // deleted before this function returns.
    if (FLAC__stream_decoder_init_stream(decoder, ReadCallback, SeekCallback, TellCallback, LengthCallback, EofCallback,
                                         WriteCallback, MetadataCallback, ErrorCallback,
                                         &client) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        // No guard owns the decoder, so it is deleted here before the throw.
        FLAC__stream_decoder_delete(decoder);
        MThrowUntranslated("Error initializing flac decoder.");
    }
    // Decodes the whole stream; every write, metadata and error callback runs inside this call.
    bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder) != 0;
    // Finishing compares the decoded audio with the stream's MD5 signature.
    decoded = FLAC__stream_decoder_finish(decoder) != 0 && decoded;
    // The decoder is deleted before any check, so the throw below leaves nothing allocated.
    FLAC__stream_decoder_delete(decoder);
    // Besides libFLAC's result, the file must carry no damage and a format in these bounds: 8 to
    // 64 bits, at least one frame, 11000 to 9999999 Hz, and 1 to kMaxChannels channels.
    if (!decoded || client.damaged || client.bitsPerSample < 8 || client.bitsPerSample > 64 || client.totalSamples < 1 ||
        client.sampleRate < 11000 || client.sampleRate > 9999999 || client.channels < 1 ||
        client.channels > MAudioSample::kMaxChannels)
        MThrowUntranslated("Could not load flac file.");
    sample.fBitsPerSample = client.bitsPerSample;
    // The frame count comes from the bytes decoded into channel 0, 4 per sample, not from
    // STREAMINFO; WriteCallback grows every channel stream by the same block size.
    const int32_t frames = static_cast<int32_t>(client.channelStreams[0].GetSize() / 4);
    sample.SetFormat(client.channels, frames, false, client.sampleRate);
    for (int32_t c = 0; c < client.channels && frames > 0; ++c) {
        float* out = sample.GetChannel(c);
        // Widening put every depth on the same 32-bit range, so one conversion and one scale by
        // k32BitSampleScale serve every depth.
        ippsConvert_32s32f(reinterpret_cast<const Ipp32s*>(client.channelStreams[c].GetBytes()), out, frames);
        ippsMulC_32f_I(k32BitSampleScale, out, frames);
    }
}

void ReadMP3Stream(MAudioSample& sample, MStream& stream)
{
    sample.Free();
    MMemoryStream memory;
    // The whole stream is copied into memory, because InputCallback hands libmad a single buffer.
    MStream::Copy(stream, memory);
    // libmad decodes a frame only when the bytes of the next header follow
    // it: zeros after the data let it decode the last frame too.
    memory.WriteFill(MAD_BUFFER_GUARD);
    MP3Client client;
    // client.data points into memory, which stays alive until after mad_decoder_finish.
    client.data = reinterpret_cast<const unsigned char*>(memory.GetBytes());
    client.dataLength = static_cast<int32_t>(memory.GetSize());
    struct mad_decoder decoder;
    // Only the input, output and error callbacks are set.
    mad_decoder_init(&decoder, &client, InputCallback, nullptr, nullptr, OutputCallback, ErrorCallbackMP3, nullptr);
    // Synchronous mode runs the whole decode inside this call.
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);
    // Channel 0 gives the frame count; when two channels were seen, channel 1 has the same length.
    const int32_t frames = client.samples[0].GetCount();
    sample.SetFormat(client.channels, frames, false, client.sampleRate);
    for (int32_t c = 0; c < sample.GetChannelCount() && frames > 0; ++c)
        ippsCopy_32f(client.samples[c].GetData(), sample.GetChannel(c), frames);
}
