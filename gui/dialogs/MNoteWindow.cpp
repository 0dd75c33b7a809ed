/*
 * Builds the note dialog and sends what the user typed as a form post. The constructor lays out an
 * optional information block, a labelled e-mail edit, the multi-line note edit as the client
 * control and the Ok/Cancel buttons. Send reads both edits and hands them to the static PostNote.
 * PostNote adds the digest from ComputeNoteHash, posts the fields, reads the whole reply with
 * ReadNoteAnswer, and turns a non-empty reply or a failed status into an exception.
 */
#include "gui/dialogs/MNoteWindow.h"

#include <string>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MDialogSupport.h"
#include "io/MHTTPStream.h"
#include "io/MHashStream.h"
#include "io/MMemoryStream.h"

namespace {

// Used for both the minimal width and the minimal height of the note edit, so its client area
// keeps at least a 300 by 300 square.
constexpr int32_t kNoteMinimalTextSize = 300;

// The whole reply body.
MString ReadNoteAnswer(MHTTPStream& http)
{
    std::string body;
    char buffer[4096];
    // Reads 4096-byte chunks and stops after the first read that fills less than the buffer. A
    // reply of exactly 4096 bytes therefore takes a second read, which returns nothing.
    for (;;) {
        const int32_t n = http.Read(buffer, int32_t(sizeof buffer));
        if (n > 0)
            body.append(buffer, size_t(n));
        if (n < int32_t(sizeof buffer))
            break;
    }
    // The collected bytes are taken as UTF-8 to build the message that PostNote throws.
    MCHARBuffer bytes;
    bytes.CopyFrom(body.data(), int32_t(body.size()));
    MString answer;
    answer.AssignFromUTF8(bytes);
    return answer;
}

}  // namespace

MNoteWindow::MNoteWindow(MControl* parent, const MString& id, const MString& caption, const MContent& info)
    : MWindow(parent, id, caption.IsEmpty() ? MDialogText("Enter your note") : caption, 1)
{
    // The write lock is held while the controls are created and attached to this window.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!info.IsEmpty()) {
        auto* shown = new MStaticMultiLine(this, "info");
        shown->SetContent(info);
        shown->SetFlag(MControlFlag::PlasticAdaptSize);
        shown->SetAspectRatio(2.0f); // a wide block of text above the note
        shown->SetLayoutRatio({100, 100});
        (new MLayoutTop(this))->AddControl(shown);
    }
    new MLayoutGrid(this, 2, 1);
    fEmailEdit = new MEdit(this, "email", MString(), false);
    CreateLabeledControl(this, MDialogText("E-mail"), fEmailEdit);
    fTextEdit = new MMultiLineEdit(this, "text", MString(), false);
    fTextEdit->SetFlag(MControlFlag::EnableSaveState, false); // the note is not kept with the window
    fTextEdit->SetMinimalClientSize({kNoteMinimalTextSize, kNoteMinimalTextSize});
    SetClientControl(fTextEdit);
    CreateOkCancelButtons(fButtons, this, true);
}

MNoteWindow::~MNoteWindow() = default;

void MNoteWindow::Send(const MString& address, const MString& subject, const MString& checkText)
{
    const MString note = fTextEdit->GetText();
    // Checked here so that no request is made for an empty note; PostNote itself accepts an empty
    // text.
    if (note.IsEmpty())
        MThrow("You did not specify any note.");
    PostNote(address, subject, checkText, note, fEmailEdit->GetText(), MString(), MString(), false);
}

MString MNoteWindow::ComputeNoteHash(const MString& checkText, const MString& subject, const MString& email)
{
    MString input = checkText;
    input += subject;
    input += email;
    // The false argument selects the 8-bit form; the digest covers check text, subject and e-mail
    // in exactly this order.
    const MCHARBuffer bytes = input.ToCHARBuffer(false);
    MMD5Stream md5;
    md5.Write(bytes.GetBytes(), bytes.GetSize());
    md5.Finish();
    MMemoryStream digest;
    md5.WriteDigest(digest);
    static const char kNoteHexDigits[] = "0123456789ABCDEF";
    const auto* raw = reinterpret_cast<const uint8_t*>(digest.GetBuffer().GetBytes());
    MString hex;
    for (int32_t i = 0; i < MMD5Stream::kDigestSize; ++i) {
        // Each byte becomes two upper-case digits, high nibble first: 0x3A gives "3A" and 0x05
        // gives "05".
        const char pair[3] = {kNoteHexDigits[raw[i] >> 4], kNoteHexDigits[raw[i] & 15], 0};
        hex += pair;
    }
    return hex;
}

void MNoteWindow::PostNote(const MString& address, const MString& subject, const MString& checkText,
                           const MString& note, const MString& email, const MString& attachmentName,
                           const MString& attachmentData, bool dataIsHexadecimal)
{
    MStringPairList fields;
    fields.Add(MStringPair{"email", email});
    fields.Add(MStringPair{"text", note});
    fields.Add(MStringPair{"subject", subject});
    fields.Add(MStringPair{"hash", ComputeNoteHash(checkText, subject, email)});
    if (!attachmentName.IsEmpty()) {
        // The attachment goes in a field whose name tells whether attachmentData is hexadecimal
        // text or plain text.
        fields.Add(MStringPair{"attachementname", attachmentName});
        fields.Add(MStringPair{dataIsHexadecimal ? "attachementhex" : "attachement", attachmentData});
    }
    MString host, path;
    // The default port, which stays in effect when SplitURL leaves it unchanged.
    uint16_t port = 80;
    MHTTPStream::SplitURL(address, host, path, port);
    MHTTPStream http;
    http.Open(host, path, &fields, port);
    const bool accepted = http.SendRequest(0);
    // The reply is read whatever the status, so the service's own message takes precedence over
    // the generic status message.
    const MString answer = ReadNoteAnswer(http);
    // A non-empty reply is thrown as it stands, untranslated, even when the status is 2xx.
    if (!answer.IsEmpty())
        MThrowUntranslated(answer);
    // An empty answer with an error status is no success either.
    if (!accepted)
        MThrow(MStringFormatter::Format(MDialogText("The note could not be sent (HTTP status {0})."),
                                        http.GetStatus()));
}
