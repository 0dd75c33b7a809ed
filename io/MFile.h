#pragma once
// The file system: the operations the rest of the system uses on paths held
// as texts (the path texts themselves are core/MPath.h). Every operation
// normalises its paths with ExpandHomePath first. Failures are MException
// (empty context, code 0) whose message names the path as the caller gave
// it.
//
// A symbolic link is an object of its own here, never a folder: listings do
// not descend through links, and deleting, renaming or copying a link acts on
// the link, never on what it points to.

#include "core/MPath.h"
#include "core/MString.h"
#include "io/MFileType.h"

#include <cstdint>
#include <vector>

class MBitmap;
class MDateTime;
class MStream;
class MStringList;
struct OpaqueFSIterator;

namespace MFile {

// ---- Folders and attributes ------------------------------------------------

// The process's current folder, normalised.
MString GetCurrentDirectory();
// True when the two path texts are the same under the file system's rule
// for letter case (exact on Linux). Neither is normalised.
bool SamePathText(const MString& a, const MString& b);
// True when the path names an existing object (a link included); never throws.
bool Exists(const MString& path);
// True when the path names a folder.
bool IsDirectory(const MString& path);
// The device and inode numbers of the object the path names (a link
// itself, not what it points to); false when it does not exist. Two paths
// with the same pair name the same object.
bool GetObjectIdentity(const MString& path, uint64_t& device, uint64_t& inode);
// True when the folder is the object the path names or a folder on its
// way, compared by device and inode however either is spelled: links,
// repeated "/", "." and ".." are followed as the file system follows them,
// and so are the path's folders as spelled (a link among them counts as a
// folder on the way). A folder named by a link is the link itself. False
// when the folder does not exist; a path that does not exist is taken
// from its deepest existing folder on.
bool IsSameOrHolds(const MString& folder, const MString& path);
// The size of the file's data; -1 when it cannot be opened for reading.
int64_t GetFileSize(const MString& path);
// The times asked for (null: not wanted), in UTC with microseconds 0.
// Throws "Cannot retrieve file time of  \"{0}\".".
void GetFileTimes(const MString& path, MDateTime* creation, MDateTime* modification, MDateTime* access);
// Sets the permission bits (such as 0755). A path that does not resolve is
// left alone; a failure throws "Cannot change file attributes for \"{0}\".".
void SetFileAttributes(const MString& path, int32_t mode);
// Creates one folder with the process's usual permissions; nothing when it
// is a folder already. Missing parents are not made. Throws "Could not
// create path \"{0}\".".
void CreateDir(const MString& path);
// Removes an empty folder. Throws "Could not remove directory \"{0}\".".
void RemoveDirectory(const MString& path);
// An object's device and inode numbers (GetObjectIdentity).
struct ObjectIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const ObjectIdentity&) const = default;
};
// Removes a folder with everything in it, deepest entries first, the folder
// last; the first failure stops it with that failure. The whole tree is
// listed before anything is removed (links are removed, never followed): a
// folder in it that cannot be listed, or whose identity is one of kept (a
// bind mount of a kept folder has its identity), stops the deletion before
// anything is removed, the first with the listing's failure, the second
// with "The folder \"{0}\" cannot be deleted." naming the folder met.
void DeleteDirectory(const MString& path);
void DeleteDirectory(const MString& path, const std::vector<ObjectIdentity>& kept);

// ---- Files -----------------------------------------------------------------------

// Removes a file (or a link). Throws "Could not delete file \"{0}\".".
void DeleteFile(const MString& path);
// Moves the object into the folder of to and gives it the name of to;
// never replaces another object. Names differing only in letter case are
// different names. Throws "Could not rename file \"{0}\" to \"{1}\" (code
// {2}).".
void Rename(const MString& from, const MString& to);
// Copies a file's data into a new file to (saved safely, replacing an
// existing file), which takes the modification time of from: it holds what
// from held then, and is not a file being written now. A link is copied as
// a link to the same place. Open and copy failures pass on.
void CopyFile(const MString& from, const MString& to);
// Keeps a file that its reader refused for the user: renames it to the
// first free "<path>.damaged-<n>" (n from 1 to 999), a name no save writes,
// and returns that name. Throws when no name is free or the rename fails;
// the file then stays where it was.
MString KeepAsDamaged(const MString& path);
// After KeepAsDamaged: whether the file it kept as "<path>.damaged-<n>"
// holds the same bytes as the one kept just before it ("<path>.damaged-
// <n-1>"), as a damaged file does that comes back unchanged (a machine-wide
// file copied anew whenever the user's own is missing). The repeat is then
// deleted, so that reading never fills the folder, and true returned: the
// user knows of the earlier copy and is not told again. What was moved is
// compared, never the path, so a file saved meanwhile is never lost. Files
// of any size are compared a block at a time. False, the kept file left as
// it is, when it differs, was kept first or could not be deleted; never
// throws.
bool DropRepeatedKeep(const MString& path, const MString& kept);

// ---- Listings --------------------------------------------------------------------

// One entry of a folder listing.
struct DirectoryEntry {
    MString name;
    bool isFolder = false;
};

// An open listing of one folder, in the file system's order; "." and ".."
// never appear.
class DirectoryIterator {
public:
    DirectoryIterator() = default;
    ~DirectoryIterator();
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    // Throws "Could not access path \"{0}\" to get file list." when the path
    // is no folder or cannot be read. The filter (may be null) must outlive
    // the listing. In "/Volumes" every entry counts as a folder.
    void Open(const MString& folder, bool includeFolders, bool includeFiles, const MFileTypeList* filter);
    // The next accepted entry; false at the end.
    bool Next(DirectoryEntry& entry);
    void Close();

private:
    MString fFolder;
    bool fIncludeFolders = false;
    bool fIncludeFiles = false;
    bool fVolumes = false;
    const MFileTypeList* fFilter = nullptr;
    OpaqueFSIterator* fIterator = nullptr;
};

// Adds the matching entries of the folder path to the list: full paths when
// base is empty, else paths relative to base. Not recursive: the whole list
// is sorted ignoring case afterwards; recursive: each folder comes before its
// contents, in the file system's order. A path that is a file is added
// itself when it matches. path becomes its normalised form, and a base that
// is not empty the prefix used. Never throws for the listing itself. A name
// holding "\" is never listed: normalising would turn it into separators.
void GetFileList(bool includeFolders, bool includeFiles, MString& base, MString& path, bool recursive,
                 MStringList& list, const MFileTypeList* filter);
// The listing step for one folder, each entry as JoinPath(prefix, name). A
// folder that cannot be listed adds nothing and stops nothing.
void GetFileListRecursed(bool includeFolders, bool includeFiles, const MString& folder, const MString& prefix,
                         bool recursive, MStringList& list, const MFileTypeList* filter);
// Adds the full paths of the mounted volumes: the folders inside the
// platform's mount folders (on Linux /media/$USER, /run/media/$USER and
// /mnt); the whole list is then sorted ignoring case.
void GetVolumeList(MStringList& list);

// ---- Programs, web addresses and mail --------------------------------------------

// A folder (an application bundle) is opened by Launch Services. Anything
// else is started as a program with the arguments (may be null) in the
// working folder (empty: the current one): a bare name is looked up on the
// search path, no shell ever reads the path or the arguments. Without wait
// it returns 0 at once; with wait, the status the program ended with.
// Throws "Could not execute file \"{0}\"." when the program cannot be started.
int32_t ExecuteFile(const MString& path, const MStringList* arguments, const MString& workingFolder, bool wait);
// As ExecuteFile with wait, in the current folder, but a program still
// running after the time is killed and kTimedOut returned.
inline constexpr int32_t kTimedOut = -2;
int32_t ExecuteFileWithTimeout(const MString& path, const MStringList* arguments, int32_t timeoutMilliseconds);
// Opens a web address, or a local path (beginning with "/") as a "file://"
// address, in the user's default application. Never throws; false when no
// application could be given the address (an empty one asks for nothing).
bool OpenURL(const MString& address);
// Opens a new mail to the address with the subject (when not empty) in the
// user's mail application. Never throws; false when no mail application
// could be opened.
bool ExecuteMail(const MString& address, const MString& subject);

// ---- Folder icons ------------------------------------------------------------------

// Reads a PNG image from the stream into the bitmap; throws MException when
// the data is no loadable image. The drawing layer installs its loader.
using IconLoader = void (*)(MStream& stream, MBitmap& bitmap);
// Installs the loader (null: none, so every icon file counts as missing).
void SetDirectoryIconLoader(IconLoader loader);
// When the path is a folder, loads the ".directoryicon" of the nearest
// folder from it up to (not including) "/" whose icon file loads.
void GetDirectoryIcon(const MString& path, MBitmap& bitmap);

}  // namespace MFile
