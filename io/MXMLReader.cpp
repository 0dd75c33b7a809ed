#include "io/MXMLItem.h"

#include "core/MException.h"
#include "io/MFileStream.h"
#include "io/MMLParser.h"
#include "io/MMemoryStream.h"
#include "io/MTextReaderWriter.h"
#include "io/MXMLNodePool.h"
#include "io/MZLibStream.h"

bool MXMLItem::LoadDocument(MStream& stream, bool& rootClosed)
{
    Clear();
    MEncoding::TextReader reader(&stream, "utf-8", 1024);
    MMLSource source(&reader);
    MLibraryInternals::MXMLParser parser(*this);
    // The items and texts of a document being read come from an arena of this read.
    const MXMLNodePool::Scope pooled;
    source.SetTextLender(&MXMLNodePool::kTextBlocks);
    const bool result = parser.Parse(source);
    rootClosed = parser.IsRootClosed();
    if (result && name.IsEmpty())
        MThrow("The XML does not contain any elements.");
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
    bool rootClosed = false;
    if (!LoadDocument(file, rootClosed))
        MThrow("The XML does not contain any elements.");
    if (!rootClosed)
        ThrowMarkupError("The document ends before its root element is closed.");
}

void MXMLItem::LoadCompressed(MStream& stream)
{
    const int64_t start = stream.GetPosition();
    MZLibStream inflater;
    try {
        inflater.Init(&stream, false, 100);
        inflater.SetOutputLimit(MZLibStream::kMaximumInflatedXML);
        bool rootClosed = false;
        // Compressed data always holds a whole document: one that ends
        // before its root is closed was cut short or damaged.
        if (LoadDocument(inflater, rootClosed) && rootClosed) {
            // Reading on to the end lets zlib check its trailer, so damage
            // behind the root's end tag is found as well.
            char rest[256];
            while (inflater.Read(rest, sizeof rest) > 0) {
            }
            return;
        }
    } catch (const MException&) {
    }
    // Too large is no sign of plain XML, whatever the parser made of the
    // cut: it is refused as it is.
    if (inflater.IsOverLimit()) {
        Clear();
        name.Clear();
        inflater.ThrowOverLimit();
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
