// Every message and question box the product and the framework show, laid
// out in our shipped styles on screens of common sizes: the box is sized to
// its wrapped text, so every glyph of every line the text lays out in lies
// inside the area the text is drawn into (nothing cut). The editor's error
// boxes, which name files, are drawn as written (never in the style's
// capitals): one of each cause of a refused change is kept as a picture in
// both styles.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/MContentDrawing.h"
#include "gui/MMessageBoxes.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MTexturedStyle.h"
#include "tests/gui/ModalScript.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/support/gui/TextFitDrawer.h"

namespace {

// Each kind selects one of the calls in RunBox. ErrorAsWritten is the error box whose text is not
// put into the style's capitals.
enum class BoxKind { Information, Error, ErrorAsWritten, Question, QuestionWithCancel };

// The text points at a string literal that lives for the whole program, so no copy is kept.
struct ShownMessage {
    BoxKind kind;
    const char* text;
};

// The texts as the code shows them (placeholders filled with typical
// values: a path, a name, a count).
const ShownMessage kShownMessages[] = {
    // product
    {BoxKind::Information,
     "Analysis has not been done. Typical reasons:\n- The playback wasn't active\n- The plugin is bypassed, so "
     "that it doesn't receive any signal from the host."},
    // editor
    {BoxKind::Information, "Default editor size has successfuly been set."},
    {BoxKind::Information, "Default settings have successfuly been set."},
    {BoxKind::Question, "Are you sure you want to reset the default editor size and style?"},
    {BoxKind::Information, "Keyboard input for plugin windows has been enabled, please restart the host."},
    {BoxKind::Information, "Keyboard input for plugin windows has been disabled, please restart the host."},
    {BoxKind::Information, "12 presets have been added."},
    {BoxKind::Information,
     "There are no new presets available. Note that presets are managed by our administrators and this is done "
     "usually once a week."},
    {BoxKind::Error, "Couldn't connect to Vantrel server. Please check your internet connection."},
    {BoxKind::Information, "No new updates have been found."},
    {BoxKind::Information, "Your note has successfully been posted."},
    {BoxKind::Error, "The benchmark could not process any audio."},
    // presets
    {BoxKind::Question,
     "Are you sure you want to delete selected folder 'Drums and percussion' including all presets and "
     "subfolders?"},
    {BoxKind::Question, "Are you sure you want to replace selected preset 'Wide stereo room' ?"},
    {BoxKind::Question, "Are you sure you want to replace selected preset?"},
    {BoxKind::Question, "Are you sure you want to delete selected preset 'Wide stereo room' ?"},
    {BoxKind::Question, "Are you sure you want to delete selected preset?"},
    {BoxKind::QuestionWithCancel,
     "Do you want to replace contents of the selected folder?\n\nIf you select YES, all presets and folders will be "
     "destroyed and the imported data will be used instead. If you choose NO, the new presets and folders will be "
     "added, but existing presets will remain there."},
    {BoxKind::Information, "Contents have been replaced with 128 new presets."},
    {BoxKind::Information, "128 new presets have been added."},
    // modulation editors
    {BoxKind::Information, "There must be at least one parameter for each modulator."},
    {BoxKind::Information, "There must be at least one parameter for each multiparameter."},
    // framework dialogs
    {BoxKind::Question, "Are you sure you want to cancel the operation?"},
    {BoxKind::Question, "Are you sure you want to close the application?"},
    {BoxKind::Information, "You have to select a file."},
    {BoxKind::Question,
     "Are you sure you want to rewrite file \"/home/user/Documents/Vantrel/Kestrune/Exports/Drum room "
     "alignment.xml\"?"},
    {BoxKind::Error, "Sorry, directory Documents/Vantrel/Kestrune/Exports is not accessible."},
    {BoxKind::Error, "Error loading file \"/home/user/Documents/Equalizer curves/Bright vocal.xml\"."},
    {BoxKind::Error, "Error saving file \"/home/user/Documents/Equalizer curves/Bright vocal.xml\"."},
    {BoxKind::Error, "The name \"con:aux\" cannot be used."},
    {BoxKind::Error, "The folder \"/home/user/Documents/Vantrel\" cannot be deleted."},
    {BoxKind::Information,
     "GPU acceleration has been disabled. Please restart your host. Note that non-accelerated graphics will require "
     "much more CPU power and will probably look slightly different."},
    {BoxKind::Information, "Basic GPU acceleration has been enabled. Please restart your host."},
    {BoxKind::Information, "GPU acceleration has been enabled. Please restart your host."},
    {BoxKind::Error,
     "The style file \"/home/user/.local/share/Vantrel/MTexturedStyles/Minimalistic.mstyle\" could not be opened, "
     "so the style that came with the software is used instead. Reinstalling the software restores the style files."
     "\n\nInvalid file contents. Could not read required data from stream."},
    {BoxKind::Error, "Could not acquire lock."},
    // a change of a configuration file refused, with the file and why, as
    // the editor shows it
    {BoxKind::ErrorAsWritten,
     "File \"/home/user/.local/share/Vantrel/MPluginConfiguration.xml.lock\" could not be created. Make sure there "
     "is no write-protected file already existing.\nRead-only file system"},
    {BoxKind::ErrorAsWritten,
     "Could not acquire lock.\nTimed out after 10 s waiting for another process that holds "
     "\"/home/user/.local/share/Vantrel/GlobalConfiguration.xml.lock\"."},
    {BoxKind::ErrorAsWritten,
     "The configuration file \"/home/user/.local/share/Vantrel/MPluginConfiguration.xml\" could not be read; it is "
     "left as it is.\nPermission denied"},
    {BoxKind::Error, "Invalid file contents. Could not read required data from stream."},
};

// Work areas of common screens (a 25-pixel bar at the top).
const MVector2DT<int> kScreens[] = {{1024, 768}, {1280, 1024}, {1920, 1080}, {2560, 1440}};

// Members are destroyed in reverse order, so the windows go before the offscreen system and the
// style they were given pointers to. The windows object is created in the body, after the style is
// loaded and the screens are set.
struct ShippedStyleWindows {
    gui_test::TemporaryHome home;
    MTexturedStyle style;
    MWindowSystemOffscreen system;
    std::unique_ptr<MWindows> windows;

    ShippedStyleWindows(MVector2DT<int> screen, MStyleArt::Look look)
    {
        styles_test::LoadShipped(style, styles_test::ShippedStyleBytes(look));
        // Coordinates are inclusive, hence screen − 1. The first rect is the whole screen and the
        // second is the work area below the 25-pixel bar.
        system.GetDisplay().SetScreens({{{0, 0, screen.x - 1, screen.y - 1}, {0, 25, screen.x - 1, screen.y - 1}}});
        windows = std::make_unique<MWindows>(&system, &style);
    }
    // The box being shown is taken to be the last window in the list. The result is null when no
    // window is open or the last one is not a message dialog.
    MMessageDialogWindow* Box()
    {
        const MPointerList<MControl>& shown = windows->GetWindows();
        return shown.GetCount() > 0 ? dynamic_cast<MMessageDialogWindow*>(shown[shown.GetCount() - 1]) : nullptr;
    }
};

// Each call shows its box modally; the script set up before the call inspects the box and closes
// it so the call can finish.
void RunBox(BoxKind kind, const MString& text)
{
    const MContent content = MContent::FromText(text);
    switch (kind) {
    case BoxKind::Information: ShowInformationMessage(content, nullptr); break;
    case BoxKind::Error: ShowErrorMessage(content, nullptr); break;
    case BoxKind::ErrorAsWritten: ShowErrorMessageAsWritten(content, nullptr); break;
    case BoxKind::Question: AskQuestion(content, nullptr, true); break;
    case BoxKind::QuestionWithCancel: AskQuestionWithCancel(content, nullptr, 1); break;
    }
}

constexpr MStyleArt::Look kLooks[] = {MStyleArt::Look::Default, MStyleArt::Look::Minimalistic};

// Every message is checked in both looks on each screen size, giving 2 × 4 layouts per text. The
// trace names the look, the screen and the text, so a failure shows which of them was laid out.
TEST(MessageBoxFit, EveryShownMessageFitsItsBox)
{
    for (const MStyleArt::Look look : kLooks)
    for (const MVector2DT<int> screen : kScreens) {
        // New windows and a new style per look and screen, so wrapping from one screen size cannot
        // carry into another.
        ShippedStyleWindows shipped(screen, look);
        for (const ShownMessage& message : kShownMessages) {
            SCOPED_TRACE(std::string(MStyleArt::LookName(look)) + " " + std::to_string(screen.x) + "x" +
                         std::to_string(screen.y) + ": " + message.text);
            bool seen = false;
            // This runs while the box is modal. It lays out the info text again through a drawer
            // that counts glyphs falling inside and outside the text area, then closes the box
            // with Ok.
            gui_test::DuringModalRun script([&] {
                MMessageDialogWindow* box = shipped.Box();
                ASSERT_NE(box, nullptr);
                auto* info = static_cast<MStatic*>(box->GetInfo());
                const MVector2DT<int> size = info->GetCurrentSize();
                // The picture is the size of the info control, so drawing targets the same area
                // the box gives its text.
                MBitmap picture(size);
                gui_test::TextFitDrawer drawer(info, &shipped.style);
                drawer.SetTarget(&picture);
                const MRectT<int> area = info->GetClientMargins();
                DrawContent(info->GetContent(), drawer, area);
                // At least one glyph must be inside, so a box with no drawn text cannot pass
                // merely by having nothing outside.
                EXPECT_GT(drawer.glyphsInside, 0);
                // The message reports the line count and the inclusive area size (x2 + 1 − x1),
                // which helps find where wrapping went wrong.
                EXPECT_EQ(drawer.glyphsOutside, 0) << drawer.lines << " lines in " << area.x2 + 1 - area.x1 << "x"
                                                   << area.y2 + 1 - area.y1;
                seen = true;
                box->Close(MModalValue::Ok);
            });
            RunBox(message.kind, MString(message.text));
            // Confirms the script actually ran, meaning a box appeared for this text.
            EXPECT_TRUE(seen);
        }
    }
}

// The editor's refusal boxes as the user sees them, in both styles.
TEST(MessageBoxFit, ARefusedChangeIsDrawnAsWrittenInBothStyles)
{
    for (const MStyleArt::Look look : kLooks) {
        // A single 1280 × 1024 screen keeps the reference pictures comparable.
        ShippedStyleWindows shipped({1280, 1024}, look);
        // Only ErrorAsWritten messages are counted, so the reference pictures are numbered 0, 1, 2
        // in the order those messages appear in the table.
        int32_t index = 0;
        for (const ShownMessage& message : kShownMessages) {
            if (message.kind != BoxKind::ErrorAsWritten)
                continue;
            SCOPED_TRACE(message.text);
            bool seen = false;
            gui_test::DuringModalRun script([&] {
                MMessageDialogWindow* box = shipped.Box();
                ASSERT_NE(box, nullptr);
                MBitmap shot;
                // The screenshot is of the box as the offscreen window system shows it, not a
                // separate redraw of its text.
                ASSERT_TRUE(box->GetWindowSystem()->GetScreenShot(box, shot));
                // Each picture is compared with the stored reference named by its index and the
                // look's name.
                gui_test::ExpectMatchesGolden(shot, "refused_change_" + std::to_string(index) + "_" +
                                                        MStyleArt::LookName(look));
                seen = true;
                box->Close(MModalValue::Ok);
            });
            RunBox(message.kind, MString(message.text));
            EXPECT_TRUE(seen);
            // Incremented after the box has run, so the name used inside the script matches the
            // message just shown.
            ++index;
        }
    }
}

}  // namespace
