#include "io/MXMLItem.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MFileStream.h"
#include "io/MMLParser.h"
#include "io/MMemoryStream.h"
#include "io/MTextReaderWriter.h"
#include "io/MXMLNodePool.h"
#include "io/MZLibStream.h"

namespace {

// How a document read ended.
struct DocumentRead {
    bool rootClosed = false; // the root's end tag was read
    bool refused = false;    // a failure refused markup read as a document so far
};

// A text longer than a document may be: nothing of it is kept.
[[noreturn]] void RefuseLargeDocument(MXMLItem& item)
{
    item.Clear();
    item.name.Clear();
    const int64_t megabytes = MXMLItem::kMaximumDocumentBytes >> 20;
    MThrowUntranslated(MStringFormatter::Format(
                           MTranslateMessage(MString("The document is larger than {0} MB; it is refused.")), megabytes),
                       MException::kStreamData);
}

// The bytes left in a stream that knows its size and position, else -1.
int64_t RemainingBytes(MStream& stream)
{
    try {
        return stream.GetSize() - stream.GetPosition();
    } catch (const MException&) {
        return -1;
    }
}

// Replaces the item's content with the document the stream holds. Beyond
// the lenient parse, a text longer than kMaximumDocumentBytes and anything
// but blanks, comments and processing instructions after the root's end
// tag are refused (code 256).
bool ReadDocument(MXMLItem& item, MStream& stream, DocumentRead& read)
{
    item.Clear();
    if (RemainingBytes(stream) > MXMLItem::kMaximumDocumentBytes) {
        read.refused = true;
        RefuseLargeDocument(item);
    }
    MEncoding::TextReader reader(&stream, "utf-8", 1024);
    reader.SetByteLimit(MXMLItem::kMaximumDocumentBytes);
    MMLSource source(&reader);
    MLibraryInternals::MXMLParser parser(item);
    // The items and texts of a document being read come from an arena of this read.
    const MXMLNodePool::Scope pooled;
    source.SetTextLender(&MXMLNodePool::kTextBlocks);
    bool result = false;
    try {
        result = parser.ParseDocument(source);
    } catch (const MException&) {
        read.refused = parser.IsRefused() || reader.IsOverLimit();
        if (reader.IsOverLimit())
            RefuseLargeDocument(item);
        throw;
    }
    // The text seemed to end at the limit: whatever the parse made of it,
    // the document goes on.
    if (reader.IsOverLimit()) {
        read.refused = true;
        RefuseLargeDocument(item);
    }
    read.rootClosed = parser.IsRootClosed();
    if (result && item.name.IsEmpty())
        MThrow("The XML does not contain any elements.");
    return result;
}

} // namespace

bool MXMLItem::LoadDocument(MStream& stream, bool& rootClosed)
{
    DocumentRead read;
    const bool result = ReadDocument(*this, stream, read);
    rootClosed = read.rootClosed;
    return result;
}

bool MXMLItem::Load(MStream& stream)
{
    bool rootClosed = false;
    return LoadDocument(stream, rootClosed);
}

void MXMLItem::LoadFromFile(const MString& path)
{
    MFileStream file(path, MFileStream::kRead);
    Load(file);
}

void MXMLItem::LoadWholeFile(const MString& path)
{
    MFileStream file(path, MFileStream::kRead);
    LoadWhole(file);
}

void MXMLItem::LoadWhole(MStream& stream)
{
    bool rootClosed = false;
    if (!LoadDocument(stream, rootClosed))
        MThrow("The XML does not contain any elements.");
    if (!rootClosed)
        ThrowMarkupError("The document ends before its root element is closed.");
}

bool MXMLItem::LoadInflated(MZLibStream& inflater)
{
    DocumentRead read;
    try {
        inflater.SetOutputLimit(MZLibStream::kMaximumInflatedXML);
        // Compressed data always holds a whole document: one that ends
        // before its root is closed was cut short or damaged.
        if (ReadDocument(*this, inflater, read) && read.rootClosed) {
            // Reading on to the end lets zlib check its trailer.
            char rest[256];
            while (inflater.Read(rest, sizeof rest) > 0) {
            }
            return true;
        }
    } catch (const MException&) {
        // Too long a text, or content after the root: the data was
        // compressed XML, and no plain reading can make it whole.
        if (read.refused && !inflater.IsOverLimit()) {
            Clear();
            name.Clear();
            throw;
        }
    }
    // Too large is no sign of damage, whatever the parser made of the cut
    // (a failed read ends its text as the end of the data would): it is
    // refused as it is.
    if (inflater.IsOverLimit()) {
        Clear();
        name.Clear();
        inflater.ThrowOverLimit();
    }
    return false;
}

void MXMLItem::LoadCompressed(MStream& stream)
{
    const int64_t start = stream.GetPosition();
    {
        MZLibStream inflater;
        bool ready = false;
        try {
            inflater.Init(&stream, false, 100);
            ready = true;
        } catch (const MException&) {
        }
        if (ready && LoadInflated(inflater))
            return;
    }
    stream.Seek(start, MStream::kFromStart);
    Load(stream);
}

void LoadCompressedSubtree(const MXMLItem& element, MXMLItem& target)
{
    if (!element.FindAttribute("compressed")) {
        XMLNodeCopy(target, element);
        return;
    }
    MMemoryStream bytes;
    MStream::WriteHex(bytes, element.text);
    bytes.Seek(0, MStream::kFromStart);
    target.LoadCompressed(bytes);
}
