#pragma once
// The path rules every data file is found by: creating a whole folder path,
// copying a tree, and reading a small text file as 8-bit text. The special
// folders and data roots themselves are MModule's (io/MModule.h).

#include "core/MString.h"

class MStream;

namespace MFile {

// Creates every missing folder of the path; nothing for an empty path or an
// existing folder. Throws "Could not create path \"{0}\"." naming the level
// that could not be made (folders made before it stay).
void CreatePath(const MString& path);
// Copies a file, or a folder with everything in it, to the destination.
void CopyTree(const MString& source, const MString& destination);

}  // namespace MFile

// The rest of the stream (all of it when rewind is set) as 8-bit text, each
// byte one character widened (no UTF-8 decoding); zero bytes become line
// feeds, control characters other than tab and line feed are dropped.
MString ReadTextFromStream(MStream& stream, bool rewind);
