/*
 * Reads WAV, AIFF or AIFC, and MAF streams into an MAudioSample, and LoadAudioFile picks the
 * reader for a file name. Each reader first frees the sample, then parses the header with the
 * byte-order helpers. Before allocating, it checks the sizes it reads against the bytes left in
 * the stream. Some readers hand the interleaved bytes to ConvertInterleavedSamples; the others
 * convert each channel themselves. Bad content throws through ThrowInvalidAudioFile with
 * kStreamData. LoadAudioFile uses the reader named by the extension, or tries each reader in turn
 * when the extension names none.
 */
#include "dsp/MAudioFile.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "dsp/MAudioSample.h"
#include "io/MFileStream.h"
#include "io/MStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// bytes must hold at least 4 bytes.
bool IsTag(const uint8_t* bytes, const char* tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

// p[0] is the lowest byte: the bytes 01 02 03 04 give 0x04030201.
uint32_t LittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t LittleEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// p[0] is the highest byte: the bytes 01 02 03 04 give 0x01020304.
uint32_t BigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint16_t BigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Reads exactly count bytes or throws the stream's read failure.
void ReadExactly(MStream& stream, void* buffer, int32_t count)
{
    if (stream.Read(buffer, count) != count)
        MStream::ThrowReadFailure();
}

// The bytes left in the stream, or -1 when the stream cannot tell.
int64_t RemainingBytes(MStream& stream)
{
    // Clamped at 0, so a position past the end reads as nothing left.
    try {
        return std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    } catch (const MException&) {
        return -1;
    }
}

// A damaged header must not make the reader allocate what the stream
// cannot hold: a size beyond the remaining bytes fails before any buffer is
// made.
void RequireAvailable(MStream& stream, int64_t bytes, const char* message)
{
    // When the stream cannot tell its size, the check passes and the allocation goes ahead.
    const int64_t remaining = RemainingBytes(stream);
    if (remaining >= 0 && bytes > remaining)
        ThrowInvalidAudioFile(message);
}

std::unique_ptr<uint8_t[]> AllocateBytes(int64_t count)
{
    // At least one byte is allocated, so a count of 0 still gives a valid pointer. The nothrow new
    // turns a failed allocation into this library's exception instead of std::bad_alloc.
    uint8_t* bytes = new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(count, 1))];
    if (bytes == nullptr)
        MThrow("Out of memory.");
    return std::unique_ptr<uint8_t[]>(bytes);
}

// Float data is accepted only at 32 or 64 bits; integer data at 8, 16, 24, 32 or 64.
bool IsSupportedDepth(int32_t bits, bool isFloat)
{
    if (isFloat)
        return bits == 32 || bits == 64;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

// --- WAV ---------------------------------------------------------------------

// The working state of one WAV stream.
struct MWAVReader {
    explicit MWAVReader(MStream& source) : stream(source) {}

    void ReadHeader();
    void ReadSamples(MAudioSample& sample);

    MStream& stream;
    int32_t sampleKind = 0; // 0 integer PCM, 1 IEEE float
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    // The data chunk's byte length. Lengths of 2 GiB or more read as negative and are refused.
    int32_t dataLength = 0;
    // Data bytes not yet read; ReadSamples subtracts what it reads.
    int32_t remaining = 0;
    uint32_t sampleRate = 0;
    // Set by a fmt chunk. If the data chunk comes first it stays false, and ReadSamples refuses
    // the file.
    bool formatFound = false;
};

// Walks the chunks after the RIFF header up to the data chunk and leaves the stream at its first
// sample byte; a fmt chunk placed after the data chunk is never read.
void MWAVReader::ReadHeader()
{
    uint8_t header[20];
    // Bytes 4 to 7, the RIFF size, are not checked.
    if (stream.Read(header, 12) != 12)
        ThrowInvalidAudioFile("No WAVe header found.");
    if (!IsTag(header, "RIFF"))
        ThrowInvalidAudioFile("The stream is not a RIFF standard file.");
    if (!IsTag(header + 8, "WAVE"))
        ThrowInvalidAudioFile("Note a WAVe file.");
    for (;;) {
        uint8_t id[4];
        if (stream.Read(id, 4) != 4)
            ThrowInvalidAudioFile("No chunk identifier found.");
        if (IsTag(id, "fmt ")) {
            // The 20 bytes are the chunk size followed by the first 16 format bytes: the tag at 4,
            // channels at 6, the rate at 8 and the bits per sample at 18.
            if (stream.Read(header, 20) != 20)
                ThrowInvalidAudioFile("No format chunk found.");
            const uint32_t size = LittleEndian32(header);
            const uint16_t tag = LittleEndian16(header + 4);
            // A size below the 16 bytes just read would seek back into the
            // chunk and could walk the same bytes for ever.
            if (size < 16 || size > 0x7fffffff)
                ThrowInvalidAudioFile("No format chunk found.");
            if (tag == 1)
                sampleKind = 0;
            else if (tag == 3)
                sampleKind = 1;
            else
                ThrowInvalidAudioFile("Invalid WAVe file format tag contents.");
            // Read as signed 16-bit, so counts above 32767 turn negative and fail the channel
            // check in ReadSamples.
            channels = static_cast<int16_t>(LittleEndian16(header + 6));
            sampleRate = LittleEndian32(header + 8);
            bitsPerSample = static_cast<int16_t>(LittleEndian16(header + 18));
            formatFound = true;
            // Skips the format bytes past the 16 already read: a size of 18 skips 2. A later fmt
            // chunk overwrites these fields.
            stream.Seek(static_cast<int64_t>(size) - 16, MStream::kFromCurrent);
        } else if (IsTag(id, "data")) {
            uint8_t length[4];
            if (stream.Read(length, 4) != 4)
                ThrowInvalidAudioFile("No data chunk length found.");
            dataLength = static_cast<int32_t>(LittleEndian32(length));
            if (dataLength <= 0)
                ThrowInvalidAudioFile("Invalid data chunk length.");
            remaining = dataLength;
            return;
        } else {
            uint8_t length[4];
            if (stream.Read(length, 4) != 4)
                ThrowInvalidAudioFile("No unknown chunk length found.");
            // Sizes are read as signed. 0xFFFFFFFF and 0xFFFFFFFE come out as -1 and -2 and are
            // skipped as empty; other negative sizes are refused.
            const int32_t size = static_cast<int32_t>(LittleEndian32(length));
            if (size < -2)
                ThrowInvalidAudioFile("Invalid unknown chunk length.");
            // Chunks are padded to an even length: a size of 7 skips 8 bytes, and a size of 8 also
            // skips 8.
            const int64_t skip = size < 0 ? 0 : (static_cast<int64_t>(size) + 1) & ~int64_t(1);
            stream.Seek(skip, MStream::kFromCurrent);
        }
    }
}

void MWAVReader::ReadSamples(MAudioSample& sample)
{
    // A data chunk before any format, no channels or an unknown depth leave
    // no frame size to read by.
    if (!formatFound)
        ThrowInvalidAudioFile("No format chunk found.");
    if (channels <= 0)
        ThrowInvalidAudioFile("Invalid channel count.");
    if (!IsSupportedDepth(bitsPerSample, sampleKind == 1))
        MThrowUntranslated("Invalid source bitrate.");
    sample.fBitsPerSample = bitsPerSample;
    sample.fFloat = sampleKind == 1;
    // For 16-bit stereo a frame is 2 * 2 = 4 bytes. A data length of 10 then gives 2 frames and 8
    // bytes, and the partial frame is dropped.
    const int64_t frameSize = static_cast<int64_t>(bitsPerSample / 8) * channels;
    const int64_t frames = dataLength / frameSize;
    // Never more than the data chunk still holds.
    const int64_t bytes = std::min<int64_t>(frameSize * frames, remaining);
    RequireAvailable(stream, bytes, "Could not load WAV samples.");
    // The format is set before the empty check, so zero frames set it up and then Free drops it.
    sample.SetFormat(channels, static_cast<int32_t>(frames), false, sampleRate);
    if (frames == 0) {
        sample.Free();
        return;
    }
    // The channels the sample holds after SetFormat; the remaining channels - kept are passed on
    // to be skipped.
    const int32_t kept = sample.GetChannelCount();
    // Mono 32-bit float already has the sample's layout, so the bytes go straight into channel 0.
    if (sampleKind == 1 && bitsPerSample == 32 && channels == 1) {
        if (stream.Read(sample.GetChannel(0), static_cast<int32_t>(bytes)) != bytes)
            ThrowInvalidAudioFile("Could not load WAV samples.");
    } else if (sampleKind == 1 && bitsPerSample == 32 && channels == 2) {
        // Stereo 32-bit float is read 512 frames (4096 bytes) at a time and split into the two
        // channels.
        float block[1024];
        float* left = sample.GetChannel(0);
        float* right = sample.GetChannel(1);
        for (int64_t done = 0; done < frames;) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(512, frames - done));
            if (stream.Read(block, count * 8) != count * 8)
                ThrowInvalidAudioFile("Could not load WAV samples.");
            for (int32_t i = 0; i < count; ++i) {
                left[done + i] = block[2 * i];
                right[done + i] = block[2 * i + 1];
            }
            done += count;
        }
    } else {
        // Every other layout reads the whole chunk into one buffer, and ConvertInterleavedSamples
        // splits and converts it.
        std::unique_ptr<uint8_t[]> buffer = AllocateBytes(bytes);
        if (stream.Read(buffer.get(), static_cast<int32_t>(bytes)) != bytes)
            ThrowInvalidAudioFile("Could not load WAV samples.");
        ConvertInterleavedSamples(sample, buffer.get(), bytes, bitsPerSample, kept, sampleKind == 1, channels - kept);
    }
    remaining -= static_cast<int32_t>(bytes);
}

// --- AIFF ----------------------------------------------------------------------

// The 80-bit extended float of an AIFF sample rate.
double ExtendedToDouble(const uint8_t bytes[10])
{
    // The sign bit, a 15-bit exponent and a 64-bit mantissa split into hi and lo. 16414 and 16446
    // are the exponent bias 16383 plus 31 and 63, the bit positions of hi and lo. For example,
    // 44100 Hz is stored with exponent 16398 and hi 0xAC440000, which is 44100 * 65536: ldexp(hi,
    // 16398 - 16414) divides by 65536 and gives 44100.
    const bool negative = (bytes[0] & 0x80) != 0;
    const int32_t exponent = (bytes[0] & 0x7F) * 256 + bytes[1];
    const uint32_t hi = BigEndian32(bytes + 2);
    const uint32_t lo = BigEndian32(bytes + 6);
    double value;
    if (exponent == 0 && hi == 0 && lo == 0)
        value = 0;
    else if (exponent == 32767)
        value = HUGE_VAL;
    else
        value = std::ldexp(static_cast<double>(hi), exponent - 16414) + std::ldexp(static_cast<double>(lo), exponent - 16446);
    return negative ? -value : value;
}

// How the AIFC compression type lays out its samples.
struct AIFFEncoding {
    bool bigEndian = true;
    bool isFloat = false;
};

// NONE and twos are big-endian integers, sowt is little-endian integers, and the fl types are
// big-endian floats; any other type throws.
AIFFEncoding EncodingOf(const uint8_t type[4])
{
    if (IsTag(type, "NONE") || IsTag(type, "twos"))
        return {true, false};
    if (IsTag(type, "sowt"))
        return {false, false};
    if (IsTag(type, "fl32") || IsTag(type, "FL32") || IsTag(type, "fl64") || IsTag(type, "FL64"))
        return {true, true};
    ThrowInvalidAudioFile("Unsupported AIFC compression type.");
}

void SwapSamples(uint8_t* data, int64_t bytes, int32_t bits)
{
    // One-byte samples have no byte order and are left alone; a trailing partial sample is not
    // touched.
    const int32_t width = bits / 8;
    if (width < 2)
        return;
    for (int64_t i = 0; i + width <= bytes; i += width)
        std::reverse(data + i, data + i + width);
}

bool MatchesNoCase(const MString& text, const char* name)
{
    return MString::CompareNoCase(text, MString(name)) == 0;
}

using StreamReader = void (*)(MAudioSample&, MStream&);

// The file stream closes when this returns, also when the reader throws.
void ReadFile(StreamReader reader, MAudioSample& sample, const MString& fileName)
{
    MFileStream stream(fileName, MFileStream::kRead);
    reader(sample, stream);
}

} // namespace

// Every content error gets the translated "Invalid file contents." prefix and kStreamData, which
// sets bad data apart from other failures.
void ThrowInvalidAudioFile(const char* message)
{
    throw MException(MString(), MTranslateMessage("Invalid file contents. ") + MTranslateMessage(message),
                     MException::kStreamData);
}

void ReadWAVStream(MAudioSample& sample, MStream& stream)
{
    sample.Free();
    MWAVReader reader(stream);
    reader.ReadHeader();
    reader.ReadSamples(sample);
}

// Walks the chunks after the FORM header. COMM sets the format, and SSND reads the samples and
// returns, so COMM must come before SSND for the file to load.
void ReadAIFFStream(MAudioSample& sample, MStream& stream)
{
    sample.Free();
    uint8_t header[12];
    // A short header throws the stream's read failure, not an invalid-file error.
    ReadExactly(stream, header, 12);
    const bool aifc = IsTag(header + 8, "AIFC");
    if (!IsTag(header, "FORM") || !(aifc || IsTag(header + 8, "AIFF")))
        ThrowInvalidAudioFile("The stream is not an AIFF standard file.");
    int32_t channels = 0;
    int32_t bits = 0;
    AIFFEncoding encoding;
    for (;;) {
        uint8_t chunk[8];
        ReadExactly(stream, chunk, 8);
        // Chunk sizes are big-endian and unsigned.
        const uint32_t size = BigEndian32(chunk + 4);
        if (IsTag(chunk, "COMM")) {
            // The fields read below: a smaller chunk would make the walk seek
            // back into itself.
            if (size < (aifc ? 22u : 18u))
                ThrowInvalidAudioFile("The stream is not an AIFF standard file.");
            uint8_t common[22];
            // The 18 bytes hold channels at 0, the frame count at 2, the bits at 6 and the 80-bit
            // rate at 8; of these, the frame count is the one field not read.
            ReadExactly(stream, common, 18);
            channels = static_cast<int16_t>(BigEndian16(common));
            bits = static_cast<int16_t>(BigEndian16(common + 6));
            sample.fBitsPerSample = bits;
            sample.fFloat = false;
            // Rounds to the nearest whole rate: 44099.6 becomes 44100.
            sample.fSampleRate = std::floor(ExtendedToDouble(common + 8) + 0.5);
            // Only an AIFC chunk names its compression; the bytes after a
            // plain AIFF chunk belong to the next chunk.
            if (aifc) {
                ReadExactly(stream, common + 18, 4);
                encoding = EncodingOf(common + 18);
                stream.Seek(static_cast<int64_t>(size) - 22, MStream::kFromCurrent);
            } else {
                stream.Seek(static_cast<int64_t>(size) - 18, MStream::kFromCurrent);
            }
        } else if (IsTag(chunk, "SSND")) {
            if (channels <= 0)
                ThrowInvalidAudioFile("Invalid channel count.");
            // In a plain AIFF file, encoding keeps its defaults: big-endian integers.
            if (!IsSupportedDepth(bits, encoding.isFloat))
                MThrowUntranslated("Invalid source bitrate.");
            uint8_t offsets[8];
            ReadExactly(stream, offsets, 8);
            const uint32_t offset = BigEndian32(offsets);
            // The block-size field is not used; offset bytes before the first sample are skipped.
            stream.Seek(offset, MStream::kFromCurrent);
            // A size of 1008 with an offset of 0 leaves 1000 sample bytes; a size smaller than
            // offset + 8 gives 0.
            const int64_t bytes = std::max<int64_t>(static_cast<int64_t>(size) - offset - 8, 0);
            RequireAvailable(stream, bytes, "Could not load AIFF samples.");
            std::unique_ptr<uint8_t[]> buffer = AllocateBytes(bytes);
            // Read takes an int32_t count, so a larger chunk is refused.
            if (bytes > 0x7fffffff || stream.Read(buffer.get(), static_cast<int32_t>(bytes)) != bytes)
                ThrowInvalidAudioFile("Could not load AIFF samples.");
            // Reverses the bytes of each sample; sowt data is left as it is.
            if (encoding.bigEndian)
                SwapSamples(buffer.get(), bytes, bits);
            sample.fFloat = encoding.isFloat;
            // Channels past kMaxChannels are passed on to be skipped.
            const int32_t kept = std::min(channels, MAudioSample::kMaxChannels);
            ConvertInterleavedSamples(sample, buffer.get(), bytes, bits, kept, encoding.isFloat, channels - kept,
                                      true);
            return;
        } else {
            // Odd sizes are padded to the next even length, as in WAV.
            stream.Seek((static_cast<int64_t>(size) + 1) & ~int64_t(1), MStream::kFromCurrent);
        }
    }
}

void ReadMAFStream(MAudioSample& sample, MStream& stream)
{
    sample.Free();
    uint8_t header[60];
    if (stream.Read(header, 60) != 60)
        ThrowInvalidAudioFile("No MAF header found.");
    // The header fields are little-endian: the tag at 0, the rate at 36, channels at 40 and frames
    // at 44. The float scale at 48 is copied in host byte order.
    const int32_t rate = static_cast<int32_t>(LittleEndian32(header + 36));
    const int32_t channels = static_cast<int32_t>(LittleEndian32(header + 40));
    const int32_t frames = static_cast<int32_t>(LittleEndian32(header + 44));
    float scale;
    std::memcpy(&scale, header + 48, 4);
    if (!IsTag(header, "MAF1") || channels <= 0 || frames <= 0 || rate <= 0)
        ThrowInvalidAudioFile("Invalid MAF header.");
    const int32_t kept = std::min(channels, MAudioSample::kMaxChannels);
    // Only the kept channels are checked and read; channels past them are never read.
    RequireAvailable(stream, static_cast<int64_t>(frames) * kept * 4, "Could not load samples.");
    sample.fSampleRate = rate;
    sample.fBitsPerSample = 32;
    sample.Allocate(kept, frames);
    // With a scale of 1, 2147483647 maps to 1.0 and -2147483648 to just below -1.0.
    const double factor = scale / 2147483647.0;
    uint8_t block[4096];
    // Each channel's frames are stored as one block, one channel after another, and are read in
    // that order, 1024 samples (4096 bytes) at a time.
    for (int32_t c = 0; c < kept; ++c) {
        float* out = sample.GetChannel(c);
        for (int32_t done = 0; done < frames;) {
            const int32_t count = std::min(frames - done, 1024);
            if (stream.Read(block, count * 4) != count * 4)
                ThrowInvalidAudioFile("Could not load samples.");
            for (int32_t i = 0; i < count; ++i)
                out[done + i] = static_cast<float>(static_cast<int32_t>(LittleEndian32(block + 4 * i)) * factor);
            done += count;
        }
    }
}

void LoadAudioFile(MAudioSample& sample, const MString& fileName)
{
    const MString extension = MFile::GetFileExtension(fileName);
    StreamReader reader = nullptr;
    // A known extension picks a single reader with no fallback, so its error reaches the caller.
    // Only the first three characters are compared for "aif", so aif, aiff and aifc all use the
    // AIFF reader.
    if (MatchesNoCase(extension, "mp3"))
        reader = ReadMP3Stream;
    else if (MatchesNoCase(extension, "flac"))
        reader = ReadFLACStream;
    else if (MatchesNoCase(extension, "wav"))
        reader = ReadWAVStream;
    else if (MString::CompareNoCase(extension, 0, MString("aif"), 0, 3) == 0)
        reader = ReadAIFFStream;
    else if (MatchesNoCase(extension, "maf"))
        reader = ReadMAFStream;
    if (reader != nullptr) {
        ReadFile(reader, sample, fileName);
    } else {
        bool read = false;
        // Each attempt opens the file again. An MException only moves on to the next reader, and
        // the first reader that returns wins.
        for (StreamReader attempt : {ReadWAVStream, ReadAIFFStream, ReadMAFStream, ReadFLACStream}) {
            try {
                ReadFile(attempt, sample, fileName);
                read = true;
                break;
            } catch (const MException&) {
            }
        }
        // The MP3 reader is tried only for mpg and mpeg, and only after the other readers fail.
        if (!read && (MatchesNoCase(extension, "mpg") || MatchesNoCase(extension, "mpeg"))) {
            try {
                ReadFile(ReadMP3Stream, sample, fileName);
                read = true;
            } catch (const MException&) {
            }
        }
        if (!read)
            throw MException(MString(),
                             MStringFormatter::Format(MTranslateMessage("Unknown audio format {0}."), fileName),
                             MException::kGeneral);
    }
    // A reader that succeeds but yields no frames still fails here.
    if (sample.GetLength() <= 0)
        MThrowUntranslated("Empty audio file.");
}
