/*
 * Implements the text writer and reader over a stream. Each Open looks up the codec by encoding
 * name before changing any state, lets the codec handle the byte-order mark, then takes a buffer.
 * The overridden byte hooks WriteToTarget, ReadRequired and ReadFromSource are where bytes meet
 * the stream. The reader keeps a pending codec so that a codec change asked for in the middle of a
 * line takes effect only when the next line starts, and an optional byte limit caps what
 * ReadFromSource hands on.
 */
#include "io/MTextReaderWriter.h"

#include "core/MException.h"

namespace MEncoding {

// --- Writer -----------------------------------------------------------------

TextWriter::TextWriter(MStream* stream, const MString& encoding)
{
    Open(stream, encoding);
}

TextWriter::~TextWriter()
{
    if (fStream) {
        try {
            // Exceptions are swallowed because one thrown out of a destructor would terminate the
            // program.
            WritePending();
        } catch (...) {
        }
    }
}

void TextWriter::Open(MStream* stream, const MString& encoding)
{
    // The lookup comes first, so an unknown encoding throws while the writer still holds its
    // earlier stream, codec and pending bytes.
    const Codec& codec = FindCodec(encoding);
    // Pending bytes belong to the earlier stream, so they go out before fStream is replaced.
    if (fStream)
        WritePending();
    fCodec = &codec;
    fStream = stream;
    // Runs after fStream is set, because the mark must go to the new stream.
    codec.WritePreamble(*this);
    AllocateBlock(kBufferSize);
}

void TextWriter::Close()
{
    if (fStream)
        WritePending();
    fCodec = nullptr;
    fStream = nullptr;
    FreeBlock();
}

const Codec& TextWriter::OpenCodec() const
{
    // Before a successful Open or after Close the codec is null, so writing throws instead of
    // dereferencing it.
    if (!fCodec)
        ThrowNotOpen();
    return *fCodec;
}

void TextWriter::WriteText(const MString& text)
{
    OpenCodec().WriteText(*this, text);
}

void TextWriter::WriteLine(const MString& text)
{
    OpenCodec().WriteLine(*this, text);
}

void TextWriter::WriteToTarget(const uint8_t* bytes, int32_t count)
{
    if (!fStream)
        ThrowNotOpen();
    fStream->Write(bytes, count);
}

// --- Reader -----------------------------------------------------------------

TextReader::TextReader(MStream* stream, const MString& encoding, int32_t bufferSize)
{
    Open(stream, encoding, bufferSize);
}

TextReader::~TextReader() = default;

void TextReader::Open(MStream* stream, const MString& encoding, int32_t bufferSize)
{
    const Codec& codec = FindCodec(encoding);
    fCodec = &codec;
    // A fresh open drops any codec change and any cut-line state left over from the previous
    // stream.
    fNextLineCodec = nullptr;
    fLineGoesOn = false;
    fStream = stream;
    codec.ReadPreamble(*this);
    AllocateBlock(bufferSize);
}

void TextReader::Close()
{
    fCodec = nullptr;
    fStream = nullptr;
    FreeBlock();
}

bool TextReader::ReadLine(MString& line)
{
    bool cut = false;
    // The largest int32 as the piece bound asks for the whole line at once; cut is not reported to
    // the caller.
    return ReadLinePiece(line, 0x7FFFFFFF, cut);
}

bool TextReader::ReadLinePiece(MString& line, int32_t maximumUnits, bool& cut)
{
    cut = false;
    if (!fCodec) {
        line.Clear();
        return false;
    }
    // A codec requested while a line was still being read in pieces is switched in only here, at
    // the start of the next line.
    if (!fLineGoesOn && fNextLineCodec) {
        fCodec = fNextLineCodec;
        fNextLineCodec = nullptr;
    }
    const bool read = fCodec->ReadLinePiece(*this, line, maximumUnits, cut);
    // Remembered so that SetCodec and the next call know whether a line is still in progress.
    fLineGoesOn = cut;
    return read;
}

void TextReader::ReadRequired(uint8_t* bytes, int32_t count)
{
    // A null stream and a short read both end in the framework's read failure.
    if (!fStream || fStream->Read(bytes, count) != count)
        MStream::ThrowReadFailure();
}

int32_t TextReader::ReadFromSource(uint8_t* bytes, int32_t count)
{
    // Once the limit has been crossed nothing more is read, so the text appears to end there.
    if (!fStream || fOverLimit)
        return 0;
    if (fByteLimit == 0)
        return fStream->Read(bytes, count);
    // One byte past the limit is asked for, to tell a text that ends at the
    // limit from one that goes on.
    const int64_t room = fByteLimit - fBytesTaken + 1;
    // Example: limit 100, 98 bytes taken, count 10 gives room 3, so at most 3 bytes are read.
    const int32_t got = fStream->Read(bytes, room < count ? int32_t(room) : count);
    fBytesTaken += got;
    if (fBytesTaken <= fByteLimit)
        return got;
    fOverLimit = true;
    // Continuing the example: 3 bytes read make 101 taken, so 101 - 100 = 1 byte is held back and
    // 2 are returned.
    return got - int32_t(fBytesTaken - fByteLimit);
}

} // namespace MEncoding
