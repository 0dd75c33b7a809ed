#pragma once
// Waiting in a test for what another thread does: a missed deadline fails
// the caller's expectation, it never hangs the test.

#include <chrono>
#include <thread>

namespace test_support {

// Looks at the condition every 2 ms until it holds or the time is up;
// answers its last value.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(2))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

}  // namespace test_support
