#include "io/MConfigurationFile.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "core/MPath.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFilePlatform.h"
#include "io/MFileStream.h"
#include "io/MXMLItem.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept files not told yet: a host may read a configuration on any of its
// threads (a bus layout at creation), the editor tells on the main thread.
std::mutex gKeptLock;
std::vector<MKeptConfigurationFile> gKept; // guarded by gKeptLock
// The files left where they are that are noted already.
std::vector<MString> gLeftTold; // guarded by gKeptLock

void Empty(MXMLItem& item)
{
    item.Clear();
    item.name.Clear();
}

// Why a file that is there does not open, in the system's words; empty when
// it opens now.
MString OpenFailureReason(const MString& path)
{
    std::string native;
    MFilePlatform::ToUTF8(path, native);
    struct stat status {};
    if (::stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return MTranslateMessage(MString("It is a folder, not a file."));
    // Non-blocking: a pipe in its place must not hold the reader.
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return MString();
    }
    return MFilePlatform::SystemErrorText(errno);
}

// Why a file cannot be written where it is, in the system's words: its
// folder refuses new files (read-only, no permission). Empty when the
// folder takes them.
MString WriteFailureReason(const MString& path)
{
    std::string folder;
    if (!MFilePlatform::ToUTF8(MFile::GetDirectory(path), folder) || folder.empty())
        return MString();
    return ::access(folder.c_str(), W_OK) == 0 ? MString() : MFilePlatform::SystemErrorText(errno);
}

// A file left where it is, with its settings read as their defaults, is told
// once until it reads again: every read of it finds it so.
void NoteLeftAsItIs(const MString& path, const MString& reason)
{
    std::lock_guard<std::mutex> guard(gKeptLock);
    if (std::find(gLeftTold.begin(), gLeftTold.end(), path) != gLeftTold.end())
        return;
    gLeftTold.push_back(path);
    gKept.push_back(MKeptConfigurationFile{path, MString(), reason});
}

// A file that reads (or is gone) is told again should it stop reading.
void ForgetLeftAsItIs(const MString& path)
{
    std::lock_guard<std::mutex> guard(gKeptLock);
    gLeftTold.erase(std::remove(gLeftTold.begin(), gLeftTold.end(), path), gLeftTold.end());
}

MString RefusalOf(const MString& path)
{
    return MStringFormatter::Format(
        MTranslateMessage(MString("The configuration file \"{0}\" could not be read; it is left as it is.")), path);
}

// Whether the refusal is that of the file: its sentence, alone or with a
// reason after it.
bool IsRefusalOf(const MString& refusal, const MString& path)
{
    const MString head = RefusalOf(path);
    return refusal == head ||
           (refusal.GetLength() > head.GetLength() && refusal.Mid(0, head.GetLength()) == head &&
            refusal[head.GetLength()] == u'\n');
}

// No file at the path. One that cannot be looked at (a folder on the way
// that may not be searched) is there all the same, and does not open.
bool IsMissing(const MString& path)
{
    if (MFile::Exists(path))
        return false;
    std::string native;
    struct stat status {};
    return !MFilePlatform::ToUTF8(path, native) ||
           (::lstat(native.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

// A change's refusal says itself that the file is left, and why: only a
// read that takes the defaults in silence notes it.
MConfigurationRead LeftAsItIs(const MString& path, const MString& reason, MString* refusalReason)
{
    if (refusalReason)
        *refusalReason = reason;
    else
        NoteLeftAsItIs(path, reason);
    return MConfigurationRead::kUnreadable;
}

// refusalReason null: a read that notes a file left as it is; else a
// change's, which learns why.
MConfigurationRead Read(const MString& path, MXMLItem& item, MString* refusalReason)
{
    Empty(item);
    if (IsMissing(path)) {
        ForgetLeftAsItIs(path);
        return MConfigurationRead::kMissing;
    }
    std::unique_ptr<MFileStream> file;
    try {
        file = std::make_unique<MFileStream>(path, MFileStream::kRead);
    } catch (const MException&) {
        // Gone since it was seen, or not a file this process may read.
        if (IsMissing(path))
            return MConfigurationRead::kMissing;
        return LeftAsItIs(path, OpenFailureReason(path), refusalReason);
    }
    MString message;
    try {
        // What was opened is what is read: a save that renames a new file
        // into place meanwhile changes nothing here.
        item.LoadWhole(*file);
        ForgetLeftAsItIs(path);
        return MConfigurationRead::kLoaded;
    } catch (const MException& refusal) {
        message = refusal.GetMessage();
    }
    file.reset();
    Empty(item);
    MKeptConfigurationFile kept{path, MString(), message};
    try {
        kept.movedTo = MFile::KeepAsDamaged(path);
    } catch (const MException& failure) {
        return LeftAsItIs(path, message + "\n" + failure.GetMessage(), refusalReason);
    }
    ForgetLeftAsItIs(path);
    // The same bytes kept before (a damaged machine-wide file, copied anew
    // whenever the user's file is missing): not told again.
    if (MFile::DropRepeatedKeep(path, kept.movedTo))
        return MConfigurationRead::kKeptAside;
    std::lock_guard<std::mutex> guard(gKeptLock);
    gKept.push_back(std::move(kept));
    return MConfigurationRead::kKeptAside;
}

}  // namespace

MConfigurationRead ReadConfigurationFile(const MString& path, MXMLItem& item)
{
    return Read(path, item, nullptr);
}

void ReadConfigurationFileForChange(const MString& path, MXMLItem& item)
{
    MString reason;
    if (Read(path, item, &reason) != MConfigurationRead::kUnreadable)
        return;
    MString refusal = RefusalOf(path);
    if (!reason.IsEmpty())
        refusal += "\n" + reason;
    MThrowUntranslated(refusal);
}

void SaveConfigurationFile(const MString& path, const MXMLItem& item)
{
    try {
        item.SaveToFile(path, false, "utf-8");
    } catch (const MException& failure) {
        // The writer names the file; its folder tells why.
        const MString reason = WriteFailureReason(path);
        if (reason.IsEmpty())
            throw;
        throw MException(failure.GetContext(), failure.GetMessage() + "\n" + reason, failure.GetCode());
    }
}

void ChangeConfigurationFile(const MString& path, const MString& rootName,
                             const std::function<void(MXMLItem&)>& change)
{
    MFileLock lock(path);
    MXMLItem item;
    ReadConfigurationFileForChange(path, item);
    item.name = rootName;
    change(item);
    SaveConfigurationFile(path, item);
}

std::vector<MKeptConfigurationFile> TakeKeptConfigurationFiles()
{
    std::vector<MKeptConfigurationFile> taken;
    std::lock_guard<std::mutex> guard(gKeptLock);
    std::swap(taken, gKept);
    return taken;
}

void ForgetKeptConfigurationFilesToldBy(const MString& refusal)
{
    // The path stays among the files told of, so later reads note it no more.
    std::lock_guard<std::mutex> guard(gKeptLock);
    gKept.erase(std::remove_if(gKept.begin(), gKept.end(),
                               [&](const MKeptConfigurationFile& kept) {
                                   return kept.movedTo.IsEmpty() && IsRefusalOf(refusal, kept.path);
                               }),
                gKept.end());
}

MString DescribeKeptConfigurationFiles(const std::vector<MKeptConfigurationFile>& files)
{
    // A few by name: a box must stay readable however many were found.
    constexpr size_t kNamed = 5;
    MString text;
    for (size_t i = 0; i < std::min(files.size(), kNamed); ++i) {
        if (!text.IsEmpty())
            text += "\n\n";
        if (files[i].movedTo.IsEmpty())
            text += MStringFormatter::Format(
                MTranslateMessage(MString("The configuration file \"{0}\" could not be read; it is left as it is, "
                                          "and its settings are at their defaults.")),
                files[i].path);
        else
            text += MStringFormatter::Format(
                MTranslateMessage(MString("The configuration file \"{0}\" could not be read and has been kept as "
                                          "\"{1}\". Its settings are back to their defaults.")),
                files[i].path, files[i].movedTo);
        if (!files[i].message.IsEmpty()) {
            text += "\n";
            text += files[i].message;
        }
    }
    if (files.size() > kNamed) {
        text += "\n\n";
        text += MStringFormatter::Format(MTranslateMessage(MString("And {0} more.")),
                                         int32_t(files.size() - kNamed));
    }
    return text;
}
