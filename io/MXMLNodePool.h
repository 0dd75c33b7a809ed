#pragma once
// Blocks for the XML tree's items and attributes, kept per thread. A loaded
// document is thousands of small objects made and freed together; the
// system allocator coalesces and splits them one by one, the pool hands them
// out and takes them back with a push or a pop of a thread-local list.
//
// Any thread may free a block that another took: it joins the freeing
// thread's list. A thread keeps a bounded number of free blocks per size and
// passes the rest, in batches, to a process-wide depot that every thread
// refills from; a thread that ends passes all of its blocks there. The
// memory stays with the process for later trees.

#include <cstddef>

namespace MXMLNodePool {

// The largest block the pool serves; larger requests go to operator new.
inline constexpr size_t kLargestBlock = 256;

// A block of at least `bytes`, aligned for any object; throws std::bad_alloc.
void* Allocate(size_t bytes);
// Takes back a block that Allocate gave for the same `bytes`.
void Free(void* block, size_t bytes) noexcept;

// While a scope lives on a thread, the XML items and attributes it makes
// come from the pool: documents being read. Others come from operator new,
// where their allocation can fail like any other's. A word of kTagBytes
// before each item or attribute tells its origin.
class Scope {
public:
    Scope() noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
inline constexpr size_t kTagBytes = 16;
// An item or attribute of `bytes`, from the pool inside a scope.
void* AllocateNode(size_t bytes);
void FreeNode(void* node, size_t bytes) noexcept;

// The calling thread's free blocks for `bytes`, and the blocks of that size
// in the depot (for tests).
size_t CountThreadBlocks(size_t bytes) noexcept;
size_t CountDepotBlocks(size_t bytes) noexcept;

} // namespace MXMLNodePool
