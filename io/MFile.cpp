// Folders, attributes, deleting, renaming, copying and folder icons.
#include "io/MFile.h"

#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MStringList.h"
#include "io/MFilePlatform.h"
#include "io/MFileStream.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The platform's seconds since 1904-01-01 (UTC) as a date and time; the
// fraction is dropped.
MDateTime DateTimeOf(const UTCDateTime& time)
{
    const int64_t seconds = int64_t((uint64_t(time.highSeconds) << 32) | time.lowSeconds);
    const int64_t days = seconds / kSecondsPerDay;
    const int64_t rest = seconds - days * kSecondsPerDay;
    MDateTime result;
    result.time.hours = uint8_t(rest / 3600);
    result.time.minutes = uint8_t(rest / 60 % 60);
    result.time.seconds = uint8_t(rest % 60);
    result.time.microseconds = 0;
    MDateTime::SetFromYearAndDays(result.date, days, 1904);
    return result;
}

// FSPathMakeRef's result for a path.
OSStatus ResolveStatus(const MString& path, FSRef& ref)
{
    std::string bytes;
    if (!MFilePlatform::ToUTF8(path, bytes))
        return bdNamErr;
    return FSPathMakeRef(reinterpret_cast<const uint8_t*>(bytes.c_str()), &ref, nullptr);
}

// Recreates the link beside its new place and lets it take the name there,
// replacing what had it.
void CopyLink(const std::string& linkText, const MString& to)
{
    const MString target = ExpandHomePath(to);
    MString made;
    const bool created = MFilePlatform::MakeFreshObject(
        MFile::GetDirectory(target),
        [&linkText](const FSRef& folder, const MFilePlatform::Name& name) {
            return FSCreateSymbolicLinkUnicode(&folder, name.length, name.units, linkText, nullptr);
        },
        made);
    FSRef link;
    if (created && MFilePlatform::Resolve(made, link)) {
        const MFilePlatform::Name name(MFile::GetFileName(target));
        if (FSRenameReplacingUnicode(&link, name.length, name.units, nullptr) == noErr)
            return;
        FSDeleteObject(&link);
    }
    MFilePlatform::ThrowOpenFailure(to, true);
}

std::atomic<MFile::IconLoader> gIconLoader{nullptr};

// The name the file gets when it is kept aside as the n-th.
MString DamagedName(const MString& path, int32_t n)
{
    MString name = path;
    name += MString::Format(".damaged-%d", n);
    return name;
}

// Fills the block from the stream as far as the stream goes; the count read.
int32_t ReadBlock(MFileStream& file, char* block, int32_t size)
{
    int32_t filled = 0;
    while (filled < size) {
        const int32_t got = file.Read(block + filled, size - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    return filled;
}

// Whether the two files hold the same bytes, compared a block at a time so
// that a file of any size is compared without being held.
bool SameBytes(const MString& a, const MString& b)
{
    try {
        MFileStream first(a, MFileStream::kRead);
        MFileStream second(b, MFileStream::kRead);
        if (first.GetSize() != second.GetSize())
            return false;
        constexpr int32_t kBlock = 1 << 16;
        std::vector<char> left(kBlock), right(kBlock);
        for (;;) {
            const int32_t got = ReadBlock(first, left.data(), kBlock);
            if (ReadBlock(second, right.data(), kBlock) != got || std::memcmp(left.data(), right.data(), size_t(got)) != 0)
                return false;
            if (got < kBlock)
                return true;
        }
    } catch (const MException&) {
        return false;
    }
}

// Gives the copy the modification time of what it was copied from: it holds
// what the source held then, and is no file being written now.
void TakeModificationTime(const MString& from, const MString& to)
{
    std::string source, target;
    struct stat status {};
    if (!MFilePlatform::ToUTF8(ExpandHomePath(from), source) || !MFilePlatform::ToUTF8(ExpandHomePath(to), target) ||
        ::stat(source.c_str(), &status) != 0)
        return;
    const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    // Not taken (a file system without times): the copy is as new as it is.
    ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

namespace MFile {

MString GetCurrentDirectory()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    MString text;
    if (folder) {
        MCHARBuffer bytes;
        bytes.SetBorrowed(folder.get(), int32_t(std::strlen(folder.get())), true);
        text.AssignFromUTF8(bytes);
    }
    return ExpandHomePath(text);
}

bool SamePathText(const MString& a, const MString& b)
{
    return FilesNamesIgnoreCase() ? MString::CompareNoCase(a, b) == 0 : a == b;
}

bool Exists(const MString& path)
{
    FSRef ref;
    return !path.IsEmpty() && MFilePlatform::Resolve(ExpandHomePath(path), ref);
}

bool IsDirectory(const MString& path)
{
    FSRef ref;
    bool isDirectory = false;
    return MFilePlatform::Resolve(ExpandHomePath(path), ref, &isDirectory) && isDirectory;
}

bool GetObjectIdentity(const MString& path, uint64_t& device, uint64_t& inode)
{
    FSRef ref;
    struct stat status;
    if (!MFilePlatform::Resolve(ExpandHomePath(path), ref) || lstat(ref.path.c_str(), &status) != 0)
        return false;
    device = uint64_t(status.st_dev);
    inode = uint64_t(status.st_ino);
    return true;
}

bool IsSameOrHolds(const MString& folder, const MString& path)
{
    uint64_t device = 0, inode = 0;
    std::string spelled;
    if (!GetObjectIdentity(folder, device, inode) || !MFilePlatform::ToUTF8(ExpandHomePath(path), spelled))
        return false;
    const auto matches = [&](const std::string& name, bool followLink) {
        struct stat status;
        const int result = followLink ? stat(name.c_str(), &status) : lstat(name.c_str(), &status);
        return result == 0 && uint64_t(status.st_dev) == device && uint64_t(status.st_ino) == inode;
    };
    // Each folder on the way, shortened at its last "/" down to "/".
    const auto anyOnTheWay = [&](std::string name, bool followLink) {
        for (;;) {
            if (matches(name.empty() ? std::string("/") : name, followLink))
                return true;
            const size_t slash = name.find_last_of('/');
            if (name.empty() || slash == std::string::npos)
                return false;
            name.resize(slash);
        }
    };
    if (anyOnTheWay(spelled, false))
        return true;
    // The way the file system goes: from the deepest part that resolves.
    for (std::string existing = spelled; !existing.empty();) {
        if (char* resolved = realpath(existing.c_str(), nullptr)) {
            const std::string physical(resolved);
            std::free(resolved);
            return anyOnTheWay(physical == "/" ? std::string() : physical, true);
        }
        const size_t slash = existing.find_last_of('/');
        existing.resize(slash == std::string::npos ? 0 : slash);
    }
    return matches("/", true);
}

int64_t GetFileSize(const MString& path)
{
    try {
        MFileStream stream(path, MFileStream::kRead);
        return stream.GetSize();
    } catch (const MException&) {
        return -1;
    }
}

void GetFileTimes(const MString& path, MDateTime* creation, MDateTime* modification, MDateTime* access)
{
    FSCatalogInfoBitmap wanted = kFSCatInfoNone;
    if (creation)
        wanted |= kFSCatInfoCreateDate;
    if (modification)
        wanted |= kFSCatInfoContentMod;
    if (access)
        wanted |= kFSCatInfoAccessDate;
    FSRef ref;
    FSCatalogInfo info{};
    if (!MFilePlatform::Resolve(ExpandHomePath(path), ref) ||
        FSGetCatalogInfo(&ref, wanted, &info, nullptr, nullptr, nullptr) != noErr)
        MThrowFormatted(MException::kGeneral, "Cannot retrieve file time of  \"{0}\".", path);
    if (creation)
        *creation = DateTimeOf(info.createDate);
    if (modification)
        *modification = DateTimeOf(info.contentModDate);
    if (access)
        *access = DateTimeOf(info.accessDate);
}

void SetFileAttributes(const MString& path, int32_t mode)
{
    FSRef ref;
    if (!MFilePlatform::Resolve(ExpandHomePath(path), ref))
        return;
    FSCatalogInfo info{};
    info.permissions.mode = uint16_t(mode & 07777);
    if (FSSetCatalogInfo(&ref, kFSCatInfoPermissions, &info) != noErr)
        MThrowFormatted(MException::kGeneral, "Cannot change file attributes for \"{0}\".", path);
}

void CreateDir(const MString& path)
{
    const MString folder = ExpandHomePath(path);
    if (IsDirectory(folder))
        return;
    // The folder gets the usual permissions (0777 less the umask): a folder
    // that anyone may write into is never made here.
    FSRef parent;
    const MFilePlatform::Name name(GetFileName(folder));
    if (!MFilePlatform::Resolve(GetDirectory(folder), parent) ||
        FSCreateDirectoryUnicode(&parent, name.length, name.units, kFSCatInfoNone, nullptr, nullptr) != noErr)
        MThrowFormatted(MException::kGeneral, "Could not create path \"{0}\".", path);
}

void RemoveDirectory(const MString& path)
{
    FSRef ref;
    bool isDirectory = false;
    if (!MFilePlatform::Resolve(ExpandHomePath(path), ref, &isDirectory) || !isDirectory ||
        FSDeleteObject(&ref) != noErr)
        MThrowFormatted(MException::kGeneral, "Could not remove directory \"{0}\".", path);
}

void DeleteDirectory(const MString& path)
{
    DeleteDirectory(path, {});
}

void DeleteDirectory(const MString& path, const std::vector<ObjectIdentity>& kept)
{
    // Every entry, each folder before its contents (folder by folder, so
    // that one listing is open at a time), and whether it is a folder. A
    // link, even to a folder, is removed itself: what it points to lies
    // outside the tree.
    MStringList entries;
    std::vector<bool> folders;
    entries.Add(ExpandHomePath(path));
    folders.push_back(IsDirectory(entries[0]));
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        if (!folders[size_t(i)])
            continue;
        ObjectIdentity identity;
        if (GetObjectIdentity(entries[i], identity.device, identity.inode) &&
            std::find(kept.begin(), kept.end(), identity) != kept.end())
            MThrowFormatted(MException::kGeneral, "The folder \"{0}\" cannot be deleted.", entries[i]);
        DirectoryIterator listing;
        listing.Open(entries[i], true, true, nullptr);
        DirectoryEntry entry;
        while (listing.Next(entry)) {
            entries.Add(JoinPath(entries[i], entry.name));
            folders.push_back(entry.isFolder);
        }
    }
    for (int32_t i = entries.GetCount() - 1; i >= 0; --i) {
        if (folders[size_t(i)])
            RemoveDirectory(entries[i]);
        else
            DeleteFile(entries[i]);
    }
}

void DeleteFile(const MString& path)
{
    FSRef ref;
    if (!MFilePlatform::Resolve(ExpandHomePath(path), ref) || FSDeleteObject(&ref) != noErr)
        MThrowFormatted(MException::kGeneral, "Could not delete file \"{0}\".", path);
}

void Rename(const MString& from, const MString& to)
{
    if (from == to)
        return;
    const MString source = ExpandHomePath(from);
    const MString target = ExpandHomePath(to);
    FSRef ref;
    OSStatus result = ResolveStatus(source, ref);
    // Linux names are case-sensitive: folders and names are compared
    // exactly, so a change of letter case is carried out.
    bool moved = false;
    if (result == noErr && GetDirectory(source) != GetDirectory(target)) {
        FSRef folder;
        result = ResolveStatus(GetDirectory(target), folder);
        if (result == noErr)
            result = FSMoveObject(&ref, &folder, &ref);
        moved = result == noErr;
    }
    if (result == noErr && GetFileName(source) != GetFileName(target)) {
        const MFilePlatform::Name name(GetFileName(target));
        result = FSRenameUnicode(&ref, name.length, name.units, kTextEncodingUnknown, &ref);
        // A rename that fails after the move puts the object back, so that a
        // failure leaves it where it was.
        FSRef folder;
        if (result != noErr && moved && ResolveStatus(GetDirectory(source), folder) == noErr)
            FSMoveObject(&ref, &folder, nullptr);
    }
    if (result != noErr)
        MThrowFormatted(MException::kGeneral, "Could not rename file \"{0}\" to \"{1}\" (code {2}).", from, to,
                        int(int16_t(result)));
}

MString KeepAsDamaged(const MString& path)
{
    for (int32_t n = 1; n < 1000; ++n) {
        const MString candidate = DamagedName(path, n);
        if (Exists(candidate))
            continue;
        // Rename never replaces: a name taken meanwhile fails here, and the
        // file stays where it was.
        Rename(path, candidate);
        return candidate;
    }
    MThrowFormatted(MException::kGeneral, "Could not keep \"{0}\" aside: every name for it is taken.", path);
}

bool DropRepeatedKeep(const MString& path, const MString& kept)
{
    // Kept as the n-th, it was kept just after the (n-1)-th: every name
    // before the first free one was taken.
    for (int32_t n = 2; n < 1000; ++n) {
        if (DamagedName(path, n) != kept)
            continue;
        if (!SameBytes(DamagedName(path, n - 1), kept))
            return false;
        try {
            DeleteFile(kept);
            return true;
        } catch (const MException&) {
            return false;
        }
    }
    return false;
}

void CopyFile(const MString& from, const MString& to)
{
    FSRef ref;
    std::string linkText;
    if (MFilePlatform::Resolve(ExpandHomePath(from), ref) && FSReadSymbolicLink(&ref, &linkText) == noErr) {
        CopyLink(linkText, to);
        return;
    }
    MFileStream source(from, MFileStream::kRead);
    MFileStream target(to, MFileStream::kWrite | MFileStream::kCreate);
    MStream::Copy(source, target);
    target.Close();
    source.Close();
    // The copy keeps the permissions a new file gets (0666 less the umask).
    TakeModificationTime(from, to);
}

void SetDirectoryIconLoader(IconLoader loader)
{
    gIconLoader.store(loader);
}

void GetDirectoryIcon(const MString& path, MBitmap& bitmap)
{
    MString folder = ExpandHomePath(path);
    if (!IsDirectory(folder))
        return;
    const IconLoader loader = gIconLoader.load();
    while (folder != MString("/")) {
        const MString icon = JoinPath(folder, ".directoryicon");
        if (loader && Exists(icon)) {
            try {
                MFileStream stream(icon, MFileStream::kRead);
                loader(stream, bitmap);
                return;
            } catch (const MException&) {
                // Not loadable: the folders above may have one.
            }
        }
        const MString parent = GetDirectory(folder);
        if (parent == folder)
            return;
        folder = parent;
    }
}

}  // namespace MFile
