#pragma once
// File-system fixtures of the directory tree, file list and file selector
// tests: a fresh mkdtemp folder per test with HOME and the system root (under
// which the volumes lie) inside it, filled and inspected with plain POSIX
// calls and Python, independent of the code under test.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/MBuffer.h"
#include "core/MString.h"
#include "platform/folders/Folders.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/OwnHome.h"

namespace directory_test {

using ::FromUTF8;
using ::ToUTF8;

// The output of a Python program run with the arguments, split into lines.
inline std::vector<std::string> RunPython(const std::string& program, const std::vector<std::string>& arguments)
{
    // Debian's interpreter starts at once; a shim on the search path may not.
    std::string command = std::string(KESTRUNE_PYTHON3) + " -c '" + program + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    std::string current;
    for (int c; (c = fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += char(c);
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// The sort key of a name ignoring case and accents, as Python's unicodedata
// sees it, for each name given.
inline std::vector<std::string> FoldedKeys(const std::vector<std::string>& names)
{
    return RunPython("import sys,unicodedata\n"
                     "for n in sys.argv[1:]:\n"
                     "  d=unicodedata.normalize(\"NFD\",n)\n"
                     "  print(\"\".join(c for c in d if not unicodedata.combining(c)).lower())",
                     names);
}

// The names in a folder that os.scandir sees as folders (links excluded)
// or as anything else, in no particular order.
inline std::vector<std::string> ScandirNames(const std::string& folder, bool folders)
{
    return RunPython("import os,sys\n"
                     "for e in os.scandir(sys.argv[1]):\n"
                     "  if e.is_dir(follow_symlinks=False)==(sys.argv[2]==\"1\"): print(e.name)",
                     {folder, folders ? "1" : "0"});
}

// A solid PNG of the size written by Python's zlib and struct.
inline void WritePythonPNG(const std::string& path, int width, int height)
{
    RunPython("import sys,zlib,struct\n"
              "w,h=int(sys.argv[2]),int(sys.argv[3])\n"
              "def chunk(t,d): return struct.pack(\">I\",len(d))+t+d+struct.pack(\">I\",zlib.crc32(t+d)&0xffffffff)\n"
              "raw=b\"\".join(b\"\\x00\"+b\"\\x10\\x80\\xf0\\xff\"*w for _ in range(h))\n"
              "png=b\"\\x89PNG\\r\\n\\x1a\\n\"+chunk(b\"IHDR\",struct.pack(\">IIBBBBB\",w,h,8,6,0,0,0))"
              "+chunk(b\"IDAT\",zlib.compress(raw))+chunk(b\"IEND\",b\"\")\n"
              "open(sys.argv[1],\"wb\").write(png)",
              {path, std::to_string(width), std::to_string(height)});
}

class DirectoryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = own_home::MakeTemporaryFolder("kestrune-tree");
        ASSERT_FALSE(root.empty());
        MakeFolder("home");
        MakeFolder("system");
        if (const char* home = std::getenv("HOME"))
            savedHome = home;
        setenv("HOME", Path("home").c_str(), 1);
        FoldersSetSystemRoot(Path("system"));
    }
    void TearDown() override
    {
        FoldersSetSystemRoot(std::string());
        if (savedHome)
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root, ignored);
    }

    std::string Path(const std::string& relative) const { return relative.empty() ? root : root + "/" + relative; }
    MString At(const std::string& relative) const { return FromUTF8(Path(relative)); }
    void MakeFolder(const std::string& relative) const
    {
        ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << relative;
    }
    void WriteFile(const std::string& relative, const std::string& contents = "x") const
    {
        std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
        out << contents;
        ASSERT_TRUE(out.good()) << relative;
    }
    bool IsFolder(const std::string& relative) const
    {
        struct stat status;
        return lstat(Path(relative).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }
    bool Exists(const std::string& relative) const
    {
        struct stat status;
        return lstat(Path(relative).c_str(), &status) == 0;
    }

    std::string root;
    std::optional<std::string> savedHome;
};

}  // namespace directory_test
