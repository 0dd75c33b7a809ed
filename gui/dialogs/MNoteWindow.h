#pragma once
// The window in which the user writes a note to the maker: an optional
// information text, an "E-mail" field, the note text and "Ok"/"Cancel".
// After "Ok" the caller sends the note with Send, an HTTP/1.0 form post to
// the note service at the caller's address with an MD5 digest the service
// checks. The note counts as sent only when the service answers with a 2xx
// status and an empty body; any answer it gives is the error shown.

#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "values/MContent.h"

class MEdit;
class MMultiLineEdit;

class MNoteWindow : public MWindow {
public:
    // An empty caption shows "Enter your note"; the information may be empty.
    MNoteWindow(MControl* parent, const MString& id, const MString& caption, const MContent& info);
    ~MNoteWindow() override;

    // The note and e-mail of the two edits, without attachment. Throws
    // "You did not specify any note." for an empty note, before any
    // connection is made.
    void Send(const MString& address, const MString& subject, const MString& checkText);

    // Posts the form (email, text, subject, hash and, with an attachment
    // name, the attachment). Throws the service's answer when it is not
    // empty, and a message of its own for a status outside 2xx; the HTTP
    // stream's exceptions pass through.
    static void PostNote(const MString& address, const MString& subject, const MString& checkText,
                         const MString& note, const MString& email, const MString& attachmentName,
                         const MString& attachmentData, bool dataIsHexadecimal);
    // 32 upper-case hexadecimal digits: the MD5 digest of the 8-bit form of
    // check text + subject + e-mail.
    static MString ComputeNoteHash(const MString& checkText, const MString& subject, const MString& email);

    MEdit* GetEmailEdit() const { return fEmailEdit; }
    MEdit* GetTextEdit() const { return fTextEdit; }
    const MOkCancelButtons& GetButtons() const { return fButtons; }

private:
    MEdit* fEmailEdit = nullptr;
    MEdit* fTextEdit = nullptr;
    MOkCancelButtons fButtons;
};
