/*
 * Tests the layout classes that place an owner control's children: side bands, vertical stacks
 * that share height by ratio, a page switch, fixed margins and corner placement. Each test builds
 * a fresh TestWindows environment and an owner control, then creates a layout on the heap with the
 * owner as its parent. It fills the layout through AddChild, AddControl or XML loading, calls
 * Arrange with an inclusive rectangle, and checks the leftover rectangle it returns and each
 * child's bounds. The expected numbers assume a layout spacing of 4 unless a test overwrites style
 * metric 4.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::TestWindows;

// Makes an unnamed child of owner with the given stored size and layout ratio and registers it
// with the layout; the ratio is passed through as given.
MControl* AddChild(MControl& owner, MLayout& layout, MVector2DT<int> size, MVector2DT<int> ratio)
{
    MControl* child = new MControl(&owner, "");
    child->StoreSize(size);
    child->SetLayoutRatio(ratio);
    layout.AddControl(child);
    return child;
}

// Rectangles are inclusive, so a control at (160, 0) of size 40 by 100 gives (160, 0, 199, 99).
MRectT<int> Bounds(const MControl* control)
{
    const MVector2DT<int> p = control->GetPosition(), s = control->GetSize();
    return {p.x, p.y, p.x + s.x - 1, p.y + s.y - 1};
}

// One band direction, the child's stored size and ratio, the cell the child should get and the
// leftover rectangle Arrange should return.
struct SideCase {
    int32_t direction;
    MVector2DT<int> size;
    MVector2DT<int> ratio;
    MRectT<int> cell;
    MRectT<int> rest;
};

// One visible control, spacing 4, in (0, 0, 199, 99).
TEST(SideLayouts, ABandTakesItsSideAndLeavesTheRest)
{
    // Traced with spacing 4: Left takes x 0..39, skips 40..43 and leaves x from 44; Right takes
    // 160..199 (200 - 40) and leaves up to 155; Top takes y 0..29 and leaves y from 34; Bottom
    // takes 70..99 and leaves up to 65.
    const SideCase cases[] = {
        {MLayoutSide::Left, {40, 10}, {100, 1}, {0, 0, 39, 99}, {44, 0, 199, 99}},
        {MLayoutSide::Right, {40, 10}, {100, 1}, {160, 0, 199, 99}, {0, 0, 155, 99}},
        {MLayoutSide::Top, {10, 30}, {1, 100}, {0, 0, 199, 29}, {0, 34, 199, 99}},
        {MLayoutSide::Bottom, {10, 30}, {1, 100}, {0, 70, 199, 99}, {0, 0, 199, 65}},
    };
    for (const SideCase& c : cases) {
        // A fresh environment per case, so nothing carries over from one direction to the next.
        TestWindows test;
        MControl owner(nullptr, "owner");
        auto* layout = new MLayoutSide(&owner, c.direction);
        MControl* child = AddChild(owner, *layout, c.size, c.ratio);
        EXPECT_EQ(layout->Arrange(&owner, {0, 0, 199, 99}), c.rest) << "direction " << c.direction;
        EXPECT_EQ(Bounds(child), c.cell) << "direction " << c.direction;
    }
}

TEST(SideLayouts, EmptyOrHiddenBandsLeaveTheRectangle)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    auto* empty = new MLayoutLeft(&owner);
    // A layout without controls reports no space and hands the rectangle back untouched.
    EXPECT_EQ(empty->GetSpace(), 0);
    EXPECT_EQ(empty->Arrange(&owner, {0, 0, 199, 99}), (MRectT<int>{0, 0, 199, 99}));
    auto* bottom = new MLayoutBottom(&owner);
    // Both children are hidden, so neither takes room even though they have sizes.
    AddChild(owner, *bottom, {20, 20}, {100, 0})->SetFlag(MControlFlag::Visible, false);
    AddChild(owner, *bottom, {20, 30}, {100, 0})->SetFlag(MControlFlag::Visible, false);
    EXPECT_EQ(bottom->Arrange(&owner, {0, 0, 199, 99}), (MRectT<int>{0, 0, 199, 99}));
}

TEST(SideLayouts, InvalidDirectionThrows)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    // Direction 7 is none of the four sides; the layout is still constructed, and only Arrange
    // rejects it.
    MLayoutSide layout(nullptr, 7);
    EXPECT_THROW(layout.Arrange(&owner, {0, 0, 9, 9}), MException);
}

// space goes into style metric 4; the last three fields are the expected first height, second top
// and second height.
struct StackCase {
    const char* what;
    int32_t space;  // the style's layout space
    int32_t height; // of the rectangle
    int32_t firstRatio, secondRatio;
    int32_t firstHeight, secondTop, secondHeight;
};

TEST(ClientLayouts, RatiosShareTheFreeHeight)
{
    // With spacing 0, 1 : 2 of 100 gives the first 33 and the second the remaining 67, starting at
    // 33. With spacing 1 in 101, the free 100 splits 50 and 50, and the second starts at 50 + 1 =
    // 51.
    const StackCase cases[] = {
        {"1 : 2 in 100", 0, 100, 1, 2, 33, 33, 67},
        {"1 : 1 in 101 with spacing 1", 1, 101, 1, 1, 50, 51, 50},
    };
    for (const StackCase& c : cases) {
        TestWindows test;
        test.style.metrics[4] = c.space;
        MControl owner(nullptr, "owner");
        auto* layout = new MLayoutVertical(&owner);
        MControl* first = AddChild(owner, *layout, {10, 5}, {100, c.firstRatio});
        MControl* second = AddChild(owner, *layout, {10, 5}, {100, c.secondRatio});
        // The vertical layout uses the whole rectangle, so the leftover is empty.
        EXPECT_TRUE(layout->Arrange(&owner, {0, 0, 49, c.height - 1}).IsEmpty()) << c.what;
        EXPECT_EQ(first->GetSize().y, c.firstHeight) << c.what;
        EXPECT_EQ(second->GetPosition().y, c.secondTop) << c.what;
        EXPECT_EQ(second->GetSize().y, c.secondHeight) << c.what;
    }
}

TEST(ClientLayouts, ACollapsedControlCountsZeroButKeepsItsHeightWhenArranged)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    auto* layout = new MLayoutVertical(&owner);
    // A stored height of 30 and collapsed size (0, 0): the minimal measure reports 0, yet Arrange
    // still places it at 30, so the next control starts at 30 plus spacing 4.
    MControl* folded = AddChild(owner, *layout, {50, 30}, {100, 0});
    folded->SetFlag(MControlFlag::Collapsed);
    folded->SetCollapsedSize({0, 0});
    MControl* next = AddChild(owner, *layout, {50, 10}, {100, 0});
    EXPECT_EQ(MLayout::kMinimal.Height(folded), 0);
    layout->Arrange(&owner, {0, 0, 99, 99});
    EXPECT_EQ(next->GetPosition().y, 30 + 4);
}

TEST(LayoutBase, DefaultBordersOverrideTheControlsOwn)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MXMLItem element;
    element.SetAttribute("deflayoutborderx", "0");
    auto* layout = new MLayoutTop(&owner);
    // deflayoutborderx = 0 becomes the layout's default x border; it replaces the child's own 5
    // when the child is added, while its y border 6 stays.
    layout->LoadFromXml(element);
    MControl* child = new MControl(&owner, "child");
    child->SetLayoutBorder({5, 6});
    layout->AddControl(child);
    EXPECT_EQ(child->GetLayoutBorder(), (MVector2DT<int>{0, 6}));
    EXPECT_TRUE(child->HasFlag(MControlFlag::PlacedByLayout));
    EXPECT_EQ(child->GetOwningLayout(), layout);
    // Deleting the child removes it from its owning layout, so the count drops back to 0.
    delete child;
    EXPECT_EQ(layout->GetControlCount(), 0);
}

TEST(SwitchLayout, SizesForEveryPageAndShowsOne)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    auto* pages = new MLayoutSwitch(&owner, true);
    MControl* a = AddChild(owner, *pages, {10, 10}, {100, 100});
    MControl* b = AddChild(owner, *pages, {50, 20}, {100, 100});
    MControl* c = AddChild(owner, *pages, {30, 40}, {100, 100});
    pages->SetActiveControl(a, false);
    EXPECT_FALSE(b->IsVisible());
    MLayoutSizes sizes;
    // The current size is the largest width (50, from b) and the largest height (40, from c) over
    // all pages, including the hidden ones.
    pages->ComputeCurrentSize(&owner, sizes);
    EXPECT_EQ(sizes.clientWidth, 50);
    EXPECT_EQ(sizes.clientHeight, 40);
    pages->SetActiveControl(c, false);
    // Only the active page is arranged, filling the whole rectangle, so nothing is left over.
    EXPECT_TRUE(pages->Arrange(&owner, {5, 5, 104, 64}).IsEmpty());
    EXPECT_EQ(Bounds(c), (MRectT<int>{5, 5, 104, 64}));
    pages->SetActiveControl(nullptr, false);
    EXPECT_FALSE(a->IsVisible() || b->IsVisible() || c->IsVisible());
    // With no active page every page is hidden and the rectangle comes back unchanged.
    EXPECT_EQ(pages->Arrange(&owner, {5, 5, 104, 64}), (MRectT<int>{5, 5, 104, 64}));
}

// An occupy-border layout read from "x1", "y1", "x2" and "y2".
MLayoutOccupyBorder* LoadMargins(MControl& owner, std::array<const char*, 4> values)
{
    auto* margins = new MLayoutOccupyBorder(&owner);
    MXMLItem element;
    const char* names[] = {"x1", "y1", "x2", "y2"};
    // The four attribute values are set in the order x1, y1, x2, y2.
    for (int i = 0; i < 4; ++i)
        element.SetAttribute(names[i], values[i]);
    margins->LoadFromXml(element);
    return margins;
}

TEST(OccupyBorderLayout, TakesItsMarginsAndNoControls)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutOccupyBorder* margins = LoadMargins(owner, {"3", "4", "5", "6"});
    // Margins 3, 4, 5, 6 on (0, 0, 99, 49) give x1 3, y1 4, x2 99 - 5 = 94 and y2 49 - 6 = 43.
    EXPECT_EQ(margins->Arrange(&owner, {0, 0, 99, 49}), (MRectT<int>{3, 4, 94, 43}));
    MControl* child = new MControl(&owner, "child");
    try {
        margins->AddControl(child);
        // Reached only if AddControl returns normally instead of throwing.
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.GetMessage(), MString("Service \"add control to occupy-space layout\" is not implemented."));
        EXPECT_EQ(e.GetCode(), 1);
    }
}

TEST(OccupyBorderLayout, DistancesBeyondAnyScreenAreHeldSoTheSumsStayWithin32Bits)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    MLayoutOccupyBorder* margins = LoadMargins(owner, {"-99999999999", "4", "4", "25555555555555555555"});
    // x1 is held at -100000, so a negative margin widens the rectangle; x2 is 99 - 4 = 95; the
    // huge bottom margin would push y2 far above y1, and the result stops at y1 (4).
    EXPECT_EQ(margins->Arrange(&owner, {0, 0, 99, 49}), (MRectT<int>{-100000, 4, 95, 4}));
    MLayoutSizes sizes;
    margins->ComputeSize(&owner, sizes, MLayout::kMinimal);
    // The measured height less the layout's own spacing is the two vertical margins: 4 + 100000,
    // so the held bottom margin is 100000.
    EXPECT_EQ(sizes.height - margins->GetSpace(), 100004);
}

// A 10 by 10 control placed in the corner layout by its target.
MControl* PlaceTenByTen(MControl& owner, MLayoutCorner& corners, const char* target)
{
    MControl* control = new MControl(&owner, "placed");
    // Minimal and stored size are both 10 by 10; the placement comes from the "target" attribute
    // alone.
    control->SetMinimalSize({10, 10});
    control->StoreSize({10, 10});
    MXMLItem element;
    element.SetAttribute("target", target);
    corners.LoadControlPlacement(control, element);
    return control;
}

TEST(CornerLayout, AVisibleCornerWidensItsBands)
{
    TestWindows test;
    MControl owner(nullptr, "owner");
    auto* corners = new MLayoutCorner(&owner);
    MControl* corner = PlaceTenByTen(owner, *corners, "CORNER0");
    const int32_t s = 4;
    // CORNER0 sits at the top left at (0, 0, 9, 9), so both the top and the left band grow to 10,
    // and the client starts after 10 plus spacing 4.
    EXPECT_EQ(corners->Arrange(&owner, {0, 0, 99, 99}), (MRectT<int>{10 + s, 10 + s, 99, 99}));
    EXPECT_EQ(Bounds(corner), (MRectT<int>{0, 0, 9, 9}));
    delete corner; // its corner is empty again
    EXPECT_EQ(corners->Arrange(&owner, {0, 0, 99, 99}), (MRectT<int>{0, 0, 99, 99}));
    MXMLItem wrong;
    wrong.SetAttribute("target", "middle");
    // "middle" names no placement, so loading it throws.
    EXPECT_THROW(corners->LoadControlPlacement(new MControl(&owner, "x"), wrong), MException);
}

// What the layout measures beside the client is what arranging takes from
// the rectangle: a lone bar along one side keeps its spacing in both.
TEST(CornerLayout, MeasuresTheRoomItArranges)
{
    TestWindows test;
    // Each target is placed alone in a fresh owner; the measured width and height must equal what
    // Arrange took from the 100 by 100 rectangle.
    for (const char* target : {"bottom", "right", "top", "left", "corner3"}) {
        MControl owner(nullptr, "owner");
        auto* corners = new MLayoutCorner(&owner);
        PlaceTenByTen(owner, *corners, target);
        MLayoutSizes measured;
        corners->ComputeMinimalSize(&owner, measured);
        const MRectT<int> client = corners->Arrange(&owner, {0, 0, 99, 99});
        EXPECT_EQ(measured.width, 100 - (client.x2 + 1 - client.x1)) << target;
        EXPECT_EQ(measured.height, 100 - (client.y2 + 1 - client.y1)) << target;
    }
}

}  // namespace

namespace {

// An area of 1200 pixels: the height for a width and the width for a
// height are the same rounded-up quotient.
class Plastic : public MControl {
public:
    using MControl::MControl;
    // The first argument is ignored. A length of 200 gives 1399 / 200 = 6, and 50 gives 1249 / 50
    // = 24; a length of zero or less divides by 1.
    int32_t ComputePlasticControlSize(int32_t, int32_t length) override
    {
        return (1200 + length - 1) / (length > 0 ? length : 1);
    }
};

TEST(SideLayouts, ALonePlasticControlTakesItsHeightForTheBandsWidth)
{
    gui_test::TestWindows test;
    MControl owner(nullptr, "owner");
    auto* top = new MLayoutTop(&owner);
    auto* plastic = new Plastic(&owner, "plastic");
    // With the flag set, the band's height comes from ComputePlasticControlSize for the band's
    // width, not from the stored height 10.
    plastic->SetFlag(MControlFlag::Plastic);
    plastic->StoreSize({10, 10});
    top->AddControl(plastic);
    // A 200 wide band asks for height 6, so the leftover starts at 6 + 4.
    EXPECT_EQ(top->Arrange(&owner, {0, 0, 199, 99}), (MRectT<int>{0, 6 + 4, 199, 99}));
    EXPECT_EQ(plastic->GetMinimalSize().y, 6);
    EXPECT_EQ(plastic->GetSize(), (MVector2DT<int>{200, 6}));
    // Narrowing the band to 50 raises the height to 24.
    EXPECT_EQ(top->Arrange(&owner, {0, 0, 49, 99}), (MRectT<int>{0, 24 + 4, 49, 99}));
}

}  // namespace
