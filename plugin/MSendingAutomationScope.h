#pragma once
// The plug-in object's sending-automation count, raised for a scope. While
// it is above 0 the plug-in sends no automation of its own and the adapters
// do not apply a host's echo of what they send. It is raised on the thread
// that sends and read on every thread (the audio thread included), so it is
// an atomic, and a scope lowers it again on every way out, exceptions
// included.

#include <atomic>
#include <cstdint>

class MSendingAutomationScope {
public:
    explicit MSendingAutomationScope(std::atomic<int32_t>& count) noexcept : fCount(count)
    {
        fCount.fetch_add(1, std::memory_order_acq_rel);
    }
    // Never below 0, even when someone else lowered the count meanwhile.
    ~MSendingAutomationScope()
    {
        int32_t count = fCount.load(std::memory_order_acquire);
        while (count > 0 && !fCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
        }
    }
    MSendingAutomationScope(const MSendingAutomationScope&) = delete;
    MSendingAutomationScope& operator=(const MSendingAutomationScope&) = delete;

private:
    std::atomic<int32_t>& fCount;
};
