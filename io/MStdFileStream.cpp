/*
 * Implements file streams on stdio FILE handles, opened through a non-blocking open that accepts
 * only regular files. Open chooses read-only, in-place read-write, or a safe save in which the
 * replacement file is opened instead of the target. Close flushes and syncs a safe save, closes
 * the handles and passes the outcome to MSafeSave::Finish. Reading and writing share one FILE, so
 * PrepareFor inserts the seek stdio requires when the direction changes. MConsoleStream reuses the
 * two handle fields for the files it is given and never closes them.
 */
#include "io/MStdFileStream.h"

#include "core/MBuffer.h"
#include "core/MPath.h"
#include "io/MFilePlatform.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// fopen for regular files only: opened without blocking, so that a pipe or
// device named by the path never stalls the caller.
FILE* OpenRegularFile(const MString& path, int flags, const char* mode)
{
    std::string bytes;
    // A path that cannot be converted opens nothing and leads to the caller's open failure.
    if (!MFilePlatform::ToUTF8(path, bytes))
        return nullptr;
    // O_NONBLOCK keeps open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
    // the controlling terminal. There is no O_CREAT, so the file must already exist.
    const int descriptor = open(bytes.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    FILE* file = nullptr;
    // Blocking is restored only after fstat confirms a regular file, so later reads and writes
    // behave normally.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
        file = fdopen(descriptor, mode);
    // Closes the descriptor on every failure, including a failed fdopen.
    if (!file)
        close(descriptor);
    return file;
}

}  // namespace

MStdFileStream::~MStdFileStream()
{
    if (!fInput && !fOutput)
        return;
    // Must come before Close, so that a destruction during unwinding counts as a failed save.
    fSave.NoteDestruction();
    MEntryPoint("MStdFileStream::~MStdFileStream", [this] { MStdFileStream::Close(); });
}

void MStdFileStream::Open(const MString& path, int32_t mode)
{
    Close();
    if (!path.IsEmpty())
        fPath = path;
    FILE* file = nullptr;
    if (!fPath.IsEmpty()) {
        // Without kWrite and kRead, file stays null and the call ends in the open failure.
        if (!(mode & kWrite)) {
            if (mode & kRead)
                file = OpenRegularFile(fPath, O_RDONLY, "rb");
        } else if (mode & kCreate) {
            // Begin has already created the empty replacement, which is why it can be opened
            // read-write without creating it. The target itself is not touched.
            if (fSave.Begin(ExpandHomePath(fPath)))
                file = OpenRegularFile(fSave.GetReplacement(), O_RDWR, "r+b");
        } else {
            file = OpenRegularFile(fPath, O_RDWR, "r+b");
        }
    }
    if (!file) {
        // Removes any replacement Begin made when the open did not succeed.
        fSave.Abandon();
        MFilePlatform::ThrowOpenFailure(fPath, (mode & kCreate) != 0);
    }
    fInput = fOutput = file;
    fLastDirection = kNeither;
    // Cached for IsEOF; later writes do not update it.
    fSize = GetSize();
}

void MStdFileStream::Close()
{
    if (!fInput && !fOutput)
        return;
    bool clean = true;
    // Only a safe save is flushed and synced, so the replacement is on the disk before it takes
    // the target's name.
    if (fSave.IsActive())
        clean = fflush(fOutput) == 0 && fsync(fileno(fOutput)) == 0;
    // fclose runs first in each expression, so every handle is closed even after an earlier
    // failure.
    if (fInput)
        clean = fclose(fInput) == 0 && clean;
    if (fOutput && fOutput != fInput)
        clean = fclose(fOutput) == 0 && clean;
    // Cleared before Finish, so a throw from Finish still leaves the stream closed.
    fInput = fOutput = nullptr;
    fSave.Finish(fPath, clean);
}

void MStdFileStream::RequireOpen() const
{
    if (!fInput && !fOutput)
        MFilePlatform::ThrowNotInitialized();
}

void MStdFileStream::PrepareFor(Direction direction)
{
    // Needed only when both roles share one FILE; for example, a read straight after a write gets
    // a zero seek first.
    if (fLastDirection != kNeither && fLastDirection != direction && fInput == fOutput)
        fseeko(fInput, 0, SEEK_CUR);
    fLastDirection = direction;
}

void MStdFileStream::ThrowWriteFailure()
{
    fSave.MarkFailed();
    MFilePlatform::ThrowWriteFailure(fPath);
}

void MStdFileStream::Write(const void* bytes, int32_t count)
{
    RequireOpen();
    PrepareFor(kWriting);
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const size_t written = fwrite(next, 1, size_t(count), fOutput);
        // fwrite may write only part of the bytes; the loop continues with the rest, and only a
        // write of zero bytes is a failure.
        if (written < 1)
            ThrowWriteFailure();
        next += written;
        count -= int32_t(written);
    }
}

int32_t MStdFileStream::Read(void* buffer, int32_t count)
{
    RequireOpen();
    if (count < 1)
        return 0;
    PrepareFor(kReading);
    const size_t read = fread(buffer, 1, size_t(count), fInput);
    // A short read at the end of the file is not an error; only a stream error throws.
    if (read != size_t(count) && !feof(fInput) && ferror(fInput))
        MFilePlatform::ThrowReadFailure(fPath);
    return int32_t(read);
}

void MStdFileStream::Seek(int64_t offset, int32_t origin)
{
    RequireOpen();
    // The origin is checked first and passed to fseeko unchanged. The seek also meets stdio's
    // rule, so the direction is reset.
    if (origin < kFromStart || origin > kFromEnd || fseeko(fInput, offset, origin) != 0)
        MFilePlatform::ThrowSeekFailure();
    fLastDirection = kNeither;
}

int64_t MStdFileStream::GetPosition()
{
    RequireOpen();
    return ftello(fInput);
}

void MStdFileStream::Flush()
{
    RequireOpen();
    if (fflush(fOutput) != 0)
        ThrowWriteFailure();
}

bool MStdFileStream::IsEOF()
{
    return GetPosition() >= fSize;
}

void MStdFileStream::Truncate()
{
    RequireOpen();
    const int64_t position = GetPosition();
    // Flushing first puts buffered bytes into the file before it is cut at the position.
    if (fflush(fOutput) != 0 || position < 0 || ftruncate(fileno(fOutput), position) != 0)
        ThrowWriteFailure();
}

int64_t MStdFileStream::GetSize()
{
    RequireOpen();
    // Moves to the end and back to the old position; the seeks reset the direction as well.
    const off_t position = ftello(fInput);
    fseeko(fInput, 0, SEEK_END);
    const off_t size = ftello(fInput);
    fseeko(fInput, position, SEEK_SET);
    fLastDirection = kNeither;
    return size;
}

// ---- Console -------------------------------------------------------------------

MConsoleStream::MConsoleStream(FILE* input, FILE* output)
{
    fInput = input;
    fOutput = output;
}

MConsoleStream::~MConsoleStream()
{
    // Standard input and output belong to the process.
    fInput = fOutput = nullptr;
}

void MConsoleStream::Write(const void* bytes, int32_t count)
{
    if (!fOutput)
        return;
    const auto* next = static_cast<const unsigned char*>(bytes);
    for (int32_t i = 0; i < count; ++i)
        putc(next[i], fOutput);
}

int32_t MConsoleStream::Read(void* buffer, int32_t count)
{
    // A negative count is returned as it is; a missing input gives 0.
    if (count < 1 || !fInput)
        return count < 1 ? count : 0;
    auto* next = static_cast<unsigned char*>(buffer);
    int32_t stored = 0;
    while (stored < count) {
        const int byte = getc(fInput);
        if (byte == EOF)
            break;
        next[stored++] = static_cast<unsigned char>(byte);
    }
    return stored;
}

int32_t MConsoleStream::ReadLine(char* buffer, int32_t size)
{
    // Throws only when both files are missing; with only an output, the result is kLineNone.
    RequireOpen();
    if (!fInput || !fgets(buffer, size, fInput)) {
        buffer[0] = 0;
        return kLineNone;
    }
    // The last carriage return is cut before the last line feed. "abc\r\n" gives "abc", and
    // "a\rb\n" gives "a".
    if (char* carriageReturn = std::strrchr(buffer, '\r'))
        *carriageReturn = 0;
    if (char* lineFeed = std::strrchr(buffer, '\n'))
        *lineFeed = 0;
    return kLineComplete;
}

void MConsoleStream::WriteString(const MString& text)
{
    RequireOpen();
    const MCHARBuffer bytes = text.ToCHARBuffer(true);
    // A null byte pointer is written as empty text.
    if (fOutput)
        fputs(bytes.GetBytes() ? bytes.GetBytes() : "", fOutput);
}

void MConsoleStream::WriteLine(const MString& text)
{
    WriteString(text);
    if (fOutput)
        fputs("\n", fOutput);
}

bool MConsoleStream::IsEOF()
{
    RequireOpen();
    return !fInput || feof(fInput);
}

void MConsoleStream::Truncate()
{
    ThrowNotImplemented("truncate stream");
}

void MConsoleStream::Close()
{
}
