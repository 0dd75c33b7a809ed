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
            WritePending();
        } catch (...) {
        }
    }
}

void TextWriter::Open(MStream* stream, const MString& encoding)
{
    const Codec& codec = FindCodec(encoding);
    if (fStream)
        WritePending();
    fCodec = &codec;
    fStream = stream;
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
    if (!fCodec) {
        line.Clear();
        return false;
    }
    return fCodec->ReadLine(*this, line);
}

void TextReader::ReadRequired(uint8_t* bytes, int32_t count)
{
    if (!fStream || fStream->Read(bytes, count) != count)
        MStream::ThrowReadFailure();
}

int32_t TextReader::ReadFromSource(uint8_t* bytes, int32_t count)
{
    return fStream ? fStream->Read(bytes, count) : 0;
}

} // namespace MEncoding
