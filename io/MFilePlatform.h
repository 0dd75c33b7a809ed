#pragma once
// What the file streams and the file system share below their public faces:
// paths handed to the platform and the failures they report. Included by
// io's .cpp files only.

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MPath.h"
#include "core/MString.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "platform/files/Files.h"

#include <string>

// Throws MException (empty context) with the translated pattern filled with
// the arguments.
template <typename... Arguments>
[[noreturn]] void MThrowFormatted(int32_t code, const char* pattern, const Arguments&... arguments)
{
    throw MException(MString(), MStringFormatter::Format(MTranslateMessage(pattern), arguments...), code);
}

namespace MFilePlatform {

// The UTF-8 form the platform takes. False for a text holding a zero unit:
// the platform would see a shorter path and act on another object.
bool ToUTF8(const MString& path, std::string& out);
// FSPathMakeRef of the path's UTF-8 form (the path as given, not normalised).
bool Resolve(const MString& path, FSRef& ref, bool* isDirectory = nullptr);

// A name's UTF-16 units for the create and rename calls.
struct Name {
    explicit Name(const MString& name);
    MString text;         // the units may be borrowed from it
    MWCHARBuffer buffer;
    const UniChar* units;
    UniCharCount length;
};

// Makes a new object under a fresh hidden name in the folder through
// make(folder ref, name) -> OSErr, trying other names while the name is
// taken. Returns the new object's path, or false.
template <typename Make>
bool MakeFreshObject(const MString& folder, Make make, MString& made);
MString FreshHiddenName();

// The system's words for an errno value ("Permission denied", "Read-only
// file system"), as the user reads them after our message.
MString SystemErrorText(int error);

// "File \"{0}\" could not be open. Make sure it exists." or, to create,
// "File \"{0}\" could not be created. Make sure there is no
// write-protected file already existing.", translated, with the path.
MString OpenFailureMessage(const MString& path, bool create);

// The file streams' failures, each naming the stream's path where the
// message has a place for it.
[[noreturn]] void ThrowOpenFailure(const MString& path, bool create);  // code 257
[[noreturn]] void ThrowNotInitialized();                               // code 258
[[noreturn]] void ThrowReadFailure(const MString& path);               // code 256
[[noreturn]] void ThrowWriteFailure(const MString& path);              // code 256
[[noreturn]] void ThrowSeekFailure();                                  // code 256

template <typename Make>
bool MakeFreshObject(const MString& folder, Make make, MString& made)
{
    FSRef folderRef;
    bool isDirectory = false;
    if (!Resolve(folder, folderRef, &isDirectory) || !isDirectory)
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const MString name = FreshHiddenName();
        const OSErr result = make(folderRef, Name(name));
        if (result == noErr) {
            made = JoinPath(folder, name);
            return true;
        }
        if (result != dupFNErr)
            return false;
    }
    return false;
}

}  // namespace MFilePlatform
