/*
 * Tests MConsoleStream over FILE handles held in memory. Type backs the input with fmemopen over a
 * kept string, SetUp opens a growing open_memstream for the output, and Output flushes it and
 * copies out its bytes. Each test builds a console on these two handles. TearDown closes both, and
 * the test on destruction depends on that: the console leaves its files open, so the fixture must
 * close them.
 */
#include "StreamTestSupport.h"

#include "io/MStdFileStream.h"

#include <cstdio>
#include <string>

namespace {

// A console over memory: typed input and a captured output.
class ConsoleTest : public ::testing::Test {
protected:
    // The typed member keeps the bytes alive while input reads straight from its buffer. Calling
    // Type again therefore needs the old input closed first, which the line-reading test does
    // before each case.
    void Type(const std::string& text)
    {
        typed = text;
        input = fmemopen(typed.data(), typed.size(), "r");
        ASSERT_NE(input, nullptr);
    }
    // open_memstream updates outputBytes and outputSize only on fflush or fclose, so Output
    // flushes before reading them.
    void SetUp() override
    {
        output = open_memstream(&outputBytes, &outputSize);
        ASSERT_NE(output, nullptr);
    }
    // The buffer is freed only after fclose, because closing may still write to or reallocate it.
    void TearDown() override
    {
        if (input)
            fclose(input);
        fclose(output);
        free(outputBytes);
    }
    std::string Output()
    {
        fflush(output);
        return std::string(outputBytes, outputSize);
    }

    std::string typed;
    FILE* input = nullptr;
    FILE* output = nullptr;
    char* outputBytes = nullptr;
    size_t outputSize = 0;
};

// Each case ends with an empty text of status 2, which is what a read past the end gives. With a
// size of 4, "abcdefgh" arrives as "abc", "def" and "gh": each piece holds three characters plus
// its terminator.
TEST_F(ConsoleTest, ReadLineCutsAtTheLastCarriageReturnAndLineFeed)
{
    struct Case {
        std::string typed;
        int32_t size;
        std::vector<ExpectedLine> lines;
    };
    const Case cases[] = {
        {"abc\n", 16, {{"abc", 0}, {"", 2}}},
        {"abc", 16, {{"abc", 0}, {"", 2}}},
        {"a\r\nb\n", 16, {{"a", 0}, {"b", 0}, {"", 2}}},
        {"\n\n", 16, {{"", 0}, {"", 0}, {"", 2}}},
        // A longer line comes in pieces, each complete by its status.
        {"abcdefgh\n", 4, {{"abc", 0}, {"def", 0}, {"gh", 0}, {"", 2}}},
        {"", 8, {{"", 2}}},
    };
    for (const Case& c : cases) {
        if (input)
            fclose(input);
        input = nullptr;
        Type(c.typed);
        MConsoleStream console(input, output);
        for (const ExpectedLine& line : c.lines) {
            // The '#' fill means std::string(buffer.data()) only matches if ReadLine wrote a
            // terminating NUL after the text.
            std::vector<char> buffer(size_t(c.size), '#');
            EXPECT_EQ(console.ReadLine(buffer.data(), c.size), line.status) << c.typed;
            EXPECT_EQ(std::string(buffer.data()), line.text) << c.typed;
        }
    }
}

TEST_F(ConsoleTest, ReadStopsAtTheEndOfTheInput)
{
    Type("hello");
    MConsoleStream console(input, output);
    char buffer[8];
    EXPECT_EQ(console.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    EXPECT_FALSE(console.IsEOF());
    // Only "lo" is left, so asking for 8 gives 2. IsEOF turns true only after a read has reached
    // the end.
    EXPECT_EQ(console.Read(buffer, 8), 2);
    EXPECT_EQ(console.Read(buffer, 8), 0);
    EXPECT_TRUE(console.IsEOF());
    EXPECT_EQ(console.Read(buffer, 0), 0);
}

// The 8-bit copy reduces accented letters to their base letters.
TEST_F(ConsoleTest, TextIsWrittenAsEightBitCharacters)
{
    Type("");
    MConsoleStream console(input, output);
    // The expected output is 11 bytes: "ab\0c" (4), "ete\n" (4) and "end" (3). The explicit length
    // keeps the embedded NUL in the comparison.
    console.Write("ab\0c", 4);
    console.WriteLine(MString(u"\u00E9t\u00E9"));
    console.WriteString("end");
    EXPECT_EQ(Output(), std::string("ab\0cete\nend", 11));
}

TEST_F(ConsoleTest, DestroyingTheConsoleLeavesItsFilesOpen)
{
    Type("x");
    {
        MConsoleStream console(input, output);
        console.WriteString("before");
        // Writing after Close still reaches the output, so Close does not close the FILE.
        console.Close();
        console.WriteString(" still open");
    }
    EXPECT_EQ(fputs(" after", output), 1);
    EXPECT_EQ(Output(), "before still open after");
    EXPECT_EQ(fgetc(input), 'x');
}

TEST_F(ConsoleTest, TruncatingTheConsoleIsRefused)
{
    Type("");
    MConsoleStream console(input, output);
    const MException failure = Thrown([&] { console.Truncate(); });
    EXPECT_EQ(failure.GetCode(), MException::kNotImplemented);
    EXPECT_EQ(Text(failure.GetMessage()), "Service \"truncate stream\" is not implemented.");
}

}  // namespace
