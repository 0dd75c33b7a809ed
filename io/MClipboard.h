#pragma once
// The system clipboard: plain text for other applications, and the system's
// own settings as XML under a data-type name ("MPresetManager",
// "VantrelModulator", "VantrelColor", "MAudioPluginSettings"), so that what is
// copied in one window or instance can be pasted in another.
//
// A put replaces the whole clipboard with one item holding one flavor. Text
// travels as "public.utf16-plain-text": UTF-16 units in the machine's byte
// order, no byte-order mark, one terminating zero unit. XML travels as the
// indented "utf-8" document with its declaration line.
//
// Every failure is an MException (code 0); nothing keeps state between calls.

class MBuffer;
class MMemoryStream;
class MString;
class MXMLItem;

namespace MClipboard {

// The flavor type of plain text.
extern const char* const kTextType;

// Replaces the clipboard contents with the bytes under the type name. Throws
// "Error accessing clipboard.", "Error opening system clipboard." (clearing
// failed, or another application took the clipboard meanwhile) or "Error
// copying data to clipboard.". A failure after the clearing leaves the
// clipboard empty.
void PutData(const MString& typeName, const MBuffer& data);
void SetText(const MString& text);
// Trims the stream's block to its size and puts it.
void PutStream(const MString& typeName, MMemoryStream& stream);
void SetXML(const MString& typeName, const MXMLItem& item);

// The data of the first flavor of the first item whose type conforms to the
// name. Throws "Error accessing clipboard.", "Clipboard is empty." (no item,
// no such flavor, or no bytes) or "Error getting data from clipboard.";
// the buffer is changed only when the data was read.
void GetData(const MString& typeName, MBuffer& data);
// The text up to the first zero unit (a last odd byte is dropped).
MString GetText();
// The stream shares the data read, at position 0.
void GetStream(const MString& typeName, MMemoryStream& stream);
// Replaces the item with the document read; the item stays as it was when
// reading or parsing fails. Data without any markup throws "The XML does not
// contain any elements.".
void GetXML(const MString& typeName, MXMLItem& item);

}  // namespace MClipboard
