#pragma once
// One file type of a filter: a description and the extensions (without the
// dot) that belong to it. A filter is a list of them, the same records the
// file dialogs show in their type menus.

#include "core/MList.h"
#include "core/MString.h"
#include "core/MStringList.h"

struct MFileType {
    MFileType() = default;
    // The extensions as one text separated by ";" ("wav;mp3;flac"), kept
    // sorted ignoring case for the lookup.
    MFileType(const MString& description, const MString& extensions);

    // True when the list is empty (the type takes every file) or holds the
    // extension, ignoring case. The list must be sorted (MStringList::Sort).
    bool Accepts(const MString& extension) const;

    MString description;
    MStringList extensions;
};

// A filter: owns its file types.
using MFileTypeList = MList<MFileType>;

// True when some file type of the filter, tried in order, accepts the
// extension; a missing filter accepts everything.
bool MFileTypesAccept(const MFileTypeList* filter, const MString& extension);
