#pragma once
// The user's configuration files (the plug-in and global configurations,
// "GPU.xml"): reading that never loses a file it refuses. Such a file is
// kept aside as "<file>.damaged-<n>" and the settings read as their
// defaults, so that the next change writes a fresh file beside the kept
// one; the user is told of each kept file once, by the next editor that
// can show it, and so of a file that does not open and stays where it is.
// A change reads and writes the file under its lock (io/MFileLock.h).

#include "core/MString.h"

#include <functional>
#include <vector>

class MXMLItem;

// How reading a configuration file ended.
enum class MConfigurationRead {
    kMissing,   // no file: the item is empty
    kLoaded,    // the item holds the file
    kKeptAside, // the reader refused it (damaged, cut short, empty, too large):
                // kept as "<file>.damaged-<n>" and told (not again when the
                // last kept file holds the same bytes); the item is empty
    kUnreadable // it does not open, or could not be kept aside: left where it
                // is, never to be written over, and told (once until it reads
                // again); the item is empty
};

// Reads the whole document of the file into item (cleared first).
MConfigurationRead ReadConfigurationFile(const MString& path, MXMLItem& item);

// As ReadConfigurationFile, for a change that writes the file back: a file
// left where it is throws "The configuration file \"{0}\" could not be
// read; it is left as it is." with the reason on the next line, so that the
// change never replaces it; that refusal tells the user, so the file is not
// noted to be told.
void ReadConfigurationFileForChange(const MString& path, MXMLItem& item);

// Writes the item as the whole file. The writer's failure names the file;
// where the folder takes no new file, the system's reason follows on the
// next line ("Permission denied", "Read-only file system").
void SaveConfigurationFile(const MString& path, const MXMLItem& item);

// A change of the file that no other instance or process loses, nor loses
// theirs: under the file's lock, reads it as ReadConfigurationFileForChange
// does, names the root, lets change work on it and writes it back safely
// (SaveConfigurationFile). The lock's and the writer's failures pass on,
// each naming its file and why.
void ChangeConfigurationFile(const MString& path, const MString& rootName,
                             const std::function<void(MXMLItem&)>& change);

// A configuration file the reader refused: where it was, where it is kept
// (empty: left where it is) and the reader's message.
struct MKeptConfigurationFile {
    MString path;
    MString movedTo;
    MString message;
};

// The kept files the user has not been told of yet, oldest first; they are
// taken, so each is told once. Any thread.
std::vector<MKeptConfigurationFile> TakeKeptConfigurationFiles();

// What a refused change told the user (the message of
// ReadConfigurationFileForChange): the files left as they are that it names
// are not told of again, until they read. Any thread.
void ForgetKeptConfigurationFilesToldBy(const MString& refusal);

// The notice of the kept files, one paragraph a file; empty for none.
MString DescribeKeptConfigurationFiles(const std::vector<MKeptConfigurationFile>& files);
