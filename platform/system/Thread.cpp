/*
 * Gives each thread a lazily assigned non-zero id and wraps yielding and sleeping.
 */
#include "platform/system/System.h"

#include <atomic>
#include <chrono>
#include <thread>

constinit thread_local uint32_t gCurrentThreadId = 0;

uint32_t AssignCurrentThreadId()
{
    static std::atomic<uint32_t> lastId{0};
    uint32_t id;
    // The counter starts at 0, so the first thread gets id 1; the loop skips the 0 that a wrap
    // would produce.
    do
        id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0); // after 2^32 threads the counter wraps; 0 stays "nobody"
    // Caching the id in the thread-local makes later CurrentThreadId calls skip this function.
    gCurrentThreadId = id;
    return id;
}

void YieldToAnyThread()
{
    std::this_thread::yield();
}

void SleepMilliseconds(int32_t milliseconds)
{
    // Zero and negative durations return at once without sleeping.
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
