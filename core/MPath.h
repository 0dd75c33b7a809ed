#pragma once

#include "core/MString.h"

// Path texts: "/" separates the components; "\" is accepted and becomes "/"
// when a path is normalised. These functions only work on text; they touch
// no file.

// A text of the platform (a path, an environment value) read as UTF-8;
// null gives the empty text.
MString MStringFromPlatformText(const char* bytes);

// The normalised absolute form every file operation uses: "\" becomes "/",
// one trailing "/" is dropped, "~" alone or a leading "~/" stands for $HOME,
// and a relative path is put under the current folder. Empty gives "/".
MString ExpandHomePath(const MString& path);

// folder + "/" + name with one "/" between them; each leading ".." of the
// name removes the last component of the folder (a ".." in the folder is
// kept). An empty folder gives the name, an empty name the folder.
MString JoinPath(const MString& folder, const MString& name);

// The file-system namespace; its file operations are in the io layer.
namespace MFile {

// The text before the last "\" (or, without one, the last "/"); "/" when there
// is neither or the separator is the first character.
MString GetDirectory(const MString& path);
// The text after the last "\" (or, without one, the last "/"); the whole path
// when there is neither.
MString GetFileName(const MString& path);
// The file name up to its last "."; the whole file name when it has none.
MString GetFileNameWithoutExtension(const MString& path);
// The text after the last "." of the file name; empty when it has none.
MString GetFileExtension(const MString& path);
// The path without the file name's extension and the dot before it; a path
// whose file name has no extension comes back unchanged.
MString GetPathWithoutExtension(const MString& path);
// The path with the file name's extension replaced, or "." and the extension
// appended when the file name has none (a "." in a folder does not count).
MString ChangeFileExtension(const MString& path, const MString& extension);
// The path as seen from the base folder ("../b/c"), components compared
// ignoring case: empty when both are the same, the path unchanged when they
// share no leading component.
MString MakeRelativePath(const MString& path, const MString& base);
// JoinPath of a holder's folder and a name.
MString MakePath(const MString& folder, const MString& name);

}  // namespace MFile
