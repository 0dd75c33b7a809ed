/*
 * Maps the File Manager, fork, iterator, Launch Services and Internet Config calls onto POSIX: an
 * FSRef is just a path string, an open fork is a descriptor found through a locked table of
 * reference numbers, and an iterator wraps a DIR stream together with its folder path. Errors from
 * errno go through one table into Mac error codes. Launch calls append a record to a locked list
 * that tests take with LaunchRecordsTake; a failure status set with LaunchSetFailure makes
 * LSOpenFSRef and ICStart fail after recording. ICLaunchURL hands the selected text to a desktop
 * opener program and waits briefly for it.
 */
#include "platform/files/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

// Maps an errno value to the nearest Mac error; anything not listed gives the fallback, ioErr
// unless the caller names another.
OSErr ErrorOf(int error, OSErr fallback = ioErr)
{
    switch (error) {
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EEXIST:
        return dupFNErr;
    case ENOTEMPTY:
    case EBUSY:
        return fBsyErr;
    case EACCES:
    case EPERM:
        return afpAccessDenied;
    case EROFS:
        return wPrErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return dskFulErr;
    case EISDIR:
        return notAFileErr;
    case EXDEV:
        return diffVolErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EBADF:
        return rfNumErr;
    case EINVAL:
        return paramErr;
    default:
        return fallback;
    }
}

// A component name as UTF-8; false for anything that is not one name.
bool NameToUTF8(const UniChar* name, UniCharCount length, std::string& out)
{
    out.clear();
    if (!name || length == 0)
        return false;
    for (UniCharCount i = 0; i < length; ++i) {
        // A surrogate pair becomes one code point: for example 0xD83D followed by 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes the four-byte branch below.
        uint32_t code = name[i];
        if (code == 0 || code == u'/')
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= length || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (name[++i] - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    // The encoded text is one name only if it is neither of the folder links "." and "..".
    return out != "." && out != "..";
}

// A name the file system returned, as UTF-16; bytes that are not UTF-8
// become U+FFFD.
void NameFromUTF8(const char* name, HFSUniStr255& out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    const size_t size = std::strlen(name);
    uint16_t count = 0;
    // Appends one code point as UTF-16, stopping at the 255 units an HFSUniStr255 holds; a pair
    // that would not fit is dropped whole, never half-written.
    auto put = [&](uint32_t code) {
        if (code >= 0x10000) {
            if (count + 2 > 255)
                return;
            code -= 0x10000;
            out.unicode[count++] = UniChar(0xD800 + (code >> 10));
            out.unicode[count++] = UniChar(0xDC00 + (code & 0x3FF));
        } else if (count < 255) {
            out.unicode[count++] = UniChar(code);
        }
    };
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        // The lead byte gives the count of continuation bytes; -1 marks a stray continuation byte,
        // the overlong leads 0xC0 and 0xC1, and leads from 0xF5 up.
        int extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
        uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        // The sequence must end inside the string before its continuation bytes are read.
        bool valid = extra >= 0 && i + size_t(extra) < size;
        for (int k = 1; valid && k <= extra; ++k) {
            valid = (bytes[i + size_t(k)] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + size_t(k)] & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, values past U+10FFFF and encoded surrogates are rejected, using the
        // smallest value each length may carry.
        if (valid && (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (valid) {
            put(code);
            i += size_t(extra) + 1;
        } else {
            put(0xFFFD);
            // An invalid sequence consumes just its lead byte, so the next byte is tried afresh.
            ++i;
        }
    }
    out.length = count;
}

std::string Join(const std::string& folder, const std::string& name)
{
    // Avoids a doubled separator when the folder is "/" or ends with one.
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The object's own path without trailing separators ("/" stays "/").
std::string Trimmed(const std::string& path)
{
    std::string result = path;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string FolderOf(const std::string& path)
{
    // For example "/a/b/" gives "/a", "/a" gives "/" and a bare "a" gives ".".
    const std::string trimmed = Trimmed(path);
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::string trimmed = Trimmed(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    // lstat means a link to a folder does not count as one.
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

UTCDateTime DateOf(const struct statx_timestamp& time)
{
    // The 1904 epoch keeps times before 1970 representable; anything before 1904 is clamped to 0.
    int64_t seconds = time.tv_sec + kSecondsFrom1904To1970;
    // The fraction is in 1/65536 of a second: 500,000,000 ns gives (500,000,000 << 16) /
    // 1,000,000,000 = 32768.
    uint32_t fraction = uint32_t((uint64_t(time.tv_nsec) << 16) / 1000000000u);
    if (seconds < 0)
        seconds = 0, fraction = 0;
    // UTCDateTime holds 48 bits of seconds, split below into the top 16 and the low 32; larger
    // values are clamped.
    if (seconds > int64_t(0xFFFFFFFFFFFF))
        seconds = int64_t(0xFFFFFFFFFFFF);
    return UTCDateTime{uint16_t(uint64_t(seconds) >> 32), uint32_t(uint64_t(seconds)), uint16_t(fraction)};
}

// The fields whichInfo asks for, of the entry name relative to the folder
// descriptor (AT_FDCWD for a path).
OSErr FillCatalogInfo(int folder, const char* name, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info)
{
    struct statx status;
    // Links are described themselves, not what they point to.
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return ErrorOf(errno);
    // A null info still reports whether the entry exists.
    if (!info)
        return noErr;
    if (whichInfo & kFSCatInfoNodeFlags)
        info->nodeFlags = S_ISDIR(status.stx_mode) ? kFSNodeIsDirectoryMask : 0;
    if (whichInfo & kFSCatInfoCreateDate)
        info->createDate = DateOf((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime);
    if (whichInfo & kFSCatInfoContentMod)
        info->contentModDate = DateOf(status.stx_mtime);
    if (whichInfo & kFSCatInfoAccessDate)
        info->accessDate = DateOf(status.stx_atime);
    if (whichInfo & kFSCatInfoPermissions)
        info->permissions = FSPermissionInfo{status.stx_uid, status.stx_gid, uint16_t(status.stx_mode & 07777)};
    return noErr;
}

// rename(2) that never replaces another object: the File Manager's
// behaviour. Where the file system cannot promise that (RENAME_NOREPLACE
// unsupported), the target is checked first. Renaming an object onto itself
// (same path, or the same object under a name of another letter case on a
// case-insensitive file system) goes ahead.
OSErr RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    // Identical paths succeed without touching the file system.
    if (from == to)
        return noErr;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return noErr;
    const int error = errno;
    // EINVAL and ENOSYS are what an unsupported RENAME_NOREPLACE gives; EEXIST may still be the
    // same object under another letter case.
    if (error != EEXIST && error != EINVAL && error != ENOSYS)
        return ErrorOf(error);
    struct stat source;
    struct stat target;
    if (lstat(from.c_str(), &source) != 0)
        return ErrorOf(errno);
    if (lstat(to.c_str(), &target) == 0) {
        // A different device or inode means another object holds the target name.
        if (source.st_dev != target.st_dev || source.st_ino != target.st_ino)
            return dupFNErr;
    } else if (error == EEXIST) {
        return ErrorOf(error);
    }
    return rename(from.c_str(), to.c_str()) == 0 ? noErr : ErrorOf(errno);
}

void SyncFolder(const std::string& folder)
{
    // Syncing the folder makes a rename inside it durable; failures are ignored.
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// ---- The table of open forks -------------------------------------------------

std::mutex gForkLock;
// Maps each reference number handed out by FSOpenFork to its descriptor; guarded by gForkLock.
std::unordered_map<FSIORefNum, int> gForks;
// Reference numbers count up from 1 and wrap at INT32_MAX back to 1, so 0 is never handed out.
FSIORefNum gLastRefNum = 0;

int DescriptorOf(FSIORefNum forkRefNum)
{
    std::lock_guard<std::mutex> guard(gForkLock);
    const auto found = gForks.find(forkRefNum);
    // -1 means the number is not open.
    return found == gForks.end() ? -1 : found->second;
}

// An open fork, the absolute position a mode and offset name in it, and its
// size.
struct ForkTarget {
    int descriptor = -1;
    int64_t position = 0;
    int64_t size = 0;
};

// Finds the fork and the position; rfNumErr for an unknown fork, posErr for
// a position before the start.
OSErr FindForkTarget(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset, ForkTarget& target)
{
    target.descriptor = DescriptorOf(forkRefNum);
    if (target.descriptor < 0)
        return rfNumErr;
    // The current mark is read before the switch, since two of the modes are relative to it.
    const off_t mark = lseek(target.descriptor, 0, SEEK_CUR);
    struct stat status;
    if (mark < 0 || fstat(target.descriptor, &status) != 0)
        return ErrorOf(errno);
    target.size = status.st_size;
    switch (positionMode) {
    case fsAtMark:
        target.position = mark;
        break;
    case fsFromStart:
        target.position = positionOffset;
        break;
    case fsFromLEOF:
        // For example, a 100-byte fork with offset -10 gives position 90.
        target.position = status.st_size + positionOffset;
        break;
    case fsFromMark:
        target.position = mark + positionOffset;
        break;
    default:
        return paramErr;
    }
    // A position past the end is allowed here; each caller decides what that means.
    return target.position < 0 ? posErr : noErr;
}

// ---- Launch records ---------------------------------------------------------------

std::mutex gLaunchLock;
// Calls recorded for tests, in call order; guarded by gLaunchLock.
std::vector<LaunchRecord> gLaunches;
// Any value other than noErr makes LSOpenFSRef and ICStart return it after recording the call.
std::atomic<OSStatus> gLaunchFailure{noErr};

void Record(LaunchRecord record)
{
    std::lock_guard<std::mutex> guard(gLaunchLock);
    gLaunches.push_back(std::move(record));
}

// The desktop's opener hands the address to the user's browser or mail
// client. It is started directly with the address as its one argument: no
// shell ever reads the address.
OSStatus LaunchWithOpener(const std::string& address)
{
    // An embedded NUL would cut the argument short, so such an address is refused.
    if (address.empty() || address.find('\0') != std::string::npos)
        return paramErr;
    const char* chosen = std::getenv(kLaunchOpenerVariable);
    // An empty variable counts as unset.
    std::string opener = chosen && *chosen ? chosen : "xdg-open";
    // The copies give writable buffers, which the argument vector of posix_spawnp needs.
    std::string argument = address;
    char* arguments[] = {opener.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH, so a bare program name works; a program that cannot be started
    // gives fnfErr.
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return fnfErr;
    // The opener ends at once when it has handed the address on, or with a
    // failure status when nothing takes it; one that stays (it runs the
    // program itself) has started it.
    int status = 0;
    switch (WaitForChildProcess(child, kLaunchWaitMilliseconds, status)) {
    case kChildEnded:
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? noErr : ioErr;
    case kChildLost:
        return ioErr;
    case kChildRunning:
        break;
    }
    // A child still running is reaped later on another thread so it does not linger as a zombie.
    CollectChildProcessLater(child);
    return noErr;
}

// The path of a new entry `name` in the folder `parentRef` names.
OSErr ChildPath(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, std::string& path)
{
    std::string utf8;
    if (!parentRef)
        return paramErr;
    // The name is checked before the folder, so a bad name gives bdNamErr even when the parent is
    // missing.
    if (!NameToUTF8(name, nameLength, utf8))
        return bdNamErr;
    if (!IsFolder(parentRef->path))
        return dirNFErr;
    path = Join(parentRef->path, utf8);
    return noErr;
}

// The path of `name` beside the entry `ref` names (a rename's target).
OSErr SiblingPath(const FSRef* ref, UniCharCount nameLength, const UniChar* name, std::string& path)
{
    std::string utf8;
    if (!ref)
        return paramErr;
    if (!NameToUTF8(name, nameLength, utf8))
        return bdNamErr;
    // The folder of the target is not checked here; the rename reports any problem with it.
    path = Join(FolderOf(ref->path), utf8);
    return noErr;
}

}  // namespace

struct OpaqueFSIterator {
    // Owned by the iterator; FSCloseIterator closes it.
    DIR* folder;
    // The folder path as given, joined with each entry name to make the refs FSGetCatalogInfoBulk
    // returns.
    std::string path;
};

struct OpaqueICInstance {
    OSType signature;
};

OSStatus FSPathMakeRef(const uint8_t* path, FSRef* ref, bool* isDirectory)
{
    if (!path || !ref)
        return paramErr;
    const char* text = reinterpret_cast<const char*>(path);
    struct stat status;
    // An empty path names nothing.
    if (*text == 0)
        return fnfErr;
    if (lstat(text, &status) != 0)
        return ErrorOf(errno);
    // The path is stored as given, neither resolved nor made absolute, and a link is referred to
    // as itself.
    ref->path = text;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, void*, FSRef* parentRef)
{
    if (!ref)
        return paramErr;
    const OSErr result = FillCatalogInfo(AT_FDCWD, ref->path.c_str(), whichInfo, catalogInfo);
    if (result != noErr)
        return result;
    // The name and parent come from the path text alone.
    if (outName)
        NameFromUTF8(NameOf(ref->path).c_str(), *outName);
    if (parentRef)
        parentRef->path = FolderOf(ref->path);
    return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo)
{
    if (!ref || !catalogInfo)
        return paramErr;
    // Only permissions can be set; a request for any other fields succeeds and changes nothing.
    if (!(whichInfo & kFSCatInfoPermissions))
        return noErr;
    struct stat status;
    if (lstat(ref->path.c_str(), &status) != 0)
        return ErrorOf(errno);
    // chmod would change what a link points to.
    if (S_ISLNK(status.st_mode))
        return paramErr;
    // The link check above is needed because fchmodat with flag 0 follows links.
    if (fchmodat(AT_FDCWD, ref->path.c_str(), catalogInfo->permissions.mode & 07777, 0) != 0)
        return ErrorOf(errno);
    return noErr;
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, FSCatalogInfoBitmap,
                          const FSCatalogInfo*, FSRef* newRef)
{
    std::string path;
    if (const OSErr error = ChildPath(parentRef, nameLength, name, path); error != noErr)
        return error;
    // O_EXCL makes an existing name fail with EEXIST, which maps to dupFNErr; O_NOFOLLOW keeps a
    // link in the way from being followed. The catalog info passed in is not applied.
    const int descriptor = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return ErrorOf(errno);
    close(descriptor);
    if (newRef)
        newRef->path = path;
    return noErr;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap, const FSCatalogInfo*, FSRef* newRef)
{
    std::string path;
    if (const OSErr error = ChildPath(parentRef, nameLength, name, path); error != noErr)
        return error;
    // The mode is reduced by the process umask.
    if (mkdir(path.c_str(), 0777) != 0)
        return ErrorOf(errno);
    if (newRef)
        newRef->path = path;
    return noErr;
}

OSErr FSDeleteObject(const FSRef* ref)
{
    if (!ref)
        return paramErr;
    struct stat status;
    if (lstat(ref->path.c_str(), &status) != 0)
        return ErrorOf(errno);
    // Neither call follows a link: a link is removed, never what it names.
    const int result = S_ISDIR(status.st_mode) ? rmdir(ref->path.c_str()) : unlink(ref->path.c_str());
    if (result != 0)
        return errno == EEXIST ? fBsyErr : ErrorOf(errno);
    return noErr;
}

OSErr FSMoveObject(const FSRef* ref, const FSRef* destinationDirectory, FSRef* newRef)
{
    if (!ref || !destinationDirectory)
        return paramErr;
    if (!IsFolder(destinationDirectory->path))
        return dirNFErr;
    // The object keeps its name in the new folder.
    const std::string target = Join(destinationDirectory->path, NameOf(ref->path));
    // Trailing separators are dropped so the source names the object itself.
    const OSErr result = RenameWithoutReplacing(Trimmed(ref->path), target);
    if (result == noErr && newRef)
        newRef->path = target;
    return result;
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding, FSRef* newRef)
{
    std::string target;
    if (const OSErr error = SiblingPath(ref, nameLength, name, target); error != noErr)
        return error;
    const OSErr result = RenameWithoutReplacing(Trimmed(ref->path), target);
    if (result == noErr && newRef)
        newRef->path = target;
    return result;
}

OSErr FSRenameReplacingUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, FSRef* newRef)
{
    std::string target;
    if (const OSErr error = SiblingPath(ref, nameLength, name, target); error != noErr)
        return error;
    // Only a file may be replaced; a folder at the target gives notAFileErr before anything moves.
    if (IsFolder(target))
        return notAFileErr;
    // rename replaces an existing target file in one step.
    if (rename(Trimmed(ref->path).c_str(), target.c_str()) != 0)
        return ErrorOf(errno);
    SyncFolder(FolderOf(ref->path));
    if (newRef)
        newRef->path = target;
    return noErr;
}

OSErr FSReadSymbolicLink(const FSRef* ref, std::string* linkText)
{
    if (!ref || !linkText)
        return paramErr;
    struct stat status;
    if (lstat(ref->path.c_str(), &status) != 0)
        return ErrorOf(errno);
    if (!S_ISLNK(status.st_mode))
        return paramErr;
    // One byte more than the reported length, so a result that fills the buffer shows the text may
    // be cut; a size of 0 starts at 64 bytes.
    std::string text(size_t(status.st_size > 0 ? status.st_size : 64) + 1, '\0');
    for (;;) {
        const ssize_t length = readlink(ref->path.c_str(), text.data(), text.size());
        if (length < 0)
            return ErrorOf(errno);
        // A result shorter than the buffer is complete.
        if (size_t(length) < text.size()) {
            text.resize(size_t(length));
            break;
        }
        text.resize(text.size() * 2);  // the link changed since lstat
    }
    *linkText = std::move(text);
    return noErr;
}

OSErr FSCreateSymbolicLinkUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                                  const std::string& linkText, FSRef* newRef)
{
    // The link text must be non-empty and must not hold a NUL, which would cut it short.
    if (linkText.empty() || linkText.find('\0') != std::string::npos)
        return paramErr;
    std::string path;
    if (const OSErr error = ChildPath(parentRef, nameLength, name, path); error != noErr)
        return error;
    if (symlink(linkText.c_str(), path.c_str()) != 0)
        return ErrorOf(errno);
    if (newRef)
        newRef->path = path;
    return noErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar*, int8_t permissions,
                 FSIORefNum* forkRefNum)
{
    // Only the data fork, named by a length of 0, can be opened.
    if (!ref || !forkRefNum || forkNameLength != 0)
        return paramErr;
    int flags;
    switch (permissions) {
    case fsRdPerm:
        flags = O_RDONLY;
        break;
    case fsWrPerm:
        flags = O_WRONLY;
        break;
    case fsRdWrPerm:
        flags = O_RDWR;
        break;
    default:
        return paramErr;
    }
    // Opened without blocking, so that a pipe or device never stalls the
    // caller; only regular files have a data fork.
    const int descriptor = open(ref->path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return ErrorOf(errno);
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return notAFileErr;
    }
    // Blocking is restored once the descriptor is known to be a regular file, so reads and writes
    // wait as usual.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::lock_guard<std::mutex> guard(gForkLock);
    // Numbers still open are skipped after a wrap, so no two open forks share one.
    do {
        gLastRefNum = gLastRefNum == INT32_MAX ? 1 : gLastRefNum + 1;
    } while (gForks.count(gLastRefNum));
    gForks.emplace(gLastRefNum, descriptor);
    *forkRefNum = gLastRefNum;
    return noErr;
}

namespace {

// Moves the mark as asked, then calls transfer(descriptor, bytes done) until
// requestCount bytes are done: it returns the bytes it moved, 0 at the end of
// the fork (eofErr) or -1 with errno set. whenNotPermitted is the error for
// a fork not opened for this direction.
template <typename Transfer>
OSErr TransferFork(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset, ByteCount requestCount,
                   ByteCount* actualCount, OSErr whenNotPermitted, Transfer transfer)
{
    if (actualCount)
        *actualCount = 0;
    const int descriptor = DescriptorOf(forkRefNum);
    if (descriptor < 0)
        return rfNumErr;
    // The mark moves only when the request names a position other than the current one.
    if (positionMode != fsAtMark || positionOffset != 0) {
        const OSErr moved = FSSetForkPosition(forkRefNum, positionMode, positionOffset);
        if (moved != noErr)
            return moved;
    }
    ByteCount done = 0;
    OSErr result = noErr;
    while (done < requestCount) {
        const ssize_t count = transfer(descriptor, done);
        // An interrupted call is retried without counting as progress.
        if (count < 0 && errno == EINTR)
            continue;
        // EBADF here means the fork was not opened for this direction.
        if (count < 0)
            result = errno == EBADF ? whenNotPermitted : ErrorOf(errno);
        else if (count == 0)
            result = eofErr;
        // An error or end of fork stops the loop; short transfers otherwise continue until the
        // whole request is done.
        if (count <= 0)
            break;
        done += ByteCount(count);
    }
    // The count is reported even on failure, so a read that hits the end returns eofErr with the
    // bytes it did get.
    if (actualCount)
        *actualCount = done;
    return result;
}

}  // namespace

OSErr FSReadFork(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount)
{
    // A fork opened for writing only gives rfNumErr on read.
    return TransferFork(forkRefNum, positionMode, positionOffset, requestCount, actualCount, rfNumErr,
                        [&](int descriptor, ByteCount done) {
                            return read(descriptor, static_cast<char*>(buffer) + done, requestCount - done);
                        });
}

OSErr FSWriteFork(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount)
{
    // A fork opened for reading only gives wrPermErr on write.
    return TransferFork(forkRefNum, positionMode, positionOffset, requestCount, actualCount, wrPermErr,
                        [&](int descriptor, ByteCount done) {
                            return write(descriptor, static_cast<const char*>(buffer) + done, requestCount - done);
                        });
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset)
{
    ForkTarget target;
    const OSErr result = FindForkTarget(forkRefNum, positionMode, positionOffset, target);
    if (result != noErr)
        return result;
    // Unlike FSSetForkSize, a position may not lie past the end.
    if (target.position > target.size)
        return eofErr;
    return lseek(target.descriptor, target.position, SEEK_SET) < 0 ? ErrorOf(errno) : noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, int64_t* position)
{
    const int descriptor = DescriptorOf(forkRefNum);
    if (descriptor < 0 || !position)
        return descriptor < 0 ? rfNumErr : paramErr;
    const off_t mark = lseek(descriptor, 0, SEEK_CUR);
    if (mark < 0)
        return ErrorOf(errno);
    *position = mark;
    return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, int64_t* forkSize)
{
    const int descriptor = DescriptorOf(forkRefNum);
    if (descriptor < 0 || !forkSize)
        return descriptor < 0 ? rfNumErr : paramErr;
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return ErrorOf(errno);
    *forkSize = status.st_size;
    return noErr;
}

OSErr FSSetForkSize(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset)
{
    ForkTarget target;
    const OSErr result = FindForkTarget(forkRefNum, positionMode, positionOffset, target);
    if (result != noErr)
        return result;
    // The position becomes the new size, so the fork may grow as well as shrink; a fork not opened
    // for writing gives EBADF or EINVAL, reported as wrPermErr.
    if (ftruncate(target.descriptor, target.position) != 0)
        return errno == EBADF || errno == EINVAL ? wrPermErr : ErrorOf(errno);
    // As on the Mac, a mark beyond the new end moves to the end.
    if (lseek(target.descriptor, 0, SEEK_CUR) > target.position)
        lseek(target.descriptor, target.position, SEEK_SET);
    return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum)
{
    const int descriptor = DescriptorOf(forkRefNum);
    if (descriptor < 0)
        return rfNumErr;
    return fsync(descriptor) == 0 ? noErr : ErrorOf(errno);
}

OSErr FSCloseFork(FSIORefNum forkRefNum)
{
    int descriptor;
    {
        std::lock_guard<std::mutex> guard(gForkLock);
        const auto found = gForks.find(forkRefNum);
        if (found == gForks.end())
            return rfNumErr;
        descriptor = found->second;
        // The entry is removed under the lock and the descriptor closed outside it, so the number
        // is free again whatever close reports.
        gForks.erase(found);
    }
    return close(descriptor) == 0 ? noErr : ErrorOf(errno);
}

OSErr FSOpenIterator(const FSRef* container, uint32_t iteratorFlags, FSIterator* iterator)
{
    // Only flat iteration is supported.
    if (!container || !iterator || iteratorFlags != kFSIterateFlat)
        return paramErr;
    const int descriptor = open(container->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW makes a link to a folder fail with ELOOP, reported as not a folder.
    if (descriptor < 0)
        return errno == ELOOP ? dirNFErr : ErrorOf(errno);
    // On success the DIR stream owns the descriptor; on failure it is closed here.
    DIR* folder = fdopendir(descriptor);
    if (!folder) {
        const int error = errno;
        close(descriptor);
        return ErrorOf(error);
    }
    try {
        *iterator = new OpaqueFSIterator{folder, container->path};
    } catch (...) {
        // An allocation that fails must not leave the folder open.
        closedir(folder);
        throw;
    }
    return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           bool* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, void*, HFSUniStr255* names)
{
    if (!iterator || !actualObjects)
        return paramErr;
    *actualObjects = 0;
    if (containerChanged)
        *containerChanged = false;
    // The output arrays must hold maximumObjects entries each; containerChanged is always reported
    // false.
    while (*actualObjects < maximumObjects) {
        errno = 0;
        const struct dirent* entry = readdir(iterator->folder);
        if (!entry) {
            if (errno != 0)
                return ErrorOf(errno);
            break;
        }
        // The folder links are never returned and take no slot.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const ItemCount index = *actualObjects;
        if (catalogInfos) {
            FSCatalogInfo& info = catalogInfos[index];
            // d_type alone answers a request for node flags only; anything more, or a file system
            // that leaves d_type unknown, needs a statx of the entry relative to the open folder.
            const bool needsStatus = (whichInfo & ~FSCatalogInfoBitmap(kFSCatInfoNodeFlags)) != 0 ||
                                     entry->d_type == DT_UNKNOWN;
            if (needsStatus) {
                // An entry that vanished since readdir is skipped.
                if (FillCatalogInfo(dirfd(iterator->folder), entry->d_name, whichInfo, &info) != noErr)
                    continue;
            } else if (whichInfo & kFSCatInfoNodeFlags) {
                info.nodeFlags = entry->d_type == DT_DIR ? kFSNodeIsDirectoryMask : 0;
            }
        }
        if (refs)
            refs[index].path = Join(iterator->path, entry->d_name);
        if (names)
            NameFromUTF8(entry->d_name, names[index]);
        ++*actualObjects;
    }
    // errFSNoMoreItems comes only when nothing was returned, so a partial last batch is noErr.
    return *actualObjects == 0 ? errFSNoMoreItems : noErr;
}

OSErr FSCloseIterator(FSIterator iterator)
{
    if (!iterator)
        return paramErr;
    closedir(iterator->folder);
    delete iterator;
    return noErr;
}

OSStatus LSOpenFSRef(const FSRef* ref, FSRef* launchedRef)
{
    if (!ref)
        return paramErr;
    // The call is recorded before the failure check, so failed launches appear in the records too.
    Record({"LSOpenFSRef", ref->path});
    if (const OSStatus failure = gLaunchFailure.load())
        return failure;
    struct stat status;
    if (lstat(ref->path.c_str(), &status) != 0)
        return ErrorOf(errno);
    if (launchedRef)
        *launchedRef = *ref;
    return noErr;
}

OSStatus ICStart(ICInstance* instance, OSType signature)
{
    if (!instance)
        return paramErr;
    *instance = nullptr;
    // The four-character code is recorded high byte first.
    const char code[4] = {char(signature >> 24), char(signature >> 16), char(signature >> 8), char(signature)};
    Record({"ICStart", std::string(code, 4)});
    if (const OSStatus failure = gLaunchFailure.load())
        return failure;
    *instance = new OpaqueICInstance{signature};
    return noErr;
}

OSStatus ICLaunchURL(ICInstance instance, const unsigned char*, const char* data, int32_t length,
                     int32_t* selectionStart, int32_t* selectionEnd)
{
    if (!instance || !data || length < 0)
        return paramErr;
    // The selection is clamped to the text: with length 20, start -5 and end 50 the whole range 0
    // to 20 is opened; without selection pointers the whole text is used.
    const int32_t start = selectionStart ? std::clamp(*selectionStart, 0, length) : 0;
    const int32_t end = selectionEnd ? std::clamp(*selectionEnd, start, length) : length;
    // The record keeps the selection values as passed, before clamping.
    Record({"ICLaunchURL", std::string(data, size_t(length)), selectionStart ? *selectionStart : 0,
            selectionEnd ? *selectionEnd : 0});
    // The launch failure setting does not apply here; the outcome is the opener's.
    return LaunchWithOpener(std::string(data + start, size_t(end - start)));
}

OSStatus ICStop(ICInstance instance)
{
    if (!instance)
        return paramErr;
    Record({"ICStop", std::string()});
    delete instance;
    return noErr;
}

std::vector<LaunchRecord> LaunchRecordsTake()
{
    std::lock_guard<std::mutex> guard(gLaunchLock);
    std::vector<LaunchRecord> records;
    // Swapping hands the caller every record so far and leaves the list empty.
    records.swap(gLaunches);
    return records;
}

void LaunchSetFailure(OSStatus status)
{
    gLaunchFailure.store(status);
}

bool FilesNamesIgnoreCase()
{
#if defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

int32_t FilesOpenForkCount()
{
    std::lock_guard<std::mutex> guard(gForkLock);
    return int32_t(gForks.size());
}

ChildWait WaitForChildProcess(pid_t child, int milliseconds, int& status)
{
    // A negative wait blocks until the child ends; otherwise the child is polled until the
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        const pid_t done = waitpid(child, &status, milliseconds < 0 ? 0 : WNOHANG);
        if (done == child)
            return kChildEnded;
        if (done < 0 && errno != EINTR)
            return kChildLost;
        // An interrupted wait is retried, and a blocking wait is repeated, without checking the
        // deadline.
        if (done < 0 || milliseconds < 0)
            continue;
        // With 0 milliseconds the child is polled once and reported running if it has not ended.
        if (std::chrono::steady_clock::now() >= deadline)
            return kChildRunning;
        // Polls every 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CollectChildProcessLater(pid_t child)
{
    // The pid is captured by value and the detached thread blocks until the child ends, reaping it
    // so it leaves no zombie.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
