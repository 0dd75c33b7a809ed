// The documentation generator on live windows of the offscreen window
// system: the fragments it writes for each control, the control kinds, the
// sub-windows, the STML conversion and the pictures it saves.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/DocumentationTestSupport.h"
#include "tests/support/PngInMemory.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;

// A control that describes its kind, as knobs do.
class KindControl : public FilledControl {
public:
    // The fill colour goes to FilledControl; the kind description itself comes only from the
    // GenerateDoc override below.
    KindControl(MControl* parent, const MString& id) : FilledControl(parent, id, {0, 0, 200, 255}) {}
    // Runs the base documentation first so the item keeps the usual attributes, then adds the kind
    // name, an STML description and two list items.
    // ControlKindsComeFromTheFirstControlOfTheTopWindowOnly expects these as a heading, a
    // controltypeinfo div and a ul.
    void GenerateDoc(MXMLItem* item) override
    {
        MControl::GenerateDoc(item);
        item->SetAttribute(MDocumentationNames::kControlName, "Knob");
        item->SetAttribute(MDocumentationNames::kControl, "Knob simulates <control>physical</control> knobs.");
        item->AddSubItem(MDocumentationNames::kControlItem)->text = "<control>Right mouse button</control> resets.";
        item->AddSubItem(MDocumentationNames::kControlItem)->text = "Wheel turns.";
    }
};

std::string DocumentationText(const MString& text)
{
    // The text goes out as UTF-8 so EXPECT_EQ can compare and print it as a std::string.
    const MCHARBuffer bytes = text.ToUTF8(false);
    // When the buffer has no bytes, an empty C string is used so the std::string constructor is
    // never handed a null pointer.
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

// A shown 200 x 150 window "Main"; the documentation goes to memory, the
// pictures into a folder of the test's home.
struct DocumentedWindow {
    // Members are built in declaration order. The virtual time and the test window system
    // therefore exist before the window control and outlive it when the fixture is destroyed.
    gui_test::VirtualMainLoopTime time;
    gui_test::TestWindows test;
    MControl window{nullptr, "Main"};
    MMemoryStream output;
    // Set up after output, which it writes to; each Document call appends to this one stream.
    MDocumentationContext context{&output};
    std::filesystem::path images;

    DocumentedWindow()
    {
        // Each test home gets its own images folder, so picture names and numbering start afresh
        // per fixture.
        images = test.home.GetRoot() / "images";
        std::filesystem::create_directories(images);
        // The context keeps the path's character data, not a copy of the path, so images must not
        // be reassigned while the context is in use.
        context.imagesFolder = images.c_str();
        // The type is set before Open, so the window is documented as this type from the first
        // walk.
        window.SetControlType(2);
    }
    template <class Control = FilledControl>
    // A button-type control unless the test makes it a container.
    Control* Add(MControl* parent, const MString& id, MVector2DT<int> at, MVector2DT<int> size, const char* help)
    {
        // The default FilledControl gets a red fill so its pixels differ from the window. Any
        // other class is built from just parent and id.
        Control* control = nullptr;
        if constexpr (std::is_same_v<Control, FilledControl>)
            control = new FilledControl(parent, id, {200, 0, 0, 255});
        else
            control = new Control(parent, id);
        // Every added control gets a fixed place, type 6 and its help text. The test may change
        // the type afterwards.
        PlaceFixed(control, at, size);
        control->SetControlType(6);
        control->SetHelp(help);
        return control;
    }
    void Open(MVector2DT<int> size = {200, 150}, MControl* owner = nullptr)
    {
        // Init, place, prepare and show run in this order. A timer tick and a paint then follow,
        // so the offscreen system holds painted content before any screenshot is taken.
        window.InitAsWindow(owner, "", 0, {100, 100}, size, false);
        PlaceFixed(&window, {100, 100}, size);
        window.PrepareWindowForDisplay();
        window.Show();
        test.windows.OnTimer();
        test.system.Paint(&window);
    }
    std::string Document(MControl* control, const MString& anchor = MString(), int32_t mode = -1)
    {
        // Mode -1 is the plain walk. The sub-window tests pass 0 or 1.
        ShowWindowDocumentation(control, &context, anchor, mode);
        // Returns everything written so far, not just this call's output. Tests that compare two
        // calls rely on this: equal results mean the second call wrote nothing.
        return Written();
    }
    std::string Written()
    {
        // Reads the whole stream from the start and then seeks back to its end, so later writes
        // append instead of overwriting. The read length is cast to int32_t.
        const int64_t size = output.GetSize();
        std::string text(size_t(size), '\0');
        output.Seek(0, 0);
        output.Read(text.data(), int32_t(size));
        output.Seek(size, 0);
        return text;
    }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count: "aaa"
    // contains "aa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Tag names match in any case, and each p becomes a br. l1 and header1 become h3, while l2, l3 and
// header2 become h2. Tags the converter does not know, such as b, img and table, pass through
// unchanged.
TEST(DocumentationText, STMLBecomesHTMLIgnoringCaseAndOnlyOnce)
{
    struct Case {
        const char* stml;
        const char* html;
    };
    const Case cases[] = {
        {"<name>Knob</name> turns", "<span class=\"name\">Knob</span> turns"},
        {"<SHORTCUT>F1</Shortcut>", "<span class=\"shortcut\">F1</span>"},
        {"<shortcutnop>a</shortcutnop><cgreen>b</cgreen>",
         "<span class=\"shortcutnop\">a</span><span class=\"cgreen\">b</span>"},
        {"<p>one</p><p>two", "<br />one<br />two"},
        {"<l1>a</l1><l2>b</l2><l3>c</l3>", "<h3>a</h3><h2>b</h2><h2>c</h2>"},
        {"<header1>a</header1><HEADER2>b</header2>", "<h3>a</h3><h2>b</h2>"},
        {"<b>bold</b><img src=x /><table>", "<b>bold</b><img src=x /><table>"},
    };
    for (const Case& c : cases) {
        const MString html = ConvertSTMLToHTML(c.stml);
        EXPECT_EQ(DocumentationText(html), c.html) << c.stml;
        // Converting the output again must leave it unchanged, so already converted HTML is safe
        // to feed back in.
        EXPECT_EQ(DocumentationText(ConvertSTMLToHTML(html)), c.html) << "converting again changes nothing: " << c.stml;
    }
}

// In these cases the tag becomes "This" at the end of the text, before a lower-case word or before
// a comma. It vanishes before an upper-case word or a line break, keeping the space or newline
// that followed it.
TEST(DocumentationText, IconImagesLeaveThisBeforeALowerCaseWord)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"<img icon=presets />", "This"},
        {"<img icon=presets /> opens the presets.", "This opens the presets."},
        {"<img icon=presets /> Opens the presets.", " Opens the presets."},
        {"<IMG ICON=a/>\n 3 presets", "\n 3 presets"},
        {"a <img icon=a />, b <img icon=b /> C", "a This, b  C"},
        {"<img icon=presets", "This"}, // no ">": the rest of the text is the tag, and the loop ends
        {"no image here", "no image here"},
    };
    for (const Case& c : cases) {
        MString text = c.text;
        StripIconImages(text);
        EXPECT_EQ(DocumentationText(text), c.stripped) << c.text;
    }
}

// Each image tag's inside is swapped for the callback's text, and "/>" is added when the tag has
// no closing bracket. The result says whether any tag was replaced.
TEST(DocumentationText, HeadingIconsAreReplacedEvenWithoutAClosingBracket)
{
    const struct {
        const char* heading;
        const char* replaced;
        int calls;
    } cases[] = {
        {"<img icon=a /> Presets", "<img P/> Presets", 1},
        {"A <img icon=a/> and <img icon=b/>", "A <img P/> and <img P/>", 2},
        {"Open <img icon=a", "Open <img P/>", 1},
        {"Plain", "Plain", 0},
    };
    for (const auto& c : cases) {
        MString heading = c.heading;
        int calls = 0;
        // Counts how often a picture is asked for; the case table expects one call per image tag.
        const bool replaced = ReplaceIconImages(heading, [&] {
            ++calls;
            return MString(" P");
        });
        EXPECT_EQ(DocumentationText(heading), c.replaced) << c.heading;
        EXPECT_EQ(calls, c.calls) << "one picture per image: " << c.heading;
        EXPECT_EQ(replaced, c.calls > 0) << c.heading;
    }
}

// A button with a name tag takes the small form: an h6 holding its picture and the tag's text,
// then a p with the converted help.
TEST(DocumentationWalk, ANamedButtonGetsTheSmallFormWithItsPicture)
{
    DocumentedWindow doc;
    // The help's name tag supplies the heading text "Ok button" instead of the id "Ok".
    doc.Add(&doc.window, "Ok", {10, 10}, {40, 20}, "<name>Ok button</name> closes the dialog.");
    doc.Open();
    const std::string text = doc.Document(&doc.window);
    const std::string expected = "\n\n<h6><img src=\"images/Main_Ok.png\" />\nOk button</h6>\n<p>\n"
                                 "<span class=\"name\">Ok button</span> closes the dialog.\n</p>";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // The window holds help below it: its section, level 1, with its id as heading.
    EXPECT_EQ(text.rfind("\n\n\n<div class=\"container1\">\n<h1>Main</h1>\n"
                         "<div align=\"center\"><img class=\"mainscreenshot\"  src=\"images/Main.png\" /></div>\n",
                         0),
              0u)
        << text;
    // The window's container closes last, so the text ends with its </div>.
    EXPECT_EQ(text.substr(text.size() - 6), "</div>");
    MBitmap picture;
    ASSERT_TRUE(test_png::DecodePNG(test_png::ReadFileBytes((doc.images / "Main_Ok.png").string()), picture));
    // The saved picture is cut to the control's own 40 x 20 size, not the window's.
    EXPECT_EQ(picture.GetSize(), (MVector2DT<int>{40, 20}));
}

TEST(DocumentationWalk, SectionsSmallFormsAndSilentPanels)
{
    DocumentedWindow doc;
    // Panel has no help, but its child does; Tiny is a 7 x 7 control given the same type as Panel;
    // Silent's subtree has no help anywhere.
    MControl* panel = doc.Add(&doc.window, "Panel", {0, 0}, {100, 100}, "");
    panel->SetControlType(3);
    doc.Add(panel, "Child", {10, 10}, {20, 20}, "Child help.");
    MControl* tiny = doc.Add(&doc.window, "Tiny", {110, 0}, {7, 7}, "Tiny help.");
    tiny->SetControlType(3);
    MControl* silent = doc.Add(&doc.window, "Silent", {120, 0}, {50, 50}, "");
    silent->SetControlType(3);
    MControl* deep = doc.Add(silent, "Deep", {0, 0}, {10, 10}, "");
    // A kind-describing control deep inside the silent subtree. It writes no text, yet it is still
    // the one kind the walk records.
    doc.Add<KindControl>(deep, "Knob", {0, 0}, {5, 5}, "");
    doc.Open();
    const std::string text = doc.Document(&doc.window);
    EXPECT_NE(text.find("<div class=\"container2\">\n<h2>Panel</h2>"), std::string::npos)
        << "a panel without help whose child has help gets a section: " << text;
    EXPECT_NE(text.find("<h6><img src=\"images/Main_Panel_Child.png\" />\nChild</h6>"), std::string::npos) << text;
    EXPECT_NE(text.find("<h6><img src=\"images/Main_Tiny.png\" />\nTiny</h6>"), std::string::npos)
        << "a 7 x 7 container takes the small form: " << text;
    EXPECT_EQ(text.find("Silent"), std::string::npos) << text;
    EXPECT_EQ(doc.context.GetKindCount(), 1) << "the silent panel's subtree was still walked";
    // Every container div must be closed. Align divs also close, so container openings must equal
    // all closings minus the align divs.
    EXPECT_EQ(Count(text, "<div class=\"container"), Count(text, "</div>") - Count(text, "<div align"));
}

TEST(DocumentationWalk, ATabbedContainerDocumentsEachPageWithItsTabSelected)
{
    DocumentedWindow doc;
    // A tab set with three pages. Each page holds a Leaf whose help is the page name, so the page
    // names appear in order in the output.
    auto* tabbed = new MContainerWithTabSet(&doc.window, "Tabs");
    PlaceFixed(tabbed, {0, 0}, {200, 150});
    std::vector<MControl*> pages;
    for (const char* name : {"First", "Second", "Third"}) {
        MControl* page = doc.Add(tabbed->GetPageContainer(), name, {0, 0}, {150, 100}, "");
        page->SetControlType(3);
        doc.Add(page, "Leaf", {5, 5}, {20, 20}, name);
        tabbed->AddTab(MContent(name), page);
        pages.push_back(page);
    }
    doc.Open();
    ASSERT_EQ(tabbed->GetTabSet()->GetSelected(), 0);
    // What the walk calls in documentation mode, after the container's own entry.
    tabbed->GetPageContainer()->GenerateDocCallback(&doc.context);
    const std::string text = doc.Written();
    // Each page is documented in tab order, while its tab shows it.
    const size_t first = text.find("First"), second = text.find("Second"), third = text.find("Third");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The walk leaves the last page selected and shown; the original selection is not restored.
    EXPECT_EQ(tabbed->GetTabSet()->GetSelected(), 2);
    EXPECT_TRUE(pages[2]->IsVisible());
    EXPECT_FALSE(pages[0]->IsVisible());
}

TEST(DocumentationWalk, HeadingLevelsStopAtFive)
{
    DocumentedWindow doc;
    MControl* parent = &doc.window;
    for (int i = 0; i < 6; ++i) {
        // Sizes run 100, 98, ... 90 at offset 1, so each of L0 to L5 fits inside its parent. Only
        // the innermost Leaf has help.
        parent = doc.Add(parent, MString("L") + MString::FromInteger(i), {1, 1}, {100 - 2 * i, 100 - 2 * i}, "");
        parent->SetControlType(3);
    }
    doc.Add(parent, "Leaf", {1, 1}, {10, 10}, "Leaf help.");
    doc.Open();
    const std::string text = doc.Document(&doc.window);
    for (int level = 1; level <= 5; ++level)
        EXPECT_NE(text.find("<div class=\"container" + std::to_string(level) + "\">"), std::string::npos) << level;
    EXPECT_EQ(text.find("container6"), std::string::npos);
    // The window is level 1, L0 is level 2 and L2 is level 4. L3 reaches 5, and L4 and L5 stay at
    // 5, giving three h5 headings.
    EXPECT_EQ(Count(text, "<h5>"), 3u) << "L3, L4 and L5 all stay at level 5: " << text;
    // After the walk the context is back at level 1 and depth 0, ready for another run.
    EXPECT_EQ(doc.context.headingLevel, 1);
    EXPECT_EQ(doc.context.depth, 0);
}

TEST(DocumentationWalk, ControlKindsComeFromTheFirstControlOfTheTopWindowOnly)
{
    DocumentedWindow doc;
    doc.Add<KindControl>(&doc.window, "First", {0, 0}, {30, 30}, "First knob.");
    doc.Add<KindControl>(&doc.window, "Second", {40, 0}, {50, 50}, "Second knob.");
    doc.Open();
    doc.Document(&doc.window);
    // Two controls of the same kind record a single kind, taken from First; its picture name
    // carries the CONTROLS_ prefix.
    ASSERT_EQ(doc.context.GetKindCount(), 1);
    // The kind was named "Knob" but is found under "KNOB".
    const MString* html = doc.context.FindControlKind("KNOB");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(DocumentationText(*html), "<h3>Knob</h3>\n\n<div align=\"center\"><img src=\"images/CONTROLS_Main_First.png\" /></div>\n\n"
                           "<div class=\"controltypeinfo\">Knob simulates <span class=\"control\">physical</span> "
                           "knobs.</div>\n\n<ul><li><span class=\"control\">Right mouse button</span> resets.</li>\n"
                           "<li>Wheel turns.</li>\n</ul>");

    // A second fixture opens its window with an owner; documenting that window records no kinds.
    DocumentedWindow dialogDoc;
    MControl owner(nullptr, "Owner");
    owner.InitAsWindow(nullptr, "", 0, {0, 0}, {50, 50}, false);
    dialogDoc.Add<KindControl>(&dialogDoc.window, "Knob", {0, 0}, {30, 30}, "A knob.");
    dialogDoc.Open({200, 150}, &owner);
    dialogDoc.Document(&dialogDoc.window);
    EXPECT_EQ(dialogDoc.context.GetKindCount(), 0) << "a dialog adds no control kinds";
}

TEST(DocumentationWalk, CaptionButtonsAreHeadedByTheirNameTagOrTheirName)
{
    DocumentedWindow doc;
    // The window gets a caption and help so that it has a section of its own.
    doc.window.SetCaption("Main window", 2);
    doc.window.SetHelp("<name>Main</name> window.");
    const struct {
        const char* name;
        const char* help;
        uint16_t flags;
    } buttons[] = {
        {"presets", "<name><img icon=presets /> Presets</name> <img icon=presets /> opens the presets.",
         MCaptionButton::Shown | MCaptionButton::Documented},
        {"untagged", "Collapses the window.", MCaptionButton::Shown | MCaptionButton::Documented},
        {"hidden", "<name>Hidden</name> is not shown.", MCaptionButton::Documented},
        {"undocumented", "<name>Undocumented</name> is shown.", MCaptionButton::Shown},
        {"silent", "", MCaptionButton::Shown | MCaptionButton::Documented},
    };
    int fired = 0;
    // Counts OnDocumentation events across all buttons.
    struct Counter : MEventTarget {
        int* count;
        void OnDocumented(MOnItemParams<MDocumentationContext*>*) { ++*count; }
    } counter;
    counter.count = &fired;
    for (const auto& b : buttons) {
        auto* button = new MCaptionButton(MContent(b.name), false);
        button->SetName(b.name);
        button->SetHelp(b.help);
        button->SetFlags(b.flags);
        button->OnDocumentation.AddHandler(&counter, &Counter::OnDocumented);
        doc.window.AddCaptionButton(button);
    }
    doc.Open();
    // Turns documentation mode off so the first run can show that no events fire then.
    doc.test.windows.SetDocumentationMode(false);
    const std::string text = doc.Document(&doc.window);
    // The name tag's icon is stripped, keeping " Presets", while the heading's icon becomes the
    // button's picture. In the help, the icon before "opens" becomes "This".
    EXPECT_NE(text.find("\n<h6><img src=\"images/Main_presets.png\" /> Presets</h6>\n\n<p>\n"
                        "<span class=\"name\"> Presets</span> This opens the presets.\n</p>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<h6><img src=\"images/Main_untagged.png\" />\nuntagged</h6>\n<p>\nCollapses the window.\n</p>"),
              std::string::npos)
        << "a button without a name tag is headed by its name: " << text;
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    EXPECT_EQ(text.find("Undocumented"), std::string::npos);
    EXPECT_EQ(fired, 0) << "documentation events fire only in documentation mode";
    doc.test.windows.SetDocumentationMode(true);
    // Passing "#" makes this second run write again, so the buttons are walked a second time.
    doc.Document(&doc.window, "#");
    // Three buttons carry both flags; silent fires its event even with empty help.
    EXPECT_EQ(fired, 3) << "presets, untagged and the silent one";
}

TEST(DocumentationWalk, SubWindowsAreDocumentedOncePerAnchorAndRestoreTheContext)
{
    DocumentedWindow doc;
    doc.Add(&doc.window, "Item", {0, 0}, {20, 20}, "Item help.");
    doc.Open();
    // Mode 1 writes a sub-window: a subwindow div with no container of its own, while the window's
    // h1 keeps level 1.
    const std::string first = doc.Document(&doc.window, "", 1);
    EXPECT_EQ(first.rfind("<div class=\"subwindow\">\n", 0), 0u) << first;
    EXPECT_EQ(first.find("container"), std::string::npos) << "the sub-window writes no container of its own: " << first;
    EXPECT_NE(first.find("<h1>Main</h1>"), std::string::npos) << "a window-type control keeps the level";
    // Written returns the whole stream, so equality with first means this call added no text for
    // the window Main.
    EXPECT_EQ(doc.Document(&doc.window, "MAIN", 1), first) << "the same anchor, ignoring case, is documented once";
    const std::string twice = doc.Document(&doc.window, "#", 1);
    // The anchor "#" wrote a second sub-window even though the window was already documented.
    EXPECT_EQ(Count(twice, "<div class=\"subwindow\">"), 2u) << "\"#\" documents every time";
    // In the second run each picture name gains a number, Main0.png in place of Main.png, at the
    // same offset within that run's text.
    EXPECT_EQ(twice.substr(first.size()).find("images/Main0.png"), first.find("images/Main.png"))
        << "the second run's pictures are numbered";
    // After the sub-window, the context has no window picture, no suppressed container and level 1
    // again.
    EXPECT_EQ(doc.context.windowPicture, nullptr);
    EXPECT_FALSE(doc.context.suppressContainer);
    EXPECT_EQ(doc.context.headingLevel, 1);
}

TEST(DocumentationWalk, AClosedWindowEndsTheRunAndLeavesNoPicturePointer)
{
    DocumentedWindow doc;
    doc.Open();
    // Hiding the window before the run makes the walk throw.
    doc.window.SetVisible(false);
    MBitmap outer;
    // Values from an outer run; the throw must leave them as they were.
    doc.context.windowPicture = &outer;
    doc.context.windowDepth = 3;
    try {
        doc.Document(&doc.window);
        FAIL() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(DocumentationText(exception.GetMessage()), "Window has been unexpectedly closed.");
    }
    // The picture pointer and depth are restored even though the run ended with an exception.
    EXPECT_EQ(doc.context.windowPicture, &outer);
    EXPECT_EQ(doc.context.windowDepth, 3);
}

TEST(DocumentationWalk, SubWindowForDocumentationIsShownDocumentedAndClosed)
{
    DocumentedWindow doc;
    doc.Add(&doc.window, "Item", {0, 0}, {20, 20}, "Item help.");
    // The window is set up but never shown; ShowSubWindowForDocumentation shows it itself.
    doc.window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 150}, false);
    PlaceFixed(&doc.window, {100, 100}, {200, 150});
    doc.window.PrepareWindowForDisplay();
    doc.window.ShowSubWindowForDocumentation(&doc.context, "", 0);
    EXPECT_NE(doc.Written().find("<div class=\"subwindow\">"), std::string::npos);
    // After documenting, the window is hidden again in the offscreen system, and AutoSaveState is
    // cleared.
    EXPECT_FALSE(doc.test.system.IsVisible(&doc.window));
    EXPECT_FALSE(doc.window.HasFlag(MControlFlag::AutoSaveState));
}

TEST(DocumentationPictures, WidthLimitNumberingAndWhiteOutside)
{
    DocumentedWindow doc;
    MControl* wide = doc.Add(&doc.window, "Wide", {0, 0}, {1000, 20}, "Wide.");
    MControl* exact = doc.Add(&doc.window, "Exact", {0, 30}, {900, 20}, "Exact.");
    MControl* outside = doc.Add(&doc.window, "Out", {1000, 40}, {50, 20}, "Out.");
    // A 1020-wide window, so Wide (1000) is wider than 900 and Out starts at x 1000 and runs past
    // the window's right edge.
    doc.Open({1020, 100});
    MBitmap picture;
    doc.test.system.GetScreenShot(&doc.window, picture);
    doc.context.windowPicture = &picture;
    // Wider than 900 adds width="900"; at exactly 900 no width is written.
    EXPECT_EQ(DocumentationText(GetDocumentationScreenshot(wide, &doc.context, "")), " src=\"images/Main_Wide.png\" width=\"900\" ");
    EXPECT_EQ(DocumentationText(GetDocumentationScreenshot(exact, &doc.context, "")), " src=\"images/Main_Exact.png\" ");
    // Each repeat of the same name is numbered 0, then 1, so nothing is overwritten.
    EXPECT_EQ(DocumentationText(GetDocumentationScreenshot(exact, &doc.context, "")), " src=\"images/Main_Exact0.png\" ");
    EXPECT_EQ(DocumentationText(GetDocumentationScreenshot(exact, &doc.context, "")), " src=\"images/Main_Exact1.png\" ");
    GetDocumentationScreenshot(outside, &doc.context, "");
    MBitmap cut;
    ASSERT_TRUE(test_png::DecodePNG(test_png::ReadFileBytes((doc.images / "Main_Out.png").string()), cut));
    ASSERT_EQ(cut.GetSize(), (MVector2DT<int>{50, 20}));
    // Out spans x 1000 to 1049 but the window picture ends at 1019, so column 49 lies outside and
    // stays white.
    EXPECT_EQ(cut.GetPixel(49, 10), (MColor{255, 255, 255, 255})) << "outside the window picture stays white";
    // Cut pixel (10, 10) is window pixel (1000 + 10, 40 + 10) = (1010, 50).
    EXPECT_EQ(cut.GetPixel(10, 10), picture.GetPixel(1010, 50));
    doc.context.windowPicture = nullptr;
    // With no window picture there is nothing to cut, and the result is an empty string.
    EXPECT_TRUE(GetDocumentationScreenshot(exact, &doc.context, "").IsEmpty());
}

TEST(DocumentationPictures, NumberingGoesOnPastTheLastNumberInsteadOfOverwriting)
{
    DocumentedWindow doc;
    MControl* control = doc.Add(&doc.window, "C", {0, 0}, {10, 10}, "C.");
    doc.Open();
    // Main_C.png and Main_C0 to Main_C999 already exist. The next free name is Main_C1000, so
    // numbering continues past 999.
    std::ofstream(doc.images / "Main_C.png") << "old";
    for (int i = 0; i <= 999; ++i)
        std::ofstream(doc.images / ("Main_C" + std::to_string(i) + ".png")) << "old";
    MBitmap picture;
    doc.test.system.GetScreenShot(&doc.window, picture);
    doc.context.windowPicture = &picture;
    EXPECT_EQ(DocumentationText(GetDocumentationScreenshot(control, &doc.context, "")), " src=\"images/Main_C1000.png\" ");
    // The old three-byte file "old" is left as it was.
    EXPECT_EQ(test_png::ReadFileBytes((doc.images / "Main_C999.png").string()).size(), 3u) << "kept";
}

TEST(DocumentationPictures, AnEmptyPanelIsPicturedWhereItsChildrenAre)
{
    DocumentedWindow doc;
    MControl* panel = doc.Add(&doc.window, "P", {10, 10}, {100, 100}, "");
    // Type 0 with no help: the panel is cut around its children instead of at its own 100 x 100
    // size.
    panel->SetControlType(0);
    doc.Add(panel, "A", {0, 0}, {40, 30}, "");
    MControl* hidden = doc.Add(panel, "B", {50, 10}, {30, 30}, "");
    doc.Open();
    hidden->SetVisible(false);
    MBitmap picture;
    doc.test.system.GetScreenShot(&doc.window, picture);
    doc.context.windowPicture = &picture;
    GetDocumentationScreenshot(panel, &doc.context, "");
    MBitmap cut;
    ASSERT_TRUE(test_png::DecodePNG(test_png::ReadFileBytes((doc.images / "Main_P.png").string()), cut));
    // A at 0,0 with size 40 x 30 and the hidden B at 50,10 with size 30 x 30 span x 0 to 80 and y
    // 0 to 40, so the cut is 80 x 40.
    EXPECT_EQ(cut.GetSize(), (MVector2DT<int>{80, 40})) << "hidden children count too";
}

TEST(DocumentationPictures, CaptionButtonsWithoutAStyleControlAreDrawnAlone)
{
    DocumentedWindow doc;
    doc.Open();
    // The button is not added to the window, so it has no style control and is drawn from its own
    // content.
    MCaptionButton button(MContent("Presets"), false);
    button.SetName("presets");
    MBitmap picture;
    doc.test.system.GetScreenShot(&doc.window, picture);
    doc.context.windowPicture = &picture;
    // The prefix "X" goes before the usual window_button file name.
    EXPECT_EQ(DocumentationText(GetCaptionButtonScreenshot(&doc.window, &button, &doc.context, "X")),
              " src=\"images/XMain_presets.png\" ");
    MBitmap drawn;
    ASSERT_TRUE(test_png::DecodePNG(test_png::ReadFileBytes((doc.images / "XMain_presets.png").string()), drawn));
    EXPECT_GT(drawn.GetWidth(), 1);
    // The drawing is sized to the content's own size, so it is narrower than the 200-wide window.
    EXPECT_LT(drawn.GetWidth(), 200) << "the content's own size, not the window's";
}

TEST(DocumentationPictures, WindowScreenshotsNeverOverwrite)
{
    DocumentedWindow doc;
    doc.Open();
    const std::filesystem::path folder = doc.test.home.GetRoot() / "data";
    // Saves under the user's data folder, not the images folder; the folder is searched because
    // the path below data is not fixed.
    SaveWindowScreenshot(&doc.window);
    std::filesystem::path saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".png")
            saved = entry.path();
    ASSERT_FALSE(saved.empty()) << "a screenshot was saved in the user's data folder";
    // The first screenshot is numbered 00, in a SCREENSHOTS folder with no product folder above
    // it.
    EXPECT_EQ(saved.filename(), "00.png");
    EXPECT_EQ(saved.parent_path().filename(), "SCREENSHOTS") << "no module: no product folder";
    for (int i = 1; i < 100; ++i)
        std::ofstream(saved.parent_path() / ((i < 10 ? "0" : "") + std::to_string(i) + ".png")) << "old";
    SaveWindowScreenshot(&doc.window);
    EXPECT_TRUE(std::filesystem::exists(saved.parent_path() / "100.png"));
    // 99.png keeps its three bytes, so existing screenshots are never overwritten.
    EXPECT_EQ(std::filesystem::file_size(saved.parent_path() / "99.png"), 3u);
}

}  // namespace
