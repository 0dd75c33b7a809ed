#pragma once
// The most memory a step made resident, from the kernel's high-water mark
// of the process (VmHWM), which writing "5" to /proc/self/clear_refs sets
// back to what the process holds now. Memory a step allocated and freed
// counts as much as memory it kept: the peak is what a user's machine had
// to give.

#include <cstdint>
#include <fstream>
#include <string>

namespace peak_memory {

// A field of /proc/self/status in bytes; -1 when missing.
inline int64_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string wanted = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(wanted, 0) == 0)
            return std::stoll(line.substr(wanted.size())) * 1024;
    return -1;
}

// The growth of the resident memory's peak over what was resident before
// step ran, in bytes; -1 where the peak cannot be set back (the caller
// skips then).
template <class Step>
int64_t PeakGrowth(Step&& step)
{
    {
        std::ofstream reset("/proc/self/clear_refs");
        if (!(reset << "5" << std::flush))
            return -1;
    }
    const int64_t before = StatusBytes("VmRSS");
    if (before < 0 || StatusBytes("VmHWM") > before + (int64_t(1) << 20))
        return -1;
    step();
    const int64_t peak = StatusBytes("VmHWM");
    return peak < 0 ? -1 : peak - before;
}

}  // namespace peak_memory
