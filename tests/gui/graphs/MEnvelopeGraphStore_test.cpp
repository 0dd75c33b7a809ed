// The envelope's stored form through the graph's state and preset store:
// what is left out, the older "fixed" attribute, lock sides, the curve type
// implied by the curvature, refused ranges, presets clamped into the
// graph's own range, and the units axes.

#include <string>

#include <gtest/gtest.h>

#include "gui/graphs/MAxisRenderer.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

std::string StoreAttribute(MXMLItem& item, const char* name)
{
    const MAttribute* attribute = item.FindAttribute(name);
    return attribute ? panes_test::Utf8(attribute->value) : std::string("<none>");
}

TEST(EnvelopeStore, ADefaultEnvelopeWithoutPointsIsAnEmptyElement)
{
    MEnvelopeGraph graph;
    MXMLItem item;
    // Keys left over from an earlier save must not survive a save of a default envelope with no
    // points.
    item.SetAttribute("DrawingMode", "1"); // stale keys of an earlier save go
    item.SetAttribute("OverrideUnitsX", "5");
    EXPECT_TRUE(graph.SaveState(item));
    EXPECT_EQ(item.GetAttributeCount(), 0);
    EXPECT_EQ(item.GetSubItemCount(), 0);
}

TEST(EnvelopeStore, PointAttributesAsWrittenAndRead)
{
    struct Case {
        const char* what;
        double c;
        uint32_t type;
        uint32_t flags;
        const char* writtenType;
        const char* writtenSmoothX2;
    };
    // A type is written only for a curved Mode 2 point; a curved Mode 3 point is implied by its
    // curvature alone. Lock sides leaves out SmoothX2.
    const Case cases[] = {
        {"straight Mode 2 writes no type", 0.0, PointTypeMode2, 0, "<none>", "0.25"},
        {"curved Mode 2 writes its type", 0.5, PointTypeMode2, 0, "Mode 2", "0.25"},
        {"curved Mode 3 is implied", 0.5, PointTypeMode3, 0, "<none>", "0.25"},
        {"lock sides writes no SmoothX2", 0.0, PointTypeMode2, PointFlagLockSides, "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        MEnvelopeGraph graph;
        MEnvelopePoint point(0.5, 0.25, c.flags);
        point.c = c.c;
        point.type = c.type;
        point.SmoothX1 = 0.5;
        point.SmoothX2 = 0.25;
        graph.GetEnvelope()->AddPoint(point);
        MXMLItem item;
        graph.SaveState(item);
        MXMLItem* stored = item.FindFirstSubItem("Point");
        ASSERT_NE(stored, nullptr) << c.what;
        EXPECT_EQ(StoreAttribute(*stored, "Type"), c.writtenType) << c.what;
        EXPECT_EQ(StoreAttribute(*stored, "SmoothX2"), c.writtenSmoothX2) << c.what;
        // The flags are written as a decimal number.
        EXPECT_EQ(StoreAttribute(*stored, "Flags"), std::to_string(c.flags)) << c.what;
        MEnvelopeGraph loaded;
        loaded.LoadState(item);
        ASSERT_EQ(loaded.GetEnvelope()->GetCount(), 1) << c.what;
        const MEnvelopePoint& back = (*loaded.GetEnvelope())[0];
        EXPECT_EQ(back.type, c.type) << c.what;
        // With lock sides, SmoothX2 is read back equal to SmoothX1, which is 0.5.
        EXPECT_DOUBLE_EQ(back.SmoothX2, (c.flags & PointFlagLockSides) ? 0.5 : 0.25) << c.what;
    }
}

TEST(EnvelopeStore, ReadingOlderAndSparseElements)
{
    struct Case {
        const char* what;
        // At most four name and value pairs; the pairs left out are null and are skipped when the
        // element is built.
        const char* attributes[4][2];
        uint32_t flags;
        uint32_t type;
        double c;
    };
    // "fixed" set to 1 with no "Flags" reads as 13 instead of the default 12. An unknown type name
    // falls back to Mode 1, a curvature with no type reads as Mode 3, and a curvature of 7 is
    // clamped to 1.
    const Case cases[] = {
        {"\"fixed\" without \"Flags\"", {{"fixed", "1"}, {"x", "0.5"}}, 13, PointTypeMode2, 0},
        {"nothing at all", {}, 12, PointTypeMode2, 0},
        {"a curvature without a type", {{"c", "0.5"}}, 12, PointTypeMode3, 0.5},
        {"an unknown type name", {{"Type", "Spline 9"}, {"Flags", "16"}}, 16, PointTypeMode1, 0},
        {"a curvature beyond 1 is clamped", {{"c", "7"}, {"Type", "Free 1"}}, 12, PointTypeFree1, 1},
        {"coordinates that are not numbers", {{"x", "nan"}, {"y", "-nan"}}, 12, PointTypeMode2, 0},
    };
    for (const Case& c : cases) {
        MXMLItem item;
        MXMLItem* point = item.AddSubItem("Point");
        for (const auto& attribute : c.attributes)
            if (attribute[0])
                point->SetAttribute(attribute[0], attribute[1]);
        MEnvelopeGraph graph;
        graph.LoadState(item);
        ASSERT_EQ(graph.GetEnvelope()->GetCount(), 1) << c.what;
        const MEnvelopePoint& read = (*graph.GetEnvelope())[0];
        EXPECT_EQ(read.flags, c.flags) << c.what;
        EXPECT_EQ(read.type, c.type) << c.what;
        EXPECT_DOUBLE_EQ(read.c, c.c) << c.what;
        // Whatever is read, including NaN text, the point ends up inside 0..1.
        EXPECT_TRUE(read.x >= 0 && read.x <= 1 && read.y >= 0 && read.y <= 1) << c.what;
    }
}

TEST(EnvelopeStore, StoredRangesKeepTheirDefaultsAndRefuseAnEmptyRange)
{
    struct Case {
        const char* what;
        const char* minX;
        const char* maxX;
        double readMinX, readMaxX;
    };
    // A refused range leaves the 5 and 9 set before loading, while absent keys replace them with 0
    // and 1.
    const Case cases[] = {
        {"absent keys read as 0 and 1", nullptr, nullptr, 0, 1},
        {"a range of its own", "-2", "3", -2, 3},
        {"maximum equal to minimum is refused", "2", "2", 5, 9},
        {"maximum below minimum is refused", "4", "1", 5, 9},
        {"a maximum that is not a number is refused", "0", "nan", 5, 9},
        {"an infinite span is refused", "-inf", "1", 5, 9},
    };
    for (const Case& c : cases) {
        MEnvelopeGraph graph;
        MEnvelope& envelope = *graph.GetEnvelope();
        // rangesStored is set before loading, so the ranges are read from the element.
        envelope.rangesStored = true;
        envelope.minX = 5;
        envelope.maxX = 9;
        MXMLItem item;
        if (c.minX)
            item.SetAttribute("MinX", c.minX);
        if (c.maxX)
            item.SetAttribute("MaxX", c.maxX);
        graph.LoadState(item);
        EXPECT_DOUBLE_EQ(envelope.minX, c.readMinX) << c.what;
        EXPECT_DOUBLE_EQ(envelope.maxX, c.readMaxX) << c.what;
    }
    MEnvelopeGraph graph;
    MEnvelope& envelope = *graph.GetEnvelope();
    envelope.rangesStored = true;
    envelope.maxX = 1.0 + 1e-21; // the same double as 1.0: within 1e-20 either way
    envelope.minY = -1;
    MXMLItem item;
    graph.SaveState(item);
    // A MaxX within 1e-20 of 1 and a MinX of 0 are defaults and are left out; a MinY of -1 is
    // written.
    EXPECT_EQ(StoreAttribute(item, "MaxX"), "<none>");
    EXPECT_EQ(StoreAttribute(item, "MinX"), "<none>");
    EXPECT_EQ(StoreAttribute(item, "MinY"), "-1");
}

TEST(EnvelopeStore, APresetKeepsTheGraphsRangeAndIsClampedIntoIt)
{
    // The source range is x 0..20 and y -5..5, with points at (2, -5) and (15, 4).
    MEnvelopeGraph source;
    MEnvelope& wide = *source.GetEnvelope();
    wide.minX = 0;
    wide.maxX = 20;
    wide.minY = -5;
    wide.maxY = 5;
    wide.AddPoint(MEnvelopePoint(2, -5, 12));
    wide.AddPoint(MEnvelopePoint(15, 4, 12));
    MXMLItem preset;
    EXPECT_TRUE(source.SavePreset(preset));
    // The preset writes its range under the lowercase key "maxx".
    EXPECT_EQ(StoreAttribute(preset, "maxx"), "20");

    MEnvelopeGraph target;
    MEnvelope& narrow = *target.GetEnvelope();
    narrow.maxX = 10;
    int32_t notified = 0;
    // Counts the graph's OnChange notifications; loading the preset must send exactly one.
    struct Counter : MEventTarget {
        int32_t* count;
        void Count(MOnNotifyParams*) { ++*count; }
    } counter;
    counter.count = &notified;
    target.OnChange.AddHandler(&counter, &Counter::Count);
    EXPECT_TRUE(target.LoadPreset(preset));
    EXPECT_EQ(notified, 1);
    // The target keeps its own x range of 0..10 and y maximum of 1 instead of taking the preset's
    // 20 and 5.
    EXPECT_DOUBLE_EQ(narrow.minX, 0);
    EXPECT_DOUBLE_EQ(narrow.maxX, 10);
    EXPECT_DOUBLE_EQ(narrow.maxY, 1);
    ASSERT_EQ(narrow.GetCount(), 2);
    // The points are clamped, not rescaled: (2, -5) becomes (2, 0) and (15, 4) becomes (10, 1).
    EXPECT_DOUBLE_EQ(narrow[0].x, 2);
    EXPECT_DOUBLE_EQ(narrow[0].y, 0) << "clamped into 0..1";
    EXPECT_DOUBLE_EQ(narrow[1].x, 10) << "clamped into 0..10";
    EXPECT_DOUBLE_EQ(narrow[1].y, 1);
}

TEST(EnvelopeStore, OverriddenUnitsBetween3And100ReplaceTheEditorsAxis)
{
    struct Case {
        int32_t units;
        int32_t labels; // 0: the editor's own axis
    };
    // Units of 2 and 101 fall outside 3..100 and leave the editor's own axis; 3 and 100 give an
    // integer axis with that many labels.
    const Case cases[] = {{2, 0}, {3, 3}, {100, 100}, {101, 0}};
    for (const Case& c : cases) {
        graphs_test::EditorWindow w;
        MEnvelopeGraph graph;
        graph.GetEnvelope()->overrideUnitsX = c.units;
        w.editor->AddGraph(&graph, true);
        // A null renderer stays null through the cast, which the no-override cases expect.
        auto* axis = static_cast<MAxisRendererIntegers*>(w.editor->GetPreferredXAxisRenderer());
        if (c.labels == 0) {
            EXPECT_EQ(axis, nullptr) << c.units;
        } else {
            ASSERT_NE(axis, nullptr) << c.units;
            EXPECT_EQ(axis->GetItemCount(), c.labels) << c.units;
        }
        // The y axis is never replaced, whatever the units.
        EXPECT_EQ(w.editor->GetPreferredYAxisRenderer(), nullptr) << c.units;
        EXPECT_EQ(w.editor->GetAxisLock(), &graph.GetOwnLock()) << "the editor had no lock of its own";
        w.editor->RemoveGraph(&graph);
    }
}

} // namespace
