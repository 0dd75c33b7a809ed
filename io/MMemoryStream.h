#pragma once
// The growable in-memory stream. Its bytes sit in a reference-counted
// MBufferData shared with MBuffer handles and other memory streams; a shared
// block is copied only when this stream is about to change it.
//
// Capacity is the block's byte count. The first allocation is exact, later
// growth goes to powers of two; only Compact shrinks a block.

#include "core/MBuffer.h"
#include "io/MStream.h"

class MMemoryStream : public MStream {
public:
    // A fresh empty block, size 0, position 0.
    MMemoryStream();
    // Copies share the block (copy on write) and take size and position.
    MMemoryStream(const MMemoryStream& other);
    MMemoryStream& operator=(const MMemoryStream& other);
    ~MMemoryStream() override;

    void Write(const void* bytes, int32_t count) override;
    int32_t Read(void* buffer, int32_t count) override;
    // Scans the block directly. Carriage returns are dropped, a line feed
    // ends the line, zero bytes are stored like any other byte.
    int32_t ReadLine(char* buffer, int32_t count) override;
    // The new position is clamped to [0, size].
    void Seek(int64_t offset, int32_t origin) override;
    int64_t GetPosition() override { return fPosition; }
    void Flush() override {}
    bool IsEOF() override { return fPosition >= fSize; }
    // The size becomes the position; the block keeps its capacity and the
    // stream stays writable.
    void Truncate() override;
    int64_t GetSize() override { return fSize; }
    // The byte at the current position (unchecked; valid until the next change).
    virtual const char* GetCurrentPointer();

    // Borrows the caller's bytes: nothing is copied and they are never freed.
    // Writes within count change them in place; a write that needs more room
    // first moves the bytes into an owned block.
    void Attach(void* bytes, int32_t count);
    // Borrows bytes that must not change: the first write copies them.
    void Attach(const void* bytes, int32_t count);
    // Shares the buffer's block; size = its byte count, position 0.
    void Attach(const MBuffer& buffer);
    // Shares the other stream's block; size = its size, position 0.
    void Attach(const MMemoryStream& other);
    // Drops the block for a fresh empty one; size and position 0.
    void ReleaseBuffer();
    // Room for n bytes; size and position are lowered to n where above it.
    void SetCapacity(int32_t n);
    // Room for n bytes and size n (new bytes undefined until the caller fills
    // them through GetWritableBytes); position lowered to n where above it.
    void SetSize(int32_t n);
    // Shrinks the block to the size (releases it when the size is 0).
    void Compact();

    int32_t GetCapacity() const { return fBuffer.GetSize(); }
    // The block as a buffer handle: copying it shares the bytes.
    const MBuffer& GetBuffer() const { return fBuffer; }
    const char* GetBytes() const { return fBuffer.GetBytes(); }
    // The bytes for direct writing; a shared block is copied first.
    char* GetWritableBytes() { return fBuffer.GetWritableBytes(); }

private:
    // Gives the block room for n bytes by the growth rule.
    void Grow(int32_t n);

    MBuffer fBuffer;
    int32_t fSize = 0;
    int32_t fPosition = 0;
};
