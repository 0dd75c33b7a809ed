#pragma once
// Compresses what is written to it into another stream, or decompresses what
// it reads from another stream, in the zlib format (two-byte header, deflate
// data, Adler-32 trailer). A stream serves one direction at a time, chosen by
// Init; a compressing stream must be completed with Finish.
//
//   compressing:   Init(&target, true, 100) → Write… → Finish → Close/destructor
//   decompressing: Init(&source, false, 100) → Read… → Close/destructor

#include "io/MStream.h"

#include <memory>

struct z_stream_s;

class MZLibStream : public MStream {
public:
    static constexpr int32_t kBlockSize = 4096;
    // The most that compressed XML (a stored preset, an exchange reply, a
    // state chunk) may unpack to: a few kilobytes can otherwise unpack to
    // gigabytes, and the parsed tree takes many times more.
    static constexpr int64_t kMaximumInflatedXML = int64_t(8) << 20;

    MZLibStream();
    // Runs Close; an unfinished compressing stream is released silently.
    ~MZLibStream() override;
    MZLibStream(const MZLibStream&) = delete;
    MZLibStream& operator=(const MZLibStream&) = delete;

    // Closes the stream (which throws "ZLIB stream has not been terminated."
    // for an unfinished compressing stream), then sets it up over the given
    // stream, which is not owned. Quality 1-10 gives level 0 (stored), 11-20
    // level 1, ..., 91-100 level 9. A null stream leaves the object idle.
    void Init(MStream* stream, bool compress, int32_t quality);

    MStream* GetSubStream() override { return fStream; }
    // Compresses; output reaches the underlying stream in pieces of at most
    // 4096 bytes as the compressor emits it.
    void Write(const void* bytes, int32_t count) override;
    // Decompresses. Damaged data throws "Source compressed stream has invalid
    // content." with code 256, and so does every Read after it; data cut
    // short throws the same with code 0. After the end of the compressed
    // data every Read returns 0.
    int32_t Read(void* buffer, int32_t count) override;
    // The number of uncompressed bytes since Init.
    int64_t GetPosition() override;
    // Passed to the underlying stream; the compressor is not flushed.
    void Flush() override;
    // Decompressing: the most bytes Read may give since Init (0, the
    // default, sets no limit). A Read that would go beyond throws "The
    // compressed data unpacks to more than {0} MB; it is refused." (code
    // 256), and so does every Read after it.
    void SetOutputLimit(int64_t bytes) { fOutputLimit = bytes > 0 ? bytes : 0; }
    int64_t GetOutputLimit() const { return fOutputLimit; }
    // The limit was reached: the data is not damaged, only too large.
    bool IsOverLimit() const { return fOverLimit; }
    // Throws the refusal (again): for a reader that caught something else
    // from the parse that met it.
    [[noreturn]] void ThrowOverLimit();
    // Decompressing: true once the compressed data has ended, or when no
    // compressed byte is left here or in the underlying stream.
    bool IsEOF() override;

    // Ends the decompressor, or forgets a finished compressor, and drops the
    // underlying stream.
    virtual void Close();
    // Completes the compressed data and ends the compressor; required after
    // the last Write.
    virtual void Finish();

private:
    // Throws "ZLIB stream has not been initialized." (code 258) unless the
    // stream is live in the given direction.
    void RequireDirection(bool compress) const;
    void ReleaseState() noexcept;
    // Writes the compressor's output block to the underlying stream; true
    // when the block was full.
    bool PassOutput();
    [[noreturn]] void ThrowDamaged();
    // Counts bytes given by Read and refuses them beyond the limit.
    int32_t Delivered(int32_t count);

    int32_t fCompress = 0;
    MStream* fStream = nullptr;
    std::unique_ptr<z_stream_s> fState;
    // Decompressing: the end of the compressed data was reached, or the data
    // proved damaged (every later Read fails the same way).
    bool fEnded = false;
    bool fDamaged = false;
    bool fOverLimit = false;
    int64_t fOutputLimit = 0;
    unsigned char fInput[kBlockSize];
    unsigned char fOutput[kBlockSize];
    int64_t fUncompressedCount = 0;
};
