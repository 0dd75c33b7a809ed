/*
 * Drives the contact menu behind the caption's information button. CreateInfoButton records the
 * message parent. Each click builds a new menu, owned by fMenu, and shows it without blocking.
 * When it closes, the chosen id goes to ExecuteMenuItem, and any MException from an action lands
 * in an error box. The update check makes an HTTP GET with time-outs and a size cap, following at
 * most one redirect to the same host and port. ParseUpdateReply then checks the lines and
 * CompareVersions decides. Page addresses come from fSite and the texts given to SetTexts.
 */
#include "editor/MAudioPluginContactMenu.h"

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/dialogs/MNoteWindow.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MFile.h"
#include "io/MHTTPStream.h"
#include "io/MModule.h"
#include "values/MContent.h"
#include "values/MGUIEnumerations.h"

namespace {

const char* const kConnectionFailed = "Couldn't connect to Vantrel server. Please check your internet connection.";
const char* const kNoUpdates = "No new updates have been found.";
const char* const kNoMailClient =
    "Could not open your mail client. There is probably none configured in your system.";

// One menu item. BuildMenu completes the help of kHome with fSite's host and of kMailSupport with
// fSite's mail.
struct ContactMenuRow {
    int64_t id;
    const char* caption;
    const char* help;
    const char* icon;
};

// The order here is the menu's order. BuildMenu adds a separator after the update check and after
// mail support.
const ContactMenuRow kContactMenuRows[] = {
    {MAudioPluginContactMenu::kCheckForUpdates, "Check for updates", "Checks Vantrel server for potential updates.",
     "network"},
    {MAudioPluginContactMenu::kHome, "Home", "Opens the plugin page at ", "www"},
    {MAudioPluginContactMenu::kPDFDocumentation, "PDF documentation",
     "Lets your browser download the PDF documentation.", "help"},
    {MAudioPluginContactMenu::kAudioTutorials, "Audio tutorials", "Opens Vantrel audio processing tutorials page.",
     "video"},
    {MAudioPluginContactMenu::kContactSupport, "Contact support", "Lets you write a message to Vantrel.", "message"},
    {MAudioPluginContactMenu::kMailSupport, "Mail support", "Opens ", "mail"},
    {MAudioPluginContactMenu::kFacebook, "Facebook",
     "Opens Vantrel facebook page, where you can find all news, actions...", "facebook"},
    {MAudioPluginContactMenu::kTwitter, "Twitter",
     "Opens Vantrel twitter page, where you can find all news, actions...", "twitter"},
    {MAudioPluginContactMenu::kYoutube, "Youtube", "Opens Vantrel youtube channel, which contains video tutorials...",
     "youtube"},
};

MString ContactTranslated(const char* text)
{
    return MTranslateMessage(MString(text));
}

// The reply body, at most limit + 1 bytes: a longer one is no reply of the
// update server.
std::string ReadContactReply(MHTTPStream& stream, int32_t limit)
{
    // Reading stops at the end of data, on a read result of 0 or less, or once the body has grown
    // past the limit. ParseUpdateReply refuses any body longer than the limit.
    std::string body;
    char buffer[256];
    while (int32_t(body.size()) <= limit) {
        const int32_t read = stream.Read(buffer, int32_t(sizeof buffer));
        if (read <= 0)
            break;
        body.append(buffer, size_t(read));
    }
    return body;
}

// The body's lines: a line ends at a line feed, carriage returns are skipped.
// The last piece counts only when a line feed ended it.
std::vector<std::string> SplitContactLines(const std::string& body)
{
    // "OK\r\n1.2\r\n" gives {"OK", "1.2"}: the carriage returns are dropped, each line feed pushes
    // the line, and the empty remainder adds nothing.
    std::vector<std::string> lines;
    std::string line;
    for (char c : body) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A version as a server may write it: letters, digits, dots, dashes,
// underscores and blanks, not too long.
bool IsPlainVersionText(const std::string& text)
{
    if (text.size() > size_t(MAudioPluginContactMenu::kMaximumVersionLength))
        return false;
    // Taking bytes as unsigned char keeps values above 127 valid arguments for std::isalnum.
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && c != ' ')
            return false;
    return true;
}

MString ContactText(const std::string& text)
{
    MString result;
    result.CopyFrom8Bit(text.c_str());
    return result;
}

bool SameHost(const MString& a, const MString& b)
{
    // Both a case-insensitive match and equal lengths are needed.
    return MString::CompareNoCase(a, b) == 0 && a.GetLength() == b.GetLength();
}

}  // namespace

MAudioPluginContactMenu::MAudioPluginContactMenu() = default;

MAudioPluginContactMenu::~MAudioPluginContactMenu() = default;

void MAudioPluginContactMenu::SetTexts(const MString& productName, const MString& documentationName,
                                       const MString& productPage, const MString& version)
{
    fProductName = productName;
    fDocumentationName = documentationName;
    fProductPage = productPage;
    fVersion = version;
}

void MAudioPluginContactMenu::CreateInfoButton(MControl* window)
{
    SetMessageParent(window);
    auto* button = new MCaptionButton(MString("settingsinfo"), MContent(MString(), MStdIcon::EnumFromName("www")),
                                      false, MBoundBool());
    button->AddClickHandler(this, &MAudioPluginContactMenu::OnInfoClicked);
    button->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_PluginInformation")));
    window->AddCaptionButton(button);
}

void MAudioPluginContactMenu::OnInfoClicked(MOnItemParams<MCaptionButton*>*)
{
    ShowMenu();
}

MMenu* MAudioPluginContactMenu::BuildMenu()
{
    // Assigning fMenu destroys the previous menu. The returned pointer stays owned by fMenu.
    auto menu = std::make_unique<MMenu>(nullptr, "ContactMenu");
    fMenu = std::move(menu);
    for (const ContactMenuRow& row : kContactMenuRows) {
        MString help = ContactTranslated(row.help);
        if (row.id == kHome)
            help += fSite.host;
        else if (row.id == kMailSupport)
            help += fSite.mail + ContactTranslated(" in your mail client.");
        fMenu->AddItem(new MMenuItem(ContactTranslated(row.caption), help, MStdIcon::EnumFromName(row.icon), row.id));
        if (row.id == kCheckForUpdates || row.id == kMailSupport)
            fMenu->AddSeparator();
    }
    return fMenu.get();
}

void MAudioPluginContactMenu::ShowMenu()
{
    try {
        MMenu* menu = BuildMenu();
        menu->OnClose.AddHandler(this, &MAudioPluginContactMenu::OnMenuClosed);
        menu->ShowModalNonBlocking(GetMessageParent());
    } catch (const MException& exception) {
        ShowError(exception.GetMessage());
    }
}

void MAudioPluginContactMenu::OnMenuClosed(MOnNotifyParams*)
{
    // OnMenuClosed sends the chosen id on. An id not in the switch, such as -1, falls to the
    // default case and does nothing.
    if (fMenu)
        ExecuteMenuItem(fMenu->GetChosenId());
}

void MAudioPluginContactMenu::ExecuteMenuItem(int64_t id)
{
    try {
        switch (id) {
        case kCheckForUpdates:
            CheckForUpdates();
            break;
        case kHome:
            // Opens the product page given to SetTexts, not an address built from fSite.
            Open(fProductPage);
            break;
        case kContactSupport:
            ContactSupport();
            break;
        case kMailSupport:
            MailSupport();
            break;
        case kAudioTutorials:
            Open(GetSiteAddress("/audiotutorials/"));
            break;
        case kPDFDocumentation:
            OpenPDFDocumentation();
            break;
        case kFacebook:
            Open(fSite.facebook);
            break;
        case kTwitter:
            Open(fSite.twitter);
            break;
        case kYoutube:
            Open(fSite.youtube);
            break;
        default:
            break;
        }
    } catch (const MException& exception) {
        ShowError(exception.GetMessage());
    }
}

MString MAudioPluginContactMenu::GetSiteAddress(const char* path) const
{
    MString address("http://");
    address += fSite.host;
    if (fSite.port != 80) {
        address += ':';
        address += MString::FromInteger(fSite.port);
    }
    return address + MString(path);
}

MString MAudioPluginContactMenu::GetPDFAddress() const
{
    // The name is encoded as a query value so that it cannot change the query's structure.
    return GetSiteAddress("/plugins/documentationpdf.php?id=") + MHTTPStream::EncodeQueryValue(fDocumentationName);
}

MString MAudioPluginContactMenu::GetDownloadAddress() const
{
    return GetSiteAddress("/plugins/product.php?id=") + MHTTPStream::EncodeQueryValue(fProductName);
}

MAudioPluginContactMenu::MUpdateAnswer MAudioPluginContactMenu::QueryUpdate(MString& newest) const
{
    // Cleared first, so every failure path leaves it empty.
    newest.Clear();
    MStringPairList fields;
    fields.Add(MStringPair{MString("cmd"), MString("check")});
    fields.Add(MStringPair{MString("product"), fProductName});
    MString path("/updatecheck.php");
    std::string body;
    try {
        // One redirect, to the same host and port only.
        for (int32_t attempt = 0;; ++attempt) {
            MHTTPStream stream;
            stream.SetConnectTimeout(fTimeout);
            stream.SetSendTimeout(fTimeout);
            stream.SetReceiveTimeout(fTimeout);
            stream.SetReplyTimeout(fTimeout);
            stream.SetMaximumContentLength(kMaximumReplyLength);
            stream.OpenGet(fSite.host, path, attempt == 0 ? &fields : nullptr, fSite.port);
            // A successful request reads the capped body and leaves the loop. Otherwise the reply
            // status decides.
            if (stream.SendRequest(0)) {
                body = ReadContactReply(stream, kMaximumReplyLength);
                break;
            }
            const int32_t status = stream.GetStatus();
            // Only a 3xx on the first attempt is followed; any other status, or a second failure,
            // counts as a failed connection.
            if (attempt > 0 || status < 300 || status > 399)
                return MUpdateAnswer::kConnectionFailed;
            const MString location = stream.GetReplyHeader(MString("Location"));
            MString host = fSite.host, target = location;
            uint16_t port = fSite.port;
            // A path alone stays on the server that sent it.
            if (location.GetChar(0) != u'/')
                MHTTPStream::SplitURL(location, host, target, port);
            // The redirect must keep the host (without regard to case) and the port, or the check
            // fails.
            if (!SameHost(host, fSite.host) || port != fSite.port)
                return MUpdateAnswer::kConnectionFailed;
            path = target;
        }
    } catch (const MException&) {
        // Any MException from the stream counts as a failed connection, not as an error box.
        return MUpdateAnswer::kConnectionFailed;
    }
    return ParseUpdateReply(body, fVersion, newest);
}

MAudioPluginContactMenu::MUpdateAnswer MAudioPluginContactMenu::ParseUpdateReply(const std::string& body,
                                                                                 const MString& version,
                                                                                 MString& newest)
{
    newest.Clear();
    if (int32_t(body.size()) > kMaximumReplyLength)
        return MUpdateAnswer::kConnectionFailed;
    const std::vector<std::string> lines = SplitContactLines(body);
    if (lines.empty())
        return MUpdateAnswer::kConnectionFailed;
    const MString first = ContactText(lines[0]);
    // Only a first line of exactly "OK", in any case, goes on. Any other first line means no
    // update rather than a failure.
    if (!(MString::CompareNoCase(first, MString("OK")) == 0 && first.GetLength() == 2))
        return MUpdateAnswer::kNoUpdate;
    // A missing or unplain second line counts as a failure, so nothing odd reaches the question
    // box.
    if (lines.size() < 2 || !IsPlainVersionText(lines[1]))
        return MUpdateAnswer::kConnectionFailed;
    newest = ContactText(lines[1]);
    // Example: newest "1.10" against version "1.9": 1 equals 1, then 10 > 9, so CompareVersions
    // gives 1 and the answer is kNewer.
    return CompareVersions(newest, version) > 0 ? MUpdateAnswer::kNewer : MUpdateAnswer::kNoUpdate;
}

void MAudioPluginContactMenu::CheckForUpdates()
{
    MString newest;
    switch (QueryUpdate(newest)) {
    case MUpdateAnswer::kConnectionFailed:
        ShowError(ContactTranslated(kConnectionFailed));
        return;
    case MUpdateAnswer::kNoUpdate:
        ShowInformation(ContactTranslated(kNoUpdates));
        return;
    case MUpdateAnswer::kNewer:
        break;
    }
    const MString question = MStringFormatter::Format(
        ContactTranslated("There is a newer version {0} available. Would you like to proceed to the download page?"),
        newest);
    // A yes opens the product's download page; a no does nothing.
    if (Ask(question))
        Open(GetDownloadAddress());
}

void MAudioPluginContactMenu::ContactSupport()
{
    const MString introduction = ContactTranslated(
        "You can use this form to contact Vantrel directly. You can present your notes, opinions, ideas, bugs or just "
        "anything you want our people to know. This way we would like to improve our software as much as possible!");
    MNoteWindow window(GetMessageParent(), MString("note"), MString(), MContent(introduction, MStdIcon::EnumFromName("notice")));
    // Only Ok goes on to send the note.
    if (window.ShowModal(GetMessageParent()) != MModalValue::Ok)
        return;
    MString subject = fProductName + MString(" (contact form)");
    MString upper;
    // The subject is upper-cased in ASCII only; other characters stay as they are.
    for (int32_t i = 0; i < subject.GetLength(); ++i) {
        const char16_t c = subject[i];
        upper += char16_t(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The year is cast to int16_t before being multiplied by kCheckMultiplier. gmtime_r is the
    // POSIX call that fills utc with UTC time.
    const int32_t check = int32_t(int16_t(utc.tm_year + 1900)) * kCheckMultiplier;
    window.Send(GetSiteAddress("/submitnoteprog.php"), upper, MString::FromInteger(check));
    // Shown once Send returns. If Send throws an MException, ExecuteMenuItem's handler shows it
    // instead.
    ShowInformation(ContactTranslated("Your note has successfully been posted."));
}

void MAudioPluginContactMenu::MailSupport()
{
    // A missing mail client is reported as information, not as an error.
    if (!MFile::ExecuteMail(fSite.mail, fProductName))
        ShowInformation(ContactTranslated(kNoMailClient));
}

void MAudioPluginContactMenu::OpenPDFDocumentation()
{
    Open(GetPDFAddress());
}

int32_t MAudioPluginContactMenu::CompareVersions(const MString& a, const MString& b)
{
    // i and j walk a and b separately. Each pass takes one dotted part from each.
    int32_t i = 0, j = 0;
    // Takes the text up to the next '.', trims its blanks and steps over the dot.
    const auto part = [](const MString& text, int32_t& at) {
        const int32_t start = at;
        while (at < text.GetLength() && text[at] != u'.')
            ++at;
        MString piece = text.Mid(start, at - start);
        piece.TrimLeft();
        piece.TrimRight();
        if (at < text.GetLength())
            ++at;
        return piece;
    };
    const auto isNumber = [](const MString& text) {
        // At most nine digits, so the value fits in int32_t (999999999 at most).
        if (text.IsEmpty() || text.GetLength() > 9)
            return false;
        for (int32_t k = 0; k < text.GetLength(); ++k)
            if (text[k] < u'0' || text[k] > u'9')
                return false;
        return true;
    };
    const auto number = [](const MString& text) {
        int32_t value = 0;
        for (int32_t k = 0; k < text.GetLength(); ++k)
            value = value * 10 + int32_t(text[k] - u'0');
        return value;
    };
    // Runs until both strings are used up; a missing part is "0". "1.2" against "1.2.0" compares 0
    // with 0 last and returns 0.
    while (i < a.GetLength() || j < b.GetLength()) {
        MString x = part(a, i), y = part(b, j);
        if (x.IsEmpty())
            x = MString("0");
        if (y.IsEmpty())
            y = MString("0");
        if (isNumber(x) && isNumber(y)) {
            const int32_t p = number(x), q = number(y);
            if (p != q)
                return p < q ? -1 : 1;
            continue;
        }
        // A part that is not a number on either side compares as text without regard to case: "2b"
        // against "2a" gives 1.
        const int64_t order = MString::CompareNoCase(x, y);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}
