/*
 * Writes an MXMLItem tree as XML text into a stream, either indented or compact, with an optional
 * XML declaration, and can also measure, file, or zlib-compress that text. WriteText stacks three
 * layers: a BoundedOutput over the target stream, an encoding TextWriter over that, and an
 * XMLTextOutput over the writer. XMLTextOutput gathers UTF-16 units and hands them to the writer
 * about every kChunkLength units. The tree walk's two callbacks write each element's start tag and
 * text on the way in and its end tag on the way out. Flush must come before writer.Close so the
 * last pending piece is encoded.
 */
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MFileStream.h"
#include "io/MMLParser.h"
#include "io/MMemoryStream.h"
#include "io/MTextReaderWriter.h"
#include "io/MXMLTreeWalk.h"
#include "io/MZLibStream.h"

namespace {

// Deeper elements of the indented form are written at this depth.
constexpr int32_t kMaxIndent = 32;
// Text lines of the indented form break at the first blank after this many
// characters.
constexpr int32_t kTextLineLength = 60;
// Escaped text is handed to the codec in pieces of about this many units.
constexpr int32_t kChunkLength = 1024;

// Passes the text's bytes on to the target and refuses those past the bound
// of what its reader takes, before they are written.
class BoundedOutput final : public MStream {
public:
    BoundedOutput(MStream& target, int64_t maximumBytes) : fTarget(target), fMaximum(maximumBytes) {}

    void Write(const void* bytes, int32_t count) override
    {
        // The total is raised before the check, so a write that crosses the bound is refused whole
        // and none of it reaches the target, while earlier writes have already gone through.
        fWritten += count;
        if (fWritten > fMaximum) {
            // Rounds up to whole megabytes: a maximum of 8388608 gives 8, and 8388609 gives 9.
            const int64_t megabytes = (fMaximum + (int64_t(1) << 20) - 1) >> 20;
            MThrowUntranslated(MStringFormatter::Format(
                MTranslateMessage(MString("The document would be larger than {0} MB; it is not written.")),
                megabytes));
        }
        fTarget.Write(bytes, count);
    }

private:
    MStream& fTarget;
    int64_t fMaximum;
    int64_t fWritten = 0;
};

// Counts the bytes written to it and keeps none.
class ByteCounter final : public MStream {
public:
    void Write(const void*, int32_t count) override { fCount += count; }
    int64_t GetCount() const { return fCount; }

private:
    int64_t fCount = 0;
};

// Assembles the document's text in chunks and escapes values and texts with
// one table look-up per character.
class XMLTextOutput {
public:
    // fEntityOf maps each unit below 256 to its index in kXMLEntities, or -1 when it is written as
    // it stands; if two entries share a character, the later one wins.
    explicit XMLTextOutput(MEncoding::TextWriter& writer) : fWriter(writer)
    {
        for (int8_t& entry : fEntityOf)
            entry = -1;
        for (int32_t i = 0; i < kXMLEntityCount; ++i)
            fEntityOf[kXMLEntities[i].character] = static_cast<int8_t>(i);
        fPending.Reserve(kChunkLength * 2);
    }

    // Appends without escaping, so it is meant for names, markup and text that is already escaped.
    void Put(const MString& text)
    {
        fPending += text;
        FlushWhenFull();
    }
    void Put(const char* text) { Put(MString(text)); }
    void Put(char16_t unit)
    {
        fPending += unit;
        FlushWhenFull();
    }
    void EndLine() { Put(u'\n'); }
    // Does not flush by itself; the pending text can pass kChunkLength here until the next Put or
    // PutEscaped.
    void PutIndent(int32_t depth) { fPending.AppendRepeated(u'\t', depth); }

    // Units between escapable ones are copied as whole runs with one Append; each escapable unit
    // ends the current run and is replaced by its entity.
    void PutEscaped(const MString& text)
    {
        const char16_t* units = text.GetUnits();
        const int32_t length = text.GetLength();
        // Text with no UTF-16 units is read one character at a time, since there is no unit array
        // to copy runs from.
        if (!units) {  // a borrowed 8-bit text
            for (int32_t i = 0; i < length; ++i)
                PutEscapedUnit(text.GetChar(i));
            FlushWhenFull();
            return;
        }
        int32_t runStart = 0;
        for (int32_t i = 0; i < length; ++i) {
            const char16_t unit = units[i];
            // The bound keeps the index inside the 256-entry table; units of 256 and above are
            // never escaped.
            if (unit < 256 && fEntityOf[unit] >= 0) {
                fPending.Append(units + runStart, i - runStart);
                PutEntity(fEntityOf[unit]);
                runStart = i + 1;
                // Flushing inside the loop keeps the pending text small for long values; runStart
                // points into the source text, so flushing does not disturb it.
                FlushWhenFull();
            }
        }
        fPending.Append(units + runStart, length - runStart);
        FlushWhenFull();
    }

    void Flush()
    {
        if (fPending.IsEmpty())
            return;
        fWriter.WriteText(fPending);
        fPending.SetLength(0);
    }

private:
    void PutEscapedUnit(char16_t unit)
    {
        if (unit < 256 && fEntityOf[unit] >= 0)
            PutEntity(fEntityOf[unit]);
        else
            fPending += unit;
    }
    void PutEntity(int32_t index)
    {
        fPending += u'&';
        fPending += kXMLEntities[index].name;
        fPending += u';';
    }
    void FlushWhenFull()
    {
        if (fPending.GetLength() >= kChunkLength)
            Flush();
    }

    MEncoding::TextWriter& fWriter;
    int8_t fEntityOf[256];
    MString fPending;
};

// Throws for an empty element name. Names go out unescaped and attribute values escaped inside
// double quotes; the tag is left open for the caller to close with ">" or "/>".
void PutStartTag(XMLTextOutput& output, const MXMLItem& item)
{
    if (item.name.IsEmpty())
        MThrow("XML entity cannot have empty name.");
    output.Put(u'<');
    output.Put(item.name);
    for (const MAttribute* attribute : item.GetAttributes()) {
        output.Put(u' ');
        output.Put(attribute->name);
        output.Put("=\"");
        output.PutEscaped(attribute->value);
        output.Put(u'"');
    }
}

// Attributes do not count: an element with attributes but no children and no text is still written
// self-closed.
bool IsEmptyElement(const MXMLItem& item)
{
    return item.GetSubItemCount() == 0 && item.text.IsEmpty();
}

// Lines of at least kTextLineLength characters, broken at blanks only; the
// blank at a break is not written.
void PutTextLines(XMLTextOutput& output, const MString& escaped, int32_t indent)
{
    // Example with 130 characters: the search starts at index 60 and finds a blank at 72, so the
    // first line is 0-71 and start becomes 73; since 130 <= 133, the rest is the last line. A
    // blank right at the end returns without an empty line.
    const int32_t length = escaped.GetLength();
    int32_t start = 0;
    for (;;) {
        output.PutIndent(indent);
        const int32_t blank = length <= start + kTextLineLength ? -1 : escaped.FindChar(u' ', start + kTextLineLength);
        if (blank < 0) {
            output.Put(escaped.Mid(start, length - start));
            output.EndLine();
            return;
        }
        output.Put(escaped.Mid(start, blank - start));
        output.EndLine();
        start = blank + 1;
        if (start >= length)
            return;
    }
}

// Each start tag, text block and end tag gets its own line, indented by depth with tabs, capped at
// kMaxIndent so very deep trees do not grow their lines further.
void WriteIndented(XMLTextOutput& output, const MXMLItem& root)
{
    WalkXMLTree(
        &root,
        [&output](const MXMLItem* item, int32_t depth) {
            const int32_t indent = depth < kMaxIndent ? depth : kMaxIndent;
            output.PutIndent(indent);
            PutStartTag(output, *item);
            if (IsEmptyElement(*item)) {
                output.Put("/>");
                output.EndLine();
                return MXMLWalkStep::Skip;
            }
            output.Put(u'>');
            output.EndLine();
            if (!item->text.IsEmpty())
                PutTextLines(output, EscapeXMLText(item->text), indent + 1);
            return MXMLWalkStep::Descend;
        },
        [&output](const MXMLItem* item, int32_t depth) {
            // The end tag uses the same capped depth as its start tag, so the two line up.
            output.PutIndent(depth < kMaxIndent ? depth : kMaxIndent);
            output.Put("</");
            output.Put(item->name);
            output.Put(u'>');
            output.EndLine();
        });
}

// Writes no indentation, and each element's text comes right after its start tag, before its
// children; line breaks follow only elements at depth 0 or 1.
void WriteCompact(XMLTextOutput& output, const MXMLItem& root)
{
    WalkXMLTree(
        &root,
        [&output](const MXMLItem* item, int32_t depth) {
            PutStartTag(output, *item);
            if (IsEmptyElement(*item)) {
                output.Put("/>");
                if (depth < 2)
                    output.EndLine();
                return MXMLWalkStep::Skip;
            }
            output.Put(u'>');
            output.PutEscaped(item->text);
            return MXMLWalkStep::Descend;
        },
        [&output](const MXMLItem* item, int32_t depth) {
            output.Put("</");
            output.Put(item->name);
            output.Put(u'>');
            if (depth < 2)
                output.EndLine();
        });
}

} // namespace

// Makes one pass per entity entry, skipping entries whose character does not occur so that text
// with nothing to escape is returned unchanged.
MString EscapeXMLText(const MString& text)
{
    MString escaped = text;
    for (const MXMLEntity& entity : kXMLEntities) {
        if (escaped.FindChar(entity.character) < 0)
            continue;
        MString replacement("&");
        replacement += entity.name;
        replacement += u';';
        escaped.ReplaceChar(entity.character, replacement);
    }
    return escaped;
}

void MXMLItem::Write(MStream& stream, bool compact, const MString& encoding, int64_t maximumBytes) const
{
    // Always writes the XML declaration.
    WriteText(stream, compact, encoding, true, maximumBytes);
}

void MXMLItem::WriteText(MStream& stream, bool compact, const MString& encoding, bool withHeader,
                         int64_t maximumBytes) const
{
    BoundedOutput bounded(stream, maximumBytes);
    MEncoding::TextWriter writer(&bounded, encoding);
    XMLTextOutput output(writer);
    if (withHeader) {
        output.Put("<?xml version=\"1.0\" encoding=\"");
        // The encoding name is written as given, and the same name selects the TextWriter's codec.
        output.Put(encoding);
        output.Put("\"?>");
        output.EndLine();
    }
    if (compact)
        WriteCompact(output, *this);
    else
        WriteIndented(output, *this);
    // Flush hands the last pending piece to the codec; Close then completes the encoded output.
    output.Flush();
    writer.Close();
}

// INT64_MAX keeps the bound from refusing anything, and the count is of encoded bytes, so it
// depends on the encoding as well as the tree.
int64_t MXMLItem::CountTextBytes(bool compact, const MString& encoding, bool withHeader) const
{
    ByteCounter counter;
    WriteText(counter, compact, encoding, withHeader, INT64_MAX);
    return counter.GetCount();
}

void MXMLItem::SaveToFile(const MString& path, bool compact, const MString& encoding) const
{
    // Close finishes the safe save and reports a failed one; a throw before
    // it leaves the old file in place.
    MFileStream file(path, MFileStream::kWrite | MFileStream::kCreate);
    Write(file, compact, encoding);
    file.Close();
}

// Compact text at quality 100 (level 9), bounded by kMaximumInflatedXML, the same figure
// MZLibStream takes as its largest unpacked XML. Finish must precede Close, because Close throws
// for an unfinished compressor.
void MXMLItem::SaveCompressed(MStream& stream, const MString& encoding) const
{
    MZLibStream deflater;
    deflater.Init(&stream, true, 100);
    Write(deflater, true, encoding, MZLibStream::kMaximumInflatedXML);
    deflater.Finish();
    deflater.Close();
}

// The text is first written to memory. Text longer than kMaximumInflatedXML goes to the stream
// uncompressed, and shorter text is compressed; for example, a 9 MB document is written plain and
// a 1 MB one is deflated.
void MXMLItem::SaveCompressedOrPlain(MStream& stream, const MString& encoding, int64_t maximumBytes) const
{
    MMemoryStream text;
    Write(text, true, encoding, maximumBytes);
    if (text.GetSize() > MZLibStream::kMaximumInflatedXML) {
        stream.Write(text.GetBytes(), int32_t(text.GetSize()));
        return;
    }
    MZLibStream deflater;
    deflater.Init(&stream, true, 100);
    deflater.Write(text.GetBytes(), int32_t(text.GetSize()));
    deflater.Finish();
    deflater.Close();
}

void MXMLItem::SaveCompressedToFile(const MString& path, const MString& encoding) const
{
    // As in SaveToFile, a throw before Close leaves the old file in place.
    MFileStream file(path, MFileStream::kWrite | MFileStream::kCreate);
    SaveCompressed(file, encoding);
    file.Close();
}
