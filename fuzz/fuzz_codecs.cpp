// Every codec's decoding of outside bytes, whole and line by line: never
// reads outside the data, and the lines a codec reads (through a small
// buffer fed a few bytes at a time) are the whole-text decoding of the bytes
// between the line ends, carriage returns left out. Read again in pieces of
// a few units, the pieces of each line join to the line read whole, and a
// piece cut before the line's end holds the units asked for.
//
// Input: byte 0 chooses the codec, byte 1 the reader's buffer size and the
// source's delivery size; the rest is the data.
#include "core/MCodePages.h"
#include "core/MEncoding.h"
#include "core/MException.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class Source : public MEncoding::ReaderBuffer {
public:
    Source(const uint8_t* bytes, std::size_t size, int32_t bufferSize, int32_t chunk)
        : fBytes(bytes), fSize(size), fChunk(chunk)
    {
        AllocateBlock(bufferSize);
    }
    void ReadRequired(uint8_t* bytes, int32_t count) override
    {
        if (ReadFromSource(bytes, count) != count)
            MThrow("Could not read required data from stream.", MException::kStreamData);
    }

protected:
    int32_t ReadFromSource(uint8_t* bytes, int32_t count) override
    {
        const std::size_t n = std::min({std::size_t(count), std::size_t(fChunk), fSize - fConsumed});
        std::memcpy(bytes, fBytes + fConsumed, n);
        fConsumed += n;
        return int32_t(n);
    }

private:
    const uint8_t* fBytes;
    std::size_t fSize;
    std::size_t fConsumed = 0;
    int32_t fChunk;
};

const MEncoding::Codec& ChooseCodec(uint8_t selector)
{
    const int32_t choice = selector % (3 + MEncoding::kCodePageCount);
    if (choice == 0)
        return MEncoding::FindCodec("");
    if (choice == 1)
        return MEncoding::FindCodec("utf-8");
    if (choice == 2)
        return MEncoding::FindCodec("utf-16");
    return MEncoding::FindCodec(MEncoding::kCodePages[choice - 3].names[0]);
}

std::vector<char16_t> UnitsOf(const MString& text)
{
    std::vector<char16_t> units;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        units.push_back(text.GetChar(i));
    return units;
}

// The whole-text decoding of each line's bytes, carriage returns removed.
std::vector<std::vector<char16_t>> ExpectedLines(const MEncoding::Codec& codec, const char* bytes, std::size_t size,
                                                 bool wide)
{
    std::vector<std::vector<char16_t>> lines;
    const std::size_t step = wide ? 2 : 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i + step <= size; i += step) {
        const unsigned value = wide ? unsigned(uint8_t(bytes[i])) | unsigned(uint8_t(bytes[i + 1])) << 8
                                    : unsigned(uint8_t(bytes[i]));
        const bool last = i + 2 * step > size;
        if (value != 10 && value != 0 && !last)
            continue;
        const std::size_t end = value == 10 || value == 0 ? i : i + step;
        MCHARBuffer segment;
        segment.CopyFrom(bytes + start, int32_t(end - start));
        std::vector<char16_t> line = UnitsOf(codec.Decode(segment));
        std::erase(line, u'\r');
        if (value == 10 || value == 0 || !line.empty())
            lines.push_back(line);
        start = i + step;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 14)
        return 0;
    const MEncoding::Codec& codec = ChooseCodec(data[0]);
    const int32_t bufferSize = 1 + (data[1] & 0x0F) * 3;
    const int32_t chunk = 1 + (data[1] >> 4);
    const std::size_t length = size - 2;
    // An exact-size heap copy, so ASan sees any read past the end.
    char* bytes = static_cast<char*>(std::malloc(length ? length : 1));
    std::memcpy(bytes, data + 2, length);

    MCHARBuffer buffer;
    buffer.SetBorrowed(bytes, int32_t(length), true);
    const MString text = codec.Decode(buffer);
    Check(text.GetLength() <= int32_t(length));
    for (int32_t i = 0; i < text.GetLength(); ++i)
        Check(text.GetChar(i) != 0);

    const bool utf8 = codec.GetName() == MString("utf8");
    const bool wide = codec.GetName() == MString("utf16");
    const std::vector<std::vector<char16_t>> expected = ExpectedLines(codec, bytes, length, wide);
    Source source(reinterpret_cast<const uint8_t*>(bytes), length, bufferSize, chunk);
    MString line;
    std::size_t count = 0;
    std::vector<std::vector<char16_t>> whole;
    while (codec.ReadLine(source, line)) {
        Check(count < expected.size());
        std::vector<char16_t> units = UnitsOf(line);
        whole.push_back(units);
        // A UTF-8 line whose bytes end inside a character marks it broken
        // where the whole-text decoding drops it.
        if (utf8 && units != expected[count] && !units.empty() && units.back() == 1)
            units.pop_back();
        Check(units == expected[count]);
        ++count;
    }
    Check(line.IsEmpty());
    Check(count == expected.size());

    const int32_t pieceUnits = 1 + (data[0] >> 5);
    Source pieces(reinterpret_cast<const uint8_t*>(bytes), length, bufferSize, chunk);
    std::size_t joinedLines = 0;
    for (;;) {
        std::vector<char16_t> joined;
        bool cut = true;
        bool read = false;
        while (cut) {
            if (!codec.ReadLinePiece(pieces, line, pieceUnits, cut))
                break;
            read = true;
            const std::vector<char16_t> units = UnitsOf(line);
            Check(!cut || int32_t(units.size()) >= pieceUnits);
            joined.insert(joined.end(), units.begin(), units.end());
        }
        if (!read)
            break;
        Check(joinedLines < whole.size() && joined == whole[joinedLines]);
        ++joinedLines;
    }
    Check(joinedLines == whole.size());
    std::free(bytes);
    return 0;
}
