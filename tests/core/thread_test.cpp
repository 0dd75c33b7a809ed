#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "core/MException.h"
#include "core/MString.h"
#include "core/MThread.h"

namespace {

TEST(ThreadPriority, FromTextIgnoresCaseAndFallsBackToIdle)
{
    struct Case {
        const char* text;
        MThread::Priority expected;
    };
    const Case cases[] = {
        {"Idle", MThread::Idle},     {"lowest", MThread::Lowest}, {"LOW", MThread::Low},
        {"Normal", MThread::Normal}, {"hIgH", MThread::High},     {"Highest", MThread::Highest},
        {"critical", MThread::Critical},
        {"", MThread::Idle},         {"Higher", MThread::Idle},   {"High ", MThread::Idle},
        {"Lo", MThread::Idle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MThread::PriorityFromText(c.text), c.expected) << '"' << c.text << '"';
    for (int32_t i = 0; i < MThread::kPriorityCount; ++i)
        EXPECT_EQ(MThread::PriorityFromText(MThread::kPriorityNames[i]), i);
}

// Starts a thread in a process that may not make threads; exits 0 when the
// start reported "Could not create thread.".
void StartWithoutThreads()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_NPROC, &none);
    if (getuid() == 0 && setuid(65534) != 0)
        _exit(3); // cannot leave root, whom the limit does not bind
    MThread thread;
    try {
        thread.Start();
    } catch (const MException& exception) {
        _exit(exception.GetMessage() == "Could not create thread." ? 0 : 2);
    }
    _exit(1);
}

// A refused system thread is an error the owner hears of, not a thread that
// never comes.
TEST(ThreadStartDeathTest, RefusedThreadThrows)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartWithoutThreads(), ::testing::ExitedWithCode(0), "");
}

} // namespace
