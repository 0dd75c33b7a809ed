/*
 * Checks the real-input FFT against a double-precision evaluation of its definition, against
 * closed-form spectra, and through round trips and scaling flags. It also pins down the packed
 * layouts: Perm puts the real DC and Nyquist values at slots 0 and 1, followed by re, im pairs,
 * while CCS stores every bin as a pair. The Transform helper owns a spec and a work buffer for one
 * order and flag, so a test creates it and calls Forward and then Inverse on the same object.
 * Other tests drive the raw calls to vary hints, alignment, aliasing and missing buffers, and they
 * require identical bits across these variations. The rest find a delay through a spectral
 * product, wait for measured plans from a background thread, and check argument refusal.
 */
#include "platform/ipp/IppFFT.h"
#include "tests/platform/IppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A spec and its work buffer, as the callers prepare them.
class Transform {
public:
    // EXPECT rather than ASSERT, so a failed init or size query is recorded while construction
    // still finishes; the buffer gets one byte beyond the reported size, which leaves room for a
    // byteOffset of 1 in Forward.
    explicit Transform(int order, int flag = IPP_FFT_DIV_INV_BY_N)
    {
        EXPECT_EQ(ippsFFTInitAlloc_R_32f(&fSpec, order, flag, ippAlgHintFast), ippStsNoErr);
        int bytes = 0;
        EXPECT_EQ(ippsFFTGetBufSize_R_32f(fSpec, &bytes), ippStsNoErr);
        fBuffer.resize(static_cast<size_t>(bytes) + 1);
    }
    // Runs even when init failed and fSpec is still null; the raw Free call then returns a
    // null-pointer status, as the refusal test shows, and that status is ignored here.
    ~Transform() { ippsFFTFree_R_32f(fSpec); }

    // byteOffset shifts the work buffer off any alignment it had.
    void Forward(std::vector<Ipp32f>& values, int byteOffset = 0)
    {
        // ASSERT here returns from Forward only: the calling test goes on after a failure, so its
        // later checks see whatever the values then hold.
        ASSERT_EQ(ippsFFTFwd_RToPerm_32f_I(values.data(), fSpec, fBuffer.data() + byteOffset), ippStsNoErr);
    }
    void Inverse(std::vector<Ipp32f>& values)
    {
        // Always uses the unshifted buffer start; with the default IPP_FFT_DIV_INV_BY_N flag only
        // this direction divides by N, so Forward then Inverse gives the input back at its own
        // scale.
        ASSERT_EQ(ippsFFTInv_PermToR_32f_I(values.data(), fSpec, fBuffer.data()), ippStsNoErr);
    }

private:
    // Owned here: created in the constructor, released in the destructor.
    IppsFFTSpec_R_32f* fSpec = nullptr;
    // Scratch memory handed to every Forward and Inverse call, sized once from the spec.
    std::vector<Ipp8u> fBuffer;
};

// The transform by its definition in double precision, packed as Perm.
std::vector<double> DirectPerm(const std::vector<Ipp32f>& x)
{
    // Only bins 0 through N/2 are computed; for a real input the rest are conjugates of these, and
    // Perm does not store them.
    const int length = static_cast<int>(x.size());
    std::vector<std::complex<double>> bins(length / 2 + 1);
    // Reducing k * n modulo N in 64 bits first keeps the angle inside one turn, so the double
    // phase stays accurate for large k * n and the product cannot overflow int.
    for (int k = 0; k <= length / 2; ++k) {
        for (int n = 0; n < length; ++n)
            bins[k] += double(x[n]) * std::polar(1.0, -kTwoPi * double(int64_t(k) * n % length) / length);
    }
    // A one-point transform has just the DC value, and perm[1] would not exist.
    if (length == 1)
        return {bins[0].real()};
    std::vector<double> perm(length);
    perm[0] = bins[0].real();
    // The Nyquist real part goes to slot 1, ahead of the pairs; for length 2 the pair loop is
    // empty and the result is just {X0, X1}.
    perm[1] = bins[length / 2].real();
    // For N = 8, slots 2 to 7 hold re, im of bins 1, 2 and 3.
    for (int k = 1; k < length / 2; ++k) {
        perm[2 * k] = bins[k].real();
        perm[2 * k + 1] = bins[k].imag();
    }
    return perm;
}

double Tolerance(int length)
{
    // The allowed error grows with sqrt(N) times (1 + log2 N): 1e-5 for N = 1, and about 3.5e-3
    // for N = 1024.
    return 1e-5 * std::sqrt(double(length)) * (1 + std::log2(double(length)));
}

TEST(IppFFT, ForwardMatchesTheDefinitionElementByElement)
{
    // Orders 0 through 10 cover the one- and two-point edge cases as well as larger sizes; each
    // order gets its own seed.
    for (int order = 0; order <= 10; ++order) {
        const int length = 1 << order;
        SCOPED_TRACE(testing::Message() << "order " << order);
        std::vector<Ipp32f> values = Noise(length, 17 + order);
        const std::vector<double> expected = DirectPerm(values);
        // The temporary Transform lives until the end of this statement, which covers the whole
        // in-place Forward call.
        Transform(order).Forward(values);
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR(values[i], expected[i], Tolerance(length)) << "Perm element " << i;
    }
}

TEST(IppFFT, PermLayoutOfAShiftedImpulse)
{
    // x = delta[n - 1]: X[k] = e^(-2 pi i k / 8).
    std::vector<Ipp32f> values(8, 0.0f);
    values[1] = 1.0f;
    Transform(3).Forward(values);
    const double h = std::sqrt(0.5);
    // Traced: X0 = 1 and X4 = e^(-i pi) = -1 fill slots 0 and 1, while X1 = h - ih, X2 = -i and X3
    // = -h - ih give the pairs (h, -h), (0, -1) and (-h, -h), with h = sqrt(1/2).
    const double expected[8] = {1, -1, h, -h, 0, -1, -h, -h};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-6) << i;
}

// signal yields sample n for a given length; the test builds the expected Perm array as zeros and
// then writes in the pairs that spectrum returns.
struct ClosedFormCase {
    const char* name;
    double (*signal)(int n, int length);
    // The Perm spectrum: only the listed elements are non-zero.
    std::vector<std::pair<int, double>> (*spectrum)(int length);
};

// Slots follow from the Perm packing, where bin k's real part lands at 2k and its imaginary part
// at 2k + 1. A cosine at bin 3 puts N/2 at slot 6. Twice a sine at bin 5 gives X5 = -iN, so -N at
// slot 11. The alternating sign is the Nyquist bin, real N at slot 1.
const ClosedFormCase closedFormCases[] = {
    {"impulse at 0", [](int n, int) { return n == 0 ? 1.0 : 0.0; },
     [](int length) {
         // Every bin is 1: the two real ones and the real part of each other.
         std::vector<std::pair<int, double>> bins = {{0, 1.0}, {1, 1.0}};
         for (int k = 1; k < length / 2; ++k)
             bins.push_back({2 * k, 1.0});
         return bins;
     }},
    {"DC", [](int, int) { return 1.0; },
     [](int length) { return std::vector<std::pair<int, double>>{{0, double(length)}}; }},
    {"cosine at bin 3", [](int n, int length) { return std::cos(kTwoPi * 3 * n / length); },
     [](int length) { return std::vector<std::pair<int, double>>{{6, length / 2.0}}; }},
    {"sine at bin 5", [](int n, int length) { return 2 * std::sin(kTwoPi * 5 * n / length); },
     [](int length) { return std::vector<std::pair<int, double>>{{11, -double(length)}}; }},
    {"Nyquist cosine", [](int n, int) { return n % 2 == 0 ? 1.0 : -1.0; },
     [](int length) { return std::vector<std::pair<int, double>>{{1, double(length)}}; }},
};

TEST(IppFFT, ClosedFormSpectra)
{
    for (const ClosedFormCase& c : closedFormCases) {
        // Every order here keeps bins 3 and 5 below N/2 (for N = 16, N/2 = 8), so their slots are
        // ordinary pairs and never the Nyquist slot.
        for (int order : {4, 8, 12, 16}) {
            const int length = 1 << order;
            SCOPED_TRACE(testing::Message() << c.name << ", order " << order);
            std::vector<Ipp32f> values(length);
            for (int n = 0; n < length; ++n)
                values[n] = static_cast<Ipp32f>(c.signal(n, length));
            std::vector<double> expected(length, 0.0);
            for (const auto& [index, value] : c.spectrum(length))
                expected[index] = value;
            Transform(order).Forward(values);
            // The tolerance scales with N because spectrum values reach N: 1e-6 * 65536 is about
            // 0.066 at order 16.
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR(values[i], expected[i], 1e-6 * length) << "Perm element " << i;
        }
    }
}

TEST(IppFFT, InverseOfForwardGivesTheSignalBack)
{
    // Orders up to 18 reach 262144 points; the tolerance 2e-6 * (1 + order) allows about 3.8e-5 at
    // order 18.
    for (int order = 0; order <= 18; ++order) {
        const int length = 1 << order;
        SCOPED_TRACE(testing::Message() << "order " << order);
        const std::vector<Ipp32f> original = Noise(length, 99 + order);
        std::vector<Ipp32f> values = original;
        // The flag is spelled out because only with IPP_FFT_DIV_INV_BY_N does the round trip
        // return the signal at its own scale.
        Transform transform(order, IPP_FFT_DIV_INV_BY_N);
        transform.Forward(values);
        transform.Inverse(values);
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR(values[i], original[i], 2e-6 * (1 + order)) << "index " << i;
    }
}

struct FlagCase {
    int flag;
    double forwardScale; // applied to the plain transform, times N^exponent
    double inverseScale;
};

TEST(IppFFT, FlagsScaleTheDirections)
{
    const int length = 64;
    const double n = length, root = std::sqrt(n);
    // Each row gives the forward scale relative to DirectPerm and the inverse's scale. For N = 64
    // the round-trip factor N * forward * inverse is 1 for the first three flags (e.g. 64 * 1/8 *
    // 1/8) and 64 for IPP_FFT_NODIV_BY_ANY.
    const FlagCase cases[] = {
        {IPP_FFT_DIV_FWD_BY_N, 1 / n, 1.0},
        {IPP_FFT_DIV_INV_BY_N, 1.0, 1 / n},
        {IPP_FFT_DIV_BY_SQRTN, 1 / root, 1 / root},
        {IPP_FFT_NODIV_BY_ANY, 1.0, 1.0},
    };
    const std::vector<Ipp32f> original = Noise(length, 5);
    const std::vector<double> plain = DirectPerm(original);
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag);
        std::vector<Ipp32f> values = original;
        // Order 6 matches length 64; each flag gets a new spec, since the flag is fixed when the
        // spec is made.
        Transform transform(6, c.flag);
        transform.Forward(values);
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR(values[i], plain[i] * c.forwardScale, 1e-4) << i;
        transform.Inverse(values);
        // Forward then inverse multiplies by N times both scales.
        const double roundTrip = n * c.forwardScale * c.inverseScale;
        // The tolerance is relative to roundTrip, so the unscaled case allows 64 times the
        // absolute error of the others.
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR(values[i], original[i] * roundTrip, 1e-4 * roundTrip) << i;
    }
}

TEST(IppFFT, AnyAlignmentGivesTheSameBits)
{
    const int length = 1024;
    const std::vector<Ipp32f> signal = Noise(length, 7);
    // The reference comes from a Transform with ippAlgHintFast and an aligned buffer start. The
    // loop redoes the transform with ippAlgHintNone, the signal one float (4 bytes) into its
    // storage and the buffer 1 to 3 bytes in, and requires exactly the same floats.
    Transform transform(10);
    std::vector<Ipp32f> aligned = signal;
    transform.Forward(aligned);
    for (int offset : {1, 2, 3}) {
        // The signal one float into a larger array, and the work buffer a few
        // bytes off.
        std::vector<Ipp32f> storage(length + 1);
        std::copy(signal.begin(), signal.end(), storage.begin() + 1);
        std::vector<Ipp32f> shifted(storage.begin() + 1, storage.end());
        IppsFFTSpec_R_32f* spec = nullptr;
        ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, 10, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNoErr);
        int bytes = 0;
        ippsFFTGetBufSize_R_32f(spec, &bytes);
        // bytes + offset leaves the full reported size after the shifted start.
        std::vector<Ipp8u> buffer(bytes + offset);
        ASSERT_EQ(ippsFFTFwd_RToPerm_32f_I(storage.data() + 1, spec, buffer.data() + offset), ippStsNoErr);
        EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), storage.begin() + 1)) << offset;
        ASSERT_EQ(ippsFFTInv_PermToR_32f_I(storage.data() + 1, spec, buffer.data() + offset), ippStsNoErr);
        std::vector<Ipp32f> back = aligned;
        // The raw inverse is compared bit for bit against Transform::Inverse applied to the
        // reference spectrum.
        transform.Inverse(back);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), storage.begin() + 1)) << offset;
        ippsFFTFree_R_32f(spec);
    }
}

TEST(IppFFT, WithoutABufferTheCallBringsItsOwn)
{
    IppsFFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, 5, IPP_FFT_DIV_INV_BY_N, ippAlgHintAccurate), ippStsNoErr);
    std::vector<Ipp32f> values = Noise(32, 3);
    std::vector<Ipp32f> withBuffer = values;
    Transform(5).Forward(withBuffer);
    // A null buffer is accepted. The result must still equal, bit for bit, that of a Transform
    // made with ippAlgHintFast and a buffer, although this spec used ippAlgHintAccurate.
    ASSERT_EQ(ippsFFTFwd_RToPerm_32f_I(values.data(), spec, nullptr), ippStsNoErr);
    EXPECT_EQ(values, withBuffer);
    ippsFFTFree_R_32f(spec);
}

// The correlation the group analysis builds: a reversed reference and a
// track delayed by L samples, both zero-padded to twice their length, their
// Perm spectra multiplied (real DC and Nyquist on their own, the complex bins
// without conjugation): the peak of the inverse lies at half - 1 + L.
TEST(IppFFT, CorrelationOfPermSpectraFindsTheDelay)
{
    const int order = 12, length = 1 << order, half = length / 2;
    // The 80 extra samples keep source[n + 40 - delay] in range for delays from -40 to 40: with
    // half = 2048 the index runs from 40 - delay up to 2087 - delay.
    const std::vector<Ipp32f> source = Noise(half + 80, 11);
    for (int delay : {-20, 0, 1, 37}) {
        SCOPED_TRACE(testing::Message() << "delay " << delay);
        // Only the first half of each array carries data. The zero second half makes the circular
        // product of the spectra equal a linear convolution, whose 2 * half - 1 = 4095 terms fit
        // in 4096.
        std::vector<Ipp32f> reference(length, 0.0f), track(length, 0.0f);
        for (int n = 0; n < half; ++n) {
            reference[n] = source[n + 40];
            track[n] = source[n + 40 - delay];
        }
        // Flipping only the first half reverses the reference without moving it into the padding,
        // so convolving it with the track gives a correlation.
        ASSERT_EQ(ippsFlip_32f_I(reference.data(), half), ippStsNoErr);
        Transform transform(order);
        transform.Forward(reference);
        transform.Forward(track);
        std::vector<Ipp32f> correlation(length);
        // Slots 0 and 1 are the real DC and Nyquist values and multiply as plain floats; from slot
        // 2 on come half - 1 interleaved re, im pairs, which is why they can be viewed as Ipp32fc.
        correlation[0] = reference[0] * track[0];
        correlation[1] = reference[1] * track[1];
        ASSERT_EQ(ippsMul_32fc(reinterpret_cast<const Ipp32fc*>(reference.data() + 2),
                               reinterpret_cast<const Ipp32fc*>(track.data() + 2),
                               reinterpret_cast<Ipp32fc*>(correlation.data() + 2), half - 1),
                  ippStsNoErr);
        transform.Inverse(correlation);
        Ipp32f peak = 0;
        int index = -1;
        ASSERT_EQ(ippsMaxIndx_32f(correlation.data(), length, &peak, &index), ippStsNoErr);
        // Traced: the reversed reference at m is source[half - 1 - m + 40], and the track at j - m
        // is source[j - m + 40 - delay]. They line up for every m when j = half - 1 + delay, e.g.
        // 2084 for delay 37 and 2027 for delay -20.
        EXPECT_EQ(index, half - 1 + delay);
    }
}

// CCS holds the same bins as Perm, every bin as a re, im pair: the pair
// must give the Perm pair's bits exactly, whatever the arrays' alignment and
// even when the forward's source and destination are one array.
struct CCSCase {
    const char* name;
    int sourceOffset;      // floats into the source storage
    int destinationOffset; // floats into the destination storage; -1: the source itself
    int bufferOffset;      // bytes into the work buffer; -1: no buffer
};

TEST(IppFFT, CCSPairGivesThePermPairsBits)
{
    // Offsets of up to 3 floats and 3 bytes fit because both storages and the buffer carry 4 spare
    // units.
    const CCSCase cases[] = {
        {"aligned arrays", 0, 0, 0},
        {"source off alignment", 1, 0, 0},
        {"destination off alignment", 0, 1, 3},
        {"both off alignment", 3, 1, 1},
        {"source and destination one array", 0, -1, 0},
        {"no work buffer", 0, 0, -1},
    };
    const int flags[] = {IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_BY_SQRTN, IPP_FFT_NODIV_BY_ANY};
    for (const CCSCase& c : cases) {
        for (int flag : flags) {
            for (int order : {0, 1, 2, 5, 12}) {
                const int length = 1 << order;
                // CCS needs N/2 + 1 complex bins: 34 floats for N = 32, and 2 for N = 1, where DC
                // and Nyquist coincide.
                const int ccsLength = 2 * (length / 2 + 1);
                SCOPED_TRACE(testing::Message() << c.name << ", flag " << flag << ", order " << order);
                const std::vector<Ipp32f> signal = Noise(length, 23 + order);
                IppsFFTSpec_R_32f* spec = nullptr;
                ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, order, flag, ippAlgHintNone), ippStsNoErr);
                int bytes = 0;
                ippsFFTGetBufSize_R_32f(spec, &bytes);
                std::vector<Ipp8u> buffer(static_cast<size_t>(bytes) + 4);
                Ipp8u* work = c.bufferOffset < 0 ? nullptr : buffer.data() + c.bufferOffset;

                std::vector<Ipp32f> perm = signal;
                // The Perm reference is computed in place, with no work buffer.
                ASSERT_EQ(ippsFFTFwd_RToPerm_32f_I(perm.data(), spec, nullptr), ippStsNoErr);

                // Filled with -7, so the zero imaginary parts of DC and Nyquist match only if the
                // forward writes them.
                std::vector<Ipp32f> sourceStorage(ccsLength + 4, -7.0f), destinationStorage(ccsLength + 4, -7.0f);
                Ipp32f* source = sourceStorage.data() + c.sourceOffset;
                std::copy(signal.begin(), signal.end(), source);
                // With destinationOffset -1 the forward reads and writes one array, so the source
                // is checked unchanged only in the other cases.
                Ipp32f* ccs = c.destinationOffset < 0 ? source : destinationStorage.data() + c.destinationOffset;
                ASSERT_EQ(ippsFFTFwd_RToCCS_32f(source, ccs, spec, work), ippStsNoErr);
                if (c.destinationOffset >= 0) {
                    EXPECT_TRUE(std::equal(signal.begin(), signal.end(), source)) << "the source changed";
                }
                // From Perm to CCS: DC goes to slot 0, Nyquist moves from Perm slot 1 to slot N,
                // the pairs for bins 1 to N/2 - 1 keep slots 2 to N - 1, and slots 1 and N + 1
                // hold zeros. For N = 1 only slot 0 carries the DC value.
                std::vector<Ipp32f> expected(ccsLength, 0.0f);
                expected[0] = perm[0];
                if (length > 1)
                    expected[length] = perm[1];
                for (int i = 2; i < length; ++i)
                    expected[i] = perm[i];
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), ccs));

                // perm now holds the signal recovered by the Perm inverse, the bits the CCS
                // inverse has to reproduce.
                ASSERT_EQ(ippsFFTInv_PermToR_32f_I(perm.data(), spec, nullptr), ippStsNoErr);
                // What the inverse ignores may hold anything.
                ccs[1] = 5.0f;
                // For N = 1, slot N + 1 would be 2, outside the two-float CCS, so only slot 1 is
                // overwritten.
                if (length > 1)
                    ccs[length + 1] = -3.0f;
                ASSERT_EQ(ippsFFTInv_CCSToR_32f_I(ccs, spec, work), ippStsNoErr);
                // The comparison covers N floats: the in-place CCS inverse leaves the time signal
                // in the first N slots.
                EXPECT_TRUE(std::equal(perm.begin(), perm.end(), ccs));
                ippsFFTFree_R_32f(spec);
            }
        }
    }
}

// The out-of-place inverse gives the in-place form's bits straight into its
// destination, whatever the arrays' alignment.
TEST(IppFFT, OutOfPlaceInverseGivesTheInPlaceBits)
{
    const int orders[] = {0, 1, 3, 12};
    // Two flags with different inverse scales.
    const int flags[] = {IPP_FFT_DIV_INV_BY_N, IPP_FFT_NODIV_BY_ANY};
    for (int order : orders) {
        for (int flag : flags) {
            for (int offset : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "order " << order << ", flag " << flag << ", offset " << offset);
                const int length = 1 << order;
                IppsFFTSpec_R_32f* spec = nullptr;
                ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, order, flag, ippAlgHintFast), ippStsNoErr);
                int bytes = 0;
                ippsFFTGetBufSize_R_32f(spec, &bytes);
                std::vector<Ipp8u> buffer(static_cast<size_t>(bytes));
                const std::vector<Ipp32f> signal = Noise(length, 40 + order);
                // length + 2 floats is the CCS size, N/2 + 1 complex bins.
                std::vector<Ipp32f> spectrum(static_cast<size_t>(length + 2));
                ASSERT_EQ(ippsFFTFwd_RToCCS_32f(signal.data(), spectrum.data(), spec, buffer.data()), ippStsNoErr);
                std::vector<Ipp32f> inPlace = spectrum;
                ASSERT_EQ(ippsFFTInv_CCSToR_32f_I(inPlace.data(), spec, buffer.data()), ippStsNoErr);
                // 64-byte aligned storage, used from the start or one float in.
                alignas(64) static Ipp32f source[4096 + 3];
                alignas(64) static Ipp32f destination[4096 + 1];
                std::copy(spectrum.begin(), spectrum.end(), source + offset);
                ASSERT_EQ(ippsFFTInv_CCSToR_32f_DestroySrc(source + offset, destination + offset, spec, buffer.data()),
                          ippStsNoErr);
                // Only the first N floats of the in-place result are the signal, and the
                // destination has room for no more.
                EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + length, destination + offset));
                ippsFFTFree_R_32f(spec);
            }
        }
    }
}

// Measured plans arrive on their own thread and take over the transforms of
// specs made before; the results stay those of the transform.
TEST(IppFFT, MeasuredPlansTakeOverASpecsTransforms)
{
    const int order = 9, length = 1 << order;
    // Order 28 lies outside the accepted range; the request is refused with the same order error
    // that InitAlloc gives.
    EXPECT_EQ(ippsFFTRequestMeasured_R_32f(28), ippStsFftOrderErr);
    Transform transform(order);
    const std::vector<Ipp32f> signal = Noise(length, 31);
    std::vector<Ipp32f> estimated = signal;
    transform.Forward(estimated);
    // This requires that nothing earlier in the process asked for order 9.
    ASSERT_EQ(ippsFFTHasMeasured_R_32f(order), 0);
    ASSERT_EQ(ippsFFTRequestMeasured_R_32f(order), ippStsNoErr);
    // A repeated request for an order already asked for is accepted with ippStsNoErr.
    ASSERT_EQ(ippsFFTRequestMeasured_R_32f(order), ippStsNoErr);
    // Polls every 10 ms and gives up after 60 seconds; the following assertion then fails instead
    // of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ippsFFTHasMeasured_R_32f(order) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ippsFFTHasMeasured_R_32f(order), 1);
    std::vector<Ipp32f> measured = signal;
    transform.Forward(measured);
    const std::vector<double> direct = DirectPerm(signal);
    // Both comparisons use Tolerance(512), about 2.3e-3, not exact equality.
    for (int i = 0; i < length; ++i)
        EXPECT_NEAR(measured[i], direct[i], Tolerance(length)) << i;
    for (int i = 0; i < length; ++i)
        EXPECT_NEAR(measured[i], estimated[i], Tolerance(length)) << i;
    transform.Inverse(measured);
    for (int i = 0; i < length; ++i)
        EXPECT_NEAR(measured[i], signal[i], 1e-5) << i;
}

TEST(IppFFT, BadArgumentsAreRefused)
{
    IppsFFTSpec_R_32f* spec = nullptr;
    // Order range: both -1 and 28 are refused with ippStsFftOrderErr.
    EXPECT_EQ(ippsFFTInitAlloc_R_32f(&spec, -1, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTInitAlloc_R_32f(&spec, 28, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsFftOrderErr);
    // A flag of 0, and two division flags combined, are refused with ippStsFftFlagErr.
    EXPECT_EQ(ippsFFTInitAlloc_R_32f(&spec, 4, 0, ippAlgHintNone), ippStsFftFlagErr);
    EXPECT_EQ(ippsFFTInitAlloc_R_32f(&spec, 4, IPP_FFT_DIV_INV_BY_N | IPP_FFT_DIV_FWD_BY_N, ippAlgHintNone),
              ippStsFftFlagErr);
    // None of the four refusals wrote to spec.
    EXPECT_EQ(spec, nullptr);
    EXPECT_EQ(ippsFFTInitAlloc_R_32f(nullptr, 4, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNullPtrErr);
    ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, 4, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone), ippStsNoErr);
    int bytes = 0;
    EXPECT_EQ(ippsFFTGetBufSize_R_32f(nullptr, &bytes), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTGetBufSize_R_32f(spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFwd_RToPerm_32f_I(nullptr, spec, nullptr), ippStsNullPtrErr);
    std::vector<Ipp32f> values(16, 1.0f);
    EXPECT_EQ(ippsFFTInv_PermToR_32f_I(values.data(), nullptr, nullptr), ippStsNullPtrErr);
    // A refused inverse leaves its data untouched.
    EXPECT_EQ(values, std::vector<Ipp32f>(16, 1.0f));
    std::vector<Ipp32f> ccs(18, 2.0f);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(nullptr, ccs.data(), spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(values.data(), nullptr, spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(values.data(), ccs.data(), nullptr, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTInv_CCSToR_32f_I(nullptr, spec, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTInv_CCSToR_32f_I(ccs.data(), nullptr, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ccs, std::vector<Ipp32f>(18, 2.0f));
    // Freeing null reports an error; the real spec is freed last.
    EXPECT_EQ(ippsFFTFree_R_32f(nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFree_R_32f(spec), ippStsNoErr);
}

} // namespace
