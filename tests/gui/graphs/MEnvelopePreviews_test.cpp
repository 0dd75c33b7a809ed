// The envelope menu's curvature previews, byte for byte against a NumPy
// rendering of the same paths by the splat and circle rules
// (data/envelope_preview_reference.py), and what their pictures show: the
// Pulses edges at 13.5, 24 and 34.5, Mode 3's closing line, the dots.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MAlphaMask.h"
#include "gui/graphs/MEnvelopePreviews.h"
#include "tests/support/OwnHome.h"
#include <unistd.h>

namespace {

// The reference's masks of the twelve types, as hex lines; empty when it
// could not run.
std::vector<std::string> EnvelopePreviewReferences()
{
    // mkstemp needs a writable template ending in six X characters. It replaces them in place with
    // a unique name and opens the file, so afterwards name holds the real path.
    std::string name = own_home::TemporaryFolder() + "/kestrune-preview-XXXXXX";
    const int descriptor = mkstemp(name.data());
    // With no temporary file the script cannot be fed, so the empty result makes the first test
    // fail at its size check with "the reference did not run".
    if (descriptor < 0)
        return {};
    {
        // The file is reopened by name through a stream, and the inner block closes and flushes it
        // before the script reads it.
        std::ofstream out(name);
        char line[96];
        // Each type writes one "L x y" line per point, a "D x y" line for its dot if it has one,
        // and an "N" line that ends the type, so the script reads the paths in type order.
        for (int32_t type = 0; type < kEnvelopePreviewTypes; ++type) {
            const MEnvelopePreviewPath path = EnvelopePreviewPath(type);
            for (const MVector2DT<double>& p : path.points) {
                // %.17g prints enough significant digits for any double to read back exactly, so
                // the script renders the very same coordinates; 96 bytes hold the two numbers and
                // the letter.
                std::snprintf(line, sizeof line, "L %.17g %.17g\n", p.x, p.y);
                out << line;
            }
            // A type without a dot writes no D line.
            if (path.hasDot)
                out << "D " << path.dot.x << " " << path.dot.y << "\n";
            out << "N\n";
        }
    }
    // The shell runs the reference script with the path file as its standard input; the script
    // prints one hex line per type.
    const std::string command =
        std::string(KESTRUNE_PYTHON3 " ") + KESTRUNE_TEST_DATA + "/envelope_preview_reference.py < " + name;
    std::string output;
    // popen returns null when no shell can be started, and output then stays empty.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        // The whole standard output is read in 4096-byte chunks until fread returns zero at end of
        // stream.
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        // A non-zero exit status throws away whatever was printed, so a script that stops part way
        // gives no lines rather than a short list.
        if (pclose(pipe) != 0)
            output.clear();
    }
    // The descriptor from mkstemp stays open until the script is done, and the file is then
    // removed.
    close(descriptor);
    std::remove(name.c_str());
    std::vector<std::string> lines;
    std::istringstream stream(output);
    // Each line of output becomes one entry, so the first test can check that exactly one line
    // came per type.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Writes two lowercase hex digits per byte, rows from top to bottom and each row from left to
// right. A 48 by 48 mask gives 48 × 48 × 2 = 4608 characters, the length the first test expects.
std::string EnvelopePreviewHex(const MAlphaMask& mask)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x) {
            const uint8_t byte = mask.GetRow(y)[x];
            // The high nibble comes first, so the byte 0xa7 becomes "a7".
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
    return hex;
}

TEST(EnvelopePreviews, EveryPictureMatchesTheNumPyRenderingByteForByte)
{
    const std::vector<std::string> references = EnvelopePreviewReferences();
    // ASSERT ends the test here, so references[type] below is never read past the vector's end.
    ASSERT_EQ(references.size(), size_t(kEnvelopePreviewTypes)) << "the reference did not run";
    for (int32_t type = 0; type < kEnvelopePreviewTypes; ++type) {
        MAlphaMask mask;
        DrawEnvelopePreview(mask, type);
        // The size checks come before the comparison, so a wrong size is reported as such and not
        // as a long hex mismatch.
        ASSERT_EQ(mask.GetWidth(), 48);
        ASSERT_EQ(mask.GetHeight(), 48);
        ASSERT_EQ(references[type].size(), 48u * 48u * 2u) << type;
        EXPECT_EQ(EnvelopePreviewHex(mask), references[type]) << "type " << type;
    }
}

TEST(EnvelopePreviews, PulsesHaveTheirEdgesAtThirteenAndAHalfTwentyFourAndThirtyFourAndAHalf)
{
    MAlphaMask mask;
    // Type 8 is the Pulses picture, and row 24 crosses its middle.
    DrawEnvelopePreview(mask, 8);
    const uint8_t* row = mask.GetRow(24);
    // A half-pixel edge covers two columns nearly alike, a whole one only its own.
    for (int32_t x : {13, 14, 24, 34, 35})
        EXPECT_GT(row[x], 100) << x;
    for (int32_t x : {12, 15, 23, 25, 33, 36})
        EXPECT_EQ(row[x], 0) << x;
    // An edge at 13.5 splits its coverage between columns 13 and 14, so their bytes differ by at
    // most 2. The edge at 24 falls on column 24 alone, and its neighbours 23 and 25 stay at zero.
    EXPECT_NEAR(row[13], row[14], 2);
    EXPECT_EQ(row[3], 255) << "the rise at the start";
    EXPECT_EQ(row[45], 255) << "the rise at the end";
}

TEST(EnvelopePreviews, PathsEndAsTheirTypesSay)
{
    struct Case {
        int32_t type;
        size_t points;
        bool dot;
        MVector2DT<int> dotAt;
        MVector2DT<double> last;
    };
    // Each case gives the point count, whether there is a dot and where, and the last point. The y
    // values are each curve at t = 41/42, scaled by 42 and taken from 45. For type 0 that is 45 −
    // 42 × (41/42)² = 45 − 1681/42 ≈ 4.976.
    const Case cases[] = {
        {0, 41, true, {24, 34}, {44, 45 - 42 * (41.0 / 42) * (41.0 / 42)}},
        {2, 42, true, {24, 44}, {45, 3}}, // Mode 3 closes with a straight line
        {3, 41, true, {45, 37}, {44, 0}},
        {5, 41, false, {0, 0}, {44, 45 - 42 * (3 * std::pow(41.0 / 42, 3) - 4 * std::pow(41.0 / 42, 2) + 2 * 41.0 / 42)}},
        {7, 7, false, {0, 0}, {45, 3}},
        {8, 9, false, {0, 0}, {45, 3}},
    };
    for (const Case& c : cases) {
        const MEnvelopePreviewPath path = EnvelopePreviewPath(c.type);
        ASSERT_EQ(path.points.size(), c.points) << c.type;
        EXPECT_EQ(path.hasDot, c.dot) << c.type;
        if (c.dot) {
            EXPECT_EQ(path.dot.x, c.dotAt.x) << c.type;
            EXPECT_EQ(path.dot.y, c.dotAt.y) << c.type;
        }
        EXPECT_DOUBLE_EQ(path.points.back().x, c.last.x) << c.type;
        // For type 3 only the last x, 44, is compared; its y is not checked.
        if (c.type != 3) {
            EXPECT_NEAR(path.points.back().y, c.last.y, 1e-9) << c.type;
        }
    }
    // Type 12, one past the last, and type −1 both give an empty path instead of failing.
    EXPECT_TRUE(EnvelopePreviewPath(12).points.empty());
    EXPECT_TRUE(EnvelopePreviewPath(-1).points.empty());
}

// Adds every byte. At most 255 per pixel means an int32 holds the sum for masks of up to about
// eight million pixels.
int32_t EnvelopePreviewSum(const MAlphaMask& mask)
{
    int32_t sum = 0;
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            sum += mask.GetRow(y)[x];
    return sum;
}

TEST(EnvelopePreviews, DrawingOutsideTheClipLeavesTheMaskAndCoverageSaturates)
{
    MAlphaMask mask;
    // The 8 by 8 mask is cleared to zero, so any byte that is not zero came from the painter.
    mask.SetSize({8, 8});
    mask.Fill(0);
    MAlphaMaskPainter painter(mask);
    // The circle is centred on the corner with radius 2, so only its quarter inside the mask
    // lands. (0,0) and (1,1) are fully covered, and (0,3) lies past the radius.
    painter.FillCircle({0, 0}, 2, 255); // a corner circle, clipped
    EXPECT_EQ(mask.GetRow(0)[0], 255);
    EXPECT_EQ(mask.GetRow(1)[1], 255);
    EXPECT_EQ(mask.GetRow(0)[3], 0);
    // The sum after one circle is the baseline that drawing off the mask must leave unchanged.
    const int32_t once = EnvelopePreviewSum(mask);
    // The circle at (−10,−10), the line at negative coordinates only, and the line that starts at
    // column 9 all lie wholly outside columns and rows 0 to 7.
    painter.FillCircle({-10, -10}, 2, 255);
    painter.Line({-5, -5}, {-1, -20}, 255);
    painter.Line({9, 0}, {20, 7}, 255);
    EXPECT_EQ(EnvelopePreviewSum(mask), once) << "nothing outside the clip was drawn";
    // Painting the circle again adds coverage to the pixels it touches. Full pixels clamp at 255
    // and partly covered edge pixels rise, so only the edges add to the total.
    painter.FillCircle({0, 0}, 2, 255);
    EXPECT_EQ(mask.GetRow(0)[0], 255) << "adding again stays at 255";
    EXPECT_GT(EnvelopePreviewSum(mask), once) << "the edges grew";
}

} // namespace
