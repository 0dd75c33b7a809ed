// A window's layout measures its controls a second time only when its first
// pass read a size before computing it and that size came out different.
// Either way every size read in the layout must equal that size's final
// value, as two passes give it.

#include <gtest/gtest.h>

#include <functional>

#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "tests/gui/ContentSizeProbe.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::ContentSizeProbe;
using gui_test::TestWindows;

using SizesPassCountingProbe = gui_test::CountingContentSizeProbe;

// A probe whose content is half of a size it reads elsewhere in the window,
// as caption bars read their window's size.
class SizesPassReader : public MControl {
public:
    SizesPassReader(MControl* parent, const MString& id) : MControl(parent, id) {}
    std::function<MVector2DT<int>()> read;
    MVector2DT<int> lastRead;
    int measured = 0;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override
    {
        ++measured;
        lastRead = read ? read() : MVector2DT<int>{};
        width = lastRead.x / 2;
        height = 5;
    }
};

// A window: a top band, a panel holding a nested panel, a bottom band, in
// the order they are measured; the reader and two probes sit in the nested
// panel.
struct SizesPassWindow {
    MControl window{nullptr, "w"};
    MControl* panel;
    MControl* nested;
    SizesPassReader* reader;
    SizesPassCountingProbe* before;
    SizesPassCountingProbe* after;
    SizesPassCountingProbe* top;
    SizesPassCountingProbe* tail;

    SizesPassWindow()
    {
        window.InitAsWindow(nullptr, "", 0, {10, 10}, {50, 50}, false);
        top = new SizesPassCountingProbe(&window, "top", {40, 10});
        (new MLayoutTop(&window))->AddControl(top);
        panel = new MControl(&window, "panel");
        (new MLayoutVertical(&window))->AddControl(panel);
        nested = new MControl(panel, "nested");
        (new MLayoutVertical(panel))->AddControl(nested);
        before = new SizesPassCountingProbe(nested, "before", {30, 12});
        reader = new SizesPassReader(nested, "reader");
        after = new SizesPassCountingProbe(nested, "after", {120, 8});
        auto* stack = new MLayoutVertical(nested);
        stack->AddControl(before);
        stack->AddControl(reader);
        stack->AddControl(after);
        tail = new SizesPassCountingProbe(&window, "tail", {16, 9});
        (new MLayoutBottom(&window))->AddControl(tail);
    }
};

TEST(SizesPass, AFirstPassThatIsAFixedPointRunsOnce)
{
    TestWindows test;
    SizesPassWindow w;
    w.window.PrepareWindowForDisplay();
    for (const SizesPassCountingProbe* probe : {w.top, w.before, w.after, w.tail})
        EXPECT_EQ(probe->measured, 1) << probe->content.x;

    // Showing a control again clears the window's measured sizes: the next
    // layout measures once more, once, and gets the new content.
    w.before->SetContent({70, 12});
    w.after->SetVisible(false);
    w.after->SetVisible(true);
    w.window.Refresh();
    for (const SizesPassCountingProbe* probe : {w.top, w.before, w.after, w.tail})
        EXPECT_EQ(probe->measured, 2) << probe->content.x;
    EXPECT_EQ(w.before->GetMinimalSize(), (MVector2DT<int>{70, 12}));
    EXPECT_GE(w.nested->GetMinimalSize().x, 120);
    EXPECT_GE(w.window.GetMinimalSize().y, w.top->GetMinimalSize().y + w.nested->GetMinimalSize().y);
}

struct SizesPassCase {
    const char* what;
    // What the reader reads, in a window built by SizesPassWindow.
    std::function<MVector2DT<int>(SizesPassWindow&)> read;
    // Laid out again unchanged, one pass; a read across branches still
    // costs a second one there (the sizes stay exact).
    bool onePassWhenSettled;
};

TEST(SizesPass, ASizeReadBeforeItIsComputedIsFinalAfterTheLayout)
{
    const SizesPassCase cases[] = {
        {"its window's minimal size", [](SizesPassWindow& w) { return w.window.GetMinimalSize(); }, true},
        {"its window's size", [](SizesPassWindow& w) { return w.window.GetSize(); }, true},
        {"its window's current size", [](SizesPassWindow& w) { return w.window.GetCurrentSize(); }, true},
        {"its parent's minimal size", [](SizesPassWindow& w) { return w.nested->GetMinimalSize(); }, true},
        {"a sibling measured after it", [](SizesPassWindow& w) { return w.after->GetMinimalSize(); }, true},
        {"a control in a later branch", [](SizesPassWindow& w) { return w.tail->GetMinimalSize(); }, false},
    };
    for (const SizesPassCase& c : cases) {
        TestWindows test;
        SizesPassWindow w;
        w.reader->read = [&w, &c] { return c.read(w); };
        w.window.PrepareWindowForDisplay();
        const MVector2DT<int> final = c.read(w);
        EXPECT_EQ(w.reader->lastRead, final) << c.what;
        EXPECT_GE(w.reader->GetMinimalSize().x, final.x / 2) << c.what;
        EXPECT_EQ(w.reader->measured, 2) << c.what;

        // Laid out again with nothing changed, what it reads is final at
        // once: one pass.
        w.after->SetVisible(false);
        w.after->SetVisible(true);
        w.window.Refresh();
        EXPECT_EQ(w.reader->lastRead, c.read(w)) << c.what;
        if (c.onePassWhenSettled) {
            EXPECT_EQ(w.reader->measured, 3) << c.what;
        }
    }
}

}  // namespace
