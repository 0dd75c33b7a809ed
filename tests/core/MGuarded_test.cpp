#include "core/MGuarded.h"

#include <gtest/gtest.h>

namespace {

// The guard is the way in: one over another lock is caught in debug builds.
TEST(GuardedValue, AGuardOverAnotherLockIsRefused)
{
    MLock lock, other;
    MGuardedT<int> guarded(lock, 7);
    {
        MLockGuard held(lock);
        EXPECT_EQ(guarded.Get(held), 7);
    }
    MLockGuard wrong(other);
    EXPECT_FALSE(wrong.Holds(lock));
    EXPECT_DEBUG_DEATH(guarded.Get(wrong), "Holds");
}

}  // namespace
