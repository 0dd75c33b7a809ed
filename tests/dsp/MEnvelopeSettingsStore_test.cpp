/*
 * Tests how an envelope's settings and points move to and from an XML item through one Store call,
 * where the context flag picks the direction: 1 writes and 0 reads. A write leaves out every
 * setting that equals its default and removes any stale attribute for it. A read puts absent
 * settings back to their defaults, and the four range attributes take part only while rangesStored
 * is set. A read also replaces the envelope's points with the document's "Point" children, then
 * orders them and brings them into range. The last test checks that the text counted for an
 * envelope and for each point stays within its byte bound.
 */
#include "dsp/MEnvelope.h"

#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// Every per-envelope attribute the store may write; the tests look each one up by name to check
// whether it is present.
const char* const kPartAttributes[] = {"DrawingMode", "SnapToGridX", "SnapToGridY", "OverrideUnitsX",
                                       "OverrideUnitsY", "MinX", "MinY", "MaxX", "MaxY"};

// Stores into item with flag 1; Read below differs only in flag 0, so both directions go through
// the one Store method.
void Write(MEnvelope& envelope, MXMLItem& item)
{
    XMLStoreContext context{1, &item};
    envelope.Store(context);
}

void Read(MEnvelope& envelope, MXMLItem& item)
{
    XMLStoreContext context{0, &item};
    envelope.Store(context);
}

// True when the attribute exists at all, whatever its text; presence is what these tests measure,
// since a default is written by leaving its attribute out.
bool Has(const MXMLItem& item, const char* name)
{
    return item.FindAttribute(MString(name)) != nullptr;
}

TEST(EnvelopeSettingsStore, DefaultsLeaveNoAttributeButKeepThePoints)
{
    MEnvelope envelope(0, 1, 0, 1);
    // Without rangesStored the MinX to MaxY attributes are neither written nor read, so every test
    // that covers them sets it first.
    envelope.rangesStored = true;
    AddDefaultPoints(envelope, 0.0, 1.0);
    MXMLItem item;
    item.name = "Envelope";
    Write(envelope, item);
    for (const char* name : kPartAttributes)
        EXPECT_FALSE(Has(item, name)) << name;
    // Points are written as children whatever the settings are, so an all-default envelope still
    // gives its two.
    EXPECT_EQ(item.CountSubItems(MString("Point")), 2);
}

TEST(EnvelopeSettingsStore, EachSettingWrittenOnlyWhenItDiffersAndReadBack)
{
    struct Case {
        const char* attribute;
        void (*set)(MEnvelope&);
        bool (*check)(const MEnvelope&);
    };
    // Each case moves one setting off the constructor's default, names the one attribute that must
    // then be written, and checks the value after a read into a fresh envelope; MinY uses -1/3 to
    // show that a value with no short decimal form still comes back within 1e-12.
    const Case cases[] = {
        {"DrawingMode", [](MEnvelope& e) { e.drawingMode = 2; }, [](const MEnvelope& e) { return e.drawingMode == 2; }},
        {"SnapToGridY", [](MEnvelope& e) { e.snapToGridY = 1; }, [](const MEnvelope& e) { return e.snapToGridY == 1; }},
        {"OverrideUnitsX", [](MEnvelope& e) { e.overrideUnitsX = 7; },
         [](const MEnvelope& e) { return e.overrideUnitsX == 7; }},
        {"MinX", [](MEnvelope& e) { e.minX = 0.25; }, [](const MEnvelope& e) { return e.minX == 0.25; }},
        {"MaxY", [](MEnvelope& e) { e.maxY = 2.5; }, [](const MEnvelope& e) { return e.maxY == 2.5; }},
        {"MinY", [](MEnvelope& e) { e.minY = -1.0 / 3.0; },
         [](const MEnvelope& e) { return std::abs(e.minY + 1.0 / 3.0) < 1e-12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        MEnvelope envelope(0, 1, 0, 1);
        envelope.rangesStored = true;
        c.set(envelope);
        MXMLItem item;
        item.name = "Envelope";
        // A stale attribute of every other setting: written defaults remove them.
        for (const char* name : kPartAttributes)
            item.SetAttribute(name, MString("5"));
        // The item was seeded with "5" for every attribute; after the write only the changed
        // setting's attribute may remain, so writing a default setting removes its old attribute
        // instead of leaving it.
        Write(envelope, item);
        for (const char* name : kPartAttributes)
            EXPECT_EQ(Has(item, name), std::string(name) == c.attribute) << name;
        MEnvelope back(0, 1, 0, 1);
        back.rangesStored = true;
        Read(back, item);
        EXPECT_TRUE(c.check(back));
    }
}

TEST(EnvelopeSettingsStore, ReadingFillsAbsentAttributesWithDefaults)
{
    MXMLItem item;
    item.name = "Envelope";
    item.SetAttribute("SnapToGridX", MString("1"));
    item.SetAttribute("MinY", MString("0.5"));
    MEnvelope envelope(0, 1, 0, 1);
    envelope.rangesStored = true;
    // Both set away from the defaults so the read must overwrite them: drawingMode goes back to 0
    // and maxY to 1.0, although neither attribute is in the item.
    envelope.drawingMode = 3;
    envelope.maxY = 7;
    Read(envelope, item);
    EXPECT_EQ(envelope.snapToGridX, 1);
    EXPECT_EQ(envelope.drawingMode, 0);
    EXPECT_DOUBLE_EQ(envelope.minY, 0.5);
    EXPECT_DOUBLE_EQ(envelope.maxY, 1.0); // the default, not 0
}

TEST(EnvelopeSettingsStore, RangesNotStoredAreNeitherWrittenNorRead)
{
    // Ranges of -2..3 and -4..5 differ from everything the item will hold, so unchanged values
    // show that nothing was read.
    MEnvelope envelope(-2, 3, -4, 5);
    envelope.rangesStored = false;
    MXMLItem item;
    item.name = "Envelope";
    Write(envelope, item);
    for (const char* name : {"MinX", "MinY", "MaxX", "MaxY"})
        EXPECT_FALSE(Has(item, name)) << name;
    // Attributes added by hand after the write are still ignored by the read while rangesStored is
    // false.
    item.SetAttribute("MinX", MString("0.75"));
    item.SetAttribute("MaxY", MString("9"));
    Read(envelope, item);
    EXPECT_DOUBLE_EQ(envelope.minX, -2);
    EXPECT_DOUBLE_EQ(envelope.maxY, 5);
}

TEST(EnvelopeSettingsStore, PointsReplacedInDocumentOrderAndValidated)
{
    MXMLItem item;
    item.name = "Envelope";
    // Four points in document order: two share x = 0.5, and the last lies at x = 2, beyond the
    // 0..1 range.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.5, 0.8}, {0.5, 0.2}, {2.0, 0.5}}) {
        MXMLItem* point = item.AddSubItem(MString("Point"));
        point->SetAttribute("X", MString::FromDouble(x, 6));
        point->SetAttribute("Y", MString::FromDouble(y, 6));
    }
    MEnvelope envelope(0, 1, 0, 1);
    // Points already in the envelope are replaced by the read, not merged with the document's.
    AddDefaultPoints(envelope, 0.3, 0.3);
    AddDefaultPoints(envelope, 0.3, 0.3);
    Read(envelope, item);
    // Equal x are separated, and a point beyond the range comes inside it.
    ASSERT_GE(envelope.GetCount(), 3);
    for (int32_t i = 1; i < envelope.GetCount(); ++i)
        EXPECT_LT(envelope[i - 1].x, envelope[i].x);
    EXPECT_LE(envelope[envelope.GetCount() - 1].x, 1.0);
    // The second point keeps its y of 0.8, so of the two points with equal x, the one first in the
    // document stays first.
    EXPECT_DOUBLE_EQ(envelope[1].y, 0.8);
}

}  // namespace

namespace {

// The text an envelope's points may take is checked against the bounds a
// point and an envelope's own attributes are counted with before any text
// is written: points with every attribute at its longest (numbers with a
// sign, twelve digits and an exponent of three digits, the longest names,
// flags of ten digits), and an envelope with every setting and range.
TEST(EnvelopeSettingsStore, TheLongestPointAndEnvelopeTextsStayWithinTheirBounds)
{
    // "-1.23456789012e+100": written, unlike a value within 1e-20 of 0.
    const double longest = -1.23456789012e100;
    // Ranges of ±1e300 let the range attributes below hold exponents of three digits.
    MEnvelope envelope(-1e300, 1e300, -1e300, 1e300);
    envelope.rangesStored = true;
    envelope.drawingMode = 255;
    envelope.snapToGridX = 255;
    envelope.snapToGridY = 255;
    // -2147483647 - 1 is the smallest int32, spelled this way because 2147483648 on its own does
    // not fit an int literal.
    envelope.overrideUnitsX = -2147483647 - 1;
    envelope.overrideUnitsY = -2147483647 - 1;
    envelope.minX = envelope.minY = -1.23456789012e300;
    envelope.maxX = envelope.maxY = 1.23456789012e300;
    // The text of the envelope with no point appended; each point's share below is measured
    // against this figure.
    const int64_t frame = EnvelopeTextBytes(envelope);
    EXPECT_LE(frame, kMaximumEnvelopeFrameTextBytes);

    for (uint32_t type = 0; type < PointTypeCount; ++type) {
        SCOPED_TRACE(type);
        // Every flag bit is set except PointFlagLockSides, and every coordinate holds the longest
        // value.
        MEnvelopePoint point(longest, longest, 0xFFFFFFFFu & ~uint32_t(PointFlagLockSides));
        point.c = point.cx = longest;
        point.SmoothX1 = point.SmoothX2 = longest;
        point.type = type;
        point.smoothingType = SmoothingTypeMode2;
        // A copy with the one point appended, so the difference in text bytes is that point's
        // share alone.
        MEnvelope one = envelope;
        AppendPoint(one.points, point);
        // Every attribute of the point is written.
        MXMLItem written;
        XMLStoreContext context{1, &written};
        point.Store(context);
        // A point of type PointTypeMode3 writes one attribute fewer than the others: 8 against 9.
        EXPECT_EQ(written.GetAttributeCount(), type == PointTypeMode3 ? 8 : 9);
        EXPECT_LE(EnvelopeTextBytes(one) - frame, kMaximumEnvelopePointTextBytes);
    }
}

} // namespace
