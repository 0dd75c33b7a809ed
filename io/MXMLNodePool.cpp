#include "io/MXMLNodePool.h"

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_ARENA_POISONS 1
#endif
#endif
#if KESTRUNE_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace MXMLNodePool {

namespace {

constexpr size_t kArenaGranule = 16;
// Under AddressSanitizer a poisoned granule follows each block, so a write
// past a block's end is reported instead of landing in the next one.
#if KESTRUNE_ARENA_POISONS
constexpr size_t kRedZoneBytes = kArenaGranule;
#else
constexpr size_t kRedZoneBytes = 0;
#endif
constexpr size_t kFirstChunkBytes = 16 * 1024;
constexpr size_t kLargestChunkBytes = 256 * 1024;
// The scope's own reference: large enough that the blocks freed while the
// scope lives, before its count of blocks given is added, never bring the
// count to zero.
constexpr int64_t kScopeReference = int64_t(1) << 48;

constexpr size_t RoundToGranule(size_t bytes) noexcept
{
    return (bytes + kArenaGranule - 1) & ~(kArenaGranule - 1);
}

// Under AddressSanitizer the unused part of a chunk and every freed block
// are poisoned, so a use after free is still reported.
void PoisonArenaBytes([[maybe_unused]] void* start, [[maybe_unused]] size_t bytes) noexcept
{
#if KESTRUNE_ARENA_POISONS
    ASAN_POISON_MEMORY_REGION(start, bytes);
#endif
}

void UnpoisonArenaBytes([[maybe_unused]] void* start, [[maybe_unused]] size_t bytes) noexcept
{
#if KESTRUNE_ARENA_POISONS
    ASAN_UNPOISON_MEMORY_REGION(start, bytes);
#endif
}

constinit std::atomic<size_t> gLiveArenas{0};

// The scope current on this thread; trivially destructible, so it pins
// nothing at the thread's end.
constinit thread_local Scope* tCurrentScope = nullptr;

} // namespace

// Each chunk begins with this header; the arena itself lives in its first chunk.
struct ChunkHeader {
    ChunkHeader* next; // the chunk made before this one
    size_t bytes;
};
static_assert(sizeof(ChunkHeader) <= kArenaGranule);

struct Arena {
    // Blocks given and not yet freed, plus kScopeReference while the scope
    // lives; blocks may be freed on any thread.
    std::atomic<int64_t> references{kScopeReference};
    // Blocks given and not yet added to `references`; only the scope's thread
    // touches it.
    int64_t given = 0;
    ChunkHeader* chunks = nullptr;
    char* position = nullptr;
    char* end = nullptr;
    size_t nextChunkBytes = kFirstChunkBytes;
};

namespace {

constexpr size_t kArenaBytes = RoundToGranule(sizeof(Arena));

// A chunk of at least `bytes` past its header, through operator new so its
// failure is seen as any other's.
ChunkHeader* MakeChunk(size_t& chunkBytes, size_t bytes)
{
    size_t total = chunkBytes;
    while (total - kArenaGranule < bytes)
        total *= 2;
    auto* chunk = static_cast<ChunkHeader*>(::operator new(total));
    chunk->bytes = total;
    chunkBytes = total * 2 < kLargestChunkBytes ? total * 2 : kLargestChunkBytes;
    return chunk;
}

Arena* MakeArena(size_t bytes)
{
    size_t chunkBytes = kFirstChunkBytes;
    ChunkHeader* chunk = MakeChunk(chunkBytes, kArenaBytes + bytes);
    char* start = reinterpret_cast<char*>(chunk) + kArenaGranule;
    auto* arena = new (start) Arena;
    chunk->next = nullptr;
    arena->chunks = chunk;
    arena->position = start + kArenaBytes;
    arena->end = reinterpret_cast<char*>(chunk) + chunk->bytes;
    arena->nextChunkBytes = chunkBytes;
    PoisonArenaBytes(arena->position, static_cast<size_t>(arena->end - arena->position));
    gLiveArenas.fetch_add(1, std::memory_order_relaxed);
    return arena;
}

[[gnu::noinline]] void AddChunk(Arena& arena, size_t bytes)
{
    ChunkHeader* chunk = MakeChunk(arena.nextChunkBytes, bytes);
    chunk->next = arena.chunks;
    arena.chunks = chunk;
    arena.position = reinterpret_cast<char*>(chunk) + kArenaGranule;
    arena.end = reinterpret_cast<char*>(chunk) + chunk->bytes;
    PoisonArenaBytes(arena.position, static_cast<size_t>(arena.end - arena.position));
}

void FreeArena(Arena* arena) noexcept
{
    ChunkHeader* chunk = arena->chunks;
    arena->~Arena();
    while (chunk != nullptr) {
        ChunkHeader* next = chunk->next;
        UnpoisonArenaBytes(chunk, chunk->bytes);
        ::operator delete(chunk);
        chunk = next;
    }
    gLiveArenas.fetch_sub(1, std::memory_order_relaxed);
}

void DropReferences(Arena* arena, int64_t count) noexcept
{
    if (arena->references.fetch_sub(count, std::memory_order_acq_rel) == count)
        FreeArena(arena);
}

} // namespace

Scope::Scope() noexcept
    : fPrevious(tCurrentScope)
{
    tCurrentScope = this;
}

Scope::~Scope()
{
    tCurrentScope = fPrevious;
    if (fArena != nullptr)
        DropReferences(fArena, kScopeReference - fArena->given);
}

void* AllocateNode(size_t bytes)
{
    Scope* scope = tCurrentScope;
    if (scope == nullptr) {
        void* block = ::operator new(bytes + kTagBytes);
        *static_cast<Arena**>(block) = nullptr;
        return static_cast<char*>(block) + kTagBytes;
    }
    const size_t blockBytes = RoundToGranule(bytes + kTagBytes) + kRedZoneBytes;
    if (scope->fArena == nullptr)
        scope->fArena = MakeArena(blockBytes);
    Arena& arena = *scope->fArena;
    if (static_cast<size_t>(arena.end - arena.position) < blockBytes)
        AddChunk(arena, blockBytes);
    char* block = arena.position;
    arena.position += blockBytes;
    ++arena.given;
    UnpoisonArenaBytes(block, bytes + kTagBytes);
    *reinterpret_cast<Arena**>(block) = &arena;
    return block + kTagBytes;
}

void FreeNode(void* node, [[maybe_unused]] size_t bytes) noexcept
{
    if (node == nullptr)
        return;
    char* block = static_cast<char*>(node) - kTagBytes;
    Arena* arena = *reinterpret_cast<Arena**>(block);
    if (arena == nullptr) {
        ::operator delete(block);
        return;
    }
    PoisonArenaBytes(block, bytes + kTagBytes);
    DropReferences(arena, 1);
}

const MString::BlockLender kTextBlocks = {AllocateNode, FreeNode};

size_t CountLiveArenas() noexcept
{
    return gLiveArenas.load(std::memory_order_relaxed);
}

} // namespace MXMLNodePool
