#pragma once
// File streams over the C standard I/O library: MStdFileStream on a file of
// a path, MConsoleStream on the process's console.
//
// Opened with the create bit, the file is saved safely as MFileStream's is:
// the bytes go to a new file beside it that takes its name when Close
// finishes it, so the old file stays whole until then and after any failure.

#include "core/MString.h"
#include "io/MSafeSave.h"
#include "io/MStream.h"

#include <cstdint>
#include <cstdio>

class MStdFileStream : public MStream {
public:
    // The open mode bits of MFileStream.
    enum : int32_t {
        kRead = 1,
        kWrite = 2,
        kCreate = 4,
    };

    // A closed stream without a path.
    MStdFileStream() = default;
    ~MStdFileStream() override;
    MStdFileStream(const MStdFileStream&) = delete;
    MStdFileStream& operator=(const MStdFileStream&) = delete;

    // Closes the stream and opens the path (kept as given; an empty path
    // reopens the stored one): kRead reads an existing file, kWrite without
    // kCreate writes it in place, kWrite | kCreate makes it anew. Without
    // kRead or kWrite nothing is opened. Failures as MFileStream::Open's.
    void Open(const MString& path, int32_t mode);

    // Every operation below except Close requires an open file, else throws
    // "File stream is not initialized." (code 258); failures as
    // MFileStream's.
    void Write(const void* bytes, int32_t count) override;
    int32_t Read(void* buffer, int32_t count) override;
    // C origins 0, 1, 2; any other fails. Moving past the end is allowed.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t GetPosition() override;
    void Flush() override;
    // Compares the position with the size the file had when opened.
    bool IsEOF() override;
    // The file ends at the current position; the stream stays open as it was.
    void Truncate() override;
    int64_t GetSize() override;
    bool IsValid() override { return fInput || fOutput; }
    // Closes the file; a safe save takes the file's name now, or throws the
    // writing failure (code 256) and leaves the old file.
    virtual void Close();

    const MString& GetPath() const { return fPath; }

protected:
    enum Direction : uint8_t { kNeither, kReading, kWriting };

    void RequireOpen() const;
    // Standard I/O needs a seek between writing and reading the same file.
    void PrepareFor(Direction direction);
    [[noreturn]] void ThrowWriteFailure();

    MString fPath;
    FILE* fInput = nullptr;   // reading, seeking, positions, size
    FILE* fOutput = nullptr;  // writing and flushing
    int64_t fSize = 0;
    Direction fLastDirection = kNeither;
    MSafeSave fSave;
};

// The process's console: reads the input file and writes the output file
// its owner gives (standard input and output), and never closes them.
class MConsoleStream : public MStdFileStream {
public:
    MConsoleStream(FILE* input = stdin, FILE* output = stdout);
    ~MConsoleStream() override;

    // Byte by byte through the output file.
    void Write(const void* bytes, int32_t count) override;
    // Byte by byte until count bytes or the end of the input.
    int32_t Read(void* buffer, int32_t count) override;
    // One fgets: the text up to its last carriage return, then up to its
    // last line feed, with status 0; 2 at the end of the input. A line longer
    // than the buffer comes in pieces, each with status 0.
    int32_t ReadLine(char* buffer, int32_t size) override;
    // The 8-bit copy of the text (no UTF-8).
    void WriteString(const MString& text) override;
    void WriteLine(const MString& text) override;
    // The end of the input.
    bool IsEOF() override;
    // Refused: the console is no file ("truncate stream" is missing).
    void Truncate() override;
    // Does nothing: the console stays open.
    void Close() override;
};
