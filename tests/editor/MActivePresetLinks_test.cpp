// The author's links of an active preset come from the preset file: they
// open only as web pages or mail, whatever the file says.
#include "editor/MActivePresetLinks.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/MControl.h"
#include "gui/controls/MStaticLink.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

TEST(ActivePresetLinks, WebLinksOpenOnlyAsHttpOrHttps)
{
    struct Case {
        const char* given;
        const char* opened;  // "" refused
    };
    const Case cases[] = {
        {"https://example.com/kit", "https://example.com/kit"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
        {"www.example.com", "http://www.example.com"},
        {"example.com/a:b", "http://example.com/a:b"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com", ""},
        {"smb://server/share", ""},
        {"/Applications/Calculator.app", ""},
        {"//server/share", ""},
        {"https://example.com/ --option", ""},
        {"https://example.com/\"x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(ActivePresetWebLink(FromUTF8(c.given))), c.opened) << c.given;
}

TEST(ActivePresetLinks, MailLinksOpenOnlyAsOnePlainAddress)
{
    struct Case {
        const char* given;
        const char* opened;
    };
    // A plain address, or one after "mailto:" in any case, comes back with a lowercase "mailto:".
    // The result is refused for query parts, a second "@", a missing name or domain, lists,
    // spaces, other schemes and empty input.
    const Case cases[] = {
        {"author@example.com", "mailto:author@example.com"},
        {"mailto:author@example.com", "mailto:author@example.com"},
        {"MAILTO:author@example.com", "mailto:author@example.com"},
        {"author@example.com?subject=x&body=y", ""},
        {"a@b@example.com", ""},
        {"@example.com", ""},
        {"author@", ""},
        {"http://example.com", ""},
        {"author@example.com, other@example.com", ""},
        {"author at example.com", ""},
        {"file:///x@y", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(ActivePresetMailLink(FromUTF8(c.given))), c.opened) << c.given;
}

TEST(ActivePresetLinks, TheAuthorAreaShowsOnlySafeLinks)
{
    gui_test::TestWindows gui;
    struct Case {
        const char* www;
        const char* email;
        const char* web;   // the "WWW" link, "" none
        const char* mail;  // the "EMail" link, "" none
    };
    const Case cases[] = {
        {"www.example.com", "me@example.com", "http://www.example.com", "mailto:me@example.com"},
        {"file:///tmp/x", "me@example.com?cc=x", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        MControl author(nullptr, "Author");
        FillActivePresetAuthor(&author, FromUTF8("Someone"), FromUTF8(c.www), FromUTF8(c.email));
        std::string web, mail, name;
        // Scans the author control's children. A link whose id is "WWW" fills web, and any other
        // link fills mail. An "AuthorName" child only proves the name control exists.
        for (int32_t i = 0; i < author.GetChildCount(); ++i) {
            MControl* child = author.GetChild(i);
            const std::string id = ToUTF8(child->GetId());
            if (auto* link = dynamic_cast<MStaticLink*>(child))
                (id == "WWW" ? web : mail) = ToUTF8(link->GetLink());
            else if (id == "AuthorName")
                name = "Someone";
        }
        EXPECT_EQ(name, "Someone") << c.www;
        // Refused or empty inputs must leave the matching link out, so web and mail stay empty.
        EXPECT_EQ(web, c.web) << c.www;
        EXPECT_EQ(mail, c.mail) << c.email;
    }
}

}  // namespace
