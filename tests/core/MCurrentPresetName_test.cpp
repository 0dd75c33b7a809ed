/*
 * Checks that SplitPresetPath splits a preset path at each single tilde, with a doubled tilde
 * standing for a literal tilde inside a part. It also checks that CurrentPresetNameFromID gives
 * the last part.
 */
#include "core/MCurrentPresetName.h"

#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CurrentPresetNameTest, PathsSplitAtSingleTildesAndTheNameIsTheLastPart)
{
    struct Case {
        const char* path;
        std::vector<std::string> parts;
        const char* name;
    };
    // "A~~~B" reads as a literal tilde and then a separator, giving "A~" and "B". A trailing
    // single tilde leaves an empty last part, and the empty path still yields one empty part.
    const Case cases[] = {
        {"", {""}, ""},
        {"Top", {"Top"}, "Top"},
        {"Basses~Deep~Sub one", {"Basses", "Deep", "Sub one"}, "Sub one"},
        {"Basses~Deep~Lead~~One", {"Basses", "Deep", "Lead~One"}, "Lead~One"},
        {"~3", {"", "3"}, "3"},
        {"A~~~B", {"A~", "B"}, "B"},
        {"A~", {"A", ""}, ""},
        {"A~~", {"A~"}, "A~"},
    };
    for (const Case& c : cases) {
        const MArray<MString> parts = SplitPresetPath(c.path);
        std::vector<std::string> texts;
        for (const MString& part : parts)
            texts.push_back(ToUTF8(part));
        EXPECT_EQ(texts, c.parts) << c.path;
        EXPECT_EQ(ToUTF8(CurrentPresetNameFromID(c.path)), c.name) << c.path;
    }
}

}  // namespace
