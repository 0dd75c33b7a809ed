#pragma once
// Shared by the fuzzers of files read from disk: a folder of the process's
// own (removed as it ends), the fuzzer's bytes written into a file there,
// and a file's bytes read back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/MBuffer.h"
#include "core/MString.h"
#include "tests/support/OwnHome.h"

#include <ctime>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

inline const std::string& FuzzFileFolder()
{
    static const std::string folder = [] {
        const std::string folder = own_home::MakeTemporaryFolder("kestrune-fuzz");
        if (folder.empty())
            std::abort();
        std::atexit([] {
            nftw(
                FuzzFileFolder().c_str(),
                [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }, 16,
                FTW_DEPTH | FTW_PHYS);
        });
        return folder;
    }();
    return folder;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!file)
        std::abort();
}

// The file's time a minute back.
inline void SetFuzzFileTimeBack(const std::string& path)
{
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 60;
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        std::abort();
}

// The file's bytes; nothing when there is no file.
inline std::optional<std::string> ReadFuzzFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline MString FuzzPath(const std::string& path)
{
    return MString::From8Bit(path.data(), int32_t(path.size()));
}

inline std::string FuzzPathText(const MString& path)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    return std::string(bytes.GetBytes(), size_t(bytes.GetSize()));
}
