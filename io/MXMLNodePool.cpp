#include "io/MXMLNodePool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_POOL_POISONS 1
#endif
#endif
#if KESTRUNE_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace MXMLNodePool {
namespace {

constexpr size_t kGranule = 16;
constexpr size_t kClasses = kLargestBlock / kGranule; // 16, 32, .. 256 bytes
constexpr size_t kChunkBytes = 64 * 1024;
// A thread keeps up to kKeep free blocks of a size, as a stack of pointers
// (taking a block reads nothing of it), and passes kBatch at a time to the
// depot beyond that.
constexpr size_t kBatch = 512;
constexpr size_t kKeep = 2 * kBatch;

size_t ClassOf(size_t bytes) noexcept
{
    return bytes == 0 ? 0 : (bytes - 1) / kGranule;
}

size_t BlockBytes(size_t sizeClass) noexcept
{
    return (sizeClass + 1) * kGranule;
}

// Under AddressSanitizer a free block is poisoned, so a use after free is
// still reported.
void Hide([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) noexcept
{
#if KESTRUNE_POOL_POISONS
    ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
}

void Expose([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) noexcept
{
#if KESTRUNE_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}

// kBatch free blocks of one size, as the depot keeps them.
struct Batch {
    Batch* next;
    void* blocks[kBatch];
};

// The process-wide depot: batches of free blocks per size, the unused ends
// of the chunks of threads that ended, and every chunk ever made (which keeps
// them reachable for leak checkers). Constant-initialised and never
// destroyed, so blocks may be freed during the process's exit too.
struct Depot {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    Batch* batches[kClasses] = {};
    size_t blockCount[kClasses] = {};
    // Batches whose blocks went back to a thread, for the next spill.
    Batch* emptyBatches = nullptr;
    char* spareStart = nullptr;
    char* spareEnd = nullptr;
    void* chunks = nullptr;
};
constinit Depot gDepot;

class DepotGuard {
public:
    DepotGuard() noexcept
    {
        while (gDepot.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~DepotGuard() { gDepot.busy.clear(std::memory_order_release); }
    DepotGuard(const DepotGuard&) = delete;
    DepotGuard& operator=(const DepotGuard&) = delete;
};

// Trivially destructible, so it stays usable while the thread's other
// thread-local objects are destroyed.
struct ThreadCache {
    void** stack[kClasses]; // kKeep slots each, made on first use
    size_t count[kClasses];
    char* chunkPosition;
    char* chunkEnd;
    bool ended;
};
constinit thread_local ThreadCache tCache{};

// Blocks the depot takes one at a time: from a thread past its end, or
// when a batch cannot be made.
void PushSingle(size_t sizeClass, void* block) noexcept;

// Moves `count` blocks from the top of the thread's stack into depot batches.
void SpillBlocks(ThreadCache& cache, size_t sizeClass, size_t count) noexcept
{
    while (count > 0) {
        const size_t taken = count < kBatch ? count : kBatch;
        void** top = cache.stack[sizeClass] + cache.count[sizeClass] - taken;
        Batch* batch = nullptr;
        if (taken == kBatch) {
            {
                const DepotGuard guard;
                batch = gDepot.emptyBatches;
                if (batch != nullptr)
                    gDepot.emptyBatches = batch->next;
            }
            if (batch == nullptr)
                batch = static_cast<Batch*>(std::malloc(sizeof(Batch)));
        }
        if (batch == nullptr) {
            for (size_t i = 0; i < taken; ++i)
                PushSingle(sizeClass, top[i]);
        } else {
            std::memcpy(batch->blocks, top, sizeof batch->blocks);
            const DepotGuard guard;
            batch->next = gDepot.batches[sizeClass];
            gDepot.batches[sizeClass] = batch;
            gDepot.blockCount[sizeClass] += kBatch;
        }
        cache.count[sizeClass] -= taken;
        count -= taken;
    }
}

// Hands the thread's blocks and the rest of its chunk to the depot when the
// thread ends; armed when the thread first keeps a block or carves a chunk.
struct ThreadEnd {
    bool armed = false;

    ~ThreadEnd()
    {
        ThreadCache& cache = tCache;
        cache.ended = true;
        for (size_t c = 0; c < kClasses; ++c) {
            SpillBlocks(cache, c, cache.count[c]);
            std::free(cache.stack[c]);
            cache.stack[c] = nullptr;
        }
        if (cache.chunkEnd - cache.chunkPosition >= static_cast<ptrdiff_t>(kGranule)) {
            const DepotGuard guard;
            // Only the larger of two spare ends is kept for the next thread.
            if (cache.chunkEnd - cache.chunkPosition > gDepot.spareEnd - gDepot.spareStart) {
                gDepot.spareStart = cache.chunkPosition;
                gDepot.spareEnd = cache.chunkEnd;
            }
        }
        cache.chunkPosition = cache.chunkEnd = nullptr;
    }
};
thread_local ThreadEnd tThreadEnd;

void ArmThreadEnd() noexcept
{
    tThreadEnd.armed = true;
}

// A single block joins the depot as a batch of its own kind: a list through
// the blocks' first word, kept beside the batches.
struct SingleBlock {
    SingleBlock* next;
};
constinit SingleBlock* gSingles[kClasses] = {};

void PushSingle(size_t sizeClass, void* block) noexcept
{
    auto* single = static_cast<SingleBlock*>(block);
    Expose(single, sizeof(SingleBlock));
    const DepotGuard guard;
    single->next = gSingles[sizeClass];
    Hide(single, BlockBytes(sizeClass));
    gSingles[sizeClass] = single;
    ++gDepot.blockCount[sizeClass];
}

// Refills the thread's stack from the depot; false when it has nothing.
bool TakeFromDepot(ThreadCache& cache, size_t sizeClass) noexcept
{
    const DepotGuard guard;
    if (Batch* batch = gDepot.batches[sizeClass]) {
        gDepot.batches[sizeClass] = batch->next;
        gDepot.blockCount[sizeClass] -= kBatch;
        std::memcpy(cache.stack[sizeClass], batch->blocks, sizeof batch->blocks);
        cache.count[sizeClass] = kBatch;
        batch->next = gDepot.emptyBatches;
        gDepot.emptyBatches = batch;
        return true;
    }
    if (SingleBlock* single = gSingles[sizeClass]) {
        Expose(single, sizeof(SingleBlock));
        gSingles[sizeClass] = single->next;
        --gDepot.blockCount[sizeClass];
        cache.stack[sizeClass][0] = single;
        cache.count[sizeClass] = 1;
        return true;
    }
    return false;
}

void* Carve(ThreadCache& cache, size_t bytes)
{
    if (cache.chunkEnd - cache.chunkPosition < static_cast<ptrdiff_t>(bytes)) {
        if (cache.ended) {
            // A thread past its end gets single blocks, which join the pool when freed.
            void* block = std::malloc(bytes);
            if (block == nullptr)
                throw std::bad_alloc();
            return block;
        }
        ArmThreadEnd();
        char* start = nullptr;
        char* end = nullptr;
        {
            const DepotGuard guard;
            if (gDepot.spareEnd - gDepot.spareStart >= static_cast<ptrdiff_t>(bytes)) {
                start = gDepot.spareStart;
                end = gDepot.spareEnd;
                gDepot.spareStart = gDepot.spareEnd = nullptr;
            }
        }
        if (start == nullptr) {
            auto* chunk = static_cast<char*>(std::malloc(kChunkBytes));
            if (chunk == nullptr)
                throw std::bad_alloc();
            {
                const DepotGuard guard;
                *reinterpret_cast<void**>(chunk) = gDepot.chunks;
                gDepot.chunks = chunk;
            }
            start = chunk + kGranule;
            end = chunk + kChunkBytes;
            Hide(start, static_cast<size_t>(end - start));
        }
        cache.chunkPosition = start;
        cache.chunkEnd = end;
    }
    void* block = cache.chunkPosition;
    cache.chunkPosition += bytes;
    return block;
}

// The thread's stack for a size, made on first use; false when there is no
// memory for it (or the thread is past its end).
bool HasStack(ThreadCache& cache, size_t sizeClass) noexcept
{
    if (cache.stack[sizeClass] != nullptr)
        return true;
    if (cache.ended)
        return false;
    cache.stack[sizeClass] = static_cast<void**>(std::malloc(kKeep * sizeof(void*)));
    if (cache.stack[sizeClass] == nullptr)
        return false;
    ArmThreadEnd();
    return true;
}

[[gnu::noinline]] void* AllocateSlowly(ThreadCache& cache, size_t sizeClass)
{
    const size_t bytes = BlockBytes(sizeClass);
    if (HasStack(cache, sizeClass) && TakeFromDepot(cache, sizeClass)) {
        void* block = cache.stack[sizeClass][--cache.count[sizeClass]];
        Expose(block, bytes);
        return block;
    }
    void* block = Carve(cache, bytes);
    Expose(block, bytes);
    return block;
}

[[gnu::noinline]] void FreeSlowly(ThreadCache& cache, size_t sizeClass, void* block) noexcept
{
    if (!HasStack(cache, sizeClass)) {
        PushSingle(sizeClass, block);
        return;
    }
    if (cache.count[sizeClass] == kKeep)
        SpillBlocks(cache, sizeClass, kBatch);
    cache.stack[sizeClass][cache.count[sizeClass]++] = block;
}

} // namespace

void* Allocate(size_t bytes)
{
    if (bytes > kLargestBlock)
        return ::operator new(bytes);
    const size_t sizeClass = ClassOf(bytes);
    ThreadCache& cache = tCache;
    if (cache.count[sizeClass] == 0)
        return AllocateSlowly(cache, sizeClass);
    void* block = cache.stack[sizeClass][--cache.count[sizeClass]];
    Expose(block, BlockBytes(sizeClass));
    return block;
}

void Free(void* block, size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    const size_t sizeClass = ClassOf(bytes);
    Hide(block, BlockBytes(sizeClass));
    ThreadCache& cache = tCache;
    const size_t count = cache.count[sizeClass];
    if (count == 0 || count == kKeep) {
        FreeSlowly(cache, sizeClass, block);
        return;
    }
    cache.stack[sizeClass][count] = block;
    cache.count[sizeClass] = count + 1;
}

namespace {
constinit thread_local int32_t tScopes = 0;
}

Scope::Scope() noexcept
{
    ++tScopes;
}

Scope::~Scope()
{
    --tScopes;
}

void* AllocateNode(size_t bytes)
{
    const bool pooled = tScopes > 0;
    void* block = pooled ? Allocate(bytes + kTagBytes) : ::operator new(bytes + kTagBytes);
    *static_cast<uintptr_t*>(block) = pooled ? 1 : 0;
    return static_cast<char*>(block) + kTagBytes;
}

void FreeNode(void* node, size_t bytes) noexcept
{
    if (node == nullptr)
        return;
    char* block = static_cast<char*>(node) - kTagBytes;
    if (*reinterpret_cast<const uintptr_t*>(block) != 0)
        Free(block, bytes + kTagBytes);
    else
        ::operator delete(block);
}

size_t CountThreadBlocks(size_t bytes) noexcept
{
    return bytes > kLargestBlock ? 0 : tCache.count[ClassOf(bytes)];
}

size_t CountDepotBlocks(size_t bytes) noexcept
{
    if (bytes > kLargestBlock)
        return 0;
    const DepotGuard guard;
    return gDepot.blockCount[ClassOf(bytes)];
}

} // namespace MXMLNodePool
