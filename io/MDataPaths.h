#pragma once
// The path rules every data file is found by: creating a whole folder path,
// copying a tree, and reading a small text file as 8-bit text. The special
// folders and data roots themselves are MModule's (io/MModule.h).

#include "core/MString.h"

#include <cstdint>

class MStream;
class MStringList;

namespace MFile {

// Creates every missing folder of the path; nothing for an empty path or an
// existing folder. Throws "Could not create path \"{0}\"." naming the level
// that could not be made (folders made before it stay).
void CreatePath(const MString& path);
// Copies a file, or a folder with everything in it, to the destination.
void CopyTree(const MString& source, const MString& destination);
// Moves every file of the source folders to the same place under the
// destination folder, keeping what is there: a name already taken in the
// destination stays where it was, and where several sources hold one name
// only the newest of them moves (the first source on a tie). A file that
// cannot be moved stays where it was; folders the moves left empty are
// removed, the rest is left alone. A source that is the destination, holds
// it or lies in it, is no folder or cannot be listed moves nothing. Returns the number of files
// moved; never throws.
int32_t MoveTreesInto(const MStringList& sources, const MString& destination) noexcept;

}  // namespace MFile

// The rest of the stream (all of it when rewind is set) as 8-bit text, each
// byte one character widened (no UTF-8 decoding); zero bytes become line
// feeds, control characters other than tab and line feed are dropped.
MString ReadTextFromStream(MStream& stream, bool rewind);
