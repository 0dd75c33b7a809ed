// Byte values kept in an element's text as upper-case hexadecimal digits,
// optionally zlib-compressed first.

#include "io/MXMLItem.h"

#include "core/MException.h"
#include "io/MHexaStream.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The hexadecimal text of the bytes that fill writes into the stream it is
// given.
template <typename Fill>
MString BinaryText(Fill&& fill, bool compress)
{
    MMemoryStream digits;
    MHexaStream hex(digits);
    if (compress) {
        MZLibStream deflater;
        deflater.Init(&hex, true, 100);
        fill(static_cast<MStream&>(deflater));
        deflater.Finish();
    } else {
        fill(static_cast<MStream&>(hex));
    }
    const int32_t count = static_cast<int32_t>(digits.GetSize());
    return count > 0 ? MString::From8Bit(digits.GetBytes(), count) : MString();
}

// The text as bytes for the hexadecimal reader; a character outside ASCII
// can be no digit and becomes one that is none.
void PutTextBytes(MMemoryStream& stream, const MString& text)
{
    std::string bytes(static_cast<size_t>(text.GetLength()), '\x7F');
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t unit = text.GetChar(i);
        if (unit < 0x80)
            bytes[static_cast<size_t>(i)] = static_cast<char>(unit);
    }
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Seek(0, MStream::kFromStart);
}

// The bytes that a compressed binary text holds, decompressed as they are read.
class CompressedTextReader {
public:
    explicit CompressedTextReader(const MString& text) : fHex(fDigits)
    {
        PutTextBytes(fDigits, text);
        fInflater.Init(&fHex, false, 100);
    }
    MZLibStream& GetStream() { return fInflater; }

private:
    MMemoryStream fDigits;
    MHexaStream fHex;
    MZLibStream fInflater;
};

} // namespace

void MXMLItem::WriteBinaryText(MStream& source, bool compress)
{
    if (!compress) {
        text = MStream::ReadAllAsHex(source, true);
        return;
    }
    source.Seek(0, MStream::kFromStart);
    text = BinaryText([&source](MStream& target) { MStream::Copy(source, target); }, true);
}

void MXMLItem::WriteBinaryTextFromBuffer(const void* bytes, int32_t count, bool compress)
{
    text = BinaryText([bytes, count](MStream& target) { target.Write(bytes, count); }, compress);
}

void MXMLItem::ReadBinaryText(MStream& target, bool compressed) const
{
    const int64_t position = target.GetPosition();
    if (compressed) {
        CompressedTextReader reader(text);
        // Unpacked against the bound of every compressed document: a few
        // kilobytes of text could otherwise fill the memory before any
        // reader of the bytes looks at them.
        reader.GetStream().SetOutputLimit(MZLibStream::kMaximumInflatedXML);
        MStream::Copy(reader.GetStream(), target);
    } else {
        MStream::WriteHex(target, text);
    }
    target.Seek(position, MStream::kFromStart);
}

int32_t MXMLItem::ReadBinaryTextToBuffer(void* bytes, int32_t size, bool compressed, int32_t mode) const
{
    if (size < 0)
        size = 0;
    int32_t obtained = 0;
    try {
        if (compressed) {
            CompressedTextReader reader(text);
            obtained = reader.GetStream().Read(bytes, size);
        } else {
            MMemoryStream block;
            block.Attach(bytes, size);
            const int32_t pairs = text.GetLength() / 2 < size ? text.GetLength() / 2 : size;
            MStream::WriteHex(block, text.Mid(0, pairs * 2));
            obtained = pairs;
        }
    } catch (const MException&) {
        if (mode == 0)
            throw;
        std::memset(bytes, 0, static_cast<size_t>(size));
        return 0;
    }
    if (obtained == size)
        return obtained;
    if (mode == 2) {
        std::memset(static_cast<char*>(bytes) + obtained, 0, static_cast<size_t>(size - obtained));
        return obtained;
    }
    if (mode == 0)
        MThrowUntranslated("Value doesn't have correct format.");
    return obtained;
}

void MXMLItem::SaveAsBinaryText(MXMLItem& target, const MXMLItem& source, bool compress)
{
    MMemoryStream written;
    // No longer than LoadFromBinaryText takes.
    source.WriteText(written, true, "utf-8", false,
                     compress ? MZLibStream::kMaximumInflatedXML : kMaximumDocumentBytes);
    target.WriteBinaryText(written, compress);
}

void MXMLItem::LoadFromBinaryText(const MXMLItem& source, MXMLItem& target, bool compressed)
{
    // Everything is decoded and parsed aside first, so that damaged text
    // never leaves the target half replaced.
    MXMLItem parsed;
    bool hasMarkup = false;
    if (source.text.GetLength() % 2 == 0 && compressed) {
        // Read as it unpacks and as every compressed document is read: whole,
        // within its bound; one cut at the bound is refused as too large.
        std::unique_ptr<CompressedTextReader> reader;
        try {
            reader = std::make_unique<CompressedTextReader>(source.text);
        } catch (const MException&) {
        }
        hasMarkup = reader && parsed.LoadInflated(reader->GetStream());
    } else if (source.text.GetLength() % 2 == 0) {
        try {
            MMemoryStream bytes;
            source.ReadBinaryText(bytes, false);
            bytes.Seek(0, MStream::kFromStart);
            hasMarkup = parsed.Load(bytes);
        } catch (const MException&) {
            hasMarkup = false;
        }
    }
    if (!hasMarkup)
        MThrow("The binary XML text is damaged.");
    XMLNodeCopy(target, parsed);
}
