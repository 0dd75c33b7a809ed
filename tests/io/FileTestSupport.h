#pragma once
// Helpers of the file tests. Every test works inside a fresh temporary
// folder of its own (mkdtemp) and touches nothing outside it; the folder is
// inspected and removed with plain POSIX calls, independent of the code
// under test.

#include "StreamTestSupport.h"

#include "core/MBuffer.h"
#include "core/MString.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>


class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = own_home::MakeTemporaryFolder("kestrune-files");
        ASSERT_FALSE(root.empty());
    }

    void TearDown() override
    {
        nftw(
            root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    // The full path of a place in the folder, as bytes and as text.
    std::string Path(const std::string& relative) const { return root + "/" + relative; }
    MString At(const std::string& relative) const { return FromUTF8(Path(relative)); }

    void WriteFile(const std::string& relative, const std::string& contents) const
    {
        std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
        out << contents;
        ASSERT_TRUE(out.good()) << relative;
    }
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        return contents.str();
    }
    void MakeFolder(const std::string& relative) const { ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << relative; }
    void MakeLink(const std::string& relative, const std::string& target) const
    {
        ASSERT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
    }
    bool Present(const std::string& relative) const
    {
        struct stat status;
        return lstat(Path(relative).c_str(), &status) == 0;
    }
    bool IsLink(const std::string& relative) const
    {
        struct stat status;
        return lstat(Path(relative).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }
    std::string LinkText(const std::string& relative) const
    {
        char text[4096];
        const ssize_t length = readlink(Path(relative).c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, size_t(length));
    }
    mode_t Permissions(const std::string& relative) const
    {
        struct stat status;
        return lstat(Path(relative).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    // The names in a folder, sorted.
    std::vector<std::string> Names(const std::string& relative) const
    {
        std::vector<std::string> names;
        if (DIR* folder = opendir(Path(relative).c_str())) {
            while (const dirent* entry = readdir(folder)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(folder);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root;
};

// Sets the umask for one test and restores the old one.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : fOld(umask(mask)) {}
    ~ScopedUmask() { umask(fOld); }

private:
    mode_t fOld;
};

// The process's file-size limit makes the disk refuse bytes as a full disk
// would, for the code under test and nothing else.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &fOld);
        signal(SIGXFSZ, fOldHandler);
    }

private:
    rlimit fOld;
    void (*fOldHandler)(int);
};
