// The contact menu against a loopback server that answers as the maker's
// update server would, or would not: the reply cases, redirects, time-outs,
// what reaches the wire, and the addresses the browser is given.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MAudioPluginContactMenu.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "platform/files/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/support/OwnHome.h"

namespace {

// Answers each connection with the next reply, "{port}" replaced by its own
// port; the reply "silent" says nothing until the client gives up.
class ContactLoopbackServer {
public:
    // Binds to the loopback address with port 0, since the address is zero-initialised, so the
    // system picks a free port; getsockname then reads it back. The backlog is 4.
    explicit ContactLoopbackServer(std::vector<std::string> replies) : fReplies(std::move(replies))
    {
        fListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fListener, 4);
        socklen_t length = sizeof address;
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
        fPort = ntohs(address.sin_port);
        // Each "{port}" (six characters) is replaced with the decimal port until none is left.
        // This runs before the thread starts, so Serve reads finished replies without locking.
        for (std::string& reply : fReplies)
            for (size_t at; (at = reply.find("{port}")) != std::string::npos;)
                reply.replace(at, 6, std::to_string(fPort));
        // The thread starts last, once fReplies and fPort are final.
        fThread = std::thread([this] { Serve(); });
    }
    ~ContactLoopbackServer()
    {
        // Serve's waits poll in 20 ms slices and see the stop flag within one slice, so join
        // returns soon after.
        fStop.store(true);
        fThread.join();
        close(fListener);
    }
    uint16_t Port() const { return fPort; }
    std::vector<std::string> Requests()
    {
        // Serve appends from its own thread, so a copy is taken under the lock.
        std::lock_guard<std::mutex> held(fLock);
        return fRequests;
    }

private:
    // Waits for the socket to become readable while the server runs.
    bool WaitReadable(int socket)
    {
        // There is no timeout of its own: only the stop flag ends a wait with false, so a wait
        // that never sees data lasts until the destructor runs.
        while (!fStop.load()) {
            pollfd entry{socket, POLLIN, 0};
            if (poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        // One connection per reply, in order; once the replies run out no further connection is
        // accepted.
        for (const std::string& reply : fReplies) {
            if (!WaitReadable(fListener))
                return;
            const int client = accept(fListener, nullptr, nullptr);
            std::string request;
            char buffer[1024];
            // The request is read until a blank line in either LF or CRLF form, until the peer
            // closes or recv fails, or until stop.
            while (request.find("\n\n") == std::string::npos && request.find("\r\n\r\n") == std::string::npos &&
                   WaitReadable(client)) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, size_t(got));
            }
            {
                std::lock_guard<std::mutex> held(fLock);
                // The request is recorded even if it came in incomplete.
                fRequests.push_back(request);
            }
            // For "silent" the socket is drained until the client gives up and closes its end, so
            // only the client's timeout ends the exchange.
            if (reply == "silent") {
                // Until the client closes its end.
                while (WaitReadable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            } else {
                // MSG_NOSIGNAL makes a client that has already closed produce an error instead of
                // a SIGPIPE that would end the test process.
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    std::vector<std::string> fReplies;
    int fListener = -1;
    uint16_t fPort = 0;
    // Atomic because the destructor sets it on the test thread while Serve reads it.
    std::atomic<bool> fStop{false};
    std::mutex fLock;
    std::vector<std::string> fRequests;
    std::thread fThread;
};

// The user's side recorded: each box as "info: ", "error: " or "ask: " and
// its text, each address given to the browser.
class ContactMenuProbe : public MAudioPluginContactMenu {
public:
    void ShowInformation(const MString& text) override { shown.push_back("info: " + ToUTF8(text)); }
    void ShowError(const MString& text) override { shown.push_back("error: " + ToUTF8(text)); }
    bool Ask(const MString& question, bool) override
    {
        shown.push_back("ask: " + ToUTF8(question));
        return answer;
    }
    void Open(const MString& address) override { opened.push_back(ToUTF8(address)); }
    std::vector<std::string> shown;
    std::vector<std::string> opened;
    bool answer = true;
};

const char* const kContactFailed = "error: Couldn't connect to Vantrel server. Please check your internet connection.";
const char* const kContactNoUpdate = "info: No new updates have been found.";

std::string ContactAsk(const char* version)
{
    return std::string("ask: There is a newer version ") + version +
           " available. Would you like to proceed to the download page?";
}

std::string ContactOk(const std::string& body)
{
    // An HTTP/1.0 status 200 reply with one header and a blank line before the body.
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

std::string ContactRedirect(const std::string& location, int status = 302)
{
    return "HTTP/1.0 " + std::to_string(status) + " Moved\r\nLocation: " + location + "\r\n\r\n";
}

struct ContactUpdateCase {
    const char* name;
    std::vector<std::string> replies;
    const char* version; // the plug-in's
    std::string shown;
    // The number of connections the server accepted, which shows how far redirects were followed.
    int32_t requests; // connections the server saw
};

TEST(ContactMenuUpdate, RepliesOfTheServer)
{
    // Case notes: "1.10 after 1.9" compares 10 with 9 as numbers. A redirect to another host or
    // port ends after one connection, so the second reply is never asked for. A second redirect
    // fails after two connections.
    const std::vector<ContactUpdateCase> cases = {
        {"newer", {ContactOk("OK\n2.0\n")}, "1.5", ContactAsk("2.0"), 1},
        {"ok in any case, carriage returns", {ContactOk("ok\r\n1.5\r\n")}, "1.5", kContactNoUpdate, 1},
        {"same version in other case", {ContactOk("Ok\n1.5B\n")}, "1.5b", kContactNoUpdate, 1},
        {"numbers, not texts: 1.10 after 1.9", {ContactOk("OK\n1.10\n")}, "1.9", ContactAsk("1.10"), 1},
        {"an older version asks nothing", {ContactOk("OK\n1.2\n")}, "1.10", kContactNoUpdate, 1},
        {"more parts", {ContactOk("OK\n1.5.1\n")}, "1.5", ContactAsk("1.5.1"), 1},
        {"first line with a blank", {ContactOk("OK \n2.0\n")}, "1.5", kContactNoUpdate, 1},
        {"first line not OK", {ContactOk("NO\n2.0\n")}, "1.5", kContactNoUpdate, 1},
        {"no second line", {ContactOk("OK\n")}, "1.5", kContactFailed, 1},
        {"empty second line", {ContactOk("OK\n\n")}, "1.5", kContactNoUpdate, 1},
        {"empty body", {ContactOk("")}, "1.5", kContactFailed, 1},
        {"not found", {"HTTP/1.0 404 Not Found\r\n\r\nOK\n9.9\n"}, "1.5", kContactFailed, 1},
        {"server error", {"HTTP/1.0 500 Oops\r\n\r\nOK\n9.9\n"}, "1.5", kContactFailed, 1},
        {"not HTTP", {"OK\n9.9\n"}, "1.5", kContactFailed, 1},
        {"version too long", {ContactOk("OK\n" + std::string(40, '9') + "\n")}, "1.5", kContactFailed, 1},
        {"version with markup", {ContactOk("OK\n<b>9</b>\n")}, "1.5", kContactFailed, 1},
        {"version with a control character", {ContactOk("OK\n9\x01\n")}, "1.5", kContactFailed, 1},
        {"reply longer than the server's", {ContactOk("OK\n9.9\n" + std::string(4000, 'x'))}, "1.5",
         kContactFailed, 1},
        {"redirect on the same host",
         {ContactRedirect("http://127.0.0.1:{port}/v2/check.php?p=1"), ContactOk("OK\n3.0\n")}, "1.5",
         ContactAsk("3.0"), 2},
        {"redirect to another host", {ContactRedirect("http://elsewhere.example/check.php"), ContactOk("OK\n3.0\n")},
         "1.5", kContactFailed, 1},
        {"redirect to another port", {ContactRedirect("http://127.0.0.1:1/check.php"), ContactOk("OK\n3.0\n")},
         "1.5", kContactFailed, 1},
        {"second redirect",
         {ContactRedirect("http://127.0.0.1:{port}/a"), ContactRedirect("http://127.0.0.1:{port}/b"),
          ContactOk("OK\n3.0\n")},
         "1.5", kContactFailed, 2},
        {"redirect without location", {"HTTP/1.0 302 Moved\r\n\r\n"}, "1.5", kContactFailed, 1},
        {"silent server", {"silent"}, "1.5", kContactFailed, 1},
    };
    for (const ContactUpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server; the menu is pointed at loopback and the server's port.
        ContactLoopbackServer server(c.replies);
        ContactMenuProbe menu;
        menu.GetSite().host = MString("127.0.0.1");
        menu.GetSite().port = server.Port();
        // A short timeout, so the silent case ends inside the 5 second bound checked below.
        menu.SetTimeout(400);
        MString version;
        version.CopyFrom8Bit(c.version);
        menu.SetTexts(MString("Kestrune X+"), MString("Kestrune"), MString("http://x.example/"), version);
        const auto start = std::chrono::steady_clock::now();
        menu.ExecuteMenuItem(MAudioPluginContactMenu::kCheckForUpdates);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Each check ends with exactly one box.
        ASSERT_EQ(menu.shown.size(), 1u);
        EXPECT_EQ(menu.shown[0], c.shown);
        EXPECT_EQ(int32_t(server.Requests().size()), c.requests);
        // Only an "ask" case opens a page: the product page on the server's host and port, with
        // the product name percent-encoded, a space as %20 and "+" as %2B.
        if (c.shown.rfind("ask:", 0) == 0) {
            ASSERT_EQ(menu.opened.size(), 1u);
            EXPECT_EQ(menu.opened[0],
                      "http://127.0.0.1:" + std::to_string(server.Port()) + "/plugins/product.php?id=Kestrune%20X%2B");
        } else {
            EXPECT_TRUE(menu.opened.empty());
        }
    }
}

TEST(ContactMenuUpdate, RequestOnTheWireAndTheAnswerNo)
{
    // Three replies for two checks: the first check uses the first reply, the second check the
    // redirect and the last reply.
    ContactLoopbackServer server({ContactOk("OK\n2.0\n"), ContactRedirect("/v2/check.php"), ContactOk("OK\n2.0\n")});
    ContactMenuProbe menu;
    menu.GetSite().host = MString("127.0.0.1");
    menu.GetSite().port = server.Port();
    menu.SetTexts(MString("Kestrune X+"), MString("Kestrune"), MString("http://x.example/"), MString("1.0"));
    menu.answer = false;
    menu.ExecuteMenuItem(MAudioPluginContactMenu::kCheckForUpdates);
    EXPECT_EQ(menu.shown, std::vector<std::string>{ContactAsk("2.0")});
    // Answering no opens no page.
    EXPECT_TRUE(menu.opened.empty()) << "No opens nothing";
    // A relative location stays on the host too.
    menu.ExecuteMenuItem(MAudioPluginContactMenu::kCheckForUpdates);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The request line carries the percent-encoded product name, and the Host header includes the
    // port.
    EXPECT_EQ(requests[0].rfind("GET /updatecheck.php?cmd=check&product=Kestrune%20X%2B HTTP/1.0", 0), 0u)
        << requests[0];
    EXPECT_NE(requests[0].find("Host: 127.0.0.1:" + std::to_string(server.Port())), std::string::npos);
    // The relative location is sent as a path to the same server.
    EXPECT_EQ(requests[2].rfind("GET /v2/check.php HTTP/1.0", 0), 0u) << requests[2];
}

TEST(ContactMenuUpdate, NoServerIsAConnectionError)
{
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket bound to port 0 is closed before use, so a connection to that port finds no
    // listener and fails.
    close(probe); // the port is free again: nobody listens
    ContactMenuProbe menu;
    menu.GetSite().host = MString("127.0.0.1");
    menu.GetSite().port = ntohs(address.sin_port);
    menu.SetTimeout(400);
    menu.ExecuteMenuItem(MAudioPluginContactMenu::kCheckForUpdates);
    EXPECT_EQ(menu.shown, std::vector<std::string>{kContactFailed});
}

TEST(ContactMenuAddresses, PagesTheBrowserGetsAndTheDefaultsNameNoRealHost)
{
    ContactMenuProbe menu;
    // The default site names host and mail under example domains.
    EXPECT_EQ(ToUTF8(menu.GetSite().host), "www.vantrel.example");
    EXPECT_EQ(ToUTF8(menu.GetSite().mail), "support@vantrel.example");
    menu.SetTexts(MString("Kestrune"), MString("Kestrune & Co/1"), MString("http://www.vantrel.example/kestrune"),
                  MString("1.0"));
    // Six known ids, then -1, 15 and 99, which are expected to open nothing and show no box.
    for (int64_t id : std::initializer_list<int64_t>{MAudioPluginContactMenu::kHome, MAudioPluginContactMenu::kAudioTutorials,
                       MAudioPluginContactMenu::kPDFDocumentation, MAudioPluginContactMenu::kFacebook,
                       MAudioPluginContactMenu::kTwitter, MAudioPluginContactMenu::kYoutube, int64_t(-1),
                       int64_t(15), int64_t(99)})
        menu.ExecuteMenuItem(id);
    // The documentation address uses the second SetTexts argument percent-encoded: "&" becomes %26
    // and "/" becomes %2F.
    const std::vector<std::string> expected = {
        "http://www.vantrel.example/kestrune",
        "http://www.vantrel.example/audiotutorials/",
        "http://www.vantrel.example/plugins/documentationpdf.php?id=Kestrune%20%26%20Co%2F1",
        "https://www.facebook.com/vantrel.example",
        "https://twitter.com/vantrel_example",
        "https://www.youtube.com/@vantrel.example",
    };
    EXPECT_EQ(menu.opened, expected);
    EXPECT_TRUE(menu.shown.empty());
}

TEST(ContactMenuAddresses, VersionsCompareAsNumbers)
{
    struct Row {
        const char* a;
        const char* b;
        int32_t order;
    };
    // Missing parts count as zero ("2" equals "2.0.0"), letters compare without case, leading
    // zeros do not count, and an empty version equals "0".
    const Row rows[] = {
        {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"2", "2.0.0", 0}, {"2.0.1", "2", 1},   {"1.5b", "1.5B", 0},
        {"1.5b", "1.5a", 1}, {"", "0", 0},      {"01.2", "1.2", 0}, {"10.0", "9.99", 1}, {"1.x", "1.10", 1},
    };
    for (const Row& row : rows) {
        MString a, b;
        a.CopyFrom8Bit(row.a);
        b.CopyFrom8Bit(row.b);
        EXPECT_EQ(MAudioPluginContactMenu::CompareVersions(a, b), row.order) << row.a << " vs " << row.b;
    }
}

TEST(ContactMenuItems, TheMenuIsBuiltAfreshWithItsItemsInOrder)
{
    gui_test::TestWindows gui;
    ContactMenuProbe menu;
    MMenu* first = menu.BuildMenu();
    ASSERT_NE(first, nullptr);
    // A separator after "Check for updates" and after "Mail support".
    ASSERT_EQ(first->GetItemCount(), 11);
    // Rows 1 and 7 are left out: they are the separators. The ids are listed in row order.
    const int32_t rows[] = {0, 2, 3, 4, 5, 6, 8, 9, 10};
    const int64_t ids[] = {0, 10, 14, 13, 11, 12, 16, 17, 18};
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(first->GetItem(rows[i])->id, ids[i]) << rows[i];
    // The content of row 6 (id 16) includes the support mail address.
    EXPECT_NE(ToUTF8(DumpSTML(*GetContentSTML(first->GetItem(6)->GetContent()))).find("support@vantrel.example"),
              std::string::npos);
    MMenu* second = menu.BuildMenu();
    // Building again replaces the menu: GetMenu returns the second one built.
    EXPECT_EQ(menu.GetMenu(), second);
}

// The boxes recorded; the addresses go the real way, to the desktop's opener.
class ContactMenuBoxes : public MAudioPluginContactMenu {
public:
    void ShowInformation(const MString& text) override { shown.push_back("info: " + ToUTF8(text)); }
    void ShowError(const MString& text) override { shown.push_back("error: " + ToUTF8(text)); }
    std::vector<std::string> shown;
};

// "Mail support" and "Home" hand their address to the opener as its one
// argument; an opener that fails, or none, shows the user why.
TEST(ContactMenuAddresses, MailAndPagesGoToTheDesktopsOpener)
{
    const std::string folder = own_home::MakeTemporaryFolder("kestrune-opener");
    ASSERT_FALSE(folder.empty());
    const std::string opened = folder + "/opened";
    const std::string recorder = folder + "/opener";
    // The recorder appends its argument count and then each argument on its own line to the
    // "opened" file; printf's "%s" writes the arguments unchanged.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << opened << "'\n";
    chmod(recorder.c_str(), 0755);
    const std::string failing = folder + "/failing";
    // This opener always exits with status 3.
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
    chmod(failing.c_str(), 0755);
    // The page address contains shell command substitution; the final check shows no "pwned" file
    // was created in the working directory, so nothing ran the address through a shell.
    const std::string page = "http://www.vantrel.example/kestrune?a=1&b=$(touch pwned)";
    const std::string noMail =
        "info: Could not open your mail client. There is probably none configured in your system.";
    struct Case {
        std::string opener;
        int64_t id;
        std::string argument; // empty: the opener fails
        std::vector<std::string> shown;
    };
    // Both working cases pass exactly one argument; a failing or missing opener shows a box
    // instead, an information box for mail and an error naming the page for a web address.
    const Case cases[] = {
        {recorder, MAudioPluginContactMenu::kMailSupport, "mailto: support@vantrel.example?subject=Kestrune", {}},
        {recorder, MAudioPluginContactMenu::kHome, page, {}},
        {failing, MAudioPluginContactMenu::kMailSupport, "", {noMail}},
        {folder + "/missing", MAudioPluginContactMenu::kMailSupport, "", {noMail}},
        {failing, MAudioPluginContactMenu::kHome, "", {"error: Could not open \"" + page + "\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener + " " + std::to_string(c.id));
        const ScopedEnvironment opener(kLaunchOpenerVariable, c.opener.c_str());
        // The record is removed so each case reads only what its own run wrote.
        std::remove(opened.c_str());
        ContactMenuBoxes menu;
        menu.SetTexts(MString("Kestrune"), MString("Kestrune"), FromUTF8(page), MString("8.10"));
        menu.ExecuteMenuItem(c.id);
        EXPECT_EQ(menu.shown, c.shown);
        std::ifstream file(opened);
        const std::string recorded{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A recorded run reads "1", then the argument; when the opener failed, the file was never
        // written and reads as empty.
        EXPECT_EQ(recorded, c.argument.empty() ? std::string() : "1\n" + c.argument + "\n");
    }
    EXPECT_NE(access("pwned", F_OK), 0);
    // Removes the scripts and the record.
    std::filesystem::remove_all(folder);
}

}  // namespace
