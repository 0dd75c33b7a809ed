#pragma once
// Helpers of the stream tests.

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "io/MMemoryStream.h"
#include "io/MStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The text as UTF-8, for comparisons and messages.
inline std::string Text(const MString& text)
{
    MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

// The MException the call throws; a call that throws none fails the test.
template <typename Call>
MException Thrown(Call&& call)
{
    try {
        call();
    } catch (const MException& exception) {
        return exception;
    }
    ADD_FAILURE() << "no MException was thrown";
    return MException(MString(), MString(), -1);
}

// The valid bytes of a memory stream.
inline std::string Contents(MMemoryStream& stream)
{
    return std::string(stream.GetBytes() ? stream.GetBytes() : "", size_t(stream.GetSize()));
}

// ReadLine cases: the lines successive calls deliver, with their statuses.
struct ExpectedLine {
    std::string text;
    int32_t status;
};
struct LineCase {
    std::string input;
    int32_t size;
    std::vector<ExpectedLine> lines;
};

// Reads the case's lines from the stream and checks text, terminator and
// status of each.
inline void ExpectLines(MStream& stream, const LineCase& c)
{
    for (const ExpectedLine& line : c.lines) {
        std::vector<char> buffer(size_t(c.size) + 1, '#');
        EXPECT_EQ(stream.ReadLine(buffer.data(), c.size), line.status) << c.input << " / " << line.text;
        EXPECT_EQ(std::string(buffer.data(), line.text.size() + 1), line.text + '\0') << c.input;
    }
}

// A stream over byte vectors that implements only Read and Write and records
// the count of every call, so tests see how the defaults and filter streams
// use the stream below them. Every other operation keeps its default.

class RecordingStream : public MStream {
public:
    RecordingStream() = default;
    explicit RecordingStream(std::string bytes) : input(std::move(bytes)) {}

    void Write(const void* bytes, int32_t count) override
    {
        writeCounts.push_back(count);
        output.append(static_cast<const char*>(bytes), size_t(count));
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        readCounts.push_back(count);
        size_t n = std::min(size_t(count), input.size() - readPosition);
        std::memcpy(buffer, input.data() + readPosition, n);
        readPosition += n;
        return int32_t(n);
    }

    std::string input;
    size_t readPosition = 0;
    std::string output;
    std::vector<int32_t> readCounts;
    std::vector<int32_t> writeCounts;
};
