#include "io/MXMLItem.h"

#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string CopyIntoResult(const std::string& target, const std::string& source)
{
    MXMLItem into, from;
    EXPECT_TRUE(LoadText(into, target));
    EXPECT_TRUE(LoadText(from, source));
    XMLNodeCopyInto(into, from);
    return WriteText(into, true);
}

}  // namespace

TEST(XMLNodeCopyIntoTest, SetsAttributesAndAppendsSubItems)
{
    struct Case {
        const char* target;
        const char* source;
        const char* merged;
    };
    const Case cases[] = {
        // equal names are replaced (ignoring case), new ones join, the target keeps its name and text
        {R"(<t a="1" b="2">text<x/></t>)", R"(<s B="3" c="4"><y k="v"><z/></y></s>)",
         R"(<t a="1" b="3" c="4">text<x/><y k="v"><z/></y></t>)"},
        // an empty source changes nothing
        {R"(<t a="1"><x/></t>)", R"(<s/>)", R"(<t a="1"><x/></t>)"},
        // sub-items of equal names are appended, never merged
        {R"(<t><x n="1"/></t>)", R"(<s><x n="2"/></s>)", R"(<t><x n="1"/><x n="2"/></t>)"},
    };
    for (const Case& c : cases) {
        std::string result = CopyIntoResult(c.target, c.source);
        // the writer's own header and line ends are not the point here
        std::string plain;
        for (char ch : result)
            if (ch != '\n' && ch != '\r')
                plain += ch;
        EXPECT_NE(plain.find(c.merged), std::string::npos) << plain;
    }
}

TEST(XMLNodeCopyIntoTest, CopyingAnItemIntoItselfDoublesItsSubItemsOnce)
{
    MXMLItem root;
    root.name = "r";
    root.SetAttribute("a", "1");
    root.AddSubItem("x")->AddSubItem("leaf");
    XMLNodeCopyInto(root, root);
    ASSERT_EQ(root.GetSubItemCount(), 2);
    EXPECT_EQ(root.GetSubItem(1)->name, "x");
    EXPECT_EQ(root.GetSubItem(1)->GetSubItemCount(), 1);
    EXPECT_EQ(root.GetAttributeCount(), 1);

    // A sub-item's contents copied into its parent.
    XMLNodeCopyInto(root, *root.GetSubItem(0));
    EXPECT_EQ(root.GetSubItemCount(), 3);
    EXPECT_EQ(root.GetSubItem(2)->name, "leaf");
}
