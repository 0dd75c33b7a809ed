/*
 * Implements the block-buffering stream and its two block processors. On writing, MGatherBlocks
 * collects bytes into the plain block, and each full block goes through the processor's
 * PrepareEncode, the subclass's EncodeBlock and AfterEncode before being written below; Finish
 * sends the partial tail. On reading, FillEncodedBlock collects one encoded block from below, and
 * the processor then decides whether it is decoded or handed out as it is. Bytes left over stay in
 * the plain or encoded block for the next Read, tracked by fPlainCount and fRawOffset.
 * SetBlockSizes must come before Write or Read, and the CBC processor carries state from block to
 * block, so blocks must pass in stream order.
 */
#include "io/MBufferingStream.h"

#include "core/MException.h"

#include <cstring>

namespace {

[[noreturn]] void ThrowNotInitialized()
{
    MThrow("Buffering stream has not been initialized.", MException::kStreamNotInitialized);
}

void XorBytes(uint8_t* target, const uint8_t* other, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        target[i] ^= other[i];
}

} // namespace

// The pass-through processor.

MBufferingStream::BlockModificationProcessor::~BlockModificationProcessor() = default;

void MBufferingStream::BlockModificationProcessor::SetBlockSizes(int32_t plainSize, int32_t encodedSize)
{
    fPlainSize = plainSize;
    fEncodedSize = encodedSize;
}

bool MBufferingStream::BlockModificationProcessor::PrepareEncode(uint8_t* block, int32_t& count)
{
    // Zero-fills the tail so the encoder always sees a whole block: with a plain size of 8 and a
    // count of 3, bytes 3 to 7 become zero.
    if (count < fPlainSize)
        std::memset(block + count, 0, size_t(fPlainSize - count));
    return true;
}

int32_t MBufferingStream::BlockModificationProcessor::AfterEncode(uint8_t*)
{
    return fEncodedSize;
}

bool MBufferingStream::BlockModificationProcessor::PrepareDecode(uint8_t*, int32_t&)
{
    return true;
}

int32_t MBufferingStream::BlockModificationProcessor::AfterDecode(uint8_t*)
{
    return fPlainSize;
}

// Cipher-block chaining.

MBufferingStream::CBCBlockModification::~CBCBlockModification() = default;

void MBufferingStream::CBCBlockModification::SetBlockSizes(int32_t plainSize, int32_t encodedSize)
{
    BlockModificationProcessor::SetBlockSizes(plainSize, encodedSize);
    // Only the bytes both blocks have are chained; negative sizes give a chain length of 0.
    const int32_t shorter = plainSize < encodedSize ? plainSize : encodedSize;
    fChainLength = shorter > 0 ? shorter : 0;
    // Reset zero-fills both blocks, so the chain restarts from an all-zero vector.
    fSaved.Reset(fChainLength);
    fChain.Reset(fChainLength);
}

bool MBufferingStream::CBCBlockModification::PrepareEncode(uint8_t* block, int32_t& count)
{
    if (count >= fPlainSize) {
        // The plain block is kept before it is XORed, so that a later partial block can be masked
        // with it.
        std::memcpy(fSaved.Get(), block, size_t(fChainLength));
        XorBytes(block, fChain.Get(), fChainLength);
        return true;
    }
    // The last partial block: masked by the last full plain block (all zero
    // when there was none), not encoded.
    XorBytes(block, fSaved.Get(), count < fChainLength ? count : fChainLength);
    return false;
}

int32_t MBufferingStream::CBCBlockModification::AfterEncode(uint8_t* block)
{
    // This encoded block is what the next full block is XORed with.
    std::memcpy(fChain.Get(), block, size_t(fChainLength));
    return fEncodedSize;
}

bool MBufferingStream::CBCBlockModification::PrepareDecode(uint8_t* block, int32_t& count)
{
    if (count >= fEncodedSize) {
        // While decoding, fSaved first holds the encoded block; AfterDecode moves it into fChain
        // once the block is decoded.
        std::memcpy(fSaved.Get(), block, size_t(fChainLength));
        return true;
    }
    // Undoes the masking from PrepareEncode with the last decoded plain block, which AfterDecode
    // left in fSaved.
    XorBytes(block, fSaved.Get(), count < fChainLength ? count : fChainLength);
    return false;
}

int32_t MBufferingStream::CBCBlockModification::AfterDecode(uint8_t* block)
{
    uint8_t* chain = fChain.Get();
    uint8_t* saved = fSaved.Get();
    // Per byte: the plain byte is the decoded byte XOR the previous encoded byte, the chain takes
    // this block's encoded byte, and fSaved takes the plain byte for a possible partial tail.
    for (int32_t i = 0; i < fChainLength; ++i) {
        const uint8_t plain = block[i] ^ chain[i];
        block[i] = plain;
        chain[i] = saved[i];
        saved[i] = plain;
    }
    return fPlainSize;
}

// The stream.

MBufferingStream::MBufferingStream(MStream* stream, int32_t direction)
    : fDirection(direction), fStream(stream)
{
}

MBufferingStream::~MBufferingStream() = default;

void MBufferingStream::SetProcessor(std::unique_ptr<BlockModificationProcessor> processor)
{
    // Sizes that are already set are handed to the new processor, which for CBC also restarts its
    // chain.
    fProcessor = processor ? std::move(processor) : std::make_unique<BlockModificationProcessor>();
    if (HasBlockSizes())
        fProcessor->SetBlockSizes(fPlain.GetSize(), fEncoded.GetSize());
}

void MBufferingStream::SetBlockSizes(int32_t plainSize, int32_t encodedSize)
{
    fEncoded.Reset(encodedSize);
    fPlain.Reset(plainSize);
    fPlainCount = 0;
    fRawOffset = 0;
    fRawCount = 0;
    if (!fProcessor)
        fProcessor = std::make_unique<BlockModificationProcessor>();
    fProcessor->SetBlockSizes(fPlain.GetSize(), fEncoded.GetSize());
}

void MBufferingStream::WriteBlock(int32_t count)
{
    if (fProcessor->PrepareEncode(fPlain.Get(), count)) {
        EncodeBlock(fPlain.Get(), fEncoded.Get());
        fProcessor->AfterEncode(fEncoded.Get());
        fStream->Write(fEncoded.Get(), fEncoded.GetSize());
    } else if (count > 0) {
        fStream->Write(fPlain.Get(), count);
    }
}

void MBufferingStream::Write(const void* bytes, int32_t count)
{
    if (!HasBlockSizes())
        ThrowNotInitialized();
    // A processor that declines a full block gets it written as it is, so
    // that writing always makes progress.
    MGatherBlocks(fPlain.Get(), fPlain.GetSize(), fPlainCount, bytes, count,
                  [this](const uint8_t*) { WriteBlock(fPlain.GetSize()); });
}

void MBufferingStream::Finish()
{
    // The counters are reset even when nothing is pending, so the stream starts from a clean block
    // state.
    if (fPlainCount > 0 && HasBlockSizes())
        WriteBlock(fPlainCount);
    fPlainCount = 0;
    fRawOffset = 0;
    fRawCount = 0;
}

int32_t MBufferingStream::FillEncodedBlock()
{
    const int32_t size = fEncoded.GetSize();
    int32_t held = 0;
    while (held < size) {
        int32_t delivered = fStream->Read(fEncoded.Get() + held, size - held);
        if (delivered <= 0)
            break;
        // Clamped so that a stream below reporting more than it was asked for cannot push held
        // past the block.
        held += delivered < size - held ? delivered : size - held;
    }
    return held;
}

int32_t MBufferingStream::Read(void* buffer, int32_t count)
{
    if (!HasBlockSizes())
        ThrowNotInitialized();
    if (count <= 0)
        return 0;
    uint8_t* output = static_cast<uint8_t*>(buffer);
    int32_t delivered = 0;
    const int32_t plainSize = fPlain.GetSize();

    // The rest of the last decoded block is served first: with a block of 8 of which 3 are already
    // out, a request for 10 takes 5 here and the other 5 from new blocks.
    if (fPlainCount > 0) {
        const int32_t waiting = plainSize - fPlainCount;
        const int32_t n = count < waiting ? count : waiting;
        std::memcpy(output, fPlain.Get() + fPlainCount, size_t(n));
        delivered = n;
        // A request that ends inside the block leaves the remaining bytes for the next call.
        if (delivered == count) {
            fPlainCount += n;
            return count;
        }
        fPlainCount = 0;
    }
    if (fRawOffset > 0) {
        const int32_t waiting = fRawCount - fRawOffset;
        const int32_t rest = count - delivered;
        const int32_t n = rest < waiting ? rest : waiting;
        std::memcpy(output + delivered, fEncoded.Get() + fRawOffset, size_t(n));
        delivered += n;
        if (delivered == count) {
            fRawOffset += n;
            return count;
        }
        fRawOffset = 0;
    }
    while (delivered < count) {
        int32_t held = FillEncodedBlock();
        // Nothing came from below, so Read returns fewer bytes than asked.
        if (held == 0)
            break;
        const int32_t encodedSize = fEncoded.GetSize();
        const int32_t rest = count - delivered;
        if (fProcessor->PrepareDecode(fEncoded.Get(), held)) {
            DecodeBlock(fEncoded.Get(), fPlain.Get());
            fProcessor->AfterDecode(fPlain.Get());
            const int32_t n = rest < plainSize ? rest : plainSize;
            std::memcpy(output + delivered, fPlain.Get(), size_t(n));
            delivered += n;
            // When a whole block is handed out, fPlainCount equals plainSize, which the next Read
            // treats as nothing waiting.
            fPlainCount = n;
            fRawOffset = 0;
        } else {
            // The processor may have changed the count.
            held = held < 0 ? 0 : held > encodedSize ? encodedSize : held;
            const int32_t n = rest < held ? rest : held;
            std::memcpy(output + delivered, fEncoded.Get(), size_t(n));
            delivered += n;
            // Only the first n bytes of the pass-through block are out; fRawCount lets the next
            // Read hand out the rest.
            fRawOffset = n;
            fRawCount = held;
            fPlainCount = 0;
        }
    }
    return delivered;
}
