/*
 * Sends HTTP/1.0 GET and form POST requests over the socket this stream is, and reads back the
 * reply. OpenGet and Open connect and record the target through Prepare. SendRequest writes the
 * head and any POST body from fBody, reads the reply head under a read deadline, and reconnects
 * for each redirect it may follow. ReadReplyHead fills the status, the headers (sorted for lookup
 * by name) and the content length, then switches Read into body mode, where bytes are counted
 * against the content length or the maximum.
 */
#include "io/MHTTPStream.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MSortedArray.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "core/MUTF8.h"
#include "io/MTextReaderWriter.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

[[noreturn]] void ThrowHTTP(const char* message)
{
    MThrow(message, MException::kHTTP);
}

// Only the pattern is translated, then filled, so the argument never passes through translation.
[[noreturn]] void ThrowHTTP(const char* pattern, const MString& argument)
{
    MThrowUntranslated(MStringFormatter::Format(MTranslateMessage(pattern), argument), MException::kHTTP);
}

bool IsAlphaNumeric(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
}

void AppendEscaped(MString& text, uint8_t byte)
{
    // The high four bits give the first hex digit: byte 0x2F gives "%2F".
    static const char kDigits[] = "0123456789ABCDEF";
    text += u'%';
    text += char16_t(kDigits[byte >> 4]);
    text += char16_t(kDigits[byte & 15]);
}

// Hands the bytes a text stands for to f, one at a time. An 8-bit text gives
// its own bytes. Otherwise characters above U+00FF, or all characters when
// latin1 is false, give their UTF-8 bytes; with latin1, those up to U+00FF
// give one byte each.
template <typename F>
void ForEachByte(const MString& text, bool latin1, F&& f)
{
    const int32_t length = text.GetLength();
    // An 8-bit text hands on its bytes as they are, whether or not latin1 is set.
    if (const char* bytes = text.Get8BitText()) {
        for (int32_t i = 0; i < length; ++i)
            f(uint8_t(bytes[i]));
        return;
    }
    const char16_t* units = text.GetUnits();
    constexpr int32_t kRun = 128;
    // Each unit of a run gives at most three UTF-8 bytes, and a run is at most kRun units plus the
    // one unit it may be extended by to finish a surrogate pair.
    char encoded[3 * (kRun + 1)];
    for (int32_t i = 0; i < length;) {
        if (latin1 && units[i] <= 0xFF) {
            f(uint8_t(units[i++]));
            continue;
        }
        int32_t end = i + 1;
        // A run ends at the limit or at a unit that latin1 hands on as one byte.
        while (end < length && end - i < kRun && !(latin1 && units[end] <= 0xFF))
            ++end;
        // A surrogate pair is encoded whole.
        if (end < length && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF)
            ++end;
        const int count = MEncodeUTF8(units + i, end - i, encoded);
        for (int k = 0; k < count; ++k)
            f(uint8_t(encoded[k]));
        i = end;
    }
}

// Only ASCII letters and digits stay: "a b" gives "a%20b"; é gives "%E9" with latin1 and "%C3%A9"
// without.
MString EscapeAllButAlphaNumeric(const MString& text, bool latin1)
{
    MString result;
    ForEachByte(text, latin1, [&result](uint8_t byte) {
        if (IsAlphaNumeric(byte))
            result += char16_t(byte);
        else
            AppendEscaped(result, byte);
    });
    return result;
}

// "name=value&name=value" with both sides escaped.
MString EncodeFields(const MStringPairList* fields, MString (*encode)(const MString&))
{
    MString result;
    // A missing list gives an empty text, so OpenGet adds no query.
    if (!fields)
        return result;
    for (int32_t i = 0; i < fields->GetCount(); ++i) {
        if (i > 0)
            result += u'&';
        result += encode((*fields)[i].name);
        result += u'=';
        result += encode((*fields)[i].value);
    }
    return result;
}

// Where the "://" after an address's scheme stands, or -1 when the address
// has no scheme (a "://" after a "/", "?" or "#" is part of its path or query).
int32_t SchemeEnd(const MString& url)
{
    const int32_t separator = url.FindExact("://");
    for (int32_t i = 0; i < separator; ++i) {
        const char16_t unit = url.GetChar(i);
        if (unit == u'/' || unit == u'?' || unit == u'#')
            return -1;
    }
    return separator;
}

// Host names go into the request head and to the resolver: plain DNS names
// and dotted addresses only.
void CheckHostName(const MString& host)
{
    // An empty host fails, and so does any colon, so a port must already be split off.
    bool valid = !host.IsEmpty();
    for (int32_t i = 0; valid && i < host.GetLength(); ++i) {
        const char16_t unit = host.GetChar(i);
        valid = IsAlphaNumeric(unit) || unit == u'.' || unit == u'-' || unit == u'_';
    }
    if (!valid)
        ThrowHTTP("Invalid HTTP host name \"{0}\".", host);
}

// A header line the caller adds must stay one line of the head.
void CheckRequestHeader(const MStringPair& header)
{
    // No name may hold a colon, space or control unit, and no value a control unit but tab: a CR
    // or LF would start another head line.
    bool valid = !header.name.IsEmpty() && header.name.FindChar(u':') < 0;
    for (int32_t i = 0; valid && i < header.name.GetLength(); ++i)
        valid = header.name.GetChar(i) > 32 && header.name.GetChar(i) != 127;
    for (int32_t i = 0; valid && i < header.value.GetLength(); ++i) {
        const char16_t unit = header.value.GetChar(i);
        valid = unit >= 32 || unit == u'\t';
    }
    if (!valid)
        ThrowHTTP("Invalid HTTP request header \"{0}\".", header.name);
}

// The reply head's source: hands the bytes on one at a time, so that no byte
// of the body is taken from the connection, and stops a line that grows past
// the limit. The text reader treats any failure of its source as the end of
// the data, so failures are kept here and thrown after each line.
class HeadSource final : public MDispatchStream {
public:
    explicit HeadSource(MStream& source) : MDispatchStream(&source) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        // Once stopped, every later call ends the data too.
        if (fStopped || count <= 0)
            return 0;
        int32_t received = 0;
        try {
            // One byte per call leaves the first body byte in the socket for Read.
            received = fTarget->Read(buffer, 1);
        } catch (const MException& exception) {
            fFailure.emplace(exception);
        }
        if (received != 1) {
            fStopped = true;
            return 0;
        }
        const char byte = *static_cast<const char*>(buffer);
        // The count includes a '\r' and restarts after each '\n' or zero byte.
        if (byte == '\n' || byte == 0) {
            fLineLength = 0;
        } else if (++fLineLength > MHTTPStream::kMaximumHeaderLineLength) {
            fTooLong = true;
            fStopped = true;
            return 0;
        }
        return 1;
    }

    void ThrowFailure() const
    {
        // A stored source failure takes precedence over the length limit.
        if (fFailure)
            throw *fFailure;
        if (fTooLong)
            ThrowHTTP("HTTP reply header line is too long.");
    }

private:
    std::optional<MException> fFailure;
    int32_t fLineLength = 0;
    bool fTooLong = false;
    bool fStopped = false;
};

// Lifts the read deadline however the reply head ends.
class ReadDeadline {
public:
    ReadDeadline(MSocketStream& stream, int32_t milliseconds) : fStream(stream) { fStream.SetReadDeadline(milliseconds); }
    ~ReadDeadline() { fStream.ClearReadDeadline(); }
    ReadDeadline(const ReadDeadline&) = delete;
    ReadDeadline& operator=(const ReadDeadline&) = delete;

private:
    MSocketStream& fStream;
};

} // namespace

MHTTPStream::MHTTPStream() = default;

MHTTPStream::~MHTTPStream() = default;

// --- Addresses and encoding --------------------------------------------------

void MHTTPStream::SplitURL(const MString& url, MString& host, MString& path, uint16_t& port)
{
    MString rest = url;
    const int32_t separator = SchemeEnd(url);
    if (separator >= 0) {
        if (!(url.Mid(0, separator).ToLower() == "http"))
            ThrowHTTP("Only http:// addresses are supported (\"{0}\").", url);
        rest = url.Mid(separator + 3, url.GetLength());
    }
    const int32_t slash = rest.FindChar(u'/');
    if (slash >= 0) {
        host = rest.Mid(0, slash);
        path = rest.Mid(slash, rest.GetLength());
    } else {
        host = rest;
        path = "/";
    }
    port = 80;
    const int32_t colon = host.FindChar(u':');
    if (colon < 0)
        return;
    const MString digits = host.Mid(colon + 1, host.GetLength());
    host = host.Mid(0, colon);
    // "h:" and "h:0" keep port 80.
    if (digits.IsEmpty())
        return;
    // The length check comes first, so ToInteger never sees more than five digits.
    if (!digits.IsAllDigits() || digits.GetLength() > 5 || digits.ToInteger() > 65535)
        ThrowHTTP("Invalid port number in address \"{0}\".", url);
    if (digits.ToInteger() != 0)
        port = uint16_t(digits.ToInteger());
}

MString MHTTPStream::EncodePath(const MString& text)
{
    MString result;
    ForEachByte(text, true, [&result](uint8_t byte) {
        // As int8_t, bytes from 128 up are negative, so bytes 0 to 32 and every non-ASCII byte are
        // escaped, while "/", "?" and "%" stay: "/a b" gives "/a%20b".
        if (int8_t(byte) <= 32)
            AppendEscaped(result, byte);
        else
            result += char16_t(byte);
    });
    return result;
}

MString MHTTPStream::EncodeQueryValue(const MString& text)
{
    return EscapeAllButAlphaNumeric(text, true);
}

MString MHTTPStream::EncodeFormValue(const MString& text)
{
    return EscapeAllButAlphaNumeric(text, false);
}

// --- Opening -----------------------------------------------------------------

void MHTTPStream::SetReplyTimeout(int32_t milliseconds)
{
    // A timeout of 0 or less becomes 1 millisecond.
    fReplyTimeout = milliseconds < 1 ? 1 : milliseconds;
}

void MHTTPStream::OpenConnection(const MString& host, uint16_t port)
{
    // The host is checked before a socket is made or the resolver is asked.
    CheckHostName(host);
    CreateSocket();
    GetRemote().Resolve(host);
    MTCPClient::Connect(port);
}

void MHTTPStream::Prepare(const MString& host, const MString& path, uint16_t port, uint32_t method)
{
    fStatus = -1;
    fMethod = method;
    fReadingBody = false;
    // The connection is made before host, path and port are stored, and fQuery is cleared
    // afterwards, so OpenGet sets its query only after this returns.
    OpenConnection(host, port);
    fBody.ReleaseBuffer();
    fHost = host;
    fPath = path;
    fPort = port;
    fQuery.Clear();
}

void MHTTPStream::OpenGet(const MString& host, const MString& path, const MStringPairList* fields, uint16_t port)
{
    Prepare(host, path, port, kGet);
    fQuery = EncodeFields(fields, &EncodeQueryValue);
}

void MHTTPStream::Open(const MString& host, const MString& path, const MStringPairList* fields, uint16_t port)
{
    Prepare(host, path, port, kPost);
    if (!fields)
        return;
    // The fields are escaped with the UTF-8 form encoding and written to fBody, which SendRequest
    // sends after the head.
    MEncoding::TextWriter writer(&fBody, "utf-8");
    writer.WriteText(EncodeFields(fields, &EncodeFormValue));
    writer.Close();
}

// --- The exchange ------------------------------------------------------------

void MHTTPStream::WriteRequestHead()
{
    for (const MStringPair& header : fRequestHeaders)
        CheckRequestHeader(header);
    const bool post = fMethod == kPost;
    MString head(post ? "POST " : "GET ");
    head += EncodePath(fPath);
    // A path with its own query gets "&": "/s?a=1" with "b=2" gives "/s?a=1&b=2".
    if (!post && !fQuery.IsEmpty()) {
        head += fPath.FindChar(u'?') >= 0 ? u'&' : u'?';
        head += fQuery;
    }
    head += " HTTP/1.0\r\n";
    if (post) {
        head += "Content-Type: application/x-www-form-urlencoded\r\n";
        head += "Content-Length: ";
        head += MString::FromInteger(fBody.GetSize());
        head += "\r\n";
    }
    head += "Host: ";
    head += fHost;
    head += u':';
    // Host always carries the port, as in "h:80".
    head += MString::FromUnsigned(fPort);
    head += "\r\nConnection: Close\r\n";
    for (const MStringPair& header : fRequestHeaders) {
        head += header.name;
        head += ": ";
        head += header.value;
        head += "\r\n";
    }
    head += "\r\n";
    // The head goes out through this stream as UTF-8, before any body.
    MEncoding::TextWriter writer(this, "utf-8");
    writer.WriteText(head);
    writer.Close();
}

bool MHTTPStream::SendRequest(int32_t redirectsAllowed)
{
    for (;;) {
        if (fMethod != kGet && fMethod != kPost)
            return false;
        fReadingBody = false;
        WriteRequestHead();
        // fBody stands at its end after being written, so it is rewound before each copy,
        // including after a redirect that keeps POST.
        if (fMethod == kPost && fBody.GetSize() > 0) {
            fBody.Seek(0, kFromStart);
            MStream::Copy(fBody, *this);
        }
        {
            // The deadline covers only the reply head and is lifted before a redirect connects.
            ReadDeadline deadline(*this, fReplyTimeout);
            ReadReplyHead(*this);
        }
        // With no redirects left, or a status outside 300..399, only 2xx returns true: a 301 with
        // none allowed returns false.
        if (redirectsAllowed < 1 || fStatus < 300 || fStatus > 399)
            return fStatus >= 200 && fStatus <= 299;
        if (!fHasLocation)
            ThrowHTTP("Requested HTTP header not found.");
        FollowRedirect(fLocation);
        --redirectsAllowed;
    }
}

void MHTTPStream::FollowRedirect(const MString& location)
{
    MString host = fHost;
    MString path;
    uint16_t port = fPort;
    // An address with a scheme goes through SplitURL, and one starting with "/" keeps the host and
    // port. Anything else is joined to the directory of the current path without its query, so "c"
    // from "/a/b?x" is joined to the directory of "/a/b".
    if (SchemeEnd(location) >= 0) {
        SplitURL(location, host, path, port);
    } else if (location.GetChar(0) == u'/') {
        path = location;
    } else {
        const int32_t query = fPath.FindChar(u'?');
        const MString current = query >= 0 ? fPath.Mid(0, query) : fPath;
        path = JoinPath(MFile::GetDirectory(current), location);
    }
    // Form data was meant for the server it was posted to: another server
    // gets a plain GET.
    const bool sameServer = MString::CompareNoCase(host, fHost) == 0 && port == fPort;
    if (!sameServer && fMethod == kPost) {
        fMethod = kGet;
        fBody.ReleaseBuffer();
    }
    // The new path carries any query of its own, so the old fQuery is dropped.
    fQuery.Clear();
    // Connecting comes before the target fields change, so a failed connection leaves the old
    // host, path and port.
    OpenConnection(host, port);
    fHost = host;
    fPath = path;
    fPort = port;
}

// --- The reply ---------------------------------------------------------------

void MHTTPStream::ReadReplyHead(MStream& source)
{
    fReadingBody = false;
    fContentLength = 0;
    fHasContentLength = false;
    fLocation.Clear();
    fHasLocation = false;

    HeadSource limited(source);
    MEncoding::TextReader reader(&limited, "utf-8", 1);
    // Only a head read from this connection is checked against the deadline.
    const bool fromConnection = &source == this;
    auto readLine = [&](MString& line) {
        const bool read = reader.ReadLine(line);
        limited.ThrowFailure();
        if (fromConnection && HasTimedOut())
            ThrowHTTP("Timed out waiting for the HTTP reply.");
        return read;
    };

    MString line;
    if (!readLine(line))
        ThrowHTTP("Invalid HTTP reply header.");
    ParseStatusLine(line);

    // A blank line ends the head; neither the status line nor the blank line counts against
    // kMaximumHeaderCount.
    for (int32_t count = 0;;) {
        if (!readLine(line))
            ThrowHTTP("MHTTPStream reading HTTP reply header.");
        if (line.IsEmpty())
            break;
        if (++count > kMaximumHeaderCount)
            ThrowHTTP("Too many HTTP reply header lines.");
        const int32_t colon = line.FindChar(u':');
        if (colon < 0)
            ThrowHTTP("MHTTPStream invalid HTTP reply header line.");
        MString name = line.Mid(0, colon);
        MString value = line.Mid(colon + 1, line.GetLength());
        name.Trim();
        value.Trim();
        AddReplyHeader(name, value);
        // Names compare ignoring case, and a later Content-length or Location replaces an earlier
        // one.
        if (MString::CompareNoCase(name, "Content-length") == 0)
            ParseContentLength(value);
        else if (MString::CompareNoCase(name, "Location") == 0) {
            fLocation = value;
            fHasLocation = true;
        }
    }
    // GetReplyHeader's FindSortedNoCase needs this sort.
    fReplyHeaders.QuickSort(MNoCaseOrder{});
    fBodyRead = 0;
    // From here on, Read counts body bytes against the length.
    fReadingBody = true;
}

void MHTTPStream::ParseStatusLine(const MString& line)
{
    // "HTTP/1.0 404 Not Found" gives blank 8, status "404" and the reason "Not Found" from index
    // 12.
    const int32_t blank = line.FindChar(u' ');
    if (blank < 0)
        ThrowHTTP("Invalid HTTP reply header line.");
    // Whatever does not start like an HTTP status line is not a reply.
    const MString status = line.Mid(blank + 1, 3);
    if (!(line.Mid(0, 5) == "HTTP/") || status.GetLength() != 3 || !status.IsAllDigits())
        ThrowHTTP("Invalid HTTP reply header line.");
    fStatus = int32_t(status.ToInteger());
    fReason = line.Mid(blank + 4, line.GetLength());
    fReason.Trim();
}

void MHTTPStream::ParseContentLength(const MString& value)
{
    if (value.IsEmpty() || !value.IsAllDigits())
        ThrowHTTP("Invalid HTTP reply content length.");
    int64_t length = 0;
    for (int32_t i = 0; i < value.GetLength(); ++i) {
        const int digit = value.GetChar(i) - u'0';
        // The check comes before multiplying, so the value never overflows int64_t; the maximum is
        // checked after.
        if (length > (std::numeric_limits<int64_t>::max() - digit) / 10)
            ThrowHTTP("HTTP reply content is too large.");
        length = length * 10 + digit;
    }
    if (length > fMaximumContentLength)
        ThrowHTTP("HTTP reply content is too large.");
    fContentLength = length;
    fHasContentLength = true;
}

int32_t MHTTPStream::AddReplyHeader(const MString& name, const MString& value)
{
    return fReplyHeaders.Add(MStringPair{name, value});
}

MString MHTTPStream::GetReplyHeader(const MString& name) const
{
    const int32_t index = FindSortedNoCase(fReplyHeaders, name);
    if (index < 0)
        ThrowHTTP("Requested HTTP header not found.");
    return fReplyHeaders[index].value;
}

int64_t MHTTPStream::GetSize()
{
    // 0 when the reply had no Content-length.
    return fContentLength;
}

int32_t MHTTPStream::Read(void* buffer, int32_t count)
{
    // Before the head has been read, or for a count of 0 or less, this is the plain socket read
    // that HeadSource uses.
    if (!fReadingBody || count <= 0)
        return MTCPClient::Read(buffer, count);
    // With content length 100, 90 already read and 50 asked, 10 are read. Without a length, at the
    // maximum with 50 asked, 1 is read, and a byte received pushes fBodyRead past the limit and
    // throws.
    const int64_t limit = fHasContentLength ? fContentLength : fMaximumContentLength;
    const int64_t left = limit - fBodyRead;
    int32_t asked = count;
    if (fHasContentLength) {
        if (left <= 0)
            return 0;
        if (left < count)
            asked = int32_t(left);
    } else if (left + 1 < count) {
        asked = int32_t(left + 1); // one byte more tells a body that is too large
    }
    const int32_t received = MTCPClient::Read(buffer, asked);
    if (received > 0)
        fBodyRead += received;
    if (fBodyRead > limit)
        ThrowHTTP("HTTP reply content is too large.");
    // A short read is a timeout, a failure, or an early end when a length was given; without a
    // length it is the end of the body.
    if (received < asked) {
        if (HasTimedOut())
            ThrowHTTP("Timed out waiting for the HTTP reply.");
        if (received < 0 || IsDisconnected())
            ThrowHTTP("The connection to the HTTP server failed.");
        if (fHasContentLength)
            ThrowHTTP("The HTTP reply ended before its content length.");
    }
    return received;
}
