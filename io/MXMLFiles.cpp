/*
 * Opens XML files for reading and writes them by replacing the target in one rename. Both use
 * PosixFileStream, an MStream over a stdio FILE that reports failures with the file streams'
 * message texts. MXMLFileWriter writes into a temporary file made by mkstemp beside the target.
 * Commit flushes, syncs and closes it, then renames it over the target; a writer destroyed without
 * Commit deletes the temporary and leaves the target as it was.
 */
#include "io/MXMLFiles.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string PathBytes(const MString& path)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    // A buffer without bytes gives an empty string rather than constructing one from a null
    // pointer.
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", static_cast<size_t>(bytes.GetSize()));
}

[[noreturn]] void ThrowFileError(const char* pattern, const MString& path, int32_t code)
{
    // The pattern is translated first, then {0} is filled with the path; the exception's context
    // stays empty.
    throw MException(MString(), MStringFormatter::Format(MTranslateMessage(pattern), path), code);
}

// A stdio file with the file streams' failure texts.
class PosixFileStream final : public MStream {
public:
    PosixFileStream(std::FILE* file, const MString& path) : fFile(file), fPath(path) {}
    ~PosixFileStream() override { Close(); }

    void Write(const void* bytes, int32_t count) override
    {
        const char* next = static_cast<const char*>(bytes);
        // fwrite may write fewer bytes than asked; the loop resumes where it stopped and throws
        // only when a call writes nothing at all.
        while (count > 0) {
            const size_t written = std::fwrite(next, 1, static_cast<size_t>(count), fFile);
            if (written < 1)
                ThrowFileError("Error writing to file \"{0}\". Probably disk full.", fPath, MException::kStreamData);
            next += written;
            count -= static_cast<int32_t>(written);
        }
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        if (count < 1)
            return 0;
        const size_t read = std::fread(buffer, 1, static_cast<size_t>(count), fFile);
        // A short count is an error only when the error flag is set without end-of-file; otherwise
        // it is the normal short read of an exhausted file.
        if (read != static_cast<size_t>(count) && !std::feof(fFile) && std::ferror(fFile))
            ThrowFileError("Error reading from file \"{0}\".", fPath, MException::kStreamData);
        return static_cast<int32_t>(read);
    }
    void Seek(int64_t offset, int32_t origin) override
    {
        // Origins outside 0 to 2 are refused before fseeko, which receives the origin unchanged.
        if (origin < 0 || origin > 2 || fseeko(fFile, static_cast<off_t>(offset), origin) != 0)
            MThrow("Could not perform file seek.", MException::kStreamData);
    }
    int64_t GetPosition() override { return static_cast<int64_t>(ftello(fFile)); }
    void Flush() override
    {
        if (std::fflush(fFile) != 0)
            ThrowFileError("Error writing to file \"{0}\". Probably disk full.", fPath, MException::kStreamData);
    }
    // GetSize seeks, so each call moves the position to the end and back.
    bool IsEOF() override { return GetPosition() >= GetSize(); }
    int64_t GetSize() override
    {
        // Saves the position, seeks to the end to read the size, then restores the saved position.
        const off_t here = ftello(fFile);
        fseeko(fFile, 0, SEEK_END);
        const off_t size = ftello(fFile);
        fseeko(fFile, here, SEEK_SET);
        return static_cast<int64_t>(size);
    }
    // Closes the file; false when its last bytes could not be written.
    bool Close()
    {
        if (!fFile)
            return true;
        // fsync after fflush pushes the data to the disk, so Commit learns of a write failure
        // before renaming; the file is closed even when syncing failed.
        const bool synced = std::fflush(fFile) == 0 && fsync(fileno(fFile)) == 0;
        const bool closed = std::fclose(fFile) == 0;
        // Cleared so the destructor's later Close returns at once.
        fFile = nullptr;
        return synced && closed;
    }
    const MString& GetPath() const { return fPath; }

private:
    std::FILE* fFile;
    MString fPath;
};

} // namespace

std::unique_ptr<MStream> MOpenXMLFileForReading(const MString& path)
{
    // An empty path is refused without calling fopen.
    std::FILE* file = path.IsEmpty() ? nullptr : std::fopen(PathBytes(path).c_str(), "rb");
    if (!file)
        ThrowFileError("File \"{0}\" could not be open. Make sure it exists.", path, MException::kStreamSetup);
    return std::make_unique<PosixFileStream>(file, path);
}

struct MXMLFileWriter::State {
    std::string target;
    std::string temporary;
    std::unique_ptr<PosixFileStream> stream;
};

MXMLFileWriter::MXMLFileWriter(const MString& path) : fState(std::make_unique<State>())
{
    fState->target = PathBytes(path);
    // mkstemp replaces the six X characters in place, hence the string's own data is passed; the
    // temporary lies beside the target so the rename stays within one directory.
    fState->temporary = fState->target + ".XXXXXX";
    const int descriptor = path.IsEmpty() ? -1 : mkstemp(fState->temporary.data());
    std::FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "w+b");
    if (!file) {
        // When fdopen fails the descriptor is still open and the file exists, so both are undone
        // before throwing.
        if (descriptor >= 0) {
            close(descriptor);
            unlink(fState->temporary.c_str());
        }
        ThrowFileError("File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
                       path, MException::kStreamSetup);
    }
    // Sets the temporary's permissions to 0644, which the target has after the rename.
    fchmod(descriptor, 0644);
    fState->stream = std::make_unique<PosixFileStream>(file, path);
}

MXMLFileWriter::~MXMLFileWriter()
{
    // Commit resets the stream, so only a writer that never committed closes and deletes its
    // temporary here.
    if (fState->stream) {
        fState->stream.reset();
        unlink(fState->temporary.c_str());
    }
}

MStream& MXMLFileWriter::GetStream()
{
    return *fState->stream;
}

void MXMLFileWriter::Commit()
{
    // The path is copied out before the stream that holds it is destroyed, since the failure
    // message needs it.
    const MString path = fState->stream->GetPath();
    const bool written = fState->stream->Close();
    fState->stream.reset();
    // On a failed close or rename the temporary is removed; the target is replaced only by a
    // successful rename.
    if (!written || std::rename(fState->temporary.c_str(), fState->target.c_str()) != 0) {
        unlink(fState->temporary.c_str());
        ThrowFileError("Error writing to file \"{0}\". Probably disk full.", path, MException::kStreamData);
    }
}
