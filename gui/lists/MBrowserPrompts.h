#pragma once
// The questions the directory tree and the file list ask before they touch
// the file system, and the check of a name the user typed for a new or
// renamed entry. Every question runs before the caller takes the window's
// write lock.

#include "core/MString.h"
#include "values/MContent.h"

class MControl;

// The text entry dialog with "Cancel" above the parent; true on ok, and
// only then is text replaced by the entered one.
bool MAskEntryName(const MString& prompt, MString& text, MControl* parent);
// The yes-or-no question; true only for Yes.
bool MAskBrowserQuestion(const MString& question, MControl* parent);
// The error box with a message, the parent's window above it.
void MShowBrowserError(const MString& message, MControl* parent);

enum class MEntryNameUse {
    Create, // may hold "/" (every missing level is made) and may be empty
    Rename, // one component: not empty, no "/"
};
// Whether a name the user typed (already trimmed) stays inside the browsed
// folder: no component is "." or "..", and a rename is one non-empty
// component. A refused name shows the error box "The name \"{0}\" cannot be
// used." and answers false, before any file-system call.
bool MAcceptEntryName(const MString& name, MEntryNameUse use, MControl* parent);
// The name without characters below 33 at both ends.
MString MTrimEntryName(const MString& name);
