// Posting calls and processing them: our event and processor against the
// usual hand-made queue, a std::mutex around a std::deque of records and a
// vector of std::function handlers. Arguments: calls posted before each
// processing pass.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "bench/SecondThread.h"
#include "core/MEvent.h"

namespace {

// Each handler call adds the params' sender, read as an integer, to total. The benchmarks pass
// total to DoNotOptimize after their loops, so the handler's work cannot be dropped.
struct Counter : MEventTarget {
    void On(MOnNotifyParams* params) { total += reinterpret_cast<uintptr_t>(params->sender); }
    uintptr_t total = 0;
};

// The reference: what code without the framework would write.
class MutexDequeQueue {
public:
    void AddHandler(std::function<void(MOnNotifyParams*)> handler)
    {
        std::lock_guard<std::mutex> lock(mutex);
        handlers.push_back(std::move(handler));
    }
    void Post(const MOnNotifyParams& params)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(params);
    }
    void ProcessEvents()
    {
        // The lock is taken once per record and once per handler lookup. It is never held around a
        // handler call, because std::mutex is not recursive and a handler that called Post or
        // AddHandler would otherwise lock itself out.
        for (;;) {
            MOnNotifyParams params;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queue.empty())
                    return;
                params = queue.front();
                queue.pop_front();
            }
            // The handler count is read again under the lock on each pass, so a handler added
            // during processing is still reached. Copying the std::function out is part of the
            // cost being measured.
            for (size_t i = 0;; ++i) {
                std::function<void(MOnNotifyParams*)> handler;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (i >= handlers.size())
                        break;
                    handler = handlers[i];
                }
                handler(&params);
            }
        }
    }

private:
    std::mutex mutex;
    std::deque<MOnNotifyParams> queue;
    std::vector<std::function<void(MOnNotifyParams*)>> handlers;
};

void BM_EventPostAndProcess(benchmark::State& state)
{
    const int64_t batch = state.range(0);
    Counter counter;
    MOnNotifyEvent event;
    event.AddHandler(&counter, &Counter::On);
    MEventProcessor processor;
    // Each iteration posts batch calls and then drains them in one pass. With Arg(16) and 1,000
    // iterations, items processed are 16,000.
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            event.Post(&processor, MOnNotifyParams(nullptr, reinterpret_cast<void*>(i)));
        processor.ProcessEvents();
    }
    benchmark::DoNotOptimize(counter.total);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_EventPostAndProcess)->Arg(1)->Arg(16)->Arg(256);

void BM_MutexDequePostAndProcess(benchmark::State& state)
{
    const int64_t batch = state.range(0);
    Counter counter;
    MutexDequeQueue queue;
    // The lambda captures counter by reference, so both queues do the same handler work per call.
    queue.AddHandler([&counter](MOnNotifyParams* params) { counter.On(params); });
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            queue.Post(MOnNotifyParams(nullptr, reinterpret_cast<void*>(i)));
        queue.ProcessEvents();
    }
    benchmark::DoNotOptimize(counter.total);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MutexDequePostAndProcess)->Arg(1)->Arg(16)->Arg(256);

// Both again with a second thread in the process, as in a host.
void BM_EventPostAndProcessBesideAThread(benchmark::State& state)
{
    // The thread starts only on the first call in the process and never ends. Every benchmark that
    // runs after this one also runs beside it, which is why these come last in this file.
    KeepASecondThread();
    BM_EventPostAndProcess(state);
}
BENCHMARK(BM_EventPostAndProcessBesideAThread)->Arg(16);

void BM_MutexDequePostAndProcessBesideAThread(benchmark::State& state)
{
    KeepASecondThread();
    BM_MutexDequePostAndProcess(state);
}
BENCHMARK(BM_MutexDequePostAndProcessBesideAThread)->Arg(16);

} // namespace
