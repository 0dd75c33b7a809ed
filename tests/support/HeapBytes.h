#pragma once

// The bytes the process holds from the heap now: the sanitizer's count in
// an AddressSanitizer build (its allocator is not glibc's), else glibc's
// mallinfo2 (arena and mapped blocks in use). Differences between two calls
// show what a step kept.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_HEAP_BYTES_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_HEAP_BYTES_FROM_SANITIZER 1
#endif

#if defined(KESTRUNE_HEAP_BYTES_FROM_SANITIZER)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

inline size_t HeldHeapBytes()
{
#if defined(KESTRUNE_HEAP_BYTES_FROM_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
