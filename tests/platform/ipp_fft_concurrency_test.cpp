#include "platform/ipp/IppFFT.h"
#include "platform/ipp/IppFFTTesting.h"
#include "tests/platform/IppTestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Forward then inverse with a buffer of the thread's own; returns the
// spectrum and leaves the round trip in values.
std::vector<Ipp32f> RoundTrip(const IppsFFTSpec_R_32f* spec, std::vector<Ipp32f>& values)
{
    int bytes = 0;
    ippsFFTGetBufSize_R_32f(spec, &bytes);
    std::vector<Ipp8u> buffer(bytes);
    ippsFFTFwd_RToPerm_32f_I(values.data(), spec, buffer.data());
    std::vector<Ipp32f> spectrum = values;
    ippsFFTInv_PermToR_32f_I(values.data(), spec, buffer.data());
    return spectrum;
}

TEST(IppFFTConcurrency, ThreadsShareAPlannedSize)
{
    constexpr int kOrder = 10, kLength = 1 << kOrder, kThreads = 4, kRounds = 50;
    IppsFFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, kOrder, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
    // Each thread's answer, worked out before any thread starts.
    std::vector<std::vector<Ipp32f>> signals, spectra, roundTrips;
    for (int t = 0; t < kThreads; ++t) {
        signals.push_back(Noise(kLength, 100 + t));
        roundTrips.push_back(signals.back());
        spectra.push_back(RoundTrip(spec, roundTrips.back()));
    }
    std::atomic<int> mismatches{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                std::vector<Ipp32f> values = signals[t];
                if (RoundTrip(spec, values) != spectra[t] || values != roundTrips[t])
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    ippsFFTFree_R_32f(spec);
}

TEST(IppFFTConcurrency, FirstPlanningFromTwoThreadsAtOnce)
{
    // Orders no other test of this program asks for, each planned first by
    // both threads together, with every normalisation.
    constexpr int kFirstOrder = 11, kLastOrder = 15;
    const int flags[] = {IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_BY_SQRTN, IPP_FFT_NODIV_BY_ANY};
    struct Outcome {
        IppsFFTSpec_R_32f* spec = nullptr;
        IppStatus status = ippStsNoErr;
        std::vector<Ipp32f> spectrum;
    };
    constexpr int kCount = (kLastOrder - kFirstOrder + 1) * 4;
    Outcome outcomes[2][kCount];
    std::latch start(2);
    auto plan = [&](int thread) {
        start.arrive_and_wait();
        int i = 0;
        for (int order = kFirstOrder; order <= kLastOrder; ++order) {
            for (int flag : flags) {
                Outcome& outcome = outcomes[thread][i++];
                outcome.status = ippsFFTInitAlloc_R_32f(&outcome.spec, order, flag, ippAlgHintNone);
                if (outcome.status != ippStsNoErr)
                    continue;
                std::vector<Ipp32f> values = Noise(1 << order, order);
                outcome.spectrum = RoundTrip(outcome.spec, values);
            }
        }
    };
    std::thread other(plan, 1);
    plan(0);
    other.join();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(outcomes[0][i].status, ippStsNoErr);
        ASSERT_EQ(outcomes[1][i].status, ippStsNoErr);
        EXPECT_EQ(outcomes[0][i].spec, outcomes[1][i].spec) << i; // planned once, shared
        EXPECT_EQ(outcomes[0][i].spectrum, outcomes[1][i].spectrum) << i;
        ippsFFTFree_R_32f(outcomes[0][i].spec);
        ippsFFTFree_R_32f(outcomes[1][i].spec);
    }
}

// While the stand-in's thread measures plans (seconds, holding the planning
// lock), transforms of planned specs run on, from several threads, without
// waiting for it; their results then come from the measured plans of their
// own order, equal within rounding.
TEST(IppFFTConcurrency, TransformsRunWhilePlansAreMeasured)
{
    constexpr int kOrder = 10, kLength = 1 << kOrder, kThreads = 3, kMeasuredOrder = 16;
    IppsFFTSpec_R_32f* spec = nullptr;
    ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, kOrder, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
    const std::vector<Ipp32f> signal = Noise(kLength, 200);
    std::vector<Ipp32f> expected = signal;
    const std::vector<Ipp32f> expectedSpectrum = RoundTrip(spec, expected);
    ASSERT_EQ(ippsFFTHasMeasured_R_32f(kMeasuredOrder), 0);
    ASSERT_EQ(ippsFFTRequestMeasured_R_32f(kMeasuredOrder), ippStsNoErr);
    ASSERT_EQ(ippsFFTRequestMeasured_R_32f(kOrder), ippStsNoErr);
    std::atomic<int> mismatches{0}, finishedWhileMeasuring{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round) {
                std::vector<Ipp32f> values = signal;
                const std::vector<Ipp32f> spectrum = RoundTrip(spec, values);
                for (int i = 0; i < kLength; ++i) {
                    if (std::fabs(spectrum[i] - expectedSpectrum[i]) > 1e-3f || std::fabs(values[i] - signal[i]) > 1e-5f)
                        ++mismatches;
                }
            }
            if (!ippsFFTHasMeasured_R_32f(kMeasuredOrder))
                ++finishedWhileMeasuring;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(finishedWhileMeasuring.load(), kThreads);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!(ippsFFTHasMeasured_R_32f(kMeasuredOrder) && ippsFFTHasMeasured_R_32f(kOrder)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ippsFFTHasMeasured_R_32f(kMeasuredOrder), 1);
    EXPECT_EQ(ippsFFTHasMeasured_R_32f(kOrder), 1);
    std::vector<Ipp32f> values = signal;
    const std::vector<Ipp32f> spectrum = RoundTrip(spec, values);
    for (int i = 0; i < kLength; ++i) {
        EXPECT_NEAR(spectrum[i], expectedSpectrum[i], 1e-3f) << i;
        EXPECT_NEAR(values[i], signal[i], 1e-5f) << i;
    }
    ippsFFTFree_R_32f(spec);
}

// While a measuring round holds FFTW's planner (held here by the round's
// hook, as a long measurement holds it), a set-up of another normalisation
// of an order planned before returns at once; only a set-up of an order
// never planned needs the planner, and waits until the round ends.
TEST(IppFFTConcurrency, ASetUpOfAPlannedOrderDoesNotWaitForAMeasuringRound)
{
    constexpr int kPlannedOrder = 7, kNewOrder = 6, kMeasuredOrder = 5;
    IppsFFTSpec_R_32f* planned = nullptr;
    ASSERT_EQ(ippsFFTInitAlloc_R_32f(&planned, kPlannedOrder, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
    static std::atomic<bool> inRound, endRound;
    inRound = false;
    endRound = false;
    IppFFTSetMeasuringRoundHookForTesting([] {
        inRound = true;
        while (!endRound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_EQ(ippsFFTRequestMeasured_R_32f(kMeasuredOrder), ippStsNoErr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!inRound && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inRound);

    struct Case {
        int order;
        int flag;
        bool waitsForTheRound;
    };
    const Case cases[] = {
        {kPlannedOrder, IPP_FFT_DIV_FWD_BY_N, false},
        {kPlannedOrder, IPP_FFT_DIV_BY_SQRTN, false},
        {kPlannedOrder, IPP_FFT_NODIV_BY_ANY, false},
        {kNewOrder, IPP_FFT_DIV_INV_BY_N, true},
    };
    std::vector<std::future<IppsFFTSpec_R_32f*>> setUps;
    for (const Case& c : cases) {
        setUps.push_back(std::async(std::launch::async, [c] {
            IppsFFTSpec_R_32f* spec = nullptr;
            return ippsFFTInitAlloc_R_32f(&spec, c.order, c.flag, ippAlgHintFast) == ippStsNoErr ? spec : nullptr;
        }));
    }
    for (size_t i = 0; i < setUps.size(); ++i) {
        // A set-up that waits cannot end while the round goes on; one that
        // does not ends within moments (the bound only ends a failing test).
        const auto patience = cases[i].waitsForTheRound ? std::chrono::milliseconds(100) : std::chrono::seconds(10);
        const std::future_status expected =
            cases[i].waitsForTheRound ? std::future_status::timeout : std::future_status::ready;
        EXPECT_EQ(setUps[i].wait_for(patience), expected) << i;
    }
    endRound = true;
    IppFFTSetMeasuringRoundHookForTesting(nullptr);
    for (size_t i = 0; i < setUps.size(); ++i) {
        IppsFFTSpec_R_32f* spec = setUps[i].get();
        EXPECT_NE(spec, nullptr) << i;
        ippsFFTFree_R_32f(spec);
    }
    ippsFFTFree_R_32f(planned);
}

// Plans made without SIMD while a test asks for them.
struct PlansWithoutSIMD {
    PlansWithoutSIMD(bool estimated, bool measured) { IppFFTPlanWithoutSIMDForTesting(estimated, measured); }
    ~PlansWithoutSIMD() { IppFFTPlanWithoutSIMDForTesting(false, false); }
};

// A measured plan takes over a direction only where it runs faster than the
// estimated one on that transform: one made without SIMD on purpose is left
// out, one that beats an estimated plan without SIMD takes over. Which plan
// runs shows in the results' last bits.
TEST(IppFFTConcurrency, AMeasuredPlanTakesOverOnlyWhereItRunsFaster)
{
    struct Case {
        int order;
        bool slowEstimated, slowMeasured;
        bool takesOver;
    };
    const Case cases[] = {
        {9, false, true, false},
        {8, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order);
        const PlansWithoutSIMD slow(c.slowEstimated, c.slowMeasured);
        ASSERT_EQ(ippsFFTHasMeasured_R_32f(c.order), 0);
        IppsFFTSpec_R_32f* spec = nullptr;
        ASSERT_EQ(ippsFFTInitAlloc_R_32f(&spec, c.order, IPP_FFT_NODIV_BY_ANY, ippAlgHintFast), ippStsNoErr);
        const std::vector<Ipp32f> signal = Noise(1 << c.order, 300 + c.order);
        // The forward transform of the signal and the inverse of its spectrum.
        auto transforms = [&] {
            std::vector<Ipp32f> forward = signal;
            ippsFFTFwd_RToPerm_32f_I(forward.data(), spec, nullptr);
            std::vector<Ipp32f> inverse = forward;
            ippsFFTInv_PermToR_32f_I(inverse.data(), spec, nullptr);
            return std::pair{forward, inverse};
        };
        const auto [forward, inverse] = transforms();
        ASSERT_EQ(ippsFFTRequestMeasured_R_32f(c.order), ippStsNoErr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!ippsFFTHasMeasured_R_32f(c.order) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(ippsFFTHasMeasured_R_32f(c.order), 1);
        std::vector<Ipp32f> forwardAfter = signal;
        ippsFFTFwd_RToPerm_32f_I(forwardAfter.data(), spec, nullptr);
        std::vector<Ipp32f> inverseAfter = forward;
        ippsFFTInv_PermToR_32f_I(inverseAfter.data(), spec, nullptr);
        EXPECT_EQ(forwardAfter != forward, c.takesOver);
        EXPECT_EQ(inverseAfter != inverse, c.takesOver);
        for (size_t i = 0; i < signal.size(); ++i)
            EXPECT_NEAR(inverseAfter[i], inverse[i], 1e-3f) << i;
        ippsFFTFree_R_32f(spec);
    }
}

} // namespace

// The measuring thread runs at the lowest priority and holds the planning
// lock while it measures; with every core busy it barely runs. A set-up of a
// new size (the user's Analyse on the main thread) still gets the lock within
// seconds, not after the whole measurement.
TEST(IppFFTConcurrency, ASetUpWaitsBrieflyForAMeasurementOnBusyCores)
{
    constexpr int kMeasuredOrder = 20, kNewOrder = 13;
    ASSERT_EQ(ippsFFTHasMeasured_R_32f(kMeasuredOrder), 0);
    // One core for every thread of this test, the measuring thread included.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    ASSERT_EQ(ippsFFTRequestMeasured_R_32f(kMeasuredOrder), ippStsNoErr);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    IppsFFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(ippsFFTInitAlloc_R_32f(&spec, kNewOrder, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
    const auto waited = std::chrono::steady_clock::now() - started;
    stop.store(true);
    busy.join();
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_LT(waited, std::chrono::seconds(20));
    ippsFFTFree_R_32f(spec);
}
