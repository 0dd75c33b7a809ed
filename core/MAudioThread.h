#pragma once

#include <cstdint>

// Marks the calling thread as the host's audio thread for a scope (a block,
// a host's parameter change): code that can run on either side asks
// MIsAudioThread and takes its lock-free road there, such as event posts,
// which then go through a fixed queue instead of the global event lock.
// Scopes nest.
class MAudioThreadScope {
public:
    MAudioThreadScope() noexcept;
    ~MAudioThreadScope();
    MAudioThreadScope(const MAudioThreadScope&) = delete;
    MAudioThreadScope& operator=(const MAudioThreadScope&) = delete;
};

namespace MAudioThreadDetail {
// The scopes open on this thread. Constant-initialised, so a read is one
// load from the thread's block: every event post asks.
extern constinit thread_local int32_t tDepth;
}  // namespace MAudioThreadDetail

// Whether the calling thread is inside an MAudioThreadScope.
inline bool MIsAudioThread() noexcept
{
    return MAudioThreadDetail::tDepth > 0;
}
