/*
 * Wraps a zlib z_stream for one direction at a time. Init allocates the state, and a non-null
 * fState on a compressing stream means Finish is still owed, which Close checks. Write feeds
 * deflate and passes each 4096-byte output block to the underlying stream, and Finish drains
 * Z_FINISH output and releases the state. Read pulls 4096-byte input blocks and inflates them into
 * the caller's buffer. The fEnded, fDamaged and fOverLimit flags make every later Read answer the
 * same way.
 */
#include "io/MZLibStream.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

#include <zlib.h>

#include <algorithm>

namespace {

[[noreturn]] void ThrowInvalidContent(int32_t code)
{
    MThrow("Source compressed stream has invalid content.", code);
}


[[noreturn]] void ThrowNotInitialized()
{
    MThrow("ZLIB stream has not been initialized.", MException::kStreamNotInitialized);
}

// Examples: quality 100 gives 99/10 = 9, quality 15 gives 1, and quality 0 gives -1/10 = 0 under
// truncation; anything out of range is clamped to 0-9.
int CompressionLevel(int32_t quality)
{
    int32_t level = (quality - 1) / 10;
    return level < 0 ? 0 : level > 9 ? 9 : level;
}

} // namespace

MZLibStream::MZLibStream() = default;

MZLibStream::~MZLibStream()
{
    // An unfinished compressor (a write failed half-way) is dropped without
    // the report Close would throw.
    ReleaseState();
}

// Called by the destructor, Finish and Close; it ends the state with the call matching the
// direction.
void MZLibStream::ReleaseState() noexcept
{
    if (!fState)
        return;
    if (fCompress)
        deflateEnd(fState.get());
    else
        inflateEnd(fState.get());
    fState.reset();
}

void MZLibStream::RequireDirection(bool compress) const
{
    if (!fState || (fCompress != 0) != compress)
        ThrowNotInitialized();
}

// Close runs first, so an unfinished compressor throws before anything is changed. The output
// limit is kept across Init. With a null stream no state is made, and Read and Write then throw
// "not initialized".
void MZLibStream::Init(MStream* stream, bool compress, int32_t quality)
{
    Close();
    fCompress = compress ? 1 : 0;
    fStream = stream;
    fUncompressedCount = 0;
    fEnded = false;
    fDamaged = false;
    fOverLimit = false;
    if (!stream)
        return;

    auto state = std::make_unique<z_stream>();
    int result = compress ? deflateInit(state.get(), CompressionLevel(quality)) : inflateInit(state.get());
    // On failure fStream is cleared so that a later Close does nothing; the unique_ptr frees the
    // half-made state.
    if (result != Z_OK) {
        fStream = nullptr;
        MThrow(compress ? "Could not initialize deflating." : "Could not initialize inflating.", MException::kStreamSetup);
    }
    fState = std::move(state);
}

bool MZLibStream::PassOutput()
{
    // Produced is what deflate put into fOutput. A full block means deflate may hold more output,
    // so the caller's loop runs again; for example, 10000 bytes of output pass as 4096, 4096 and
    // 1808.
    const int32_t produced = kBlockSize - int32_t(fState->avail_out);
    if (produced > 0)
        fStream->Write(fOutput, produced);
    return fState->avail_out == 0;
}

void MZLibStream::Write(const void* bytes, int32_t count)
{
    RequireDirection(true);
    if (count <= 0)
        return;
    fState->next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    fState->avail_in = uInt(count);
    do {
        fState->next_out = fOutput;
        fState->avail_out = kBlockSize;
        deflate(fState.get(), Z_NO_FLUSH);
    } while (PassOutput());
    // Counted only after all of the input has been handed to deflate.
    fUncompressedCount += count;
}

void MZLibStream::Finish()
{
    RequireDirection(true);
    // Input left over from a write that failed half-way is no longer there.
    fState->next_in = nullptr;
    fState->avail_in = 0;
    do {
        fState->next_out = fOutput;
        fState->avail_out = kBlockSize;
        deflate(fState.get(), Z_FINISH);
    } while (PassOutput());
    // Releasing the state here is what lets Close accept the stream.
    ReleaseState();
}

int32_t MZLibStream::Read(void* buffer, int32_t count)
{
    RequireDirection(false);
    if (fOverLimit)
        ThrowOverLimit();
    if (fDamaged)
        ThrowInvalidContent(MException::kStreamData);
    if (count <= 0 || fEnded)
        return 0;
    // One byte beyond the limit is asked for, so that data ending exactly
    // at the limit is told from data going on.
    if (fOutputLimit > 0)
        count = int32_t(std::min<int64_t>(count, fOutputLimit - fUncompressedCount + 1));
    z_stream& state = *fState;
    state.next_out = static_cast<Bytef*>(buffer);
    state.avail_out = uInt(count);
    for (;;) {
        if (state.avail_in == 0) {
            int32_t delivered = fStream->Read(fInput, kBlockSize);
            // A source that has run dry before the end of the compressed data is the "cut short"
            // case and throws with code kGeneral.
            if (delivered <= 0 || delivered > kBlockSize)
                ThrowInvalidContent(MException::kGeneral);
            state.next_in = fInput;
            state.avail_in = uInt(delivered);
        }
        const uInt inputBefore = state.avail_in;
        const uInt outputBefore = state.avail_out;
        int result = inflate(&state, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END) {
            fEnded = true;
            // Returns what this call produced, which may be less than count; later Reads return 0.
            return Delivered(count - int32_t(state.avail_out));
        }
        // Z_BUF_ERROR only means no progress was possible this round, so the loop fetches input or
        // returns.
        if (result != Z_OK && result != Z_BUF_ERROR)
            ThrowDamaged();
        if (state.avail_out == 0)
            return Delivered(count);
        // Input left but nothing taken and nothing given: the decompressor
        // cannot go on, and asking again would never end.
        if (state.avail_in > 0 && state.avail_in == inputBefore && state.avail_out == outputBefore)
            ThrowDamaged();
    }
}

// Counts first and then checks, so the call that crosses the limit throws even though its bytes
// are already in the caller's buffer.
int32_t MZLibStream::Delivered(int32_t count)
{
    fUncompressedCount += count;
    if (fOutputLimit > 0 && fUncompressedCount > fOutputLimit)
        ThrowOverLimit();
    return count;
}

void MZLibStream::ThrowOverLimit()
{
    // The flag makes every later Read throw the same refusal.
    fOverLimit = true;
    const int64_t megabytes = (fOutputLimit + (int64_t(1) << 20) - 1) >> 20;
    MThrowUntranslated(MStringFormatter::Format(
                           MTranslateMessage(MString("The compressed data unpacks to more than {0} MB; it is refused.")),
                           megabytes),
                       MException::kStreamData);
}

void MZLibStream::ThrowDamaged()
{
    fDamaged = true;
    ThrowInvalidContent(MException::kStreamData);
}

// Does nothing when no stream is set. A compressor whose state is still live throws and is left
// untouched. The uncompressed count is not reset, so GetPosition still reports it.
void MZLibStream::Close()
{
    if (!fStream)
        return;
    if (fCompress && fState)
        MThrowUntranslated("ZLIB stream has not been terminated.", MException::kStreamData);
    ReleaseState();
    fStream = nullptr;
    fEnded = false;
    fDamaged = false;
    fOverLimit = false;
}

int64_t MZLibStream::GetPosition()
{
    return fUncompressedCount;
}

void MZLibStream::Flush()
{
    if (!fStream)
        ThrowNotInitialized();
    fStream->Flush();
}

bool MZLibStream::IsEOF()
{
    if (!fStream)
        ThrowNotInitialized();
    // For a decompressor, the end of the compressed data, or input still buffered here, decides
    // the answer before the underlying stream is asked.
    if (!fCompress && fState) {
        if (fEnded)
            return true;
        if (fState->avail_in > 0)
            return false;
    }
    return fStream->IsEOF();
}
