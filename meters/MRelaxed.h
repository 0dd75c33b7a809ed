#pragma once
// A value that one thread writes and another reads without a lock: the
// meters' switches and the levels the bar refresh reads while the audio
// thread measures. Relaxed order is enough: each read stands alone.

#include <atomic>

template <class T>
class MRelaxed {
public:
    MRelaxed(T value = T()) noexcept : fValue(value) {}
    MRelaxed(const MRelaxed&) = delete;
    MRelaxed& operator=(const MRelaxed&) = delete;

    T Get() const noexcept { return fValue.load(std::memory_order_relaxed); }
    void Set(T value) noexcept { fValue.store(value, std::memory_order_relaxed); }
    operator T() const noexcept { return Get(); }
    MRelaxed& operator=(T value) noexcept
    {
        Set(value);
        return *this;
    }

private:
    std::atomic<T> fValue;
};
