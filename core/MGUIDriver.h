#pragma once
// The one GUI lock, and what drives the main thread's work where the process
// has no main loop that runs ours (a plug-in inside a Linux host): the
// window system that owns the display installs a pump (its events, the main
// loop's due timers, the deferred events, the pending paints) with the
// connection's file descriptor; without one the pump is the main loop's
// work alone. The format adapters run it from the host's run loop, its idle
// calls, or our own message thread.

#include <mutex>

class MGUIDriver {
public:
    // Main-thread code never runs on two threads at once: every pump, every
    // host call into the editor, the state calls and the making and ending
    // of instances hold this lock.
    static std::recursive_mutex& GetLock() noexcept;

    using Pump = void (*)(void* context);
    static void Install(Pump pump, void* context, int fileDescriptor);
    // Only the context that installed the pump removes it.
    static void Uninstall(void* context);
    // The connection to watch; -1 without a pump.
    static int GetFileDescriptor();
    // Runs the pump once under the GUI lock; without an installed pump, one
    // turn of the main loop's work (MRunMainLoopOnce) where instances hold
    // the thread (inside a host), else nothing.
    static void RunPump();

    // Our message thread: every 25 ms it runs the pump, playing the main
    // thread, while at least one holder holds it; the last release ends and
    // joins it. It leaves the pump to the host while the host drives it:
    // while the host calls an editor's idle (HostIdled within the last
    // 100 ms) and while a host run loop is registered.
    static constexpr const char* kThreadName = "MMessageThread";
    static void AcquireThread();
    static void ReleaseThread();
    static void HostIdled();
    static bool IsThreadRunning();
    // Whether the calling thread is our message thread. Its pump holds the
    // GUI lock that every host call into the editor waits for: no modal
    // window may run there.
    static bool IsMessageThread() noexcept;
    // How often the pump ran (any driver).
    static long GetPumpCount();

    // A plug-in library inside a host turns this on at its entry: each
    // instance then holds the thread from its making to its end, so the
    // deferred work runs with no editor open. A process that runs the main
    // loop itself (a test, a tool) leaves it off.
    static void SetInstancesHoldThread(bool hold);
    // For an instance being made: takes a hold on the thread when instances
    // hold it, and answers whether it did; the instance gives a taken hold
    // back with ReleaseThread.
    static bool AcquireThreadForInstance();

    // A host run loop whose timer runs the pump on the host's UI thread:
    // from its registration to its removal our thread leaves the pump to it.
    static void AddHostRunLoop();
    static void RemoveHostRunLoop();
};
