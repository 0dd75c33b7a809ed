#pragma once
// Text codecs: conversion between the system's UTF-16 text and the bytes of
// one encoding (UTF-8, UTF-16 little-endian, plain 8-bit, or one of 28 8-bit
// code pages), found by encoding name.
//
// Besides whole texts, a codec reads and writes lines through the byte
// buffers of the text reader and writer (io/MTextReaderWriter.h). The codecs
// work on those buffers directly; the stream behind a buffer is reached only
// through the buffer's two source or target calls, so this layer needs no
// stream class.

#include "core/MBuffer.h"
#include "core/MString.h"

#include <cstdint>
#include <memory>

namespace MEncoding {

// A block of bytes from the system allocator, for the two buffers below.
struct ByteBlock {
    uint8_t* bytes = nullptr;
    int32_t capacity = 0;

    ByteBlock() = default;
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;
    ~ByteBlock() { Free(); }

    // Resizes the block, keeping its first bytes; throws "Out of memory.".
    void Resize(int32_t size);
    void Free() noexcept;
};

// The byte buffer of a text reader: the codecs take bytes from it, and it
// refills itself from its source. It never hands out a byte beyond the bytes
// the source delivered.
class ReaderBuffer {
public:
    ReaderBuffer(const ReaderBuffer&) = delete;
    ReaderBuffer& operator=(const ReaderBuffer&) = delete;

    // When every buffered byte has been taken, reads up to the capacity from
    // the source; throws MException "No more data in source stream." (code
    // 256) when the source delivers nothing.
    void Fill();
    // Makes at least n unread bytes available at GetUnread(), moving the
    // unread ones to the front and reading until there are n. When the source
    // ends first the bytes read stay buffered and "No more data in source
    // stream." is thrown: a trailing fragment (an odd last byte of UTF-16) is
    // never taken as a character.
    void Require(int32_t n);
    // One byte, refilling first when needed.
    uint8_t TakeByte()
    {
        if (fPosition >= fCount)
            Fill();
        return fBlock.bytes[fPosition++];
    }
    const uint8_t* GetUnread() const { return fBlock.bytes + fPosition; }
    int32_t GetUnreadCount() const { return fCount - fPosition; }
    void Skip(int32_t n) { fPosition += n; }

    int32_t GetCapacity() const { return fBlock.capacity; }

    // Exactly count bytes straight from the source, bypassing the buffer (a
    // byte-order mark before any text); fails with the source's read failure.
    virtual void ReadRequired(uint8_t* bytes, int32_t count) = 0;

protected:
    ReaderBuffer() = default;
    virtual ~ReaderBuffer() = default;

    // Up to count bytes from the source; the number delivered, 0 at its end.
    virtual int32_t ReadFromSource(uint8_t* bytes, int32_t count) = 0;

    // A block of size bytes (at least 1), nothing buffered.
    void AllocateBlock(int32_t size);
    void FreeBlock() noexcept;

private:
    int32_t ReadInto(uint8_t* bytes, int32_t count);

    ByteBlock fBlock;
    int32_t fCount = 0;    // valid bytes in the block
    int32_t fPosition = 0; // the next byte to hand out
};

// The byte buffer of a text writer: the codecs put bytes into it, and it
// goes to its target in one write when it is full and a further byte needs
// room, and when the writer closes.
class WriterBuffer {
public:
    WriterBuffer(const WriterBuffer&) = delete;
    WriterBuffer& operator=(const WriterBuffer&) = delete;

    void PutByte(uint8_t byte)
    {
        if (fPending >= fBlock.capacity)
            MakeRoom(1);
        fBlock.bytes[fPending++] = byte;
    }
    // Two bytes that go to the target together (one UTF-16 unit).
    void PutPair(uint8_t first, uint8_t second)
    {
        if (fPending >= fBlock.capacity - 1)
            MakeRoom(2);
        fBlock.bytes[fPending++] = first;
        fBlock.bytes[fPending++] = second;
    }
    // The bytes one by one, as PutByte, copied in runs.
    void PutBytes(const uint8_t* bytes, int32_t count);

    int32_t GetPendingCount() const { return fPending; }
    int32_t GetCapacity() const { return fBlock.capacity; }

    // Bytes straight to the target, bypassing the buffer (a byte-order mark
    // before any text).
    virtual void WriteToTarget(const uint8_t* bytes, int32_t count) = 0;

protected:
    WriterBuffer() = default;
    virtual ~WriterBuffer() = default;

    // Writes the pending bytes in one write; on failure they stay pending.
    void WritePending();
    // A block of size bytes (at least 2), nothing pending (pending bytes are
    // dropped: write them first).
    void AllocateBlock(int32_t size);
    void FreeBlock() noexcept;
    // "Text writer has not been opened." (code 258).
    [[noreturn]] static void ThrowNotOpen();

private:
    void MakeRoom(int32_t needed);

    ByteBlock fBlock;
    int32_t fPending = 0; // bytes not yet written to the target
};

// One encoding. The codec objects exist for the whole run, are constant and
// may be used by any thread; FindCodec hands them out.
class Codec {
public:
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    virtual MString GetName() const = 0;
    // The text of the bytes, up to the buffer's size or the encoding's 0
    // character. Never fails: undecodable bytes are handled by the encoding's
    // rule.
    virtual MString Decode(const MCHARBuffer& bytes) const = 0;
    // The bytes of the text; terminate adds the encoding's 0 character.
    // Characters the encoding lacks are dropped or reduced, never an error.
    virtual MCHARBuffer Encode(const MString& text, bool terminate) const = 0;
    // Reads and checks the byte-order mark at the start of the source.
    virtual void ReadPreamble(ReaderBuffer& reader) const;
    // Writes the byte-order mark to the target.
    virtual void WritePreamble(WriterBuffer& writer) const;
    // One line without its line end (a line feed or a 0 character; carriage
    // returns are skipped). False at the end of the data with nothing read;
    // a last line without a line end comes back with true.
    bool ReadLine(ReaderBuffer& reader, MString& line) const
    {
        bool cut = false;
        return ReadLinePiece(reader, line, 0x7FFFFFFF, cut);
    }
    // As ReadLine, but a line longer than maximumUnits comes in pieces: a
    // piece ends once it holds maximumUnits units or more (a character is
    // never split), and cut then tells that the line goes on in the next.
    virtual bool ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const = 0;
    virtual void WriteText(WriterBuffer& writer, const MString& text) const = 0;
    // The text, then one line feed (no carriage return).
    virtual void WriteLine(WriterBuffer& writer, const MString& text) const;

protected:
    Codec() = default;
    ~Codec() = default;
};

// "utf8": UTF-8 by the text type's own conversions.
class UTF8Codec final : public Codec {
public:
    UTF8Codec() = default;
    MString GetName() const override;
    MString Decode(const MCHARBuffer& bytes) const override;
    MCHARBuffer Encode(const MString& text, bool terminate) const override;
    bool ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const override;
    void WriteText(WriterBuffer& writer, const MString& text) const override;
};

// "utf16": UTF-16, low byte first, after the byte-order mark FF FE.
class UTF16Codec final : public Codec {
public:
    UTF16Codec() = default;
    MString GetName() const override;
    MString Decode(const MCHARBuffer& bytes) const override;
    MCHARBuffer Encode(const MString& text, bool terminate) const override;
    void ReadPreamble(ReaderBuffer& reader) const override;
    void WritePreamble(WriterBuffer& writer) const override;
    bool ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const override;
    void WriteText(WriterBuffer& writer, const MString& text) const override;
};

// "ascii": plain 8-bit text. Bytes are widened as the text type widens them;
// Encode reduces (accents folded, then the low 8 bits), WriteText keeps the
// low 8 bits of each unit.
class ASCIICodec final : public Codec {
public:
    ASCIICodec() = default;
    MString GetName() const override;
    MString Decode(const MCHARBuffer& bytes) const override;
    MCHARBuffer Encode(const MString& text, bool terminate) const override;
    bool ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const override;
    void WriteText(WriterBuffer& writer, const MString& text) const override;
};

struct CodePage;

// One 8-bit code page: bytes below 0x80 are ASCII, the others go through the
// code page's table; a character the code page lacks is dropped when
// encoding. The reverse map is built on the first encoding.
class TableCodec final : public Codec {
public:
    explicit TableCodec(const CodePage& page);
    ~TableCodec();
    MString GetName() const override;
    MString Decode(const MCHARBuffer& bytes) const override;
    MCHARBuffer Encode(const MString& text, bool terminate) const override;
    bool ReadLinePiece(ReaderBuffer& reader, MString& line, int32_t maximumUnits, bool& cut) const override;
    void WriteText(WriterBuffer& writer, const MString& text) const override;

    const CodePage& GetCodePage() const { return fPage; }
    // The byte of a character, or -1 when the code page lacks it.
    int32_t EncodeUnit(char16_t unit) const;

private:
    struct EncodeMap;
    const EncodeMap& GetEncodeMap() const;

    const CodePage& fPage;
    std::unique_ptr<EncodeMap> fEncodeMap;
};

// The codec of an encoding name: the empty name gives the ASCII codec;
// "utf8"/"utf-8" and "utf16"/"utf-16" the UTF codecs; any other name is
// sought among the code pages' names. Names match ignoring 'A'-'Z' case, and
// only whole. Throws MException "No codec found for encoding {0}." (code 0)
// for an unknown name.
Codec& FindCodec(const MString& name);

} // namespace MEncoding
