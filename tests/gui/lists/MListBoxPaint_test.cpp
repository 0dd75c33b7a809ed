// List-box pictures against golden PNGs: a grid with check boxes in their
// three states and the selection, and newspaper columns of variable
// heights. The paint itself visits only the page's items.

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "tests/gui/lists/ListBoxWindow.h"
#include "tests/support/gui/GoldenImages.h"

namespace {

using lists_test::ListWindow;

MBitmap ListShot(ListWindow& lw)
{
    lw.w.Settle();
    MBitmap window;
    lw.w.test.system.GetScreenShot(&lw.w.window, window);
    // The list's own pixels.
    const MVector2DT<int> at = lw.list->GetOrigin(), size = lw.list->GetCurrentSize();
    MBitmap shot;
    shot.SetSize(size);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            shot.SetPixel(x, y, window.GetPixel(at.x + x, at.y + y));
    return shot;
}

TEST(ListBoxPaint, GridWithCheckBoxes)
{
    ListWindow lw({150, 70}, 20, 11);
    lw.w.test.style.metrics[MListBoxBase::kCheckBoxSizeMetric] = 10;
    lw.list->SetColumnCount(3);
    lw.list->SetItemChecks(true);
    lw.Show();
    lw.list->SetItemCheck(1, 1, false);
    lw.list->SetItemCheck(2, 2, false);
    lw.list->GetItem(4)->flags &= static_cast<uint8_t>(~kListItemHasCheckBox);
    lw.list->SetSelected(5, false);
    gui_test::ExpectMatchesGolden(ListShot(lw), "listbox_grid_checks");
}

TEST(ListBoxPaint, NewspaperColumns)
{
    ListWindow lw({180, 60}, 0, 0);
    lw.list->SetColumnCount(2);
    lw.list->SetMultiSelect(true);
    for (const char16_t* text : {u"one", u"two", u"three", u"four", u"five", u"six"})
        lw.list->AddTextItem(text);
    // A taller item: a content with an icon above its text.
    MContent tall(u"seven", 3);
    tall.Edit().picturePosition = 3;
    lw.list->AddItem(new MListBoxItem(tall));
    lw.Show();
    lw.list->SetItemSelected(2, true, false);
    gui_test::ExpectMatchesGolden(ListShot(lw), "listbox_newspaper_columns");
}

}  // namespace
