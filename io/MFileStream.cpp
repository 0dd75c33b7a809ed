/*
 * Runs MFileStream over a file's data fork with the platform fork calls. Open opens a fork on the
 * path itself or, with kCreate, on the replacement that fSave.Begin prepares. Close flushes an
 * active save, closes the fork and hands the outcome to fSave.Finish. RequireOpen guards the
 * reading, writing and positioning calls, and fSize is taken once at Open.
 */
#include "io/MFileStream.h"

#include "core/MPath.h"
#include "io/MFilePlatform.h"

MFileStream::MFileStream(const MString& path, int32_t mode)
{
    Open(path, mode);
}

MFileStream::~MFileStream()
{
    if (!fOpen)
        return;
    // fSave hears of the destruction before Close finishes it.
    fSave.NoteDestruction();
    MEntryPoint("MFileStream::~MFileStream", [this] { Close(); });
}

void MFileStream::Open(const MString& path, int32_t mode)
{
    // Closing first finishes any earlier fork before fPath changes; an empty path keeps the stored
    // path.
    Close();
    if (!path.IsEmpty())
        fPath = ExpandHomePath(path);
    const bool create = (mode & kCreate) != 0;
    bool opened = false;
    if (!fPath.IsEmpty()) {
        FSRef ref;
        const bool made = create ? fSave.Begin(fPath) && MFilePlatform::Resolve(fSave.GetReplacement(), ref)
                                 : MFilePlatform::Resolve(fPath, ref);
        // No kWrite opens read-only; kWrite with kRead opens read-write; kWrite alone, as in
        // kWrite | kCreate = 6, opens write-only.
        const int8_t permission = !(mode & kWrite) ? fsRdPerm : (mode & kRead) ? fsRdWrPerm : fsWrPerm;
        opened = made && FSOpenFork(&ref, 0, nullptr, permission, &fFork) == noErr;
    }
    if (!opened) {
        // A failed open drops any replacement already begun, so the old file stays.
        fSave.Abandon();
        fFork = 0;
        MFilePlatform::ThrowOpenFailure(fPath, create);
    }
    fOpen = true;
    fSize = GetSize();
}

void MFileStream::Close()
{
    if (!fOpen)
        return;
    // Only a safe save is flushed here; Finish is told of success only when the flush and the
    // close both succeeded.
    const bool flushed = !fSave.IsActive() || FSFlushFork(fFork) == noErr;
    const bool closed = FSCloseFork(fFork) == noErr;
    // The stream is marked closed before Finish, so a throw from Finish leaves it closed.
    fFork = 0;
    fOpen = false;
    fSave.Finish(fPath, flushed && closed);
}

void MFileStream::RequireOpen() const
{
    if (!fOpen)
        MFilePlatform::ThrowNotInitialized();
}

void MFileStream::ThrowWriteFailure()
{
    fSave.MarkFailed();
    MFilePlatform::ThrowWriteFailure(fPath);
}

void MFileStream::Write(const void* bytes, int32_t count)
{
    RequireOpen();
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        ByteCount written = 0;
        // Progress is judged by the bytes written: 10 asked with 4 written goes on from the fifth
        // byte with 6 left; none written fails.
        FSWriteFork(fFork, fsAtMark, 0, ByteCount(count), next, &written);
        if (written == 0)
            ThrowWriteFailure();
        next += written;
        count -= int32_t(written);
    }
}

int32_t MFileStream::Read(void* buffer, int32_t count)
{
    RequireOpen();
    if (count < 1)
        return 0;
    ByteCount read = 0;
    const OSErr result = FSReadFork(fFork, fsAtMark, 0, ByteCount(count), buffer, &read);
    // eofErr marks the end of the file: the bytes read before it are returned, and 0 once at the
    // end.
    if (result != noErr && result != eofErr)
        MFilePlatform::ThrowReadFailure(fPath);
    return int32_t(read);
}

void MFileStream::Seek(int64_t offset, int32_t origin)
{
    RequireOpen();
    const uint16_t mode = origin == kFromEnd ? fsFromLEOF : origin == kFromCurrent ? fsFromMark : fsFromStart;
    if (FSSetForkPosition(fFork, mode, offset) != noErr)
        MFilePlatform::ThrowSeekFailure();
}

int64_t MFileStream::GetPosition()
{
    RequireOpen();
    int64_t position = 0;
    if (FSGetForkPosition(fFork, &position) != noErr)
        MFilePlatform::ThrowReadFailure(fPath);
    return position;
}

void MFileStream::Flush()
{
    RequireOpen();
    if (FSFlushFork(fFork) != noErr)
        ThrowWriteFailure();
}

bool MFileStream::IsEOF()
{
    // fSize is the size at Open, so bytes written since do not move the end this sees.
    return GetPosition() >= fSize;
}

void MFileStream::Truncate()
{
    RequireOpen();
    if (FSSetForkSize(fFork, fsAtMark, 0) != noErr)
        ThrowWriteFailure();
}

int64_t MFileStream::GetSize()
{
    RequireOpen();
    int64_t size = 0;
    if (FSGetForkSize(fFork, &size) != noErr)
        MFilePlatform::ThrowReadFailure(fPath);
    return size;
}
