#include "platform/system/System.h"

#include <sched.h>

void OSSpinLockWaitAndLock(volatile OSSpinLock* lock)
{
    constexpr int spinsBeforeYield = 64;
    for (;;) {
        for (int spin = 0; spin < spinsBeforeYield; ++spin) {
            // Read before writing: a shared cache line stays shared while the holder works.
            if (__atomic_load_n(lock, __ATOMIC_RELAXED) == 0 && OSSpinLockTry(lock))
                return;
            OSSpinPause();
        }
        sched_yield();
    }
}
