/*
 * Exercises MClipboard against PasteboardStandIn, which records the items and flavors put on the
 * clipboard, lets a test place items as another application would, and can fail or lose ownership
 * at a chosen pasteboard call. Each test starts from a reset pasteboard, and TearDown checks that
 * no pasteboard objects are left alive, so every success and failure path must release what it
 * created. The tests cover text stored as UTF-16 with one zero terminator, foreign text read up to
 * its end, XML stored as the document and parsed back, per-type separation of data, stream
 * trimming, and the message for each failing call.
 */
#include "io/MClipboard.h"

#include "core/MBuffer.h"
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using PasteboardStandIn::Call;
using PasteboardStandIn::Flavor;

// Copies each char as one byte with no terminator, for flavors written the way another application
// would write them.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// UTF-16 units in the machine's byte order, as the compiler encodes the
// literal: independent of our own conversions.
std::vector<uint8_t> UnitBytes(const std::u16string& units)
{
    // Two bytes per UTF-16 unit and no terminator, so tests append the two zero bytes themselves
    // where MClipboard is expected to write one.
    std::vector<uint8_t> bytes(units.size() * 2);
    // Skips memcpy for empty input, where data() of a zero-size container may be null.
    if (!units.empty())
        std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// Passes the explicit unit count instead of relying on a terminator, so embedded zeros and
// surrogate pairs reach MString as written.
MString FromUnits(const std::u16string& units)
{
    return MString(units.data(), int32_t(units.size()));
}

// Lists the flavor types of the given item in pasteboard order; after a put, the single item is
// read as item 1.
std::vector<std::string> FlavorTypes(int32_t item)
{
    std::vector<std::string> types;
    for (const Flavor& flavor : PasteboardStandIn::GetItem(item))
        types.push_back(flavor.type);
    return types;
}

class ClipboardTest : public ::testing::Test {
protected:
    // Resetting before each test keeps items from an earlier test from satisfying a read.
    void SetUp() override { PasteboardStandIn::Reset(); }
    void TearDown() override
    {
        // Every path, the failing ones included, releases what it made.
        EXPECT_EQ(PasteboardStandIn::GetLiveObjectCount(), 0);
        PasteboardStandIn::Reset();
    }

    // Fills root with an attribute that needs escaping and holds a non-BMP character, a fractional
    // value, a child whose text has quotes, and an empty child, then returns that child.
    static MXMLItem* MakeSettings(MXMLItem& root)
    {
        root.name = "Settings";
        root.SetAttribute("Name", FromUnits(u"Bright \U0001F600 & <loud>"));
        root.SetAttribute("Gain", 0.25);
        MXMLItem* band = root.AddSubItem("Band");
        band->SetAttribute("Frequency", 440);
        band->text = "a \"quoted\" text";
        root.AddSubItem("Empty");
        return band;
    }
};

// Six bytes are two 2-byte units for the characters plus one 2-byte zero unit, and GetText must
// drop that terminator again.
TEST_F(ClipboardTest, TwoCharacterTextIsSixBytesWithOneZeroUnit)
{
    MClipboard::SetText("AB");
    const std::vector<Flavor> item = PasteboardStandIn::GetItem(1);
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0].type, "public.utf16-plain-text");
    EXPECT_EQ(item[0].data, (std::vector<uint8_t>{0x41, 0x00, 0x42, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Text(MClipboard::GetText()), "AB");
}

TEST_F(ClipboardTest, TextRoundTripsWithExactlyOneTerminator)
{
    struct Case {
        const char* label;
        std::u16string units;
    };
    const Case cases[] = {
        {"empty", u""},
        {"ascii", u"Preset 12"},
        {"latin and cjk", u"Gr\u00FC\u00DFe \u4E2D\u6587"},
        {"non-BMP pair", u"\U0001F3B9 keys \U00010348"},
        {"line breaks and tabs", u"one\r\ntwo\tthree"},
        {"highest units", u"\uFFFD\uFFFF"},
    };
    // Each case replaces the whole clipboard, so item 1 always holds the current case.
    for (const Case& c : cases) {
        const MString text = FromUnits(c.units);
        MClipboard::SetText(text);
        std::vector<uint8_t> expected = UnitBytes(c.units);
        expected.push_back(0);
        expected.push_back(0);
        const std::vector<Flavor> item = PasteboardStandIn::GetItem(1);
        ASSERT_EQ(item.size(), 1u) << c.label;
        EXPECT_EQ(item[0].data, expected) << c.label;
        const MString back = MClipboard::GetText();
        ASSERT_EQ(back.GetLength(), text.GetLength()) << c.label;
        // An empty MString may hand back null units, hence the fallback to an empty literal before
        // comparing.
        EXPECT_EQ(std::u16string(back.GetUnits() ? back.GetUnits() : u"", size_t(back.GetLength())), c.units)
            << c.label;
    }
}

TEST_F(ClipboardTest, BorrowedEightBitTextIsWidenedOnTheClipboard)
{
    MClipboard::SetText("Plain literal");
    // The 14 units include the trailing zero, so the eight-bit literal must be widened unit by
    // unit and then terminated.
    EXPECT_EQ(PasteboardStandIn::GetItem(1)[0].data, UnitBytes(std::u16string(u"Plain literal\0", 14)));
}

TEST_F(ClipboardTest, OtherApplicationsTextIsReadUpToItsEnd)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> data;
        std::u16string expected;
    };
    // Seven bytes leave a trailing half unit, which GetText must drop rather than read past.
    std::vector<uint8_t> odd = UnitBytes(u"Odd");
    odd.push_back(0x7A);  // a last byte that is no whole unit
    // Foreign text may lack a terminator or hold several; reading stops at the first zero unit or
    // at the last whole unit, so "before", a zero, then "after" yields only "before".
    const Case cases[] = {
        {"no terminator", UnitBytes(u"Whole text"), u"Whole text"},
        {"non-BMP without terminator", UnitBytes(u"x\U0001F600"), u"x\U0001F600"},
        {"odd byte count", odd, u"Odd"},
        {"embedded zero", UnitBytes(std::u16string(u"before\0after", 12)), u"before"},
        {"two terminators", UnitBytes(std::u16string(u"ab\0\0", 4)), u"ab"},
    };
    for (const Case& c : cases) {
        PasteboardStandIn::PutForeignItem({Flavor{"public.utf16-plain-text", c.data}});
        const MString text = MClipboard::GetText();
        EXPECT_EQ(std::u16string(text.GetUnits() ? text.GetUnits() : u"", size_t(text.GetLength())), c.expected)
            << c.label;
    }
}

TEST_F(ClipboardTest, FirstConformingFlavorIsTaken)
{
    // UTF-8 comes first and UTF-16 second, so the flavor taken depends on the type asked for and
    // not only on position.
    PasteboardStandIn::PutForeignItem({Flavor{"public.utf8-plain-text", Bytes("utf-8 first")},
                                       Flavor{"public.utf16-plain-text", UnitBytes(u"utf-16 second")}});
    // Only the UTF-16 flavor is UTF-16 text.
    EXPECT_EQ(Text(MClipboard::GetText()), "utf-16 second");
    // Both are plain text; the pasteboard's order decides.
    MBuffer data;
    // GetData copies the raw flavor bytes with no terminator, so the buffer holds exactly the 11
    // stored bytes.
    MClipboard::GetData("public.plain-text", data);
    EXPECT_EQ(std::string(data.GetBytes(), size_t(data.GetSize())), "utf-8 first");
}

TEST_F(ClipboardTest, XMLIsTheIndentedUtf8DocumentAndRoundTrips)
{
    MXMLItem settings;
    MakeSettings(settings);
    MClipboard::SetXML("MPresetManager", settings);

    const std::vector<Flavor> item = PasteboardStandIn::GetItem(1);
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0].type, "MPresetManager");
    const std::string stored(item[0].data.begin(), item[0].data.end());
    // The stored bytes equal this WriteText output byte for byte, so nothing is appended after the
    // document.
    EXPECT_EQ(stored, WriteText(settings, false));
    EXPECT_EQ(stored.rfind("<?xml", 0), 0u);
    EXPECT_NE(stored.find("utf-8"), std::string::npos);

    MXMLItem pasted;
    MClipboard::GetXML("MPresetManager", pasted);
    // Comparing both trees in the same WriteText form checks that escaping, the non-BMP attribute
    // and the empty child survive the round trip.
    EXPECT_EQ(WriteText(pasted, true), WriteText(settings, true));
}

TEST_F(ClipboardTest, EachDataTypeNameHoldsItsOwnData)
{
    const char* const names[] = {"MPresetManager", "VantrelModulator", "VantrelColor", "MAudioPluginSettings"};
    for (const char* name : names) {
        MXMLItem root;
        root.name = "Root";
        root.SetAttribute("Type", name);
        // Each SetXML replaces the clipboard, so every other name and plain text must then read as
        // empty.
        MClipboard::SetXML(name, root);
        for (const char* other : names) {
            MXMLItem pasted;
            if (std::strcmp(other, name) == 0) {
                MClipboard::GetXML(other, pasted);
                EXPECT_EQ(Text(pasted.GetAttribute("Type", "")), name);
            } else {
                EXPECT_EQ(Text(Thrown([&] { MClipboard::GetXML(other, pasted); }).GetMessage()), "Clipboard is empty.")
                    << name << " read as " << other;
            }
        }
        EXPECT_EQ(Text(Thrown([] { MClipboard::GetText(); }).GetMessage()), "Clipboard is empty.") << name;
    }
}

TEST_F(ClipboardTest, XMLUnderAnotherNameIsMissingEvenWithText)
{
    // Text does not count as XML of any type; the missing type gets the same message as an empty
    // clipboard.
    MClipboard::SetText("just text");
    MXMLItem item;
    EXPECT_EQ(Text(Thrown([&] { MClipboard::GetXML("VantrelColor", item); }).GetMessage()), "Clipboard is empty.");
}

TEST_F(ClipboardTest, PutReplacesTheWholeClipboard)
{
    PasteboardStandIn::PutForeignItem({Flavor{"public.utf8-plain-text", Bytes("old")},
                                       Flavor{"public.rtf", Bytes("{\\rtf1}")}});
    // Both foreign flavors must be gone, leaving one item with only the UTF-16 text flavor.
    MClipboard::SetText("new");
    EXPECT_EQ(PasteboardStandIn::GetItemCount(), 1u);
    EXPECT_EQ(FlavorTypes(1), std::vector<std::string>{"public.utf16-plain-text"});
}

TEST_F(ClipboardTest, StreamIsTrimmedToItsWrittenLength)
{
    MMemoryStream stream;
    // Capacity is 4096 but only 7 bytes are written; PutStream must store the written length, not
    // the capacity.
    stream.SetCapacity(4096);
    stream.Write("seven b", 7);
    MClipboard::PutStream("VantrelModulator", stream);
    EXPECT_EQ(PasteboardStandIn::GetItem(1)[0].data, Bytes("seven b"));

    MMemoryStream pasted;
    // The target already holds 17 bytes; GetStream must replace them and rewind to position 0.
    pasted.Write("previous contents", 17);
    MClipboard::GetStream("VantrelModulator", pasted);
    EXPECT_EQ(pasted.GetPosition(), 0);
    EXPECT_EQ(Contents(pasted), "seven b");
}

TEST_F(ClipboardTest, BadXMLLeavesTheItemAsItWas)
{
    struct Case {
        const char* label;
        std::string data;
        const char* message;  // null: the parser's own message
    };
    // The first two cases fail inside the parser, so only a non-empty message is required;
    // whitespace-only and declaration-only input parse but hold no element, which gives the fixed
    // message.
    const Case cases[] = {
        {"unclosed tag", "<Settings a=\"1\"", nullptr},
        {"text outside any element", "only words", nullptr},
        {"no markup at all", " \n\t ", "The XML does not contain any elements."},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "The XML does not contain any elements."},
    };
    for (const Case& c : cases) {
        PasteboardStandIn::PutForeignItem({Flavor{"MAudioPluginSettings", Bytes(c.data)}});
        MXMLItem item;
        MakeSettings(item);
        const std::string before = WriteText(item, true);
        const MException thrown = Thrown([&] { MClipboard::GetXML("MAudioPluginSettings", item); });
        if (c.message)
            EXPECT_EQ(Text(thrown.GetMessage()), c.message) << c.label;
        else
            EXPECT_FALSE(thrown.GetMessage().IsEmpty()) << c.label;
        // The item was filled beforehand, so matching the earlier WriteText shows the failing
        // parse never altered it.
        EXPECT_EQ(WriteText(item, true), before) << c.label;
    }
}

TEST_F(ClipboardTest, FailingPutIsReported)
{
    struct Case {
        const char* label;
        Call call;
        bool takeOver;  // another application takes the clipboard after the call, instead of a failure
        const char* message;
        bool clipboardKept;  // the old contents survive (the failure came before the clear)
    };
    // clipboardKept is true only where the failing call comes before the clear, so the old text
    // must still be readable.
    const Case cases[] = {
        {"open", Call::Create, false, "Error accessing clipboard.", true},
        {"clear", Call::Clear, false, "Error opening system clipboard.", true},
        {"taken after clear", Call::Clear, true, "Error opening system clipboard.", false},
        {"data block", Call::DataCreate, false, "Error copying data to clipboard.", false},
        {"store flavor", Call::PutItemFlavor, false, "Error copying data to clipboard.", false},
    };
    for (const Case& c : cases) {
        // Reset per case, because TearDown runs only once for the whole loop.
        PasteboardStandIn::Reset();
        MClipboard::SetText("old");
        if (c.takeOver)
            PasteboardStandIn::TakeOverAfter(c.call);
        else
            PasteboardStandIn::InjectFailure(c.call, -1);
        const MException thrown = Thrown([] { MClipboard::SetText("new"); });
        EXPECT_EQ(Text(thrown.GetMessage()), c.message) << c.label;
        // Every put failure uses the general code and an empty context; only the message tells the
        // failing step apart.
        EXPECT_EQ(thrown.GetCode(), MException::kGeneral) << c.label;
        EXPECT_TRUE(thrown.GetContext().IsEmpty()) << c.label;
        // Failures are cleared first so that the check of the old contents is not itself failed.
        PasteboardStandIn::ClearFailures();
        if (c.clipboardKept)
            EXPECT_EQ(Text(MClipboard::GetText()), "old") << c.label;
        else
            EXPECT_EQ(PasteboardStandIn::GetItemCount(), 0u) << c.label;
        // Checked per case so that a leak on one failure path is reported with its label rather
        // than only at TearDown.
        EXPECT_EQ(PasteboardStandIn::GetLiveObjectCount(), 0) << c.label;
    }
}

TEST_F(ClipboardTest, FailingGetIsReportedAndLeavesTheBufferAlone)
{
    struct Case {
        const char* label;
        Call call;
        const char* message;
    };
    const Case cases[] = {
        {"open", Call::Create, "Error accessing clipboard."},
        {"item count", Call::GetItemCount, "Error accessing clipboard."},
        {"first item", Call::GetItemIdentifier, "Error accessing clipboard."},
        {"flavor list", Call::CopyItemFlavors, "Error accessing clipboard."},
        {"flavor data", Call::CopyItemFlavorData, "Error getting data from clipboard."},
    };
    for (const Case& c : cases) {
        PasteboardStandIn::Reset();
        MClipboard::SetText("on the clipboard");
        PasteboardStandIn::InjectFailure(c.call, -1);
        MBuffer data;
        // Prefilled with 4 bytes, so any failing read that touched the buffer would show in the
        // comparison below.
        data.CopyFrom("kept", 4);
        EXPECT_EQ(Text(Thrown([&] { MClipboard::GetData(MClipboard::kTextType, data); }).GetMessage()), c.message)
            << c.label;
        EXPECT_EQ(std::string(data.GetBytes(), size_t(data.GetSize())), "kept") << c.label;
        EXPECT_EQ(PasteboardStandIn::GetLiveObjectCount(), 0) << c.label;
    }
}

TEST_F(ClipboardTest, EmptyClipboardAndEmptyDataAreReportedAsEmpty)
{
    EXPECT_EQ(Text(Thrown([] { MClipboard::GetText(); }).GetMessage()), "Clipboard is empty.");
    // An item of the right flavor but with zero bytes gives the same message as no item at all.
    PasteboardStandIn::PutForeignItem({Flavor{"public.utf16-plain-text", {}}});
    EXPECT_EQ(Text(Thrown([] { MClipboard::GetText(); }).GetMessage()), "Clipboard is empty.");
}

TEST_F(ClipboardTest, TypeNameThatIsNoUnicodeTextCannotBePut)
{
    // The code point that carries the raw byte 0x80 through UTF-8, which no
    // UTF-8 reader accepts.
    const char16_t rawByte[] = {u'A', 0xDBFF, 0xDE80};
    MBuffer data;
    data.CopyFrom("x", 1);
    // A type name that cannot be converted for the pasteboard fails the put with the same message
    // as a failed store.
    EXPECT_EQ(Text(Thrown([&] { MClipboard::PutData(MString(rawByte, 3), data); }).GetMessage()),
              "Error copying data to clipboard.");
}

}  // namespace
