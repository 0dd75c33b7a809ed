#pragma once
// A minimal HTTP/1.0 client in the form of a stream: open it with a host, a
// path, a port and form fields, send the request, then read the reply body
// through the ordinary stream operations until a short read.
//
// Only plain http:// is spoken: no encryption, no persistent connections,
// no chunked coding, no proxies. The request asks the server to close the
// connection; the body is what follows the reply head, up to its
// Content-Length when the reply gives one.
//
// What the server sends is outside data: the reply head is read within
// limits (line length, number of header lines, the reply time-out) and a
// reply that breaks them, ends early or is not HTTP fails with MException
// (code 513).

#include "core/MArray.h"
#include "core/MString.h"
#include "io/MMemoryStream.h"
#include "io/MSocketStream.h"

#include <cstdint>

// A name and a value: a form field or a header line.
struct MStringPair {
    MString name;
    MString value;
};
using MStringPairList = MArray<MStringPair>;

class MHTTPStream : public MTCPClient {
public:
    enum : uint32_t {
        kGet = 0,
        kPost = 1,
    };
    // Limits of the reply head.
    static constexpr int32_t kMaximumHeaderLineLength = 8192; // bytes of one line before its line feed
    static constexpr int32_t kMaximumHeaderCount = 100;       // header lines of one reply
    static constexpr int64_t kDefaultMaximumContentLength = int64_t(64) << 20;
    // The whole reply head must arrive within this many milliseconds.
    static constexpr int32_t kDefaultReplyTimeout = 30000;

    // No connection, status -1, method GET, port 0.
    MHTTPStream();
    ~MHTTPStream() override;

    // Splits "http://host:port/path?query" into host, path (from the first
    // "/", "/" when there is none) and port (80 when absent or 0). A text
    // without "://" is taken as host and path alone. Throws (code 513) for
    // any scheme other than http and for a port that is not a number up to
    // 65535.
    static void SplitURL(const MString& url, MString& host, MString& path, uint16_t& port);

    // Connects and prepares a GET whose query is the fields, percent-encoded
    // (fields may be null). Connection failures throw (code 512); a host name
    // that is not a plain DNS name or dotted address throws (code 513).
    void OpenGet(const MString& host, const MString& path, const MStringPairList* fields, uint16_t port);
    // Connects and prepares a POST whose body is the fields as
    // application/x-www-form-urlencoded (UTF-8, percent-encoded).
    void Open(const MString& host, const MString& path, const MStringPairList* fields, uint16_t port);

    // Sends the request and reads the reply head, following at most
    // redirectsAllowed redirects, each on a new connection. A redirect to
    // another host or port is followed with a GET without the POST body.
    // True when the final status is 200 to 299.
    bool SendRequest(int32_t redirectsAllowed);

    // The value of a reply header (names compared without regard to case).
    // Throws "Requested HTTP header not found." (code 513).
    MString GetReplyHeader(const MString& name) const;
    // Called for every reply header line; appends it and returns its index.
    virtual int32_t AddReplyHeader(const MString& name, const MString& value);

    // The reply's Content-Length; 0 when it gave none.
    int64_t GetSize() override;
    // The reply body. Ends (a short count) at the Content-Length or, without
    // one, when the server closes the connection. Throws (code 513) when the
    // connection ends before the Content-Length, when the server stays silent
    // for the receive time-out, on a socket error, and when a body without
    // Content-Length grows past the maximum content length.
    int32_t Read(void* buffer, int32_t count) override;

    // Reads a reply head (status line, header lines, the empty line) from
    // the source, as SendRequest does from the connection: status, reason,
    // content length and reply headers are set, and the body can be read.
    void ReadReplyHead(MStream& source);

    // Escapes a path for the request line: bytes up to 32 and from 128 up,
    // as %XX; characters above U+00FF as their UTF-8 bytes.
    static MString EncodePath(const MString& text);
    // Escapes a GET form value: everything but ASCII letters and digits as
    // %XX, characters up to U+00FF as one byte, those above as UTF-8 bytes.
    static MString EncodeQueryValue(const MString& text);
    // Escapes a POST form value: the UTF-8 bytes of the text, everything but
    // ASCII letters and digits as %XX.
    static MString EncodeFormValue(const MString& text);

    // Header lines added to every request, in list order. Names and values
    // must not hold line ends (SendRequest throws otherwise).
    MStringPairList& GetRequestHeaders() { return fRequestHeaders; }
    const MStringPairList& GetReplyHeaders() const { return fReplyHeaders; }

    int32_t GetStatus() const { return fStatus; }
    const MString& GetReason() const { return fReason; }
    const MString& GetHost() const { return fHost; }
    const MString& GetPath() const { return fPath; }
    const MString& GetQuery() const { return fQuery; }
    // The server's port (GetPort of the socket part is the local end's).
    uint16_t GetServerPort() const { return fPort; }
    uint32_t GetMethod() const { return fMethod; }
    MMemoryStream& GetBody() { return fBody; }

    void SetReplyTimeout(int32_t milliseconds);
    int32_t GetReplyTimeout() const { return fReplyTimeout; }
    // The largest Content-Length accepted, and the most body bytes read from
    // a reply without one.
    void SetMaximumContentLength(int64_t bytes) { fMaximumContentLength = bytes < 0 ? 0 : bytes; }
    int64_t GetMaximumContentLength() const { return fMaximumContentLength; }

private:
    void OpenConnection(const MString& host, uint16_t port);
    void Prepare(const MString& host, const MString& path, uint16_t port, uint32_t method);
    void WriteRequestHead();
    // Points the stream at the location of a redirect and connects there.
    void FollowRedirect(const MString& location);
    void ParseStatusLine(const MString& line);
    void ParseContentLength(const MString& value);

    MStringPairList fRequestHeaders;
    MStringPairList fReplyHeaders;
    MString fHost;
    MString fPath;
    MString fQuery;
    uint16_t fPort = 0;
    MMemoryStream fBody;
    int64_t fContentLength = 0;
    int32_t fStatus = -1;
    MString fReason;
    uint32_t fMethod = kGet;

    // The last reply's own Location (the header list keeps the lines of
    // every reply of a request).
    MString fLocation;
    bool fHasLocation = false;
    bool fHasContentLength = false;
    bool fReadingBody = false;
    int64_t fBodyRead = 0;
    int32_t fReplyTimeout = kDefaultReplyTimeout;
    int64_t fMaximumContentLength = kDefaultMaximumContentLength;
};
