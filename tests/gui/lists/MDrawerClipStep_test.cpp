// The painters' clip step: narrowed to a part of the saved clip, empty
// results leave the drawer alone, and the saved clip comes back.

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/lists/MDrawerClip.h"

namespace {

TEST(DrawerClipStep, IntersectsWithTheSavedClipAndRestoresIt)
{
    struct Case {
        const char* what;
        MRectT<int> rect;
        bool intersect;
        bool empty;
        MRectT<int> clip; // the drawer's clip while the record lives
    };
    const Case cases[] = {
        {"inside", {4, 4, 8, 8}, true, false, {4, 4, 8, 8}},
        {"overlapping the saved clip is cut to it", {0, 5, 30, 30}, true, false, {2, 5, 15, 15}},
        {"outside the saved clip", {20, 20, 25, 25}, true, true, {2, 2, 15, 15}},
        {"zero width (right = left - 1)", {6, 4, 5, 8}, true, true, {2, 2, 15, 15}},
        {"without intersecting, the rectangle itself", {0, 0, 19, 3}, false, false, {0, 0, 19, 3}},
        {"without intersecting, an empty rectangle", {5, 9, 9, 8}, false, true, {2, 2, 15, 15}},
    };
    for (const Case& c : cases) {
        MBitmap target(MVector2DT<int>{20, 20});
        MDrawerToMBitmap drawer(&target);
        drawer.SetClipRect({2, 2, 15, 15});
        {
            MDrawerClip record(drawer);
            EXPECT_EQ(record.Intersect(c.rect, c.intersect), !c.empty) << c.what;
            EXPECT_EQ(record.IsEmpty(), c.empty) << c.what;
            EXPECT_EQ(drawer.GetClipRect(), c.clip) << c.what;
        }
        EXPECT_EQ(drawer.GetClipRect(), (MRectT<int>{2, 2, 15, 15})) << "restored: " << c.what;
    }
}

}  // namespace
