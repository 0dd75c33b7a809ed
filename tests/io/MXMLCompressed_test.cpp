/*
 * Checks that an MXMLItem saved with SaveCompressed is a zlib stream that zlib itself unpacks to
 * the item's plain text, and that LoadCompressed reads it back. It also checks that LoadCompressed
 * falls back to plain XML for uncompressed data and refuses cut, damaged or oversized data. The
 * helpers pack and unpack with zlib directly (Inflate, XMLCompressedDeflate) and pass bytes
 * through an MMemoryStream (SaveCompressedText, LoadCompressedText), so results are compared
 * against zlib rather than against the code under test. The later cases cover hex binary text with
 * and without compression, and LoadCompressedSubtree reading a preset whose text is hex of
 * compressed or plain XML.
 */
#include "io/MXMLItem.h"
#include "io/MZLibStream.h"

#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

// zlib's own one-call decompression, the reference for what we compress.
std::string Inflate(const std::string& compressed, size_t capacity = 1 << 20)
{
    // The buffer is sized to capacity before the call because uncompress writes at most that many
    // bytes; data that unpacks beyond the default 1 MiB fails the Z_OK expectation.
    std::string output(capacity, '\0');
    uLongf length = uLongf(capacity);
    // length is in and out: the room available on entry, the bytes produced on return.
    const int result = uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                                  reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size()));
    EXPECT_EQ(result, Z_OK);
    // Trims the buffer to the bytes uncompress reported.
    output.resize(length);
    return output;
}

std::string XMLCompressedDeflate(const std::string& plain)
{
    // compressBound gives the most bytes compress2 can emit for this input, so the call cannot run
    // out of room; length then shrinks to the real size.
    uLongf length = compressBound(uLong(plain.size()));
    std::string output(length, '\0');
    // Level 9 packs the long runs of one letter used by the bound cases into a few kilobytes.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(output.data()), &length,
                        reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 9),
              Z_OK);
    output.resize(length);
    return output;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Each byte becomes two upper-case digits, high nibble first: 0xAB gives "AB", so the result
    // is twice the input's length.
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The state chunk of a plug-in: a compressed document whose root is
// "settings".
void MakeSettings(MXMLItem& root)
{
    root.name = "settings";
    root.SetAttribute("Version", 8);
    MXMLItem* parameters = root.AddSubItem("Parameters");
    // Forty parameters with fractional values such as 1/7 give the compressor and the round trip
    // more than a trivial document.
    for (int i = 0; i < 40; ++i) {
        MXMLItem* parameter = parameters->AddSubItem("Parameter");
        parameter->SetAttribute("Id", i);
        parameter->SetAttribute("Value", i / 7.0);
    }
    // The text holds '&' and '<', which the writer must escape, and a character outside ASCII, so
    // the round trip also covers escaping and encoding.
    root.AddSubItem("Log")->text = MString(u"Delay 12 samples, polarity inverted \u00B1 & <ok>");
}

std::string SaveCompressedText(const MXMLItem& item)
{
    MMemoryStream stream;
    // The document is written into a fresh memory stream declaring utf-8, and Contents returns the
    // bytes written: the chunk.
    item.SaveCompressed(stream, "utf-8");
    return Contents(stream);
}

void LoadCompressedText(MXMLItem& item, const std::string& bytes)
{
    MMemoryStream stream;
    FillStream(stream, bytes);
    item.LoadCompressed(stream);
}

TEST(MXMLCompressedTest, SettingsChunkRoundTrip)
{
    MXMLItem settings;
    MakeSettings(settings);
    const std::string chunk = SaveCompressedText(settings);
    ASSERT_GE(chunk.size(), 2u);
    // The first two bytes are the zlib header, which shows the output is zlib-wrapped rather than
    // raw deflate.
    EXPECT_EQ(uint8_t(chunk[0]), 0x78);
    EXPECT_EQ(uint8_t(chunk[1]), 0xDA);  // level 9
    // Unpacked by zlib itself, the chunk must equal the text WriteText produces, so the compressed
    // form adds nothing but packing.
    EXPECT_EQ(Inflate(chunk), WriteText(settings, true));

    MXMLItem loaded;
    LoadCompressedText(loaded, chunk);
    EXPECT_EQ(WriteText(loaded, true), WriteText(settings, true));
    // Sub-item 1 is the Log element; comparing its text directly checks the escaped and non-ASCII
    // characters as values, not only as written text.
    EXPECT_EQ(loaded.GetSubItem(1)->text, settings.GetSubItem(1)->text);
}

TEST(MXMLCompressedTest, PlainTextIsReadThroughTheFallback)
{
    MXMLItem loaded;
    // Data that does not begin as zlib data is parsed as plain XML.
    LoadCompressedText(loaded, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings a=\"1\"><x/></settings>\n");
    EXPECT_EQ(loaded.name, "settings");
    EXPECT_EQ(loaded.GetAttribute("a", ""), "1");
    EXPECT_EQ(loaded.GetSubItemCount(), 1);

    // A stream holding nothing fails as the plain parse does: no markup.
    MXMLItem empty;
    // The item holds a sub-item beforehand, so a count of zero after the load shows the target is
    // cleared even though the empty stream gives nothing and does not throw.
    empty.AddSubItem("old");
    LoadCompressedText(empty, "");
    EXPECT_EQ(empty.GetSubItemCount(), 0);
}

TEST(MXMLCompressedTest, FallbackSeeksBackToWhereTheDataBegan)
{
    MXMLItem settings;
    MakeSettings(settings);
    // Both a plain document and a compressed chunk sit behind a six-byte prefix with the stream at
    // offset 6, so the fallback must seek back to there; from the stream's start, "HEADER" would
    // break the parse.
    for (const std::string& data : {std::string("<plain b=\"2\"/>"), SaveCompressedText(settings)}) {
        MMemoryStream stream;
        FillStream(stream, "HEADER" + data);
        stream.Seek(6, MStream::kFromStart);
        MXMLItem loaded;
        loaded.LoadCompressed(stream);
        // Either root is accepted because the loop runs over both kinds of data; only the plain
        // one carries attribute b.
        EXPECT_TRUE(loaded.name == "plain" || loaded.name == "settings");
        if (loaded.name == "plain") {
            EXPECT_EQ(loaded.GetAttribute("b", ""), "2");
        }
    }
}

// A damaged or cut chunk never loads part of a state silently: it fails
// with an MException, or (where the damage happens to leave a valid
// document) loads a whole document.
TEST(MXMLCompressedTest, DamagedAndTruncatedChunks)
{
    MXMLItem settings;
    MakeSettings(settings);
    const std::string chunk = SaveCompressedText(settings);
    // Every proper prefix, from one byte up to all but the last, must throw; none may leave a
    // partial tree.
    for (size_t length = 1; length < chunk.size(); ++length) {
        MXMLItem loaded;
        EXPECT_THROW(LoadCompressedText(loaded, chunk.substr(0, length)), MException) << length;
    }
    int failures = 0;
    for (size_t at = 0; at < chunk.size(); ++at) {
        // Three masks flip the lowest bit, the highest bit, or all bits of each byte in turn.
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = chunk;
            damaged[at] = char(uint8_t(damaged[at]) ^ flip);
            MXMLItem loaded;
            try {
                LoadCompressedText(loaded, damaged);
                // A damaged chunk that still loads must give exactly the original document.
                EXPECT_EQ(WriteText(loaded, true), WriteText(settings, true)) << at;
            } catch (const MException&) {
                ++failures;
            }
        }
    }
    // Out of three flips per byte, more than one in three must throw, so most damage is detected.
    EXPECT_GT(failures, int(chunk.size()));
}

// Compressed XML that unpacks beyond the bound is refused as too large, not
// read again as plain XML (which would report a parse error instead), in
// every reader of compressed XML: a chunk and a stored preset.
TEST(MXMLCompressedTest, DataUnpackingBeyondTheBoundIsRefused)
{
    const int64_t bound = MZLibStream::kMaximumInflatedXML;
    struct Case {
        const char* what;
        std::string plain;
        bool refused;
    };
    const std::string open = "<settings value=\"1\">";
    const std::string close = "</settings>";
    // fill makes the open tag, the letters and the close tag add up to exactly bound bytes: the
    // open tag is 20 characters and the close tag 11, so fill is bound minus 31. The second case
    // is one byte over.
    const size_t fill = size_t(bound) - open.size() - close.size();
    const Case cases[] = {
        {"text filling the bound exactly", open + std::string(fill, 'a') + close, false},
        {"one byte more", open + std::string(fill + 1, 'a') + close, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string chunk = XMLCompressedDeflate(c.plain);
        // A few kilobytes stand for megabytes.
        EXPECT_LT(chunk.size(), size_t(64 << 10));
        MXMLItem loaded;
        MXMLItem fromPreset;
        MXMLItem preset;
        preset.name = "preset";
        preset.SetAttribute("compressed", "1");
        // The preset holds the chunk as hex text under the compressed mark, as a stored preset
        // does.
        preset.text = MString::From8Bit(Hex(chunk).data(), int32_t(Hex(chunk).size()));
        if (!c.refused) {
            LoadCompressedText(loaded, chunk);
            EXPECT_EQ(Text(loaded.GetAttribute("value", MString())), "1");
            // A document exactly at the bound loads through both readers.
            LoadCompressedSubtree(preset, fromPreset);
            EXPECT_EQ(Text(fromPreset.name), "settings");
            continue;
        }
        // The two readers, a chunk from a stream and a preset through LoadCompressedSubtree, go
        // through the same checks; the unary plus turns each captureless lambda into a function
        // pointer so both share one type in the initializer list.
        for (auto* load : {+[](MXMLItem& item, const std::string& bytes, const MXMLItem&) { LoadCompressedText(item, bytes); },
                           +[](MXMLItem& item, const std::string&, const MXMLItem& stored) { LoadCompressedSubtree(stored, item); }}) {
            MXMLItem target;
            const MException failure = Thrown([&] { load(target, chunk, preset); });
            // The message names the size limit rather than a parse error, so the data was not
            // retried as plain XML.
            EXPECT_EQ(Text(failure.GetMessage()), "The compressed data unpacks to more than 8 MB; it is refused.");
            // The refused load leaves the target with no name and no sub-items.
            EXPECT_TRUE(target.name.IsEmpty());
            EXPECT_EQ(target.GetSubItemCount(), 0);
        }
    }
}

// Damage behind the root's end tag is found through zlib's check value.
TEST(MXMLCompressedTest, TrailerIsChecked)
{
    const std::string plain = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings/>\n";
    std::string chunk = XMLCompressedDeflate(plain);
    // Flipping bits in the last byte damages only the trailing check value, which lies after the
    // document's end.
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x55);
    MXMLItem loaded;
    const MException failure = Thrown([&] { LoadCompressedText(loaded, chunk); });
    // The failure surfaces as a parse error about text outside any element rather than as a
    // successful load.
    EXPECT_EQ(Text(failure.GetMessage()), "Text outside of any element.");
}

TEST(MXMLCompressedTest, BinaryTextWithoutCompression)
{
    MXMLItem item;
    const unsigned char bytes[] = {0x00, 0xFF, 0x10};
    // Without compression each byte becomes two upper-case hex digits.
    item.WriteBinaryTextFromBuffer(bytes, 3, false);
    EXPECT_EQ(item.text, "00FF10");

    struct Case {
        const char* text;
        int32_t mode;
        int32_t returned;
        std::vector<uint8_t> block;
        const char* failure;
    };
    // Read from the cases: mode 1 accepts a text shorter than the block and leaves the rest
    // untouched, and mode 2 also zeroes the rest. Mode 0 refuses a short text but reads a longer
    // one only as far as the block, accepting lower-case digits and an odd trailing digit. A bad
    // digit gives 0 and a zeroed block in modes 1 and 2, and throws in mode 0.
    const Case cases[] = {
        {"0A0B", 1, 2, {0x0A, 0x0B, 0xEE, 0xEE}, nullptr},
        {"0A0B", 2, 2, {0x0A, 0x0B, 0x00, 0x00}, nullptr},
        {"0A0B", 0, 0, {}, "Value doesn't have correct format."},
        {"0A0B0C0D0E", 0, 4, {0x0A, 0x0B, 0x0C, 0x0D}, nullptr},
        {"0a0b0c0d5", 0, 4, {0x0A, 0x0B, 0x0C, 0x0D}, nullptr},
        {"0A0G", 2, 0, {0, 0, 0, 0}, nullptr},
        {"0A0G", 1, 0, {0, 0, 0, 0}, nullptr},
        {"0A0G0000", 0, 0, {}, "Invalid character to be converted to a number."},
    };
    for (const Case& c : cases) {
        item.text = c.text;
        uint8_t block[4];
        // The block starts filled with 0xEE so each case shows which bytes a read leaves
        // untouched.
        std::memset(block, 0xEE, sizeof block);
        if (c.failure) {
            const MException failure = Thrown([&] { item.ReadBinaryTextToBuffer(block, 4, false, c.mode); });
            EXPECT_EQ(Text(failure.GetMessage()), c.failure) << c.text;
            continue;
        }
        EXPECT_EQ(item.ReadBinaryTextToBuffer(block, 4, false, c.mode), c.returned) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(block, block + 4), c.block) << c.text << " mode " << c.mode;
    }
}

TEST(MXMLCompressedTest, BinaryTextWithCompression)
{
    std::string bytes;
    // The values i*7%13 repeat every 13 bytes, so 5000 bytes compress to a short hex text.
    for (int i = 0; i < 5000; ++i)
        bytes += char(i * 7 % 13);
    MXMLItem item;
    item.WriteBinaryTextFromBuffer(bytes.data(), int32_t(bytes.size()), true);
    const std::string hex = Text(item.text);
    // Compressed binary text is still hex, in upper case only.
    ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::string compressed;
    // Two digits at a time back to bytes, which zlib must then unpack to the input.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        compressed += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(Inflate(compressed), bytes);

    // From a stream: all of it, from its start, wherever it stands.
    MMemoryStream source;
    FillStream(source, bytes);
    // The source stands at 100, yet WriteBinaryText takes the whole stream from its start and
    // gives the same text as the buffer version.
    source.Seek(100, MStream::kFromStart);
    MXMLItem fromStream;
    fromStream.WriteBinaryText(source, true);
    EXPECT_EQ(fromStream.text, item.text);

    MMemoryStream target;
    FillStream(target, "prefix");
    // The target stands at its end after "prefix"; ReadBinaryText appends there and leaves the
    // position at 6, where the data began.
    target.Seek(0, MStream::kFromEnd);
    item.ReadBinaryText(target, true);
    EXPECT_EQ(target.GetPosition(), 6);
    EXPECT_EQ(Contents(target), "prefix" + bytes);

    std::vector<char> block(bytes.size());
    EXPECT_EQ(item.ReadBinaryTextToBuffer(block.data(), int32_t(block.size()), true, 0), int32_t(bytes.size()));
    EXPECT_EQ(std::string(block.begin(), block.end()), bytes);
    std::vector<char> larger(bytes.size() + 8, 'x');
    // For a block eight bytes larger than the data, mode 2 returns the unpacked length and zeroes
    // the tail, while mode 0 throws because the data falls short of the block.
    EXPECT_EQ(item.ReadBinaryTextToBuffer(larger.data(), int32_t(larger.size()), true, 2), int32_t(bytes.size()));
    EXPECT_EQ(larger.back(), 0);
    EXPECT_THROW(item.ReadBinaryTextToBuffer(larger.data(), int32_t(larger.size()), true, 0), MException);

    // Cut or damaged compressed data: a zeroed block with mode 2, the
    // failure with mode 0.
    MXMLItem cut;
    // Half of the hex text is a cut compressed stream.
    cut.text = item.text.Mid(0, item.text.GetLength() / 2);
    std::vector<char> zeroed(16, 'x');
    EXPECT_EQ(cut.ReadBinaryTextToBuffer(zeroed.data(), 16, true, 2), 0);
    EXPECT_EQ(std::string(zeroed.begin(), zeroed.end()), std::string(16, '\0'));
    MXMLItem garbage;
    // Four bytes that are valid hex but not zlib data.
    garbage.text = "00112233";
    EXPECT_EQ(garbage.ReadBinaryTextToBuffer(zeroed.data(), 16, true, 2), 0);
    EXPECT_EQ(std::string(zeroed.begin(), zeroed.end()), std::string(16, '\0'));
    EXPECT_THROW(garbage.ReadBinaryTextToBuffer(zeroed.data(), 16, true, 0), MException);

    MXMLItem plain;
    MMemoryStream source2;
    FillStream(source2, "\x01\xAB");
    // Uncompressed round trip through streams: two bytes give four digits and read back unchanged.
    plain.WriteBinaryText(source2, false);
    EXPECT_EQ(plain.text, "01AB");
    MMemoryStream decoded;
    plain.ReadBinaryText(decoded, false);
    EXPECT_EQ(Contents(decoded), "\x01\xAB");
}

TEST(MXMLCompressedTest, CompressedSubtree)
{
    MXMLItem settings;
    MakeSettings(settings);
    const std::string plainText = WriteText(settings, true);

    struct Case {
        std::string hexText;
        bool marked;
    };
    const Case cases[] = {
        {Hex(SaveCompressedText(settings)), true},
        {Hex(plainText), true},
    };
    for (const Case& c : cases) {
        MXMLItem stored;
        stored.name = "Preset";
        stored.SetAttribute("compressed", "1");
        stored.text = MString::From8Bit(c.hexText.data(), int32_t(c.hexText.size()));
        MXMLItem target;
        LoadCompressedSubtree(stored, target);
        EXPECT_EQ(WriteText(target, true), plainText);
    }

    MXMLItem target;
    // A source without the compressed mark, here the settings tree itself, gives the same text in
    // the target.
    LoadCompressedSubtree(settings, target);
    EXPECT_EQ(WriteText(target, true), plainText);
}

} // namespace
