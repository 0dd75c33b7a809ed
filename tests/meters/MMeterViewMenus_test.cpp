/*
 * Attaches each meter view to a 48 kHz stereo container, then drives it through its context menu,
 * its source's Process and its source's Store. ReadMenuMarks renders the filled menu into id and
 * checked pairs, and SameMarks compares them in order, so a menu check covers both what is offered
 * and what is ticked. StoreRoundTrip writes one source into an XML element and reads that element
 * into another source, so the stored attributes and the restored state come from the same element.
 * Signal tests feed generated sines and compare values, held values and text with levels worked
 * out from the sine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "gui/MMenu.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/lists/MMenuItem.h"
#include "io/MXMLItem.h"
#include "meters/MCrestMeter.h"
#include "meters/MLoudnessMeters.h"
#include "meters/MMetersContainer.h"
#include "meters/MStereoMeter.h"
#include "meters/MTruePeakMeter.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

using namespace MMeters;

namespace {

// Every attach and every generated signal use this rate. At 48000 Hz a 0.1 s window is 4800
// samples and a 1 ms window is 48 samples, which are the lengths the crest test reads back.
constexpr double kViewMenusRate = 48000.0;

// A container at 48 kHz, stereo, with the view created and registered.
template <class View>
void AttachMenuView(::MMeters::MMeters& meters, View& view, const char* name)
{
    meters.SetMaximumBlockSize(1024);
    view.Create(MString(name), MString(name));
    view.Register(meters);
    // The crest window lengths checked later are derived from the rate given here.
    meters.SetMeterChannelCount(2, kViewMenusRate);
}

// One menu row: its id, and whether the checked icon appears in its rendered content.
struct MenuMark {
    int64_t id;
    bool marked;
};

// The ids of a filled menu and whether each shows the checked icon; the
// separator is id 0 without a mark.
std::vector<MenuMark> ReadMenuMarks(MView& view)
{
    // The menu measures its rows through the window manager's style.
    gui_test::TestWindows windows;
    // The menu has no parent and an empty title, and FillContextMenu adds the view's items to it.
    MMenu menu(nullptr, MString());
    view.FillContextMenu(&menu);
    std::vector<MenuMark> marks;
    for (int32_t i = 0; i < menu.GetItemCount(); ++i) {
        MMenuItem* item = menu.GetItem(i);
        MSTML* tree = GetContentSTML(item->GetContent());
        // An item whose content yields no STML tree is dumped as empty text, so it reads as
        // unmarked.
        const MString text = tree ? DumpSTML(*tree) : MString();
        // The check mark is found as the text " id=N ", where N is the checkboxon icon's enum
        // value. The spaces on both sides keep an id of 1 from matching inside an id of 12.
        const MString checked = MString::Format(" id=%d ", MStdIcon::EnumFromName(MString("checkboxon")));
        marks.push_back({item->id, text.Find(checked) >= 0});
    }
    return marks;
}

// The lists are equal only when they have the same length and every pair matches at the same
// position, so an extra, missing or reordered item fails.
bool SameMarks(const std::vector<MenuMark>& a, const std::vector<MenuMark>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].marked != b[i].marked)
            return false;
    return true;
}

// Writes the source's settings and reads them into a fresh source.
template <class Source>
void StoreRoundTrip(Source& from, Source& to, MXMLItem& element)
{
    // The first field selects writing (1) or reading (0). Both contexts share one element, so the
    // read sees exactly what the write left there.
    XMLStoreContext write{1, &element};
    from.Store(write);
    XMLStoreContext read{0, &element};
    to.Store(read);
}

}  // namespace

TEST(CrestView, MenuChoosesTheWindowAndThePrefilter)
{
    ::MMeters::MMeters meters;
    MViewCrest view;
    AttachMenuView(meters, view, "Crest");
    EXPECT_EQ(view.fGraph->fDrawingStyle, 17);
    // By default item 102 is ticked and the window is 4800 samples, which is 0.1 s at 48 kHz. Item
    // 110 is the prefilter switch and starts unticked.
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view), {{100, false}, {101, false}, {102, true}, {103, false}, {0, false}, {110, false}}));
    EXPECT_EQ(view.fSource->fMeasure.GetWindowLength(0), 4800);

    EXPECT_TRUE(view.OnContextMenuCommand(nullptr, 100));
    // Choosing 100 shrinks the window to 48 samples, or 1 ms, at once, because the source is
    // initialised again on the command.
    EXPECT_EQ(view.fSource->fMeasure.GetWindowLength(0), 48) << "the source was initialised again";
    EXPECT_TRUE(view.OnContextMenuCommand(nullptr, 110));
    // After the two commands only 100 and 110 are ticked, which shows that the window items act as
    // one choice.
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view), {{100, true}, {101, false}, {102, false}, {103, false}, {0, false}, {110, true}}));
    // Not offered, but still a length: clamped to one second.
    EXPECT_TRUE(view.OnContextMenuCommand(nullptr, 109));
    // Id 109, which sits between the offered lengths and the prefilter switch, is still taken as a
    // length and clamped to 1 s, the same upper bound as the stored value 1e9.
    EXPECT_EQ(view.fSource->fMeasure.GetRMSLength(), 1.0);
    // Id 120 is outside both ranges, so the command is refused.
    EXPECT_FALSE(view.OnContextMenuCommand(nullptr, 120));
    view.Detach();
    // After Detach the view refuses even a valid id.
    EXPECT_FALSE(view.OnContextMenuCommand(nullptr, 110));
}

TEST(CrestSource, CrestFactorOfASineIsHeldAndShownAsTheMaximum)
{
    ::MMeters::MMeters meters;
    MViewCrest view;
    AttachMenuView(meters, view, "Crest");
    MSourceCrest& source = *view.fSource;
    // Blocks step through this one-second buffer 1000 samples at a time and wrap after 48 blocks.
    // Since 48000 samples hold exactly 1000 cycles of 1 kHz, the wrap keeps the phase continuous.
    std::vector<float> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / kViewMenusRate));
    // Three seconds, so that the window's filling has left the 2 s hold.
    for (int i = 0; i < 3 * 48; ++i) {
        // Both channels read the same block.
        const float* block[2] = {sine.data() + (i % 48) * 1000, sine.data() + (i % 48) * 1000};
        source.Process(block, 1000, 2);
    }
    // RMS / peak of a sine: -3.01 dB, for the value, the held value and the
    // text (which shows the held value).
    EXPECT_NEAR(20 * std::log10(source.GetValue()), -3.01, 0.05);
    EXPECT_NEAR(20 * std::log10(source.GetPeakHold()), -3.01, 0.05);
    // The maximum is the held value itself, so the text the view shows matches the hold.
    EXPECT_EQ(source.GetMax(), source.GetPeakHold());
    // On a 40 dB range, -3.01 dB maps to (40 - 3.01) / 40, which is about 0.925.
    EXPECT_NEAR(source.TransformForMeter(source.GetValue()), (40 - 3.01) / 40, 0.002);
}

// Store writes an attribute only when it differs from the default. Prefilter on with 0.1 s leaves
// both attributes absent, prefilter off writes "0", and a 1 s window writes "1".
TEST(CrestSource, StoredSettingsDifferFromTheDefaultsOnly)
{
    const struct {
        const char* name;
        bool prefiltering;
        double length;
        const char* prefilteringText;
        const char* lengthText;
    } cases[] = {{"defaults of the stored form", true, 0.1, "", ""},
                 {"prefilter off", false, 0.1, "0", ""},
                 {"long window", true, 1.0, "", "1"}};
    for (const auto& c : cases) {
        MSourceCrest from, to;
        from.fMeasure.SetPrefiltering(c.prefiltering);
        from.fMeasure.SetRMSLength(c.length);
        MXMLItem element;
        StoreRoundTrip(from, to, element);
        // An absent attribute comes back as the fallback given, the empty string.
        EXPECT_TRUE(element.GetAttribute(MString("Prefiltering"), MString()) == c.prefilteringText) << c.name;
        EXPECT_TRUE(element.GetAttribute(MString("RMSLength"), MString()) == c.lengthText) << c.name;
        EXPECT_EQ(to.fMeasure.GetPrefiltering(), c.prefiltering) << c.name;
        EXPECT_EQ(to.fMeasure.GetRMSLength(), c.length) << c.name;
    }
    // Lengths from outside are clamped; a value that is not a number is the
    // default.
    const struct {
        const char* text;
        double length;
    } stored[] = {{"0", 0.001}, {"-5", 0.001}, {"1e9", 1.0}, {"nan", 0.1}, {"inf", 0.1}, {"0.25", 0.25}};
    for (const auto& s : stored) {
        MSourceCrest source;
        MXMLItem element;
        element.SetAttribute(MString("RMSLength"), MString(s.text));
        XMLStoreContext read{0, &element};
        source.Store(read);
        EXPECT_EQ(source.fMeasure.GetRMSLength(), s.length) << s.text;
    }
}

TEST(StereoSource, WidthOfMidAndSide)
{
    // The level is the RMS of the values over 0.4 s: a whole window.
    const int n = 19200;
    std::vector<float> mid(n), left(n), right(n), silent(n, 0.0f);
    // An asymmetric mid: its largest magnitude is a negative peak.
    for (int i = 0; i < n; ++i)
        mid[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 300 * i / kViewMenusRate) -
                                    0.4 * std::pow(std::sin(2 * std::numbers::pi * 50 * i / kViewMenusRate), 8.0));
    // With side set to k times mid, the value the cases expect is 0.75 times |k| and the text is
    // |k| as a percentage. For example, k = -1/3 gives a value of 0.25 and the text "33.3%".
    const struct {
        const char* name;
        double side; // side = factor x mid
        double value;
        const char* text;
    } cases[] = {{"mono", 0.0, 0.0, "mono"},
                 // Side of the opposite sign: a signed maximum would find
                 // another ratio than the magnitudes' 1/3.
                 {"side a third of mid, inverted", -1.0 / 3, 0.25, "33.3%"},
                 {"side two thirds", 2.0 / 3, 0.5, "66.7%"},
                 {"side equals mid, inverted", -1.0, 0.75, "100.0%"}};
    for (const auto& c : cases) {
        // left = mid + side, right = mid - side (so the sum is 2 mid).
        for (int i = 0; i < n; ++i) {
            // With side at -1, left becomes silent and right carries twice the mid.
            left[i] = static_cast<float>(mid[i] * (1 + c.side));
            right[i] = static_cast<float>(mid[i] * (1 - c.side));
        }
        ::MMeters::MMeters meters;
        MViewStereo view;
        AttachMenuView(meters, view, "Width");
        // The prefilter is switched off so the ratio of the two channels is measured unweighted;
        // the stereo menu test shows it starts on.
        view.fSource->fPrefiltering = false;
        const float* channels[2] = {left.data(), right.data()};
        view.fSource->Process(channels, n, 2);
        EXPECT_NEAR(view.fSource->GetValue(), c.value, 1e-4) << c.name;
        // FormatValue is given the expected value, not the measured one, so the text check does
        // not depend on measurement error.
        EXPECT_TRUE(view.fSource->FormatValue(c.value) == c.text) << c.name;
    }
    const struct {
        const char* name;
        const float* left;
        const float* right;
        int32_t channels;
        double value;
    } edges[] = {{"left = -right", mid.data(), nullptr, 2, 1.0},
                 {"left alone", mid.data(), silent.data(), 2, 0.75},
                 {"one channel", mid.data(), mid.data(), 1, 0.0}};
    std::vector<float> inverted(n);
    for (int i = 0; i < n; ++i)
        inverted[i] = -mid[i];
    for (const auto& e : edges) {
        ::MMeters::MMeters meters;
        MViewStereo view;
        AttachMenuView(meters, view, "Width");
        const float* channels[2] = {e.left, e.right ? e.right : inverted.data()};
        view.fSource->Process(channels, n, e.channels);
        EXPECT_NEAR(view.fSource->GetValue(), e.value, 1e-4) << e.name;
    }
    MSourceStereo text;
    // At the extremes the text is a word rather than a percentage: 0.9 reads "out" and 0.0009
    // reads "mono".
    EXPECT_TRUE(text.FormatValue(0.9) == "out");
    EXPECT_TRUE(text.FormatValue(0.0009) == "mono");
}

TEST(StereoView, MenuSwitchesThePrefilterAndItIsStored)
{
    ::MMeters::MMeters meters;
    MViewStereo view;
    AttachMenuView(meters, view, "Width");
    // The menu holds only the prefilter switch, ticked at start, and id 100 is refused because no
    // window choice exists here.
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view), {{110, true}}));
    EXPECT_TRUE(view.OnContextMenuCommand(nullptr, 110));
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view), {{110, false}}));
    EXPECT_FALSE(view.OnContextMenuCommand(nullptr, 100));
    MSourceStereo fresh;
    MXMLItem element;
    StoreRoundTrip(*view.fSource, fresh, element);
    // With the prefilter off, Store writes "0" and the fresh source reads it back as off.
    EXPECT_TRUE(element.GetAttribute(MString("Prefiltering"), MString()) == "0");
    EXPECT_FALSE(fresh.fPrefiltering);
}

TEST(LoudnessView, MenuModesFlagsAndStoredState)
{
    ::MMeters::MMeters meters;
    MViewLoudnessEBU view;
    AttachMenuView(meters, view, "LU");
    EXPECT_NEAR(view.fMeter->fLowerThreshold, 35.0 / 54, 1e-12);
    EXPECT_NEAR(view.fMeter->fUpperThreshold, 37.0 / 54, 1e-12);
    EXPECT_FALSE(view.fMeter->fTwoColorRanges);
    EXPECT_TRUE(view.fMeter->fThreeColorRanges);
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view),
                          {{100, true}, {101, false}, {102, false}, {0, false}, {110, true}, {111, false}}));
    for (int32_t id : {102, 110, 111})
        EXPECT_TRUE(view.OnContextMenuCommand(nullptr, id));
    // Id 103 is outside the three modes and is refused.
    EXPECT_FALSE(view.OnContextMenuCommand(nullptr, 103));
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view),
                          {{100, false}, {101, false}, {102, true}, {0, false}, {110, false}, {111, true}}));
    MSourceLoudnessEBU fresh;
    MXMLItem element;
    StoreRoundTrip(*view.fSource, fresh, element);
    EXPECT_TRUE(element.GetAttribute(MString("Mode"), MString()) == "Integrated");
    EXPECT_TRUE(element.GetAttribute(MString("Prefiltering"), MString()) == "0");
    EXPECT_TRUE(element.GetAttribute(MString("DetectMaximum"), MString()) == "1");
    EXPECT_EQ(fresh.GetMeasure().GetMode(), kLoudnessIntegrated);
    EXPECT_FALSE(fresh.GetMeasure().GetPrefiltering());
    EXPECT_TRUE(fresh.fDetectMaximum);
    // The defaults leave only the mode.
    MSourceLoudnessEBU defaults;
    MXMLItem plain;
    XMLStoreContext write{1, &plain};
    defaults.Store(write);
    // Of the three attributes only the mode is written for a default source.
    EXPECT_EQ(plain.GetAttributeCount(), 1);
}

TEST(LoudnessSource, FullScaleSineSilenceAndDetectMaximum)
{
    ::MMeters::MMeters meters;
    MViewLoudnessEBU view;
    AttachMenuView(meters, view, "LU");
    MSourceLoudnessEBU& source = *view.fSource;
    // Before any input, the maximum formats as "silence".
    EXPECT_TRUE(source.FormatValue(source.GetMax()) == "silence");
    source.GetMeasure().SetPrefiltering(false);
    // Each buffer is 0.4 s at 48 kHz, and the quiet copy is a tenth of the full-scale sine, 20 dB
    // lower.
    std::vector<float> sine(19200), quiet(19200);
    for (size_t i = 0; i < sine.size(); ++i) {
        sine[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 997 * i / kViewMenusRate));
        quiet[i] = 0.1f * sine[i];
    }
    const float* loud[2] = {sine.data(), sine.data()};
    source.Process(loud, 19200, 2);
    // A full-scale sine in both channels, unfiltered, reads about 22.3. That maps to (22.309 + 36)
    // / 54, about 1.08, so a value above 18 is not clamped to 1.
    EXPECT_NEAR(source.GetValue(), (22.309 + 36) / 54, 2e-3) << "not limited above";
    EXPECT_TRUE(source.FormatValue(source.GetMax()) == "22.3");
    const float* soft[2] = {quiet.data(), quiet.data()};
    source.Process(soft, 19200, 2);
    // Without maximum detection the maximum follows the latest block: 22.3 - 20 = 2.3.
    EXPECT_TRUE(source.FormatValue(source.GetMax()) == "2.3");
    source.fDetectMaximum = true;
    source.Process(loud, 19200, 2);
    source.Process(soft, 19200, 2);
    // With fDetectMaximum set, the maximum keeps the highest reading since the last reset. Reset
    // returns it to "silence".
    EXPECT_TRUE(source.FormatValue(source.GetMax()) == "22.3") << "the highest since reset";
    source.Reset();
    EXPECT_TRUE(source.FormatValue(source.GetMax()) == "silence");
}

TEST(LoudnessRangeView, RangeTextAndIntervalValues)
{
    ::MMeters::MMeters meters;
    MViewLoudnessRangeEBU view;
    AttachMenuView(meters, view, "LU-R");
    // This view offers no menu items.
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view), {}));
    MSourceLoudnessRangeEBU& source = *view.fSource;
    EXPECT_TRUE(source.FormatValue(source.GetMax()) == "silence");
    // 8 s of 1 kHz tone: 0.1 for the first half, then 0.1 / sqrt(10), which is 10 dB lower. The
    // expected range is therefore about 10 LU.
    const int n = static_cast<int>(kViewMenusRate * 8);
    std::vector<float> tone(n);
    for (int i = 0; i < n; ++i)
        tone[i] = static_cast<float>((i < n / 2 ? 0.1 : 0.1 / std::sqrt(10.0)) *
                                     std::sin(2 * std::numbers::pi * 1000 * i / kViewMenusRate));
    // Fed in 4800-sample blocks of 0.1 s each, 80 blocks in all.
    for (int done = 0; done < n; done += 4800) {
        const float* channels[2] = {tone.data() + done, tone.data() + done};
        source.Process(channels, 4800, 2);
    }
    EXPECT_NEAR(source.GetMax(), 10.0, 1.0);
    EXPECT_LT(source.GetValue(), source.GetPeakHold());
    // The value and the peak hold are the range's lower and upper ends on the 54-unit scale. Their
    // difference times 54 is exactly the range in LU that GetMax returns.
    EXPECT_NEAR((source.GetPeakHold() - source.GetValue()) * 54, source.GetMax(), 1e-9);
}

TEST(TruePeakView, BarOnlyAndTheInterSamplePeak)
{
    ::MMeters::MMeters meters;
    MViewTruePeak view;
    AttachMenuView(meters, view, "True");
    EXPECT_EQ(view.fSource->fMeasure.GetFactor(), 4);
    std::vector<float> sine(4096);
    // A sine at a quarter of the rate with phase pi/4: every sample lands at sin(pi/4 + k pi/2) =
    // ±0.707. The sample peaks therefore sit at -3 dB, while the crest of 1.0 falls between
    // samples.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(std::numbers::pi / 2 * i + std::numbers::pi / 4));
    const float* channels[2] = {sine.data(), sine.data()};
    view.fSource->Process(channels, 4096, 2);
    // Sample peaks of 0.707, the true peak near full scale.
    EXPECT_GT(20 * std::log10(view.fSource->GetChannelPeakHold(0)), -0.4);
    EXPECT_GT(view.fSource->TransformForMeter(view.fSource->GetChannelPeakHold(1)), 0.99);
    EXPECT_TRUE(SameMarks(ReadMenuMarks(view), {}));
}
