/*
 * Base of the hash streams: Write gathers bytes in fBlock and hands each full block to
 * ProcessBlock, which subclasses override. Finish zero-pads a partial block once. Reset only drops
 * gathered bytes.
 */
#include "io/MHashStream.h"

#include "core/MException.h"

#include <cstring>

MHashStream::~MHashStream() = default;

void MHashStream::SetBlockSize(int32_t n)
{
    // A new block is made only when the size changes; n < 1 on an already empty block keeps it
    // empty without a Reset.
    if (n != fBlock.GetSize() && !(n < 1 && fBlock.GetSize() == 0))
        fBlock.Reset(n);
    fFill = 0;
}

void MHashStream::Write(const void* bytes, int32_t count)
{
    const int32_t size = fBlock.GetSize();
    if (size < 1)
        MThrow("Cryptographic hash stream has not been initialized.");
    MGatherBlocks(fBlock.Get(), size, fFill, bytes, count, [this](const uint8_t* block) { ProcessBlock(block); });
}

void MHashStream::Reset()
{
    fFill = 0;
}

void MHashStream::Finish()
{
    if (fFill > 0) {
        std::memset(fBlock.Get() + fFill, 0, size_t(fBlock.GetSize() - fFill));
        ProcessBlock(fBlock.Get());
        fFill = 0;
    }
}

void MHashStream::ProcessBlock(const uint8_t*)
{
}
