#pragma once
// Stand-in for the file streams, used by the XML document's file operations
// until those streams exist: plain POSIX files by UTF-8 path. It keeps the
// file streams' messages and codes; home expansion and the File Manager's
// behaviour are left to the real streams.

#include "io/MStream.h"

#include <memory>

class MString;

// Opens an existing file for reading; throws "File \"{0}\" could not be
// open. Make sure it exists." (code 257).
std::unique_ptr<MStream> MOpenXMLFileForReading(const MString& path);

// Writes a file anew through a temporary file beside it, so that a failed
// write leaves an existing file intact: Commit renames the temporary over
// the path; destroying the writer without Commit removes the temporary.
class MXMLFileWriter {
public:
    // Throws "File \"{0}\" could not be created. Make sure there is no
    // write-protected file already existing." (code 257).
    explicit MXMLFileWriter(const MString& path);
    ~MXMLFileWriter();
    MXMLFileWriter(const MXMLFileWriter&) = delete;
    MXMLFileWriter& operator=(const MXMLFileWriter&) = delete;

    MStream& GetStream();
    // Flushes, closes and renames; a failure throws the write error and
    // leaves the old file in place.
    void Commit();

private:
    struct State;
    std::unique_ptr<State> fState;
};
