/*
 * Checks the PNG, JPEG and TGA loaders and the PNG writer against files decoded by other tools and
 * against small images built in the test. Each loader reads from an MStream, so the same helpers
 * feed it a file, a copy of bytes in memory, or a stream whose every read throws. Decoded pixels
 * are turned into R, G, B, A bytes so that paletted and true-colour results can be compared with
 * one reference. Failure tests start from a filled 3 by 2 bitmap and expect it to be empty after
 * the exception. The pixel limit test changes a global setting and puts the previous value back
 * before it checks anything.
 */
#include "graphics/MImageFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "tests/graphics/RasterTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

namespace {

using RasterTest::DecodePNG;
using RasterTest::ReadFileBytes;

// The test data made by data/images/make-images.py: PNG and JPEG files with
// the pixels an independent decoder (Pillow, djpeg) gives for them.
std::string ImagePath(const std::string& name)
{
    // KESTRUNE_TEST_DATA must be defined at build time as the data directory; names are joined
    // without checking that the file exists.
    return std::string(KESTRUNE_TEST_DATA) + "/images/" + name;
}

// A stream over a copy of the bytes.
struct BytesStream {
    // The stream reads straight from the bytes member, so the struct must stay alive for as long
    // as the stream is used.
    explicit BytesStream(const std::vector<uint8_t>& data) : bytes(data) { stream.Attach(bytes.data(), int32_t(bytes.size())); }
    std::vector<uint8_t> bytes;
    MMemoryStream stream;
};

// The bitmap's pixels as R, G, B, A bytes, paletted ones through the palette.
std::vector<uint8_t> RGBABytes(const MBitmap& bitmap)
{
    std::vector<uint8_t> bytes;
    // At least one slot, so a zero-width bitmap still has a valid buffer; the rows loop does not
    // run in that case anyway.
    std::vector<uint32_t> scratch(size_t(std::max(bitmap.GetWidth(), 1)));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        // The returned row is read from the pointer rather than from scratch, which lets
        // ReadRowRGBA use either its own storage or the buffer it was given.
        const uint32_t* row = bitmap.ReadRowRGBA(0, y, bitmap.GetWidth(), scratch.data());
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const MColor c = MColor::FromWord(row[x]);
            bytes.insert(bytes.end(), {c.red, c.green, c.blue, c.alpha});
        }
    }
    return bytes;
}

// Returns the exception's message text, or the text "(no exception)" when the load succeeds, so
// one EXPECT_EQ can compare both outcomes; only MException is caught, anything else escapes to the
// test.
std::string ExceptionMessage(void (*load)(MBitmap&, MStream&), const std::vector<uint8_t>& data, MBitmap& bitmap)
{
    BytesStream source(data);
    try {
        load(bitmap, source.stream);
    } catch (const MException& e) {
        return graphics_test::Text(e.GetMessage());
    }
    return "(no exception)";
}

// A stream whose reads fail the way a broken file stream does.
class FailingStream : public MStream {
public:
    // Both directions throw with kStreamData so that read and write tests can check that the
    // message reaches the caller unchanged.
    int32_t Read(void*, int32_t) override { throw MException(MString(), "Stream broke.", MException::kStreamData); }
    void Write(const void*, int32_t) override { throw MException(MString(), "Stream broke.", MException::kStreamData); }
};

// A bitmap that is not empty, to see that a failed load leaves none of it.
MBitmap FilledBitmap()
{
    // Any nonzero size and colour would do; the point is that IsEmpty is false before the load.
    MBitmap bitmap(MVector2DT<int>{3, 2});
    bitmap.Fill(MColor(1, 2, 3, 4));
    return bitmap;
}

// --- PNG ------------------------------------------------------------------

class PNGAgainstPillow : public testing::TestWithParam<const char*> {};

TEST_P(PNGAgainstPillow, LoadsTheSamePixels)
{
    const std::string name = GetParam();
    const std::vector<uint8_t> expected = ReadFileBytes(ImagePath(name + ".rgba"));
    ASSERT_FALSE(expected.empty()) << name;
    MFileStream stream(graphics_test::Owned(ImagePath(name + ".png")), MFileStream::kRead);
    MBitmap bitmap;
    LoadPNG(bitmap, stream);
    // Every PNG fixture is 13 by 11 pixels.
    EXPECT_EQ(bitmap.GetSize(), (MVector2DT<int>{13, 11}));
    EXPECT_EQ(RGBABytes(bitmap), expected) << name;
    // Grey without transparency and palette images keep one index a pixel.
    const bool greyOrPalette = name.rfind("palette", 0) == 0 ||
                               (name.rfind("grey", 0) == 0 && name.find("alpha") == std::string::npos &&
                                name.find("trns") == std::string::npos);
    // rfind(prefix, 0) == 0 is a starts-with test. For example "grey8" and "palette8trns3" must
    // come out paletted, while "greyalpha8" and "grey16trns" must come out true colour.
    EXPECT_EQ(bitmap.IsPaletted(), greyOrPalette) << name;
    // A successful load also resets the clip to the whole image.
    EXPECT_EQ(bitmap.GetClip(), bitmap.GetWholeRect());
}

INSTANTIATE_TEST_SUITE_P(
    AllLayouts, PNGAgainstPillow,
    testing::Values("grey1", "grey2", "grey4", "grey8", "grey16", "rgb8", "rgb16", "greyalpha8", "greyalpha16",
                    "rgba8", "rgba16", "palette1", "palette2", "palette4", "palette8", "grey1i", "grey2i", "grey4i",
                    "grey8i", "grey16i", "rgb8i", "rgb16i", "greyalpha8i", "greyalpha16i", "rgba8i", "rgba16i",
                    "palette1i", "palette2i", "palette4i", "palette8i", "grey8trns", "grey16trns", "rgb8trns",
                    "rgb16trns", "palette8trns3", "palette2trns3"));

// A one-bit grey image is stored as indices into a 256-entry grey ramp: black maps to 0 and white
// to 255, never 1.
TEST(PNGFileLoad, OneBitGreyIsARampPaletteWithIndicesZeroAnd255)
{
    MFileStream stream(graphics_test::Owned(ImagePath("grey1.png")), MFileStream::kRead);
    MBitmap bitmap;
    LoadPNG(bitmap, stream);
    ASSERT_TRUE(bitmap.IsPaletted());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(bitmap.GetPalette()[i], MColor(uint8_t(i), uint8_t(i), uint8_t(i), 255)) << i;
    const uint8_t* indices = bitmap.GetIndices();
    bool zero = false, full = false;
    // 13 * 11 is the size of grey1.png. The loop checks that every index is 0 or 255 and that both
    // values occur, so an all-black or all-white result fails.
    for (int i = 0; i < 13 * 11; ++i) {
        ASSERT_TRUE(indices[i] == 0 || indices[i] == 255) << i;
        zero |= indices[i] == 0;
        full |= indices[i] == 255;
    }
    EXPECT_TRUE(zero && full);
}

// A tRNS chunk with three alphas changes only entries 0 to 2; every later entry keeps alpha 255.
TEST(PNGFileLoad, ThreeTransparencyEntriesSetTheFirstThreeAlphas)
{
    MFileStream stream(graphics_test::Owned(ImagePath("palette8trns3.png")), MFileStream::kRead);
    MBitmap bitmap;
    LoadPNG(bitmap, stream);
    ASSERT_TRUE(bitmap.IsPaletted());
    const uint8_t alphas[3] = {0, 128, 200};
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bitmap.GetPalette()[i].alpha, i < 3 ? alphas[i] : 255) << i;
}

// Every kind of damage, from an empty stream to a bad checksum, must give the same generic message
// and clear the target bitmap.
TEST(PNGFileLoad, FailuresLeaveNoImage)
{
    const std::vector<uint8_t> good = ReadFileBytes(ImagePath("rgba16i.png"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the pixel data", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
        {"not a PNG", std::vector<uint8_t>(100, 0x42)},
    };
    std::vector<uint8_t> badCRC = good;
    // The PNG signature is 8 bytes, the IHDR length and type are 4 bytes each, and its data is 13
    // bytes, so byte 29 is the first byte of its CRC.
    badCRC[29] ^= 0xFF;  // inside the header chunk's CRC
    cases.push_back({"damaged CRC", badCRC});
    for (const Case& c : cases) {
        MBitmap bitmap = FilledBitmap();
        EXPECT_EQ(ExceptionMessage(LoadPNG, c.bytes, bitmap), "Error loading a PNG file.") << c.what;
        EXPECT_TRUE(bitmap.IsEmpty()) << c.what;
    }
}

// A stream error is not rewritten into the generic PNG message; the caller sees the stream's own
// text.
TEST(PNGFileLoad, AStreamFailurePassesUnchanged)
{
    FailingStream stream;
    MBitmap bitmap = FilledBitmap();
    try {
        LoadPNG(bitmap, stream);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(graphics_test::Text(e.GetMessage()), "Stream broke.");
    }
    EXPECT_TRUE(bitmap.IsEmpty());
}

// Uses one file per format, each with its pixel count. A limit one below the count must refuse the
// file with a size message before any decoding; a limit equal to the count must let it load. For
// rgba8.png that means 142 is refused and 143 loads.
TEST(ImageFileLimits, ImagesAboveThePixelLimitAreRefusedBeforeDecoding)
{
    struct Case {
        const char* file;
        void (*load)(MBitmap&, MStream&);
        uint64_t pixels;
    };
    const Case cases[] = {
        {"rgba8.png", LoadPNG, 13 * 11},
        {"jpeg420.jpg", LoadJPEG, 37 * 29},
        {"tga_rgb24_rle.tga", LoadTGA, 23 * 9},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = ReadFileBytes(ImagePath(c.file));
        // SetImagePixelLimit returns the setting it replaces, and that value is put back at the
        // end of each iteration.
        const uint64_t previous = SetImagePixelLimit(c.pixels - 1);
        MBitmap bitmap = FilledBitmap();
        const std::string refused = ExceptionMessage(c.load, bytes, bitmap);
        SetImagePixelLimit(c.pixels);
        MBitmap exact;
        const std::string loaded = ExceptionMessage(c.load, bytes, exact);
        // The limit is restored before the expectations, so a failing check still leaves later
        // tests with the usual limit.
        SetImagePixelLimit(previous);
        EXPECT_EQ(refused, "Image is too large.") << c.file;
        EXPECT_TRUE(bitmap.IsEmpty()) << c.file;
        EXPECT_EQ(loaded, "(no exception)") << c.file;
        EXPECT_FALSE(exact.IsEmpty()) << c.file;
    }
}

// --- PNG writing ------------------------------------------------------------

bool Contains(const std::vector<uint8_t>& bytes, const char* text)
{
    // The condition i + n <= size avoids unsigned wrap-around when the text is longer than the
    // data; a search for an empty text matches at position 0.
    const size_t n = std::strlen(text);
    for (size_t i = 0; i + n <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, text, n) == 0)
            return true;
    return false;
}

std::vector<uint8_t> Written(const MBitmap& bitmap)
{
    MMemoryStream stream;
    WritePNG(bitmap, stream);
    // Only GetSize() bytes are copied, since the buffer behind the stream may be larger than what
    // was written.
    const auto* begin = reinterpret_cast<const uint8_t*>(stream.GetBuffer().GetBytes());
    return std::vector<uint8_t>(begin, begin + stream.GetSize());
}

MBitmap LoadedFrom(const std::vector<uint8_t>& bytes)
{
    BytesStream source(bytes);
    MBitmap bitmap;
    LoadPNG(bitmap, source.stream);
    return bitmap;
}

// Fills each pixel word with a fixed recurrence seeded with 7, giving varied colours and alphas
// that are the same on every run. The test then checks the written file with this code's loader
// and with a separate decoder.
TEST(PNGFileWrite, RGBAImagesRoundTripExactly)
{
    MBitmap bitmap(MVector2DT<int>{17, 9});
    uint32_t seed = 7;
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 17; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Raw words are stored straight into the row; RGBABytes later reads them back through
            // MColor::FromWord, so the expected bytes follow the bitmap's own word layout.
            bitmap.GetRow(y)[x] = seed;
        }
    const std::vector<uint8_t> bytes = Written(bitmap);
    const MBitmap loaded = LoadedFrom(bytes);
    EXPECT_FALSE(loaded.IsPaletted());
    EXPECT_EQ(RGBABytes(loaded), RGBABytes(bitmap));
    // libpng's own simplified reader sees the same pixels.
    MBitmap independent;
    ASSERT_TRUE(DecodePNG(bytes, independent));
    EXPECT_EQ(RGBABytes(independent), RGBABytes(bitmap));
}

TEST(PNGFileWrite, PalettedImagesRoundTripWithTransparencyOnlyWhenNeeded)
{
    // With translucent false every alpha is 255, so the writer must leave out the tRNS chunk; with
    // translucent true entry i has alpha i and the chunk must be present.
    for (const bool translucent : {false, true}) {
        MColor palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = MColor(uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7), uint8_t(translucent ? i : 255));
        MBitmap bitmap;
        bitmap.SetSizePaletted({5, 4}, palette);
        // Index i * 13 stays below 256 for all 20 pixels (at most 247) and spreads the indices
        // across the palette.
        for (int i = 0; i < 20; ++i)
            bitmap.GetIndices()[i] = uint8_t(i * 13);
        const std::vector<uint8_t> bytes = Written(bitmap);
        // Looks for the chunk type name in the output bytes.
        EXPECT_EQ(Contains(bytes, "tRNS"), translucent);
        const MBitmap loaded = LoadedFrom(bytes);
        ASSERT_TRUE(loaded.IsPaletted());
        EXPECT_EQ(std::memcmp(loaded.GetIndices(), bitmap.GetIndices(), 20), 0);
        // All 256 entries are compared, including entries that no pixel uses, so the whole palette
        // must be written.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(loaded.GetPalette()[i], palette[i]) << i;
    }
}

TEST(PNGFileWrite, EmptyImagesAreRefused)
{
    MBitmap bitmap;
    MMemoryStream stream;
    try {
        WritePNG(bitmap, stream);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(graphics_test::Text(e.GetMessage()), "Empty image cannot be saved to PNG.");
    }
    // A size of 0 shows that the refusal happens before any byte is written.
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST(PNGFileWrite, AFailingStreamFailsTheWrite)
{
    FailingStream stream;
    // A default 2 by 2 bitmap is enough; the first write to the stream throws.
    MBitmap bitmap(MVector2DT<int>{2, 2});
    EXPECT_THROW(WritePNG(bitmap, stream), MException);
}

TEST(PNGFileWrite, SaveWritesAFileThatLoadsBack)
{
    // The file goes in gtest's temporary directory and is removed at the end; a failed assertion
    // before the removal leaves it behind.
    const std::string path = testing::TempDir() + "kestrune-savepng.png";
    MBitmap bitmap(MVector2DT<int>{3, 3});
    bitmap.SetPixel(1, 1, MColor(10, 20, 30, 40));
    SavePNG(bitmap, graphics_test::Owned(path));
    const MBitmap loaded = LoadedFrom(ReadFileBytes(path));
    EXPECT_EQ(RGBABytes(loaded), RGBABytes(bitmap));
    std::remove(path.c_str());
}

// --- JPEG -------------------------------------------------------------------

// The pixels of a binary PPM (P6) or PGM (P5) as RGBA bytes.
std::vector<uint8_t> PNMAsRGBA(const std::vector<uint8_t>& file, int& width, int& height)
{
    // Parses only the first 64 bytes as text: magic, width, height and maximum value, with %n
    // recording where the header ends. Fewer than four fields gives an empty result, and the test
    // treats that as a missing reference.
    char magic[3] = {};
    int maximum = 0, consumed = 0;
    std::string text(file.begin(), file.begin() + std::ptrdiff_t(std::min<size_t>(file.size(), 64)));
    if (std::sscanf(text.c_str(), "%2s %d %d %d%n", magic, &width, &height, &maximum, &consumed) != 4)
        return {};
    const bool grey = std::string(magic) == "P5";
    // The +1 skips the single whitespace byte that separates the maximum value from the binary
    // pixels. Each sample is then read as one byte, which suits 8-bit references.
    const uint8_t* data = file.data() + consumed + 1;
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) {
        if (grey)
            rgba.insert(rgba.end(), {data[i], data[i], data[i], 255});
        else
            rgba.insert(rgba.end(), {data[3 * i], data[3 * i + 1], data[3 * i + 2], 255});
    }
    return rgba;
}

class JPEGAgainstDjpeg : public testing::TestWithParam<const char*> {};

TEST_P(JPEGAgainstDjpeg, LoadsTheSamePixels)
{
    const std::string name = GetParam();
    int width = 0, height = 0;
    // Only the grey JPEG has a PGM reference; every other one is compared with a colour PPM.
    const std::string reference = name + (name == "jpeggrey" ? ".pgm" : ".ppm");
    const std::vector<uint8_t> expected = PNMAsRGBA(ReadFileBytes(ImagePath(reference)), width, height);
    ASSERT_FALSE(expected.empty());
    MFileStream stream(graphics_test::Owned(ImagePath(name + ".jpg")), MFileStream::kRead);
    MBitmap bitmap;
    LoadJPEG(bitmap, stream);
    EXPECT_EQ(bitmap.GetSize(), (MVector2DT<int>{width, height}));
    EXPECT_EQ(RGBABytes(bitmap), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JPEGAgainstDjpeg,
                         testing::Values("jpeg420", "jpeg444", "jpeg422progressive", "jpegrestart", "jpeggrey"));

TEST(JPEGFileLoad, AnEmptyFileGivesTheLibrarysMessage)
{
    MBitmap bitmap = FilledBitmap();
    // The library's own text follows the loader's prefix.
    EXPECT_EQ(ExceptionMessage(LoadJPEG, {}, bitmap), "Error loading JPEG file - Empty input file");
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(JPEGFileLoad, NonJPEGDataFailsAndLeavesNoImage)
{
    MBitmap bitmap = FilledBitmap();
    const std::string message = ExceptionMessage(LoadJPEG, std::vector<uint8_t>(64, 0x42), bitmap);
    // Only the prefix is checked, because the library's reason for rejecting 64 bytes of 0x42 is
    // not fixed by this test.
    EXPECT_EQ(message.rfind("Error loading JPEG file - ", 0), 0u) << message;
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(JPEGFileLoad, CMYKImagesAreRefused)
{
    MBitmap bitmap = FilledBitmap();
    EXPECT_EQ(ExceptionMessage(LoadJPEG, ReadFileBytes(ImagePath("jpegcmyk.jpg")), bitmap),
              "Error loading JPEG file - Unsupported colour space.");
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(JPEGFileLoad, ATruncatedFileDecodesToItsFullSize)
{
    const std::vector<uint8_t> whole = ReadFileBytes(ImagePath("jpeg444.jpg"));
    // Keeps two thirds of the file. The loader must still return the full 37 by 29 size rather
    // than throwing.
    BytesStream source(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 2 / 3)));
    MBitmap bitmap;
    LoadJPEG(bitmap, source.stream);
    EXPECT_EQ(bitmap.GetSize(), (MVector2DT<int>{37, 29}));
    // The rows before the cut are those of the whole file.
    MBitmap complete;
    BytesStream wholeSource(whole);
    LoadJPEG(complete, wholeSource.stream);
    // 37 * 4 is one row of 32-bit pixels, so this checks only the top row, which lies before the
    // cut.
    EXPECT_EQ(std::memcmp(bitmap.GetRow(0), complete.GetRow(0), 37 * 4), 0);
}

TEST(JPEGFileLoad, AStreamFailurePassesUnchanged)
{
    FailingStream stream;
    MBitmap bitmap = FilledBitmap();
    try {
        LoadJPEG(bitmap, stream);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(graphics_test::Text(e.GetMessage()), "Stream broke.");
    }
    EXPECT_TRUE(bitmap.IsEmpty());
}

// --- TGA --------------------------------------------------------------------

struct TGAHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 2;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;
};

// Writes the 18-byte TGA header with little-endian 16-bit fields. The colour map start and the
// image origin are always zero. Width and height pass through uint16_t so that a negative side
// such as -3 is written as its two's-complement bytes.
std::vector<uint8_t> TGA(const TGAHeader& h, std::vector<uint8_t> body)
{
    std::vector<uint8_t> bytes = {h.idLength, h.mapType, h.imageType, 0, 0, uint8_t(h.mapLength),
                                  uint8_t(h.mapLength >> 8), h.mapEntryBits, 0, 0, 0, 0,
                                  uint8_t(h.width), uint8_t(uint16_t(h.width) >> 8), uint8_t(h.height),
                                  uint8_t(uint16_t(h.height) >> 8), h.depth, h.descriptor};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

struct TGACase {
    const char* what;
    std::vector<uint8_t> file;
    int width, height;
    // Pixels are listed top row first and looked up as y * width + x, whatever row order the file
    // uses. Descriptor 32 sets the top-to-bottom flag; without it the body starts with the bottom
    // row.
    std::vector<MColor> pixels;  // top row first
};

// The white constant also stands for palette entries that the file does not supply.
const MColor kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kImageFilesWhite(255, 255, 255, 255);

TEST(TGAFileLoad, HandMadeImages)
{
    const std::vector<TGACase> cases = {
        {"24 bits, bottom row first",
         TGA({.width = 2, .height = 2, .depth = 24}, {0, 0, 255, 0, 255, 0, /* top: */ 255, 0, 0, 255, 255, 255}),
         2, 2, {kBlue, kImageFilesWhite, kRed, kGreen}},
        {"32 bits, top row first",
         TGA({.width = 2, .height = 1, .depth = 32, .descriptor = 32}, {1, 2, 3, 4, 5, 6, 7, 8}),
         2, 1, {MColor(3, 2, 1, 4), MColor(7, 6, 5, 8)}},
        {"16 bits",
         TGA({.width = 3, .height = 1, .depth = 16, .descriptor = 32}, {0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x00}),
         3, 1, {MColor(0xF8, 0xF8, 0xF8, 128), MColor(0xF8, 0, 0, 0), MColor(0, 0, 0xF8, 0)}},
        {"8-bit grey", TGA({.imageType = 3, .width = 2, .height = 1, .depth = 8, .descriptor = 32}, {0x10, 0xE0}), 2,
         1, {MColor(0x10, 0x10, 0x10, 255), MColor(0xE0, 0xE0, 0xE0, 255)}},
        {"identification field skipped",
         TGA({.idLength = 3, .width = 1, .height = 1, .depth = 24}, {'a', 'b', 'c', 9, 8, 7}), 1, 1,
         {MColor(7, 8, 9, 255)}},
        {"run length: repeat packet 0x83 writes four pixels, then a raw packet",
         TGA({.imageType = 10, .width = 6, .height = 1, .depth = 32, .descriptor = 32},
             {0x83, 1, 2, 3, 4, 0x01, 9, 9, 9, 9, 5, 5, 5, 5}),
         6, 1,
         {MColor(3, 2, 1, 4), MColor(3, 2, 1, 4), MColor(3, 2, 1, 4), MColor(3, 2, 1, 4), MColor(9, 9, 9, 9),
          MColor(5, 5, 5, 5)}},
        {"run length: a packet past the last pixel stops there",
         TGA({.imageType = 10, .width = 2, .height = 2, .depth = 24}, {0xFF, 10, 20, 30}), 2, 2,
         std::vector<MColor>(4, MColor(30, 20, 10, 255))},
        {"run length across rows",
         TGA({.imageType = 10, .width = 2, .height = 2, .depth = 24, .descriptor = 32},
             {0x82, 255, 0, 0, 0x00, 0, 0, 255}),
         2, 2, {kBlue, kBlue, kBlue, kRed}},
    };
    for (const TGACase& c : cases) {
        BytesStream source(c.file);
        MBitmap bitmap;
        LoadTGA(bitmap, source.stream);
        ASSERT_EQ(bitmap.GetSize(), (MVector2DT<int>{c.width, c.height})) << c.what;
        EXPECT_FALSE(bitmap.IsPaletted()) << c.what;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(bitmap.GetPixel(x, y), c.pixels[size_t(y * c.width + x)]) << c.what << " " << x << "," << y;
        // As with PNG, a successful load sets the clip to the whole image.
        EXPECT_EQ(bitmap.GetClip(), bitmap.GetWholeRect()) << c.what;
    }
}

class TGAAgainstPillow : public testing::TestWithParam<const char*> {};

TEST_P(TGAAgainstPillow, LoadsTheSamePixels)
{
    const std::string name = GetParam();
    const std::vector<uint8_t> expected = ReadFileBytes(ImagePath(name + ".rgba"));
    ASSERT_FALSE(expected.empty()) << name;
    MFileStream stream(graphics_test::Owned(ImagePath(name + ".tga")), MFileStream::kRead);
    MBitmap bitmap;
    LoadTGA(bitmap, stream);
    EXPECT_EQ(bitmap.GetSize(), (MVector2DT<int>{23, 9}));
    EXPECT_EQ(RGBABytes(bitmap), expected);
    // Every Pillow TGA fixture is 23 by 9. Only the palette fixtures must load as paletted; grey
    // TGA files load as true colour, unlike grey PNG files.
    EXPECT_EQ(bitmap.IsPaletted(), name.find("palette") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WrittenByPillow, TGAAgainstPillow,
                         testing::Values("tga_rgba32", "tga_rgba32_rle", "tga_rgb24_rle", "tga_grey8_rle",
                                         "tga_palette8", "tga_palette8_rle"));

TEST(TGAFileLoad, PalettedImagesRawAndRunLength)
{
    // Two 24-bit entries and one 32-bit one in separate images; the rest of
    // the palette stays opaque white.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> indices;  // top row first
        std::vector<MColor> entries;
    };
    const std::vector<Case> cases = {
        {"raw, 24-bit entries",
         TGA({.mapType = 1, .imageType = 1, .mapLength = 2, .mapEntryBits = 24, .width = 2, .height = 2, .depth = 8},
             {0, 0, 255, 255, 0, 0, /* bottom row */ 1, 1, /* top row */ 0, 1}),
         {0, 1, 1, 1}, {kRed, kBlue, kImageFilesWhite}},
        {"run length, 32-bit entries",
         TGA({.mapType = 1, .imageType = 9, .mapLength = 1, .mapEntryBits = 32, .width = 3, .height = 1, .depth = 8,
              .descriptor = 32},
             {10, 20, 30, 40, 0x81, 0, 0x00, 7}),
         {0, 0, 7}, {MColor(30, 20, 10, 40), kImageFilesWhite}},
    };
    for (const Case& c : cases) {
        BytesStream source(c.file);
        MBitmap bitmap;
        LoadTGA(bitmap, source.stream);
        ASSERT_TRUE(bitmap.IsPaletted()) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(bitmap.GetIndices(), bitmap.GetIndices() + c.indices.size()), c.indices)
            << c.what;
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(bitmap.GetPalette()[i], c.entries[i]) << c.what << " " << i;
        // Entry 255 is never set by either file, so it shows the default fill.
        EXPECT_EQ(bitmap.GetPalette()[255], kImageFilesWhite);
    }
}

TEST(TGAFileLoad, BadFilesAreReportedAndLeaveNoImage)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"short header", std::vector<uint8_t>(17, 0), "Invalid file contents. No TGA header present."},
        {"colour map of 300 entries",
         TGA({.mapType = 1, .imageType = 1, .mapLength = 300, .mapEntryBits = 24, .width = 1, .height = 1,
              .depth = 8},
             {}),
         "Invalid file contents. Invalid TGA header."},
        {"16-bit colour map entries",
         TGA({.mapType = 1, .imageType = 1, .mapLength = 2, .mapEntryBits = 16, .width = 1, .height = 1, .depth = 8},
             {}),
         "Invalid file contents. Invalid TGA header."},
        {"pixel depth 15", TGA({.width = 1, .height = 1, .depth = 15}, {0, 0}),
         "Invalid file contents. Invalid TGA header."},
        {"pixel data cut short", TGA({.width = 2, .height = 2, .depth = 24}, {1, 2, 3, 4, 5, 6, 7}),
         "Could not read required data from stream."},
        {"run-length data cut short", TGA({.imageType = 10, .width = 4, .height = 1, .depth = 24}, {0x81, 1, 2, 3}),
         "Could not read required data from stream."},
        {"palette cut short",
         TGA({.mapType = 1, .imageType = 1, .mapLength = 2, .mapEntryBits = 24, .width = 1, .height = 1, .depth = 8},
             {1, 2, 3}),
         "Could not read required data from stream."},
    };
    for (const Case& c : cases) {
        MBitmap bitmap = FilledBitmap();
        EXPECT_EQ(ExceptionMessage(LoadTGA, c.file, bitmap), c.message) << c.what;
        EXPECT_TRUE(bitmap.IsEmpty()) << c.what;
    }
    // The file-contents messages carry the stream-data code.
    MBitmap bitmap;
    BytesStream source(std::vector<uint8_t>(5, 0));
    try {
        LoadTGA(bitmap, source.stream);
    } catch (const MException& e) {
        EXPECT_EQ(e.GetCode(), MException::kStreamData);
    }
}

TEST(TGAFileLoad, AnEmptySizeGivesAnEmptyImage)
{
    // A width of 0 or below gives an empty bitmap without an exception, and no pixel bytes are
    // needed.
    for (const int16_t side : {int16_t(0), int16_t(-3)}) {
        BytesStream source(TGA({.width = side, .height = 2, .depth = 24}, {}));
        MBitmap bitmap = FilledBitmap();
        LoadTGA(bitmap, source.stream);
        EXPECT_TRUE(bitmap.IsEmpty());
    }
}

TEST(TGAFileLoad, ReadsNoByteBeyondTheImage)
{
    BytesStream source(TGA({.imageType = 10, .width = 3, .height = 1, .depth = 24}, {0x82, 1, 2, 3, 0xAB, 0xCD}));
    MBitmap bitmap;
    LoadTGA(bitmap, source.stream);
    // 18 header bytes plus the packet byte 0x82 and its one 3-byte pixel, which repeats to fill
    // all 3 pixels; the trailing 0xAB 0xCD must stay unread.
    EXPECT_EQ(source.stream.GetPosition(), 18 + 4);
}

}  // namespace
