// The equaliser band's XML form: what a band writes (defaults left out),
// what a sparse element reads as, type names, harmonic flags in both forms,
// the Q mapping over the whole shape range, and the band list and display
// areas stored under "Graph" and "Areas".

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "dsp/MEqualizerBandPoint.h"
#include "dsp/MEqualizerGraphSettings.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

namespace {

using BandAttributes = std::vector<std::string>;

// Writes band into element under the name "EqBand" and returns its "Harmonics" child, which every
// write must create even when it holds no flag.
MXMLItem* WriteBand(MXMLItem& element, MEqualizerBandPoint& band)
{
    element.name = "EqBand";
    XMLStoreContext context{1, &element};
    band.Serialize(context);
    return element.FindFirstSubItem("Harmonics");
}

// Parses text into a fresh element and reads band from it with flag 0; fields the text does not
// name show what a read does with an absent attribute.
void ReadBand(const std::string& text, MEqualizerBandPoint& band)
{
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, text)) << text;
    XMLStoreContext context{0, &element};
    band.Serialize(context);
}

TEST(EqualizerBandStore, WritesOnlyWhatDiffersFromTheDefaults)
{
    struct Case {
        const char* what;
        void (*change)(MEqualizerBandPoint&);
        BandAttributes attributes;
        BandAttributes harmonics;
    };
    // Every case starts from X 2, Y -3.5 and type 1, so q, type, X and Y are always written, and
    // any other attribute appears only when the change moves it off its default. With six
    // decimals, the default shape is written as q=0.707107, shape 0 as 20 and shape 1 as 0.05.
    const Case cases[] = {
        {"defaults", [](MEqualizerBandPoint&) {}, {"q=0.707107", "type=LowShelf", "X=2", "Y=-3.5"}, {}},
        {"disabled, L off", [](MEqualizerBandPoint& b) { b.enabled = false, b.left = false; },
         {"Enabled=0", "L=0", "q=0.707107", "type=LowShelf", "X=2", "Y=-3.5"}, {}},
        {"shape ends", [](MEqualizerBandPoint& b) { b.q = 0; },
         {"q=20.000000", "type=LowShelf", "X=2", "Y=-3.5"}, {}},
        {"widest", [](MEqualizerBandPoint& b) { b.q = 1; }, {"q=0.050000", "type=LowShelf", "X=2", "Y=-3.5"}, {}},
        {"harmonics", [](MEqualizerBandPoint& b) {
             // Semitones of 12.0000001 is written although it lies within 1e-7 of the default 12.
             // Only the two false flags appear, as Item3 and Item7 on the Harmonics child.
             b.harmonicsDepth = -0.25, b.harmonicsMaxCount = 4, b.harmonicsSemitones = 12.0000001;
             b.harmonicsLinear = true, b.order = 3, b.harmonics[3] = false, b.harmonics[7] = false;
         },
         {"Harmonics.Depth=-0.25", "Harmonics.Linear=1", "Harmonics.MaxCount=4", "Harmonics.Semitones=12.0000001",
          "Order=3", "q=0.707107", "type=LowShelf", "X=2", "Y=-3.5"},
         {"Item3=0", "Item7=0"}},
        {"tiny depth is 0", [](MEqualizerBandPoint& b) { b.harmonicsDepth = 1e-21; },
         {"q=0.707107", "type=LowShelf", "X=2", "Y=-3.5"}, {}},
        {"both all-pass kinds", [](MEqualizerBandPoint& b) { b.type = 10; },
         {"q=0.707107", "type=AllPass", "X=2", "Y=-3.5"}, {}},
    };
    for (const Case& c : cases) {
        MEqualizerBandPoint band;
        band.X = 2.0;
        band.Y = -3.5;
        band.type = 1;
        c.change(band);
        MXMLItem element;
        MXMLItem* harmonics = WriteBand(element, band);
        ASSERT_NE(harmonics, nullptr) << c.what;
        EXPECT_EQ(AttributeTexts(element), c.attributes) << c.what;
        EXPECT_EQ(AttributeTexts(*harmonics), c.harmonics) << c.what;
        // Harmonics is the only child element that each write leaves.
        EXPECT_EQ(SubItemNames(element), std::vector<std::string>{"Harmonics"}) << c.what;
    }
}

TEST(EqualizerBandStore, ASparseElementReadsAsTheFixedValues)
{
    MEqualizerBandPoint band;
    band.X = 2.5;
    band.Y = 7;
    band.enabled = false;
    band.q = 0.3;
    band.order = 5;
    band.harmonicsDepth = 0.5;
    band.harmonicsMaxCount = 3;
    band.harmonicsSemitones = 7;
    band.harmonicsLinear = true;
    band.left = band.right = false;
    band.harmonics[2] = false;
    // Only type is in the element. "nOtCh" matches Notch without regard to case and gives 8. X and
    // Y keep their values, and every other setting takes a fixed value instead of keeping the one
    // set above.
    ReadBand("<EqBand type=\"nOtCh\"/>", band);
    EXPECT_EQ(band.type, 8);
    EXPECT_EQ(band.X, 2.5);
    EXPECT_EQ(band.Y, 7);
    EXPECT_FALSE(band.harmonics[2]) << "no Harmonics element: the flags stay";
    EXPECT_TRUE(band.enabled);
    EXPECT_EQ(band.q, 1.0) << "missing q reads as Q 0, widest after the clamp";
    EXPECT_EQ(band.order, 0);
    EXPECT_EQ(band.harmonicsDepth, 0);
    EXPECT_EQ(band.harmonicsMaxCount, 16);
    EXPECT_EQ(band.harmonicsSemitones, 12);
    EXPECT_FALSE(band.harmonicsLinear);
    EXPECT_TRUE(band.left);
    EXPECT_TRUE(band.right);
}

TEST(EqualizerBandStore, TypeNames)
{
    struct Case {
        const char* text;
        int32_t type;
    };
    // Names match without regard to case. "AllPass" reads as 0, as do an empty name and an unknown
    // one such as "Bell", while a band of type 10 writes "AllPass". Each band starts at type 5, so
    // a 0 shows that the name was taken.
    const Case cases[] = {
        {"Peak", 0},     {"lowshelf", 1},  {"HIGHSHELF", 2}, {"LowPass", 3},   {"HighPass", 4},
        {"LowPass6", 5}, {"HighPass6", 6}, {"BandPass", 7},  {"notch", 8},     {"AllPass", 0},
        {"", 0},         {"Bell", 0},
    };
    for (const Case& c : cases) {
        MEqualizerBandPoint band;
        band.type = 5;
        ReadBand(std::string("<b type=\"") + c.text + "\"/>", band);
        EXPECT_EQ(band.type, c.type) << c.text;
    }
    // Without a type attribute the read leaves type alone instead of falling back to 0.
    MEqualizerBandPoint band;
    band.type = 5;
    ReadBand("<b X=\"1\"/>", band);
    EXPECT_EQ(band.type, 5) << "no type attribute: unchanged";
}

TEST(EqualizerBandStore, HarmonicFlagsInBothForms)
{
    MEqualizerBandPoint band;
    band.harmonics[0] = false;
    // Flags are read both as ItemN attributes and as ItemN children with a value attribute, where
    // N is the flag index. Item1="0" clears flag 1, and Item2="7" sets flag 2 because any nonzero
    // value counts. Item5="1" is overruled by the child Item5 value="0", and Item9 value="-3" sets
    // flag 9.
    ReadBand("<b><Harmonics Item1=\"0\" Item2=\"7\" Item5=\"1\"><Item5 value=\"0\"/><Item9 value=\"-3\"/>"
             "</Harmonics></b>",
             band);
    // Flag 0 was false before the read and is true after it, so a Harmonics element first sets all
    // sixteen flags true and then applies the ones it names.
    const bool expected[16] = {true, false, true, true, true, false, true, true,
                               true, true, true, true, true, true, true, true};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(band.harmonics[i], expected[i]) << "flag " << i;

    MEqualizerBandPoint unchanged;
    unchanged.X = 3.25;
    MXMLItem element;
    // A child Item element with no value attribute makes the read throw MException with the
    // message checked below.
    ASSERT_TRUE(LoadText(element, "<b X=\"2\"><Harmonics><Item4/></Harmonics></b>"));
    XMLStoreContext context{0, &element};
    try {
        unchanged.Serialize(context);
        FAIL() << "the older form without value must throw";
    } catch (const MException& e) {
        EXPECT_EQ(Text(e.GetMessage()), "Could not find required attribute (value).");
    }
}

TEST(EqualizerBandStore, QRoundTripsOverTheShapeRange)
{
    // Each shape from 0 to 1, in steps of 0.01, goes through a write and then a read.
    for (int i = 0; i <= 100; ++i) {
        const double shape = i / 100.0;
        MEqualizerBandPoint band;
        band.q = shape;
        MXMLItem element;
        WriteBand(element, band);
        const double written = element.GetAttribute("q", "").ToDouble();
        // The written q follows 20 - 19.95 * shape^0.25, so shape 0 writes 20 and shape 1 writes
        // 0.05; the six written decimals limit the match to 5e-7.
        EXPECT_NEAR(written, 20 - 19.95 * std::pow(shape, 0.25), 5e-7) << shape;
        MEqualizerBandPoint read;
        XMLStoreContext context{0, &element};
        read.Serialize(context);
        // The shape read back from the rounded q maps to that same q within 1e-9, and
        // EqualizerShapeFromQ undoes EqualizerQFromShape within 1e-12.
        EXPECT_NEAR(EqualizerQFromShape(read.q), written, 1e-9) << "the read position gives the stored Q";
        EXPECT_NEAR(EqualizerShapeFromQ(EqualizerQFromShape(shape)), shape, 1e-12) << shape;
    }
    struct Case {
        const char* q;
        double shape;
    };
    // A Q above 20, including a huge one, clamps to shape 0. A Q of 0.05 or below, a negative
    // value, "nan" and text that is no number all give shape 1.
    const Case cases[] = {{"30", 0}, {"20", 0}, {"0.05", 1}, {"0", 1}, {"junk", 1}, {"nan", 1}, {"-5", 1}, {"1e300", 0}};
    for (const Case& c : cases) {
        MEqualizerBandPoint band;
        ReadBand(std::string("<b q=\"") + c.q + "\"/>", band);
        EXPECT_NEAR(band.q, c.shape, 1e-12) << c.q;
    }
}

TEST(EqualizerBandList, ResetPlacesSixBands)
{
    MEqualizerBandPoints points;
    ASSERT_EQ(points.GetCount(), 6);
    // The six default bands at 10^X Hz, each expected within 0.05 Hz of these figures.
    const double hertz[6] = {53.7, 143.9, 386.1, 1035.9, 2779.0, 7455.2};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(std::pow(10.0, points[i].X), hertz[i], 0.05) << i;
        // After the reset only band 3 is enabled. Band 0 is type 1, band 5 is type 2 and the rest
        // are type 0, all with the default shape and no gain.
        EXPECT_EQ(points[i].enabled, i == 3) << i;
        EXPECT_EQ(points[i].type, i == 0 ? 1 : i == 5 ? 2 : 0) << i;
        EXPECT_EQ(points[i].q, MEqualizerBandPoint::kDefaultShape);
        EXPECT_EQ(points[i].Y, 0);
    }
    points[2].Y = 5;
    // EnsureBands(false) leaves a six-band list as it is, while EnsureBands(true) resets the bands
    // and so clears the gain set on band 2.
    points.EnsureBands(false);
    EXPECT_EQ(points[2].Y, 5) << "six bands and no reset: unchanged";
    points.EnsureBands(true);
    EXPECT_EQ(points[2].Y, 0);
}

TEST(EqualizerBandList, GraphStoreFillsInOrderAndClamps)
{
    MEqualizerBandPoints points;
    MXMLItem graph;
    // Only children named "point" fill bands, in document order. The first fills band 0, "other"
    // is skipped, and the seventh and eighth "point" find no band left to fill.
    ASSERT_TRUE(LoadText(graph, "<Graph><point X=\"9\" Y=\"-30\" type=\"Notch\"/><other X=\"2\"/>"
                                "<point X=\"0\" Y=\"30\"/><point Y=\"nan\"/><point/><point/><point X=\"2\"/>"
                                "<point X=\"2.5\"/><point X=\"2.5\"/></Graph>"));
    // The fifth "point" has no attributes, so band 4 keeps type 9 through the read, and the clamp
    // afterwards brings it down to 8.
    points[4].type = 9;
    points[4].q = 1.5;
    XMLStoreContext context{0, &graph};
    points.Store(context);
    // Band 0 was read with X 9 and Y -30, and both clamp into range, while "Notch" gives type 8.
    // Band 1's X 0 gives kMinimumX and its Y 30 gives 24.
    EXPECT_EQ(points[0].X, MEqualizerBandPoint::kMaximumX);
    EXPECT_EQ(points[0].Y, -24);
    EXPECT_EQ(points[0].type, 8);
    EXPECT_EQ(points[1].X, MEqualizerBandPoint::kMinimumX) << "the second point, not the other element";
    EXPECT_EQ(points[1].Y, 24);
    EXPECT_EQ(points[2].Y, -24) << "a gain that is no number comes to the minimum";
    EXPECT_EQ(points[4].type, 8) << "type 9 clamps to 8";
    EXPECT_EQ(points[5].X, 2) << "the seventh and eighth points are ignored";

    // A point that throws ends the read, and the bands read so far are
    // clamped all the same.
    MEqualizerBandPoints broken;
    // The second point's Harmonics child Item1 has no value attribute, so reading that point
    // throws.
    ASSERT_TRUE(LoadText(graph, "<Graph><point X=\"9\" Y=\"99\"/><point><Harmonics><Item1/></Harmonics></point>"
                                "</Graph>"));
    XMLStoreContext failing{0, &graph};
    EXPECT_THROW(broken.Store(failing), MException);
    // Band 0, read before the throw, is already clamped: X 9 to kMaximumX and Y 99 to 24.
    EXPECT_EQ(broken[0].X, MEqualizerBandPoint::kMaximumX);
    EXPECT_EQ(broken[0].Y, 24);

    MXMLItem written;
    written.name = "Graph";
    // A stale child in the target; the write leaves exactly six "point" children and nothing else.
    written.AddSubItem("stale");
    XMLStoreContext writing{1, &written};
    points.Store(writing);
    EXPECT_EQ(SubItemNames(written), (std::vector<std::string>(6, "point")));
}

TEST(EqualizerBandList, SettingsWithoutGraphLeaveSixDisabledDefaults)
{
    MEqualizerBandPoints points;
    MEqualizerAreas areas;
    points[1].Y = 7;
    points[1].enabled = true;
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<Equalizer><Areas RowHeight=\"30\"/></Equalizer>"));
    XMLStoreContext reading{0, &element};
    // Without a Graph child the read still leaves six bands, all disabled and with no gain, so the
    // band 1 changes made before it are gone; Areas is read on its own.
    StoreEqualizerGraphSettings(reading, points, areas);
    ASSERT_EQ(points.GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_FALSE(points[i].enabled) << i;
        EXPECT_EQ(points[i].Y, 0) << i;
    }
    EXPECT_EQ(areas.rowHeight, 30);

    // A round trip: the enabled bands come back enabled, the others off.
    points[2].enabled = true;
    points[2].Y = -4;
    MXMLItem written;
    written.name = "Equalizer";
    XMLStoreContext writing{1, &written};
    StoreEqualizerGraphSettings(writing, points, areas);
    // The write adds Graph and then Areas, in that order.
    EXPECT_EQ(SubItemNames(written), (std::vector<std::string>{"Graph", "Areas"}));
    MEqualizerBandPoints read;
    MEqualizerAreas readAreas;
    XMLStoreContext rereading{0, &written};
    StoreEqualizerGraphSettings(rereading, read, readAreas);
    // After the round trip only band 2, enabled before the write, comes back enabled, and its gain
    // of -4 comes back with it.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(read[i].enabled, i == 2) << i;
    EXPECT_EQ(read[2].Y, -4);
    EXPECT_EQ(readAreas.rowHeight, 30);
}

TEST(EqualizerAreas, DefaultsAreLeftOutAndItemsReadWithTheirDefaults)
{
    MEqualizerAreas areas;
    MXMLItem element;
    // A RowHeight equal to the default of 20 is removed from the element by the write.
    ASSERT_TRUE(LoadText(element, "<Areas RowHeight=\"20\"/>"));
    XMLStoreContext writing{1, &element};
    areas.Store(writing);
    EXPECT_TRUE(AttributeTexts(element).empty()) << "a RowHeight of 20 is removed";

    // Enabled="6" keeps only its low two bits, which gives 2. The bare second Item shows the
    // defaults: enabled 1, row 0, height 1, the name "Undefined" and a minimum of 2.0.
    ASSERT_TRUE(LoadText(element, "<Areas RowHeight=\"12\" FromTop=\"1\" Alpha=\"0.25\">"
                                  "<Item Name=\"Voice\" Color=\"00FF0080\" Row=\"2\" Height=\"3\" Enabled=\"6\">"
                                  "<Min value=\"2.5\"/><Max value=\"3.5\"/></Item><Item/></Areas>"));
    XMLStoreContext reading{0, &element};
    areas.Store(reading);
    ASSERT_EQ(areas.items.GetCount(), 2);
    const MEqualizerArea& voice = *areas.items[0];
    EXPECT_EQ(Text(voice.name), "Voice");
    EXPECT_EQ(voice.enabled, 2) << "masked to two bits";
    EXPECT_EQ(voice.row, 2);
    EXPECT_EQ(voice.height, 3);
    EXPECT_EQ(voice.minimum, 2.5);
    EXPECT_EQ(voice.maximum, 3.5);
    EXPECT_EQ(voice.color.green, 255);
    EXPECT_EQ(voice.color.alpha, 128);
    const MEqualizerArea& bare = *areas.items[1];
    EXPECT_EQ(bare.enabled, 1);
    EXPECT_EQ(bare.row, 0);
    EXPECT_EQ(bare.height, 1);
    EXPECT_EQ(Text(bare.name), "Undefined");
    EXPECT_EQ(bare.minimum, 2.0);
    EXPECT_EQ(areas.rowHeight, 12);
    EXPECT_EQ(areas.fromTop, 1);
    EXPECT_EQ(areas.alpha, 0.25);

    // Written twice into one element: the areas are not doubled.
    XMLStoreContext again{1, &element};
    // Two writes into an element that already holds two Item children still leave two, so each
    // write replaces the Items instead of adding to them.
    areas.Store(again);
    areas.Store(again);
    EXPECT_EQ(element.CountSubItems("Item"), 2);
    MEqualizerAreas reread;
    XMLStoreContext rereading{0, &element};
    reread.Store(rereading);
    ASSERT_EQ(reread.items.GetCount(), 2);
    EXPECT_EQ(Text(reread.items[0]->name), "Voice");
    EXPECT_EQ(reread.items[0]->maximum, 3.5);
    EXPECT_EQ(reread.items[0]->color.alpha, 128);
    EXPECT_EQ(reread.rowHeight, 12);
}

} // namespace
