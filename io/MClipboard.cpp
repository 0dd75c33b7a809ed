/*
 * Moves bytes between the system clipboard and this program through the Pasteboard and Core
 * Foundation calls. A put clears the clipboard, checks that this process still owns it, and stores
 * the bytes as one flavor of a single item. A get synchronizes and copies the first flavor of the
 * first item that conforms to the wanted type. Text and XML go through those two paths: text as
 * UTF-16 units, XML through a memory stream. Held ties each created reference to its scope, so
 * every MThrow releases what was made.
 */
#include "io/MClipboard.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "platform/pasteboard/Pasteboard.h"

#include <cstring>
#include <limits>

namespace {

// Releases a pasteboard or Core Foundation reference on every path out.
template <typename Reference>
class Held {
public:
    Held() = default;
    explicit Held(Reference reference) : fReference(reference) {}
    ~Held() { CFRelease(fReference); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Reference Get() const { return fReference; }
    // This hands the slot to a Create or Copy call; the Held then releases whatever the call
    // stored there.
    Reference* Out() { return &fReference; }

private:
    Reference fReference = nullptr;
};

// The single item every put writes.
PasteboardItemID const kItem = reinterpret_cast<PasteboardItemID>(uintptr_t(1));

// The type name as a flavor type; null when it is no valid Unicode text.
CFStringRef CreateTypeString(const MString& typeName)
{
    // CFStringCreateWithCString reads up to the first zero byte and gives null for bytes that are
    // not valid UTF-8.
    const MCHARBuffer utf8 = typeName.ToUTF8(true);
    return CFStringCreateWithCString(kCFAllocatorDefault, utf8.GetBytes(), kCFStringEncodingUTF8);
}

void OpenClipboard(Held<PasteboardRef>& pasteboard)
{
    // A null reference counts as a failure even when the status is noErr.
    if (PasteboardCreate(kPasteboardClipboard, pasteboard.Out()) != noErr || !pasteboard.Get())
        MThrow("Error accessing clipboard.");
}

}  // namespace

namespace MClipboard {

const char* const kTextType = "public.utf16-plain-text";

void PutData(const MString& typeName, const MBuffer& data)
{
    Held<PasteboardRef> pasteboard;
    OpenClipboard(pasteboard);
    if (PasteboardClear(pasteboard.Get()) != noErr)
        MThrow("Error opening system clipboard.");
    // Another application may have taken the clipboard right after the clear.
    const PasteboardSyncFlags flags = PasteboardSynchronize(pasteboard.Get());
    // Without ownership, or with the clipboard changed after the clear, the flavor would go onto a
    // clipboard this process no longer holds.
    if ((flags & kPasteboardClientIsOwner) == 0 || (flags & kPasteboardModified) != 0)
        MThrow("Error opening system clipboard.");

    // CFDataCreate copies the bytes, so the caller's buffer is not needed after this call.
    const Held<CFDataRef> bytes(
        CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(data.GetBytes()), data.GetSize()));
    if (!bytes.Get())
        MThrow("Error copying data to clipboard.");
    const Held<CFStringRef> type(CreateTypeString(typeName));
    // Every put uses the same item ID; after the clear, this is the clipboard's only item.
    if (PasteboardPutItemFlavor(pasteboard.Get(), kItem, type.Get(), bytes.Get(), kPasteboardFlavorNoFlags) != noErr)
        MThrow("Error copying data to clipboard.");
}

void SetText(const MString& text)
{
    PutData(kTextType, text.ToWCHARBuffer(true));
}

void PutStream(const MString& typeName, MMemoryStream& stream)
{
    // Trimming keeps the block's unused capacity off the clipboard.
    stream.Compact();
    PutData(typeName, stream.GetBuffer());
}

void SetXML(const MString& typeName, const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, false, "utf-8");
    PutStream(typeName, stream);
}

void GetData(const MString& typeName, MBuffer& data)
{
    Held<PasteboardRef> pasteboard;
    OpenClipboard(pasteboard);
    // The result is ignored: the call only refreshes this process's view before the items are
    // counted.
    PasteboardSynchronize(pasteboard.Get());

    ItemCount count = 0;
    if (PasteboardGetItemCount(pasteboard.Get(), &count) != noErr)
        MThrow("Error accessing clipboard.");
    if (count == 0)
        MThrow("Clipboard is empty.");
    PasteboardItemID item = nullptr;
    Held<CFArrayRef> flavors;
    // Pasteboard item indexes start at 1, so this is the first item.
    if (PasteboardGetItemIdentifier(pasteboard.Get(), 1, &item) != noErr ||
        PasteboardCopyItemFlavors(pasteboard.Get(), item, flavors.Out()) != noErr)
        MThrow("Error accessing clipboard.");

    const Held<CFStringRef> wanted(CreateTypeString(typeName));
    const CFIndex flavorCount = CFArrayGetCount(flavors.Get());
    for (CFIndex i = 0; i < flavorCount; ++i) {
        const auto flavor = static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors.Get(), i));
        // Testing conformance rather than equality lets a more specific flavor match. The first
        // match in flavor order wins.
        if (!UTTypeConformsTo(flavor, wanted.Get()))
            continue;
        Held<CFDataRef> bytes;
        if (PasteboardCopyItemFlavorData(pasteboard.Get(), item, flavor, bytes.Out()) != noErr || !bytes.Get())
            MThrow("Error getting data from clipboard.");
        const CFIndex length = CFDataGetLength(bytes.Get());
        // Empty data ends the search and throws "Clipboard is empty." without trying later
        // flavors.
        if (length <= 0)
            break;
        // The buffer is written only here, so every throw above leaves it as it was.
        data.Resize(length);
        std::memcpy(data.GetWritableBytes(), CFDataGetBytePtr(bytes.Get()), size_t(length));
        return;
    }
    MThrow("Clipboard is empty.");
}

MString GetText()
{
    MBuffer data;
    GetData(kTextType, data);
    const int32_t size = data.GetSize();
    // This check keeps size + 2 from overflowing int32_t.
    if (size > std::numeric_limits<int32_t>::max() - 2)
        MThrow("Error getting data from clipboard.");
    // Another application's text need not end with a zero unit: one is put
    // after the last complete unit.
    data.Resize(size + 2);
    char* bytes = data.GetWritableBytes();
    // Example: with 5 bytes the buffer grows to 7 and unitCount is 3. The zero goes at bytes 4–5,
    // dropping the odd byte 4. With 4 bytes, the zero lands at bytes 4–5, after both units.
    const int32_t unitCount = (size + 2) / 2;
    std::memset(bytes + 2 * (unitCount - 1), 0, 2);
    int32_t length = 0;
    // The loop stops at the latest at the zero just written. memcpy avoids reading char16_t from a
    // possibly unaligned address.
    for (;; ++length) {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * length, 2);
        if (unit == 0)
            break;
    }
    MString text;
    if (length == 0)
        return text;
    text.Reserve(length + 1);
    // Units are copied raw, in the machine's byte order, with no byte-order handling.
    std::memcpy(text.GetWritableUnits(), bytes, 2 * size_t(length));
    text.SetLength(length);
    return text;
}

void GetStream(const MString& typeName, MMemoryStream& stream)
{
    MBuffer data;
    GetData(typeName, data);
    stream.Attach(data);
}

void GetXML(const MString& typeName, MXMLItem& item)
{
    MMemoryStream stream;
    GetStream(typeName, stream);
    // Parsed aside first, so that bad data leaves the caller's item whole.
    MXMLItem loaded;
    // Load gives false for data without any markup.
    if (!loaded.Load(stream))
        MThrow("The XML does not contain any elements.");
    // The caller's item changes only after a successful parse.
    XMLNodeCopy(item, loaded);
}

}  // namespace MClipboard
