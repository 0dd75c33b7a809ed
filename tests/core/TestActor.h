#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// A thread that runs the calls given to it one after another, so a test can
// take a lock on one thread and release it there later.
class TestActor {
public:
    TestActor()
        : fThread([this] { Loop(); })
    {
    }

    ~TestActor()
    {
        Post({});
        fThread.join();
    }

    // Starts the call on the actor's thread; the future gives its result.
    template <typename Call>
    auto Start(Call call) -> std::future<decltype(call())>
    {
        auto task = std::make_shared<std::packaged_task<decltype(call())()>>(std::move(call));
        auto result = task->get_future();
        Post([task] { (*task)(); });
        return result;
    }

    // Runs the call on the actor's thread and waits for its result.
    template <typename Call>
    auto Do(Call call) -> decltype(call())
    {
        return Start(std::move(call)).get();
    }

private:
    void Post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fWork.push_back(std::move(work));
        }
        fAvailable.notify_one();
    }

    void Loop()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(fMutex);
                fAvailable.wait(lock, [this] { return !fWork.empty(); });
                work = std::move(fWork.front());
                fWork.pop_front();
            }
            if (!work)
                return;
            work();
        }
    }

    std::mutex fMutex;
    std::condition_variable fAvailable;
    std::deque<std::function<void()>> fWork;
    std::thread fThread;
};

// Polls until the condition holds; false after five seconds (a failed test,
// never a hang).
template <typename Condition>
bool EventuallyTrue(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// True when the future has not finished after a short pause: a call that
// should be blocked.
template <typename Result>
bool StillWaiting(std::future<Result>& future)
{
    return future.wait_for(std::chrono::milliseconds(2)) == std::future_status::timeout;
}
