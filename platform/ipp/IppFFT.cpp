#include "platform/ipp/IppFFT.h"
#include "platform/ipp/IppFFTTesting.h"

#include <dlfcn.h>
#include <pthread.h>
#include <fftw3.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <thread>

// Outside the anonymous namespace: IppsFFTSpec_R_32f, a type the callers
// see, holds a pointer to it.
struct IppFFTPlanPair {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};
using PlanPair = IppFFTPlanPair;

struct IppsFFTSpec_R_32f {
    int order;
    int length;
    Ipp32f forwardScale;
    Ipp32f inverseScale;
    // Out-of-place plans made on aligned arrays and estimated; executed on
    // the caller's arrays with the new-array functions, which are
    // thread-safe. Measured plans of the order take their place once made.
    const PlanPair* estimated;
};

namespace {

constexpr int kMaxOrder = 27;
constexpr int kFlagCount = 4;
constexpr size_t kAlignment = 64;
// A direction is measured in at most two rounds, each holding the planning
// lock for at most its time, in seconds: a short one, and when that was cut
// short, a long one.
constexpr double kMeasureSeconds = 0.25;
constexpr double kLongestMeasureSeconds = 8.0;
// A measured plan and the estimated one are timed in turns this many times
// each, after one run each that warms the caches.
constexpr int kTimings = 3;

// Guards FFTW's planner, which is not thread-safe, and the plans it makes.
// Specs are kept apart from it: a set-up of an order planned before takes
// no lock, so it never waits behind a measurement.
std::mutex gPlanningLock;
// Set-ups waiting for the planning lock; a measuring thread starts no round
// while one waits.
std::atomic<int> gSetUpsWaiting{0};
// Held by a measuring thread while it runs plans outside the planning lock.
std::mutex gTimingLock;
// Written only under the planning lock, published through gEstimated.
PlanPair gPlans[kMaxOrder + 1];
std::atomic<const PlanPair*> gEstimated[kMaxOrder + 1];
std::atomic<IppsFFTSpec_R_32f*> gSpecs[kMaxOrder + 1][kFlagCount];
// What an order runs once measuring is over: each direction's measured plan
// where it ran faster than the estimated one, else the estimated plan.
// Written under the planning lock by the measuring thread, then published
// for every spec of the order.
PlanPair gMeasuredPlans[kMaxOrder + 1];
std::atomic<const PlanPair*> gMeasured[kMaxOrder + 1];
std::atomic<bool> gMeasureRequested[kMaxOrder + 1];
// The planner flags of each kind of plan (tests make one kind slow).
std::atomic<unsigned> gEstimateFlags{FFTW_ESTIMATE};
std::atomic<unsigned> gMeasureFlags{FFTW_MEASURE};
std::atomic<void (*)()> gRoundHook{nullptr};
// Specs handed out and not given back: their holders may still run
// transforms.
std::atomic<long> gSpecsHeld{0};

int FlagIndex(int flag)
{
    switch (flag) {
    case IPP_FFT_DIV_FWD_BY_N: return 0;
    case IPP_FFT_DIV_INV_BY_N: return 1;
    case IPP_FFT_DIV_BY_SQRTN: return 2;
    case IPP_FFT_NODIV_BY_ANY: return 3;
    default: return -1;
    }
}

// The caller holds the planning lock.
void DestroyPlan(fftwf_plan plan)
{
    if (plan != nullptr)
        fftwf_destroy_plan(plan);
}

void DestroyPlans(PlanPair& plans)
{
    DestroyPlan(plans.forward);
    DestroyPlan(plans.inverse);
    plans = PlanPair{};
}

enum class Direction { kForward, kInverse };

// The plan of one direction, or null; `rigour` is FFTW_ESTIMATE or
// FFTW_MEASURE, and the caller holds the planning lock.
fftwf_plan MakePlan(int order, Direction direction, unsigned rigour)
{
    const int length = 1 << order;
    // The arrays tell the planner the alignment the callers will bring;
    // FFTW_ESTIMATE leaves them alone and plans in microseconds, FFTW_MEASURE
    // runs its candidates on them.
    float* real = fftwf_alloc_real(static_cast<size_t>(length));
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(length / 2 + 1));
    fftwf_plan plan = nullptr;
    if (real != nullptr && spectrum != nullptr) {
        plan = direction == Direction::kForward
                   ? fftwf_plan_dft_r2c_1d(length, real, spectrum, rigour)
                   : fftwf_plan_dft_c2r_1d(length, spectrum, real, rigour | FFTW_DESTROY_INPUT);
    }
    fftwf_free(real);
    fftwf_free(spectrum);
    return plan;
}

// Both estimated plans of an order, made unless they exist, or null; the
// caller holds the planning lock.
const PlanPair* MakeEstimatedPlans(int order)
{
    PlanPair& plans = gPlans[order];
    if (plans.forward != nullptr)
        return &plans;
    const unsigned rigour = gEstimateFlags.load();
    plans.forward = MakePlan(order, Direction::kForward, rigour);
    plans.inverse = MakePlan(order, Direction::kInverse, rigour);
    if (plans.forward == nullptr || plans.inverse == nullptr) {
        DestroyPlans(plans);
        return nullptr;
    }
    gEstimated[order].store(&plans, std::memory_order_release);
    return &plans;
}

// The estimated plans of an order for a set-up, or null. Only an order never
// planned needs FFTW's planner: its set-up waits for the measuring round in
// progress, if one is, and for no other, since no round starts while a
// set-up waits.
const PlanPair* EstimatedPlans(int order)
{
    if (const PlanPair* plans = gEstimated[order].load(std::memory_order_acquire))
        return plans;
    gSetUpsWaiting.fetch_add(1);
    const std::lock_guard<std::mutex> lock(gPlanningLock);
    gSetUpsWaiting.fetch_sub(1);
    return MakeEstimatedPlans(order);
}

// The planning lock for a measuring thread, taken once no set-up waits for it.
std::unique_lock<std::mutex> LockForMeasuring()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(gPlanningLock);
        if (gSetUpsWaiting.load() == 0)
            return lock;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Keeps the loaded image that holds `address` for the rest of the process.
void KeepImageLoaded(void* address)
{
    Dl_info info;
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// FFTW's planner and wisdom belong to the FFTW library, which the host may
// share and which outlives any one of its users: it stays loaded for the
// rest of the process, so what it keeps is never orphaned when this image
// is unloaded (and reloaded) by a host.
void KeepFFTWLoaded()
{
    static const bool kept = (KeepImageLoaded(reinterpret_cast<void*>(&fftwf_execute)), true);
    (void)kept;
}

// An image whose measuring thread runs stays loaded for the rest of the
// process: the thread returns into it.
void KeepThisImageLoaded()
{
    static const bool kept = (KeepImageLoaded(reinterpret_cast<void*>(&KeepThisImageLoaded)), true);
    (void)kept;
}

// Set with the planning and the timing lock held when the plans go with the
// image; a measuring thread that gets either lock after that plans and
// times nothing.
bool gReleased = false;

// The plans and specs of this image go with it. A prioritised destructor
// runs after the image's static destructors, when nothing of the image runs
// any more, and before FFTW itself is finalised. While a measuring thread
// plans or times plans, everything stays: the process is ending and FFTW is
// busy. So it does while a spec is held: a host that ends its process with
// instances open may have its audio thread still in a transform.
__attribute__((destructor(101))) void ReleasePlans()
{
    if (gSpecsHeld.load() > 0)
        return;
    const std::unique_lock<std::mutex> planning(gPlanningLock, std::try_to_lock);
    const std::unique_lock<std::mutex> timing(gTimingLock, std::try_to_lock);
    if (!planning.owns_lock() || !timing.owns_lock())
        return;
    gReleased = true;
    for (auto& specs : gSpecs)
        for (auto& slot : specs)
            delete slot.exchange(nullptr);
    for (int order = 0; order <= kMaxOrder; ++order) {
        gMeasured[order].store(nullptr);
        gEstimated[order].store(nullptr);
        // A direction that kept its estimated plan goes with the estimated pair.
        PlanPair& inUse = gMeasuredPlans[order];
        if (inUse.forward == gPlans[order].forward)
            inUse.forward = nullptr;
        if (inUse.inverse == gPlans[order].inverse)
            inUse.inverse = nullptr;
        DestroyPlans(inUse);
        DestroyPlans(gPlans[order]);
    }
}

// One direction's measured plan, or null when FFTW made none or the plans
// went with the image. A set-up of a new size (the user's Analyse) waits
// for the planning lock, so no round holds it unbounded in wall time: with
// the cores busy, one kept it waiting for minutes. But a measurement cut
// short keeps the plan found so far, which at 2^18 runs half again as long
// as a whole measurement's. So a direction is measured in a short round,
// and when that did not end within its limit, in a long one that searches
// 2^18 whole; each round holds the lock on its own.
fftwf_plan MeasurePlan(int order, Direction direction)
{
    fftwf_plan measured = nullptr;
    for (double limit = kMeasureSeconds;; limit = kLongestMeasureSeconds) {
        const std::unique_lock<std::mutex> lock = LockForMeasuring();
        if (gReleased) {
            DestroyPlan(measured);
            return nullptr;
        }
        if (auto hook = gRoundHook.load())
            hook();
        const auto start = std::chrono::steady_clock::now();
        fftwf_set_timelimit(limit);
        fftwf_plan plan = MakePlan(order, direction, gMeasureFlags.load());
        fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (plan != nullptr) {
            DestroyPlan(measured);
            measured = plan;
        }
        if (plan == nullptr || seconds < 0.9 * limit || limit >= kLongestMeasureSeconds)
            return measured;
    }
}

// This thread's processor time in seconds: what the other threads of a busy
// core take from it does not count.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Whether `measured` runs its transform in less time than `estimated`: the
// best of a few runs of each, taken in turns, each run at least 2^14
// points' work. The arrays hold zeros, which the transforms keep, so no
// run meets a denormal.
bool RunsFaster(fftwf_plan measured, fftwf_plan estimated, int order, Direction direction)
{
    const size_t length = size_t{1} << order;
    float* real = fftwf_alloc_real(length);
    fftwf_complex* spectrum = fftwf_alloc_complex(length / 2 + 1);
    bool faster = false;
    if (real != nullptr && spectrum != nullptr) {
        std::memset(real, 0, length * sizeof(float));
        std::memset(spectrum, 0, (length / 2 + 1) * sizeof(fftwf_complex));
        const int runs = order >= 14 ? 1 : 1 << (14 - order);
        const fftwf_plan plans[2] = {measured, estimated};
        double best[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        for (int timing = 0; timing <= kTimings; ++timing) {
            for (int which = 0; which < 2; ++which) {
                const double start = ThreadSeconds();
                for (int run = 0; run < runs; ++run) {
                    if (direction == Direction::kForward)
                        fftwf_execute_dft_r2c(plans[which], real, spectrum);
                    else
                        fftwf_execute_dft_c2r(plans[which], spectrum, real);
                }
                const double seconds = ThreadSeconds() - start;
                // The first turn only warms the caches.
                if (timing > 0 && seconds < best[which])
                    best[which] = seconds;
            }
        }
        faster = best[0] < best[1];
    }
    fftwf_free(real);
    fftwf_free(spectrum);
    return faster;
}

// Runs on the measuring thread, below the priority of the process's other
// threads: measuring takes a core for seconds at the largest sizes. A round
// cut short by its limit (every core busy) can keep a plan slower than the
// estimated one, and FFTW keeps that result, so measuring again would not
// mend it: a measured plan takes over a direction only where a quick timing
// of both on this thread finds it faster. The timing runs outside the
// planning lock.
void MeasurePlans(int order)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    // The name a host's thread list shows.
    pthread_setname_np(pthread_self(), kIppFFTMeasuringThreadName);
    PlanPair estimated;
    {
        const std::unique_lock<std::mutex> lock = LockForMeasuring();
        const PlanPair* plans = gReleased ? nullptr : MakeEstimatedPlans(order);
        if (plans == nullptr)
            return;
        estimated = *plans;
    }
    PlanPair measured;
    measured.forward = MeasurePlan(order, Direction::kForward);
    if (measured.forward != nullptr)
        measured.inverse = MeasurePlan(order, Direction::kInverse);
    PlanPair chosen = estimated;
    bool complete = measured.inverse != nullptr;
    if (complete) {
        const std::lock_guard<std::mutex> timing(gTimingLock);
        complete = !gReleased;
        if (complete && RunsFaster(measured.forward, estimated.forward, order, Direction::kForward))
            chosen.forward = measured.forward;
        if (complete && RunsFaster(measured.inverse, estimated.inverse, order, Direction::kInverse))
            chosen.inverse = measured.inverse;
    }
    // Destroying a plan is the planner's work too.
    const std::unique_lock<std::mutex> lock = LockForMeasuring();
    if (!complete || gReleased)
        chosen = PlanPair{};
    if (measured.forward != chosen.forward)
        DestroyPlan(measured.forward);
    if (measured.inverse != chosen.inverse)
        DestroyPlan(measured.inverse);
    if (chosen.forward == nullptr)
        return;
    gMeasuredPlans[order] = chosen;
    gMeasured[order].store(&gMeasuredPlans[order], std::memory_order_release);
}

// The plans this transform set runs: those chosen by measuring once it is over.
const PlanPair& PlansOf(const IppsFFTSpec_R_32f& spec)
{
    const PlanPair* measured = gMeasured[spec.order].load(std::memory_order_acquire);
    return measured != nullptr ? *measured : *spec.estimated;
}

IppsFFTSpec_R_32f* CreateSpec(int order, int flag, const PlanPair* estimated)
{
    const int length = 1 << order;
    const Ipp32f byN = 1.0f / static_cast<Ipp32f>(length);
    const Ipp32f bySqrtN = static_cast<Ipp32f>(1.0 / std::sqrt(static_cast<double>(length)));
    auto* spec = new (std::nothrow) IppsFFTSpec_R_32f{order, length, 1.0f, 1.0f, estimated};
    if (spec == nullptr)
        return nullptr;
    if (flag == IPP_FFT_DIV_FWD_BY_N)
        spec->forwardScale = byN;
    else if (flag == IPP_FFT_DIV_INV_BY_N)
        spec->inverseScale = byN;
    else if (flag == IPP_FFT_DIV_BY_SQRTN)
        spec->forwardScale = spec->inverseScale = bySqrtN;
    return spec;
}

// The work buffer: the half spectrum of N / 2 + 1 complex values, then a
// real array of N values for callers whose array lacks the plans' alignment;
// both start on a 64-byte boundary, whatever the buffer's own alignment.
size_t AlignUp(size_t bytes)
{
    return (bytes + kAlignment - 1) & ~(kAlignment - 1);
}

size_t SpectrumBytes(int length)
{
    return AlignUp(static_cast<size_t>(length / 2 + 1) * sizeof(fftwf_complex));
}

size_t BufferBytes(int length)
{
    return kAlignment + SpectrumBytes(length) + static_cast<size_t>(length) * sizeof(float);
}

struct WorkArea {
    fftwf_complex* spectrum;
    float* real;
};

WorkArea LayOut(Ipp8u* buffer, int length)
{
    const auto address = reinterpret_cast<uintptr_t>(buffer);
    Ipp8u* aligned = buffer + (AlignUp(address) - address);
    return {reinterpret_cast<fftwf_complex*>(aligned), reinterpret_cast<float*>(aligned + SpectrumBytes(length))};
}

bool HasPlanAlignment(const float* values)
{
    return fftwf_alignment_of(const_cast<float*>(values)) == 0;
}

// Runs transform(work area) with the caller's buffer, or with one of its own
// when the caller passes none; a one-point transform runs onePoint instead,
// since the value is its own transform and every scale is 1.
template <typename OnePoint, typename Transform>
IppStatus WithBuffer(bool pointersGiven, const IppsFFTSpec_R_32f* spec, Ipp8u* pBuffer, OnePoint onePoint,
    Transform transform)
{
    if (!pointersGiven || spec == nullptr)
        return ippStsNullPtrErr;
    if (spec->length == 1) {
        onePoint();
        return ippStsNoErr;
    }
    Ipp8u* owned = nullptr;
    if (pBuffer == nullptr) {
        owned = static_cast<Ipp8u*>(fftwf_malloc(BufferBytes(spec->length)));
        if (owned == nullptr)
            return ippStsMemAllocErr;
        pBuffer = owned;
    }
    transform(LayOut(pBuffer, spec->length));
    fftwf_free(owned);
    return ippStsNoErr;
}

// The forward plan run on the caller's values into bins, or into the work
// area's spectrum when bins lack the plans' alignment; the values go through
// the work area when they lack it themselves or share memory with bins.
// Returns where the N / 2 + 1 bins are.
bool Overlapping(const float* a, size_t aCount, const float* b, size_t bCount)
{
    const auto aAt = reinterpret_cast<uintptr_t>(a);
    const auto bAt = reinterpret_cast<uintptr_t>(b);
    return aAt < bAt + bCount * sizeof(float) && bAt < aAt + aCount * sizeof(float);
}

float* ForwardInto(const IppsFFTSpec_R_32f& spec, const float* values, float* bins, WorkArea work)
{
    const size_t length = static_cast<size_t>(spec.length);
    const bool overlapping = Overlapping(values, length, bins, length + 2);
    float* output = HasPlanAlignment(bins) && !overlapping ? bins : &work.spectrum[0][0];
    const float* input = values;
    if (!HasPlanAlignment(values)) {
        std::memcpy(work.real, values, length * sizeof(float));
        input = work.real;
    }
    fftwf_execute_dft_r2c(PlansOf(spec).forward, const_cast<float*>(input), reinterpret_cast<fftwf_complex*>(output));
    return output;
}

} // namespace

IppStatus ippsFFTInitAlloc_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm)
{
    if (ppFFTSpec == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    const int flagIndex = FlagIndex(flag);
    if (flagIndex < 0)
        return ippStsFftFlagErr;
    std::atomic<IppsFFTSpec_R_32f*>& slot = gSpecs[order][flagIndex];
    IppsFFTSpec_R_32f* spec = slot.load(std::memory_order_acquire);
    if (spec == nullptr) {
        KeepFFTWLoaded();
        const PlanPair* estimated = EstimatedPlans(order);
        IppsFFTSpec_R_32f* made = estimated != nullptr ? CreateSpec(order, flag, estimated) : nullptr;
        if (made == nullptr)
            return ippStsMemAllocErr;
        // Two first set-ups at once each make one; the first stored serves both.
        if (slot.compare_exchange_strong(spec, made, std::memory_order_acq_rel, std::memory_order_acquire))
            spec = made;
        else
            delete made;
    }
    gSpecsHeld.fetch_add(1);
    *ppFFTSpec = spec;
    return ippStsNoErr;
}

IppStatus ippsFFTFree_R_32f(IppsFFTSpec_R_32f* pFFTSpec)
{
    if (pFFTSpec == nullptr)
        return ippStsNullPtrErr;
    gSpecsHeld.fetch_sub(1);
    return ippStsNoErr;
}

IppStatus ippsFFTGetBufSize_R_32f(const IppsFFTSpec_R_32f* pFFTSpec, int* pBufferSize)
{
    if (pFFTSpec == nullptr || pBufferSize == nullptr)
        return ippStsNullPtrErr;
    *pBufferSize = static_cast<int>(BufferBytes(pFFTSpec->length));
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToPerm_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    return WithBuffer(pSrcDst != nullptr, pFFTSpec, pBuffer, [] {}, [&](WorkArea work) {
        const int length = pFFTSpec->length;
        const Ipp32f scale = pFFTSpec->forwardScale;
        const float* bins = ForwardInto(*pFFTSpec, pSrcDst, &work.spectrum[0][0], work);
        // Perm: the two real bins first, then the complex ones in order.
        pSrcDst[0] = bins[0] * scale;
        pSrcDst[1] = bins[length] * scale;
        for (int i = 2; i < length; ++i)
            pSrcDst[i] = bins[i] * scale;
    });
}

IppStatus ippsFFTInv_PermToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    return WithBuffer(pSrcDst != nullptr, pFFTSpec, pBuffer, [] {}, [&](WorkArea work) {
        const int length = pFFTSpec->length;
        const Ipp32f scale = pFFTSpec->inverseScale;
        float* bins = &work.spectrum[0][0];
        bins[0] = pSrcDst[0];
        bins[1] = 0.0f;
        std::memcpy(bins + 2, pSrcDst + 2, static_cast<size_t>(length - 2) * sizeof(float));
        bins[length] = pSrcDst[1];
        bins[length + 1] = 0.0f;
        float* output = HasPlanAlignment(pSrcDst) ? pSrcDst : work.real;
        fftwf_execute_dft_c2r(PlansOf(*pFFTSpec).inverse, work.spectrum, output);
        for (int i = 0; i < length; ++i)
            pSrcDst[i] = output[i] * scale;
    });
}

IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    return WithBuffer(
        pSrc != nullptr && pDst != nullptr, pFFTSpec, pBuffer,
        [&] {
            pDst[0] = pSrc[0];
            pDst[1] = 0.0f;
        },
        [&](WorkArea work) {
            const int length = pFFTSpec->length;
            const Ipp32f scale = pFFTSpec->forwardScale;
            // FFTW's half spectrum is the CCS layout: written in place when
            // it can be, and scaled only when the flag asks for it.
            const float* bins = ForwardInto(*pFFTSpec, pSrc, pDst, work);
            if (bins != pDst || scale != 1.0f) {
                for (int i = 0; i < length + 2; ++i)
                    pDst[i] = bins[i] * scale;
            }
            pDst[1] = 0.0f;
            pDst[length + 1] = 0.0f;
        });
}

IppStatus ippsFFTInv_CCSToR_32f_DestroySrc(Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
    Ipp8u* pBuffer)
{
    return WithBuffer(
        pSrc != nullptr && pDst != nullptr, pFFTSpec, pBuffer, [&] { pDst[0] = pSrc[0]; },
        [&](WorkArea work) {
            const int length = pFFTSpec->length;
            const Ipp32f scale = pFFTSpec->inverseScale;
            float* bins = pSrc;
            if (!HasPlanAlignment(pSrc)) {
                bins = &work.spectrum[0][0];
                std::memcpy(bins, pSrc, static_cast<size_t>(length + 2) * sizeof(float));
            }
            bins[1] = 0.0f;
            bins[length + 1] = 0.0f;
            // The plan is out of place: the signal goes straight into pDst
            // when it can, else through the work area.
            const bool direct =
                HasPlanAlignment(pDst) && !Overlapping(pDst, static_cast<size_t>(length), pSrc, length + 2u);
            float* output = direct ? pDst : work.real;
            fftwf_execute_dft_c2r(PlansOf(*pFFTSpec).inverse, reinterpret_cast<fftwf_complex*>(bins), output);
            if (!direct || scale != 1.0f) {
                for (int i = 0; i < length; ++i)
                    pDst[i] = output[i] * scale;
            }
        });
}

IppStatus ippsFFTInv_CCSToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer)
{
    return ippsFFTInv_CCSToR_32f_DestroySrc(pSrcDst, pSrcDst, pFFTSpec, pBuffer);
}

IppStatus ippsFFTRequestMeasured_R_32f(int order)
{
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    if (gMeasureRequested[order].exchange(true))
        return ippStsNoErr;
    KeepFFTWLoaded();
    KeepThisImageLoaded();
    try {
        std::thread(MeasurePlans, order).detach();
    } catch (...) {
        gMeasureRequested[order].store(false);
        return ippStsMemAllocErr;
    }
    return ippStsNoErr;
}

int ippsFFTHasMeasured_R_32f(int order)
{
    if (order < 0 || order > kMaxOrder)
        return 0;
    return gMeasured[order].load(std::memory_order_acquire) != nullptr ? 1 : 0;
}

void IppFFTPlanWithoutSIMDForTesting(bool estimated, bool measured)
{
    gEstimateFlags.store(FFTW_ESTIMATE | (estimated ? FFTW_NO_SIMD : 0u));
    gMeasureFlags.store(FFTW_MEASURE | (measured ? FFTW_NO_SIMD : 0u));
}

void IppFFTSetMeasuringRoundHookForTesting(void (*hook)())
{
    gRoundHook.store(hook);
}
