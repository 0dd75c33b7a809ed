/*
 * Runs a function once per predicate using a three-state word: free, running, done.
 */
#include "platform/system/System.h"

#include <atomic>

namespace {

constexpr long notStarted = 0;
constexpr long running = 1;
constexpr long done = -1;

} // namespace

void dispatch_once_f(dispatch_once_t* predicate, void* context, dispatch_function_t function)
{
    std::atomic_ref<long> state(*predicate);
    for (;;) {
        long seen = state.load(std::memory_order_acquire);
        if (seen == done)
            return;
        // The exchange claims the word only from free; when it fails, seen holds the current
        // state, so a caller that lost the race falls through to the wait below.
        if (seen == notStarted && state.compare_exchange_strong(seen, running, std::memory_order_acquire)) {
            try {
                function(context);
            } catch (...) {
                // Resetting to free and waking the waiters lets one of them claim the word and
                // retry the call.
                state.store(notStarted, std::memory_order_release);
                state.notify_all();
                throw;
            }
            state.store(done, std::memory_order_release);
            state.notify_all();
            return;
        }
        // Waiters sleep until the word leaves running, then loop to see whether the call finished
        // or threw.
        if (seen == running)
            state.wait(running, std::memory_order_acquire);
    }
}
