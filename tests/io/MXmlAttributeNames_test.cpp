// The one-pass attribute table against the element's own search, which
// stays the reference for what a name matches.

#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "io/MXmlAttributeNames.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

namespace {

const MXmlAttributeNames& TableOfTheTest()
{
    // The last two names are as long as a table name may be.
    static const MXmlAttributeNames names{"id", "visible", "i", "layoutplacement", "savesubcontrolstate", "x1",
                                          "abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyzabcde"};
    return names;
}

TEST(XmlAttributeTable, FindsWhatTheElementsOwnSearchFinds)
{
    const char* const elements[] = {
        "<e/>",
        "<e id=\"a\" visible=\"1\"/>",
        "<e ID=\"a\" VisiBle=\"1\" X1=\"4\"/>",
        // Accents fold as the element's search folds them.
        "<e v\xC3\xAD" "sible=\"1\" \xC3\x8D" "d=\"2\"/>",
        // Near names, longer names and names outside ASCII match nothing.
        "<e idx=\"1\" visibl=\"2\" layoutplacementx=\"3\" savesubcontrolstatesavesubcontrolstate=\"4\"/>",
        "<e \xE5\x90\x8D=\"1\" x\xE2\x82\x81=\"2\"/>",
        // Names that differ only in case: whichever the element's search picks.
        "<e id=\"1\" ID=\"2\" Id=\"3\" visible=\"4\"/>",
        "<e I=\"1\" i=\"2\" x1=\"3\" X1=\"4\"/>",
        "<e abcdefghijklmnopqrstuvwxyz01234=\"1\" abcdefghijklmnopqrstuvwxyz012345=\"2\"/>",
        "<e ABCDEFGHIJKLMNOPQRSTUVWXYZ012345=\"1\" ABCDEFGHIJKLMNOPQRSTUVWXYZ01234=\"2\"/>",
        "<e abcdefghijklmnopqrstuvwxyzabcde=\"1\" abcdefghijklmnopqrstuvwxyzabcdef=\"2\" visiblf=\"3\"/>",
        "<e abcdefghijklmnopqrstuvwxyzabcdef=\"1\" ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE=\"2\"/>",
    };
    const MXmlAttributeNames& names = TableOfTheTest();
    for (const char* text : elements) {
        SCOPED_TRACE(text);
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, text));
        const MXmlFoundAttributes<8> found(names, element);
        for (int32_t i = 0; i < names.GetCount(); ++i)
            EXPECT_EQ(found[i], element.FindAttribute(names.GetName(i))) << names.GetName(i);
    }
}

TEST(XmlAttributeTable, IndexOfFoldsCaseAndAccents)
{
    struct Case {
        MString name;
        int32_t index;
    };
    const char16_t accented[] = {u'V', u'\u00ED', u's', u'i', u'b', u'l', u'e', 0};
    const char16_t withZero[] = {u'i', u'd', 0, u'x'};
    const char16_t longWithZero[] = u"abcdefghijklmnopqrstuvwxyz01234";
    const Case cases[] = {
        {MString("id"), 0},
        {MString("LayoutPlacement"), 3},
        {MString(accented), 1},
        // The element's search ends a name at a 0 unit.
        {MString(withZero, 4), 0},
        {MString(""), -1},
        {MString("idd"), -1},
        {MString("x2"), -1},
        // The longest names: borrowed and owned, one unit more, and one
        // more ended by a 0 unit in time.
        {MString("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"), 6},
        {MString(u"abcdefghijklmnopqrstuvwxyz01234"), 6},
        {MString("abcdefghijklmnopqrstuvwxyz012345"), -1},
        {MString(u"abcdefghijklmnopqrstuvwxyz012345"), -1},
        {MString(longWithZero, 32), 6},
        {MString(u"\u00C1bcdefghijklmnopqrstuvwxyz01234"), 6},
        // Names of lower-case letters only, owned and borrowed: the same
        // answers without folding.
        {MString(u"visible"), 1},
        {MString("i"), 2},
        {MString(u"i"), 2},
        {MString("visiblf"), -1},
        {MString(u"visiblf"), -1},
        {MString(u"visiblee"), -1},
        {MString("abcdefghijklmnopqrstuvwxyzabcde"), 7},
        {MString(u"abcdefghijklmnopqrstuvwxyzabcde"), 7},
        {MString("abcdefghijklmnopqrstuvwxyzabcdef"), -1},
        {MString(u"abcdefghijklmnopqrstuvwxyzabcdef"), -1},
        {MString(u"abcdefghijklmnopqrstuvwxyzabcde\0", 32), 7},
    };
    const MXmlAttributeNames& names = TableOfTheTest();
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.name));
        EXPECT_EQ(names.IndexOf(c.name), c.index);
        // The comparison the element's search sorts and finds by agrees.
        for (int32_t i = 0; i < names.GetCount(); ++i)
            EXPECT_EQ(MString::CompareNoCase(c.name, names.GetName(i)) == 0, i == c.index) << names.GetName(i);
    }
}

// Every name of one to three lower-case letters against a table of short
// names: many land on the slots of table names, and only the table names
// themselves are found there, borrowed or owned.
TEST(XmlAttributeTable, ShortLetterNamesAreFoundOnlyWhenInTheTable)
{
    static const MXmlAttributeNames names{"ab", "cd", "ef", "gh", "ij", "kl", "mn", "op", "qr", "st", "uv",
                                          "wx", "yz", "ba", "dc", "fe", "x", "abc", "zzz", "mid"};
    // Borrowed texts must live for the whole run.
    static char borrowed[26 + 26 * 26 + 26 * 26 * 26][4];
    int32_t next = 0;
    int32_t foundCount = 0;
    for (int32_t length = 1; length <= 3; ++length) {
        int32_t total = 1;
        for (int32_t i = 0; i < length; ++i)
            total *= 26;
        for (int32_t n = 0; n < total; ++n) {
            char* text = borrowed[next++];
            char16_t units[4] = {};
            for (int32_t i = 0, rest = n; i < length; ++i, rest /= 26) {
                text[i] = static_cast<char>('a' + rest % 26);
                units[i] = static_cast<char16_t>(text[i]);
            }
            text[length] = 0;
            int32_t expected = -1;
            for (int32_t i = 0; i < names.GetCount(); ++i)
                if (std::string(names.GetName(i)) == text)
                    expected = i;
            foundCount += expected >= 0;
            ASSERT_EQ(names.IndexOf(MString(text)), expected) << text;
            ASSERT_EQ(names.IndexOf(MString(units, length)), expected) << text;
        }
    }
    EXPECT_EQ(foundCount, names.GetCount());
}

// The registries of element and type names compare this hash before the
// texts: names that CompareNoCase finds equal must hash alike.
TEST(XmlFoldedNameHash, EqualNamesHashAlike)
{
    struct Case {
        MString a;
        MString b;
        bool equal;
    };
    const char16_t withZero[] = {u'g', u'r', u'i', u'd', 0, u'x'};
    const Case cases[] = {
        {MString("grid"), MString("GRID"), true},
        {MString("grid"), MString(u"Grid"), true},
        {MString(u"GR\u00CDD"), MString("grid"), true},
        {MString(u"Doubl\u00E9"), MString("DOUBLE"), true},
        {MString(withZero, 6), MString("grid"), true},
        {MString(""), MString(u""), true},
        {MString("grid"), MString("grids"), false},
        {MString("int"), MString("int32"), false},
        {MString("knob"), MString("knop"), false},
        // A borrowed byte from 128 up is no accented letter.
        {MString("gr\xCD" "d"), MString("grid"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.a) + " / " + Text(c.b));
        ASSERT_EQ(MString::CompareNoCase(c.a, c.b) == 0, c.equal);
        if (c.equal)
            EXPECT_EQ(MFoldedNameHash(c.a), MFoldedNameHash(c.b));
        else
            EXPECT_NE(MFoldedNameHash(c.a), MFoldedNameHash(c.b));
    }
}

TEST(XmlAttributeTable, RejectsTablesItCannotHold)
{
    EXPECT_THROW(MXmlAttributeNames({"averyveryveryverylongattributename"}), MException);
}

} // namespace

TEST(XmlIntAttribute, NumbersOutsideTheRangeAreHeldToIt)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-17", -17},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"5555555552", 2147483647}, // not the 1260588256 it wraps to
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, std::string("<e n=\"") + c.text + "\"/>")) << c.text;
        int32_t value = 7;
        ASSERT_TRUE(ReadIntAttribute(element, "n", value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int32_t untouched = 7;
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<e/>"));
    EXPECT_FALSE(ReadIntAttribute(element, "n", untouched));
    EXPECT_EQ(untouched, 7);
}
