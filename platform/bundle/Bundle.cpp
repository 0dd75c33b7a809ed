#include "platform/bundle/Bundle.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

std::string ProgramPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

std::string BundleGetLibraryPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&BundleGetLibraryPath), &info) || !info.dli_fname)
        return ProgramPath();
    // The loader names the main program by the text it was started with,
    // which may be relative to a folder that is no longer current.
    if (info.dli_fname[0] != '/')
        return ProgramPath();
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}
