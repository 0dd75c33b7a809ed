/*
 * Checks the look of contents drawn by the test style against stored golden images, one per case.
 * For each case a fresh style and a white bitmap of the case's size are made, and the drawer's
 * clip is set to the whole bitmap. Then the case's build function fills an empty content (text,
 * icon, colour, picture position, wrapping or STML markup) and DrawContent renders it into the
 * full rectangle. ExpectMatchesGolden then compares the bitmap with the golden stored under the
 * case's name, so the name must stay unique and match the stored image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MSTMLContent.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestStyle.h"

namespace {

struct PictureCase {
    const char* name;
    MVector2DT<int> size;
    std::function<void(MContent&)> build;
};

// Contents drawn straight into a software drawer with the test style, on
// white, against golden pictures.
TEST(ContentPictures, ContentsDrawnWithTheTestStyle)
{
    const PictureCase cases[] = {
        {"content_text_centred", {120, 30},
         [](MContent& c) {
             c.Edit().SetText("Kestrune");
             c.Edit().alignment = 0;
         }},
        {"content_icon_left_of_text", {120, 24},
         [](MContent& c) {
             c.Edit().SetText("Analyse");
             c.Edit().SetIcon(2);
             c.Edit().colorIndex = 4;
         }},
        {"content_icon_above_text", {80, 40},
         [](MContent& c) {
             c.Edit().SetText("Delay");
             c.Edit().SetIcon(4);
             c.Edit().picturePosition = 3;
             // Layout flags 1 with the picture above the text; the content_wrapped_text case uses
             // 0, so its long text wraps over several lines in 90 pixels.
             c.Edit().textLayoutFlags = 1;
             c.Edit().picturePlacement = 0;
         }},
        {"content_wrapped_text", {90, 50},
         [](MContent& c) {
             c.Edit().SetText("Tracks of one source aligned in time");
             c.Edit().textLayoutFlags = 0;
         }},
        {"content_stml", {140, 30}, [](MContent& c) { SetContentSTML(c, "<b>Group</b> A, main track"); }},
    };
    for (const PictureCase& c : cases) {
        gui_test::TestStyle style;
        MBitmap bitmap(c.size);
        bitmap.Fill({255, 255, 255, 255});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, &style);
        drawer.SetTarget(&bitmap);
        drawer.SetClipRect({0, 0, c.size.x - 1, c.size.y - 1});
        MContent content;
        c.build(content);
        DrawContent(content, drawer, {0, 0, c.size.x - 1, c.size.y - 1});
        gui_test::ExpectMatchesGolden(bitmap, c.name);
    }
}

}  // namespace
