#pragma once
// A host that ends its process with exit() while a plug-in's instance is
// still open, for the host tests of the built libraries: a quit without
// closing the effect, Xlib's default handler when the X server goes away.
// What goes on meanwhile is the case's: the editor open, closed or never
// opened, the host's audio thread still in process, exit called on another
// thread than the one that made the instance. The process must end with the
// status the host asked for.

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/OwnHome.h"

namespace host_exit {

// The status the host asks for.
inline constexpr int kStatus = 3;

enum class Editor { kNever, kOpen, kClosed };

struct Case {
    const char* what;
    Editor editor;
    // The host's audio thread goes on playing blocks while exit runs.
    bool audioRunning;
    // A thread of the host's calls exit while the one that made the
    // instance waits for it.
    bool fromAnotherThread;
    // The host's own exit handler, set before the instance was made, takes
    // a while: it runs after the library's, while the audio thread plays on.
    bool hostHandlerLingers;
};

inline constexpr Case kCases[] = {
    {"editor never opened, audio running", Editor::kNever, true, false, false},
    {"editor open", Editor::kOpen, false, false, false},
    {"editor opened and closed", Editor::kClosed, false, false, false},
    {"editor open, audio running, exit on another thread", Editor::kOpen, true, true, false},
    {"editor closed, audio running, exit on another thread", Editor::kClosed, true, true, false},
    {"editor never opened, audio running, the host's handler lingers", Editor::kNever, true, false, true},
    {"editor open, audio running, the host's handler lingers", Editor::kOpen, true, false, true},
};

// What the host sets up before it makes the instance.
inline void BeforeTheInstance(const Case& c)
{
    if (c.hostHandlerLingers)
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
}

// The temporary folder of the processes the test starts while it lives
// (TMPDIR), removed with what they left: a host that exits leaves its
// temporary home behind.
class ChildrenTemporaryFolder {
public:
    ChildrenTemporaryFolder() : fRoot(Make()), fTemporary("TMPDIR", fRoot.empty() ? std::getenv("TMPDIR") : fRoot.c_str()) {}
    ~ChildrenTemporaryFolder()
    {
        std::error_code ignored;
        if (!fRoot.empty())
            std::filesystem::remove_all(fRoot, ignored);
    }
    ChildrenTemporaryFolder(const ChildrenTemporaryFolder&) = delete;
    ChildrenTemporaryFolder& operator=(const ChildrenTemporaryFolder&) = delete;

private:
    static std::string Make() { return own_home::MakeTemporaryFolder("kestrune-exit"); }

    std::string fRoot;
    ScopedEnvironment fTemporary;
};

// Ends the process as the case says; playBlock plays one block of the
// instance as the host's audio thread does (no test assertions in it: it
// may run while the program's own statics go).
[[noreturn]] inline void Exit(const Case& c, std::function<void()> playBlock)
{
    // A process that hangs on its way out ends by a signal, which the test
    // reports like a crash.
    alarm(60);
    if (c.audioRunning) {
        // Outlives the thread, which plays on while the process ends.
        static std::atomic<int> played{0};
        std::thread([playBlock] {
            for (;;) {
                playBlock();
                played.fetch_add(1);
            }
        }).detach();
        while (played.load() < 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (c.fromAnotherThread)
        std::thread([] { std::exit(kStatus); }).join();
    std::exit(kStatus);
}

// Plays every case in a process of its own, the program run again with the
// test alone (a fork would share the display connections already open):
// endTheProcess(c) plays the host up to its exit. The editor's cases need a
// display.
template <class EndTheProcess>
void ExpectEveryCaseToEndWithTheHostsStatus(bool hasDisplay, EndTheProcess endTheProcess)
{
    ChildrenTemporaryFolder childrenHomes;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.editor != Editor::kNever && !hasDisplay)
            continue;
        EXPECT_EXIT(endTheProcess(c), testing::ExitedWithCode(kStatus), "");
    }
}

}  // namespace host_exit
