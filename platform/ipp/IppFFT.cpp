#include "platform/ipp/IppFFT.h"

#include <dlfcn.h>
#include <fftw3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// Guards FFTW's planner and the creation of specs.
std::mutex gPlanningLock;
// Written only under the lock; the pairs are published through the specs.
PlanPair gPlans[kMaxOrder + 1];
std::atomic<IppsFFTSpec_R_32f*> gSpecs[kMaxOrder + 1][kFlagCount];
// Measured pairs: written under the lock by the measuring thread, then
// published for every spec of the order.
PlanPair gMeasuredPlans[kMaxOrder + 1];
std::atomic<const PlanPair*> gMeasured[kMaxOrder + 1];
std::atomic<bool> gMeasureRequested[kMaxOrder + 1];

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

void DestroyPlans(PlanPair& plans)
{
    if (plans.forward != nullptr)
        fftwf_destroy_plan(plans.forward);
    if (plans.inverse != nullptr)
        fftwf_destroy_plan(plans.inverse);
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

// Both estimated plans of an order unless they exist; the caller holds the planning lock.
bool MakeEstimatedPlans(int order, PlanPair& plans)
{
    if (plans.forward != nullptr)
        return true;
    plans.forward = MakePlan(order, Direction::kForward, FFTW_ESTIMATE);
    plans.inverse = MakePlan(order, Direction::kInverse, FFTW_ESTIMATE);
    if (plans.forward == nullptr || plans.inverse == nullptr)
        DestroyPlans(plans);
    return plans.forward != nullptr;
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

// Set under the planning lock when the plans go with the image; a
// measuring thread that gets the lock after that plans nothing.
bool gReleased = false;

// The plans and specs of this image go with it. A prioritised destructor
// runs after the image's static destructors, when nothing of the image runs
// any more, and before FFTW itself is finalised. While a measuring thread
// plans, everything stays: the process is ending and the planner is busy.
__attribute__((destructor(101))) void ReleasePlans()
{
    const std::unique_lock<std::mutex> lock(gPlanningLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    gReleased = true;
    for (auto& specs : gSpecs)
        for (auto& slot : specs)
            delete slot.exchange(nullptr);
    for (auto& measured : gMeasured)
        measured.store(nullptr);
    for (PlanPair& plans : gPlans)
        DestroyPlans(plans);
    for (PlanPair& plans : gMeasuredPlans)
        DestroyPlans(plans);
}

// Runs on the measuring thread, below the priority of the process's other
// threads: measuring takes a core for seconds at the largest sizes. A
// set-up of a new size (the user's Analyse) waits for the planning lock, so
// no measurement holds it unbounded in wall time: with the cores busy, one
// kept it waiting for minutes. But a measurement cut short keeps the plan
// found so far, which at 2^18 runs half again as long as a whole
// measurement's. So each direction is measured in a short round, and when
// that did not end within its limit, in a long one that searches 2^18
// whole; each round holds the lock on its own (a set-up waits one round at
// most).
void MeasurePlans(int order)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    PlanPair& plans = gMeasuredPlans[order];
    for (Direction direction : {Direction::kForward, Direction::kInverse}) {
        fftwf_plan measured = nullptr;
        for (double limit = kMeasureSeconds;; limit = kLongestMeasureSeconds) {
            // Between two rounds whoever waits for the lock gets it first.
            if (measured != nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::lock_guard<std::mutex> lock(gPlanningLock);
            if (gReleased) {
                if (measured != nullptr)
                    fftwf_destroy_plan(measured);
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            fftwf_set_timelimit(limit);
            fftwf_plan plan = MakePlan(order, direction, FFTW_MEASURE);
            fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (plan != nullptr) {
                if (measured != nullptr)
                    fftwf_destroy_plan(measured);
                measured = plan;
            }
            if (plan == nullptr || seconds < 0.9 * limit || limit >= kLongestMeasureSeconds) {
                if (measured == nullptr)
                    return;
                (direction == Direction::kForward ? plans.forward : plans.inverse) = measured;
                if (direction == Direction::kInverse)
                    gMeasured[order].store(&plans, std::memory_order_release);
                break;
            }
        }
    }
}

// The plans this transform set runs: the measured ones once they exist.
const PlanPair& PlansOf(const IppsFFTSpec_R_32f& spec)
{
    const PlanPair* measured = gMeasured[spec.order].load(std::memory_order_acquire);
    return measured != nullptr ? *measured : *spec.estimated;
}

IppsFFTSpec_R_32f* CreateSpec(int order, int flag)
{
    KeepFFTWLoaded();
    PlanPair& plans = gPlans[order];
    if (!MakeEstimatedPlans(order, plans))
        return nullptr;
    const int length = 1 << order;
    const Ipp32f byN = 1.0f / static_cast<Ipp32f>(length);
    const Ipp32f bySqrtN = static_cast<Ipp32f>(1.0 / std::sqrt(static_cast<double>(length)));
    auto* spec = new (std::nothrow) IppsFFTSpec_R_32f{order, length, 1.0f, 1.0f, &plans};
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
        const std::lock_guard<std::mutex> lock(gPlanningLock);
        spec = slot.load(std::memory_order_relaxed);
        if (spec == nullptr) {
            spec = CreateSpec(order, flag);
            if (spec == nullptr)
                return ippStsMemAllocErr;
            slot.store(spec, std::memory_order_release);
        }
    }
    *ppFFTSpec = spec;
    return ippStsNoErr;
}

IppStatus ippsFFTFree_R_32f(IppsFFTSpec_R_32f* pFFTSpec)
{
    return pFFTSpec == nullptr ? ippStsNullPtrErr : ippStsNoErr;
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
