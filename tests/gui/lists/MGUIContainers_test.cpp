// Finding a text in the GUI's lists (texts, pointed texts, list items)
// without regard to case or accents, and reversing an array.

#include <gtest/gtest.h>

#include "core/MList.h"
#include "core/MStringList.h"
#include "gui/lists/MGUIContainers.h"
#include "gui/lists/MListItems.h"

namespace {

// Each text is looked up in three containers that hold the same names at the same indexes: a
// string list, a list of pointers into that list, and list items. "cafe" and "CAFÉ" both match
// index 2, while an empty text and the longer "styles" match nothing and give -1.
TEST(GUIContainers, FindTextIgnoresCaseAndAccents)
{
    struct Case {
        const char16_t* wanted;
        int32_t index;
    };
    const Case cases[] = {
        {u"STYLE", 1}, {u"style", 1}, {u"cafe", 2}, {u"CAF\u00C9", 2}, {u"", -1}, {u"styles", -1},
    };
    MStringList texts;
    for (const char16_t* text : {u"Default", u"Style", u"Caf\u00E9"})
        texts.Add(MString(text));
    MPointerList<MString> pointers;
    for (int32_t i = 0; i < texts.GetCount(); ++i)
        pointers.Add(&texts[i]);
    MList<MStringListBoxItem> items;
    // The null item keeps the item indexes aligned with texts, where Default sits at 0; no case
    // looks for Default.
    items.Add(nullptr);
    items.Add(new MStringListBoxItem(u"STYLE"));
    items.Add(new MStringListBoxItem(u"cafe"));
    for (const Case& c : cases) {
        EXPECT_EQ(MFindTextNoCase(texts, c.wanted), c.index);
        EXPECT_EQ(MFindTextNoCase(pointers, c.wanted), c.index);
        EXPECT_EQ(MFindTextNoCase(items, c.wanted), c.index) << "null entries are skipped";
    }
}

// Empty and one-element arrays come back unchanged. An odd length leaves the middle element in
// place, for example 3 in 1..5.
TEST(GUIContainers, ReverseSwapsAroundTheMiddle)
{
    struct Case {
        std::vector<int64_t> before, after;
    };
    const Case cases[] = {{{}, {}}, {{1}, {1}}, {{1, 2}, {2, 1}}, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}};
    for (const Case& c : cases) {
        MArray<int64_t> array;
        for (int64_t v : c.before)
            array.Add(v);
        MReverseArray(array);
        std::vector<int64_t> result(array.begin(), array.end());
        EXPECT_EQ(result, c.after);
    }
}

}  // namespace
