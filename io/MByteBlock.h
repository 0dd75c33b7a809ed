#pragma once
// A fixed block of bytes owned by one stream or block processor. It is
// allocated when its size is set, never while data passes through.

#include <cstdint>
#include <cstring>

class MByteBlock {
public:
    MByteBlock() = default;
    ~MByteBlock() { delete[] fBytes; }
    MByteBlock(const MByteBlock&) = delete;
    MByteBlock& operator=(const MByteBlock&) = delete;

    // Replaces the block by size zero bytes; none when size < 1.
    void Reset(int32_t size)
    {
        delete[] fBytes;
        fBytes = nullptr;
        fSize = 0;
        if (size > 0) {
            fBytes = new uint8_t[size]();
            fSize = size;
        }
    }

    uint8_t* Get() { return fBytes; }
    const uint8_t* Get() const { return fBytes; }
    int32_t GetSize() const { return fSize; }

private:
    uint8_t* fBytes = nullptr;
    int32_t fSize = 0;
};

// Appends count bytes to a block of size bytes that already holds fill of
// them. Each time the block is full, full() is called with it and the fill
// starts again at 0; the bytes left over stay gathered in the block.
template <typename Full>
void MGatherBlocks(uint8_t* block, int32_t size, int32_t& fill, const void* bytes, int32_t count, Full&& full)
{
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    while (count > 0 && size - fill <= count) {
        const int32_t missing = size - fill;
        std::memcpy(block + fill, input, size_t(missing));
        full(block);
        fill = 0;
        input += missing;
        count -= missing;
    }
    if (count > 0) {
        std::memcpy(block + fill, input, size_t(count));
        fill += count;
    }
}
