// The equaliser as its owners use it: the block runs through the band
// sections and then the cut filters; its store reads the bands as the graph
// keeps them ("point" children) and its own listening and cut-filter keys.

#include "dsp/MEqualizerBase.h"

#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(EqualizerBaseProcessing, BandSectionsThenCutFilters)
{
    struct Case {
        bool processing;
        bool bandOn;
        double highPassF; // log10 Hz; the default leaves it off
        const char* what;
    };
    const Case cases[] = {
        {true, true, 2.0, "band and high-cut"},
        {false, true, 2.0, "processing off: only the high-cut"},
        {true, true, MEqualizerBase::kDefaultHighPassF, "band only"},
        {true, false, MEqualizerBase::kDefaultHighPassF, "nothing: a copy"},
    };
    const int n = 256;
    std::vector<float> input(n);
    for (int i = 0; i < n; ++i)
        input[i] = static_cast<float>(std::sin(i * 1.3) + 0.4 * std::cos(i * 0.05));
    for (const Case& c : cases) {
        MEqualizerBase equalizer(true, true);
        equalizer.GetBand(3).enabled = false;
        MEqualizerBase::BandPoint& band = equalizer.GetBand(1);
        band.enabled = c.bandOn;
        band.Y = 9;
        band.X = 3.0;
        equalizer.highPassF = c.highPassF;
        equalizer.processing = c.processing;
        equalizer.SetSampleRate(48000);

        // The reference: the same records run one by one.
        std::vector<float> expected = input;
        std::vector<MAudioFilters::FilterState> states(4);
        int32_t used = 0;
        if (c.processing) {
            for (int32_t i = 0; i < equalizer.bandSectionCount; ++i)
                MAudioFilters::RunFilterSection(states[used++], equalizer.bandSections[i], expected.data(),
                                                expected.data(), n);
        }
        for (int32_t i = 0; equalizer.highPassOn && i < equalizer.highPassCount; ++i)
            MAudioFilters::RunFilterSection(states[used++], equalizer.highPass[i], expected.data(), expected.data(),
                                            n);
        EXPECT_EQ(used, (c.processing && c.bandOn ? 1 : 0) + (c.highPassF > 1.5 ? 2 : 0)) << c.what;

        MEqualizerChannelState channel;
        std::vector<float> output(n, 7.0f);
        equalizer.ProcessSections(channel, input.data(), output.data(), n);
        EXPECT_EQ(output, expected) << c.what;
        if (used == 0) {
            EXPECT_EQ(output, input) << c.what;
        }
    }
}

TEST(EqualizerBaseStore, WritesTheGraphAndItsOwnKeys)
{
    MEqualizerBase equalizer(true, false);
    equalizer.GetBand(3).enabled = false;
    equalizer.GetBand(4).enabled = true;
    equalizer.GetBand(4).Y = -5;
    equalizer.autoListen = true;
    equalizer.highPassF = 2.5;
    equalizer.highPassType = 0;
    equalizer.lowPassF = 3.0; // no low-pass: never stored
    MXMLItem item;
    XMLStoreContext writing{1, &item};
    equalizer.StoreSettings(writing);
    EXPECT_EQ(SubItemNames(item), (std::vector<std::string>{"Graph", "Areas"}));
    const MXMLItem* graph = item.FindFirstSubItem("Graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(SubItemNames(*graph), std::vector<std::string>(6, "point"));
    EXPECT_EQ(item.GetAttribute("AutoListenEnabled", MString()), MString("1"));
    EXPECT_EQ(item.GetAttribute("HighPassType", MString()), MString("HP 6"));
    EXPECT_FALSE(item.HasAttribute("LowPassF"));
    EXPECT_FALSE(item.HasAttribute("LowPassType"));

    MEqualizerBase read(true, false);
    XMLStoreContext reading{0, &item};
    read.StoreSettings(reading);
    for (int32_t i = 0; i < MEqualizerBase::kBandCount; ++i)
        EXPECT_EQ(read.GetBand(i).enabled, i == 4) << i;
    EXPECT_EQ(read.GetBand(4).Y, -5);
    EXPECT_TRUE(read.autoListen);
    EXPECT_DOUBLE_EQ(read.highPassF, 2.5);
    EXPECT_EQ(read.highPassType, 0);
}

TEST(EqualizerBaseStore, ReadingStartsFromResetBandsAllOff)
{
    struct Case {
        const char* xml;
        int32_t enabledBand; // -1: none
        double bandZeroY;
    };
    const Case cases[] = {
        // Nothing stored: the reset's bands, every one off.
        {"<SideChainEq/>", -1, 0},
        // The graph's second point only.
        {"<SideChainEq><Graph><point X=\"3\" Y=\"0\" Enabled=\"0\"/><point X=\"3\" Y=\"2\"/></Graph></SideChainEq>",
         1, 0},
        // "Band" children are no band form of this equaliser: ignored.
        {"<SideChainEq><Graph><Band Enabled=\"1\" Gain=\"6\"/></Graph></SideChainEq>", -1, 0},
        // Values outside the limits come back inside them.
        {"<SideChainEq><Graph><point X=\"3\" Y=\"90\" Enabled=\"1\"/></Graph></SideChainEq>", 0, 24},
    };
    for (const Case& c : cases) {
        MEqualizerBase equalizer(true, true);
        for (int32_t i = 0; i < MEqualizerBase::kBandCount; ++i) {
            equalizer.GetBand(i).enabled = true;
            equalizer.GetBand(i).Y = 12;
        }
        equalizer.autoListen = true;
        MXMLItem item;
        ASSERT_TRUE(LoadText(item, c.xml)) << c.xml;
        XMLStoreContext reading{0, &item};
        equalizer.StoreSettings(reading);
        for (int32_t i = 0; i < MEqualizerBase::kBandCount; ++i)
            EXPECT_EQ(equalizer.GetBand(i).enabled, i == c.enabledBand) << c.xml << " band " << i;
        EXPECT_EQ(equalizer.GetBand(0).Y, c.bandZeroY) << c.xml;
        EXPECT_EQ(equalizer.GetBand(0).type, 1) << c.xml; // the reset's low shelf
        EXPECT_FALSE(equalizer.autoListen) << c.xml;
        EXPECT_DOUBLE_EQ(equalizer.highPassF, MEqualizerBase::kDefaultHighPassF) << c.xml;
    }
}

TEST(EqualizerBaseProcessInfo, TakesTheRateAndLevelAndRebuilds)
{
    MEqualizerBase equalizer(true, true);
    MEqualizerBase::BandPoint& band = equalizer.GetBand(3); // on after the reset
    band.Y = 12;
    band.X = std::log10(15000.0);
    equalizer.SetSampleRate(48000);
    ASSERT_EQ(equalizer.bandSectionCount, 1);
    EXPECT_TRUE(equalizer.changed);

    // At 24 kHz the band lies above half the rate and passes the signal;
    // level 0 builds no band at all.
    MEqualizerProcessInfo info;
    info.sampleRate = 24000;
    equalizer.SetProcessInfo(info);
    ASSERT_EQ(equalizer.bandSectionCount, 1);
    EXPECT_EQ(equalizer.bandSections[0].b0, 1);
    EXPECT_EQ(equalizer.bandSections[0].negA1, 0);
    info.level = 0;
    equalizer.SetProcessInfo(info);
    EXPECT_EQ(equalizer.bandSectionCount, 0);
}

} // namespace
