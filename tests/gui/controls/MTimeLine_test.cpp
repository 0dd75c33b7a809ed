// The time line: slots as wide as the widest label, the current step's
// emphasis kept in the owner's contents.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/MTimeLine.h"
#include "tests/gui/controls/PanesTestSupport.h"

namespace {

using panes_test::PlaceAt;
using panes_test::ScriptedWindow;

// A label of a fixed extent that records where it was drawn.
class TimeLineLabel : public MContentObject {
public:
    // The label shares the drawn vector with the window, so each Draw call can be checked after
    // painting; copies made by Clone push into the same vector.
    TimeLineLabel(int32_t width, std::shared_ptr<std::vector<MRectT<int>>> drawn) : fWidth(width), fDrawn(drawn) {}
    MContentObject* Clone() const override { return new TimeLineLabel(*this); }
    void Draw(const MContent&, MDrawer&, const MRectT<int>& rect) override { fDrawn->push_back(rect); }
    // Every measuring method gives the same fixed size, fWidth by 14, and IsWrapping is false, so
    // the time line sees exactly the widths 40, 70 and 50 set below.
    void GetExtent(const MContent&, MDrawer&, int32_t& width, int32_t& height) override
    {
        width = fWidth;
        height = 14;
    }
    bool IsWrapping(MDrawer&) override { return false; }
    int32_t GetWidth(const MContent&, MDrawer&, int32_t) override { return fWidth; }
    int32_t GetHeight(const MContent&, MDrawer&, int32_t, int32_t* used) override
    {
        // The used pointer may be null, so it is written only when given.
        if (used)
            *used = fWidth;
        return 14;
    }
    int32_t GetMinimalWidth(const MContent&, MDrawer&) override { return fWidth; }
    int32_t GetUnwrappedHeight(const MContent&, MDrawer&) override { return 14; }

private:
    int32_t fWidth;
    std::shared_ptr<std::vector<MRectT<int>>> fDrawn;
};

struct TimeLineWindow : ScriptedWindow {
    // One vector, shared by the window and all three labels, gathers the rectangle of each label
    // drawn.
    std::shared_ptr<std::vector<MRectT<int>>> drawn = std::make_shared<std::vector<MRectT<int>>>();
    MArray<MContent> items;
    MTimeLine* line;
    TimeLineWindow()
    {
        // Contents without borders: their extents are the labels' own.
        test.style.metrics[2] = 0;
        test.style.metrics[3] = 0;
        // The widest label is 70, so three equal slots of 70 make the 210 pixels the line is
        // placed at and measured to need.
        for (int32_t width : {40, 70, 50}) {
            MContent content;
            content.Edit().SetExternal(new TimeLineLabel(width, drawn), true);
            items.Add(content);
        }
        // The line gets the address of items, and SetCurrent later writes the opacities into these
        // same contents, which the painting test reads back.
        line = new MTimeLine(&window, "TimeLine", &items);
        PlaceAt(line, {0, 0}, {210, 60});
        Show();
    }
};

TEST(TimeLineSize, EveryStepGetsTheWidestLabelsSlot)
{
    TimeLineWindow w;
    int32_t width = 0, height = 0;
    w.line->GetMinimalContentSize(width, height);
    EXPECT_EQ(width, 210);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(w.line->GetLayoutRatio().y, 0);
    EXPECT_EQ(w.line->GetLayoutBorder().y, 10);
    EXPECT_TRUE(w.line->HasFlag(MControlFlag::Transparent));
}

TEST(TimeLinePainting, LabelsSitInTheirSlotsAndTheCurrentOneIsOpaque)
{
    struct Case {
        int32_t current;
        uint8_t opacities[3];
    };
    // With current 1, only step 1 is opaque at 255 and the others are dimmed to 170; current 7 is
    // past the three steps, so all three stay at 170.
    const Case cases[] = {{1, {170, 255, 170}}, {7, {170, 170, 170}}};
    for (const Case& c : cases) {
        TimeLineWindow w;
        w.line->SetCurrent(c.current);
        panes_test::StyleDrawing drawing({210, 60});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(w.line, &w.test.style);
        drawer.SetTarget(&drawing.bitmap);
        w.line->Paint(&drawer);
        // Each of the three labels is drawn exactly once per paint.
        ASSERT_EQ(w.drawn->size(), 3u);
        // Slots of 70: left edges at i x 209 / 3, bottoms 16 above the inner bottom.
        EXPECT_EQ((*w.drawn)[0].x1, 0);
        // Worked through: 1 x 209 / 3 is 69.67, truncated to 69, and 2 x 209 / 3 is 139.33,
        // truncated to 139, which is also where slot 1 ends.
        EXPECT_EQ((*w.drawn)[1].x1, 69);
        EXPECT_EQ((*w.drawn)[1].x2, 139);
        EXPECT_EQ((*w.drawn)[2].x1, 139);
        EXPECT_EQ((*w.drawn)[2].y2, 59 - 16);
        for (int32_t i = 0; i < 3; ++i) {
            // The emphasis is kept in the contents themselves, text and picture opacity alike.
            EXPECT_EQ(w.items[i].Get().textOpacity, c.opacities[i]) << c.current << " " << i;
            EXPECT_EQ(w.items[i].Get().pictureOpacity, c.opacities[i]) << c.current << " " << i;
        }
    }
}

} // namespace
