#include "io/MConfigurationFile.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MXMLItem.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Kept files not told yet: a host may read a configuration on any of its
// threads (a bus layout at creation), the editor tells on the main thread.
std::mutex gKeptLock;
std::vector<MKeptConfigurationFile> gKept; // guarded by gKeptLock

void Empty(MXMLItem& item)
{
    item.Clear();
    item.name.Clear();
}

// The kept file before the first free number (the one the next file kept
// takes), or empty.
MString LastKept(const MString& path)
{
    MString last;
    for (int32_t n = 1; n < 1000; ++n) {
        MString candidate = path;
        candidate += MString::Format(".damaged-%d", n);
        if (!MFile::Exists(candidate))
            break;
        last = candidate;
    }
    return last;
}

// The bytes of a file; false when it does not read.
bool ReadBytes(const MString& path, std::string& bytes)
{
    try {
        MFileStream file(path, MFileStream::kRead);
        bytes.resize(size_t(file.GetSize()));
        return file.Read(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    } catch (const MException&) {
        return false;
    }
}

// Compared up to a mebibyte, far above any configuration of ours: a larger
// file is kept again rather than read whole twice.
bool SameBytes(const MString& a, const MString& b)
{
    const int64_t size = MFile::GetFileSize(a);
    if (size < 0 || size > (int64_t(1) << 20) || size != MFile::GetFileSize(b))
        return false;
    std::string first, second;
    return ReadBytes(a, first) && ReadBytes(b, second) && first == second;
}

}  // namespace

MConfigurationRead ReadConfigurationFile(const MString& path, MXMLItem& item)
{
    Empty(item);
    if (!MFile::Exists(path))
        return MConfigurationRead::kMissing;
    std::unique_ptr<MFileStream> file;
    try {
        file = std::make_unique<MFileStream>(path, MFileStream::kRead);
    } catch (const MException&) {
        // Gone since it was seen, or not a file this process may read.
        return MFile::Exists(path) ? MConfigurationRead::kUnreadable : MConfigurationRead::kMissing;
    }
    MString message;
    try {
        // What was opened is what is read: a save that renames a new file
        // into place meanwhile changes nothing here.
        item.LoadWhole(*file);
        return MConfigurationRead::kLoaded;
    } catch (const MException& refusal) {
        message = refusal.GetMessage();
    }
    file.reset();
    Empty(item);
    MKeptConfigurationFile kept{path, MString(), message};
    const MString last = LastKept(path);
    try {
        kept.movedTo = MFile::KeepAsDamaged(path);
    } catch (const MException&) {
        return MConfigurationRead::kUnreadable;
    }
    // The same bytes kept before (a damaged machine-wide file, copied anew
    // whenever the user's file is missing): the copy goes and is not told
    // again, so that reading never fills the folder. What was moved is
    // compared, never the path, so a file saved meanwhile is never lost.
    if (!last.IsEmpty() && SameBytes(last, kept.movedTo)) {
        try {
            MFile::DeleteFile(kept.movedTo);
            return MConfigurationRead::kKeptAside;
        } catch (const MException&) {
        }
    }
    std::lock_guard<std::mutex> guard(gKeptLock);
    gKept.push_back(std::move(kept));
    return MConfigurationRead::kKeptAside;
}

void ReadConfigurationFileForChange(const MString& path, MXMLItem& item)
{
    if (ReadConfigurationFile(path, item) == MConfigurationRead::kUnreadable)
        MThrowUntranslated(MStringFormatter::Format(
            MTranslateMessage(MString("The configuration file \"{0}\" could not be read; it is left as it is.")),
            path));
}

std::vector<MKeptConfigurationFile> TakeKeptConfigurationFiles()
{
    std::vector<MKeptConfigurationFile> taken;
    std::lock_guard<std::mutex> guard(gKeptLock);
    std::swap(taken, gKept);
    return taken;
}

MString DescribeKeptConfigurationFiles(const std::vector<MKeptConfigurationFile>& files)
{
    // A few by name: a box must stay readable however many were found.
    constexpr size_t kNamed = 5;
    MString text;
    for (size_t i = 0; i < std::min(files.size(), kNamed); ++i) {
        if (!text.IsEmpty())
            text += "\n\n";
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
