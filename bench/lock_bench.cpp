// MLock and the other synchronizers against the standard mutexes, uncontended
// and shared by four threads.
#include "core/MSynchronizer.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <type_traits>

namespace {

template <typename Lock>
void Acquire(Lock& lock)
{
    if constexpr (std::is_base_of_v<MSynchronizer, Lock>)
        lock.Lock(MSynchronizer::kWaitForever);
    else
        lock.lock();
}

template <typename Lock>
void Release(Lock& lock)
{
    if constexpr (std::is_base_of_v<MSynchronizer, Lock>)
        lock.Unlock();
    else
        lock.unlock();
}

// One lock for all threads of a run, so the threaded runs contend.
template <typename Lock>
void BM_LockUnlock(benchmark::State& state)
{
    static Lock lock;
    for (auto _ : state) {
        Acquire(lock);
        Release(lock);
    }
}

// Locking again while holding: the case of std::recursive_mutex.
template <typename Lock>
void BM_Reenter(benchmark::State& state)
{
    Lock lock;
    Acquire(lock);
    for (auto _ : state) {
        Acquire(lock);
        Release(lock);
    }
    Release(lock);
}

} // namespace

BENCHMARK(BM_LockUnlock<MLock>)->Threads(1)->Threads(4);
BENCHMARK(BM_LockUnlock<std::mutex>)->Threads(1)->Threads(4);
BENCHMARK(BM_LockUnlock<MSpinLock>)->Threads(1)->Threads(4);
BENCHMARK(BM_LockUnlock<MMutex>)->Threads(1)->Threads(4);
BENCHMARK(BM_LockUnlock<std::recursive_mutex>)->Threads(1)->Threads(4);
BENCHMARK(BM_Reenter<MLock>);
BENCHMARK(BM_Reenter<MMutex>);
BENCHMARK(BM_Reenter<std::recursive_mutex>);
