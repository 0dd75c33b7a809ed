// A cursor releases its platform cursor and its picture exactly once.

#include <memory>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/MCursor.h"

namespace {

// Counts its own destruction, so a test can tell whether the cursor deleted an attached object.
struct CursorCountedObject : MObject {
    explicit CursorCountedObject(int32_t* counter) : deaths(counter) {}
    ~CursorCountedObject() override { ++*deaths; }
    int32_t* deaths;
};

TEST(CursorResource, DestructionReleasesTagsAndPictureOnce)
{
    // Separate counters for the object the cursor owns and the one it only borrows.
    int32_t owned = 0, borrowed = 0;
    CursorCountedObject notOwned(&borrowed);
    {
        MCursor cursor;
        cursor.SetPicture(std::make_unique<MBitmap>(MVector2DT<int>{3, 3}), {1, 2}, 80);
        MTagSet<8>& tags = cursor.GetTags();
        tags.GetItem(0).id = 7; // the platform cursor the window system built
        tags.GetItem(0).tag.SetObject(new CursorCountedObject(&owned), true);
        tags.GetItem(5).id = 9;
        // Passed as not owned (false): the cursor must leave this stack object alone when it is
        // destroyed.
        tags.GetItem(5).tag.SetObject(&notOwned, false);
        EXPECT_EQ(cursor.GetHotSpot(), (MVector2DT<int>{1, 2}));
        EXPECT_EQ(cursor.GetMinimalAlpha(), 80);
    }
    // Leaving the scope destroys the cursor. The owned tag object dies once and the borrowed one
    // not at all.
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(borrowed, 0);
}

TEST(CursorResource, ClearLeavesAnEmptyUsableCursor)
{
    MCursor empty;
    // Clearing a cursor that never had a picture or tags leaves it empty, with slot 0 free.
    empty.Clear();
    EXPECT_EQ(empty.GetPicture(), nullptr);
    EXPECT_EQ(empty.GetTags().FindFree(), 0);

    int32_t owned = 0;
    MCursor cursor;
    cursor.SetPicture(std::make_unique<MBitmap>(MVector2DT<int>{2, 2}), {1, 1});
    cursor.GetTags().GetItem(3).id = 1;
    cursor.GetTags().GetItem(3).tag.SetObject(new CursorCountedObject(&owned), true);
    // Clear deletes the owned tag object, drops the picture and empties the tag slot, so the
    // cursor can be reused.
    cursor.Clear();
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(cursor.GetPicture(), nullptr);
    EXPECT_EQ(cursor.GetTags().Find(1), -1);
    // A new picture after the release drops nothing twice.
    cursor.SetPicture(std::make_unique<MBitmap>(MVector2DT<int>{2, 2}), {0, 0});
    EXPECT_NE(cursor.GetPicture(), nullptr);
    // Still 1: setting the new picture does not delete the already released object again.
    EXPECT_EQ(owned, 1);
}

}  // namespace
