/*
 * Works out the user's home and data folders, the machine data folder and the mount folders from
 * environment settings, the password database and one shared system root. A setting counts only
 * when it is an absolute path; otherwise the next fallback is used. Machine and mount folders go
 * through FoldersGetSystemFolder, which puts the root set by FoldersSetSystemRoot in front.
 */
#include "platform/folders/Folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// A function-local static, so the root exists before any caller uses it, whatever the order of
// initialisation.
std::string& SystemRoot()
{
    static std::string root;
    return root;
}

// An environment setting that names an absolute path; empty otherwise.
std::string AbsoluteSetting(const char* name)
{
    const char* value = getenv(name);
    if (!value || value[0] != '/')
        return std::string();
    return value;
}

}  // namespace

std::string FoldersGetHome()
{
    std::string home = AbsoluteSetting("HOME");
    if (!home.empty())
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r fills entry's strings into this buffer, so found points into it only until the
    // function returns.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

std::string FoldersGetUserData()
{
    std::string data = AbsoluteSetting("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    std::string home = FoldersGetHome();
    // Drops one trailing slash so that "/home/a/" gives "/home/a/.local/share"; a home of "/"
    // gives "/.local/share".
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + "/.local/share";
}

std::string FoldersGetMachineData()
{
    std::string data = AbsoluteSetting("VANTREL_MACHINE_DATA");
    if (!data.empty())
        return data;
    return FoldersGetSystemFolder("/usr/local/share/Vantrel");
}

std::string FoldersGetSystemFolder(const char* absolutePath)
{
    std::string root = SystemRoot();
    // Strips trailing slashes so that the root "/tmp/r//" and "/mnt" give "/tmp/r/mnt"; a root of
    // "/" is stripped to empty and leaves the path unchanged.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return absolutePath;
    return root + absolutePath;
}

void FoldersSetSystemRoot(const std::string& root)
{
    SystemRoot() = root;
}

const std::string& FoldersGetSystemRoot()
{
    return SystemRoot();
}

std::vector<std::string> FoldersGetVolumeFolders()
{
    std::string user;
    const char* name = getenv("USER");
    // A name holding "/" would add extra path components under /media, so it is rejected.
    if (name && name[0] && !strchr(name, '/')) {
        user = name;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
            found->pw_name[0] && !strchr(found->pw_name, '/'))
            user = found->pw_name;
    }
    std::vector<std::string> folders;
    if (!user.empty()) {
        folders.push_back(FoldersGetSystemFolder(("/media/" + user).c_str()));
        folders.push_back(FoldersGetSystemFolder(("/run/media/" + user).c_str()));
    }
    folders.push_back(FoldersGetSystemFolder("/mnt"));
    return folders;
}
