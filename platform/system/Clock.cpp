/*
 * Reads the wall clock as seconds since 2001 and a steady clock for measuring durations.
 */
#include "platform/system/System.h"

#include <chrono>

CFAbsoluteTime CFAbsoluteTimeGetCurrent()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // The system clock counts from 1970; subtracting the seconds between 1970 and 2001 moves the
    // count onto the 2001 start.
    return std::chrono::duration<double>(sinceEpoch).count() - kCFAbsoluteTimeIntervalSince1970;
}

CFTimeInterval MonotonicTimeGetCurrent()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceStart).count();
}
