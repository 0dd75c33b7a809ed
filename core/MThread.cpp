#include "core/MThread.h"

#include "core/MException.h"
#include "core/MNameHashTable.h"
#include "core/MString.h"
#include "platform/system/System.h"

const char* const MThread::kPriorityNames[kPriorityCount] = {
    "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
};

MThread::Priority MThread::PriorityFromText(const MString& text)
{
    static MNameHashTableT<kPriorityCount> table(kPriorityNames);
    return static_cast<Priority>(EnumFromName(table, text, Idle));
}

MThread::MThread() : fRunSignal(0x7fffffff, 0) {}

MThread::~MThread()
{
    StopAndJoin();
}

void MThread::Start()
{
    MLockGuard guard(fControlMutex, MSynchronizer::kWaitForever);
    if (fHasThread)
        return;
    {
        MLockGuard stopGuard(fStopLock, MSynchronizer::kWaitForever);
        fPhase = kWaiting;
    }
    if (pthread_create(&fHandle, nullptr, &MThreadProc, this) != 0)
        MThrow("Could not create thread.");
    fHasThread = true;
}

void MThread::Resume()
{
    MLockGuard guard(fControlMutex, MSynchronizer::kWaitForever);
    {
        MLockGuard stopGuard(fStopLock, MSynchronizer::kWaitForever);
        fStopRequest = false;
        if (fHasThread && fPhase == kRunning)
            return;
        if (fHasThread && fPhase == kWaiting) {
            // The state is reset in the same hold that signals: a thread that
            // already took a signal cannot end its body in between and have
            // its result overwritten.
            fState.store(kNotFinished, std::memory_order_release);
            SignalLocked();
            return;
        }
        fState.store(kNotFinished, std::memory_order_release);
    }
    // The body ran (or the thread was stopped): no thread is left to wake.
    if (fHasThread)
        JoinLocked();
    Start();
    MLockGuard stopGuard(fStopLock, MSynchronizer::kWaitForever);
    SignalLocked();
}

void MThread::Stop()
{
    MLockGuard stopGuard(fStopLock, MSynchronizer::kWaitForever);
    fStopRequest = true;
    SignalLocked();
}

void MThread::StopAndJoin()
{
    MLockGuard guard(fControlMutex, MSynchronizer::kWaitForever);
    if (!fHasThread)
        return;
    Stop();
    JoinLocked();
}

void MThread::SignalLocked()
{
    // One signal at most waits: repeated Stop or Resume calls before the
    // thread wakes would otherwise wake a later thread at once.
    if (!fSignalled) {
        fSignalled = true;
        fRunSignal.Unlock();
    }
}

void MThread::JoinLocked()
{
    pthread_join(fHandle, nullptr);
    fHasThread = false;
}

void MThread::Sleep(int32_t milliseconds)
{
    SleepMilliseconds(milliseconds);
}

void MThread::Yield()
{
    YieldToAnyThread();
}

void* MThread::MThreadProc(void* argument)
{
    static_cast<MThread*>(argument)->RunBody();
    return nullptr;
}

void MThread::RunBody()
{
    fRunSignal.Lock(MSynchronizer::kWaitForever);
    {
        MLockGuard stopGuard(fStopLock, MSynchronizer::kWaitForever);
        fSignalled = false;
        if (fStopRequest) {
            fPhase = kEnded;
            return;
        }
        fPhase = kRunning;
    }
    bool stored = false;
    MEntryPoint("MThreadProc", [this, &stored] {
        try {
            OnRun.Fire(MOnThreadNotifyParams(nullptr, this));
            fState.store(Run(), std::memory_order_release);
            stored = true;
        } catch (const MException&) {
        }
        Finished();
    });
    // The owner polls the state word: it must see the end in every case.
    MLockGuard stopGuard(fStopLock, MSynchronizer::kWaitForever);
    if (!stored)
        fState.store(0, std::memory_order_release);
    fPhase = kEnded;
}
