#include "platform/ipp/Ipp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <numeric>
#include <vector>

namespace {

std::vector<Ipp32f> Ramp(int length)
{
    std::vector<Ipp32f> values(length);
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

TEST(Ipp, CopyCopiesEveryValue)
{
    for (int length : {1, 3, 4, 17, 1000}) {
        const std::vector<Ipp32f> source = Ramp(length);
        std::vector<Ipp32f> destination(length, -1.0f);
        EXPECT_EQ(ippsCopy_32f(source.data(), destination.data(), length), ippStsNoErr);
        EXPECT_EQ(destination, source);
    }
}

struct OverlapCase {
    const char* name;
    int from;
    int to;
    int length;
};

// A storage of 12 values; each case moves a run within it.
const OverlapCase overlapCases[] = {
    {"to the front, overlapping", 4, 0, 8},
    {"to the front, one apart", 1, 0, 11},
    {"to the back, overlapping", 0, 3, 9},
    {"to the back, one apart", 0, 1, 11},
    {"onto itself", 2, 2, 10},
    {"disjoint", 0, 6, 6},
};

TEST(Ipp, CopyAndMoveHandleOverlappingRanges)
{
    using Function = IppStatus (*)(const Ipp32f*, Ipp32f*, int);
    for (Function function : {Function(ippsCopy_32f), Function(ippsMove_32f)}) {
        for (const OverlapCase& c : overlapCases) {
            SCOPED_TRACE(c.name);
            std::vector<Ipp32f> storage = Ramp(12);
            std::vector<Ipp32f> expected = storage;
            const std::vector<Ipp32f> run(storage.begin() + c.from, storage.begin() + c.from + c.length);
            std::copy(run.begin(), run.end(), expected.begin() + c.to);
            EXPECT_EQ(function(storage.data() + c.from, storage.data() + c.to, c.length), ippStsNoErr);
            EXPECT_EQ(storage, expected);
        }
    }
}

TEST(Ipp, BadArgumentsChangeNothing)
{
    std::vector<Ipp32f> source = Ramp(4);
    std::vector<Ipp32f> destination(4, 0.0f);
    const std::vector<Ipp32f> untouched = destination;
    EXPECT_EQ(ippsCopy_32f(nullptr, destination.data(), 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_32f(source.data(), nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_32f(source.data(), destination.data(), 0), ippStsSizeErr);
    EXPECT_EQ(ippsMove_32f(source.data(), destination.data(), -1), ippStsSizeErr);
    EXPECT_EQ(ippsMove_32f(nullptr, nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(destination, untouched);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Ipp, FlushToZeroTurnsTinyResultsIntoZero)
{
    volatile float smallest = FLT_MIN; // volatile: the product must be computed at run time
    volatile float half = 0.5f;
    unsigned int mask = 0;
    EXPECT_EQ(ippSetFlushToZero(0, nullptr), ippStsNoErr);
    const float gradual = smallest * half;
    EXPECT_GT(gradual, 0.0f);
    EXPECT_EQ(ippSetFlushToZero(1, &mask), ippStsNoErr);
    const float flushed = smallest * half;
    ippSetFlushToZero(0, nullptr);
    EXPECT_EQ(flushed, 0.0f);
    EXPECT_EQ(mask, 1u);
}
#endif

} // namespace
