#pragma once
// Hash streams swallow what is written to them and produce a digest.
//
//   make or Reset → Write… (any pieces) → Finish → WriteDigest / GetDigestSize
//
// Finish does not reset: a stream is Reset before the next message. Writing
// after Finish without Reset gives no meaningful digest. Read fails as the
// missing service "read from stream".

#include "io/MByteBlock.h"
#include "io/MStream.h"

class MHashStream : public MStream {
public:
    // Block size 0: Write fails until SetBlockSize.
    MHashStream() = default;
    ~MHashStream() override;
    MHashStream(const MHashStream&) = delete;
    MHashStream& operator=(const MHashStream&) = delete;

    // Gathers full blocks for ProcessBlock. Throws "Cryptographic hash stream
    // has not been initialized." (code 0) while the block size is 0.
    void Write(const void* bytes, int32_t count) override;

    // Drops the bytes of an unfinished block.
    virtual void Reset();
    // Zero-fills and processes an unfinished block.
    virtual void Finish();
    virtual void WriteDigest(MStream& stream) = 0;
    virtual int32_t GetDigestSize() = 0;
    virtual void ProcessBlock(const uint8_t* block);

    // A new block of n bytes (none when n < 1) when n differs from the
    // current size; the fill becomes 0 in every case.
    void SetBlockSize(int32_t n);
    int32_t GetBlockSize() const { return fBlock.GetSize(); }

protected:
    // Bytes gathered in the block.
    int32_t fFill = 0;
    MByteBlock fBlock;
};

// RIPEMD-160. The digest is the five state words, each least significant
// byte first (20 bytes).
class MRIPEMDStream : public MHashStream {
public:
    static constexpr int32_t kDigestSize = 20;

    MRIPEMDStream();
    ~MRIPEMDStream() override;

    void Reset() override;
    void Finish() override;
    void WriteDigest(MStream& stream) override;
    int32_t GetDigestSize() override { return kDigestSize; }
    // Compresses one 64-byte block and counts it.
    void ProcessBlock(const uint8_t* block) override;

private:
    uint32_t fState[5];
    uint64_t fProcessedBytes = 0;
};

// MD5 (RFC 1321). It gathers its input in its own block and never uses the
// base's. The digest is the four state words, each least significant byte
// first (16 bytes).
class MMD5Stream : public MHashStream {
public:
    static constexpr int32_t kDigestSize = 16;

    MMD5Stream();
    ~MMD5Stream() override;

    void Write(const void* bytes, int32_t count) override;
    void Reset() override;
    void Finish() override;
    void WriteDigest(MStream& stream) override;
    int32_t GetDigestSize() override { return kDigestSize; }

private:
    uint64_t fBitCount = 0;
    uint8_t fInput[64];
    uint32_t fState[4];
};
