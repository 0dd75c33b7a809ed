#include "core/MGUIDriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

struct GUIDriverState {
    std::mutex guard; // the fields below
    MGUIDriver::Pump pump = nullptr;
    void* context = nullptr;
    int fileDescriptor = -1;
    int threadUsers = 0;
    bool stop = false;
    std::condition_variable wake;
    std::thread thread;
};

GUIDriverState& DriverState()
{
    static GUIDriverState state;
    return state;
}

std::atomic<long> gGUIPumpCount{0};
std::atomic<long long> gLastHostIdle{0};

long long NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GUIDriverThread()
{
    GUIDriverState& state = DriverState();
    std::unique_lock<std::mutex> lock(state.guard);
    while (!state.stop) {
        state.wake.wait_for(lock, std::chrono::milliseconds(25));
        if (state.stop)
            break;
        if (NowMilliseconds() - gLastHostIdle.load() < 100)
            continue;
        lock.unlock();
        // A host call holding the GUI lock may be waiting for this thread
        // to end: never wait for the lock without looking at stop again.
        std::recursive_mutex& gui = MGUIDriver::GetLock();
        bool pumped = false;
        while (!pumped) {
            if (gui.try_lock()) {
                MGUIDriver::RunPump();
                gui.unlock();
                pumped = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard<std::mutex> peek(state.guard);
                if (state.stop)
                    break;
            }
        }
        lock.lock();
    }
}

}  // namespace

std::recursive_mutex& MGUIDriver::GetLock() noexcept
{
    static std::recursive_mutex lock;
    return lock;
}

void MGUIDriver::Install(Pump pump, void* context, int fileDescriptor)
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    state.pump = pump;
    state.context = context;
    state.fileDescriptor = fileDescriptor;
}

void MGUIDriver::Uninstall(void* context)
{
    // Under the GUI lock: no pump of this context is running or starts.
    std::lock_guard<std::recursive_mutex> gui(GetLock());
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    if (state.context != context)
        return;
    state.pump = nullptr;
    state.context = nullptr;
    state.fileDescriptor = -1;
}

int MGUIDriver::GetFileDescriptor()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    return state.fileDescriptor;
}

void MGUIDriver::RunPump()
{
    std::lock_guard<std::recursive_mutex> gui(GetLock());
    Pump pump = nullptr;
    void* context = nullptr;
    {
        GUIDriverState& state = DriverState();
        std::lock_guard<std::mutex> lock(state.guard);
        pump = state.pump;
        context = state.context;
    }
    if (pump) {
        gGUIPumpCount.fetch_add(1);
        pump(context);
    }
}

void MGUIDriver::AcquireThread()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    if (state.threadUsers++ == 0) {
        state.stop = false;
        state.thread = std::thread(GUIDriverThread);
    }
}

void MGUIDriver::ReleaseThread()
{
    GUIDriverState& state = DriverState();
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(state.guard);
        if (state.threadUsers == 0 || --state.threadUsers > 0)
            return;
        state.stop = true;
        ending = std::move(state.thread);
    }
    state.wake.notify_all();
    if (ending.joinable())
        ending.join();
}

void MGUIDriver::HostIdled() { gLastHostIdle.store(NowMilliseconds()); }

bool MGUIDriver::IsThreadRunning()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    return state.threadUsers > 0;
}

long MGUIDriver::GetPumpCount() { return gGUIPumpCount.load(); }
