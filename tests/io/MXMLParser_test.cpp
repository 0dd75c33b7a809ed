/*
 * Tests for the XML loader and the markup tokenizer. LoadText, LoadFromFile and LoadWholeFile fill
 * an MXMLItem tree, and the tests check its names, collapsed texts, sorted attributes, sub-items
 * and levels against tables of inputs. Failures are caught as MException, and each one's message
 * and code are compared: 256 for malformed contents, 257 for a file that cannot be opened, and 0
 * for the other refusals shown. RecordingParser drives the MMLParser tokenizer directly, logs each
 * element and text event, and can stop it after a chosen event.
 */
#include "io/MMLParser.h"

#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Empty or blank-only input returns false without throwing. The old text, attributes and sub-items
// are still cleared, while the name survives.
TEST(MXMLParserTest, EmptyInputHoldsNoMarkup)
{
    MXMLItem item;
    item.name = "old";
    item.text = "t";
    item.SetAttribute("a", "1");
    item.AddSubItem("s");
    EXPECT_FALSE(LoadText(item, ""));
    EXPECT_FALSE(LoadText(item, "  \n\t\n"));
    EXPECT_EQ(item.name, "old");
    EXPECT_TRUE(item.text.IsEmpty());
    EXPECT_EQ(item.GetAttributeCount(), 0);
    EXPECT_EQ(item.GetSubItemCount(), 0);
}

TEST(MXMLParserTest, OnlyDeclarations)
{
    const std::string declarations = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c --><!DOCTYPE x>\n";
    MXMLItem unnamed;
    // With no name to keep and no element in the input, the loader throws with code 0 instead of
    // returning false.
    const MException failure = Thrown([&] { LoadText(unnamed, declarations); });
    EXPECT_EQ(Text(failure.GetMessage()), "The XML does not contain any elements.");
    EXPECT_EQ(failure.GetCode(), 0);

    MXMLItem named;
    named.name = "keep";
    named.AddSubItem("gone");
    // Once the item already has a name, the same declarations count as a successful load: the name
    // stays and the earlier sub-item is dropped.
    EXPECT_TRUE(LoadText(named, declarations));
    EXPECT_EQ(named.name, "keep");
    EXPECT_EQ(named.GetSubItemCount(), 0);
}

// One row of the Documents table. attributes holds "name=value" strings in the order
// AttributeTexts yields them, and subItems holds the names of the root's direct children only.
struct DocumentCase {
    const char* input;
    const char* rootName;
    const char* rootText;
    std::vector<std::string> attributes;
    std::vector<std::string> subItems;
};

TEST(MXMLParserTest, Documents)
{
    // The table pins down the reader's leniency. A BOM is skipped, a closing name may differ in
    // case, unquoted values are taken, and single quotes stay in the value. A line break inside a
    // quoted value is dropped, while &#10; yields one. CDATA is trimmed but not decoded, unknown
    // sections and comments vanish, and unclosed tags are accepted. Attributes come out in
    // code-unit order, so "B" sorts before "b" and "A" before "a".
    const DocumentCase cases[] = {
        {"\xEF\xBB\xBF<a x=\"1\"/>", "a", "", {"x=1"}, {}},
        {"<a>  x   y  </a>", "a", "x y", {}, {}},
        {"<a> x <b/> y </a>", "a", "x y", {}, {"b"}},
        {"<a>one\r\n  two\n\tthree</a>", "a", "one two three", {}, {}},
        {"<A></a>", "A", "", {}, {}},
        {"<a v='1' w=1 />", "a", "", {"v='1'", "w=1"}, {}},
        {"<a v=\"first\nsecond\"/>", "a", "", {"v=firstsecond"}, {}},
        {"<a v=\"1&#10;2\"/>", "a", "", {"v=1\n2"}, {}},
        {"<a>&lt;&amp;gt;</a>", "a", "<&gt;", {}, {}},
        {"<a>&#13;&Amp;&QUOT;&apos;</a>", "a", "&#13;&\"'", {}, {}},
        {"<a>&amp &ampx; &unknown;</a>", "a", "&amp &ampx; &unknown;", {}, {}},
        {"<a><![CDATA[ a &amp; <b> ]]></a>", "a", "a &amp; <b>", {}, {}},
        {"<a><![other[x]]></a>", "a", "", {}, {}},
        {"<a><!-- a -- b --><!DOCTYPE x><!---->t</a>", "a", "t", {}, {}},
        {"<a b=\"1\" B=\"2\" c=\"3\"/>", "a", "", {"B=2", "b=1", "c=3"}, {}},
        {"<a c=\"3\" a=\"1\" d=\"4\" b=\"2\" A=\"0\" e=\"5\"/>", "a", "", {"A=0", "a=1", "b=2", "c=3", "d=4", "e=5"}, {}},
        {"<a/>\n<!-- kept --><?pi x?>\n\t \n", "a", "", {}, {}},
        {"<a><b>", "a", "", {}, {"b"}},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a>\n\t<b/>\n\t<c>\n\t\ttext\n\t</c>\n</a>\n", "a", "", {}, {"b", "c"}},
        {"< a >< / a >", "a", "", {}, {}},
        {"<?xml version=\"1.0\"/>\n<a/>", "a", "", {}, {}},
        {"<a><<>=\"t</a>", "a", ">=\"t", {}, {}},
    };
    for (const DocumentCase& c : cases) {
        MXMLItem item;
        ASSERT_TRUE(LoadText(item, c.input)) << c.input;
        EXPECT_EQ(Text(item.name), c.rootName) << c.input;
        EXPECT_EQ(Text(item.text), c.rootText) << c.input;
        EXPECT_EQ(AttributeTexts(item), c.attributes) << c.input;
        EXPECT_EQ(SubItemNames(item), c.subItems) << c.input;
    }
}

// Texts on either side of a child are joined with one blank, giving "x y". Direct children sit at
// level 1 and are linked as siblings in document order.
TEST(MXMLParserTest, SubItemsAndTheirTexts)
{
    MXMLItem item;
    ASSERT_TRUE(LoadText(item, "<r><p n=\"1\">x<q/>y</p><p n=\"2\"/></r>"));
    ASSERT_EQ(item.GetSubItemCount(), 2);
    const MXMLItem* first = item.GetSubItem(0);
    EXPECT_EQ(first->text, "x y");
    EXPECT_EQ(first->GetLevel(), 1);
    EXPECT_EQ(first->GetSubItem(0)->name, "q");
    EXPECT_EQ(item.GetSubItem(1)->GetAttribute("n", ""), "2");
    EXPECT_EQ(first->GetNextSibling(), item.GetSubItem(1));
}

// One row of the Errors table: the input, the exact message expected, and the code.
struct ErrorCase {
    const char* input;
    const char* message;
    int32_t code;
};

TEST(MXMLParserTest, Errors)
{
    // The "goes on after its root" rows show that a second element, a DOCTYPE, CDATA, a stray
    // close tag or plain text after the root are all refused. A comment that never closes after
    // the root reports the missing delimiter instead.
    const ErrorCase cases[] = {
        {"<a></b>", "Invalid file contents. Invalid closing element name.", 256},
        {"</a>", "Invalid file contents. Invalid closing element name.", 256},
        {"<a></a x>", "Invalid file contents. Invalid closing element syntax.", 256},
        {"<a><", "Invalid file contents. No element name found.", 256},
        {"<a/ x>", "Invalid file contents. Invalid element finishing sequence.", 256},
        {"<a !>", "Invalid file contents. Special character found where attribute expected.", 256},
        {"<a b c>", "Invalid file contents. Invalid character found where attribute expected.", 256},
        {"<a b", "Invalid file contents. Invalid character found where attribute expected.", 256},
        {"<?xml ? x>", "Invalid file contents. Invalid special element sequence.", 256},
        {"<a b=\"never\n ends", "Invalid file contents. No ending delimiter found.", 256},
        {"<a><!-- never ends", "Invalid file contents. No ending delimiter found.", 256},
        {"<a><![CDATA[ x ]]", "Invalid file contents. No ending delimiter found.", 256},
        {"<!DOCTYPE x", "Invalid file contents. No ending delimiter found.", 256},
        {"hello<a/>", "Text outside of any element.", 0},
        {"<?xml version=\"1.0\" encoding=\"klingon\"?>\n<a/>", "No codec found for encoding klingon.", 0},
        {"<a/><b>never read</c>", "Invalid file contents. The document goes on after its root element is closed.", 256},
        {"<a></a>\n<a><p name=\"Second\"/></a>\n",
         "Invalid file contents. The document goes on after its root element is closed.", 256},
        {"<a/> junk", "Invalid file contents. The document goes on after its root element is closed.", 256},
        {"<a/><!DOCTYPE a>", "Invalid file contents. The document goes on after its root element is closed.", 256},
        {"<a/><![CDATA[x]]>", "Invalid file contents. The document goes on after its root element is closed.", 256},
        {"<a/></a>", "Invalid file contents. The document goes on after its root element is closed.", 256},
        {"<a/><!-- never ends", "Invalid file contents. No ending delimiter found.", 256},
    };
    for (const ErrorCase& c : cases) {
        MXMLItem item;
        const MException failure = Thrown([&] { LoadText(item, c.input); });
        EXPECT_EQ(Text(failure.GetMessage()), c.message) << c.input;
        EXPECT_EQ(failure.GetCode(), c.code) << c.input;
        // None of these failures carries any context text.
        EXPECT_TRUE(failure.GetContext().IsEmpty());
    }
}

TEST(MXMLParserTest, FailureKeepsWhatWasBuilt)
{
    MXMLItem item;
    // The bad close tag comes after b and c were attached, so the partial tree keeps the root's
    // name and both children.
    EXPECT_THROW(LoadText(item, "<a x=\"1\"><b/><c></d>"), MException);
    EXPECT_EQ(item.name, "a");
    EXPECT_EQ(SubItemNames(item), (std::vector<std::string>{"b", "c"}));
}

TEST(MXMLParserTest, DeclaredEncodingAppliesFromTheNextLine)
{
    MXMLItem item;
    // The declaration switches decoding from the next line on, and bytes E9 and 80 read under
    // windows-1252 give é and €.
    ASSERT_TRUE(LoadText(item, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a v=\"\xE9\x80\"/>"));
    EXPECT_EQ(item.GetAttribute("v", ""), MString(u"\u00E9\u20AC"));

    // Without the declaration the bytes are UTF-8.
    MXMLItem utf8;
    // The same é spelled as two UTF-8 bytes, read with no declaration, which is the default.
    ASSERT_TRUE(LoadText(utf8, "<a v=\"\xC3\xA9\"/>"));
    EXPECT_EQ(utf8.GetAttribute("v", ""), MString(u"\u00E9"));
}

// A document nested deeper than an item may be fails cleanly instead of
// exhausting the stack.
TEST(MXMLParserTest, NestingIsBounded)
{
    std::string allowed;
    // This loop writes kMaxLevel + 1 unclosed tags: the root plus kMaxLevel nested levels. That is
    // the deepest tree that loads, and it holds kMaxLevel n items below the root.
    for (int32_t i = 0; i <= MXMLItem::kMaxLevel; ++i)
        allowed += "<n>";
    MXMLItem item;
    ASSERT_TRUE(LoadText(item, allowed));
    EXPECT_EQ(item.CountSubItems("n"), MXMLItem::kMaxLevel);

    std::string deep;
    // At 200000 levels the load must refuse with code 256 rather than recurse that deep.
    for (int32_t i = 0; i < 200000; ++i)
        deep += "<n>";
    const MException failure = Thrown([&] { LoadText(item, deep); });
    EXPECT_EQ(Text(failure.GetMessage()), "Invalid file contents. XML elements are nested too deeply.");
    EXPECT_EQ(failure.GetCode(), 256);
}

// Loading into a sub-item ends at that item's end tag: nothing is attached
// to the tree above it, and an element after it is refused, not added there.
TEST(MXMLParserTest, LoadIntoASubItemStopsAtItsEndTag)
{
    MXMLItem root;
    MXMLItem* target = root.AddSubItem("slot");
    root.AddSubItem("after");
    // Loading into a sub-item renames that slot to the document's root, so "slot" becomes "doc" in
    // place. The slot keeps its position before "after", and its child x lands at level 2.
    ASSERT_TRUE(LoadText(*target, "<doc><x/></doc>\n"));
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"doc", "after"}));
    EXPECT_EQ(SubItemNames(*target), (std::vector<std::string>{"x"}));
    EXPECT_EQ(target->GetSubItem(0)->GetLevel(), 2);

    // The trailing element is refused. Afterwards the tree looks just as it did after the first
    // load, with nothing added to the root or to the slot.
    EXPECT_EQ(Text(Thrown([&] { LoadText(*target, "<doc><x/></doc><late/>"); }).GetMessage()),
              "Invalid file contents. The document goes on after its root element is closed.");
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"doc", "after"}));
    EXPECT_EQ(SubItemNames(*target), (std::vector<std::string>{"x"}));
}

TEST(MXMLParserTest, LoadFromFile)
{
    const std::string path = testing::TempDir() + "kestrune_parser_test.xml";
    {
        std::ofstream file(path, std::ios::binary);
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings Version=\"8\"/>\n";
    }
    MXMLItem item;
    item.LoadFromFile(MString::From8Bit(path.data(), int32_t(path.size())));
    EXPECT_EQ(item.name, "settings");
    // The file wrote "Version", so this lookup shows that attribute names are matched regardless
    // of letter case.
    EXPECT_EQ(item.GetAttribute("version", ""), "8");
    std::remove(path.c_str());

    // The file was removed just above, so opening it now fails with code 257 and the path in
    // quotes.
    const MException failure = Thrown([&] { item.LoadFromFile(MString::From8Bit(path.data(), int32_t(path.size()))); });
    EXPECT_EQ(Text(failure.GetMessage()), "File \"" + path + "\" could not be open. Make sure it exists.");
    EXPECT_EQ(failure.GetCode(), 257);
}

// A file that must hold a whole document: one cut short anywhere after its
// first element is refused, though the lenient load takes what it read.
TEST(MXMLParserTest, LoadWholeFileRefusesADocumentCutShort)
{
    struct Case {
        const char* label;
        const char* content;
        // The expected messages are compared by pointer (below), so rows must use the cutShort and
        // goesOn constants themselves, not equal strings.
        const char* message;  // null: loads, with the root's sub-element count
        int32_t subItems;
    };
    const char* const cutShort = "Invalid file contents. The document ends before its root element is closed.";
    const char* const goesOn = "Invalid file contents. The document goes on after its root element is closed.";
    // Only documents that are complete pass. A root closed before the end, or followed only by
    // blanks, loads. A root that is still open at the end, or that has something after it, throws.
    const Case cases[] = {
        {"whole", "<?xml version=\"1.0\"?>\n<r><a/><b x=\"1\"></b></r>\n", nullptr, 2},
        {"self-closed root", "<r x=\"1\"/>", nullptr, 0},
        {"trailing blanks", "<r><a/></r>\n\n  ", nullptr, 1},
        {"a second root", "<r><a/></r>\n<r><b/></r>\n", goesOn, 1},
        {"text after the root", "<r><a/></r>\nmore", goesOn, 1},
        {"after a whole sub-element", "<r><a/><b x=\"1\"></b>", cutShort, 0},
        {"after the root's start tag", "<?xml version=\"1.0\"?>\n<r>\n", cutShort, 0},
        {"inside a nested element", "<r><a><b/></a><c>text", cutShort, 0},
        {"declaration only", "<?xml version=\"1.0\"?>\n", "The XML does not contain any elements.", 0},
        {"nothing", "", "The XML does not contain any elements.", 0},
    };
    const std::string path = testing::TempDir() + "kestrune_parser_whole_test.xml";
    const MString file = MString::From8Bit(path.data(), int32_t(path.size()));
    for (const Case& c : cases) {
        {
            // Each case truncates and rewrites the same temp file, so no content leaks from one
            // case to the next.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        MXMLItem item;
        if (!c.message) {
            item.LoadWholeFile(file);
            EXPECT_EQ(item.name, "r") << c.label;
            EXPECT_EQ(item.GetSubItemCount(), c.subItems) << c.label;
            continue;
        }
        EXPECT_EQ(Text(Thrown([&] { item.LoadWholeFile(file); }).GetMessage()), c.message) << c.label;
        MXMLItem lenient;
        // A document cut short is refused by LoadWholeFile, but LoadFromFile still accepts it and
        // yields the root read so far.
        if (c.message == cutShort) {
            lenient.LoadFromFile(file);
            EXPECT_EQ(lenient.name, "r") << c.label;
        }
        // Content after the root is damage to every reader.
        if (c.message == goesOn) {
            EXPECT_EQ(Text(Thrown([&] { lenient.LoadFromFile(file); }).GetMessage()), goesOn) << c.label;
        }
    }
    std::remove(path.c_str());
}

TEST(MXMLParserTest, DecodeEntities)
{
    struct Case {
        const char16_t* text;
        const char16_t* decoded;
    };
    // The rows cover the table's edge cases. Only &#10; among numeric references decodes, so
    // &#105; stays. A reference without its semicolon stays literal. Names match regardless of
    // case and accent, so &Amp; and &ámp; both give "&". Each "&" starts a fresh attempt, so
    // "&am&amp;p;" keeps "&am" and decodes the rest.
    const Case cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"&amp;&lt;&gt;&apos;&quot;&#10;", u"&<>'\"\n"},
        {u"&amp;amp;", u"&amp;"},
        {u"&LT;x&", u"<x&"},
        {u"&#105;", u"&#105;"},
        {u"&amp", u"&amp"},
        {u"&&lt;", u"&<"},
        // Other letter cases and accents decode as the table's own spelling does.
        {u"&Quot;a&QUOT;", u"\"a\""},
        {u"&\u00E1mp;", u"&"},
        {u"&aPoS;&apos", u"'&apos"},
        {u"x&gt;&Gt;&gT;", u"x>>>"},
        {u"&#10;&#10", u"\n&#10"},
        {u"&lt", u"&lt"},
        {u"&l;&g;", u"&l;&g;"},
        {u"&am&amp;p;", u"&am&p;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeXMLEntities(MString(c.text)), MString(c.decoded)) << Text(MString(c.text));
}

// Decoding in place leaves every other holder of the text's block alone and,
// when the block is the text's own, needs no other.
TEST(MXMLParserTest, DecodeEntitiesInPlace)
{
    const MString original(u"a&amp;b&LT;c&#10");
    // The copy starts out sharing original's text. Decoding the copy must leave original's
    // spelling untouched.
    MString shared = original;
    DecodeXMLEntitiesInPlace(shared);
    EXPECT_EQ(shared, MString(u"a&b<c&#10"));
    EXPECT_EQ(original, MString(u"a&amp;b&LT;c&#10"));

    MString own(u"&quot;x&quot;&amp;amp;");
    // The block's address is saved before decoding so the check below can prove the text was
    // decoded inside its own block.
    const char16_t* block = own.GetUnits();
    DecodeXMLEntitiesInPlace(own);
    EXPECT_EQ(own, MString(u"\"x\"&amp;"));
    EXPECT_EQ(own.GetUnits(), block);

    // This text is built from 8-bit characters and still decodes in place.
    MString borrowed("1 &gt; 0");
    DecodeXMLEntitiesInPlace(borrowed);
    EXPECT_EQ(borrowed, MString(u"1 > 0"));
}

// The tokenizer over one given text, as the GUI's markup uses it.
class RecordingParser : public MMLParser {
public:
    // Each element is recorded as its name, prefixed with "/" when closing, followed by its
    // attributes. Returning true stops the parse once the event count equals stopAt. The default 0
    // can never match after a push, so the parse never stops.
    bool OnElement(const MString& name, MAttributeList& attributes, bool closing) override
    {
        std::string event = (closing ? "/" : "") + Text(name);
        for (const MAttribute* attribute : attributes)
            event += " " + Text(attribute->name) + "=" + Text(attribute->value);
        events.push_back(event);
        return stopAt == events.size();
    }
    // Texts are recorded in quotes and never stop the parse.
    bool OnText(const MString& text) override
    {
        events.push_back("'" + Text(text) + "'");
        return false;
    }
    std::vector<std::string> events;
    size_t stopAt = 0;
};

TEST(MMLParserTest, OneTextWithoutLines)
{
    RecordingParser parser;
    MMLSource source(MString("Some <b>bold\ntext</b><br/> <font size=\"3\">x</FONT>"));
    // Parse returned true for this input, which has markup. A self-closing tag gives an opening
    // and a closing event, the line break inside a text becomes a blank, and a closing name keeps
    // its own case.
    EXPECT_TRUE(parser.Parse(source));
    EXPECT_EQ(parser.events, (std::vector<std::string>{"'Some '", "b", "'bold text'", "/b", "br", "/br", "' '",
                                                       "font size=3", "'x'", "/FONT"}));

    RecordingParser plain;
    MMLSource text(MString("just text"));
    // Input without any markup makes Parse return false after reporting the single text.
    EXPECT_FALSE(plain.Parse(text));
    EXPECT_EQ(plain.events, (std::vector<std::string>{"'just text'"}));

    RecordingParser stopping;
    stopping.stopAt = 2;
    MMLSource stopped(MString("<a><b><c>"));
    // The parse stops once the second element has been reported, so c never appears, and Parse
    // returns true.
    EXPECT_TRUE(stopping.Parse(stopped));
    EXPECT_EQ(stopping.events, (std::vector<std::string>{"a", "b"}));
}

// Text runs are scanned four units at a time: units on either side of the
// blanks' limit (32) and of the delimiter, in every place of a word, against
// the rule itself (each run of blanks becomes one blank, up to the delimiter;
// the input's end drops a last run).
TEST(MMLParserTest, CollapsedTextAgreesWithTheRule)
{
    // Units 0x0001, tab, space and 0x0020 are all blanks under the ≤ 32 rule, while 0x0021 sits
    // just above it. 0x003B and 0x003D flank the '<' delimiter.
    const char16_t alphabet[] = {u'a', u' ', u'\t', 0x0001, 0x0020, 0x0021, 0x003B, 0x003C, 0x003D, 0x0120, 0x8000, 0xFFFF};
    // A fixed seed makes every round repeat exactly, so a failing round number can be replayed.
    std::mt19937 generator(3);
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    for (int round = 0; round < 2000; ++round) {
        // Lengths cycle through 1 to 19, so runs of blanks start and end at every offset within
        // the four-unit groups.
        std::u16string units(static_cast<size_t>(1 + round % 19), u'a');
        for (char16_t& unit : units)
            unit = alphabet[pick(generator)];
        std::u16string expected;
        bool blank = false;
        bool delimited = false;
        for (char16_t unit : units) {
            if (unit == u'<') {
                delimited = true;
                break;
            }
            if (unit <= 32) {
                blank = true;
                continue;
            }
            if (blank)
                expected += u' ';
            blank = false;
            expected += unit;
        }
        // Unlike Collapse in the expat test, a leading run of blanks is kept as one blank here. A
        // trailing run survives only when '<' follows it: " a  <" gives " a ", but " a  " gives "
        // a".
        if (blank && delimited) // blanks at the end of the input are dropped
            expected += u' ';
        MMLSource source(MString(units.data(), static_cast<int32_t>(units.size())));
        // ReadText reads up to the delimiter without consuming it. Its result is copied out unit
        // by unit so it can be compared as a u16string.
        const MString text = source.ReadText(u'<');
        std::u16string read;
        for (int32_t i = 0; i < text.GetLength(); ++i)
            read += text.GetChar(i);
        ASSERT_EQ(read, expected) << "round " << round;
    }
}

// Names and values met again share one text; changing one item's copy
// leaves the others alone, and texts that fall on one slot stay apart.
TEST(MXMLParserTest, RepeatedNamesAndValuesStayIndependent)
{
    std::string document = "<root>";
    // Element names repeat every 97 items, attribute names every 89, values every 83, and the
    // 40-letter k values every 26, so many items end up holding texts that are equal.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "n" + std::to_string(i % 97);
        document += "<" + name + " a" + std::to_string(i % 89) + "=\"v" + std::to_string(i % 83) + "\" k=\"" +
                    std::string(40, char('a' + i % 26)) + "\"/>";
    }
    document += "</root>";
    MXMLItem root;
    ASSERT_TRUE(LoadText(root, document));
    ASSERT_EQ(root.GetSubItemCount(), 300);
    // Only item 0 is changed. The loop then proves that every other item still holds its own name
    // and values.
    root.GetSubItem(0)->name += "x";
    root.GetSubItem(0)->SetAttribute("a0", "changed");
    for (int i = 0; i < 300; ++i) {
        const MXMLItem& item = *root.GetSubItem(i);
        EXPECT_EQ(Text(item.name), "n" + std::to_string(i % 97) + (i == 0 ? "x" : ""));
        const std::string attribute = "a" + std::to_string(i % 89);
        EXPECT_EQ(Text(item.GetAttribute(MString(attribute.c_str()), "")), i == 0 ? "changed" : "v" + std::to_string(i % 83));
        EXPECT_EQ(Text(item.GetAttribute("k", "")), std::string(40, char('a' + i % 26)));
    }
}

} // namespace
