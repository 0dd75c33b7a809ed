// The static link opens its link on a release over it, as mail or as a web
// address; the spacer keeps a fixed size free.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/MLayouts.h"
#include "gui/controls/MStaticLink.h"
#include "platform/files/Files.h"
#include "tests/gui/controls/PanesTestSupport.h"

namespace {

using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// Builds the launch sequence expected for one opened address: a start, a launch of the whole
// address from offset 0 to its length, and a stop.
std::vector<LaunchRecord> OpenedAddress(const std::string& url)
{
    return {{"ICStart", "Psi "}, {"ICLaunchURL", url, 0, int32_t(url.size())}, {"ICStop", ""}};
}

TEST(StaticLinkOpening, MailAddressesGoToTheMailApplicationTheRestToTheOpener)
{
    struct Case {
        const char* link;
        std::string opened;
    };
    // An address with an @ and no scheme, or with a mailto prefix in any letter case, is launched
    // as "mailto: " plus the address. An address with a scheme keeps its @ untouched. A leading
    // slash turns a path into a file URL. Any other text is launched as given.
    const Case cases[] = {
        {"someone@example.com", "mailto: someone@example.com"},
        {"mailto:someone@example.com", "mailto: someone@example.com"},
        {"MAILTO:a@b.org", "mailto: a@b.org"},
        {"https://example.com/a@b", "https://example.com/a@b"},
        {"www.example.com", "www.example.com"},
        {"/Users/x/a@b.pdf", "file:///Users/x/a@b.pdf"},
    };
    for (const Case& c : cases) {
        ScriptedWindow w;
        auto* link = new MStaticLink(&w.window, "link", c.link);
        PlaceAt(link, {10, 10}, {200, 20});
        w.Show();
        // Taking the records here discards whatever showing the window left behind, so only the
        // press and the release are checked.
        LaunchRecordsTake();
        w.Press(link, {5, 5});
        w.Run();
        EXPECT_TRUE(LaunchRecordsTake().empty()) << c.link << ": nothing opens on the press";
        // (6, 6) lies inside the 200 x 20 link, so this release opens the address.
        w.Release(link, {6, 6});
        w.Run();
        EXPECT_EQ(LaunchRecordsTake(), OpenedAddress(c.opened)) << c.link;
    }
}

TEST(StaticLinkOpening, AReleaseOutsideOpensNothing)
{
    ScriptedWindow w;
    auto* link = new MStaticLink(&w.window, "link", "https://example.com");
    PlaceAt(link, {10, 10}, {200, 20});
    w.Show();
    LaunchRecordsTake();
    w.Press(link, {5, 5});
    // y = 60 is past the link's 20-pixel height, so the release lands outside it.
    w.Move(link, {5, 60});
    w.Release(link, {5, 60});
    w.Run();
    EXPECT_TRUE(LaunchRecordsTake().empty());
}

TEST(StaticLinkLook, RedUnchangedTextAndTheLinkCursor)
{
    ScriptedWindow w;
    auto* link = new MStaticLink(&w.window, "link", "www.Example.com");
    // The text keeps its capital letter.
    EXPECT_EQ(link->GetContent().Get().colorIndex, 2);
    EXPECT_EQ(panes_test::Utf8(link->GetContent().GetText()), "www.Example.com");
    EXPECT_EQ(link->GetContent().GetTextLayoutFlags(), 24);
    EXPECT_FALSE(link->HasFlag(MControlFlag::Transparent));
    EXPECT_EQ(link->GetLayoutRatio().x, 0);
    MCursor* custom = nullptr;
    // A corner and the middle both give cursor 4, the same cursor across the whole link.
    EXPECT_EQ(link->HitTest({0, 0}, custom), 4);
    EXPECT_EQ(link->HitTest({150, 15}, custom), 4);
}

TEST(SpacerLayout, KeepsItsWidthAndDoesNotGrow)
{
    ScriptedWindow w({300, 100});
    auto* layout = new MLayoutLeft(&w.window);
    // A 10 x 0 spacer in a left-to-right layout.
    auto* spacer = new MSpacer(&w.window, "gap", {10, 0});
    layout->AddControl(spacer);
    w.Show();
    EXPECT_EQ(spacer->GetControlType(), 0);
    // Zero ratios give the spacer none of the extra space, which is why widening the window to 500
    // leaves it at 10.
    EXPECT_EQ(spacer->GetLayoutRatio(), (MVector2DT<int>{0, 0}));
    EXPECT_EQ(spacer->GetSize().x, 10);
    w.window.Resize({500, 100});
    w.window.PrepareWindowForDisplay();
    EXPECT_EQ(spacer->GetSize().x, 10);
}

} // namespace

TEST(StaticLinkTarget, SetLinkShowsThePlainTargetInRedOnOneLine)
{
    gui_test::TestWindows test;
    MContent picture = MContent::FromText("old");
    // The content is given an icon and a wrapping layout so that SetLink has to replace both.
    picture.Edit().SetIcon(49);
    picture.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred);  // wrapping
    // The link has no parent and starts with an empty address.
    MStaticLink link(nullptr, "www", "");
    link.SetContent(picture);
    // SetLink rebuilds the shown content from the address alone. The text becomes the address, the
    // layout flags become 24, the colour becomes red and the picture flag is cleared, whatever was
    // set before.
    link.SetLink("https://example.org/a");
    const MContent shown = link.GetContent();
    EXPECT_EQ(link.GetLink(), MString("https://example.org/a"));
    EXPECT_EQ(shown.GetText(), MString("https://example.org/a"));
    EXPECT_EQ(shown.GetTextLayoutFlags(), 24);
    EXPECT_EQ(shown.Get().colorIndex, 2);  // MStdColor "red"
    EXPECT_EQ(shown.Get().contentFlags & MContentData::PictureFlag, 0);
    // The content that was shared with the caller is untouched.
    EXPECT_EQ(picture.GetText(), MString("old"));
}
