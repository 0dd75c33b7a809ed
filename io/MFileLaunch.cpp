// Starting programs, opening web addresses and mail.
#include "io/MFile.h"

#include "core/MStringList.h"
#include "io/MFilePlatform.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// 'Psi ': the signature the system starts Internet Config with.
constexpr OSType kInternetConfigSignature = 0x50736920;

[[noreturn]] void ThrowCannotExecute(const MString& path)
{
    MThrowFormatted(MException::kGeneral, "Could not execute file \"{0}\".", path);
}

// The text as UTF-8 for the new process; a zero unit cannot be passed on.
std::string ProcessText(const MString& text, const MString& path)
{
    std::string bytes;
    if (!MFilePlatform::ToUTF8(text, bytes))
        ThrowCannotExecute(path);
    return bytes;
}

// Characters of a mail subject that stay as they are; every other byte of
// its UTF-8 form is written as %XX, so that no subject adds fields of its
// own ("&attach=...") to the address.
bool IsUnreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

MString EscapedForURL(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    MString escaped;
    static const char kDigits[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < bytes.GetSize(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.GetBytes()[i]);
        if (IsUnreserved(byte)) {
            escaped += char16_t(byte);
        } else {
            escaped += u'%';
            escaped += char16_t(kDigits[byte >> 4]);
            escaped += char16_t(kDigits[byte & 15]);
        }
    }
    return escaped;
}

// Starts the program directly (posix_spawnp): unlike execvp, it never hands
// a file that is no program to the shell, and no shell ever reads the path
// or an argument. The argument vector is made before the process starts.
pid_t SpawnProgram(const MString& path, const MStringList* arguments, const MString& workingFolder)
{
    std::vector<std::string> texts;
    texts.push_back(ProcessText(path, path));
    if (arguments) {
        for (const MString& argument : *arguments)
            texts.push_back(ProcessText(argument, path));
    }
    std::vector<char*> vector;
    for (std::string& text : texts)
        vector.push_back(text.data());
    vector.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = workingFolder.IsEmpty() ? std::string() : ProcessText(workingFolder, path);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int started = texts[0].empty() ? ENOENT
                                         : posix_spawnp(&child, texts[0].c_str(), &actions, nullptr, vector.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        ThrowCannotExecute(path);
    return child;
}

}  // namespace

namespace MFile {

int32_t ExecuteFile(const MString& path, const MStringList* arguments, const MString& workingFolder, bool wait)
{
    const MString normalised = ExpandHomePath(path);
    if (IsDirectory(normalised)) {
        FSRef ref;
        if (!MFilePlatform::Resolve(normalised, ref))
            return 0;
        if (LSOpenFSRef(&ref, nullptr) != noErr)
            ThrowCannotExecute(path);
        return 0;
    }
    const pid_t child = SpawnProgram(path, arguments, workingFolder);

    if (!wait) {
        CollectChildProcessLater(child);
        return 0;
    }
    int status = 0;
    return WaitForChildProcess(child, -1, status) == kChildEnded ? status : -1;
}

int32_t ExecuteFileWithTimeout(const MString& path, const MStringList* arguments, int32_t timeoutMilliseconds)
{
    const pid_t child = SpawnProgram(path, arguments, MString());
    int status = 0;
    switch (WaitForChildProcess(child, std::max(timeoutMilliseconds, 0), status)) {
    case kChildEnded:
        return status;
    case kChildLost:
        return -1;
    case kChildRunning:
        break;
    }
    kill(child, SIGKILL);
    WaitForChildProcess(child, -1, status);
    return kTimedOut;
}

bool OpenURL(const MString& address)
{
    if (address.IsEmpty())
        return true;
    ICInstance instance = nullptr;
    if (ICStart(&instance, kInternetConfigSignature) != noErr)
        return false;
    const MString url = address.GetChar(0) == u'/' ? MString("file://") + address : address;
    // UTF-8, so that no character of a path is reduced to another one.
    const MCHARBuffer bytes = url.ToUTF8(false);
    int32_t selectionStart = 0;
    int32_t selectionEnd = bytes.GetSize();
    const OSStatus launched = ICLaunchURL(instance, nullptr, bytes.GetBytes() ? bytes.GetBytes() : "",
                                          bytes.GetSize(), &selectionStart, &selectionEnd);
    ICStop(instance);
    return launched == noErr;
}

bool ExecuteMail(const MString& address, const MString& subject)
{
    bool opened = false;
    MEntryPoint("MFile::ExecuteMail", [&] {
        MString url = MString("mailto: ") + address;
        if (!subject.IsEmpty())
            url += MString("?subject=") + EscapedForURL(subject);
        opened = OpenURL(url);
    });
    return opened;
}

}  // namespace MFile
