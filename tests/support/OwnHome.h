#pragma once
// A home of the process's own, which every test executable, the fuzzers
// and the tests' launcher enter first: HOME, the runtime folder, the maker's
// machine-wide folder and TMPDIR all lie in one fresh folder, and the XDG
// data, configuration, cache and state folders follow HOME. A test then
// never changes a user's files nor reads them. The home starts empty: a
// test that needs settings writes them. The folder goes when the process
// that made it ends; a child process (a death test started again, a
// plug-in or tool run in a child) inherits its parent's instead.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace own_home {

// Names the root of the home the process runs in.
inline constexpr const char* kVariable = "KESTRUNE_TEST_HOME";

// The folder temporary files go to: $TMPDIR when it names a folder, else /tmp.
inline std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder && folder[0] == '/' && std::filesystem::is_directory(folder))
        return folder;
    return "/tmp";
}

// A new folder <TemporaryFolder()>/<name>-XXXXXX; empty when none can be made.
inline std::string MakeTemporaryFolder(const std::string& name)
{
    std::string pattern = TemporaryFolder() + "/" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

namespace detail {

inline std::string& Root()
{
    static std::string root;
    return root;
}

inline pid_t& Maker()
{
    static pid_t maker = 0;
    return maker;
}

inline void RemoveRoot()
{
    // A forked child that exits must not take its parent's home away.
    if (getpid() != Maker())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(Root(), ignored);
}

}  // namespace detail

// Enters a home of the process's own, or keeps the one it inherited; the
// root of that home. Exits the process when no folder can be made: a test
// must not fall back on the user's home.
inline std::string Enter()
{
    if (const char* inherited = std::getenv(kVariable);
        inherited && inherited[0] == '/' && std::filesystem::is_directory(inherited))
        return inherited;
    const std::string root = MakeTemporaryFolder("kestrune-test");
    // Open to look through: tests that change files as another user (nobody)
    // reach their folders below it.
    bool made = !root.empty() && chmod(root.c_str(), 0755) == 0 && mkdir((root + "/runtime").c_str(), 0700) == 0;
    for (const char* folder : {"home", "tmp", "machine"})
        made = made && mkdir((root + "/" + folder).c_str(), 0755) == 0;
    if (!made) {
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
        std::fprintf(stderr, "No temporary folder for a home of the test's own in %s\n", TemporaryFolder().c_str());
        std::exit(2);
    }
    detail::Root() = root;
    detail::Maker() = getpid();
    std::atexit(&detail::RemoveRoot);
    setenv(kVariable, root.c_str(), 1);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("VANTREL_MACHINE_DATA", (root + "/machine").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
    // Links a test opens never reach the desktop's browser or mail client.
    setenv("KESTRUNE_URL_OPENER", "true", 1);
    return root;
}

}  // namespace own_home
