// Dirty regions, the paint walk and the renderers, on the offscreen window
// system: what is invalidated reaches the window system once per tick, and
// a paint pass repaints exactly the affected controls, parents first.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "gui/MRenderer.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using gui_test::FilledControl;
using gui_test::PlaceFixed;
using gui_test::TestWindows;

struct PaintCall {
    MControl* control;
    MRectT<int> rect;
};

// The bitmap renderer, recording what it is asked to paint.
class SpyRenderer : public MRenderer_MBitmap {
public:
    explicit SpyRenderer(std::vector<PaintCall>& calls) : fCalls(calls) {}
    void PaintControl(MControl* control, const MRectT<int>& rect) override
    {
        fCalls.push_back({control, rect});
        MRenderer_MBitmap::PaintControl(control, rect);
    }

private:
    std::vector<PaintCall>& fCalls;
};

int64_t Area(const MRectT<int>& r) { return r.IsEmpty() ? 0 : int64_t(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1); }

// A window with a panel at (20, 30) of 80 x 60 holding a swatch at (10, 10)
// of 30 x 30, and a second swatch at (120, 30) of 40 x 40.
struct PaintedWindow {
    TestWindows test;
    MControl window{nullptr, "w"};
    FilledControl* panel = new FilledControl(&window, "panel", {0, 0, 200, 255});
    FilledControl* inner = new FilledControl(panel, "inner", {200, 0, 0, 255});
    FilledControl* other = new FilledControl(&window, "other", {0, 160, 0, 255});
    std::vector<PaintCall> calls;

    explicit PaintedWindow(int32_t panelType = 4)
    {
        panel->SetControlType(panelType);
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 150}, false);
        window.SetRenderer(new SpyRenderer(calls));
        PlaceFixed(panel, {20, 30}, {80, 60});
        PlaceFixed(inner, {10, 10}, {30, 30});
        PlaceFixed(other, {120, 30}, {40, 40});
        window.PrepareWindowForDisplay();
        Settle();
    }
    // A tick and the paint it asks for; forgets what was painted.
    void Settle()
    {
        test.windows.OnTimer();
        test.system.Paint(&window);
        calls.clear();
    }
    MBitmap Shot()
    {
        test.windows.OnTimer();
        MBitmap shot;
        test.system.GetScreenShot(&window, shot);
        return shot;
    }
    // A tick, then magenta over the whole back buffer: a pixel the next
    // repaint leaves out keeps it and shows.
    void TickOverMagenta()
    {
        test.windows.OnTimer();
        MDrawer* screen = test.system.GetDrawer(&window);
        ASSERT_NE(screen, nullptr);
        screen->FillRectangle({0, 0, screen->GetWidth() - 1, screen->GetHeight() - 1}, {255, 0, 255, 255},
                              MColorOp::Copy);
    }
};

// Both windows show the same, to the last pixel.
void ExpectSamePaintingShots(PaintedWindow& actual, PaintedWindow& expected, const std::string& what)
{
    const MBitmap want = expected.Shot(), got = actual.Shot();
    ASSERT_EQ(got.GetSize(), want.GetSize()) << what;
    EXPECT_EQ(gui_test::CountDifferingPixels(got, want, 0), 0) << what;
}

TEST(Painting, TwoInvalidationsMakeOneWindowRectangle)
{
    PaintedWindow w;
    const MVector2DT<int> o = w.inner->GetOrigin();
    ASSERT_EQ(o, (MVector2DT<int>{30, 40}));
    w.inner->InvalidateRect({0, 0, 9, 9});
    w.inner->InvalidateRect({20, 20, 29, 29});
    const MPaintingInfo info = w.window.GetPaintingInfo();
    EXPECT_TRUE(info.hasWindowDirty);
    EXPECT_EQ(info.windowDirtyRect, (MRectT<int>{o.x, o.y, o.x + 30, o.y + 30}));
    EXPECT_EQ(w.inner->GetPaintingInfo().pendingRect, (MRectT<int>{0, 0, 29, 29}));
}

TEST(Painting, InvalidationsThatRecordNothing)
{
    struct Case {
        const char* what;
        void (*prepare)(PaintedWindow&);
        bool windowDirty;
    };
    const Case cases[] = {
        {"hidden control", [](PaintedWindow& w) { w.inner->SetVisible(false); w.Settle(); }, false},
        {"zero size", [](PaintedWindow& w) { w.inner->StoreSize({0, 20}); }, false},
        {"window not laid out", [](PaintedWindow& w) { w.window.SetFlag(MControlFlag::LaidOut, false); }, false},
        // Outside the visible rectangle: the window is marked, nothing is painted.
        {"outside", [](PaintedWindow&) {}, true},
    };
    for (const Case& c : cases) {
        PaintedWindow w;
        c.prepare(w);
        const bool outside = std::string(c.what) == "outside";
        w.inner->InvalidateRect(outside ? MRectT<int>{100, 100, 120, 120} : MRectT<int>{0, 0, 9, 9});
        EXPECT_EQ(w.window.GetPaintingInfo().hasWindowDirty, c.windowDirty) << c.what;
        EXPECT_FALSE(w.inner->GetPaintingInfo().hasPending) << c.what;
        w.test.windows.OnTimer();
        w.test.system.Paint(&w.window);
        EXPECT_TRUE(w.calls.empty()) << c.what;
    }
}

TEST(Painting, ManyChangesInATickAreOneNativeInvalidationAndPaintOnlyTheChange)
{
    PaintedWindow w;
    const int32_t before = w.test.system.GetInvalidationCount(&w.window);
    for (int i = 0; i < 20; ++i)
        w.inner->InvalidateRect({i, 0, i, 29});
    w.test.windows.OnTimer();
    EXPECT_EQ(w.test.system.GetInvalidationCount(&w.window) - before, 1);
    w.test.windows.OnTimer(); // nothing new: no further invalidation
    EXPECT_EQ(w.test.system.GetInvalidationCount(&w.window) - before, 1);
    w.test.system.Paint(&w.window);
    int64_t painted = 0;
    for (const PaintCall& call : w.calls)
        painted += Area(call.rect);
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, Area({0, 0, 29, 29}) * 3) << "the window, the panel and the swatch under the change";
    for (const PaintCall& call : w.calls)
        EXPECT_NE(call.control, w.other) << "a control beside the change is not repainted";
    // Parents first: the window, then the panel, then the swatch.
    ASSERT_EQ(w.calls.size(), 3u);
    EXPECT_EQ(w.calls[0].control, &w.window);
    EXPECT_EQ(w.calls[1].control, w.panel);
    EXPECT_EQ(w.calls[2].control, w.inner);
    EXPECT_EQ(w.calls[2].rect, (MRectT<int>{0, 0, 19, 29}));
}

TEST(Painting, AChildUnderARepaintedParentIsRepaintedThere)
{
    PaintedWindow w;
    w.panel->InvalidateRect({0, 0, 19, 19});
    w.Settle();
    w.panel->InvalidateRect({0, 0, 19, 19});
    w.test.windows.OnTimer();
    w.test.system.Paint(&w.window);
    ASSERT_FALSE(w.calls.empty());
    bool innerPainted = false;
    for (const PaintCall& call : w.calls)
        if (call.control == w.inner) {
            innerPainted = true;
            EXPECT_EQ(call.rect, (MRectT<int>{0, 0, 9, 9})) << "the part of the parent's area it covers";
        }
    EXPECT_TRUE(innerPainted);
}

TEST(Painting, EmptyControlsDirtyTheirNearestPaintedAncestor)
{
    PaintedWindow w(0); // the panel is "empty"
    w.panel->InvalidateRect({5, 5, 14, 14});
    EXPECT_EQ(w.window.GetPaintingInfo().pendingRect, (MRectT<int>{25, 35, 34, 44}));
    w.test.windows.OnTimer();
    w.test.system.Paint(&w.window);
    EXPECT_EQ(w.panel->GetAttachment(MRenderer_MBitmap::kBitmapTag), nullptr) << "an empty control owns no bitmap";
    const MBitmap shot = w.Shot();
    EXPECT_EQ(shot.GetPixel(25, 35), (MColor{240, 240, 240, 255})) << "the window's background shows through";
}

TEST(Painting, HidingDropsTheBitmapAndRepaintsTheParentThere)
{
    PaintedWindow w;
    EXPECT_NE(w.inner->GetAttachment(MRenderer_MBitmap::kBitmapTag), nullptr);
    EXPECT_EQ(w.Shot().GetPixel(35, 45), (MColor{200, 0, 0, 255}));
    w.inner->SetVisible(false);
    EXPECT_EQ(w.inner->GetAttachment(MRenderer_MBitmap::kBitmapTag), nullptr);
    EXPECT_EQ(w.Shot().GetPixel(35, 45), (MColor{0, 0, 200, 255})) << "the panel shows where the swatch was";
    w.inner->SetVisible(true);
    EXPECT_EQ(w.Shot().GetPixel(35, 45), (MColor{200, 0, 0, 255}));
}

// A swatch that counts the hidden messages it hears.
class HidingCountedControl : public FilledControl {
public:
    using FilledControl::FilledControl;
    int32_t OnMessage(MGUIMessage& message) override
    {
        if (message.kind == kMsgHidden)
            ++hiddenMessages;
        return FilledControl::OnMessage(message);
    }
    int32_t hiddenMessages = 0;
};

TEST(Painting, HidingAPanelReleasesAndTellsEveryShownControlInItOnce)
{
    // The panel holds the swatch, a counted swatch with a counted child, and
    // a counted swatch that is hidden already.
    PaintedWindow w;
    auto* counted = new HidingCountedControl(w.panel, "counted", {0, 200, 200, 255});
    auto* nested = new HidingCountedControl(counted, "nested", {200, 200, 0, 255});
    auto* hidden = new HidingCountedControl(w.panel, "hidden", {200, 0, 200, 255});
    PlaceFixed(counted, {45, 10}, {30, 40});
    PlaceFixed(nested, {5, 5}, {10, 10});
    PlaceFixed(hidden, {10, 45}, {10, 10});
    hidden->SetVisible(false);
    w.window.PrepareWindowForDisplay();
    w.Settle();
    const MBitmap before = w.Shot();
    const int32_t hiddenHeard = hidden->hiddenMessages; // when it was hidden itself
    MControl* const painted[] = {w.panel, w.inner, counted, nested};
    for (MControl* control : painted)
        ASSERT_NE(control->GetAttachment(MRenderer_MBitmap::kBitmapTag), nullptr);

    for (int round = 1; round <= 2; ++round) {
        w.panel->SetVisible(false);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(painted[i]->GetAttachment(MRenderer_MBitmap::kBitmapTag), nullptr) << i;
        EXPECT_EQ(counted->hiddenMessages, round);
        EXPECT_EQ(nested->hiddenMessages, round);
        EXPECT_EQ(hidden->hiddenMessages, hiddenHeard) << "it was not on screen";
        EXPECT_EQ(w.Shot().GetPixel(35, 45), (MColor{240, 240, 240, 255})) << "the window shows there";
        // Shown again, the panel paints as before it was hidden.
        w.panel->SetVisible(true);
        w.Settle();
        const MBitmap after = w.Shot();
        ASSERT_EQ(after.GetWidth(), before.GetWidth());
        ASSERT_EQ(after.GetHeight(), before.GetHeight());
        EXPECT_EQ(gui_test::CountDifferingPixels(after, before, 0), 0) << round;
    }
}

TEST(Painting, FullRepaintMarksTheWindowAndPaintsEverything)
{
    PaintedWindow w;
    w.window.SetFullRepaint(true);
    w.inner->InvalidateRect({0, 0, 4, 4});
    EXPECT_FALSE(w.inner->GetPaintingInfo().hasPending);
    const int32_t before = w.test.system.GetInvalidationCount(&w.window);
    w.test.windows.OnTimer();
    EXPECT_EQ(w.test.system.GetInvalidationCount(&w.window) - before, 1);
    const MVector2DT<int> size = w.window.GetCurrentSize();
    EXPECT_EQ(w.test.system.GetInvalidRect(&w.window), (MRectT<int>{0, 0, size.x - 1, size.y - 1}));
    w.test.system.Paint(&w.window);
    EXPECT_EQ(w.calls.size(), 4u) << "every shown control, whole";
}

TEST(Painting, ScreenshotMatchesItsGolden)
{
    PaintedWindow w;
    gui_test::ExpectMatchesGolden(w.Shot(), "painting_window", {0, 0});
}

TEST(Painting, InvalidatorsWaitForTheTickAndDieQuietly)
{
    PaintedWindow w;
    auto invalidator = std::make_unique<MControlInvalidator>(w.other);
    EXPECT_TRUE(invalidator->IsRegistered());
    invalidator->InvalidateAll();
    EXPECT_FALSE(w.other->GetPaintingInfo().hasPending) << "nothing happens before the tick";
    w.test.windows.OnTimer();
    w.test.system.Paint(&w.window);
    ASSERT_FALSE(w.calls.empty());
    EXPECT_EQ(w.calls.back().control, w.other);
    EXPECT_EQ(w.calls.back().rect, (MRectT<int>{0, 0, 39, 39}));
    // The control goes first: the invalidator becomes inactive instead of dangling.
    delete w.other;
    w.other = nullptr;
    EXPECT_EQ(invalidator->GetControl(), nullptr);
    invalidator->InvalidateAll();
    w.Settle();
    invalidator.reset();
    w.test.windows.OnTimer();
}

// Leaving out what shown children copy over must not change a pixel: the
// same tree painted with every area copied whole is the reference, through
// overlapping siblings, borders that show the parent, a hidden child, an
// empty panel's children and partial repaints.
TEST(Painting, SkippingCoveredAreasKeepsEveryPixel)
{
    struct Steps {
        PaintedWindow w;
        FilledControl* overlap = new FilledControl(&w.window, "overlap", {90, 90, 200, 128});
        FilledControl* hidden = new FilledControl(&w.window, "hidden", {250, 250, 0, 255});

        Steps(int32_t panelType, bool skip) : w(panelType)
        {
            static_cast<MRenderer_MBitmap*>(w.window.GetRenderer())->fSkipCoveredAreas = skip;
            PlaceFixed(overlap, {140, 50}, {80, 110}); // over "other", past the window's edges
            PlaceFixed(hidden, {5, 5}, {30, 30});
            w.window.PrepareWindowForDisplay();
            w.Settle();
        }
    };
    using Step = void (*)(Steps&);
    const std::pair<const char*, Step> steps[] = {
        {"first paint", [](Steps&) {}},
        {"hide", [](Steps& s) { s.hidden->SetVisible(false); }},
        {"window area across children", [](Steps& s) { s.w.window.InvalidateRect({15, 20, 130, 100}); }},
        {"one child", [](Steps& s) { s.w.other->InvalidateRect({0, 0, 39, 39}); }},
        {"part of the panel", [](Steps& s) { s.w.panel->InvalidateRect({5, 5, 24, 24}); }},
        {"scrolled swatch",
         [](Steps& s) {
             s.w.inner->SetScrollOffset({4, 3});
             s.w.panel->Invalidate();
         }},
        {"shown again", [](Steps& s) { s.hidden->SetVisible(true); }},
        {"whole window", [](Steps& s) { s.w.window.Invalidate(); }},
    };
    // An "empty" panel keeps its swatch in the window's bitmap; a painted
    // one is itself covered by the window and covers the swatch.
    for (const int32_t panelType : {0, 4}) {
        Steps skipping(panelType, true), copying(panelType, false);
        for (const auto& [what, step] : steps) {
            for (Steps* s : {&skipping, &copying}) {
                step(*s);
                s->w.TickOverMagenta();
            }
            ExpectSamePaintingShots(skipping.w, copying.w, std::string(what) + ", panel type " + std::to_string(panelType));
        }
    }
}

// A field whose every pixel differs from its neighbours', so a background
// taken from the wrong place shows.
class GradientFieldControl : public MControl {
public:
    using MControl::MControl;
    void Paint(MDrawer* drawer) override
    {
        const MVector2DT<int> size = GetCurrentSize();
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                drawer->SetPixel({x, y}, {uint8_t(x * 7), uint8_t(y * 11), uint8_t((x + y) * 3), 255});
    }
};

// Paints only a black box at its corner: the rest is its background.
class CornerBoxControl : public MControl {
public:
    using MControl::MControl;
    void Paint(MDrawer* drawer) override { drawer->FillRectangle({0, 0, 3, 3}, {0, 0, 0, 255}, MColorOp::Copy); }
};

// The test style, leaving the corner box's background as the renderer gave it.
class UnfilledBoxStyle : public gui_test::TestStyle {
public:
    bool PaintControlBackground(MControl* control, MDrawer* drawer) override
    {
        return dynamic_cast<CornerBoxControl*>(control) || gui_test::TestStyle::PaintControlBackground(control, drawer);
    }
};

// A child's background is its parent's pixels where the paint walk puts the
// child, scroll offsets included (as a scroller's container has), also
// through an "empty" holder: the window looks as it does without the child,
// apart from the child's own box.
TEST(Painting, ChildBackgroundComesFromWhereTheChildIsShown)
{
    struct Case {
        const char* what;
        bool emptyHolder;
        MVector2DT<int> holderScroll, childScroll;
    };
    const Case cases[] = {
        {"placed", false, {0, 0}, {0, 0}},
        {"scrolled", false, {0, 0}, {6, 4}},
        {"scrolled back", false, {0, 0}, {-5, -3}},
        {"in an empty holder", true, {0, 0}, {0, 0}},
        {"in a scrolled empty holder", true, {7, 5}, {0, 0}},
        {"scrolled in a scrolled empty holder", true, {7, 5}, {3, 2}},
    };
    struct Scene {
        TestWindows test;
        UnfilledBoxStyle unfilled;
        MControl window{nullptr, "w"};
        MControl* field = nullptr;
        MControl* holder = nullptr;
        MControl* child = nullptr;

        Scene(const Case* c)
        {
            window.InitAsWindow(nullptr, "", 0, {100, 100}, {150, 120}, false);
            window.SetStyle(&unfilled);
            field = new GradientFieldControl(&window, "field");
            PlaceFixed(field, {10, 10}, {120, 90});
            if (c) {
                MControl* parent = field;
                if (c->emptyHolder) {
                    parent = holder = new MControl(field, "holder");
                    holder->SetControlType(0);
                    PlaceFixed(holder, {20, 15}, {70, 60});
                    holder->SetScrollOffset(c->holderScroll);
                }
                child = new CornerBoxControl(parent, "child");
                PlaceFixed(child, {12, 9}, {30, 20});
                child->SetScrollOffset(c->childScroll);
            }
            window.PrepareWindowForDisplay();
            test.windows.OnTimer();
            test.system.Paint(&window);
        }
        MBitmap Shot()
        {
            test.windows.OnTimer();
            test.system.Paint(&window);
            MBitmap shot;
            test.system.GetScreenShot(&window, shot);
            return shot;
        }
    };
    Scene bare(nullptr);
    const MBitmap expected = bare.Shot();
    for (const Case& c : cases) {
        Scene scene(&c);
        if (scene.holder) {
            // The empty holder's pixels are the field's, where the holder is shown.
            scene.holder->InvalidateRect({0, 0, 9, 9});
            const MVector2DT<int> at = scene.holder->GetOrigin() - scene.field->GetOrigin();
            EXPECT_EQ(scene.field->GetPaintingInfo().pendingRect, (MRectT<int>{at.x, at.y, at.x + 9, at.y + 9}))
                << c.what;
        }
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                scene.child->Invalidate(); // the child alone, over its parent's cached pixels
            const MBitmap actual = scene.Shot();
            ASSERT_EQ(actual.GetSize(), expected.GetSize()) << c.what;
            const MVector2DT<int> box = scene.child->GetOrigin();
            EXPECT_EQ(actual.GetPixel(box.x, box.y), (MColor{0, 0, 0, 255})) << c.what << ": the child is shown";
            int32_t differing = 0;
            for (int32_t y = 0; y < expected.GetHeight(); ++y)
                for (int32_t x = 0; x < expected.GetWidth(); ++x) {
                    const bool inBox = x >= box.x && x <= box.x + 3 && y >= box.y && y <= box.y + 3;
                    differing += !inBox && actual.GetPixel(x, y) != expected.GetPixel(x, y);
                }
            EXPECT_EQ(differing, 0) << c.what << (pass ? ", child repainted alone" : ", first paint");
        }
    }
}

}  // namespace

namespace {

// Blends one colour over its whole area, so a background that already holds
// its own earlier pixels shows darker.
class GlassControl : public MControl {
public:
    GlassControl(MControl* parent, const MString& id, MColor color) : MControl(parent, id), fColor(color) {}
    void Paint(MDrawer* drawer) override
    {
        const MVector2DT<int> size = GetCurrentSize();
        drawer->FillRectangle({0, 0, size.x - 1, size.y - 1}, fColor, MColorOp::Alphablend);
    }

private:
    MColor fColor;
};

// A window background whose every pixel differs from its neighbours'.
MBitmap PaintingGradientPicture()
{
    MBitmap picture({260, 200});
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x)
            picture.SetPixel(x, y, {uint8_t(x * 5), uint8_t(y * 3), uint8_t(x + y), 255});
    return picture;
}

// Leaves glass controls' backgrounds as the renderer gave them.
class GlassStyle : public gui_test::TestStyle {
public:
    bool PaintControlBackground(MControl* control, MDrawer* drawer) override
    {
        return dynamic_cast<GlassControl*>(control) || gui_test::TestStyle::PaintControlBackground(control, drawer);
    }
};

// A painted window whose style leaves glass controls' backgrounds alone.
struct PaintingGlassWindow {
    GlassStyle style;
    PaintedWindow w;

    explicit PaintingGlassWindow(MBitmap* background)
    {
        w.window.SetStyle(&style);
        w.window.SetBackgroundBitmap(background);
    }
    MRenderer_MBitmap& Renderer() { return *static_cast<MRenderer_MBitmap*>(w.window.GetRenderer()); }
    // Once the controls are placed.
    void Show()
    {
        w.window.PrepareWindowForDisplay();
        w.Settle();
    }
};

// Paints the window's background half transparent: a repaint that starts
// from the last frame's pixels instead of afresh comes out different.
class HalfClearWindowStyle : public gui_test::TestStyle {
public:
    bool PaintControlBackground(MControl* control, MDrawer* drawer) override
    {
        if (control->GetParent())
            return gui_test::TestStyle::PaintControlBackground(control, drawer);
        const MVector2DT<int> size = control->GetCurrentSize();
        drawer->FillRectangle({0, 0, size.x - 1, size.y - 1}, {40, 200, 90, 128}, MColorOp::Alphablend);
        return true;
    }
};

}  // namespace

// The window painting straight into the back buffer must show what the
// window copying its own bitmap there shows: translucent children repainted
// alone, overlapping translucent siblings, a child in a panel, a resize, over
// a window background that is a picture and over one the style fills.
TEST(Painting, SharingTheBackBufferWithTheWindowKeepsEveryPixel)
{
    MBitmap picture = PaintingGradientPicture();
    struct Steps : PaintingGlassWindow {
        GlassControl* glass = new GlassControl(&w.window, "glass", {250, 250, 20, 100});
        GlassControl* over = new GlassControl(&w.window, "over", {20, 40, 250, 120});
        GlassControl* inPanel = new GlassControl(w.panel, "in panel", {255, 255, 255, 90});

        Steps(MBitmap* background, bool share) : PaintingGlassWindow(background)
        {
            Renderer().fShareSurface = share;
            PlaceFixed(glass, {100, 80}, {50, 40});
            PlaceFixed(over, {130, 100}, {45, 45}); // over the glass and past the window's bottom
            PlaceFixed(inPanel, {40, 5}, {30, 50});
            Show();
        }
    };
    using Step = void (*)(Steps&);
    const std::pair<const char*, Step> steps[] = {
        {"first paint", [](Steps&) {}},
        {"glass alone", [](Steps& s) { s.glass->Invalidate(); }},
        {"glass again", [](Steps& s) { s.glass->Invalidate(); }},
        {"the one over it", [](Steps& s) { s.over->Invalidate(); }},
        {"both", [](Steps& s) {
             s.glass->Invalidate();
             s.over->Invalidate();
         }},
        {"in the panel", [](Steps& s) { s.inPanel->Invalidate(); }},
        {"window part", [](Steps& s) { s.w.window.InvalidateRect({90, 70, 140, 110}); }},
        {"grown", [](Steps& s) {
             s.w.window.StoreSize({240, 190});
             s.w.window.Invalidate();
         }},
        {"glass after growing", [](Steps& s) { s.glass->Invalidate(); }},
        {"whole window", [](Steps& s) { s.w.window.Invalidate(); }},
    };
    for (MBitmap* background : {&picture, static_cast<MBitmap*>(nullptr)}) {
        const char* under = background ? "picture" : "style";
        Steps shared(background, true), own(background, false);
        for (const auto& [what, step] : steps) {
            for (Steps* s : {&shared, &own}) {
                step(*s);
                s->w.test.windows.OnTimer();
                s->w.test.system.Paint(&s->w.window);
            }
            // The window's bitmap is the back buffer itself, or the test shows nothing.
            auto* screen = dynamic_cast<MDrawerToMBitmap*>(shared.w.test.system.GetDrawer(&shared.w.window));
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(shared.w.window.GetAttachment(MRenderer_MBitmap::kBitmapTag), screen->GetTarget()) << what;
            ExpectSamePaintingShots(shared.w, own.w, std::string(what) + " over a " + under);
        }
    }
}

// Each repaint of a window whose background is half transparent starts
// afresh, so the same window looks the same after any number of repaints.
TEST(Painting, AHalfTransparentWindowLooksTheSameAfterRepaints)
{
    for (const bool share : {true, false}) {
        HalfClearWindowStyle style;
        PaintedWindow w;
        static_cast<MRenderer_MBitmap*>(w.window.GetRenderer())->fShareSurface = share;
        w.window.SetStyle(&style);
        w.window.Invalidate();
        const MBitmap first = w.Shot();
        for (int32_t repaint = 0; repaint < 3; ++repaint) {
            w.window.Invalidate();
            (void)w.Shot();
            w.other->Invalidate();
            (void)w.Shot();
        }
        const MBitmap later = w.Shot();
        ASSERT_EQ(first.GetSize(), later.GetSize());
        EXPECT_EQ(gui_test::CountDifferingPixels(first, later, 0), 0) << "sharing " << share;
        // Half the style's green over black, not over itself.
        EXPECT_NEAR(first.GetPixel(5, 5).green, 100, 1) << "sharing " << share;
    }
}

// Leaves painting straight into the back buffer at their place must show
// what leaves copying their own bitmaps there show: a translucent leaf
// repainted alone over a picture, a sibling over it painted later, leaves in
// a painted panel (one past its edge, one scrolled), a leaf that gets a
// child, resizes, and the surface no longer shared.
TEST(Painting, LeavesPaintedInPlaceKeepEveryPixel)
{
    MBitmap picture = PaintingGradientPicture();
    struct Steps : PaintingGlassWindow {
        GlassControl* knob = new GlassControl(&w.window, "knob", {250, 250, 20, 100});
        GlassControl* later = new GlassControl(&w.window, "later", {20, 40, 250, 120});
        GlassControl* clipped = new GlassControl(w.panel, "clipped", {255, 255, 255, 90});
        GlassControl* sprout = new GlassControl(&w.window, "sprout", {90, 20, 200, 110});
        GlassControl* shoot = nullptr;

        Steps(MBitmap& background, bool inPlace) : PaintingGlassWindow(&background)
        {
            Renderer().fShareLeaves = inPlace;
            PlaceFixed(knob, {100, 80}, {50, 40});
            PlaceFixed(later, {130, 100}, {30, 30}); // over the knob, painted after it
            PlaceFixed(clipped, {60, 40}, {30, 30}); // past the panel's edge
            PlaceFixed(sprout, {170, 90}, {25, 30});
            Show();
        }
    };
    struct StepCase {
        const char* what;
        void (*step)(Steps&);
        bool knobInPlace;
    };
    const StepCase steps[] = {
        {"first paint", [](Steps&) {}, true},
        {"knob alone", [](Steps& s) { s.knob->Invalidate(); }, true},
        {"the later one alone", [](Steps& s) { s.later->Invalidate(); }, true},
        {"both", [](Steps& s) {
             s.knob->Invalidate();
             s.later->Invalidate();
         }, true},
        {"window part across both", [](Steps& s) { s.w.window.InvalidateRect({90, 70, 140, 110}); }, true},
        {"leaf in the panel", [](Steps& s) { s.w.inner->Invalidate(); }, true},
        {"leaf past the panel's edge", [](Steps& s) { s.clipped->Invalidate(); }, true},
        {"scrolled leaf", [](Steps& s) {
             s.w.inner->SetScrollOffset({4, 3});
             s.w.panel->Invalidate();
         }, true},
        {"a leaf gets a child", [](Steps& s) {
             s.shoot = new GlassControl(s.sprout, "shoot", {0, 0, 255, 160});
             PlaceFixed(s.shoot, {5, 5}, {10, 10});
             s.shoot->UpdatePlacementRecursive();
             s.shoot->Invalidate();
         }, true},
        {"its parent", [](Steps& s) { s.sprout->Invalidate(); }, true},
        {"knob scrolled before its layout", [](Steps& s) {
             s.knob->SetScrollOffset({3, 2});
             s.w.window.Invalidate();
         }, false},
        {"knob laid out again", [](Steps& s) {
             s.knob->SetScrollOffset({0, 0});
             s.w.window.Invalidate();
         }, true},
        {"grown", [](Steps& s) {
             s.w.window.StoreSize({240, 190});
             s.w.window.Invalidate();
         }, true},
        {"shrunk past the later one", [](Steps& s) {
             s.w.window.StoreSize({150, 140});
             s.w.window.Invalidate();
         }, true},
        {"the later one past the edge", [](Steps& s) { s.later->Invalidate(); }, true},
        {"the surface no longer shared", [](Steps& s) {
             s.Renderer().fShareSurface = false;
             s.knob->Invalidate();
         }, false},
        {"shared again", [](Steps& s) {
             s.Renderer().fShareSurface = true;
             s.w.window.Invalidate();
         }, true},
        {"knob alone at the end", [](Steps& s) { s.knob->Invalidate(); }, true},
    };
    Steps inPlace(picture, true), own(picture, false);
    for (const auto& [what, step, knobInPlace] : steps) {
        for (Steps* s : {&inPlace, &own}) {
            step(*s);
            s->w.TickOverMagenta();
        }
        ExpectSamePaintingShots(inPlace.w, own.w, what);
        // Each leaf holds its own bitmap where it cannot be painted in place.
        auto held = [](MControl* control) { return control->GetAttachment(MRenderer_MBitmap::kBitmapTag); };
        EXPECT_NE(held(own.knob), MRenderer_MBitmap::InPlaceMarker()) << what;
        EXPECT_NE(held(inPlace.clipped), MRenderer_MBitmap::InPlaceMarker()) << what;
        EXPECT_NE(held(inPlace.w.panel), MRenderer_MBitmap::InPlaceMarker()) << what;
        EXPECT_EQ(held(inPlace.knob) == MRenderer_MBitmap::InPlaceMarker(), knobInPlace) << what;
        if (inPlace.shoot) {
            EXPECT_NE(held(inPlace.sprout), MRenderer_MBitmap::InPlaceMarker()) << what;
        }
    }
}

// A child painted before its parent, which was a leaf painted in place
// until the child came, still gets the parent's pixels under it.
TEST(Painting, AChildOfALeafPaintedInPlaceGetsItsParentsPixels)
{
    MBitmap picture = PaintingGradientPicture();
    struct Sprouting : PaintingGlassWindow {
        GlassControl* sprout = new GlassControl(&w.window, "sprout", {90, 20, 200, 110});

        Sprouting(MBitmap& background, bool inPlace) : PaintingGlassWindow(&background)
        {
            Renderer().fShareLeaves = inPlace;
            PlaceFixed(sprout, {170, 90}, {25, 30});
            Show();
        }
    };
    Sprouting inPlace(picture, true), own(picture, false);
    ASSERT_EQ(inPlace.sprout->GetAttachment(MRenderer_MBitmap::kBitmapTag), MRenderer_MBitmap::InPlaceMarker());
    MBitmap shown[2];
    for (Sprouting* s : {&inPlace, &own}) {
        auto* shoot = new GlassControl(s->sprout, "shoot", {0, 0, 255, 160});
        PlaceFixed(shoot, {5, 5}, {10, 10});
        shoot->UpdatePlacementRecursive();
        // Straight to the renderer: the parent's repaint is still pending.
        s->w.window.GetRenderer()->PaintControl(shoot, {0, 0, 9, 9});
        auto* screen = dynamic_cast<MDrawerToMBitmap*>(s->w.test.system.GetDrawer(&s->w.window));
        ASSERT_NE(screen, nullptr);
        shown[s == &own] = *screen->GetTarget();
    }
    EXPECT_EQ(gui_test::CountDifferingPixels(shown[0], shown[1], 0), 0);
    EXPECT_NE(inPlace.sprout->GetAttachment(MRenderer_MBitmap::kBitmapTag), MRenderer_MBitmap::InPlaceMarker());
}
