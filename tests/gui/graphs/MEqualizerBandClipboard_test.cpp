// The band clipboard: the caption buttons it adds, copy and paste over the
// clipboard stand-in (one notification, settings kept, foreign data and a
// half-readable band refused whole), and ".meqb" files written, read under
// another root name, and the error box for a file that is no XML.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "dsp/MEqualizerBandPoint.h"
#include "gui/MCaptionButton.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindow.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/graphs/equaliser/MClipboardManager.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

// Counts notifications and keeps the sender of the latest one, so the tests can tell a posted
// notification from a direct call and check who sent it.
struct PasteCounter : MEventTarget {
    int32_t calls = 0;
    void* sender = nullptr;
    void OnPasted(MOnNotifyParams* params)
    {
        ++calls;
        sender = params->sender;
    }
};

// A window with the band settings window's manager on it.
struct EqualizerBandClipboard : ::testing::Test {
    // Declared first, so it is constructed before the window and destroyed after it.
    gui_test::TestWindows test;
    MWindow window{nullptr, "EqBandSettings", "", 1};
    MEqualizerBandPoint band;
    MClipboardManagerT<MEqualizerBandPoint> manager;
    PasteCounter counter;

    void SetUp() override
    {
        PasteboardStandIn::Reset();
        // Binds the manager to band under the root and clipboard name "EqBand", with the
        // description and the "meqb" file extension that the file tests rely on.
        manager.Setup(&band, "EqBand", "Equalizer band", "meqb", MString(), MString(), true);
        // Only the copy and paste buttons are made here.
        manager.CreateButtons(&window, true, false);
        // The handler is added after Setup and the buttons, so every call it counts comes from the
        // manager's own notifications.
        manager.OnNotify.AddHandler(&counter, &PasteCounter::OnPasted);
        // Every field gets a value away from its default, X with twelve decimals, so a field that
        // is lost or rounded shows up in ExpectTheSetBand.
        band.X = 2.345678901234;
        band.Y = -7.25;
        band.q = 0.4;
        band.type = 4;
        band.order = 2;
        band.harmonics[6] = false;
        band.harmonicsSemitones = 7.5;
    }
    void TearDown() override { PasteboardStandIn::Reset(); }

    void ExpectTheSetBand(const char* what)
    {
        EXPECT_NEAR(band.X, 2.345678901234, 1e-11) << what;
        EXPECT_EQ(band.Y, -7.25) << what;
        // q is compared as the Q it stands for, within 5e-7, to allow for rounding in its stored
        // form.
        EXPECT_NEAR(EqualizerQFromShape(band.q), EqualizerQFromShape(0.4), 5e-7) << what;
        EXPECT_EQ(band.type, 4) << what;
        EXPECT_EQ(band.order, 2) << what;
        EXPECT_FALSE(band.harmonics[6]) << what;
        EXPECT_EQ(band.harmonicsSemitones, 7.5) << what;
    }
    // Files go in the "home" folder below the test home's root.
    std::filesystem::path Folder() const { return test.home.GetRoot() / "home"; }
};

// Returns the caption button names in their order and appends each button's Bordered flag to the
// given vector, which must not be null.
std::vector<std::string> BandCaptionButtons(const MControl& window, std::vector<bool>* bordered)
{
    std::vector<std::string> ids;
    for (int32_t i = 0; i < window.GetCaptionButtonCount(); ++i) {
        ids.push_back(Text(window.GetCaptionButton(i)->GetName()));
        bordered->push_back(window.GetCaptionButton(i)->HasFlag(MCaptionButton::Bordered));
    }
    return ids;
}

TEST(EqualizerBandClipboardButtons, MadeAsAskedAndTheLastBordered)
{
    struct Case {
        bool copyAndPaste, loadAndSave;
        std::vector<std::string> ids;
        std::vector<bool> bordered;
    };
    // Whichever buttons are made, only the last one is bordered; when neither pair is asked for,
    // the window has no caption buttons.
    const Case cases[] = {
        {true, false, {"copy", "paste"}, {false, true}},
        {false, true, {"load", "save"}, {false, true}},
        {true, true, {"copy", "paste", "load", "save"}, {false, false, false, true}},
        {false, false, {}, {}},
    };
    for (const Case& c : cases) {
        // Each case has its own windows, window, band and manager, so buttons from one case never
        // add to the next.
        gui_test::TestWindows test;
        MWindow window(nullptr, "w", "", 1);
        MEqualizerBandPoint band;
        MClipboardManagerT<MEqualizerBandPoint> manager;
        manager.Setup(&band, "EqBand", "Equalizer band", "meqb", MString(), MString(), true);
        manager.CreateButtons(&window, c.copyAndPaste, c.loadAndSave);
        std::vector<bool> bordered;
        EXPECT_EQ(BandCaptionButtons(window, &bordered), c.ids);
        EXPECT_EQ(bordered, c.bordered);
    }
}

TEST_F(EqualizerBandClipboard, CopyThenPasteKeepsTheBandAndNotifiesOnce)
{
    // Before any copy the clipboard name reads "0".
    EXPECT_EQ(Text(manager.GetClipboardName()), "0");
    manager.Copy();
    EXPECT_EQ(Text(manager.GetClipboardName()), "EqBand");
    MXMLItem held;
    // The XML held under "EqBand" has that same name as its root.
    MClipboard::GetXML("EqBand", held);
    EXPECT_EQ(Text(held.name), "EqBand");

    // Kept for harmonicsMaxCount, which ExpectTheSetBand does not check.
    const MEqualizerBandPoint copied = band;
    // The band is reset to defaults so that every restored value has to come from the paste.
    band = MEqualizerBandPoint();
    manager.Paste();
    // Paste posts its notification to the event processor, and the handler runs only once
    // ProcessEvents delivers it.
    EXPECT_EQ(counter.calls, 0) << "the notification is posted, not called";
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(counter.calls, 1);
    // The sender is the band's address, not the manager's.
    EXPECT_EQ(counter.sender, &band);
    ExpectTheSetBand("pasted");
    EXPECT_EQ(band.harmonicsMaxCount, copied.harmonicsMaxCount);
}

TEST_F(EqualizerBandClipboard, RefusedPastesLeaveTheBandWhole)
{
    struct Case {
        const char* what;
        void (*fill)();
    };
    // Each case fills the clipboard its own way. Every one must throw MException and leave both
    // the band and the counter untouched.
    const Case cases[] = {
        {"empty clipboard", [] {}},
        {"text of another program",
         [] { PasteboardStandIn::PutForeignItem({{"public.utf8-plain-text", {'h', 'i'}}}); }},
        {"a band whose older harmonic flag lacks its value", [] {
             MXMLItem element;
             // Item2 in Harmonics has no value, so the band can be read only in part; the paste is
             // refused whole, and none of X, Y or type is applied.
             ASSERT_TRUE(LoadText(element, "<EqBand X=\"1.5\" Y=\"3\" type=\"Notch\"><Harmonics><Item2/>"
                                           "</Harmonics></EqBand>"));
             MClipboard::SetXML("EqBand", element);
         }},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that data from the case before cannot answer the next paste.
        PasteboardStandIn::Reset();
        c.fill();
        EXPECT_THROW(manager.Paste(), MException) << c.what;
        // Events are drained so that any posted notification would have been counted.
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_EQ(counter.calls, 0) << c.what;
        ExpectTheSetBand(c.what);
    }
}

TEST_F(EqualizerBandClipboard, BandFilesRoundTripAndAnyRootNameReads)
{
    const std::filesystem::path path = Folder() / "low.meqb";
    // SaveFile writes straight to the path without a dialog.
    manager.SaveFile(FromUTF8(path.string()));
    MXMLItem saved;
    saved.LoadFromFile(FromUTF8(path.string()));
    EXPECT_EQ(Text(saved.name), "EqBand");
    std::ifstream file(path);
    std::string head;
    std::getline(file, head);
    // The first line is the XML declaration, and it names the utf-8 encoding.
    EXPECT_NE(head.find("utf-8"), std::string::npos) << head;

    band = MEqualizerBandPoint();
    // LoadFile also posts exactly one notification, counted once events are processed.
    manager.LoadFile(FromUTF8(path.string()));
    ExpectTheSetBand("loaded");
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(counter.calls, 1);

    const std::filesystem::path other = Folder() / "other.meqb";
    // The root here is "Band", not "EqBand", and the file still loads; its type "BandPass" reads
    // as 7.
    std::ofstream(other) << "<Band X=\"2.5\" Y=\"4\" type=\"BandPass\"/>";
    manager.LoadFile(FromUTF8(other.string()));
    EXPECT_EQ(band.X, 2.5);
    EXPECT_EQ(band.Y, 4);
    EXPECT_EQ(band.type, 7);
}

TEST_F(EqualizerBandClipboard, AFileThatIsNoXmlShowsTheErrorWithItsPath)
{
    const std::filesystem::path path = Folder() / "broken.meqb";
    std::ofstream(path) << "this is not markup";
    std::string message;
    // The script answers the "Error" box by reading its text and closing it with Ok, so LoadFile
    // is not left waiting on it.
    gui_test::DialogScript script(test.windows, {{"Error", [&](MControl& window) {
                                                      auto& box = static_cast<MMessageDialogWindow&>(window);
                                                      message = Text(static_cast<MStatic*>(box.GetInfo())
                                                                         ->GetContent()
                                                                         .GetText());
                                                      box.Close(MModalValue::Ok);
                                                  }}});
    manager.LoadFile(FromUTF8(path.string()));
    // The message quotes the file's full path.
    EXPECT_EQ(message, "Error loading file \"" + path.string() + "\".");
    ExpectTheSetBand("after the failed load");
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(counter.calls, 0);
}

TEST_F(EqualizerBandClipboard, ACancelledLoadDialogChangesNothing)
{
    // The script cancels the File_EqBandio dialog as soon as it opens.
    gui_test::DialogScript script(test.windows, {{"File_EqBandio", [&](MControl& window) {
                                                      window.Close(MModalValue::Cancel);
                                                  }}});
    manager.Load();
    // An empty missed list shows that the dialog did open and the script handled it.
    EXPECT_TRUE(script.GetMissed().empty());
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(counter.calls, 0);
    ExpectTheSetBand("after the cancelled load");
}

TEST_F(EqualizerBandClipboard, SavingThroughTheDialogAddsTheExtension)
{
    // substr(1) drops the first character, so a folder like "/tmp/x/home" is typed as
    // "tmp/x/home".
    std::string typedFolder = Folder().string().substr(1); // below the dialog's root "/"
    gui_test::DialogScript script(test.windows, {{"File_EqBandio", [&](MControl& window) {
                                                      auto& dialog = static_cast<MFileDialog&>(window);
                                                      dialog.SetPath(FromUTF8(typedFolder), true);
                                                      // The name is typed without an extension, and the
                                                      // saved file still ends in ".meqb".
                                                      dialog.SetFileName("mine", true);
                                                      // OnOk is called directly, as a press of the
                                                      // dialog's Ok button would do.
                                                      dialog.OnOk();
                                                  }}});
    manager.Save();
    EXPECT_TRUE(std::filesystem::exists(Folder() / "mine.meqb"));
    EXPECT_TRUE(script.GetMissed().empty());
}

} // namespace
