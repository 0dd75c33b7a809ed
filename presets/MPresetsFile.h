#pragma once
// The presets file on disk: its stamp, reading that never empties or
// overwrites a file it could not read, and the compression of presets.
// Reload-change-save runs under the file's MFileLock (io/MFileLock.h).

#include "core/MString.h"

#include <cstdint>
#include <memory>

class MDateTime;
class MXMLItem;

// What identifies one state of a file: a rewrite of the same size within
// the same second still changes the nanosecond time or the inode (a safe
// save renames a new file into place).
struct MPresetsFileStamp {
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t inode = 0;
    bool exists = false;
    bool valid = false; // false: never taken, so never equal

    static MPresetsFileStamp Take(const MString& path);
    bool operator==(const MPresetsFileStamp& other) const;
};

// How reading a presets file ended.
enum class MPresetsFileRead {
    kLoaded,     // the document holds the file
    kMissing,    // no file: the document is untouched
    kUnreadable, // exists but cannot be opened, or is longer than a document may be:
                 // untouched, and never to be replaced
    kDamaged,    // did not parse: moved aside (movedTo), the document untouched
    kDamagedAsBefore, // did not parse, and held the bytes of the file last moved
                      // aside (a damaged machine-wide library copied anew): gone,
                      // nothing new to tell, the document untouched
    kChanged,    // changed each time it was read, or does not read whole and may
                 // be half written (another process writing it): untouched, the
                 // document untouched; to be read again later
};

// Reads the file into a fresh tree; on success it becomes document (an
// empty or blank file gives an empty tree without a name). The size checked
// and the bytes read are of one opened file. A file that does not parse or
// ends before its root element is closed is renamed to "<file>.damaged-<n>"
// once it is settled: one written in the last seconds, or whose lock another
// process holds, may be half written by a writer that pauses, and is left as
// it is (an empty or blank one too). A kept file that repeats the one kept
// before it is deleted (MFile::DropRepeatedKeep). A read during which the
// file changed is no verdict on it and is made again, and a file that went
// on changing is left as it is. Unless loaded or missing, message says why
// (the reader's own words).
MPresetsFileRead ReadPresetsFile(const MString& path, std::unique_ptr<MXMLItem>& document, MString& movedTo,
    MString& message);

// "The presets file "<path>" could not be read; it is left as it is.",
// followed by the reason on a line of its own when there is one.
MString UnreadablePresetsFileMessage(const MString& path, const MString& reason);

// Writes the document ("utf-8") by write-to-temporary-then-rename: a failed
// write leaves the old file whole. Characters XML 1.0 cannot carry are taken
// out of the document first.
void WritePresetsFile(MXMLItem& document, const MString& path);

// Compresses every uncompressed preset of the tree in place; the number
// changed. A nameless preset with content stays as it is, and so does one
// whose text is longer than compressed data may unpack to; an empty
// nameless one is removed. "Favourite", "ExchangeIndex" and the
// "SharedAttribute…" and "Probability…" attributes stay on the outer
// element, where they act.
int32_t CompressPresets(MXMLItem& root);

// -1, 0 or 1 as a is earlier than, equal to or later than b, to the
// microsecond.
int CompareFileTime(const MDateTime& a, const MDateTime& b);

// True for a unit XML 1.0 can carry (tab, line feed, carriage return,
// U+0020 to U+D7FF, surrogates, U+E000 to U+FFFD).
bool IsXMLCharacter(char16_t unit);
// The text without the units XML 1.0 cannot carry; lone surrogates go too.
MString WithoutNonXMLCharacters(const MString& text);
// Cleans every name, attribute and text of the tree; the number of strings
// changed.
int32_t RemoveNonXMLCharacters(MXMLItem& root);
