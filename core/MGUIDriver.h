#pragma once
// The one GUI lock, and what drives the GUI where the process has no main
// loop of its own (a plug-in inside a Linux host): the window system that
// owns the display installs a pump (its events, the main loop's due timers,
// the deferred events, the pending paints) with the connection's file
// descriptor; the format adapters run it from the host's run loop, its idle
// calls, or a timer thread of ours.

#include <mutex>

class MGUIDriver {
public:
    // GUI code never runs on two threads at once: every pump and every host
    // call into the editor holds this lock.
    static std::recursive_mutex& GetLock() noexcept;

    using Pump = void (*)(void* context);
    static void Install(Pump pump, void* context, int fileDescriptor);
    // Only the context that installed the pump removes it.
    static void Uninstall(void* context);
    // The connection to watch; -1 without a pump.
    static int GetFileDescriptor();
    // Runs the pump once under the GUI lock; nothing without one.
    static void RunPump();

    // The 25 ms timer thread of ours, running while at least one editor
    // holds it; the last release ends and joins it. While the host calls the
    // editor's idle (HostIdled within the last 100 ms) the thread leaves the
    // pump to the host.
    static void AcquireThread();
    static void ReleaseThread();
    static void HostIdled();
    static bool IsThreadRunning();
    // How often the pump ran (any driver).
    static long GetPumpCount();
};
