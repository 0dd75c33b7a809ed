// What one document read may cost: attributes in any order are ordered once
// per element, and the elements and attributes of a document are bounded,
// whichever form the document comes in (text, compressed, binary text).
#include "io/MMLParser.h"

#include "tests/io/XMLTestSupport.h"
#include "tests/support/LargeXMLDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kMaxElements = MLibraryInternals::MXMLParser::kMaxElements;
constexpr int32_t kMaxAttributes = MLibraryInternals::MXMLParser::kMaxAttributes;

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

TEST(MXMLDocumentBounds, LargeDocumentsLoadOrAreRefusedInTime)
{
    const std::string tooManyElements =
        "Invalid file contents. The document holds more than " + std::to_string(kMaxElements) + " elements.";
    const std::string tooManyAttributes = "Invalid file contents. The document holds more than " +
                                          std::to_string(kMaxAttributes) + " attributes.";
    struct Case {
        const char* what;
        std::string text;
        int32_t attributes;  // of the root, when it loads
        int32_t subItems;
        const std::string* refusal;  // null: it loads
        // The forms it is read in (bits of kForms' indices): every form
        // meets the same reader, so the costly cases take the text and
        // the preset, the refusal of many elements every form.
        unsigned forms;
    };
    constexpr unsigned kText = 1, kPreset = 4, kEveryForm = 15;
    const Case cases[] = {
        {"100,000 distinct attributes in no order", large_xml::ManyAttributes("settings", 100000), 100000, 0, nullptr,
         kText | kPreset},
        {"2 million empty elements", large_xml::ManyElements("r", 2000000), 0, 0, &tooManyElements, kEveryForm},
        {"as many elements as a document may hold", large_xml::ManyElements("r", kMaxElements - 1), 0,
         kMaxElements - 1, nullptr, kText},
        {"one element more", large_xml::ManyElements("r", kMaxElements), 0, 0, &tooManyElements, kText},
        {"one attribute more than a document may hold", large_xml::ManyAttributes("settings", kMaxAttributes + 1), 0,
         0, &tooManyAttributes, kText},
    };
    for (const Case& c : cases) {
        for (const Form& form : kForms) {
            if ((c.forms >> (&form - kForms) & 1) == 0)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", " + form.name);
            const std::string encoded = form.encode(c.text);
            MXMLItem item;
            std::string message;
            const double seconds = large_xml::ThreadSecondsOf([&] {
                try {
                    form.load(encoded, item);
                } catch (const MException& exception) {
                    message = Text(exception.GetMessage());
                }
            });
            // Far above what the read takes: a time-out against a blow-up.
            EXPECT_LT(seconds, large_xml::kReadTimeOutSeconds);
            if (!c.refusal) {
                EXPECT_EQ(message, "");
                EXPECT_EQ(item.GetAttributeCount(), c.attributes);
                EXPECT_EQ(item.GetSubItemCount(), c.subItems);
                if (c.attributes > 0) {
                    EXPECT_EQ(item.GetAttribute("p4711", ""), MString::FromInteger(4711 % 97));
                    EXPECT_EQ(item.GetAttribute("p99999", ""), MString::FromInteger(99999 % 97));
                }
                continue;
            }
            // The binary text tells only that it is damaged.
            EXPECT_EQ(message, std::string(form.name) == "binary text" ? "The binary XML text is damaged."
                                                                         : *c.refusal);
            if (std::string(form.name) != "text") {
                EXPECT_EQ(item.GetSubItemCount(), 0) << "nothing of a refused document is kept";
            }
        }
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

}  // namespace
