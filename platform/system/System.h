// Stands in for the macOS system services the framework calls (OSSpinLock, OSAtomic, Mach thread ids, Multiprocessing Services semaphores, YieldToAnyThread, dispatch_once_f, CFAbsoluteTimeGetCurrent); leaves out everything else of those APIs, MP durations in microseconds (negative durations try once) and semaphore ownership checks.
#pragma once

#include <cstdint>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define KESTRUNE_HAS_SINGLE_THREADED 1
#else
#define KESTRUNE_HAS_SINGLE_THREADED 0
#endif

typedef int32_t OSStatus;

constexpr OSStatus noErr = 0;
constexpr OSStatus paramErr = -50;
constexpr OSStatus kMPTimeoutErr = -29296;
constexpr OSStatus kMPInsufficientResourcesErr = -29298;

// ---- The calling thread's floating-point mode (rounding, denormal
// handling), saved and given back around work that changes it, so a host's
// thread keeps its own.

uint32_t GetFloatingPointMode() noexcept;
void SetFloatingPointMode(uint32_t mode) noexcept;

// ---- Spin lock: a 32-bit word, 0 = free ----------------------------------

typedef int32_t OSSpinLock;
constexpr OSSpinLock OS_SPINLOCK_INIT = 0;

inline bool OSSpinLockTry(volatile OSSpinLock* lock)
{
#if KESTRUNE_HAS_SINGLE_THREADED
    // While the process has one thread nothing can take the word meanwhile:
    // a test and a store do, without the bus lock (as the C library's own
    // mutex does). A thread created later sees the word through its creation.
    if (__libc_single_threaded) {
        if (__atomic_load_n(lock, __ATOMIC_RELAXED) != 0)
            return false;
        __atomic_store_n(lock, 1, __ATOMIC_RELAXED);
        return true;
    }
#endif
    return __atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) == 0;
}

// One pause of a spinning wait: the processor eases off the lock's cache line.
inline void OSSpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins a little, then gives the processor away between tries, so a waiter
// never starves the holder on a machine with fewer cores than threads.
void OSSpinLockWaitAndLock(volatile OSSpinLock* lock);

inline void OSSpinLockLock(volatile OSSpinLock* lock)
{
    if (!OSSpinLockTry(lock))
        OSSpinLockWaitAndLock(lock);
}

inline void OSSpinLockUnlock(volatile OSSpinLock* lock)
{
    __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
}

// ---- Atomic operations on 32-bit words (full barriers); results are new values

inline int32_t OSAtomicAdd32Barrier(int32_t amount, volatile int32_t* value)
{
    return __atomic_add_fetch(value, amount, __ATOMIC_SEQ_CST);
}

inline int32_t OSAtomicIncrement32Barrier(volatile int32_t* value)
{
    return OSAtomicAdd32Barrier(1, value);
}

inline int32_t OSAtomicDecrement32Barrier(volatile int32_t* value)
{
    return OSAtomicAdd32Barrier(-1, value);
}

inline bool OSAtomicCompareAndSwap32Barrier(int32_t oldValue, int32_t newValue, volatile int32_t* value)
{
    return __atomic_compare_exchange_n(value, &oldValue, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

inline void OSMemoryBarrier()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

// ---- Threads ---------------------------------------------------------------

uint32_t AssignCurrentThreadId(); // the first call on a thread
extern constinit thread_local uint32_t gCurrentThreadId;

// A non-zero id of the calling thread, unique among the threads of the
// process: ids are handed out from a counter and not reused by later threads.
inline uint32_t CurrentThreadId()
{
    const uint32_t id = gCurrentThreadId;
    return id != 0 ? id : AssignCurrentThreadId();
}

// Gives the rest of the time slice to any other ready thread.
void YieldToAnyThread();

// Sleeps at least the given number of milliseconds; 0 or less returns at once.
void SleepMilliseconds(int32_t milliseconds);

// ---- Clocks ----------------------------------------------------------------

typedef double CFTimeInterval;
typedef double CFAbsoluteTime;
constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

// Wall clock: seconds since 1 January 2001 00:00:00 UTC. It follows changes of
// the system time, so measure durations with MonotonicTimeGetCurrent.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// Seconds from an unspecified start; never goes backwards.
CFTimeInterval MonotonicTimeGetCurrent();

// ---- Counting semaphores -----------------------------------------------------

typedef struct OpaqueMPSemaphoreID* MPSemaphoreID;
typedef uint32_t MPSemaphoreCount;
typedef int32_t Duration; // milliseconds

constexpr Duration kDurationImmediate = 0;
constexpr Duration kDurationMillisecond = 1;
constexpr Duration kDurationForever = 0x7fffffff;

// paramErr when the maximum is 0, the initial count exceeds it or the out
// pointer is null.
OSStatus MPCreateSemaphore(MPSemaphoreCount maximumValue, MPSemaphoreCount initialValue, MPSemaphoreID* semaphore);
// No thread may be waiting on the semaphore any more.
OSStatus MPDeleteSemaphore(MPSemaphoreID semaphore);
// Takes one count, waiting up to the timeout for one: kDurationImmediate (or
// less) tries once, kDurationForever waits without limit. kMPTimeoutErr when
// none came in time.
OSStatus MPWaitOnSemaphore(MPSemaphoreID semaphore, Duration timeout);
// Adds one count and wakes one waiter; kMPInsufficientResourcesErr, count
// unchanged, when the count is already at its maximum.
OSStatus MPSignalSemaphore(MPSemaphoreID semaphore);

// ---- Once-only initialisation -------------------------------------------------

typedef long dispatch_once_t; // must start as 0 (a static)
typedef void (*dispatch_function_t)(void*);

// Calls function(context) exactly once per predicate; concurrent callers wait
// until that call has returned. When the call throws, the exception passes
// to its caller and the next caller tries again.
void dispatch_once_f(dispatch_once_t* predicate, void* context, dispatch_function_t function);
