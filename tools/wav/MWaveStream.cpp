/*
 * Moves WAVE audio between disk and planar float buffers a block at a time. MFileBytes lets
 * ParseWaveLayout walk an open file's chunks with bounds checks. MWaveReader keeps that layout and
 * decodes only the frames asked for. MAudioSource::Read clips each request to the audio and fills
 * the rest with silence. MWaveWriter frames the whole file with FrameWave and writes its head into
 * a newly created temporary; Write appends encoded blocks, and Commit adds the tail and moves the
 * temporary onto the target path.
 */
#include "tools/wav/MWaveStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/MException.h"

namespace {

// Every error this file reports is thrown from here with a code that separates setup failures from
// damaged or unwritable data.
[[noreturn]] void Fail(const char* message, int32_t code)
{
    MThrowUntranslated(MString(message), code);
}

// The bytes of an open file.
class MFileBytes : public MWaveBytes {
public:
    MFileBytes(std::FILE* file, uint64_t size) : fFile(file), fSize(size) {}
    uint64_t GetSize() const override { return fSize; }
    void Read(uint64_t offset, void* destination, size_t count) const override
    {
        // Written as count > fSize - offset rather than offset + count > fSize so a huge count
        // cannot wrap around; offset is tested first so the subtraction cannot underflow.
        if (offset > fSize || count > fSize - offset)
            Fail("The file cannot be read.", MException::kStreamData);
        // A zero-length read succeeds without seeking, even at an offset equal to the size.
        if (count > 0 && (fseeko(fFile, static_cast<off_t>(offset), SEEK_SET) != 0 ||
                          std::fread(destination, 1, count, fFile) != count))
            Fail("The file cannot be read.", MException::kStreamData);
    }

private:
    // Borrowed from MWaveReader, which opens and closes it; this object only reads through it.
    std::FILE* fFile;
    // The size fstat reported at open; reads past it are refused before any seek.
    uint64_t fSize;
};

// Moves the finished temporary into place; without `replace` never over an
// existing file, even one that appeared while the temporary was written.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace)
{
    if (replace)
        return std::rename(from.c_str(), to.c_str()) == 0;
    // With RENAME_NOREPLACE the call fails with EEXIST when the target exists, and Commit reads
    // errno afterwards to report that case.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS mean the exclusive rename is not available here; any other error, EEXIST
    // included, ends the attempt.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exclusive rename: a link never replaces either.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    // The link already put the finished bytes at the target, so the result of unlink does not
    // change the return value.
    unlink(from.c_str());
    return true;
}

}  // namespace

// --- Sources -----------------------------------------------------------------------

void MAudioSource::Read(int64_t start, int32_t count, float* const* channels)
{
    // The shifted array below has room for kMaxWaveChannels pointers, so a source with more
    // channels is refused before any buffer is touched.
    if (GetChannelCount() > kMaxWaveChannels)
        Fail("The WAVE channel count is invalid.", MException::kInvalidArgument);
    if (count < 1)
        return;
    // The part of the window inside the audio: [low, high) of the buffers.
    const int64_t low = std::clamp<int64_t>(-start, 0, count);
    // Clamping high to at least low makes a window that lies wholly past the end an empty range
    // rather than a negative one.
    const int64_t high = std::clamp<int64_t>(GetFrameCount() - start, low, count);
    for (int32_t c = 0; c < GetChannelCount(); ++c) {
        std::fill(channels[c], channels[c] + low, 0.0f);
        std::fill(channels[c] + high, channels[c] + count, 0.0f);
    }
    // The window misses the audio entirely, so ReadInside is never called with zero frames.
    if (high == low)
        return;
    // Each pointer is moved forward by low so that ReadInside writes its first frame where that
    // frame belongs in the caller's buffer.
    float* shifted[kMaxWaveChannels];
    for (int32_t c = 0; c < GetChannelCount(); ++c)
        shifted[c] = channels[c] + low;
    ReadInside(start + low, static_cast<int32_t>(high - low), shifted);
}

// Relies on Read having clipped the range, which keeps the iterators inside each channel; fAudio
// is a reference, so the audio must outlive the source.
void MWaveAudioSource::ReadInside(int64_t start, int32_t count, float* const* channels)
{
    for (int32_t c = 0; c < GetChannelCount(); ++c)
        std::copy_n(fAudio.channels[static_cast<size_t>(c)].begin() + start, count, channels[c]);
}

MWaveReader::MWaveReader(const std::string& path)
{
    fFile = std::fopen(path.c_str(), "rb");
    if (fFile == nullptr)
        Fail("The file cannot be opened.", MException::kStreamSetup);
    struct stat status;
    // MFileBytes bounds every read by st_size, so only a regular file is accepted.
    if (fstat(fileno(fFile), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(fFile);
        Fail("The file cannot be read.", MException::kStreamData);
    }
    // A constructor that throws gets no destructor call, so the file is closed here before the
    // exception goes on.
    try {
        fLayout = ParseWaveLayout(MFileBytes(fFile, static_cast<uint64_t>(status.st_size)));
    } catch (...) {
        std::fclose(fFile);
        throw;
    }
}

MWaveReader::~MWaveReader()
{
    std::fclose(fFile);
}

void MWaveReader::ReadInside(int64_t start, int32_t count, float* const* channels)
{
    // fBytes is reused between calls and keeps its capacity. Example: 16-bit stereo has a frame
    // size of 4, so 1000 frames from start 500 read 4000 bytes at dataOffset + 2000.
    const size_t frameSize = static_cast<size_t>(fLayout.GetFrameSize());
    fBytes.resize(static_cast<size_t>(count) * frameSize);
    const uint64_t offset = fLayout.dataOffset + static_cast<uint64_t>(start) * frameSize;
    if (fseeko(fFile, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(fBytes.data(), 1, fBytes.size(), fFile) != fBytes.size())
        Fail("The file cannot be read.", MException::kStreamData);
    DecodeWaveFrames(fBytes.data(), fLayout.format, fLayout.channels, count, channels);
}

// --- Writer ------------------------------------------------------------------------

MWaveWriter::MWaveWriter(const std::string& path, const MWaveFormat& format, int32_t channels,
                         const std::vector<MWaveChunk>& chunks, int64_t frames)
    : fPath(path), fFormat(format), fChannels(channels), fFrames(frames)
{
    // Framing comes first so that a format or chunk list that cannot be written throws before any
    // file is created; only the tail is kept for Commit.
    MWaveFrame frame = FrameWave(format, channels, chunks, frames);
    fTail = std::move(frame.tail);
    // A name of our own that no other file has: the temporary never
    // replaces anything either.
    for (int32_t attempt = 0; attempt < 100 && fFile == nullptr; ++attempt) {
        const std::string name = path + ".kestrune-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        fFile = fdopen(descriptor, "wb");
        // The file was created but cannot be used as a stream, so its descriptor is closed and its
        // name removed.
        if (fFile == nullptr) {
            close(descriptor);
            unlink(name.c_str());
            break;
        }
        // fTemporary is set only once the stream exists, and the destructor removes whatever it
        // names.
        fTemporary = name;
    }
    if (fFile == nullptr)
        Fail("The file cannot be created.", MException::kStreamSetup);
    // The head is written once the file exists; Write appends samples directly after it.
    Put(frame.head);
}

MWaveWriter::~MWaveWriter()
{
    // Commit clears fFile before closing it, so a committed writer skips this. Any other writer
    // closes the stream and deletes its temporary.
    if (fFile != nullptr) {
        std::fclose(fFile);
        std::remove(fTemporary.c_str());
    }
}

void MWaveWriter::Put(const std::vector<uint8_t>& bytes)
{
    // Also refuses writes after Commit, when fFile is null.
    if (fFile == nullptr || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), fFile) != bytes.size()))
        Fail("The file cannot be written.", MException::kStreamData);
}

void MWaveWriter::Write(const float* const* channels, int32_t count)
{
    // Compared against fFrames - fWritten so the test cannot overflow. The head already declares
    // fFrames frames, so more frames would not match the sizes written there.
    if (count < 0 || count > fFrames - fWritten)
        Fail("More frames than the file was made for.", MException::kInvalidArgument);
    fBytes.clear();
    EncodeWaveFrames(channels, fFormat, fChannels, count, fBytes);
    Put(fBytes);
    fWritten += count;
}

void MWaveWriter::Commit(bool replace)
{
    // A short file would contradict the sizes in its head, so it is refused; the destructor then
    // removes the temporary.
    if (fWritten != fFrames)
        Fail("Fewer frames than the file was made for.", MException::kInvalidArgument);
    Put(fTail);
    // fFile is cleared before fclose so that the destructor neither closes the stream again nor
    // removes the temporary after a successful move.
    std::FILE* file = fFile;
    fFile = nullptr;
    // fclose flushes the buffered bytes, and if it fails nothing is moved into place.
    const bool closed = std::fclose(file) == 0;
    if (closed && MoveIntoPlace(fTemporary, fPath, replace))
        return;
    // errno is read before std::remove can change it. EEXIST comes from the exclusive rename or
    // the link when a file already stood at the path.
    const bool exists = errno == EEXIST;
    std::remove(fTemporary.c_str());
    if (exists)
        Fail("The file exists already.", MException::kStreamSetup);
    Fail("The file cannot be written.", MException::kStreamData);
}

// --- Whole files -------------------------------------------------------------------

MWaveAudio ReadWaveFile(const std::string& path)
{
    MWaveReader reader(path);
    const MWaveLayout& layout = reader.GetLayout();
    MWaveAudio audio;
    audio.format = layout.format;
    audio.chunks = layout.chunks;
    // Every channel is sized to its full length up front, so each piece is decoded straight into
    // its place.
    audio.channels.assign(static_cast<size_t>(layout.channels), std::vector<float>(static_cast<size_t>(layout.frames)));
    // Pieces keep the reader's scratch buffer to at most 65536 frames. Example: 150000 frames are
    // read as 65536, 65536 and 18928.
    constexpr int32_t kPiece = 65536;
    float* channels[kMaxWaveChannels];
    for (int64_t position = 0; position < layout.frames; position += kPiece) {
        for (int32_t c = 0; c < layout.channels; ++c)
            channels[c] = audio.channels[static_cast<size_t>(c)].data() + position;
        reader.Read(position, static_cast<int32_t>(std::min<int64_t>(kPiece, layout.frames - position)), channels);
    }
    return audio;
}

void WriteWaveFile(const std::string& path, const MWaveAudio& audio, bool replace)
{
    const int64_t frames = audio.GetFrameCount();
    // Lengths are checked before the writer exists, so unequal channels never create a temporary.
    for (const auto& channel : audio.channels)
        if (static_cast<int64_t>(channel.size()) != frames)
            Fail("The channels differ in length.", MException::kInvalidArgument);
    MWaveWriter writer(path, audio.format, audio.GetChannelCount(), audio.chunks, frames);
    constexpr int32_t kPiece = 65536;
    const float* channels[kMaxWaveChannels];
    for (int64_t position = 0; position < frames; position += kPiece) {
        for (int32_t c = 0; c < audio.GetChannelCount(); ++c)
            channels[c] = audio.channels[static_cast<size_t>(c)].data() + position;
        writer.Write(channels, static_cast<int32_t>(std::min<int64_t>(kPiece, frames - position)));
    }
    // If anything before this threw, the writer's destructor removes the temporary and any old
    // file at the path stays as it was.
    writer.Commit(replace);
}
