/*
 * Tests MThread's lifecycle from the owner's side: Start makes the system thread and parks it,
 * Resume runs the OnRun handlers, then Run, then Finished on that thread, and GetState reports
 * kNotFinished until the body ends and then the value Run returned. Worker and RunHandler record
 * what ran, where and how often, and can be told to throw at a chosen step. Exceptions that escape
 * a body reach the debug report hook, which ThreadTest points at CountReport for each test and
 * restores afterwards, so gReports counts them. Each test ends with StopAndJoin or destruction so
 * no body outlives the objects it writes to.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "core/MString.h"
#include "core/MThread.h"

namespace {

// Atomic because the hook may be called on a worker's system thread while the test thread reads
// the count.
std::atomic<int> gReports{0};

void CountReport(const MString& text)
{
    // Empty reports are not counted, so only a report carrying text moves gReports.
    if (text.GetLength() > 0)
        gReports.fetch_add(1);
}

// Waits (a few seconds at most) until the body has ended.
int32_t WaitForEnd(const MThread& thread)
{
    // Returns the state even when the bound runs out with the body still going, so a hung body
    // fails the caller's EXPECT instead of hanging the test.
    for (int i = 0; i < 20000 && thread.GetState() == MThread::kNotFinished; ++i)
        MThread::Sleep(1);
    return thread.GetState();
}

// A thread whose body and completion are observable and can be made to fail.
enum class Failure { None, MExceptionInHandler, MExceptionInRun, OtherInHandler, OtherInRun, MExceptionInFinished };

// Counts its Run and Finished calls atomically, since they happen on the worker's thread while the
// test thread reads them.
class Worker : public MThread {
public:
    explicit Worker(int32_t result = 7) : result(result) {}
    // Joining here, before the MThread base is destroyed, keeps the overrides and the counters
    // alive for as long as the body may use them.
    ~Worker() override { StopAndJoin(); }

    int32_t Run() override
    {
        runs.fetch_add(1);
        // The throw comes after runs is counted, so the failing Run cases still expect one run.
        if (failure == Failure::MExceptionInRun)
            throw MException("", "Failed.", 0);
        if (failure == Failure::OtherInRun)
            throw std::runtime_error("bad");
        return result;
    }
    void Finished() override
    {
        finished.fetch_add(1);
        if (failure == Failure::MExceptionInFinished)
            throw MException("", "Failed.", 0);
    }

    int32_t result;
    Failure failure = Failure::None;
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
};

// Records the params it receives and whether it ran away from owner, which is taken at
// construction on the test thread.
struct RunHandler : MEventTarget {
    void OnRun(MOnThreadNotifyParams* params)
    {
        calls.fetch_add(1);
        processor = params->processor;
        thread = params->thread;
        onOwnThread = std::this_thread::get_id() != owner;
        if (failure == Failure::MExceptionInHandler)
            throw MException("", "Failed.", 0);
        if (failure == Failure::OtherInHandler)
            throw std::runtime_error("bad");
    }
    std::atomic<int> calls{0};
    // Starts non-null so a later nullptr proves the handler overwrote it.
    MEventProcessor* processor = reinterpret_cast<MEventProcessor*>(1);
    MThread* thread = nullptr;
    bool onOwnThread = false;
    std::thread::id owner = std::this_thread::get_id();
    Failure failure = Failure::None;
};

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gReports = 0;
        previousHook = SetDebugReportHook(&CountReport);
    }
    void TearDown() override { SetDebugReportHook(previousHook); }
    MDebugReportHook previousHook = nullptr;
};

TEST_F(ThreadTest, RunsHandlersThenRunThenFinishedOnItsOwnThread)
{
    RunHandler handler;
    Worker worker(7);
    worker.Start();
    // Added after Start yet still called once, so a parked thread picks up handlers added before
    // Resume.
    worker.OnRun.AddHandler(&handler, &RunHandler::OnRun);
    EXPECT_EQ(worker.GetState(), MThread::kNotFinished);
    worker.Resume();
    EXPECT_EQ(WaitForEnd(worker), 7);
    worker.StopAndJoin(); // Finished has run when it returns
    EXPECT_EQ(worker.finished.load(), 1);
    EXPECT_EQ(handler.calls.load(), 1);
    EXPECT_EQ(handler.processor, nullptr);
    EXPECT_TRUE(handler.onOwnThread);
}

TEST_F(ThreadTest, BaseRunLeavesZero)
{
    MThread thread;
    thread.Resume(); // starts the system thread itself
    EXPECT_EQ(WaitForEnd(thread), 0);
}

TEST_F(ThreadTest, DestroyingAThreadThatNeverRanCallsNothing)
{
    RunHandler handler;
    {
        Worker never; // never started: no system thread to join
    }
    {
        Worker waiting;
        waiting.Start();
        waiting.Start(); // once only
        waiting.OnRun.AddHandler(&handler, &RunHandler::OnRun);
    }
    {
        Worker stopped;
        stopped.OnRun.AddHandler(&handler, &RunHandler::OnRun);
        stopped.Start();
        // Stop before any Resume leaves the body unrun, and destruction then joins without calling
        // anything.
        stopped.Stop();
        EXPECT_EQ(stopped.runs.load(), 0);
    }
    EXPECT_EQ(handler.calls.load(), 0);
}

// However the body ends, the owner sees the end in the state word.
TEST_F(ThreadTest, BodiesEndingByExceptionStillEnd)
{
    struct Case {
        const char* name;
        Failure failure;
        int32_t state;
        int runs;
        int finished;
        int reports;
    };
    // Per the table, an MException in a handler skips Run but Finished still runs; any other
    // exception skips Finished and yields one report; an MException in Finished keeps Run's 7 as
    // the state.
    const Case cases[] = {
        {"MException in a handler", Failure::MExceptionInHandler, 0, 0, 1, 0},
        {"MException in Run", Failure::MExceptionInRun, 0, 1, 1, 0},
        {"other exception in a handler", Failure::OtherInHandler, 0, 0, 0, 1},
        {"other exception in Run", Failure::OtherInRun, 0, 1, 0, 1},
        {"MException in Finished", Failure::MExceptionInFinished, 7, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReports = 0;
        RunHandler handler;
        handler.failure = c.failure;
        auto worker = std::make_unique<Worker>(7);
        worker->failure = c.failure;
        worker->OnRun.AddHandler(&handler, &RunHandler::OnRun);
        worker->Resume();
        EXPECT_EQ(WaitForEnd(*worker), c.state);
        const int runsSeen = worker->runs.load();
        Worker* raw = worker.get();
        raw->StopAndJoin();
        EXPECT_EQ(runsSeen, c.runs);
        EXPECT_EQ(raw->finished.load(), c.finished);
        EXPECT_EQ(gReports.load(), c.reports);
    }
}

TEST_F(ThreadTest, ResumeAfterTheEndRunsTheBodyAgain)
{
    RunHandler handler;
    Worker worker(3);
    worker.OnRun.AddHandler(&handler, &RunHandler::OnRun);
    worker.Resume();
    EXPECT_EQ(WaitForEnd(worker), 3);
    // Changed between the two runs; the second Resume's body returns 4.
    worker.result = 4;
    worker.Resume();
    EXPECT_EQ(WaitForEnd(worker), 4);
    worker.StopAndJoin();
    // Each Resume after the end runs handlers, Run and Finished once more, giving two of each.
    EXPECT_EQ(handler.calls.load(), 2);
    EXPECT_EQ(worker.finished.load(), 2);
}

TEST_F(ThreadTest, ResumeAfterStopRuns)
{
    Worker worker(5);
    worker.Start();
    worker.Stop();
    // A second Stop is accepted and changes nothing; the later Resume still runs the body exactly
    // once.
    worker.Stop();
    worker.Resume();
    EXPECT_EQ(WaitForEnd(worker), 5);
    worker.StopAndJoin();
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST_F(ThreadTest, DestructionWaitsForARunningBody)
{
    std::atomic<bool> inside{false};
    std::atomic<bool> go{false};
    struct Blocking : MEventTarget {
        std::atomic<bool>* inside;
        std::atomic<bool>* go;
        void OnRun(MOnThreadNotifyParams*)
        {
            inside->store(true);
            while (!go->load())
                MThread::Yield();
        }
    } blocking;
    blocking.inside = &inside;
    blocking.go = &go;
    auto worker = std::make_unique<Worker>(1);
    worker->OnRun.AddHandler(&blocking, &Blocking::OnRun);
    worker->Resume();
    while (!inside.load())
        MThread::Yield();
    worker->Stop(); // does not interrupt a running body
    std::atomic<int>* finished = &worker->finished;
    go.store(true);
    Worker* raw = worker.get();
    raw->StopAndJoin();
    EXPECT_EQ(finished->load(), 1);
    // State 1 is this Worker's result, so Run completed despite the earlier Stop.
    EXPECT_EQ(raw->GetState(), 1);
}

// Many threads started, resumed, stopped and destroyed at once, each
// counting into one total.
TEST_F(ThreadTest, ManyThreadsAtOnce)
{
    constexpr int kThreads = 24;
    std::atomic<int> total{0};
    struct Adder : MEventTarget {
        std::atomic<int>* total;
        void OnRun(MOnThreadNotifyParams*) { total->fetch_add(1); }
    } adder;
    adder.total = &total;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kThreads; ++i) {
        workers.push_back(std::make_unique<Worker>(i));
        workers.back()->OnRun.AddHandler(&adder, &Adder::OnRun);
        // Of the 24 workers, indices 2, 5, ..., 23 (8 of them) are only started, so 16 run and
        // expected ends at 16.
        if (i % 3 == 2)
            workers.back()->Start(); // stopped before running, by destruction
        else
            workers.back()->Resume();
    }
    int expected = 0;
    for (int i = 0; i < kThreads; ++i) {
        if (i % 3 != 2) {
            EXPECT_EQ(WaitForEnd(*workers[i]), i);
            ++expected;
        }
    }
    // Destroying the workers joins every system thread, the 8 never resumed included, before total
    // is read.
    workers.clear();
    EXPECT_EQ(total.load(), expected);
}

} // namespace
