#pragma once
// Path questions of the directory tree, the file list and the file
// selector: where a path lies relative to the browsed root, and which
// folders a command never deletes.

#include "core/MString.h"

// True when the path is the root or lies below it; relative becomes the
// part below the root (empty for the root itself). Both are normalised
// first; components compare ignoring case, as the tree's look-ups do.
bool MPathBelowRoot(const MString& path, const MString& root, MString& relative);
// "/" and the user's home folder.
bool MIsProtectedFolder(const MString& path);
