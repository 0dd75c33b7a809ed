// The upper-case flag: on for every control, off where a text must keep its
// case (edits, multi-line statics, links, axes, value texts).

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "tests/support/gui/TestWindows.h"

namespace {

TEST(UpperCaseFlag, OnByDefaultOffWhereTheTextKeepsItsCase)
{
    // Each case builds one control under a fresh parent and checks only its UpperCase flag.
    struct Case {
        const char* what;
        std::function<MControl*(MControl*)> make;
        bool upperCase;
    };
    // Plain controls, statics and buttons keep the flag that is on by default; edits, multi-line
    // statics, links, axes and check boxes with info clear it.
    const Case cases[] = {
        {"plain control", [](MControl* p) { return new MControl(p, "c"); }, true},
        {"static", [](MControl* p) { return new MStatic(p, "s"); }, true},
        {"button", [](MControl* p) { return new MButton(p, "b"); }, true},
        {"edit", [](MControl* p) { return new MEdit(p, "e", "", false); }, false},
        {"multi-line static", [](MControl* p) { return new MStaticMultiLine(p, "m", "text", 0); }, false},
        {"link", [](MControl* p) { return new MStaticLink(p, "l", "https://example.org"); }, false},
        {"axis", [](MControl* p) { return new MStaticAxis(p, "a", nullptr); }, false},
        {"check box with info",
         [](MControl* p) { return new MCheckBoxWithInfo(p, "i", "Title", "Text"); }, false},
    };
    for (const Case& c : cases) {
        // TestWindows is declared before the parent, so it is destroyed only after the parent and
        // the control made under it.
        gui_test::TestWindows test;
        MControl parent(nullptr, "parent");
        MControl* control = c.make(&parent);
        EXPECT_EQ(control->HasFlag(MControlFlag::UpperCase), c.upperCase) << c.what;
    }
}

}  // namespace
