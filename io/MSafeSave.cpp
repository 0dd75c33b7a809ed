/*
 * Saves a file by writing to a fresh file in the target's folder and renaming it over the target
 * only when everything succeeded. Begin creates that replacement and records how many exceptions
 * are in flight. NoteDestruction marks failure if it runs while a newer exception unwinds. Finish
 * renames or deletes the replacement, and Abandon deletes it without throwing.
 */
#include "io/MSafeSave.h"

#include "core/MPath.h"
#include "io/MFilePlatform.h"

#include <exception>

bool MSafeSave::Begin(const MString& target)
{
    fReplacement.Clear();
    fFailed = false;
    // Recording the count means an unwind that was already under way at Begin is not mistaken for
    // a failure later.
    fUncaughtAtBegin = std::uncaught_exceptions();
    // The new file must be able to take the target's name in the end.
    std::string bytes;
    const MString name = MFile::GetFileName(target);
    if (!MFilePlatform::ToUTF8(target, bytes) || name.IsEmpty() || name == MString(".") || name == MString(".."))
        return false;
    FSRef ref;
    bool isDirectory = false;
    if (MFilePlatform::Resolve(target, ref, &isDirectory) && isDirectory)
        return false;
    // The replacement is created in the target's own folder, so the final rename stays within one
    // folder.
    return MFilePlatform::MakeFreshObject(
        MFile::GetDirectory(target),
        [](const FSRef& folder, const MFilePlatform::Name& name) {
            return FSCreateFileUnicode(&folder, name.length, name.units, kFSCatInfoNone, nullptr, nullptr);
        },
        fReplacement);
}

void MSafeSave::NoteDestruction()
{
    if (std::uncaught_exceptions() > fUncaughtAtBegin)
        fFailed = true;
}

void MSafeSave::Finish(const MString& target, bool closedCleanly)
{
    if (!IsActive())
        return;
    const MString replacement = fReplacement;
    // Clearing first makes IsActive false, so a second Finish returns early even after this one
    // throws.
    fReplacement.Clear();
    FSRef ref;
    if (!MFilePlatform::Resolve(replacement, ref))
        MFilePlatform::ThrowWriteFailure(target);
    if (!fFailed && closedCleanly) {
        const MFilePlatform::Name name(MFile::GetFileName(target));
        if (FSRenameReplacingUnicode(&ref, name.length, name.units, nullptr) == noErr)
            return;
    }
    // On any failure the replacement is removed and the target is left unchanged.
    FSDeleteObject(&ref);
    MFilePlatform::ThrowWriteFailure(target);
}

void MSafeSave::Abandon()
{
    FSRef ref;
    if (IsActive() && MFilePlatform::Resolve(fReplacement, ref))
        FSDeleteObject(&ref);
    fReplacement.Clear();
}
