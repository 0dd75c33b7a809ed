#pragma once
// The host's life that shows the editor once and unloads the library, run
// in a process of its own at each painting level a user can choose:
// software, and OpenGL in both its levels (the user's "GPU.xml" as the
// settings window writes it). Afterwards nothing of the library's is left,
// the threads EGL's driver paints with included.

#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/MGUIDriver.h"
#include "tests/formats/X11TestHost.h"

struct UnloadLevel {
    const char* what;
    int gpu; // "GPU.xml"'s Enable
};

inline void PrintTo(const UnloadLevel& level, std::ostream* out) { *out << level.what; }

inline constexpr UnloadLevel kUnloadLevels[] = {{"software", 0}, {"OpenGL", 1}, {"basic OpenGL", 2}};

// The exit code of a run whose editor, asked to paint through OpenGL, saw
// no thread of a graphics driver's: EGL made no context on this display, or
// its driver keeps no threads, and the run shows nothing of them.
inline constexpr int kUnloadSawNoDriverThreads = 77;

// The user's "GPU.xml" at the level, in the data folder of the process's
// home, before the library loads.
inline void WriteUnloadGPUSettings(int gpu)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path folder =
        (data && data[0] == '/' ? std::filesystem::path(data) : std::filesystem::path(home ? home : "/") / ".local/share") /
        "Vantrel";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "GPU.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GPU Enable=\"" << gpu
                                      << "\" EnablePluginKeyboardInput=\"1\"/>\n";
}

// With the editor open at an OpenGL level: whether threads beyond the host's
// and our message thread paint it (a driver's, such as llvmpipe's).
inline bool DriverThreadsPaint(int gpu, long threadsBefore)
{
    return gpu == 0 ||
           X11TestHost::CountThreads() - X11TestHost::CountThreadsNamed(MGUIDriver::kThreadName) > threadsBefore;
}

// Mesa's driver (dri/*_dri.so), which EGL loads for the editor, keeps
// blocks it makes once per process in its own globals; EGL unloads it when
// its display ends, and the leak checker then finds those blocks held by
// nothing. This host keeps the driver mapped, as a host that loaded it
// itself would: what the run checks is that the driver's threads end.
inline void KeepGraphicsDriversMapped()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string::npos)
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// In the run's process, once the editor shows: the exit code that says the
// driver's threads cannot be seen here, or 0 to go on.
inline int CheckDriverThreadsPaint(int gpu, long threadsBefore)
{
    KeepGraphicsDriversMapped();
    if (DriverThreadsPaint(gpu, threadsBefore))
        return 0;
    std::fprintf(stderr, "no thread of a graphics driver\n");
    return kUnloadSawNoDriverThreads;
}

inline int& UnloadStatus()
{
    static int status = 0;
    return status;
}

// show (the host's life at a level; its exit code, 0 when nothing is left)
// in a fresh process: the library must not be loaded before.
inline void ExpectTheUnloadLeavesNothing(X11TestHost& display, int (*show)(X11TestHost&, int gpu), int gpu)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        std::exit(show(display, gpu)),
        [](int status) {
            UnloadStatus() = status;
            return WIFEXITED(status) &&
                   (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kUnloadSawNoDriverThreads);
        },
        "unloaded cleanly|no thread of a graphics driver");
    if (WIFEXITED(UnloadStatus()) && WEXITSTATUS(UnloadStatus()) == kUnloadSawNoDriverThreads)
        GTEST_SKIP() << "the editor asked for OpenGL showed no thread of a graphics driver here";
}
