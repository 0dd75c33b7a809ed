#pragma once
// The stream over a file's data fork: every file the system loads or saves
// (configuration, presets, window states, caches, images, fonts).
//
// A file opened with the create bit is saved safely: the bytes go to a new
// file beside it, which takes the file's name only when Close finishes it
// (flushed to the disk first). Until then, and after any failure, the old
// file stays as it was. A stream destroyed while an exception unwinds the
// stack, or after a failed write, keeps the old file.

#include "core/MString.h"
#include "io/MSafeSave.h"
#include "io/MStream.h"

#include <cstdint>

class MFileStream : public MStream {
public:
    // Open mode bits. The system opens with kRead (an existing file) and
    // kWrite | kCreate (a new file that replaces any file of that path).
    enum : int32_t {
        kRead = 1,
        kWrite = 2,
        kCreate = 4,
    };

    // Opens the file; fails as Open does.
    MFileStream(const MString& path, int32_t mode);
    // Closes an open file (finishing a safe save); a failure there is
    // dropped, so call Close to learn of it.
    ~MFileStream() override;
    MFileStream(const MFileStream&) = delete;
    MFileStream& operator=(const MFileStream&) = delete;

    // Closes the stream, then opens the path (normalised by ExpandHomePath;
    // an empty path reopens the stored one). Throws (code 257) "File \"{0}\"
    // could not be open. Make sure it exists." or, with kCreate, "File
    // \"{0}\" could not be created. Make sure there is no write-protected
    // file already existing."; the stream is closed then.
    void Open(const MString& path, int32_t mode);

    // Every operation below except Close requires an open file, else throws
    // "File stream is not initialized." (code 258).
    // Throws "Error writing to file \"{0}\". Probably disk full." (code 256)
    // when the file takes no more bytes.
    void Write(const void* bytes, int32_t count) override;
    // Throws "Error reading from file \"{0}\"." (code 256); the end of the
    // file is no error.
    int32_t Read(void* buffer, int32_t count) override;
    // Origin 2 from the end, 1 from the current position, any other value
    // from the start. Throws "Could not perform file seek." (code 256) before
    // the start or past the end.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t GetPosition() override;
    // Writes the file through to the disk.
    void Flush() override;
    // Compares the position with the size the file had when opened.
    bool IsEOF() override;
    // The file ends at the current position.
    void Truncate() override;
    int64_t GetSize() override;
    bool IsValid() override { return fOpen; }
    // Closes the file; a safe save takes the file's name now, or throws the
    // writing failure (code 256) and leaves the old file. A closed stream
    // may be opened again.
    virtual void Close();

    const MString& GetPath() const { return fPath; }

private:
    void RequireOpen() const;
    [[noreturn]] void ThrowWriteFailure();

    MString fPath;
    int32_t fFork = 0;
    bool fOpen = false;
    int64_t fSize = 0;
    MSafeSave fSave;  // active while a file opened with kCreate is written
};
