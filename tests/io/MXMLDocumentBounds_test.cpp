// What one document read may cost: attributes in any order are ordered once
// per element, and a document is bounded by its bytes, not by how many
// elements or attributes it holds, whichever form it comes in (text,
// compressed, binary text).
#include "io/MMLParser.h"

#include "tests/io/XMLTestSupport.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/LargeXMLDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The order the reader kept before: each attribute in document order
// inserted before the first stored name that is not smaller.
std::vector<std::string> InsertedOneByOne(const std::vector<std::pair<MString, MString>>& attributes)
{
    std::vector<std::pair<MString, MString>> list;
    for (const auto& attribute : attributes) {
        auto place = list.begin();
        while (place != list.end() && MString::CompareNoCase(place->first, attribute.first) < 0)
            ++place;
        list.insert(place, attribute);
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : list)
        texts.push_back(Text(name) + "=" + Text(value));
    return texts;
}

std::string TagOf(const std::vector<std::pair<MString, MString>>& attributes)
{
    MString tag("<a");
    for (const auto& [name, value] : attributes)
        tag += MString(" ") + name + MString("=\"") + value + MString("\"");
    tag += MString("/>");
    return Text(tag);
}

TEST(MXMLDocumentBounds, AttributesInAnyOrderAreOrderedAsOneInsertionAfterAnother)
{
    // Names that differ in case and accents only, repeated names, a name
    // that begins another: short lists and long ones are ordered apart.
    const std::vector<MString> names = {MString("b"),        MString("B"),      MString(u"\u00C9t\u00E9"),
                                        MString("ete"),      MString("Ete"),    MString("a"),
                                        MString("ab"),       MString("a"),      MString("zz"),
                                        MString(u"\u00E0b"), MString("Volume"), MString("volume")};
    std::mt19937 random(77);
    for (int32_t count : {2, 7, 32, 33, 500}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<MString, MString>> attributes;
        for (int32_t i = 0; i < count; ++i) {
            const MString& base = names[random() % names.size()];
            // Half of a long list is distinct names, the rest repeats.
            const MString name = i % 2 == 0 ? base : base + MString::FromInteger(int32_t(random() % 50));
            attributes.emplace_back(name, MString::FromInteger(i));
        }
        MXMLItem item;
        ASSERT_TRUE(LoadText(item, TagOf(attributes)));
        EXPECT_EQ(AttributeTexts(item), InsertedOneByOne(attributes));
    }
}

std::string BoundsHex(const std::string& bytes)
{
    MXMLItem holder;
    holder.WriteBinaryTextFromBuffer(bytes.data(), int32_t(bytes.size()), false);
    return Text(holder.text);
}

// Each form a document reaches the reader in: how the text is put into it,
// and how it is read into an item.
struct Form {
    const char* name;
    std::string (*encode)(const std::string& text);
    void (*load)(const std::string& encoded, MXMLItem& item);
};

const Form kForms[] = {
    {"text", [](const std::string& text) { return text; },
     [](const std::string& encoded, MXMLItem& item) { LoadText(item, encoded); }},
    {"compressed", &large_xml::Packed,
     [](const std::string& encoded, MXMLItem& item) {
         MMemoryStream stream;
         FillStream(stream, encoded);
         item.LoadCompressed(stream);
     }},
    {"stored preset", [](const std::string& text) { return BoundsHex(large_xml::Packed(text)); },
     [](const std::string& encoded, MXMLItem& item) {
         MXMLItem preset;
         preset.name = "preset";
         preset.SetAttribute("compressed", "1");
         preset.text = MString::From8Bit(encoded.data(), int32_t(encoded.size()));
         LoadCompressedSubtree(preset, item);
     }},
    {"binary text", [](const std::string& text) { return BoundsHex(large_xml::Packed(text)); },
     [](const std::string& encoded, MXMLItem& item) {
         MXMLItem source;
         source.text = MString::From8Bit(encoded.data(), int32_t(encoded.size()));
         MXMLItem::LoadFromBinaryText(source, item, true);
     }},
};

// <settings p000000="0" p000001="1" ...>: as our writer writes them, in
// order, with the numbers of ManyAttributes (modulo 97).
std::string InOrderAttributes(int32_t count)
{
    std::string text = "<settings";
    char attribute[40];
    for (int32_t i = 0; i < count; ++i)
        text.append(attribute, size_t(std::snprintf(attribute, sizeof attribute, " p%06d=\"%d\"", i, i % 97)));
    return text + "/>";
}

// Counts of elements and attributes are bounded by nothing but the bytes:
// what the reader once refused at 100,000 elements or 250,000 attributes
// loads, in every form, within a time-out far above the read, and its tree
// holds memory in proportion to its text.
TEST(MXMLDocumentBounds, LargeDocumentsLoadInTime)
{
    struct Case {
        const char* what;
        std::string text;
        int32_t attributes;  // of the root
        int32_t subItems;
        // The forms it is read in (bits of kForms' indices): every form
        // meets the same reader, so the costly cases take the text and
        // the preset.
        unsigned forms;
    };
    constexpr unsigned kText = 1, kCompressed = 2, kPreset = 4;
    const Case cases[] = {
        {"100,000 distinct attributes in no order", large_xml::ManyAttributes("settings", 100000), 100000, 0,
         kText | kPreset},
        {"250,001 attributes in order", InOrderAttributes(250001), 250001, 0, kText},
        {"100,001 elements", large_xml::ManyElements("r", 100001), 0, 100001, kText | kCompressed},
    };
    for (const Case& c : cases) {
        for (const Form& form : kForms) {
            if ((c.forms >> (&form - kForms) & 1) == 0)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", " + form.name);
            const std::string encoded = form.encode(c.text);
            MXMLItem item;
            std::string message;
            const size_t heldBefore = HeldHeapBytes();
            const double seconds = large_xml::ThreadSecondsOf([&] {
                try {
                    form.load(encoded, item);
                } catch (const MException& exception) {
                    message = Text(exception.GetMessage());
                }
            });
            // Far above what the read takes: a time-out against a blow-up.
            EXPECT_LT(seconds, large_xml::kReadTimeOutSeconds);
            // What a document of the largest text may take: the tree holds at
            // most about 45 times its text (empty elements; attributes about
            // 12 to 17 times).
            EXPECT_LE(int64_t(HeldHeapBytes()) - int64_t(heldBefore), 45 * int64_t(c.text.size()));
            EXPECT_EQ(message, "");
            EXPECT_EQ(item.GetAttributeCount(), c.attributes);
            EXPECT_EQ(item.GetSubItemCount(), c.subItems);
            if (c.attributes > 0) {
                const bool padded = item.FindAttribute("p000000") != nullptr;
                EXPECT_EQ(item.GetAttribute(padded ? "p004711" : "p4711", ""), MString::FromInteger(4711 % 97));
                EXPECT_EQ(item.GetAttribute(padded ? "p250000" : "p99999", ""),
                          MString::FromInteger((padded ? 250000 : 99999) % 97));
            }
        }
    }
}

// A stream of "<r>" and blanks up to its size, "</r>" at its end; it tells
// its size or not, and counts what it gave.
class BlankDocumentStream : public MStream {
public:
    BlankDocumentStream(int64_t size, bool knowsSize) : fSize(size), fKnowsSize(knowsSize) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        auto* bytes = static_cast<char*>(buffer);
        const int32_t given = int32_t(std::min<int64_t>(count, fSize - fPosition));
        std::memset(bytes, ' ', size_t(given));
        for (int64_t at = fPosition; at < fPosition + given; ++at) {
            if (at >= 3 && at < fSize - 4)
                at = fSize - 4 - 1; // the blanks between are written already
            else
                bytes[at - fPosition] = at < 3 ? "<r>"[at] : "</r>"[at - (fSize - 4)];
        }
        fPosition += given;
        return given;
    }
    int64_t GetSize() override { return fKnowsSize ? fSize : MStream::GetSize(); }
    int64_t GetPosition() override { return fPosition; }
    int64_t GetGiven() const { return fPosition; }

private:
    int64_t fSize;
    bool fKnowsSize;
    int64_t fPosition = 0;
};

// A document one byte longer than a document may hold is refused, by a
// stream that knows its size before anything is read, by one that does not
// once the bound is passed, and nothing of it is kept. (That a text of the
// bound's size is read whole the text reader's own tests show.)
TEST(MXMLDocumentBounds, ADocumentIsBoundedByItsBytes)
{
    const int64_t bound = MXMLItem::kMaximumDocumentBytes;
    for (const bool knowsSize : {true, false}) {
        SCOPED_TRACE(knowsSize);
        BlankDocumentStream stream(bound + 1, knowsSize);
        MXMLItem item;
        item.name = "kept";
        EXPECT_EQ(Text(Thrown([&] { item.Load(stream); }).GetMessage()),
                  "The document is larger than 64 MB; it is refused.");
        EXPECT_EQ(stream.GetGiven(), knowsSize ? 0 : bound + 1);
        EXPECT_TRUE(item.name.IsEmpty());
        EXPECT_EQ(item.GetSubItemCount(), 0);
    }
}

// Content after the root of a compressed document is refused as it is, not
// read again as plain text.
TEST(MXMLDocumentBounds, ACompressedDocumentWithContentAfterItsRootIsRefused)
{
    MXMLItem item;
    MMemoryStream stream;
    FillStream(stream, large_xml::Packed("<settings a=\"1\"/>\n<settings a=\"2\"/>\n"));
    EXPECT_EQ(Text(Thrown([&] { item.LoadCompressed(stream); }).GetMessage()),
              "Invalid file contents. The document goes on after its root element is closed.");
    EXPECT_TRUE(item.name.IsEmpty());
    EXPECT_EQ(item.GetAttributeCount(), 0);
}

// A binary text that unpacks past what compressed data may unpack to is
// refused as too large, as compressed data and stored presets are, never
// read as far as the bound and returned as if it ended there (blanks in the
// root, cut at 8 MiB, once made a document of the root alone), and the
// target keeps what it held.
TEST(MXMLDocumentBounds, ABinaryTextCutAtItsBoundIsRefused)
{
    const Form& binaryText = kForms[3];
    const std::string encoded = binaryText.encode(large_xml::PastCompressedBound("settings", "a=\"1\""));
    MXMLItem item;
    item.name = "kept";
    EXPECT_EQ(Text(Thrown([&] { binaryText.load(encoded, item); }).GetMessage()),
              "The compressed data unpacks to more than 8 MB; it is refused.");
    EXPECT_EQ(Text(item.name), "kept");
    EXPECT_EQ(item.GetAttributeCount(), 0);
}

}  // namespace
