/*
 * Checks the STML markup parser by turning each parsed tree into indented text with DumpSTML and
 * comparing that text with an expected dump built from small helpers. A table of short markups
 * covers runs, style stacks, alignment, tag sets, rows and cells, list items, images, rectangles,
 * lines and indicators. Further tests cover single-line trees, the limits on replay and nesting,
 * errors thrown mid-parse, markup appended to a tree, deep copies, the image table and whole
 * documents kept as stored dumps. Each level of a dump is indented two spaces, so a helper's depth
 * argument sets where a line sits: root children at depth 1, rows' cells at 2, and a cell's
 * paragraphs and runs at 3 and 4.
 */
#include "gui/MSTML.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "tests/gui/STMLTestSupport.h"
#include "tests/support/GoldenText.h"

namespace {

using stml_test::Parse;
using stml_test::Text;

// Parses the markup into a new tree through the shared support and returns the tree's dump as a
// std::string, so each case can be compared whole with EXPECT_EQ.
std::string Dump(const std::string& markup)
{
    return Text(DumpSTML(*Parse(markup)));
}

// The dump of a run line: font, colour, alpha and text.
std::string RunLine(int font, int color, int alpha, const std::string& text, int depth = 2)
{
    // Indentation is two spaces per depth, and the default depth 2 gives the four spaces of a run
    // under a root paragraph; for example RunLine(1, -1, 255, " b") yields four spaces, then run
    // font=1 color=-1 alpha=255 " b", then a newline.
    return std::string(size_t(2 * depth), ' ') + "run font=" + std::to_string(font) + " color=" +
           std::to_string(color) + " alpha=" + std::to_string(alpha) + " \"" + text + "\"\n";
}

std::string Paragraph(int format = 3, int depth = 1)
{
    // Format 3 is what every root paragraph in the table carries when no alignment tag or
    // singleline flag applies; depth 3 places a paragraph inside a cell, below its row at depth 1
    // and its cell at depth 2.
    return std::string(size_t(2 * depth), ' ') + "paragraph format=" + std::to_string(format) + "\n";
}

// Cell attributes that follow the width, with a leading blank because callers append them straight
// after the width text; list-item image cells differ and are spelled out in full.
const char* const kCellDefaults = " padding=2 border=0 borderalpha=255 valign=0";
// Row line without indentation, so callers put the two spaces in front of it themselves; the
// labelspace case shows each of these fields changed.
const char* const kRowDefaults = "row padding=0 border=0 borderalpha=255 cellspaces=0 height=0px";
// Image attributes that follow the id, again with a leading blank.
const char* const kImageDefaults = " width=0px height=0px align=0 valign=1";

TEST(STMLParsing, TreesOfTheLanguage)
{
    // Each case pairs a markup with its entire expected dump, so any extra or missing node fails
    // the case.
    struct Case {
        const char* markup;
        std::string dump;
    };
    // Some of the numbers traced here: attribute values are read as hexadecimal, so borderalpha 80
    // gives 128, 7f gives 127 and fillalpha 40 gives 64; an alpha of 300 comes out as 44, that is
    // 300 minus 256; and a right paragraph with singleline set has format 18, the 2 of plain right
    // plus the 16 that singleline adds.
    const Case cases[] = {
        {"abc", "container\n" + Paragraph() + RunLine(-1, -1, 255, "abc")},
        // Leading blanks of a paragraph go; a blank after a tag stays.
        {"  x", "container\n" + Paragraph() + RunLine(-1, -1, 255, "x")},
        {"a<b> b</b>", "container\n" + Paragraph() + RunLine(-1, -1, 255, "a") + RunLine(1, -1, 255, " b") +
                           RunLine(-1, -1, 255, "")},
        // An alignment stays for later paragraphs; closing ends the paragraph.
        {"<center>a</center>b", "container\n" + Paragraph(1) + RunLine(-1, -1, 255, "a") + Paragraph(1) +
                                    RunLine(-1, -1, 255, "b")},
        // Closing pops the top of the stack whatever its tag.
        {"<b><i>x</b>y", "container\n" + Paragraph() + RunLine(2, -1, 255, "x") + RunLine(1, -1, 255, "y")},
        {"<alpha value=\"128\">h</alpha><alpha>f</alpha>",
         "container\n" + Paragraph() + RunLine(-1, -1, 128, "h") + RunLine(-1, -1, 255, "f") + RunLine(-1, -1, 255, "")},
        {"<alpha value=\"300\">q", "container\n" + Paragraph() + RunLine(-1, -1, 44, "q")},
        {"<cred>r<cgreen>g</cgreen></cred><cblue><cd>t",
         "container\n" + Paragraph() + RunLine(-1, 2, 255, "r") + RunLine(-1, 3, 255, "g") + RunLine(-1, 0, 255, "t")},
        {"<ci>h</ci>n", "container\n" + Paragraph() + "    run font=-1 color=-1 alpha=255 highlight \"h\"\n" +
                            RunLine(-1, -1, 255, "n")},
        // Unbalanced closings pop nothing below the first entries.
        {"</b></cred></alpha></ci></td></tr>x", "container\n" + Paragraph() + RunLine(-1, -1, 255, "x")},
        {"<s>s</s><l1>1</l1><l4>4</l4><normal>n",
         "container\n" + Paragraph() + RunLine(3, -1, 255, "s") + RunLine(4, -1, 255, "1") + RunLine(7, -1, 255, "4") +
             RunLine(0, -1, 255, "n")},
        {"<tagset name=\"hl\"><b><cred></tagset><hl>x</hl>y",
         "container\n" + Paragraph() + RunLine(1, 2, 255, "x") + RunLine(-1, -1, 255, "y")},
        {"<tr><td width=\"30%\">a</td><td>b</td></tr>",
         std::string("container\n  ") + kRowDefaults + "\n    cell width=30%" + kCellDefaults + "\n" +
             Paragraph(3, 3) + RunLine(-1, -1, 255, "a", 4) + "    cell width=0%" + kCellDefaults + "\n" +
             Paragraph(3, 3) + RunLine(-1, -1, 255, "b", 4)},
        // Text between a row and its first cell is dropped.
        {"<tr>lost<td>kept</td>lost</tr>after",
         std::string("container\n  ") + kRowDefaults + "\n    cell width=0%" + kCellDefaults + "\n" +
             Paragraph(3, 3) + RunLine(-1, -1, 255, "kept", 4) + Paragraph() + RunLine(-1, -1, 255, "after")},
        {"<tr height=\"labelspace\" padding=\"3\" cellspaces=\"4\" border=\"1\" borderalpha=\"80\">"
         "<td width=\"12\" valign=\"bottom\" padding=\"0\" autosize=\"1\" border=\"2\" borderalpha=\"7f\" "
         "invert=\"1\" fillalpha=\"40\" fill=\"102030\"></td></tr>",
         "container\n  row padding=3 border=1 borderalpha=128 cellspaces=4 height=metric:7\n"
         "    cell width=12px padding=0 border=2 borderalpha=127 valign=2 autosize invert fillalpha=64 "
         "fill=102030FF\n"},
        {"a<img icon=\"ok\"/>b<img/>",
         "container\n" + Paragraph() + RunLine(-1, -1, 255, "a") + RunLine(-1, -1, 255, " ") + "      image kind=1 id=49" +
             kImageDefaults + "\n" + RunLine(-1, -1, 255, "b") + RunLine(-1, -1, 255, " ") + "      image kind=0 id=0" +
             kImageDefaults + "\n" + RunLine(-1, -1, 255, "")},
        {"<img id=\"ABCDE\" width=\"50%\" height=\"deflayoutspace\" align=\"right\" valign=\"TOP\"/>"
         "<img number=\"-7\"/><img bitmap=\"question\"/>",
         "container\n" + Paragraph() + RunLine(-1, -1, 255, " ") +
             "      image kind=0 id=1145258561 width=50% height=metric:4 align=2 valign=0\n" +
             RunLine(-1, -1, 255, " ") + "      image kind=0 id=-7" + kImageDefaults + "\n" + RunLine(-1, -1, 255, " ") +
             "      image kind=2 id=3" + kImageDefaults + "\n" + RunLine(-1, -1, 255, "")},
        {"<li>one</li><li size=\"1\">two</li><li size=\"7\"></li>",
         std::string("container\n  ") + kRowDefaults + "\n    cell width=0% padding=2 border=0 borderalpha=255 "
         "valign=1 autosize\n      image kind=1 id=97" + kImageDefaults + "\n    cell width=0%" + kCellDefaults +
             "\n" + Paragraph(3, 3) + RunLine(-1, -1, 255, "one", 4) + "  " + kRowDefaults +
             "\n    cell width=0% padding=2 border=0 borderalpha=255 valign=1 autosize\n      image kind=1 id=96" +
             kImageDefaults + "\n    cell width=0%" + kCellDefaults + "\n" + Paragraph(3, 3) +
             RunLine(-1, -1, 255, "two", 4) + "  " + kRowDefaults +
             "\n    cell width=0% padding=2 border=0 borderalpha=255 valign=1 autosize\n      image kind=1 id=98" +
             kImageDefaults + "\n    cell width=0%" + kCellDefaults + "\n"},
        {"a<header1>T</header1>b",
         "container\n" + Paragraph() + RunLine(-1, -1, 255, "a") + Paragraph() + RunLine(-1, -1, 255, "") + Paragraph() +
             RunLine(4, -1, 255, "T") + RunLine(-1, -1, 255, "") + Paragraph() + RunLine(-1, -1, 255, "") + Paragraph() +
             RunLine(-1, -1, 255, "b")},
        // Text after a rectangle joins the paragraph before it; after a
        // line it starts a new one.
        {"a<rectangle color=\"00FF0080\" bordercolor=\"123456\" width=\"5\" height=\"6\"/>b",
         "container\n" + Paragraph() + RunLine(-1, -1, 255, "ab") +
             "  rectangle color=00FF0080 bordercolor=123456FF width=5px height=6px align=0 valign=1\n"},
        {"a<hline size=\"2\" color=\"red\" alpha=\"300\" hspace=\"3\" vspace=\"4\"/>b",
         "container\n" + Paragraph() + RunLine(-1, -1, 255, "a") +
             "  line size=2 color=2 alpha=44 hspace=3 vspace=4 width=100% height=0px align=0 valign=1\n" +
             Paragraph() + RunLine(-1, -1, 255, "b")},
        {"<indicator value=\"0.25\" min=\"-1\" max=\"2.5\" middle=\"0.5\" color=\"0000FF\" bordercolor=\"11223344\"/>",
         "container\n  indicator value=0.25 min=-1 max=2.5 middle=0.5 color=0000FFFF bordercolor=11223344 "
         "width=0px height=0px align=0 valign=1\n"},
        {"<right singleline=\"1\" fillalpha=\"ff\">r</right><p singleline=\"0\" invert=\"1\">p",
         "container\n  paragraph format=18 fillalpha=255\n" + RunLine(-1, -1, 255, "r") +
             "  paragraph format=2 invert\n" + RunLine(-1, -1, 255, "p")},
        {"<unknown a=\"1\">u</unknown>", "container\n" + Paragraph() + RunLine(-1, -1, 255, "u")},
    };
    // Streaming the markup into the failure message names the case that broke, since all cases
    // share one test.
    for (const Case& c : cases)
        EXPECT_EQ(Dump(c.markup), c.dump) << c.markup;
}

TEST(STMLParsing, SingleLineTreesMakeSingleLineParagraphs)
{
    MSTML tree;
    tree.SetSingleLine(true);
    tree.SetMarkup("<left>a</left><p singleline=\"0\">b");
    EXPECT_EQ(Text(DumpSTML(tree)), "container\n" + Paragraph(16) + RunLine(-1, -1, 255, "a") + Paragraph(0) +
                                        RunLine(-1, -1, 255, "b"));
}

// A set that uses itself, or two that use each other twice over, end.
TEST(STMLParsing, TagSetReplayEnds)
{
    const std::string selfUse = Dump("<tagset name=\"x\"><b><x></tagset><x>t</x>u");
    // The set that uses itself must still make t bold and leave u plain, which shows the inner x
    // is not replayed without end.
    EXPECT_NE(selfUse.find(RunLine(1, -1, 255, "t")), std::string::npos) << selfUse;
    EXPECT_NE(selfUse.find(RunLine(-1, -1, 255, "u")), std::string::npos) << selfUse;
    // Here a replays c twice and c replays a twice, a chain that only the replay guard ends; the
    // test asks only that the text still arrives.
    const std::string mutual =
        Dump("<tagset name=\"a\"><c><c></tagset><tagset name=\"c\"><a><a><i></tagset><a>z</a>");
    EXPECT_NE(mutual.find("\"z\""), std::string::npos) << mutual;
    // Sets that fan out stop at the parse's budget of replayed events.
    const auto fanOut = Parse("<tagset name=\"a\"><c><c></tagset><tagset name=\"c\"><a><a><p></p></tagset><a>");
    // Each level of replay doubles the empty paragraphs made from p, so more than 1000 items shows
    // replay ran far, and at most 10000 shows it was stopped.
    EXPECT_GT(fanOut->items.GetCount(), 1000);
    EXPECT_LE(fanOut->items.GetCount(), 10000);
}

TEST(STMLParsing, RowNestingStopsAtItsLimit)
{
    std::string markup;
    // Three times the limit of nested rows, so that two thirds of the openings, and later their
    // closings, fall beyond it.
    for (int i = 0; i < 3 * MSTML::kMaxRowDepth; ++i)
        markup += "<tr><td>";
    markup += "deep";
    for (int i = 0; i < 3 * MSTML::kMaxRowDepth; ++i)
        markup += "</td></tr>";
    markup += "after";
    const std::string dump = Dump(markup);
    size_t rows = 0;
    // Counts each occurrence of "row " in the dump, one per row made; searching again from at + 1
    // keeps the same match from being found twice.
    for (size_t at = dump.find("row "); at != std::string::npos; at = dump.find("row ", at + 1))
        ++rows;
    // Exactly kMaxRowDepth rows exist though three times as many were opened, and the text inside
    // the deepest one still appears.
    EXPECT_EQ(rows, size_t(MSTML::kMaxRowDepth));
    EXPECT_NE(dump.find("\"deep\""), std::string::npos);
    // The closings of the rows that were not made close nothing real: the
    // text after the last one lands in the root.
    EXPECT_NE(dump.find("\n  paragraph format=3\n    run font=-1 color=-1 alpha=255 \"after\""), std::string::npos)
        << dump;
}

TEST(STMLParsing, MalformedMarkupThrowsAndKeepsWhatWasRead)
{
    MSTML tree;
    // The malformed tag at the very end throws MException after the text before it has already
    // been added to the tree.
    EXPECT_THROW(tree.SetMarkup("first<p>second</p><b =>"), MException);
    const std::string dump = Text(DumpSTML(tree));
    EXPECT_NE(dump.find("\"first\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"second\""), std::string::npos) << dump;
}

TEST(STMLParsing, MarkupIsAppendedAndTagSetsAreForgotten)
{
    MSTML tree;
    tree.SetMarkup("<tagset name=\"t\"><b></tagset><t>a");
    // The second call adds after the first content instead of replacing it, and the set named t
    // from the first call no longer applies, so b is plain and in a new paragraph.
    tree.SetMarkup("<t>b");
    EXPECT_EQ(Text(DumpSTML(tree)), "container\n" + Paragraph() + RunLine(1, -1, 255, "a") + Paragraph() +
                                        RunLine(-1, -1, 255, "b"));
}

TEST(STMLTree, CopiesAreDeep)
{
    // A 4 by 2 bitmap whose address the copy must share: FindImage on the copy returns the same
    // pointer, so the image table copies its entries and not the bitmaps.
    MBitmap picture({4, 2});
    MSTML tree;
    tree.SetSingleLine(true);
    ASSERT_TRUE(tree.SetImage(77, &picture));
    tree.SetMarkup("a<img number=\"77\"/><tr><td>c</td></tr>");
    MSTML copy(tree);
    const std::string before = Text(DumpSTML(tree));
    EXPECT_EQ(Text(DumpSTML(copy)), before);
    EXPECT_TRUE(copy.IsSingleLine());
    EXPECT_EQ(copy.FindImage(77), &picture);
    auto* paragraph = dynamic_cast<MSTMLParagraph*>(tree.items[0]);
    auto* copied = dynamic_cast<MSTMLParagraph*>(copy.items[0]);
    ASSERT_TRUE(paragraph && copied);
    // runs[1] is the blank run that carries the image object, as in the img case of the table;
    // different object pointers show the copy cloned it.
    EXPECT_NE(paragraph->runs[1]->object.get(), copied->runs[1]->object.get());
    // Appending to the original and editing its first run must leave the copy's dump unchanged.
    tree.SetMarkup("more");
    paragraph->runs[0]->text = "changed";
    EXPECT_EQ(Text(DumpSTML(copy)), before);
}

TEST(STMLTree, ImageTableProbesAndFills)
{
    MSTML tree;
    // One more bitmap than the table has slots, for the insertion that must fail.
    MBitmap pictures[MSTML::kImageTableSize + 1];
    // Ids whose start slots collide: 0x100 folds to 1, as does 1 itself.
    ASSERT_TRUE(tree.SetImage(1, &pictures[0]));
    ASSERT_TRUE(tree.SetImage(0x100, &pictures[1]));
    EXPECT_EQ(tree.FindImage(1), &pictures[0]);
    EXPECT_EQ(tree.FindImage(0x100), &pictures[1]);
    EXPECT_EQ(tree.FindImage(2), nullptr);
    // Ids 2000, 3000 and on up to (kImageTableSize − 1) × 1000 add kImageTableSize − 2 entries,
    // which together with ids 1 and 0x100 fill every slot.
    for (int32_t id = 2; id < MSTML::kImageTableSize; ++id)
        ASSERT_TRUE(tree.SetImage(id * 1000, &pictures[id]));
    // With no free slot a new id is refused and nothing is stored under it, while setting id 1
    // again still succeeds because it takes no new slot.
    EXPECT_FALSE(tree.SetImage(-5, &pictures[MSTML::kImageTableSize]));
    EXPECT_EQ(tree.FindImage(-5), nullptr);
    EXPECT_TRUE(tree.SetImage(1, &pictures[2]));  // replaces
    EXPECT_EQ(tree.FindImage(1), &pictures[2]);
}

// Larger documents against their stored dumps (data/stml/<name>.stml and
// .txt; KESTRUNE_UPDATE_GOLDEN=1 writes the dumps).
TEST(STMLParsing, DocumentsAgainstTheirDumps)
{
    for (const char* name : {"help_page", "table_page"}) {
        // KESTRUNE_TEST_DATA is a path given at build time; each name stands for a markup file and
        // its stored dump beside it.
        const std::string base = std::string(KESTRUNE_TEST_DATA) + "/stml/" + name;
        std::ifstream in(base + ".stml");
        ASSERT_TRUE(in) << base << ".stml";
        std::stringstream markup;
        // Reads the whole file at once through its buffer.
        markup << in.rdbuf();
        test_golden::ExpectMatchesGoldenText(Dump(markup.str()), base + ".txt");
    }
}

}  // namespace
