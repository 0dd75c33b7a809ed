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
// folder that holds one of them, however the path or HOME is spelled
// (links, "//", "/./"): deleting any of them loses what they hold.
bool MIsProtectedFolder(const MString& path);
// Deletes the folder with everything in it (MFile::DeleteDirectory) unless
// a folder anywhere in its tree is "/" or a special folder, by device and
// inode: a bind mount of home inside it is home. The whole tree is walked
// first, so a refused deletion deletes nothing; it throws "The folder
// \"{0}\" cannot be deleted." naming the folder met.
void MDeleteUnprotectedFolder(const MString& path);
// The index of the entry called name: the one spelt exactly so, else the
// first that differs only in letter case (a user typing a name need not
// match its case); -1 when none. nameAt(i) gives entry i's name.
template <typename NameAt>
int32_t MFindEntryByName(int32_t count, NameAt nameAt, const MString& name)
{
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        const MString& entry = nameAt(i);
        if (entry == name)
            return i;
        if (found < 0 && MString::CompareNoCase(entry, name) == 0)
            found = i;
    }
    return found;
}
