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

namespace {

struct InPlaceCase {
    const char* name;
    IppStatus (*apply)(Ipp32f* values, int length);
    Ipp32f (*expected)(Ipp32f value, Ipp32f other);
};

const InPlaceCase inPlaceCases[] = {
    {"zero", [](Ipp32f* v, int n) { return ippsZero_32f(v, n); }, [](Ipp32f, Ipp32f) { return 0.0f; }},
    {"add", [](Ipp32f* v, int n) { const std::vector<Ipp32f> other = Ramp(n > 0 ? n : 1); return ippsAdd_32f_I(other.data(), v, n); },
     [](Ipp32f value, Ipp32f other) { return value + other; }},
    {"add constant", [](Ipp32f* v, int n) { return ippsAddC_32f_I(0.5f, v, n); },
     [](Ipp32f value, Ipp32f) { return value + 0.5f; }},
    {"multiply by constant", [](Ipp32f* v, int n) { return ippsMulC_32f_I(-2.0f, v, n); },
     [](Ipp32f value, Ipp32f) { return value * -2.0f; }},
};

TEST(Ipp, InPlaceOperationsTouchExactlyTheirRange)
{
    for (const InPlaceCase& c : inPlaceCases) {
        SCOPED_TRACE(c.name);
        for (int length : {1, 3, 17, 1000}) {
            std::vector<Ipp32f> values = Ramp(length + 1);
            for (Ipp32f& value : values)
                value *= 3.0f;
            const std::vector<Ipp32f> before = values;
            const std::vector<Ipp32f> other = Ramp(length);
            EXPECT_EQ(c.apply(values.data(), length), ippStsNoErr);
            for (int i = 0; i < length; ++i)
                EXPECT_EQ(values[i], c.expected(before[i], other[i])) << i;
            EXPECT_EQ(values[length], before[length]);  // one past the range stays
        }
        Ipp32f one = 1.0f;
        EXPECT_EQ(c.apply(&one, 0), ippStsSizeErr);
        EXPECT_EQ(c.apply(nullptr, 4), ippStsNullPtrErr);
    }
}

}  // namespace
