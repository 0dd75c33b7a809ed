// The HTTP reply head of outside bytes, read from a memory stream as the HTTP
// stream reads it from a connection: whatever the bytes, the parser ends in
// an MException or in a head within its limits, having taken no byte past
// the head's empty line. The same bytes as an address and as form text go
// through SplitURL and the encoders, whose results must stay plain ASCII
// that cannot break a request head.
#include "core/MBuffer.h"
#include "core/MException.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckReplyHead(const uint8_t* data, size_t size)
{
    MMemoryStream source;
    source.Attach(static_cast<const void*>(data), int32_t(size));
    MHTTPStream http;
    try {
        http.ReadReplyHead(source);
    } catch (const MException&) {
        return;
    }
    const int64_t consumed = source.GetPosition();
    Check(consumed >= 4 && consumed <= int64_t(size));
    // The head ends at a line end (the empty line's; bytes the UTF-8 decoder
    // drops may stand before it).
    Check(data[consumed - 1] == '\n' || data[consumed - 1] == 0);

    Check(http.GetStatus() >= 0 && http.GetStatus() <= 999);
    Check(http.GetSize() >= 0 && http.GetSize() <= http.GetMaximumContentLength());
    const MStringPairList& headers = http.GetReplyHeaders();
    Check(headers.GetCount() <= MHTTPStream::kMaximumHeaderCount);
    for (int32_t h = 0; h < headers.GetCount(); ++h) {
        Check(headers[h].name.FindChar(u':') < 0);
        Check(headers[h].name.GetLength() <= MHTTPStream::kMaximumHeaderLineLength);
        http.GetReplyHeader(headers[h].name); // every name is found
        if (h > 0)
            Check(MString::CompareNoCase(headers[h - 1].name, headers[h].name) <= 0);
    }
}

void CheckAddressAndEncoders(const uint8_t* data, size_t size)
{
    MCHARBuffer bytes;
    bytes.CopyFrom(data, int32_t(size));
    MString text;
    text.AssignFromUTF8(bytes);

    MString host, path;
    uint16_t port = 0;
    try {
        MHTTPStream::SplitURL(text, host, path, port);
        Check(port != 0);
        Check(path.GetLength() > 0 && path.GetChar(0) == u'/');
    } catch (const MException&) {
    }

    const MString encodedPath = MHTTPStream::EncodePath(text);
    for (int32_t i = 0; i < encodedPath.GetLength(); ++i)
        Check(encodedPath.GetChar(i) > 32 && encodedPath.GetChar(i) < 128);
    const MString encoded[] = {MHTTPStream::EncodeQueryValue(text), MHTTPStream::EncodeFormValue(text)};
    for (const MString& value : encoded) {
        for (int32_t i = 0; i < value.GetLength(); ++i) {
            const char16_t unit = value.GetChar(i);
            Check((unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
                  unit == u'%');
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CheckReplyHead(data, size);
    CheckAddressAndEncoders(data, size);
    return 0;
}
