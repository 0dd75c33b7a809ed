#pragma once
// A filter that writes bytes to its target as upper-case hexadecimal text
// (two characters a byte, high nibble first, no separators) and reads such
// text back as bytes. Positions and sizes are half the target's.

#include "io/MStream.h"

class MHexaStream : public MDispatchStream {
public:
    // The target is not owned and must outlive this stream.
    explicit MHexaStream(MStream& target) : MDispatchStream(&target) {}
    ~MHexaStream() override;

    void Write(const void* bytes, int32_t count) override;
    // A delivered odd last character is dropped; a non-digit throws
    // "Invalid character to be converted to a number." (code 0).
    int32_t Read(void* buffer, int32_t count) override;
    // Moves the target by twice the offset, so that positions stay in bytes.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t GetPosition() override { return fTarget->GetPosition() / 2; }
    void Flush() override { fTarget->Flush(); }
    bool IsEOF() override { return fTarget->IsEOF(); }
    int64_t GetSize() override { return fTarget->GetSize() / 2; }
    bool IsValid() override { return fTarget != nullptr; }
};
