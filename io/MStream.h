#pragma once
// The framework's abstract byte stream. Files, memory, hexadecimal text, the
// compressor, ciphers, hashes and network connections are all streams; filter
// streams stack, each holding a pointer to the stream below without owning it.
//
// Conventions of every stream:
// - Counts of Write, Read, ReadLine and WriteFill are 32-bit; positions,
//   offsets and sizes are 64-bit.
// - Read returns the bytes it delivered; fewer than asked (0 included) means
//   the source is exhausted for now, which is not a failure.
// - An operation a stream lacks throws MException "Service \"{0}\" is not
//   implemented." (code 1) naming the service.
// - Every failure is an MException with an empty context.

#include "core/MObject.h"

#include <cstdint>

class MString;

class MStream : public MObject {
public:
    // Seek origins.
    enum : int32_t {
        kFromStart = 0,
        kFromCurrent = 1,
        kFromEnd = 2,
    };
    // ReadLine statuses.
    enum : int32_t {
        kLineComplete = 0,  // ended at a line feed, or the stream ended after some byte of it
        kLineContinues = 1, // the buffer filled up before the line ended
        kLineNone = 2,      // the stream ended before any byte of this call
    };

    MStream() = default;
    ~MStream() override;

    // The stream this one is built on. Default: "return substream" is missing.
    virtual MStream* GetSubStream();
    // Default: "write to stream" is missing.
    virtual void Write(const void* bytes, int32_t count);
    // Writes count zero bytes through Write, 1024 at a time.
    virtual void WriteFill(int32_t count);
    // Returns the bytes delivered. Default: "read from stream" is missing.
    virtual int32_t Read(void* buffer, int32_t count);
    // Reads one line into buffer (at most size - 1 bytes and a terminating
    // zero) and returns a status above. Carriage returns are dropped; a line
    // feed or a zero byte ends the line. The default reads byte by byte.
    virtual int32_t ReadLine(char* buffer, int32_t size);
    // The text's UTF-8 bytes in one Write, without terminator or byte-order
    // mark.
    virtual void WriteString(const MString& text);
    // WriteString, then one line feed (0x0A).
    virtual void WriteLine(const MString& text);
    // The default moves forward only, by reading; a backward move is the
    // missing service "backward seek in a stream", an unknown origin fails
    // with "Invalid seek origin." (code 2). Running out of data stops it.
    virtual void Seek(int64_t offset, int32_t origin);
    // Default: "get stream position" is missing.
    virtual int64_t GetPosition();
    // Default: "flush stream" is missing.
    virtual void Flush();
    // Default: "end of stream test" is missing.
    virtual bool IsEOF();
    // Cuts the stream at the current position; a stream that can do so stays
    // open for reading and writing afterwards. Default: "truncate stream" is
    // missing.
    virtual void Truncate();
    // Default: "stream size detection" is missing.
    virtual int64_t GetSize();
    // Default: true.
    virtual bool IsValid();

    // Copies everything that remains in the source into the target, in
    // chunks of 4096 bytes.
    static void Copy(MStream& source, MStream& target);
    // Throws "Could not read required data from stream." (code 256). Readers
    // that need an exact count call it when Read delivers less.
    [[noreturn]] static void ThrowReadFailure();
    // One line as 8-bit text (no UTF-8 decoding); an empty line gives an
    // empty text, the end of the stream throws "Could not load a line from
    // stream." (code 256).
    static MString ReadLineText(MStream& stream);
    // The remaining bytes (all of them when fromStart) as upper-case
    // hexadecimal text.
    static MString ReadAllAsHex(MStream& stream, bool fromStart);
    // Writes the bytes the hexadecimal text spells; a last odd character is
    // ignored, a non-digit throws (code 0) after the bytes before it.
    static void WriteHex(MStream& stream, const MString& text);

    // Throws "Service \"{0}\" is not implemented." (code 1) naming the service.
    [[noreturn]] static void ThrowNotImplemented(const char* service);
    // Throws "Invalid seek origin." (code 2, untranslated).
    [[noreturn]] static void ThrowInvalidSeekOrigin();

protected:
    MStream(const MStream&) = default;
    MStream& operator=(const MStream&) = default;
};

// The base of streams that forward to another stream, which they do not own.
class MDispatchStream : public MStream {
public:
    explicit MDispatchStream(MStream* target) : fTarget(target) {}
    ~MDispatchStream() override;
    MDispatchStream(const MDispatchStream&) = delete;
    MDispatchStream& operator=(const MDispatchStream&) = delete;

    MStream* GetTarget() const { return fTarget; }

protected:
    MStream* fTarget;
};
