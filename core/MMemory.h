#pragma once

#include <cstdint>

// The replaceable memory table. Libraries of the family that share one heap
// get the loader's table at initialisation and allocate through it; the
// framework's strings, buffers and containers use the system allocator
// directly.
struct MMemoryFunctions {
    void* (*allocate)(uint64_t size);
    void (*free)(void* pointer);
    void* (*reallocate)(void* pointer, uint64_t size);
    // Carried so that a table handed on is complete; nothing calls them.
    void (*firstHook)();
    void (*secondHook)();
};

// The library's own entries. MAllocate throws "Out of memory." when the
// system gives nothing; MFree throws "NULL cannot be released." for null;
// MReallocate allocates and releases through the process table's entries.
void* MAllocate(uint64_t size);
void MFree(void* pointer);
void* MReallocate(void* pointer, uint64_t size);

// The library's own table: the three functions above and two empty hooks.
const MMemoryFunctions& MDefaultMemoryFunctions() noexcept;
// The process-wide table. It is written only while the library is loaded and
// initialised, and read without a lock afterwards.
MMemoryFunctions& MGetMemoryFunctions() noexcept;
void MSetMemoryFunctions(const MMemoryFunctions& functions) noexcept;
