#pragma once
// Path questions of the directory tree, the file list and the file
// selector: where a path lies relative to the browsed root, and which
// folders a command never deletes.

#include "core/MString.h"

// True when the path is the root or lies below it; relative becomes the
// part below the root (empty for the root itself). Both are normalised
// first; they compare with the file system's rule for letter case.
bool MPathBelowRoot(const MString& path, const MString& root, MString& relative);
// "/", the user's home, the other special folders (MModule) and every
// folder that holds one of them: deleting any of them loses what they hold.
bool MIsProtectedFolder(const MString& path);
