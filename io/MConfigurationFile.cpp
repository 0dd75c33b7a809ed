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
    try {
        kept.movedTo = MFile::KeepAsDamaged(path);
    } catch (const MException&) {
        return MConfigurationRead::kUnreadable;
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
