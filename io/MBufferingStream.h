#pragma once
// The base of streams that transform data in fixed-size blocks on its way to
// or from another stream (which is not owned). Written bytes are gathered
// into plain blocks; each full block is encoded by the subclass and written
// below. Reading takes encoded blocks from below and hands out the decoded
// bytes. A block processor may change each block just before and just after
// it is encoded or decoded; the CBC processor chains the blocks.
//
//   writing:  subclass(&target, kWriting) → Write… → Finish → destroy
//   reading:  subclass(&source, kReading) → Read… until it delivers less
//
// A writer destroyed without Finish drops its pending partial block.

#include <memory>

#include "io/MByteBlock.h"
#include "io/MStream.h"

class MBufferingStream : public MStream {
public:
    // Directions a subclass records for its users.
    enum : int32_t {
        kReading = 0,
        kWriting = 1,
    };

    // Changes blocks around their encoding and decoding. This base passes
    // everything through: each block, the last one included, is encoded
    // whole, the last one filled up with zero bytes.
    class BlockModificationProcessor {
    public:
        BlockModificationProcessor() = default;
        virtual ~BlockModificationProcessor();
        BlockModificationProcessor(const BlockModificationProcessor&) = delete;
        BlockModificationProcessor& operator=(const BlockModificationProcessor&) = delete;

        virtual void SetBlockSizes(int32_t plainSize, int32_t encodedSize);
        // Before a plain block holding count valid bytes is encoded: true to
        // encode it, false to write its first count bytes as they are.
        virtual bool PrepareEncode(uint8_t* block, int32_t& count);
        // After encoding; returns the encoded size.
        virtual int32_t AfterEncode(uint8_t* block);
        // Before count bytes read from below are decoded: true to decode
        // them, false to hand them out as they are.
        virtual bool PrepareDecode(uint8_t* block, int32_t& count);
        // After decoding; returns the plain size.
        virtual int32_t AfterDecode(uint8_t* block);

        int32_t GetPlainSize() const { return fPlainSize; }
        int32_t GetEncodedSize() const { return fEncodedSize; }

    protected:
        int32_t fPlainSize = 0;
        int32_t fEncodedSize = 0;
    };

    // Cipher-block chaining with an all-zero initialisation vector. A final
    // partial block is not encoded: it is XORed with the first bytes of the
    // last full plain block, so the encoded data is exactly as long as the
    // plain data.
    class CBCBlockModification : public BlockModificationProcessor {
    public:
        CBCBlockModification() = default;
        ~CBCBlockModification() override;

        // Also restarts the chain.
        void SetBlockSizes(int32_t plainSize, int32_t encodedSize) override;
        bool PrepareEncode(uint8_t* block, int32_t& count) override;
        int32_t AfterEncode(uint8_t* block) override;
        bool PrepareDecode(uint8_t* block, int32_t& count) override;
        int32_t AfterDecode(uint8_t* block) override;

    private:
        // The smaller of the two block sizes: the bytes that are chained.
        int32_t fChainLength = 0;
        // After each full block: the last plain block.
        MByteBlock fSaved;
        // After each full block: the last encoded block.
        MByteBlock fChain;
    };

    // Deletes the processor; a pending partial block is not written.
    ~MBufferingStream() override;
    MBufferingStream(const MBufferingStream&) = delete;
    MBufferingStream& operator=(const MBufferingStream&) = delete;

    // Nothing reaches the stream below until a plain block is full. Throws
    // "Buffering stream has not been initialized." (code 258) before the
    // block sizes are set.
    void Write(const void* bytes, int32_t count) override;
    // Delivers fewer bytes than asked only when the stream below has run
    // dry; a final unit shorter than an encoded block is the last partial
    // block. Throws as Write before the block sizes are set.
    int32_t Read(void* buffer, int32_t count) override;

    // Writes the pending partial block below, encoded or as the processor
    // leaves it. The stream below is not flushed.
    virtual void Finish();
    // Turns one full plain block into one encoded block.
    virtual void EncodeBlock(const uint8_t* plain, uint8_t* encoded) = 0;
    // Turns one encoded block into one plain block.
    virtual void DecodeBlock(const uint8_t* encoded, uint8_t* plain) = 0;

    // Null installs a pass-through processor.
    void SetProcessor(std::unique_ptr<BlockModificationProcessor> processor);
    // Allocates both blocks, restarts the block state and passes the sizes
    // to the processor.
    void SetBlockSizes(int32_t plainSize, int32_t encodedSize);

    int32_t GetDirection() const { return fDirection; }
    MStream* GetUnderlyingStream() const { return fStream; }

protected:
    MBufferingStream(MStream* stream, int32_t direction);

private:
    bool HasBlockSizes() const { return fPlain.GetSize() > 0 && fEncoded.GetSize() > 0; }
    // Encodes the plain block (count valid bytes) and writes it below, or
    // writes its first count bytes when the processor declines.
    void WriteBlock(int32_t count);
    // Reads below until a whole encoded block is there or the stream below
    // delivers nothing; returns the bytes held.
    int32_t FillEncodedBlock();

    int32_t fDirection;
    MStream* fStream;
    MByteBlock fPlain;
    MByteBlock fEncoded;
    // Writing: bytes gathered in the plain block. Reading: bytes of the
    // current decoded block already handed out.
    int32_t fPlainCount = 0;
    // Reading: bytes handed out of a block passed through undecoded, and
    // how many bytes that block held.
    int32_t fRawOffset = 0;
    int32_t fRawCount = 0;
    std::unique_ptr<BlockModificationProcessor> fProcessor;
};
