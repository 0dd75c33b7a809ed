#pragma once
// A temporary folder and the reference tools (sox, flac, mpg123) for the
// audio-file tests: fixtures are made at test time and decoded by the tools
// as the independent reference.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>
#include "tests/support/OwnHome.h"

namespace audio_test {

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        fPath = own_home::MakeTemporaryFolder("kestrune-audio");
    }
    ~TemporaryFolder()
    {
        if (!fPath.empty())
            std::system(("rm -rf '" + fPath + "'").c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string File(const std::string& name) const { return fPath + "/" + name; }
    bool IsValid() const { return !fPath.empty(); }

private:
    std::string fPath;
};

// Runs a shell command quietly; true when it exits with 0.
inline bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveTool(const char* tool)
{
    return RunQuietly(std::string("command -v ") + tool);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian values of a raw file, by element type.
template <typename T>
std::vector<T> ReadRaw(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

} // namespace audio_test
