/*
 * Provides the library's allocation entries and the process-wide table that routes allocation
 * through them. The table starts as a copy of the library's own entries, and MSetMemoryFunctions
 * replaces it as a whole. MReallocate sends its release and its fresh allocation through whichever
 * table is current.
 */
#include "core/MMemory.h"

#include "core/MException.h"

#include <cstdlib>

namespace {

void NoHook() {}

constexpr MMemoryFunctions kLibraryFunctions = {MAllocate, MFree, MReallocate, NoHook, NoHook};

MMemoryFunctions gMemoryFunctions = kLibraryFunctions;

} // namespace

void* MAllocate(uint64_t size)
{
    // The system may return null for size 0; a block of one byte keeps the
    // result distinct from failure.
    void* block = std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
    if (!block)
        MThrow("Out of memory.");
    return block;
}

void MFree(void* pointer)
{
    if (!pointer)
        MThrowUntranslated("NULL cannot be released.");
    std::free(pointer);
}

void* MReallocate(void* pointer, uint64_t size)
{
    // Size 0 releases any block and returns null without calling the system realloc.
    if (size == 0) {
        if (pointer)
            gMemoryFunctions.free(pointer);
        return nullptr;
    }
    if (!pointer)
        return gMemoryFunctions.allocate(size);
    void* resized = std::realloc(pointer, static_cast<size_t>(size));
    if (!resized)
        MThrow("Out of memory.");
    return resized;
}

const MMemoryFunctions& MDefaultMemoryFunctions() noexcept
{
    return kLibraryFunctions;
}

MMemoryFunctions& MGetMemoryFunctions() noexcept
{
    return gMemoryFunctions;
}

void MSetMemoryFunctions(const MMemoryFunctions& functions) noexcept
{
    gMemoryFunctions = functions;
}
