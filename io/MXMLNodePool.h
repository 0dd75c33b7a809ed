#pragma once
// Blocks for the XML tree's items, attributes and texts. A document being
// read is thousands of small objects made together; while a Scope lives on a
// thread, they are carved one after another from the chunks of an arena of
// that read. A freed block is not reused: the arena counts the blocks it gave and
// frees all of its chunks when the last of them and the scope are gone, on
// whichever thread that happens. Nothing is kept past that, so a library
// unloaded with no tree alive holds no memory of the pool.

#include "core/MString.h"

#include <cstddef>

namespace MXMLNodePool {

struct Arena;

// While a scope lives on a thread, the XML items and attributes made there
// come from its arena: documents being read. Others come from operator new.
// Scopes nest; the inner one serves until it ends.
class Scope {
public:
    Scope() noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    friend void* AllocateNode(size_t bytes);
    Arena* fArena = nullptr; // made with the first block
    Scope* fPrevious;
};

// A word of kTagBytes before each item or attribute tells its origin: its
// arena, or none for operator new.
inline constexpr size_t kTagBytes = 16;
// An item or attribute of `bytes`, from the current scope's arena if there
// is one; throws std::bad_alloc.
void* AllocateNode(size_t bytes);
void FreeNode(void* node, size_t bytes) noexcept;

// Lends text blocks the same way: from the current scope's arena, else
// from operator new. A text taken from a tree read keeps that read's arena
// until the text goes as well.
extern const MString::BlockLender kTextBlocks;

// The arenas whose memory is still held, in the whole process (for tests).
size_t CountLiveArenas() noexcept;

} // namespace MXMLNodePool
