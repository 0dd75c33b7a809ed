#pragma once
// Text over a byte stream: a text writer encodes text into a stream, a text
// reader decodes lines from one, each through a byte buffer and the codec of
// an encoding name (core/MEncoding.h). Neither owns its stream.

#include "core/MEncoding.h"
#include "io/MStream.h"

namespace MEncoding {

// Encoded text goes to the stream in writes of 1024 bytes, the rest at Close.
class TextWriter final : public WriterBuffer {
public:
    static constexpr int32_t kBufferSize = 1024;

    // Open; an unknown encoding throws before anything is written.
    TextWriter(MStream* stream, const MString& encoding);
    // Bytes still pending go to the stream; a failure there cannot be
    // reported from a destructor, so callers that care Close first.
    ~TextWriter() override;

    // Chooses the codec, writes its byte-order mark straight to the stream
    // and takes a fresh buffer. Bytes pending for an earlier stream are
    // written to it first.
    void Open(MStream* stream, const MString& encoding);
    // Writes the pending bytes in one write, then forgets codec and stream
    // and frees the buffer. When the write fails the exception passes on and
    // the bytes stay pending.
    void Close();

    void WriteText(const MString& text);
    // The text and one line feed.
    void WriteLine(const MString& text);

    const Codec* GetCodec() const { return fCodec; }
    MStream* GetStream() const { return fStream; }

    void WriteToTarget(const uint8_t* bytes, int32_t count) override;

private:
    const Codec& OpenCodec() const;

    MStream* fStream = nullptr;
    const Codec* fCodec = nullptr;
};

// Lines are decoded from a buffer of the caller's size over the stream;
// bytes read ahead into the buffer are lost to the stream, so a reader that
// must leave the rest of a stream alone (an HTTP reply head) uses a buffer
// of 1 byte.
class TextReader final : public ReaderBuffer {
public:
    // Open; an unknown encoding or a wrong byte-order mark throws.
    TextReader(MStream* stream, const MString& encoding, int32_t bufferSize);
    ~TextReader() override;

    // Chooses the codec, reads its byte-order mark straight from the stream
    // and takes an empty buffer of bufferSize bytes (at least 1).
    void Open(MStream* stream, const MString& encoding, int32_t bufferSize);
    // Forgets codec and stream and frees the buffer.
    void Close();

    // One line without its line end; false at the end of the data with
    // nothing read (and always false once closed).
    bool ReadLine(MString& line);
    // The same in pieces of about maximumUnits units: cut tells that the
    // line goes on in the next piece.
    bool ReadLinePiece(MString& line, int32_t maximumUnits, bool& cut);

    // The most bytes taken from the stream from here on (0: no limit). The
    // byte after the limit is not handed on: the text seems to end there,
    // and IsOverLimit tells it did not.
    void SetByteLimit(int64_t bytes) noexcept
    {
        fByteLimit = bytes > 0 ? bytes : 0;
        fBytesTaken = 0;
        fOverLimit = false;
    }
    bool IsOverLimit() const noexcept { return fOverLimit; }

    const Codec* GetCodec() const { return fCodec; }
    // Another codec for the lines that follow (an XML declaration names the
    // document's encoding after its first line was read); a line read in
    // pieces is read to its end with the codec it began with.
    void SetCodec(const Codec& codec)
    {
        if (fLineGoesOn)
            fNextLineCodec = &codec;
        else
            fCodec = &codec;
    }
    MStream* GetStream() const { return fStream; }

    void ReadRequired(uint8_t* bytes, int32_t count) override;

protected:
    int32_t ReadFromSource(uint8_t* bytes, int32_t count) override;

private:
    MStream* fStream = nullptr;
    const Codec* fCodec = nullptr;
    const Codec* fNextLineCodec = nullptr;
    bool fLineGoesOn = false; // the last piece read was cut before its line's end
    int64_t fByteLimit = 0;
    int64_t fBytesTaken = 0;
    bool fOverLimit = false;
};

} // namespace MEncoding
