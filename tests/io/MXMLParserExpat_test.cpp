// The parser against expat on well-formed files that Debian ships: the same
// elements, names, attributes and texts. Our reader is lenient about
// whitespace (runs of blanks become one blank, texts are trimmed, the text
// runs of one element are joined with one blank), so expat's side is
// normalised the same way before comparing.

#include "io/MMLParser.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<std::unique_ptr<Node>> children;
};

// Runs of blanks (codes up to 32) become one blank; none at either end.
std::string Collapse(const std::string& text)
{
    std::string result;
    bool blank = false;
    for (unsigned char c : text) {
        if (c <= 32) {
            blank = true;
            continue;
        }
        if (blank && !result.empty())
            result += ' ';
        blank = false;
        result += char(c);
    }
    return result;
}

class ExpatTree {
public:
    explicit ExpatTree(const std::string& document)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Start, &End);
        XML_SetCharacterDataHandler(parser, &Characters);
        XML_SetCommentHandler(parser, &Boundary1);
        XML_SetCdataSectionHandler(parser, &Boundary0, &Boundary0);
        XML_SetProcessingInstructionHandler(parser, &Boundary2);
        ok = XML_Parse(parser, document.data(), int(document.size()), 1) == XML_STATUS_OK;
        if (!ok)
            error = XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
    }

    std::unique_ptr<Node> root;
    bool ok = false;
    std::string error;

private:
    static ExpatTree& Self(void* data) { return *static_cast<ExpatTree*>(data); }
    // Markup between two pieces of text separates them as our reader does.
    void MarkBoundary()
    {
        if (!stack.empty())
            stack.back()->text += ' ';
    }
    static void Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        ExpatTree& self = Self(data);
        self.MarkBoundary();
        auto node = std::make_unique<Node>();
        node->name = name;
        for (int i = 0; attributes[i]; i += 2)
            node->attributes.emplace_back(attributes[i], attributes[i + 1]);
        Node* raw = node.get();
        if (self.stack.empty())
            self.root = std::move(node);
        else
            self.stack.back()->children.push_back(std::move(node));
        self.stack.push_back(raw);
    }
    static void End(void* data, const XML_Char*)
    {
        ExpatTree& self = Self(data);
        self.stack.pop_back();
        self.MarkBoundary();
    }
    static void Characters(void* data, const XML_Char* text, int length)
    {
        ExpatTree& self = Self(data);
        if (!self.stack.empty())
            self.stack.back()->text.append(text, size_t(length));
    }
    static void Boundary0(void* data) { Self(data).MarkBoundary(); }
    static void Boundary1(void* data, const XML_Char*) { Self(data).MarkBoundary(); }
    static void Boundary2(void* data, const XML_Char*, const XML_Char*) { Self(data).MarkBoundary(); }

    std::vector<Node*> stack;
};

std::vector<std::pair<std::string, std::string>> SortedAttributes(std::vector<std::pair<std::string, std::string>> list)
{
    for (auto& attribute : list)
        attribute.second = Collapse(attribute.second);
    std::sort(list.begin(), list.end());
    return list;
}

void ExpectSameTree(const Node& expected, const MXMLItem& item, const std::string& path, int& elements)
{
    ++elements;
    const std::string here = path + "/" + expected.name;
    ASSERT_EQ(Text(item.name), expected.name) << here;
    std::vector<std::pair<std::string, std::string>> ours;
    for (const MAttribute* attribute : item.GetAttributes())
        ours.emplace_back(Text(attribute->name), Text(attribute->value));
    EXPECT_EQ(SortedAttributes(ours), SortedAttributes(expected.attributes)) << here;
    EXPECT_EQ(Collapse(Text(item.text)), Collapse(expected.text)) << here;
    ASSERT_EQ(size_t(item.GetSubItemCount()), expected.children.size()) << here;
    for (size_t i = 0; i < expected.children.size(); ++i)
        ExpectSameTree(*expected.children[i], *item.GetSubItem(int32_t(i)), here, elements);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

class ExpatCorpusTest : public testing::TestWithParam<const char*> {};

TEST_P(ExpatCorpusTest, SameTreeAsExpat)
{
    const std::string document = ReadFile(std::string(KESTRUNE_TEST_DATA) + "/xml/" + GetParam());
    ASSERT_FALSE(document.empty());
    ExpatTree reference(document);
    ASSERT_TRUE(reference.ok) << reference.error;
    MXMLItem item;
    ASSERT_TRUE(LoadText(item, document));
    int elements = 0;
    ExpectSameTree(*reference.root, item, "", elements);
    EXPECT_GT(elements, 2);
}

INSTANTIATE_TEST_SUITE_P(DebianFiles, ExpatCorpusTest,
                         testing::Values("fontconfig-57-dejavu-sans-mono.conf", "dbus-org.freedesktop.hostname1.conf",
                                         "xml-core-catalog.xml", "mime-atom+xml.xml", "cppcheck-icu.cfg",
                                         "cppcheck-microsoft_unittest.cfg",
                                         "gschema-org.gnome.desktop.wm.preferences.xml"));

// What may follow the root element: blanks, comments and processing
// instructions, as expat takes them; anything else both refuse.
TEST(ExpatAfterTheRootTest, WhatFollowsTheRootIsTakenOrRefusedAsExpatDoes)
{
    const char* const tails[] = {
        "",
        "\n\n\t ",
        "\n<!-- a note -->\n",
        "<?target data?>\n",
        "<!-- one --><?pi x?>\n<!-- two -->",
        "<r/>",
        "\n<r><p name=\"Second\"/></r>\n",
        "junk",
        "\n<!-- a note -->\ntext",
        "<!DOCTYPE r>",
        "<![CDATA[x]]>",
        "</r>",
        "<!-- never closed",
    };
    for (const char* tail : tails) {
        const std::string document = std::string("<?xml version=\"1.0\"?>\n<r a=\"1\"><p/></r>") + tail;
        const ExpatTree reference(document);
        bool loaded = false;
        try {
            MXMLItem item;
            loaded = LoadText(item, document);
        } catch (const MException&) {
            loaded = false;
        }
        EXPECT_EQ(loaded, reference.ok) << tail;
    }
}

// A line longer than the reader's piece is read in pieces: wherever a piece
// ends (inside a name, a value, an entity, a text, a comment or CDATA
// terminator, a character of several bytes), the tree is expat's, and so
// it is for names, values, texts, comments and CDATA of several pieces.
TEST(ExpatLongLineTest, OneLineDocumentsReadAsExpatReadsThemWhereverAPieceEnds)
{
    const std::string tokens = "<Element.with-a_long:name attribute.name=\"value with blanks &amp; an &lt;entity&gt;\" "
                               "b=\"x\"/>text run \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x8E\xB5 &quot;q&quot; "
                               "goes on<!-- a comment-with-dashes- --><![CDATA[ cdata <x> ]]]]><e>more</e>";
    const std::string start = "<r pad=\"";
    const size_t piece = size_t(MMLSource::kPieceUnits);
    std::vector<std::string> documents;
    for (size_t cut = 0; cut <= tokens.size(); ++cut) {
        // The pad's characters are one byte and one unit each: the first
        // piece ends cut bytes into the tokens.
        const std::string pad(piece - start.size() - 2 - cut, 'x');
        documents.push_back(start + pad + "\">" + tokens + "</r>");
    }
    const std::string longRun(3 * piece + 17, 'n');
    documents.push_back("<" + longRun + " " + longRun + "=\"" + longRun + "\">" + longRun + "<!--" + longRun +
                        "--><![CDATA[" + longRun + "]]>" + longRun + "</" + longRun + ">");
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.size());
        const ExpatTree reference(document);
        ASSERT_TRUE(reference.ok) << reference.error;
        MXMLItem item;
        ASSERT_TRUE(LoadText(item, document));
        int elements = 0;
        ExpectSameTree(*reference.root, item, "", elements);
        ASSERT_FALSE(HasFailure());
    }
}

// What our writer produces is read the same by expat.
TEST(ExpatWriterTest, WrittenDocumentsReadTheSame)
{
    MXMLItem root;
    root.name = "settings";
    root.SetAttribute("Version", 8);
    root.SetAttribute("Quote", MString(u"say \"hi\" & <go>\n\ttab 'x' \u00E9\u20AC"));
    MXMLItem* group = root.AddSubItem("Group");
    group->text = "text with <markup> & entities that is long enough to be cut into several lines by the indented "
                  "writer, \"quoted\" and 'apostrophed'";
    group->AddSubItem("Empty");
    for (bool compact : {false, true}) {
        const std::string document = WriteText(root, compact);
        ExpatTree reference(document);
        ASSERT_TRUE(reference.ok) << reference.error;
        int elements = 0;
        MXMLItem loaded;
        ASSERT_TRUE(LoadText(loaded, document));
        ExpectSameTree(*reference.root, loaded, "", elements);
        EXPECT_EQ(elements, 3);
        EXPECT_EQ(reference.root->attributes.size(), 2u);
    }
}

} // namespace
