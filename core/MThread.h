#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/MEvent.h"
#include "core/MSynchronizer.h"

class MString;
class MThread;

// The record of the run event: the thread that runs.
struct MOnThreadNotifyParams : MEventParams {
    MOnThreadNotifyParams() = default;
    MOnThreadNotifyParams(MEventProcessor* deliveredBy, MThread* running) : thread(running) { processor = deliveredBy; }
    MThread* thread = nullptr;
};

// One system thread that runs one piece of work. The owner starts it (the
// thread waits), adds handlers to OnRun and releases it with Resume; the new
// thread calls the OnRun handlers, then Run, records Run's result in the
// state word, then calls Finished. The owner polls GetState. Destroying the
// object stops a thread that has not run yet and waits for one that runs.
//
// The object must not be destroyed by its own thread. A derived class with
// its own Run calls StopAndJoin in its destructor, before its part goes.
class MThread : public MObject {
public:
    enum Priority : int32_t { Idle = 0, Lowest, Low, Normal, High, Highest, Critical };
    static constexpr int32_t kPriorityCount = 7;
    // "Idle" .. "Critical", in index order.
    static const char* const kPriorityNames[kPriorityCount];
    // The priority named by the text, ignoring case; Idle for an empty text
    // or none of the names.
    static Priority PriorityFromText(const MString& text);

    // The state word while the body has not finished.
    static constexpr int32_t kNotFinished = INT32_MIN;

    MThread();
    MThread(const MThread&) = delete;
    MThread& operator=(const MThread&) = delete;
    ~MThread() override;

    // Creates the system thread, which waits for Resume. Again: nothing.
    // Throws "Could not create thread." when the system refuses.
    void Start();
    // Lets the thread run (starting it first when needed). Once the body
    // has ended, Resume runs it again on a new system thread; while the body
    // runs, Resume changes nothing.
    void Resume();
    // Asks a thread that has not run yet to end without running; a body
    // that runs is not interrupted.
    void Stop();

    // kNotFinished until the body ends; then Run's result, or 0 when the
    // body ended by an exception.
    int32_t GetState() const { return fState.load(std::memory_order_acquire); }

    virtual int32_t Run() { return 0; }
    // Called on the thread after Run.
    virtual void Finished() {}

    // Sleeps the calling thread; 0 or less returns at once.
    static void Sleep(int32_t milliseconds);
    // Gives the processor to another ready thread.
    static void Yield();

    // Stops a thread that has not run yet and waits for the system thread
    // to end (at once when there is none).
    void StopAndJoin();

    MEvent<MOnThreadNotifyParams> OnRun;

private:
    enum Phase : int32_t { kWaiting, kRunning, kEnded };

    static void* MThreadProc(void* argument);
    void RunBody();
    void SignalLocked();
    void JoinLocked();

    pthread_t fHandle{};
    bool fHasThread = false; // under fControlMutex
    MSemaphore fRunSignal;
    std::atomic<int32_t> fState{kNotFinished};
    // Under fStopLock:
    bool fStopRequest = false;
    bool fSignalled = false; // a signal waits on fRunSignal
    Phase fPhase = kWaiting;
    MLock fStopLock;
    MMutex fControlMutex; // serialises Start, Resume and destruction
};
