#include "core/MGUIDriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include <pthread.h>

#include "core/MException.h"
#include "core/MTimer.h"

namespace {

struct GUIDriverState {
    std::mutex guard; // the fields below
    MGUIDriver::Pump pump = nullptr;
    void* context = nullptr;
    int fileDescriptor = -1;
    int threadUsers = 0;
    int hostRunLoops = 0;
    bool instancesHoldThread = false;
    unsigned long generation = 0; // moves on when a thread is to end
    std::condition_variable wake;
    std::thread thread;

    // With the guard held: the running thread's end is due; the caller
    // joins what this answers (FinishEnding) once the guard is let go.
    std::thread TakeEndingThread()
    {
        ++generation;
        return std::move(thread);
    }

    void FinishEnding(std::thread& ending)
    {
        wake.notify_all();
        // A release from a pump of the thread itself lets it end on its own.
        if (!ending.joinable())
            return;
        if (ending.get_id() == std::this_thread::get_id())
            ending.detach();
        else
            ending.join();
    }

    // Ends a thread that still runs, holders or not.
    void EndThread()
    {
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(guard);
            threadUsers = 0;
            ending = TakeEndingThread();
        }
        FinishEnding(ending);
    }

    ~GUIDriverState() { EndThread(); }
};

GUIDriverState& DriverState()
{
    static GUIDriverState state;
    return state;
}

// A host that ends the process (or closes the library) with instances
// alive: the thread ends before the module's own exit handler, registered
// before the first thread starts, deletes the module its pump reaches.
void EndThreadAtExit()
{
    DriverState().EndThread();
}

std::atomic<long> gGUIPumpCount{0};
thread_local bool tIsMessageThread = false;
std::atomic<long long> gLastHostIdle{0};

long long NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each thread runs until the generation moves past its own: a thread that
// is ending never sees a later acquire's start as its own.
void GUIDriverThread(unsigned long generation)
{
    tIsMessageThread = true;
    GUIDriverState& state = DriverState();
    std::unique_lock<std::mutex> lock(state.guard);
    while (state.generation == generation) {
        state.wake.wait_for(lock, std::chrono::milliseconds(25));
        if (state.generation != generation)
            break;
        if (state.hostRunLoops > 0 || NowMilliseconds() - gLastHostIdle.load() < 100)
            continue;
        lock.unlock();
        // A host call holding the GUI lock may be waiting for this thread
        // to end: never wait for the lock without looking at the end again.
        std::recursive_mutex& gui = MGUIDriver::GetLock();
        bool pumped = false;
        while (!pumped) {
            if (gui.try_lock()) {
                // An exception ending this thread would end the host.
                MEntryPoint("MGUIDriver::RunPump", [] { MGUIDriver::RunPump(); });
                gui.unlock();
                pumped = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard<std::mutex> peek(state.guard);
                if (state.generation != generation)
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
    bool playsMainThread = false;
    {
        GUIDriverState& state = DriverState();
        std::lock_guard<std::mutex> lock(state.guard);
        pump = state.pump;
        context = state.context;
        playsMainThread = state.instancesHoldThread;
    }
    gGUIPumpCount.fetch_add(1);
    if (pump)
        pump(context);
    else if (playsMainThread)
        // Only inside a host: a program that makes instances itself plays
        // its own main thread, and main-thread work must not run on two.
        MRunMainLoopOnce();
}

void MGUIDriver::AcquireThread()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    static const bool registered = (std::atexit(&EndThreadAtExit), true);
    (void)registered;
    if (state.threadUsers++ == 0) {
        state.thread = std::thread(GUIDriverThread, state.generation);
        // The name a host's thread list shows, from the start.
        pthread_setname_np(state.thread.native_handle(), kThreadName);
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
        ending = state.TakeEndingThread();
    }
    state.FinishEnding(ending);
}

void MGUIDriver::HostIdled() { gLastHostIdle.store(NowMilliseconds()); }

bool MGUIDriver::IsThreadRunning()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    return state.threadUsers > 0;
}

bool MGUIDriver::IsMessageThread() noexcept { return tIsMessageThread; }

long MGUIDriver::GetPumpCount() { return gGUIPumpCount.load(); }

void MGUIDriver::SetInstancesHoldThread(bool hold)
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    state.instancesHoldThread = hold;
}

bool MGUIDriver::AcquireThreadForInstance()
{
    {
        GUIDriverState& state = DriverState();
        std::lock_guard<std::mutex> lock(state.guard);
        if (!state.instancesHoldThread)
            return false;
    }
    AcquireThread();
    return true;
}

void MGUIDriver::AddHostRunLoop()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    ++state.hostRunLoops;
}

void MGUIDriver::RemoveHostRunLoop()
{
    GUIDriverState& state = DriverState();
    std::lock_guard<std::mutex> lock(state.guard);
    if (state.hostRunLoops > 0)
        --state.hostRunLoops;
}
