#pragma once

// Counts the allocations of the calling thread while an AllocationCounter is
// alive: operator new is replaced and realloc (through which every growable
// array of the framework takes its memory) is interposed. An AllocationFailure
// makes one of the thread's operator new calls throw std::bad_alloc and counts
// the blocks still held. Include it in one test file per executable; it
// defines the replacement functions.

#include <dlfcn.h>
// Every declaration of realloc comes before ours: g++ takes ours without
// glibc's exception specification only after them, and a batch of sources
// may include <malloc.h> later.
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime reallocates while it starts a thread, before the
// thread's own state exists: what runs then must carry no instrumentation.
#if defined(__SANITIZE_THREAD__)
#define KESTRUNE_UNINSTRUMENTED __attribute__((no_sanitize_thread, noinline))
#else
#define KESTRUNE_UNINSTRUMENTED
#endif

namespace {

std::atomic<int> gAllocations{0};
// The bytes those allocations asked for (a reallocation its new size).
std::atomic<int64_t> gAllocatedBytes{0};
thread_local bool tCounting = false;
// When set, only the allocations made while it answers true count.
thread_local bool (*tCountingWhen)() = nullptr;

KESTRUNE_UNINSTRUMENTED void CountAllocation(size_t size)
{
    if (tCounting && (tCountingWhen == nullptr || tCountingWhen())) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        gAllocatedBytes.fetch_add(int64_t(size), std::memory_order_relaxed);
    }
}

// Counters on several threads add up in one count: make them all before any
// of those threads allocates.
struct AllocationCounter {
    // `when` (called on every allocation; it must not allocate) limits the
    // count to the allocations made while it answers true.
    explicit AllocationCounter(bool (*when)() = nullptr)
    {
        gAllocations = 0;
        gAllocatedBytes = 0;
        tCountingWhen = when;
        tCounting = true;
    }
    ~AllocationCounter()
    {
        tCounting = false;
        tCountingWhen = nullptr;
    }
    int Count() const { return gAllocations.load(); }
    // The sum of what the counted calls asked for: no less than the most
    // they held at once.
    int64_t Bytes() const { return gAllocatedBytes.load(); }
};

// The operator new calls of this thread still to pass before one fails (0:
// none fails), whether one has failed, and the blocks from operator new not
// yet given back to operator delete while a failure is set up. A failing
// nothrow form answers null, so the callers' own out-of-memory paths are
// swept too.
thread_local int tCallsBeforeFailure = 0;
thread_local bool tFailed = false;
thread_local bool tTracking = false;
thread_local int tHeldBlocks = 0;

// Whether the calling thread's current operator new call is the one to fail.
bool FailureDue() noexcept
{
    if (tCallsBeforeFailure <= 0 || --tCallsBeforeFailure != 0)
        return false;
    tFailed = true;
    return true;
}

// Throws from the calling thread's operator new when it is due.
void FailWhenDue()
{
    if (FailureDue())
        throw std::bad_alloc();
}

void NoteBlock(void* block, int change)
{
    if (tTracking && block)
        tHeldBlocks += change;
}

// While alive, the calling thread's `failing`-th call of operator new (1 the
// next) fails: std::bad_alloc, or null from a nothrow form.
struct AllocationFailure {
    explicit AllocationFailure(int failing)
    {
        tCallsBeforeFailure = failing;
        tFailed = false;
        tHeldBlocks = 0;
        tTracking = true;
    }
    ~AllocationFailure()
    {
        tCallsBeforeFailure = 0;
        tTracking = false;
    }
    bool Failed() const { return tFailed; }
    // Blocks made since construction and not deleted.
    int HeldBlocks() const { return tHeldBlocks; }
};

// What a sweep over the allocations of one piece of code found: how many
// runs met a failure, and the first run (its failing call, 1 the first)
// that left blocks behind, 0 when none did.
struct FailureSweep {
    int failedRuns = 0;
    int leakingRun = 0;
    int heldBlocks = 0;
};

// Runs `build` once as it is (what lives for the whole process is made
// then), then again with its first, second, ... operator new call failing,
// until a run meets no failure. Whatever a failed run throws is caught.
template <class Build>
FailureSweep SweepAllocationFailures(Build build)
{
    build();
    FailureSweep sweep;
    for (int failing = 1;; ++failing) {
        AllocationFailure failure(failing);
        try {
            build();
        } catch (...) {
        }
        if (failure.HeldBlocks() != 0 && sweep.leakingRun == 0) {
            sweep.leakingRun = failing;
            sweep.heldBlocks = failure.HeldBlocks();
        }
        if (!failure.Failed())
            return sweep;
        ++sweep.failedRuns;
    }
}

}  // namespace

extern "C" KESTRUNE_UNINSTRUMENTED void* realloc(void* pointer, size_t size)
{
    using Realloc = void* (*)(void*, size_t);
    static Realloc next = reinterpret_cast<Realloc>(dlsym(RTLD_NEXT, "realloc"));
    CountAllocation(size);
    return next(pointer, size);
}

// Every form of new and delete is replaced, so each block is freed by the
// allocator that made it (the library's sorts take nothrow blocks).
void* operator new(size_t size)
{
    CountAllocation(size);
    FailWhenDue();
    if (void* block = std::malloc(size ? size : 1)) {
        NoteBlock(block, 1);
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    CountAllocation(size);
    if (FailureDue())
        return nullptr;
    void* block = std::malloc(size ? size : 1);
    NoteBlock(block, 1);
    return block;
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept
{
    NoteBlock(pointer, -1);
    std::free(pointer);
}

void operator delete(void* pointer, size_t) noexcept
{
    NoteBlock(pointer, -1);
    std::free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    NoteBlock(pointer, -1);
    std::free(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    NoteBlock(pointer, -1);
    std::free(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    NoteBlock(pointer, -1);
    std::free(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    NoteBlock(pointer, -1);
    std::free(pointer);
}
#pragma GCC diagnostic pop
