#pragma once

// Counts the allocations of the calling thread while an AllocationCounter is
// alive: operator new is replaced and realloc (through which every growable
// array of the framework takes its memory) is interposed. Include it in one
// test file per executable; it defines the replacement functions.

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> gAllocations{0};
thread_local bool tCounting = false;

void CountAllocation()
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

struct AllocationCounter {
    AllocationCounter()
    {
        gAllocations = 0;
        tCounting = true;
    }
    ~AllocationCounter() { tCounting = false; }
    int Count() const { return gAllocations.load(); }
};

}  // namespace

extern "C" void* realloc(void* pointer, size_t size)
{
    using Realloc = void* (*)(void*, size_t);
    static Realloc next = reinterpret_cast<Realloc>(dlsym(RTLD_NEXT, "realloc"));
    CountAllocation();
    return next(pointer, size);
}

void* operator new(size_t size)
{
    CountAllocation();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// The standard library takes its temporary buffers through the non-throwing
// form: it must come from the same heap as the delete below, or a sanitizer
// runtime's own form would pair with this free.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    CountAllocation();
    return std::malloc(size ? size : 1);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, size_t) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}
#pragma GCC diagnostic pop
