#include "graphics/MFont.h"

#include <atomic>

uint64_t MFont::NewIdentity() noexcept
{
    // Fonts are made on any thread; 2^63 identities do not run out.
    static std::atomic<uint64_t> next{2};
    return next.fetch_add(2, std::memory_order_relaxed);
}
