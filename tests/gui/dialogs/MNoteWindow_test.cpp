// The note window: its form against a loopback service in Python that
// reads the fields with urllib.parse and checks the digest with
// hashlib.md5, the answers that count as sent, and the window itself.

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/MException.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MNoteWindow.h"
#include "tests/gui/dialogs/DialogTestSupport.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// The check value goes both to the service on its command line and to PostNote, so the service can
// verify the digest.
constexpr const char* kNoteCheck = "20261214*7";


// The Python service for one test: its port and the verdict of each request.
class NoteService {
public:
    // Starts the service through popen and reads its first output line as the port. If the service
    // gives no output, ReadLine yields "0" and the port is 0.
    NoteService()
    {
        const std::string command = std::string(KESTRUNE_PYTHON3) + " " + KESTRUNE_NOTE_SERVER + " '" + kNoteCheck + "'";
        fPipe = popen(command.c_str(), "r");
        fPort = std::stoi(ReadLine());
    }
    ~NoteService()
    {
        // Without a pipe there is no service to stop.
        if (!fPipe)
            return;
        try {
            // A post to /quit stops the service. Any error it raises is caught so the destructor
            // does not throw, and pclose then waits for the process to end.
            MNoteWindow::PostNote(Address("/quit"), "", "", "x", "", MString(), MString(), false);
        } catch (const MException&) {
        }
        pclose(fPipe);
    }
    // Copying is deleted so that the pipe is closed only once.
    NoteService(const NoteService&) = delete;
    NoteService& operator=(const NoteService&) = delete;

    MString Address(const char* path) const
    {
        return MString("http://127.0.0.1:") + MString::FromInteger(fPort) + path;
    }
    // Returns one output line without its newline, or "0" at the end of output or when there is no
    // pipe. A line longer than the buffer comes back in pieces.
    std::string ReadLine()
    {
        char line[1024] = {};
        if (!fPipe || !fgets(line, sizeof line, fPipe))
            return "0";
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

private:
    FILE* fPipe = nullptr;
    int fPort = 0;
};

// The error text of a post, or "sent".
std::string PostOutcome(const MString& address, const MString& email, const MString& attachment = MString())
{
    // Posts a fixed note carrying the check, a text that holds a newline and an ampersand, and hex
    // attachment data. Returns the exception's message, or "sent".
    try {
        MNoteWindow::PostNote(address, "Kestrune 8.10", kNoteCheck, "Hello\nthere & more", email, attachment,
                              "0A0B", true);
    } catch (const MException& e) {
        return Text(e.GetMessage());
    }
    return "sent";
}

// Each post is followed by one verdict line from the service, listing the field names it received
// and its digest check. The attachment fields appear only when there is an attachment name.
TEST(NoteWindow, FormAndDigestCheckedByThePythonService)
{
    struct Case {
        const char* what;
        const char* path;
        const char* email;
        const char* attachment;
        const char* outcome;
        const char* verdict;
    };
    const Case cases[] = {
        {"200 and an empty answer: sent", "/ok", "me@example.com", "", "sent",
         "fields email,text,subject,hash hash ok email me@example.com"},
        {"an empty e-mail: the digest covers check text and subject", "/ok", "", "", "sent",
         "fields email,text,subject,hash hash ok email "},
        {"an accented e-mail: digested reduced, sent as UTF-8", "/ok", "j\xC3\xB6rg@example.com", "", "sent",
         "fields email,text,subject,hash hash ok email j\xC3\xB6rg@example.com"},
        {"with an attachment", "/ok", "me@example.com", "log.txt", "sent",
         "fields email,text,subject,hash,attachementname,attachementhex hash ok email me@example.com"},
        {"200 with a text: the text is the error", "/text", "me@example.com", "", "Wrong hash",
         "fields email,text,subject,hash hash ok email me@example.com"},
        {"404 with an empty answer is no success", "/missing", "me@example.com", "",
         "The note could not be sent (HTTP status 404).",
         "fields email,text,subject,hash hash ok email me@example.com"},
    };
    NoteService service;
    // One service handles every case, so the verdicts must be read one per post, in order.
    for (const Case& c : cases) {
        const MString email = dialog_test::FromUTF8(c.email);
        EXPECT_EQ(PostOutcome(service.Address(c.path), email, dialog_test::FromUTF8(c.attachment)), c.outcome)
            << c.what;
        EXPECT_EQ(service.ReadLine(), c.verdict) << c.what;
    }
}

TEST(NoteWindow, DigestOfTheReducedEightBitForm)
{
    // The digest of "abc" (RFC 1321's test suite) and an accented address
    // that reduces to the plain one.
    EXPECT_EQ(Text(MNoteWindow::ComputeNoteHash("a", "b", "c")), "900150983CD24FB0D6963F7D28E17F72");
    // The accented letter reduces to "e" before digesting, so both digests match.
    EXPECT_EQ(Text(MNoteWindow::ComputeNoteHash("x", "", dialog_test::FromUTF8("\xC3\xA9"))),
              Text(MNoteWindow::ComputeNoteHash("x", "", "e")));
}

// An empty caption falls back to the default text. Send on an empty note must throw its message
// before any connection is tried.
TEST(NoteWindow, WindowAndEmptyNote)
{
    struct Case {
        const char* caption;
        const char* shown;
    };
    for (const Case& c : {Case{"", "Enter your note"}, Case{"Contact", "Contact"}}) {
        gui_test::TestWindows test;
        MNoteWindow window(nullptr, "note", c.caption, MContent::FromText("Tell us"));
        EXPECT_EQ(Text(window.GetCaption()), c.shown);
        EXPECT_EQ(Text(window.GetEmailEdit()->GetId()), "email");
        EXPECT_EQ(Text(window.GetTextEdit()->GetId()), "text");
        // The note text is not saved with the window state.
        EXPECT_FALSE(window.GetTextEdit()->HasFlag(MControlFlag::EnableSaveState));
        ASSERT_NE(window.GetButtons().cancelButton, nullptr);
        EXPECT_EQ(Text(window.GetButtons().okButton->GetId()), "okbutton");
        try {
            // Port 9 on the loopback: nothing may be tried before the check.
            window.Send("http://127.0.0.1:9/never", "s", "c");
            ADD_FAILURE() << "an empty note was sent";
        } catch (const MException& e) {
            EXPECT_EQ(Text(e.GetMessage()), "You did not specify any note.");
        }
    }
}

}  // namespace
