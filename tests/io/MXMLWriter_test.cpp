/*
 * Checks the text that MXMLItem writes: the exact compact and indented output, escaping in
 * attributes and text, wrapping of long texts, the indent cap for deep nesting, failures on
 * unnamed items and unknown encodings, and saving that leaves an existing file alone when the
 * write fails. The helpers WriteText, LoadText, Text, Thrown and Contents turn trees into strings
 * and back, so many tests write a tree, reload it and compare. Well-formedness is judged by
 * running xmllint on a temporary file, so that tool must be on the path.
 */
#include "io/MXMLItem.h"

#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Declaration that starts each document written in UTF-8; each expected text below is appended to
// it.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Converts the path byte by byte with From8Bit, so paths must be 8-bit text such as what TempDir
// returns.
MString Path(const std::string& path)
{
    return MString::From8Bit(path.data(), int32_t(path.size()));
}

// Reads the whole file as raw bytes; a file that cannot be opened streams nothing and gives an
// empty string.
std::string XMLWriterReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// xmllint's verdict on a document ("" when it is well-formed).
std::string XmllintErrors(const std::string& document)
{
    // A file of its own: the tests of this file run in parallel processes.
    std::string path = testing::TempDir() + "kestrune_writer_lint_XXXXXX";
    // mkstemp fills in the trailing X's in place and creates the file, so path now names a file
    // that no other test process uses.
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0)
        return "no temporary file";
    // Only the unique name is needed; ofstream below reopens the file and truncates it.
    close(descriptor);
    // xmllint's stderr goes to a sibling file named after the unique path, so that name is unique
    // too.
    const std::string errors = path + ".errors";
    {
        std::ofstream file(path, std::ios::binary);
        file << document;
    }
    // The paths are wrapped in single quotes for the shell, so a path that contains a quote would
    // break the command; --noout keeps the document itself out of the output.
    const std::string command = "xmllint --noout '" + path + "' 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    // Any nonzero status counts as failure, including a shell that cannot find xmllint; the raw
    // system() status comes first, then the diagnostics.
    std::string result = status == 0 ? "" : "status " + std::to_string(status) + ": " + XMLWriterReadFile(errors);
    // Both files are removed whatever the verdict, so repeated runs leave nothing behind.
    std::remove(path.c_str());
    std::remove(errors.c_str());
    return result;
}

// In compact form only the root's children get a line break after them; the indented form adds a
// break after the start tag and one tab per level.
TEST(MXMLWriterTest, WorkedExample)
{
    MXMLItem root;
    root.name = "settings";
    root.SetAttribute("Version", 8);
    root.AddSubItem("Item");
    EXPECT_EQ(WriteText(root, true), kHeader + "<settings Version=\"8\"><Item/>\n</settings>\n");
    EXPECT_EQ(WriteText(root, false), kHeader + "<settings Version=\"8\">\n\t<Item/>\n</settings>\n");
}

// With no attributes, text or children, both forms give the same self-closing tag.
TEST(MXMLWriterTest, EmptyElementInBothForms)
{
    MXMLItem root;
    root.name = "Name";
    EXPECT_EQ(WriteText(root, true), kHeader + "<Name/>\n");
    EXPECT_EQ(WriteText(root, false), kHeader + "<Name/>\n");
}

// In attribute values a newline becomes &#10; while a tab stays as it is; in text, quotes are
// escaped but a carriage return is kept.
TEST(MXMLWriterTest, Escaping)
{
    MXMLItem root;
    root.name = "a";
    root.SetAttribute("v", "say \"hi\" & bye\n\tx");
    root.SetAttribute("w", "<'>");
    root.text = "1 < 2 & \"q\"\r";
    EXPECT_EQ(WriteText(root, true), kHeader +
                                         "<a v=\"say &quot;hi&quot; &amp; bye&#10;\tx\" w=\"&lt;&apos;&gt;\">"
                                         "1 &lt; 2 &amp; &quot;q&quot;\r</a>\n");

    struct Case {
        const char* text;
        const char* escaped;
    };
    // Escaping is not idempotent: an existing entity such as &lt; is escaped again, to &amp;lt;.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"&lt;", "&amp;lt;"},
        {"<>&'\"\n", "&lt;&gt;&amp;&apos;&quot;&#10;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(EscapeXMLText(c.text)), c.escaped);
    // A Latin-1 letter stays as it is, and the < that follows it is still escaped.
    EXPECT_EQ(EscapeXMLText(MString(u"\u00E9<")), MString(u"\u00E9&lt;"));
    // Tab, carriage return, Latin-1 and everything from 256 up pass as they are.
    const MString passing(u"\t\r\u00E9\u0100\u20AC\uFFFD");
    EXPECT_EQ(EscapeXMLText(passing), passing);
    // Characters above 255 on both sides of & do not disturb its replacement by &amp;.
    EXPECT_EQ(EscapeXMLText(MString(u"\u0126&\u0127")), MString(u"\u0126&amp;\u0127"));
    // Each write escapes afresh: the same tree gives the same text twice.
    EXPECT_EQ(WriteText(root, true), WriteText(root, true));
}

// Concatenates count copies; a count of 0 or less gives an empty string.
std::string Repeat(const std::string& piece, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// The cases show the wrapping rule for indented text: a line breaks at the first blank at or after
// position 60, and that blank is dropped; a text with no such blank stays on one line, however
// long.
TEST(MXMLWriterTest, IndentedTextLines)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Exactly 60 characters, so no break is needed.
    const std::string sixty = Repeat("abcd ", 11) + "abcde";  // 60 characters with blanks
    const std::string groups = Repeat("abcdefghi ", 13);        // 130 characters
    const std::string solid = Repeat("x", 200);
    // For groups the blanks sit at 9, 19, …, 69; the first one at or after 60 is 69, so the lines
    // are characters 0–68 and 70–129. For 61 y's plus " z" the break falls on the blank at 61.
    const Case cases[] = {
        {sixty, {sixty}},
        {groups, {groups.substr(0, 69), groups.substr(70)}},
        {solid, {solid}},
        {Repeat("y", 61) + " z", {Repeat("y", 61), "z"}},
        {"a&b", {"a&amp;b"}},
    };
    for (const Case& c : cases) {
        MXMLItem root;
        root.name = "t";
        root.text = MString::From8Bit(c.text.data(), int32_t(c.text.size()));
        std::string expected = kHeader + "<t>\n";
        for (const std::string& line : c.lines)
            expected += "\t" + line + "\n";
        expected += "</t>\n";
        EXPECT_EQ(WriteText(root, false), expected) << c.text;
    }
    // The second line is 60 characters because it keeps the trailing blank of the last group.
    EXPECT_EQ(cases[1].lines[0].size(), 69u);
    EXPECT_EQ(cases[1].lines[1].size(), 60u);
}

// 41 nested elements: tag indentation grows one tab per level up to 32 tabs and then stays there,
// and the innermost text sits one tab deeper, at 33.
TEST(MXMLWriterTest, IndentStopsAtDepth32)
{
    MXMLItem root;
    root.name = "d";
    MXMLItem* item = &root;
    for (int depth = 1; depth <= 40; ++depth)
        item = item->AddSubItem("d");
    item->text = "deep";
    const std::string document = WriteText(root, false);
    EXPECT_NE(document.find("\n" + Repeat("\t", 32) + "<d>\n" + Repeat("\t", 33) + "deep\n" + Repeat("\t", 32) +
                            "</d>\n"),
              std::string::npos);
    EXPECT_EQ(document.find(Repeat("\t", 34)), std::string::npos);
    // Even with capped indentation the document must stay well-formed.
    EXPECT_EQ(XmllintErrors(document), "");
}

// Below the root's children, compact form writes everything inline with no line breaks.
TEST(MXMLWriterTest, CompactBreaksLinesOnlyAtTheTop)
{
    MXMLItem root;
    root.name = "r";
    MXMLItem* child = root.AddSubItem("c");
    child->AddSubItem("g1");
    child->AddSubItem("g2")->text = "t";
    root.AddSubItem("e");
    EXPECT_EQ(WriteText(root, true), kHeader + "<r><c><g1/><g2>t</g2></c>\n<e/>\n</r>\n");
}

// An unnamed item anywhere in the tree makes Write throw with code 0.
TEST(MXMLWriterTest, Failures)
{
    MXMLItem root;
    root.name = "r";
    root.AddSubItem("ok");
    root.AddSubItem("");
    MMemoryStream stream;
    const MException unnamed = Thrown([&] { root.Write(stream, true, "utf-8"); });
    EXPECT_EQ(Text(unnamed.GetMessage()), "XML entity cannot have empty name.");
    EXPECT_EQ(unnamed.GetCode(), 0);

    MMemoryStream untouched;
    const MException encoding = Thrown([&] { root.Write(untouched, true, "klingon"); });
    EXPECT_EQ(Text(encoding.GetMessage()), "No codec found for encoding klingon.");
    // The encoding is checked before any byte is written, so the stream stays empty.
    EXPECT_EQ(untouched.GetSize(), 0);
}

// Every encoding in both forms must pass xmllint; the 8-bit encodings are also read back and
// compared.
TEST(MXMLWriterTest, EncodingsAndWellFormedness)
{
    MXMLItem root;
    root.name = "settings";
    root.SetAttribute("Name", MString(u"Caf\u00E9 \u20AC \"5\" <&>"));
    root.SetAttribute("Gain", 0.1);
    root.SetAttribute("Level", 0.5f);
    MXMLItem* preset = root.AddSubItem("Preset");
    preset->text = MString(u"line one\nline two\ttabbed & more text that runs past sixty characters to wrap ok");
    preset->AddSubItem("Empty");
    for (const char* encoding : {"utf-8", "windows-1252", "ISO-8859-1", "utf-16"}) {
        for (bool compact : {true, false}) {
            const std::string document = WriteText(root, compact, encoding);
            EXPECT_EQ(XmllintErrors(document), "") << encoding << (compact ? " compact" : " indented");
            // The reader starts in UTF-8 and switches codecs only after the
            // declaration, so it reads the 8-bit encodings only.
            if (std::string(encoding) == "utf-16")
                continue;
            MXMLItem loaded;
            ASSERT_TRUE(LoadText(loaded, document)) << encoding;
            // Looking up "name" finds the attribute written as "Name", so attribute lookup ignores
            // case.
            EXPECT_EQ(loaded.GetAttribute("name", ""), root.GetAttribute("Name", "")) << encoding;
            // A float attribute is written with six decimals.
            EXPECT_EQ(loaded.GetAttribute("Level", ""), "0.500000");
            // After reading back, the tab in the text has become a blank while the newline
            // survives.
            EXPECT_EQ(loaded.GetSubItem(0)->text,
                      MString(u"line one\nline two tabbed & more text that runs past sixty characters to wrap ok"))
                << encoding;
        }
    }
    const std::string utf16 = WriteText(root, true, "utf-16");
    // UTF-16 output starts with the two bytes given here, then '<' followed by a zero byte, so
    // each character takes two bytes with the low byte first.
    EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFE<\0", 4));
}

// A tree written and read back keeps names, attributes and texts (texts
// without blanks at their ends or runs of blanks inside).
TEST(MXMLWriterTest, RoundTrip)
{
    MXMLItem root;
    root.name = "presets";
    // 30 items mix escaped characters, fractional and large integer attributes, long texts that
    // wrap, and nested subitems.
    for (int i = 0; i < 30; ++i) {
        MXMLItem* preset = root.AddSubItem(i % 3 ? "Preset" : "Folder");
        preset->SetAttribute("Name", MString::FromInteger(i) + MString(u" \u00E9\"&<>'"));
        preset->SetAttribute("Value", i * 0.25);
        // From i = 3 on, the product exceeds the int32 range, so the long long overload must keep
        // the full value.
        preset->SetAttribute("Id", static_cast<long long>(i) * 1000000007LL);
        if (i % 4 == 0)
            preset->text = MString(u"text & <more> \u4E2D\u6587 ") + MString::FromInteger(i) +
                           " with enough words to reach the sixty character break in the indented form";
        if (i % 5 == 0)
            preset->AddSubItem("Sub")->AddSubItem("Leaf")->SetAttribute("x", "y");
    }
    for (bool compact : {true, false}) {
        const std::string document = WriteText(root, compact);
        MXMLItem loaded;
        ASSERT_TRUE(LoadText(loaded, document));
        // Rewriting the reloaded tree must reproduce the document byte for byte, in both forms.
        EXPECT_EQ(WriteText(loaded, compact), document);
    }
}

// A good save writes the file; a failing save must leave it as it was; a save into a missing
// folder throws code 257 with a message naming the path.
TEST(MXMLWriterTest, SaveToFileReplacesOnlyOnSuccess)
{
    const std::string path = testing::TempDir() + "kestrune_writer_test.xml";
    MXMLItem root;
    root.name = "config";
    root.SetAttribute("a", 1);
    root.SaveToFile(Path(path), false, "utf-8");
    EXPECT_EQ(XMLWriterReadFile(path), kHeader + "<config a=\"1\"/>\n");

    MXMLItem broken;
    broken.name = "config";
    broken.AddSubItem("");
    // The unnamed child makes this save throw, so the file must still hold the earlier content.
    EXPECT_THROW(broken.SaveToFile(Path(path), false, "utf-8"), MException);
    EXPECT_EQ(XMLWriterReadFile(path), kHeader + "<config a=\"1\"/>\n");

    MXMLItem loaded;
    loaded.LoadFromFile(Path(path));
    EXPECT_EQ(loaded.GetAttribute("a", ""), "1");
    std::remove(path.c_str());

    const std::string missingFolder = testing::TempDir() + "kestrune-no-such-folder/x.xml";
    // The folder does not exist, so creating the file fails.
    const MException failure = Thrown([&] { root.SaveToFile(Path(missingFolder), true, "utf-8"); });
    EXPECT_EQ(Text(failure.GetMessage()), "File \"" + missingFolder +
                                              "\" could not be created. Make sure there is no write-protected file "
                                              "already existing.");
    EXPECT_EQ(failure.GetCode(), 257);
}

// The compressed file must hold exactly what SaveCompressed writes to a memory stream, and a
// failing save must leave that file as it was.
TEST(MXMLWriterTest, SaveCompressedToFileReplacesOnlyOnSuccess)
{
    const std::string path = testing::TempDir() + "kestrune_writer_compressed_test.bin";
    MXMLItem root;
    root.name = "settings";
    root.SetAttribute("Version", 8);
    root.SaveCompressedToFile(Path(path), "utf-8");
    MMemoryStream expected;
    root.SaveCompressed(expected, "utf-8");
    const std::string saved = XMLWriterReadFile(path);
    EXPECT_EQ(saved, Contents(expected));

    MXMLItem broken;
    broken.name = "settings";
    broken.AddSubItem("");
    EXPECT_THROW(broken.SaveCompressedToFile(Path(path), "utf-8"), MException);
    EXPECT_EQ(XMLWriterReadFile(path), saved);
    std::remove(path.c_str());
}

} // namespace
