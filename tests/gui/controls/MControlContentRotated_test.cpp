// A content control's rotated text: the text measured in the control's
// font, turned a quarter turn either way into an alpha mask that replaces
// the content, and drawn again after a style change.

#include <gtest/gtest.h>

#include "graphics/MAlphaMask.h"
#include "gui/controls/MControlContent.h"
#include "tests/gui/controls/ValueControlTestSupport.h"

namespace {

// The coverage mask the content holds after measuring.
const MAlphaMask* RotatedMask(MControlContent& control)
{
    int32_t width = 0, height = 0;
    control.GetMinimalContentSize(width, height);
    return control.GetContent().Get().alphaMask;
}

// The rows with coverage: the first and the last, -1 for none.
MVector2DT<int> InkRows(const MAlphaMask& mask)
{
    MVector2DT<int> rows{-1, -1};
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            if (mask.GetRow(y)[x] > 128) {
                rows.x = rows.x < 0 ? y : rows.x;
                rows.y = y;
                break;
            }
    return rows;
}

TEST(ContentRotatedText, TurnsEitherWayIntoATallMask)
{
    values_test::ValueWindow w;
    auto* down = new MControlContent(&w.window, "down", MContent::FromText("x"));
    auto* up = new MControlContent(&w.window, "up", MContent::FromText("x"));
    w.Show(down, {40, 120});
    down->SetRotatedText("Ixxxx", false);
    up->SetRotatedText("Ixxxx", true);
    const MAlphaMask* downMask = RotatedMask(*down);
    const MAlphaMask* upMask = RotatedMask(*up);
    ASSERT_TRUE(downMask && upMask);
    EXPECT_GT(downMask->GetHeight(), downMask->GetWidth());
    EXPECT_EQ(downMask->GetWidth(), upMask->GetWidth());
    EXPECT_EQ(downMask->GetHeight(), upMask->GetHeight());
    EXPECT_EQ(down->GetContent().Get().pictureKind, MContentData::PictureAlphaMask);
    EXPECT_EQ(down->GetContent().Get().pictureColorIndex, 1);
    // The two turns are half a turn apart, and differ for a text that is
    // not symmetric under half a turn.
    const int32_t width = downMask->GetWidth(), height = downMask->GetHeight();
    int32_t mismatches = 0, differences = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            mismatches += downMask->GetRow(y)[x] != upMask->GetRow(height - 1 - y)[width - 1 - x];
            differences += downMask->GetRow(y)[x] != upMask->GetRow(y)[x];
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(differences, 0);
    // Clockwise the text reads downwards: the tall "I" comes first, at the
    // top, and spans more columns than the short "x" at the bottom.
    const auto inkIn = [&](int32_t y) {
        int32_t count = 0;
        for (int32_t x = 0; x < width; ++x)
            count += downMask->GetRow(y)[x] > 128;
        return count;
    };
    EXPECT_GT(inkIn(InkRows(*downMask).x), inkIn(InkRows(*downMask).y));

    // A style change drops the mask; the next measure renders it again.
    down->ReleaseStyleResources();
    EXPECT_EQ(downMask->GetWidth(), 0);
    const MAlphaMask* again = RotatedMask(*down);
    ASSERT_TRUE(again);
    EXPECT_GT(again->GetHeight(), again->GetWidth());
}

// The mask comes with the first turned text: a control without one releases
// its style resources and measures its content, and turns a text given later.
TEST(ContentRotatedText, AControlWithoutOneReleasesMeasuresAndTurnsOneLater)
{
    values_test::ValueWindow w;
    auto* plain = new MControlContent(&w.window, "plain", MContent::FromText("x"));
    w.Show(plain, {40, 120});
    plain->ReleaseStyleResources();
    EXPECT_EQ(RotatedMask(*plain), nullptr);
    int32_t width = 0, height = 0;
    plain->GetMinimalContentSize(width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    plain->SetRotatedText("Ixxxx", false);
    const MAlphaMask* mask = RotatedMask(*plain);
    ASSERT_TRUE(mask);
    EXPECT_GT(mask->GetHeight(), mask->GetWidth());
}

} // namespace
