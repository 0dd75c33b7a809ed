// Stands in for the CoreServices File Manager (FSRef, data-fork, catalog, iterator, create, delete, move and rename calls), Launch Services' LSOpenFSRef and Internet Config's ICStart/ICLaunchURL/ICStop, over POSIX; leaves out resource and named forks, aliases, volumes, Finder information and catalog fields beyond node flags, times and permissions, never follows a symbolic link that names the object itself, records every launch call, and hands web and mail addresses to the desktop's opener (xdg-open, or the program the environment variable KESTRUNE_URL_OPENER names).
#pragma once

#include "platform/system/System.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

typedef int16_t OSErr;
typedef uint32_t OSType;
typedef char16_t UniChar;
typedef uint32_t UniCharCount;
typedef uint32_t ItemCount;
typedef uint32_t ByteCount;
typedef int32_t FSIORefNum;
typedef uint32_t FSCatalogInfoBitmap;
typedef uint32_t TextEncoding;

constexpr OSErr dskFulErr = -34;
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr eofErr = -39;
constexpr OSErr posErr = -40;
constexpr OSErr fnfErr = -43;
constexpr OSErr wPrErr = -44;
constexpr OSErr fBsyErr = -47;  // also: folder not empty
constexpr OSErr dupFNErr = -48;
constexpr OSErr rfNumErr = -51;
constexpr OSErr permErr = -54;
constexpr OSErr wrPermErr = -61;
constexpr OSErr dirNFErr = -120;
constexpr OSErr notAFileErr = -1302;
constexpr OSErr diffVolErr = -1303;
constexpr OSErr errFSNoMoreItems = -1417;
constexpr OSErr afpAccessDenied = -5000;

// A file-system object: the path it was reached by. The object is the one
// the path names itself: a symbolic link is the link, never what it points to.
struct FSRef {
    std::string path;
};

// ---- Path resolution ---------------------------------------------------------

// noErr when an object of the zero-terminated UTF-8 path exists; isDirectory
// (may be null) tells whether it is a folder (a link is never one). Earlier
// components of the path are resolved by the system as usual.
OSStatus FSPathMakeRef(const uint8_t* path, FSRef* ref, bool* isDirectory);

// True when the file system ignores letter case in names, as macOS's default
// volumes do; false on Linux, where "a.txt" and "A.txt" are two files.
bool FilesNamesIgnoreCase();

// ---- Catalog --------------------------------------------------------------------

enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoAccessDate = 0x00000100,
    kFSCatInfoPermissions = 0x00000400,
};
constexpr uint16_t kFSNodeIsDirectoryMask = 0x0010;
constexpr TextEncoding kTextEncodingUnknown = 0xFFFF;

// Seconds since 1904-01-01 00:00:00 UTC: 48 whole bits and a 16-bit fraction.
struct UTCDateTime {
    uint16_t highSeconds;
    uint32_t lowSeconds;
    uint16_t fraction;
};

struct FSPermissionInfo {
    uint32_t userID;
    uint32_t groupID;
    uint16_t mode;  // the POSIX permission bits
};

struct FSCatalogInfo {
    uint16_t nodeFlags;
    UTCDateTime createDate;  // the birth time where the file system keeps one, else the modification time
    UTCDateTime contentModDate;
    UTCDateTime accessDate;
    FSPermissionInfo permissions;
};

struct HFSUniStr255 {
    uint16_t length;
    UniChar unicode[255];
};

// Fills the fields whichInfo asks for.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, void* fsSpec, FSRef* parentRef);
// Sets the permission bits (kFSCatInfoPermissions, mode & 07777); other
// fields are ignored. A symbolic link has no permissions of its own: paramErr.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);

// ---- Create, delete, move, rename ----------------------------------------------
// Names are single components: empty, ".", "..", or holding "/" or a zero
// unit gives bdNamErr. New files and folders get the process's usual
// permissions (0666 and 0777 less the umask); an existing name gives dupFNErr.

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef);
// Removes a file, a link (never what it points to) or an empty folder
// (fBsyErr when it is not empty).
OSErr FSDeleteObject(const FSRef* ref);
// Moves the object into another folder under its name; dupFNErr when that
// folder holds the name already.
OSErr FSMoveObject(const FSRef* ref, const FSRef* destinationDirectory, FSRef* newRef);
// Renames within the folder; dupFNErr when another object has the new name.
// Names differing only in letter case are different names here.
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding textEncodingHint,
                      FSRef* newRef);

// ---- Data forks -------------------------------------------------------------------

enum : int8_t { fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
enum : uint16_t { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

// Opens the data fork (forkNameLength 0). Reading and writing reach the
// contents of a linked file as any program's would; a folder gives
// notAFileErr.
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, int8_t permissions,
                 FSIORefNum* forkRefNum);
// eofErr with the bytes there were when the end comes first.
OSErr FSReadFork(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount);
// actualCount tells what was written before an error.
OSErr FSWriteFork(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount);
// posErr before the start, eofErr past the end; the mark stays then.
OSErr FSSetForkPosition(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset);
OSErr FSGetForkPosition(FSIORefNum forkRefNum, int64_t* position);
OSErr FSGetForkSize(FSIORefNum forkRefNum, int64_t* forkSize);
// Cuts or extends the fork; fsAtMark with offset 0 cuts it at the mark.
OSErr FSSetForkSize(FSIORefNum forkRefNum, uint16_t positionMode, int64_t positionOffset);
// Writes the fork's data through to the disk.
OSErr FSFlushFork(FSIORefNum forkRefNum);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// ---- Folder iteration ------------------------------------------------------------

typedef struct OpaqueFSIterator* FSIterator;
enum : uint32_t { kFSIterateFlat = 0 };

// dirNFErr for anything but a folder, a link to one included.
OSErr FSOpenIterator(const FSRef* container, uint32_t iteratorFlags, FSIterator* iterator);
// Up to maximumObjects entries ("." and ".." skipped), in the file system's
// order; errFSNoMoreItems with none left. A link's node flags never carry
// kFSNodeIsDirectoryMask.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           bool* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                           FSRef* refs, void* specs, HFSUniStr255* names);
OSErr FSCloseIterator(FSIterator iterator);

// ---- Launch Services and Internet Config -------------------------------------------
// LSOpenFSRef is recorded only; ICLaunchURL is recorded, then the selected
// text goes to the opener as its one argument. It answers noErr when the
// opener ended with status 0 or was still running after
// kLaunchWaitMilliseconds, fnfErr when it could not be started, ioErr when
// it ended with a failure.
inline constexpr const char* kLaunchOpenerVariable = "KESTRUNE_URL_OPENER";
inline constexpr int kLaunchWaitMilliseconds = 3000;

OSStatus LSOpenFSRef(const FSRef* ref, FSRef* launchedRef);

typedef struct OpaqueICInstance* ICInstance;
OSStatus ICStart(ICInstance* instance, OSType signature);
OSStatus ICLaunchURL(ICInstance instance, const unsigned char* hint, const char* data, int32_t length,
                     int32_t* selectionStart, int32_t* selectionEnd);
OSStatus ICStop(ICInstance instance);

// ---- Our own additions -------------------------------------------------------------

// Renames within the folder, replacing in one step an object of the new name
// that is not a folder, then writes the folder through to the disk: the last
// step of a safe save.
OSErr FSRenameReplacingUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, FSRef* newRef);

// The text a symbolic link holds; paramErr when the object is no link.
OSErr FSReadSymbolicLink(const FSRef* ref, std::string* linkText);
// Makes a symbolic link holding the text, which is never resolved here.
OSErr FSCreateSymbolicLinkUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                                  const std::string& linkText, FSRef* newRef);

// One recorded launch call: "LSOpenFSRef" (argument: the path), "ICStart"
// (argument: the signature's four characters), "ICLaunchURL" (argument: the
// data bytes; the selection as passed) or "ICStop".
struct LaunchRecord {
    std::string call;
    std::string argument;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    bool operator==(const LaunchRecord&) const = default;
};
// Returns the calls recorded so far and forgets them.
std::vector<LaunchRecord> LaunchRecordsTake();
// Makes LSOpenFSRef and ICStart fail with the status (noErr: succeed again).
// A failing call is recorded all the same.
void LaunchSetFailure(OSStatus status);
// Forks currently open (tests check that nothing leaks).
int32_t FilesOpenForkCount();

// Child processes of a launch: waits up to the time for the child to end (a
// negative time: as long as it takes). kChildEnded with its wait status,
// kChildRunning when the time is over, kChildLost when it cannot be waited
// for. A child no caller waits for any more is collected on a thread of its
// own when it ends, so that it leaves no zombie behind.
enum ChildWait { kChildEnded, kChildRunning, kChildLost };
ChildWait WaitForChildProcess(pid_t child, int milliseconds, int& status);
void CollectChildProcessLater(pid_t child);
