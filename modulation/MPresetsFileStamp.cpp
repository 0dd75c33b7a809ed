/*
 * Refreshes a stamp from the file on disk. The size is read first, then the modification time,
 * which falls back to the stored time if it can't be read.
 */
#include "modulation/MPresetsFileStamp.h"

#include "core/MException.h"
#include "io/MFile.h"

void UpdatePresetsFileTime(MPresetsFileStamp& stamp, const MString& path) noexcept
{
    MEntryPoint("LoadXML test cache", [&] {
        stamp.size = MFile::GetFileSize(path);
        MDateTime modified = stamp.modified;
        MFile::GetFileTimes(path, nullptr, &modified, nullptr);
        stamp.modified = modified;
    });
}
