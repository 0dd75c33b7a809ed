// A GUI description that throws part way leaves what was made so far to
// the window, which frees it: nothing leaks (the sanitizer build's leak
// check sees every case), and the window still lays out.

#include <string>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Panels, statics, buttons and value controls around the failing element.
std::string Description(const std::string& failing)
{
    return "<window caption=\"Settings\"><top><panel id=\"p1\"><grid columns=\"2\">"
           "<static text=\"Gain\"/><knob id=\"gain\"><value type=\"double\" min=\"0\" max=\"1\"/></knob>"
           "<button text=\"Apply\"/><tracker><value type=\"int\" min=\"0\" max=\"10\"/></tracker>"
           "</grid><left><panel id=\"deep\"><vertical><static text=\"a\"/>" +
           failing +
           "<button text=\"never made\"/></vertical></panel></left></panel></top>"
           "<bottom><button text=\"Close\"/></bottom></window>";
}

TEST(GuiXmlLoad, AThrowMidLoadLeavesAWholeTree)
{
    struct Case {
        const char* failing;
        const char* message;
    };
    const Case cases[] = {
        {"<static layoutplacement=\"sideways\" text=\"b\"/>", "Invalid MAlignment identifier to parse (sideways)."},
        {"<knob layoutplacement=\"nowhere\"><value type=\"double\"/></knob>",
         "Invalid MAlignment identifier to parse (nowhere)."},
        {"<corner><static target=\"middle\"/></corner>", "Invalid target for corner layout."},
        {"<button text=\"x\" alignment=\"diagonal\"/>", "Invalid MAlignment identifier to parse (diagonal)."},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, Description(c.failing))) << c.failing;
        MControl window(nullptr, "loaded");
        std::string message;
        try {
            window.LoadFromXml(element);
        } catch (const MException& e) {
            message = Text(e.GetMessage());
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.failing << ": " << message;
        EXPECT_GT(window.GetChildCount(), 0) << c.failing;
        window.SetFlag(MControlFlag::AutoSaveState, false);
        window.InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
        EXPECT_NO_THROW(window.PrepareWindowForDisplay()) << c.failing;
    }
}

}  // namespace
