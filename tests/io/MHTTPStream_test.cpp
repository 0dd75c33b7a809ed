/*
 * Exercises MHTTPStream in three ways. URL splitting and the three percent-encoders are checked as
 * plain functions. Reply-head parsing is fed from an MMemoryStream. Requests, redirects and
 * time-outs run against a loopback Server that is given one scripted handler per connection, in
 * order, so that Received()[i] holds the bytes of the i-th connection and Accepted() counts
 * connections. Failures are checked through Thrown, which hands back the MException so that both
 * its message and its code can be compared.
 */
#include "io/MHTTPStream.h"

#include "LoopbackServer.h"
#include "StreamTestSupport.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using loopback::Reply;
using loopback::Server;

// Decimal text of a port, used to build the expected Host lines and error messages.
std::string PortText(uint16_t port)
{
    return std::to_string(port);
}

// What a body read delivers up to its first short read.
std::string ReadBody(MHTTPStream& http)
{
    std::string body;
    char buffer[7]; // small, so that reads meet the end in every position
    // The cap of 10000 reads, or 70000 bytes with this buffer, stops the loop even if Read never
    // returns short.
    for (int i = 0; i < 10000; ++i) {
        const int32_t n = http.Read(buffer, sizeof buffer);
        // A negative result appends nothing, so a failing read ends the body without adding bytes.
        body.append(buffer, size_t(n > 0 ? n : 0));
        // Any short read ends the loop, zero included; e.g. "hello" comes back as 5 < 7 on the
        // first read, while a 14-byte body needs a third read that returns 0.
        if (n < int32_t(sizeof buffer))
            break;
    }
    return body;
}

// Percent-decoding, to check the encoders independently of their own rules.
std::string PercentDecoded(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two characters follow it; otherwise it is copied as is.
        if (text[i] == '%' && i + 2 < text.size()) {
            // Base-16 parse of the two digits, e.g. "%C3" becomes the byte 0xC3.
            bytes += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's ++i then steps past the second one.
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// --- Addresses ----------------------------------------------------------------

TEST(MHTTPStream, SplitURL)
{
    struct Case {
        const char* url;
        const char* host;
        const char* path;
        uint16_t port;
    };
    const Case cases[] = {
        {"http://host:8080/x/y.php?a=1", "host", "/x/y.php?a=1", 8080},
        {"HTTP://host/x", "host", "/x", 80},
        {"host", "host", "/", 80},
        {"host:0/x", "host", "/x", 80},
        {"host:/x", "host", "/x", 80},
        {"http://h:65535", "h", "/", 65535},
        {"www.example.com/a/b?u=http://x", "www.example.com", "/a/b?u=http://x", 80},
    };
    for (const Case& c : cases) {
        MString host, path;
        // Starts at 1, not 80, so each case proves SplitURL writes the default port itself.
        uint16_t port = 1;
        MHTTPStream::SplitURL(c.url, host, path, port);
        EXPECT_EQ(Text(host), c.host) << c.url;
        EXPECT_EQ(Text(path), c.path) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

TEST(MHTTPStream, SplitURLRefusesOtherSchemesAndBadPorts)
{
    struct Case {
        const char* url;
        const char* message;
    };
    // Any scheme but http is refused, an empty one before "://" included. Ports above 65535, with
    // non-digits or with a sign give the port message instead.
    const Case cases[] = {
        {"https://host/x", "Only http:// addresses are supported (\"https://host/x\")."},
        {"ftp://host/x", "Only http:// addresses are supported (\"ftp://host/x\")."},
        {"://host/x", "Only http:// addresses are supported (\"://host/x\")."},
        {"http://host:65536/", "Invalid port number in address \"http://host:65536/\"."},
        {"http://host:8o/", "Invalid port number in address \"http://host:8o/\"."},
        {"http://host:-1/", "Invalid port number in address \"http://host:-1/\"."},
    };
    for (const Case& c : cases) {
        MString host, path;
        uint16_t port = 0;
        const MException thrown = Thrown([&] { MHTTPStream::SplitURL(c.url, host, path, port); });
        EXPECT_EQ(Text(thrown.GetMessage()), c.message);
        EXPECT_EQ(thrown.GetCode(), MException::kHTTP);
    }
}

TEST(MHTTPStream, Encoders)
{
    struct Case {
        MString text;
        const char* path;
        const char* query;
        const char* form;
    };
    // Columns are text, path, query and form. The path encoder leaves "/", "?", "#", "%", "&" and
    // 0x7f as they are and escapes spaces, controls and non-ASCII. Query and form escape all but
    // letters and digits, even "-._~". They differ on U+00E9: path and query give the single byte
    // %E9, while form gives its UTF-8 %C3%A9. From U+20AC up, all three give UTF-8.
    const Case cases[] = {
        {"/a b/c.php", "/a%20b/c.php", "%2Fa%20b%2Fc%2Ephp", "%2Fa%20b%2Fc%2Ephp"},
        {"x y", "x%20y", "x%20y", "x%20y"},
        {u"\u00e9&", "%E9&", "%E9%26", "%C3%A9%26"},
        {"-._~?#%\x7f", "-._~?#%\x7f", "%2D%2E%5F%7E%3F%23%25%7F", "%2D%2E%5F%7E%3F%23%25%7F"},
        {"\r\n\t\x01", "%0D%0A%09%01", "%0D%0A%09%01", "%0D%0A%09%01"},
        {u"\u20ac", "%E2%82%AC", "%E2%82%AC", "%E2%82%AC"},
        {u"a\U0001F600b", "a%F0%9F%98%80b", "a%F0%9F%98%80b", "a%F0%9F%98%80b"},
        {"AZaz09", "AZaz09", "AZaz09", "AZaz09"},
        // An 8-bit text gives its own bytes.
        {"\xc3\xa9", "%C3%A9", "%C3%A9", "%C3%A9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(MHTTPStream::EncodePath(c.text)), c.path) << c.path;
        EXPECT_EQ(Text(MHTTPStream::EncodeQueryValue(c.text)), c.query) << c.path;
        EXPECT_EQ(Text(MHTTPStream::EncodeFormValue(c.text)), c.form) << c.path;
        // The form encoding decodes back to the text's UTF-8 bytes.
        if (!c.text.IsBorrowed()) {
            // Round trip: decoding the form column must give back the same bytes Text yields for
            // the original, e.g. "%C3%A9%26" gives the two bytes of é and "&".
            EXPECT_EQ(PercentDecoded(c.form), Text(c.text)) << c.path;
        }
    }
}

// --- The reply head -------------------------------------------------------------

struct HeadCase {
    std::string bytes;
    int32_t status;          // when no error
    const char* reason;      // when no error
    int64_t contentLength;   // when no error
    const char* error;       // the message, or null
};

// Exactly kMaximumHeaderLineLength bytes. "X: " plus substr(4) plus "\r" makes exactly the
// maximum, as does "X: " plus substr(3) before a bare "\n", while "X: " plus substr(3) plus "\r"
// is one byte too long.
const std::string kLongLine(MHTTPStream::kMaximumHeaderLineLength, 'v');

// A status line and count distinct headers, e.g. ManyHeaders(2) gives "HTTP/1.0 200 OK\r\nX-0:
// 0\r\nX-1: 1\r\n\r\n".
std::string ManyHeaders(int count)
{
    std::string head = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < count; ++i)
        head += "X-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
    return head + "\r\n";
}

// Per these cases, lines may end in CRLF or a bare LF, and header names are matched without regard
// to case, with values trimmed. A missing reason reads as "", and a missing Content-Length as size
// 0. A status needs three digits. A head that stops before its blank line gives the "reading"
// message rather than the "invalid" one.
const HeadCase kHeadCases[] = {
    {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "OK", 5, nullptr},
    {"HTTP/1.1 404 Not Found \r\n\r\n", 404, "Not Found", 0, nullptr},
    {"HTTP/1.0 200 OK\ncontent-LENGTH:  12 \n\n", 200, "OK", 12, nullptr},
    {"HTTP/1.0 302\r\nLocation: /x\r\n\r\n", 302, "", 0, nullptr},
    // The longest line: its bytes before the line feed, carriage return included.
    {"HTTP/1.0 200 OK\r\nX: " + kLongLine.substr(4) + "\r\n\r\n", 200, "OK", 0, nullptr},
    {"HTTP/1.0 200 OK\nX: " + kLongLine.substr(3) + "\n\n", 200, "OK", 0, nullptr},
    {ManyHeaders(MHTTPStream::kMaximumHeaderCount), 200, "OK", 0, nullptr},
    {"", 0, nullptr, 0, "Invalid HTTP reply header."},
    {"\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply header line."},
    {"HTTP/1.0\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply header line."},
    {"HTTP/1.0 2x0 OK\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply header line."},
    {"HTTP/1.0 20\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply header line."},
    {"hello world\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply header line."},
    {std::string("\0\xff\xfe garbage\n\n", 14), 0, nullptr, 0, "Invalid HTTP reply header line."},
    {"HTTP/1.0 200 OK\r\n", 0, nullptr, 0, "MHTTPStream reading HTTP reply header."},
    {"HTTP/1.0 200 OK\r\nServer: x\r\n", 0, nullptr, 0, "MHTTPStream reading HTTP reply header."},
    {"HTTP/1.0 200 OK\r\nno colon\r\n\r\n", 0, nullptr, 0, "MHTTPStream invalid HTTP reply header line."},
    {"HTTP/1.0 200 OK\r\nX: " + kLongLine.substr(3) + "\r\n\r\n", 0, nullptr, 0, "HTTP reply header line is too long."},
    {"HTTP/1.0 200 OK\r\nX: " + kLongLine + kLongLine, 0, nullptr, 0, "HTTP reply header line is too long."},
    {kLongLine + kLongLine + "\r\n\r\n", 0, nullptr, 0, "HTTP reply header line is too long."},
    {ManyHeaders(MHTTPStream::kMaximumHeaderCount + 1), 0, nullptr, 0, "Too many HTTP reply header lines."},
    {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply content length."},
    {"HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply content length."},
    {"HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\n", 0, nullptr, 0, "Invalid HTTP reply content length."},
    {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 0, nullptr, 0,
     "HTTP reply content is too large."},
    {"HTTP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\n", 0, nullptr, 0, "HTTP reply content is too large."},
};

TEST(MHTTPStream, ReadsTheReplyHead)
{
    for (const HeadCase& c : kHeadCases) {
        // The first 40 bytes name the failing case in each assertion message.
        const std::string label = c.bytes.substr(0, 40);
        MMemoryStream source;
        source.Attach(static_cast<const void*>(c.bytes.data()), int32_t(c.bytes.size()));
        MHTTPStream http;
        if (c.error) {
            SCOPED_TRACE(label);
            const MException thrown = Thrown([&] { http.ReadReplyHead(source); });
            EXPECT_EQ(Text(thrown.GetMessage()), c.error) << label;
            EXPECT_EQ(thrown.GetCode(), MException::kHTTP) << label;
            continue;
        }
        try {
            http.ReadReplyHead(source);
        } catch (const MException& exception) {
            ADD_FAILURE() << label << ": " << Text(exception.GetMessage());
            continue;
        }
        EXPECT_EQ(http.GetStatus(), c.status) << label;
        EXPECT_EQ(Text(http.GetReason()), c.reason) << label;
        EXPECT_EQ(http.GetSize(), c.contentLength) << label;
        // Not a byte of the body is taken.
        size_t end = c.bytes.find("\r\n\r\n");
        end = end == std::string::npos ? c.bytes.find("\n\n") + 2 : end + 4;
        EXPECT_EQ(source.GetPosition(), int64_t(end)) << label;
    }
}

TEST(MHTTPStream, ReplyHeadersAreFoundWithoutRegardToCase)
{
    // Leading spaces before a name and a space before the colon are both allowed; the lookups
    // below still find the trimmed name and value.
    const std::string reply = "HTTP/1.0 200 OK\r\nZeta: 1\r\n  Content-Type :  text/plain \r\nalpha:2\r\n\r\n";
    MMemoryStream source;
    source.Attach(static_cast<const void*>(reply.data()), int32_t(reply.size()));
    MHTTPStream http;
    http.ReadReplyHead(source);
    EXPECT_EQ(Text(http.GetReplyHeader("content-type")), "text/plain");
    EXPECT_EQ(Text(http.GetReplyHeader("ALPHA")), "2");
    EXPECT_EQ(Text(http.GetReplyHeader("zeta")), "1");
    ASSERT_EQ(http.GetReplyHeaders().GetCount(), 3);
    // The list is sorted by name, so "alpha" comes first although it arrived last.
    EXPECT_EQ(Text(http.GetReplyHeaders()[0].name), "alpha"); // sorted
    // A missing header throws rather than giving an empty value.
    const MException thrown = Thrown([&] { http.GetReplyHeader("Location"); });
    EXPECT_EQ(Text(thrown.GetMessage()), "Requested HTTP header not found.");
    EXPECT_EQ(thrown.GetCode(), MException::kHTTP);
}

// --- Requests ----------------------------------------------------------------

const char kOK[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST(MHTTPStream, GetRequestBytes)
{
    Server server({Reply(kOK)});
    {
        MStringPairList fields;
        fields.Add({"a", "x y"});
        fields.Add({"b", u"\u00e9&"});
        fields.Add({"n m", ""});
        MHTTPStream http;
        // OpenGet builds the query with the query encoder, so é becomes %E9 and "&" is escaped,
        // and an empty value still gets its "=".
        http.OpenGet("127.0.0.1", "/dir/page.php", &fields, server.Port());
        EXPECT_EQ(Text(http.GetQuery()), "a=x%20y&b=%E9%26&n%20m=");
        // Headers added between OpenGet and SendRequest go out after Host and Connection.
        http.GetRequestHeaders().Add({"X-Client", "test 1"});
        // True for a 200 reply; the argument is how many redirects may be followed, as the
        // redirect tests show.
        EXPECT_TRUE(http.SendRequest(1));
        EXPECT_EQ(ReadBody(http), "ok");
    }
    // An HTTP/1.0 request line, with Host carrying the port and Connection: Close, and no body.
    EXPECT_EQ(server.Received()[0], "GET /dir/page.php?a=x%20y&b=%E9%26&n%20m= HTTP/1.0\r\n"
                                    "Host: 127.0.0.1:" + PortText(server.Port()) + "\r\n"
                                    "Connection: Close\r\n"
                                    "X-Client: test 1\r\n"
                                    "\r\n");
}

TEST(MHTTPStream, PostRequestBytes)
{
    struct Case {
        std::vector<MStringPair> fields;
        std::string body;
    };
    // The body uses the form encoder: UTF-8 for é, and CR, LF and ":" escaped so that a value
    // cannot add a header line. No fields give an empty body with Content-Length: 0.
    const Case cases[] = {
        {{{"id", "7"}, {"cmd", "receive"}}, "id=7&cmd=receive"},
        {{{"a", "x y"}, {"b", u"\u00e9&"}}, "a=x%20y&b=%C3%A9%26"},
        {{{"text", "line\r\nHost: evil"}}, "text=line%0D%0AHost%3A%20evil"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // A new server for each case, as each one serves a scripted set of connections.
        Server server({Reply(kOK)});
        {
            MStringPairList fields;
            for (const MStringPair& field : c.fields)
                fields.Add(field);
            MHTTPStream http;
            http.Open("127.0.0.1", "/a.php", &fields, server.Port());
            EXPECT_TRUE(http.SendRequest(1));
            EXPECT_EQ(ReadBody(http), "ok");
        }
        EXPECT_EQ(server.Received()[0], "POST /a.php HTTP/1.0\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: " + std::to_string(c.body.size()) + "\r\n"
                                        "Host: 127.0.0.1:" + PortText(server.Port()) + "\r\n"
                                        "Connection: Close\r\n"
                                        "\r\n" + c.body);
    }
}

TEST(MHTTPStream, RequestHeadersAndHostsThatWouldBreakTheHeadAreRefused)
{
    Server server({loopback::Silent()});
    MHTTPStream http;
    http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
    http.GetRequestHeaders().Add({"X-Bad", "a\r\nInjected: 1"});
    // The check runs before any request bytes are written, so the server records an empty request.
    const MException thrown = Thrown([&] { http.SendRequest(0); });
    EXPECT_EQ(Text(thrown.GetMessage()), "Invalid HTTP request header \"X-Bad\".");
    // Closing ends the connection, so the server's record is complete before it is read.
    http.Close();
    EXPECT_EQ(server.Received()[0], ""); // nothing was sent

    // OpenGet refuses each of these hosts, empty, with a space, CR LF, a port, a slash or an "@",
    // with one message naming the host.
    const char* hosts[] = {"", "a b", "a\r\nX: y", "host:80", "a/b", "user@host"};
    for (const char* host : hosts) {
        MHTTPStream other;
        EXPECT_EQ(Text(Thrown([&] { other.OpenGet(host, "/", nullptr, 80); }).GetMessage()),
                  "Invalid HTTP host name \"" + std::string(host) + "\".");
    }
}

// --- Replies -----------------------------------------------------------------

TEST(MHTTPStream, BodyEndsAtTheContentLength)
{
    // Bytes past the Content-Length are never delivered, and a later Read returns 0.
    Server server({Reply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello and more")});
    MHTTPStream http;
    http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
    EXPECT_TRUE(http.SendRequest(1));
    EXPECT_EQ(http.GetSize(), 5);
    EXPECT_EQ(ReadBody(http), "hello");
    char byte;
    EXPECT_EQ(http.Read(&byte, 1), 0);
}

TEST(MHTTPStream, ErrorStatusIsNoExceptionAndItsBodyCanBeRead)
{
    Server server({Reply("HTTP/1.1 404 Not Found\r\n\r\n<html>missing</html>")});
    MHTTPStream http;
    http.OpenGet("127.0.0.1", "/x", nullptr, server.Port());
    // A non-2xx status gives false, not an exception. With no Content-Length the size is 0, yet
    // the body is still read until the peer ends it.
    EXPECT_FALSE(http.SendRequest(1));
    EXPECT_EQ(http.GetStatus(), 404);
    EXPECT_EQ(Text(http.GetReason()), "Not Found");
    EXPECT_EQ(http.GetSize(), 0);
    EXPECT_EQ(ReadBody(http), "<html>missing</html>");
}

TEST(MHTTPStream, BodyCutShortOfItsContentLengthThrows)
{
    Server server({Reply("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nonly this")});
    MHTTPStream http;
    http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
    // The head alone succeeds; the shortfall of 9 bytes against 50 shows only while the body is
    // read.
    EXPECT_TRUE(http.SendRequest(0));
    const MException thrown = Thrown([&] { ReadBody(http); });
    EXPECT_EQ(Text(thrown.GetMessage()), "The HTTP reply ended before its content length.");
}

TEST(MHTTPStream, BodyWithoutLengthIsBoundedByTheMaximum)
{
    Server server({Reply("HTTP/1.0 200 OK\r\n\r\n" + std::string(100, 'b'))});
    MHTTPStream http;
    // With no Content-Length this maximum bounds the body: 100 bytes exceed 99.
    http.SetMaximumContentLength(99);
    http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
    EXPECT_TRUE(http.SendRequest(0));
    EXPECT_EQ(Text(Thrown([&] { ReadBody(http); }).GetMessage()), "HTTP reply content is too large.");
}

// --- Redirects -----------------------------------------------------------------

std::string Redirect(const std::string& location)
{
    // A 302 with only a Location, so there is neither a length nor a body.
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\n\r\n";
}

TEST(MHTTPStream, OneRedirectIsFollowedOnANewConnection)
{
    struct Case {
        const char* location;
        const char* nextPath;
    };
    // Relative locations resolve against the directory of the current path: from "/dir/page.php",
    // "next.php" gives "/dir/next.php" and "../up.php?x=1" gives "/up.php?x=1", while an absolute
    // path is kept.
    const Case cases[] = {
        {"next.php", "/dir/next.php"},
        {"../up.php?x=1", "/up.php?x=1"},
        {"/root.php", "/root.php"},
    };
    for (const Case& c : cases) {
        Server server({Reply(Redirect(c.location)), Reply(kOK)});
        {
            MHTTPStream http;
            http.OpenGet("127.0.0.1", "/dir/page.php", nullptr, server.Port());
            EXPECT_TRUE(http.SendRequest(1)) << c.location;
            EXPECT_EQ(http.GetStatus(), 200);
            EXPECT_EQ(ReadBody(http), "ok");
        }
        // The followed request goes out on a second connection with the same Host line.
        EXPECT_EQ(server.Received()[1], std::string("GET ") + c.nextPath + " HTTP/1.0\r\n"
                                            "Host: 127.0.0.1:" + PortText(server.Port()) + "\r\n"
                                            "Connection: Close\r\n\r\n");
    }
}

TEST(MHTTPStream, RedirectsBeyondTheAllowanceAreNotFollowed)
{
    {
        // With an allowance of 0 the 302 is returned as is, with false, and only one connection is
        // made.
        Server server({Reply(Redirect("next.php"))});
        MHTTPStream http;
        http.OpenGet("127.0.0.1", "/dir/page.php", nullptr, server.Port());
        EXPECT_FALSE(http.SendRequest(0));
        EXPECT_EQ(http.GetStatus(), 302);
        http.Close();
        EXPECT_EQ(server.Accepted(), 1u);
    }
    {
        // An allowance of 1 follows the first redirect and stops at the second; GetPath then holds
        // the last path requested.
        Server server({Reply(Redirect("a.php")), Reply(Redirect("b.php"))});
        MHTTPStream http;
        http.SetReplyTimeout(1000);
        http.OpenGet("127.0.0.1", "/dir/page.php", nullptr, server.Port());
        EXPECT_FALSE(http.SendRequest(1));
        EXPECT_EQ(http.GetStatus(), 302);
        EXPECT_EQ(Text(http.GetPath()), "/dir/a.php");
        http.Close();
        EXPECT_EQ(server.Accepted(), 2u);
    }
}

TEST(MHTTPStream, PostRedirectedOnTheSameServerIsSentAgain)
{
    Server server({Reply(Redirect("next.php")), Reply(kOK)});
    {
        MStringPairList fields;
        fields.Add({"id", "7"});
        MHTTPStream http;
        http.Open("127.0.0.1", "/dir/page.php", &fields, server.Port());
        EXPECT_TRUE(http.SendRequest(1));
    }
    // On the same host and port a POST is sent again to the new path with its body; Content-Length
    // 4 is "id=7".
    EXPECT_EQ(server.Received()[1], "POST /dir/next.php HTTP/1.0\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: 4\r\n"
                                    "Host: 127.0.0.1:" + PortText(server.Port()) + "\r\n"
                                    "Connection: Close\r\n\r\nid=7");
}

TEST(MHTTPStream, PostRedirectedToAnotherServerSendsNoBody)
{
    // A different host name, or the same name on another port, both count as another server.
    const char* hosts[] = {"localhost", "127.0.0.1"}; // another host name; the same name on another port
    for (const char* host : hosts) {
        // Started first, so that its port can go into the Location of the first server's reply.
        Server other({Reply(kOK)});
        const std::string location = std::string("http://") + host + ":" + PortText(other.Port()) + "/other.php";
        Server first({Reply(Redirect(location))});
        {
            MStringPairList fields;
            fields.Add({"secret", "s3cr3t"});
            MHTTPStream http;
            http.Open("127.0.0.1", "/form.php", &fields, first.Port());
            EXPECT_TRUE(http.SendRequest(1)) << host;
            // The method becomes GET, so the form field is not sent to the other server.
            EXPECT_EQ(http.GetMethod(), MHTTPStream::kGet);
            EXPECT_EQ(ReadBody(http), "ok");
        }
        EXPECT_EQ(other.Received()[0], "GET /other.php HTTP/1.0\r\n"
                                       "Host: " + std::string(host) + ":" + PortText(other.Port()) + "\r\n"
                                       "Connection: Close\r\n\r\n");
    }
}

// Replies that end the request with an MException (code 513): a peer that
// closes early or sends something else than HTTP, and redirects that cannot
// be followed.
TEST(MHTTPStream, RepliesThatFailTheRequest)
{
    struct Case {
        std::string reply;
        const char* message;
    };
    // A 301 without Location fails on the header lookup. Redirect targets go through the same
    // scheme and host checks as SplitURL and OpenGet, so they give those messages. Bytes that are
    // not a status line fail as an invalid line.
    const Case cases[] = {
        {"", "Invalid HTTP reply header."},
        {"HTTP/1.0 200 OK\r\n", "MHTTPStream reading HTTP reply header."},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n", "MHTTPStream reading HTTP reply header."},
        {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), "Invalid HTTP reply header line."},
        {"HTTP/1.0 301 Moved\r\n\r\n", "Requested HTTP header not found."},
        {Redirect("https://127.0.0.1/x"), "Only http:// addresses are supported (\"https://127.0.0.1/x\")."},
        {Redirect("file:///etc/passwd"), "Only http:// addresses are supported (\"file:///etc/passwd\")."},
        {Redirect("http://a b/"), "Invalid HTTP host name \"a b\"."},
    };
    for (const Case& c : cases) {
        Server server({Reply(c.reply)});
        MHTTPStream http;
        http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
        const MException thrown = Thrown([&] { http.SendRequest(1); });
        EXPECT_EQ(Text(thrown.GetMessage()), c.message);
        EXPECT_EQ(thrown.GetCode(), MException::kHTTP);
    }
}

TEST(MHTTPStream, EachRedirectUsesItsOwnReplysLocation)
{
    // The header list keeps the lines of both replies; the second redirect
    // must go where the second reply says.
    Server server({Reply(Redirect("a.php")), Reply(Redirect("b.php")), Reply(kOK)});
    {
        MHTTPStream http;
        http.OpenGet("127.0.0.1", "/dir/page.php", nullptr, server.Port());
        EXPECT_TRUE(http.SendRequest(2));
        // Headers accumulate over the replies: two Location lines plus the Content-Length of kOK
        // make 3.
        EXPECT_EQ(http.GetReplyHeaders().GetCount(), 3); // two Locations and the Content-Length
    }
    // The first 25 bytes are the request line; "b.php" is resolved against the directory of
    // "/dir/a.php".
    EXPECT_EQ(server.Received()[2].substr(0, 25), "GET /dir/b.php HTTP/1.0\r\n");
}

// --- Connections that fail ---------------------------------------------------------

TEST(MHTTPStream, RefusedConnection)
{
    // A port with nothing listening, so the connect is refused.
    const uint16_t port = loopback::ClosedPort();
    MHTTPStream http;
    const MException thrown = Thrown([&] { http.OpenGet("127.0.0.1", "/", nullptr, port); });
    // The message names the host and port; the code is kSocket, not kHTTP.
    EXPECT_EQ(Text(thrown.GetMessage()),
              "Could not connect to a TCP server (host 127.0.0.1, port " + PortText(port) + ", code -1).");
    EXPECT_EQ(thrown.GetCode(), MException::kSocket);
}

TEST(MHTTPStream, ServerThatNeverAnswersTimesOut)
{
    Server server({loopback::Silent()});
    {
        MHTTPStream http;
        // With 100 ms of silence allowed, the 2 s bound below shows the wait ended on the
        // time-out.
        http.SetReceiveTimeout(100);
        http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
        const auto start = std::chrono::steady_clock::now();
        const MException thrown = Thrown([&] { http.SendRequest(1); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(Text(thrown.GetMessage()), "Timed out waiting for the HTTP reply.");
        EXPECT_EQ(thrown.GetCode(), MException::kHTTP);
    }
    // The request was written before the wait, so the server recorded it.
    EXPECT_EQ(server.Received()[0].substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST(MHTTPStream, ReplyHeadThatTricklesInTimesOut)
{
    // A byte every 5 ms is never silent for the receive time-out; the reply
    // time-out ends the wait.
    Server server({[](int descriptor, std::string&) {
        const std::string head = "HTTP/1.0 200 OK\r\nX: ";
        // The handler stops once a send fails; MSG_NOSIGNAL keeps a closed peer from raising
        // SIGPIPE.
        if (send(descriptor, head.data(), head.size(), MSG_NOSIGNAL) != ssize_t(head.size()))
            return;
        // 600 bytes at 5 ms each take about 3 s, beyond the 2 s bound, so a pass shows the 100 ms
        // reply time-out cut the head short.
        for (int i = 0; i < 600; ++i) {
            if (send(descriptor, "x", 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }});
    MHTTPStream http;
    http.SetReceiveTimeout(1000);
    http.SetReplyTimeout(100);
    http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(Thrown([&] { http.SendRequest(1); }).GetMessage()), "Timed out waiting for the HTTP reply.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    http.Close();
}

TEST(MHTTPStream, BodyThatStopsComingTimesOut)
{
    Server server({[](int descriptor, std::string& received) {
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc";
        // Sends 3 of the 10 promised bytes, then keeps the connection open while receiving, so the
        // body stalls instead of ending.
        loopback::SendAll(descriptor, reply);
        loopback::ReceiveUntilClosed(descriptor, received);
    }});
    MHTTPStream http;
    http.SetReceiveTimeout(100);
    http.OpenGet("127.0.0.1", "/", nullptr, server.Port());
    EXPECT_TRUE(http.SendRequest(1));
    // The receive time-out fires while the body is read, with the same message as for a silent
    // head.
    EXPECT_EQ(Text(Thrown([&] { ReadBody(http); }).GetMessage()), "Timed out waiting for the HTTP reply.");
    // Closing ends the connection, so the handler's ReceiveUntilClosed can return.
    http.Close();
}

} // namespace
