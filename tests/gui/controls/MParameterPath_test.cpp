/*
 * Checks that SetParameterPath puts a path into an edit relative to a base directory, and that
 * GetParameterPath turns the edit's text back into a full path. Relative text is joined under the
 * base, and text that is already absolute is returned as it stands.
 */
#include <gtest/gtest.h>

#include "gui/controls/MEdit.h"
#include "gui/controls/MParameterPath.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "tests/support/gui/TestWindows.h"

TEST(ParameterPath, TheEditHoldsThePathRelativeToTheBase)
{
    struct Case {
        const char* base;
        const char* path;
        const char* shown;  // the edit's text
    };
    // Each case is checked both ways: first the text the edit shows, then the path read back from
    // that text.
    const Case cases[] = {
        {"/home/u/Samples", "/home/u/Samples/kick/a.wav", "kick/a.wav"},
        {"/home/u/Samples", "/home/u/Other/b.wav", "../Other/b.wav"},
        {"/home/u/Samples", "/home/u/samples/c.wav", "c.wav"},  // components compared ignoring case
        {"/home/u/Samples", "/home/u/Samples", ""},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so each case gets its own test window system and edit.
        gui_test::TestWindows test;
        MEdit edit(nullptr, "path", "", false);
        SetParameterPath(c.base, edit, c.path);
        EXPECT_EQ(gui_test::Utf8(edit.GetText()), c.shown) << c.path;
        // Read back, the path names the same file again.
        const MString back = GetParameterPath(c.base, edit);
        // Compared ignoring case because the third case reads back as /home/u/Samples/c.wav, which
        // differs in case from the path that was set.
        EXPECT_EQ(MString::CompareNoCase(back, MString(c.path)), 0) << gui_test::Utf8(back);
    }
}

TEST(ParameterPath, AnAbsoluteTextIsNotJoinedToTheBase)
{
    gui_test::TestWindows test;
    MEdit edit(nullptr, "path", "", false);
    edit.SetText("/elsewhere/x.wav");
    EXPECT_EQ(gui_test::Utf8(GetParameterPath("/home/u/Samples", edit)), "/elsewhere/x.wav");
    edit.SetText("y.wav");
    EXPECT_EQ(gui_test::Utf8(GetParameterPath("/home/u/Samples", edit)), "/home/u/Samples/y.wav");
}
