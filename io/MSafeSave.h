#pragma once
// Safe saving for the file streams: a file opened to be created anew is
// written under a fresh name in its folder and takes its own name only once
// it is complete and on the disk. The old file stays whole until then, and
// after any failure.

#include "core/MString.h"

class MSafeSave {
public:
    // Creates the empty new file beside the (normalised) target; false when
    // the target is a folder, its folder does not resolve or no file can be
    // made there.
    bool Begin(const MString& target);
    bool IsActive() const { return !fReplacement.IsEmpty(); }
    // The new file's path.
    const MString& GetReplacement() const { return fReplacement; }
    // A write went wrong: the new file is never to replace the old one.
    void MarkFailed() { fFailed = true; }
    // From the stream's destructor: a stream that dies while an exception
    // unwinds the stack was not written to the end.
    void NoteDestruction();
    // After the new file was closed (closedCleanly: flushed to the disk and
    // closed without error): it takes the target's name, or it is removed
    // and the writing failure (code 256) naming the target is thrown.
    void Finish(const MString& target, bool closedCleanly);
    // Removes the new file without replacing anything.
    void Abandon();

private:
    MString fReplacement;
    bool fFailed = false;
    int fUncaughtAtBegin = 0;
};
