/*
 * Tests how the plug-in numbers and serves the parameters of its automation adapters. Adapters are
 * added to an MAudioPlugin, and InitializeAutomationAdapters then gives them one global index
 * space; the host-facing calls (values, names, identifiers, types, defaults, texts) resolve a
 * global index to the owning adapter and its local index. TestAdapter stands in for an adapter
 * with plain values, optional names, smoothing flags and injectable faults. The AutomationAdapters
 * fixture routes debug reports into a global list so a test can check which entry points reported
 * an exception, and puts the previous hook back in TearDown. Each test adds its adapters,
 * initializes them, and only then calls the entry points.
 */
#include "plugin/MAudioPluginParameters.h"

#include <gtest/gtest.h>

#include "tests/core/TextUnits.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MRandom.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MSendingAutomationScope.h"
#include "plugin/MParameterClasses.h"
#include "tests/plugin/PluginTestSupport.h"
#include "values/MValueTexts.h"

namespace {

// Turns an MString into a std::string through its character buffer, so identifiers and reports can
// be compared with plain string literals.
std::string Utf8(const MString& text)
{
    return Bytes(text.ToCHARBuffer(false));
}

// An adapter of count parameters with plain values, named "P0", "P1", ...
// unless names are given.
struct TestAdapter : MAutomationAdapter {
    // Chooses how GetParameter fails: kForeign throws a std::runtime_error and kOwn throws through
    // MThrow. UpdateEditor throws only for kForeign. EntryPointsLetNothingOut relies on the two
    // kinds being handled differently.
    enum Fault { kNone, kForeign, kOwn };

    // values starts with count zeros. The order key, temporary flag and identifier prefix go into
    // the base fields, which numbering and identifier building read.
    explicit TestAdapter(int32_t count, int32_t orderKey = 0, bool temporary = false, const char* prefix = "")
        : values(count, 0.0)
    {
        fParameterCount = count;
        fOrderKey = orderKey;
        fTemporary = temporary;
        fIDPrefix = prefix;
    }
    // A test points deaths at a counter to see whether the plug-in deleted an adapter it owns.
    ~TestAdapter() override
    {
        if (deaths)
            ++*deaths;
    }

    // at() throws on a bad local index, so a global index routed to the wrong adapter shows up as
    // an exception instead of a silent write.
    void SetParameter(int32_t index, uint8_t, double value) override { values.at(index) = value; }
    double GetParameter(int32_t index) override
    {
        if (fault == kForeign)
            throw std::runtime_error("broken");
        if (fault == kOwn)
            MThrow("Broken.");
        return values.at(index);
    }
    MString GetParameterName(int32_t index) override
    {
        // Names past the given list fall back to "P" plus the index. For example, local index 1 of
        // an unnamed adapter prefixed "LFO 1" yields the identifier "LFO 1 - P1".
        return index < int32_t(names.size()) ? MString(names[index].c_str())
                                              : MString("P") + MString::FromInteger(index);
    }
    // smoothed may be shorter than the parameter count; any index without an entry counts as not
    // interpolated.
    bool IsParameterInterpolated(int32_t index) override { return index < int32_t(smoothed.size()) && smoothed[index]; }
    void UpdateEditor() override
    {
        // The count goes up before any fault, so a refresh that throws still counts. onRefresh
        // lets a test queue another refresh while the timer is draining.
        ++refreshes;
        if (fault == kForeign)
            throw std::runtime_error("broken");
        if (onRefresh)
            onRefresh();
    }
    bool IsRandomizable() override { return randomizable; }

    std::vector<double> values;
    std::vector<std::string> names;
    std::vector<bool> smoothed;
    Fault fault = kNone;
    int refreshes = 0;
    bool randomizable = true;
    int* deaths = nullptr;
    std::function<void()> onRefresh;
};

// The report hook is a lambda without captures, so it collects into this global, which SetUp
// clears for each test.
std::vector<std::string> gAudioPluginParametersReports;

class AutomationAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAudioPluginParametersReports.clear();
        // The previous hook is kept for TearDown. The fake host adapter records every automation
        // value the plug-in sends.
        fPrevious = SetDebugReportHook([](const MString& text) { gAudioPluginParametersReports.push_back(Utf8(text)); });
        plugin.SetAdapter(&host);
    }
    void TearDown() override { SetDebugReportHook(fPrevious); }

    // Adds a non-owned adapter (the fixture keeps it alive).
    TestAdapter& Add(TestAdapter& adapter)
    {
        // fOwned = 0 keeps the plug-in from deleting an adapter that lives on the test's stack,
        // and fPlugin lets the adapter's sends reach this plug-in.
        adapter.fOwned = 0;
        adapter.fPlugin = &plugin;
        plugin.AddAutomationAdapter(&adapter);
        return adapter;
    }

    MDebugReportHook fPrevious = nullptr;
    plugin_test::FakeAdapter host;
    MAudioPlugin plugin;
};

} // namespace

namespace {

TEST_F(AutomationAdapters, NumberingFollowsOrderKeysWithTemporaryAdaptersLast)
{
    struct Case {
        int32_t keys[3];
        bool temporary[3];
        int32_t firsts[3];
        int32_t visible;
    };
    // Case 1 numbers in add order: a 0..2, b 3, d 4..5. In case 2 the temporary b goes after d (a
    // 0..2, d 3..4, b 5) and is left out of the visible count of 5. In case 3 key 0 sorts before
    // key 78, so b takes 0 and a and d keep their add order at 1..3 and 4..5.
    const Case cases[] = {
        {{0, 0, 0}, {false, false, false}, {0, 3, 4}, 6},
        {{0, 0, 0}, {false, true, false}, {0, 5, 3}, 5},
        {{78, 0, 78}, {false, false, false}, {1, 0, 4}, 6},
    };
    for (const Case& c : cases) {
        MAudioPlugin own;
        TestAdapter a(3, c.keys[0], c.temporary[0]), b(1, c.keys[1], c.temporary[1]), d(2, c.keys[2], c.temporary[2]);
        for (TestAdapter* adapter : {&a, &b, &d}) {
            adapter->fOwned = 0;
            own.AddAutomationAdapter(adapter);
        }
        own.InitializeAutomationAdapters();
        EXPECT_EQ(a.fFirstIndex, c.firsts[0]);
        EXPECT_EQ(b.fFirstIndex, c.firsts[1]);
        EXPECT_EQ(d.fFirstIndex, c.firsts[2]);
        // The total always counts temporary adapters, while GetParameterCount leaves them out.
        EXPECT_EQ(own.fTotalParameterCount, 6);
        EXPECT_EQ(own.GetParameterCount(), c.visible);
    }
}

TEST_F(AutomationAdapters, GlobalIndicesReachTheOwningAdapter)
{
    TestAdapter a(3), b(1), d(2);
    Add(a), Add(b), Add(d);
    plugin.InitializeAutomationAdapters();
    // a covers 0..2 and b covers 3, so global indices 4 and 5 are d's local 0 and 1.
    plugin.SetParameter(4, 0, 0.25);
    plugin.SetParameter(5, 0, 0.75);
    EXPECT_EQ(d.values[0], 0.25);
    EXPECT_EQ(d.values[1], 0.75);
    EXPECT_EQ(plugin.GetAutomationAdapter(3), &b);
    EXPECT_EQ(plugin.GetParameter(5), 0.75);
}

// A host index outside 0..count-1 is refused with the operation's neutral
// answer and touches no adapter.
TEST_F(AutomationAdapters, OutOfRangeIndicesAreRefused)
{
    TestAdapter a(3), b(2);
    Add(a), Add(b);
    b.values = {0.4, 0.6};
    a.values = {0.1, 0.2, 0.3};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            plugin.InitializeAutomationAdapters(); // before numbering every index is refused
        // The total is 5, so 5 is one past the end. The extremes check that the range test cannot
        // overflow. The refusals hold both before numbering and after it.
        for (int32_t index : {-1, -100, 5, 6, 1000, INT32_MAX, INT32_MIN}) {
            plugin.SetParameter(index, 0, 0.9);
            plugin.SetParameterIfChanged(index, 0, 0.9);
            EXPECT_EQ(plugin.GetParameter(index), 0.0) << index;
            EXPECT_TRUE(plugin.GetParameterName(index).IsEmpty()) << index;
            EXPECT_TRUE(plugin.GetParameterID(index).IsEmpty()) << index;
            EXPECT_TRUE(plugin.GetParameterValueName(index).IsEmpty()) << index;
            EXPECT_TRUE(plugin.GetParameterValueNameFrom01(index, 0.5).IsEmpty()) << index;
            EXPECT_EQ(plugin.ParseParameterValueName(index, "0.5"), 0.0) << index;
            // The neutral answers are type 1 and default 0.5, not zero.
            EXPECT_EQ(plugin.GetParameterType(index), 1) << index;
            EXPECT_EQ(plugin.GetParameterDefaultValue(index), 0.5) << index;
            EXPECT_FALSE(plugin.IsParameterRandomizable(index)) << index;
            EXPECT_THROW(plugin.GetAutomationAdapter(index), MException) << index;
        }
    }
    EXPECT_EQ(a.values, (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(b.values, (std::vector<double>{0.4, 0.6}));
    // A refused index is not an exception, so nothing gets reported.
    EXPECT_TRUE(gAudioPluginParametersReports.empty());
    MAudioPluginParameters& adapters = plugin.GetAutomationAdapters();
    // The adapter-level accessors throw MException instead: adapter 2 does not exist, and b has no
    // local index 2.
    EXPECT_THROW(adapters.GetAdapterParameter(2, 0), MException);
    EXPECT_THROW(adapters.GetAdapterParameter(1, 2), MException);
    EXPECT_THROW(adapters.SetAdapterParameter(-1, 0, 1, 0.5), MException);
    EXPECT_EQ(adapters.GetAdapterParameter(1, 1), 0.6);
}

TEST_F(AutomationAdapters, WithoutAdaptersEveryOperationIsNeutral)
{
    plugin.InitializeAutomationAdapters();
    EXPECT_EQ(plugin.GetParameterCount(), 0);
    EXPECT_EQ(plugin.GetParameter(0), 0.0);
    EXPECT_EQ(plugin.GetParameterType(0), 1);
    EXPECT_EQ(plugin.GetParameterDefaultValue(0), 0.5);
    EXPECT_TRUE(plugin.GetParameterName(0).IsEmpty());
    EXPECT_FALSE(plugin.IsParameterRandomizable(0));
    EXPECT_EQ(plugin.GetParameterIndexFromID("Gain"), -1);
    MString name("Gain");
    EXPECT_EQ(plugin.FindParameterIndex(name), -1);
    EXPECT_EQ(plugin.GetRandomParameterIndex(MStringList()), -1);
}

TEST_F(AutomationAdapters, SetIfChangedNeedsMoreThanAMillionth)
{
    // A difference just under 1e-7 is dropped and one of 2e-7 is applied, so the threshold lies
    // between the two.
    TestAdapter a(1);
    Add(a);
    plugin.InitializeAutomationAdapters();
    a.values[0] = 0.5;
    plugin.SetParameterIfChanged(0, 0, 0.5 + 1e-7 * 0.999);
    EXPECT_EQ(a.values[0], 0.5);
    plugin.SetParameterIfChanged(0, 0, 0.5 + 2e-7);
    EXPECT_EQ(a.values[0], 0.5 + 2e-7);
}

TEST_F(AutomationAdapters, IdentifiersResolveBackToTheirIndices)
{
    TestAdapter lfo(3, 0, false, "LFO 1"), band(2, 0, false, "Band 1"), plain(1);
    lfo.names = {"Rate", "Shape - Shape - Depth", "Sync"};
    // With an empty group the identifier is prefix, " - ", name. The unprefixed adapter's
    // identifier is just its name.
    lfo.fGroupName = "";
    band.names = {"Gain", "Frequency"};
    plain.names = {"Mix"};
    Add(lfo), Add(band), Add(plain);
    plugin.InitializeAutomationAdapters();
    const char* ids[] = {"LFO 1 - Rate", "LFO 1 - Shape - Shape - Depth", "LFO 1 - Sync", "Band 1 - Gain",
                         "Band 1 - Frequency", "Mix"};
    for (int32_t index = 0; index < 6; ++index) {
        EXPECT_EQ(Utf8(plugin.GetParameterID(index)), ids[index]);
        EXPECT_EQ(plugin.GetParameterIndexFromID(ids[index]), index);
    }
    // Lookup ignores letter case; an empty identifier or an unknown prefix gives -1.
    EXPECT_EQ(plugin.GetParameterIndexFromID("lfo 1 - RATE"), 0);
    EXPECT_EQ(plugin.GetParameterIndexFromID(""), -1);
    EXPECT_EQ(plugin.GetParameterIndexFromID("LFO 2 - Rate"), -1);
}

TEST_F(AutomationAdapters, BandOneIsTriedInFrontOfAnIdentifier)
{
    // Indices are first 0, band 1, twin 2 and 3. "Gain" alone matches nothing, but "Band 1 Gain"
    // matches index 1.
    TestAdapter first(1), band(1), twin(2);
    first.names = {"Mix"};
    band.names = {"Band 1 Gain"};
    twin.names = {"MIX", "Band 1 Gain"};
    Add(first), Add(band), Add(twin);
    plugin.InitializeAutomationAdapters();
    EXPECT_EQ(plugin.GetParameterIndexFromID("Gain"), 1);
    // Of several parameters with one identifier the lowest index is found.
    EXPECT_EQ(plugin.GetParameterIndexFromID("mix"), 0);
    // "Band 1 Gain" names both index 1 and twin's index 3; the lower index wins.
    EXPECT_EQ(plugin.GetParameterIndexFromID("Band 1 Gain"), 1);
}

TEST_F(AutomationAdapters, FindParameterIndexResolvesOlderNames)
{
    // Global indices are lfo 0..1, eq 2..4 and mix 5.
    TestAdapter lfo(2, 0, false, "LFO 1"), eq(3), mix(1);
    lfo.names = {"Rate", "Shape - Shape - Depth"};
    eq.names = {"Band Low Gain", "Output Level", "Filter Frequency"};
    mix.names = {"Dry Wet Mix"};
    Add(lfo), Add(eq), Add(mix);
    plugin.InitializeAutomationAdapters();
    struct Case {
        const char* name;
        int32_t index;
        const char* rewritten;
        const char* id; // null: the id is left alone
    };
    // The id receives the found parameter's identifier unless the name already is one, as in the
    // first case. Only the parenthesised form rewrites the name itself: "Band Gain (Low)" becomes
    // "Band Low Gain".
    const Case cases[] = {
        {"LFO 1 - Rate", 0, "LFO 1 - Rate", nullptr},
        {"LFO 1 Shape Depth", 1, "LFO 1 Shape Depth", "LFO 1 - Shape - Shape - Depth"},
        {"Band Gain (Low)", 2, "Band Low Gain", "Band Low Gain"},
        {"output", 3, "output", "Output Level"},           // contained, letter case ignored
        {"Wet Mix Amount", 5, "Wet Mix Amount", "Dry Wet Mix"}, // shared words
        {"Tempo Divider", -1, "Tempo Divider", nullptr},         // nothing resembles it
        {"", -1, "", nullptr},
    };
    for (const Case& c : cases) {
        MString name(c.name);
        // The "untouched" sentinel shows whether the lookup wrote the id.
        MString id("untouched");
        EXPECT_EQ(plugin.FindParameterIndex(name, &id), c.index) << c.name;
        EXPECT_EQ(Utf8(name), c.rewritten);
        EXPECT_EQ(Utf8(id), c.id ? c.id : "untouched") << c.name;
    }
}

TEST_F(AutomationAdapters, RemovingTemporaryAdaptersRenumbersAndForgetsTheirIdentifiers)
{
    int deaths = 0;
    TestAdapter keep(2, 0, false, "Main");
    Add(keep);
    // keep holds 0..1, the owned temporary holds 2..3 and notOwned holds 4, so "LFO 1 - P1" is
    // index 3.
    auto* owned = new TestAdapter(2, 0, true, "LFO 1");
    owned->deaths = &deaths;
    owned->fPlugin = &plugin;
    plugin.AddAutomationAdapter(owned);
    TestAdapter notOwned(1, 0, true, "Arp");
    Add(notOwned);
    plugin.InitializeAutomationAdapters();
    EXPECT_EQ(plugin.GetParameterIndexFromID("LFO 1 - P1"), 3);
    // Queuing a refresh for the owned adapter before it is destroyed tests that destruction also
    // drops its queue entry.
    plugin.NeedUpdateEditor(owned);

    plugin.DestroyTemporaryAutomationAdapters();
    // Both temporary adapters are removed, but only the owned one is deleted.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(plugin.GetAutomationAdapters().GetAdapterCount(), 1);
    plugin.OnEditorTimer(); // the removed adapter is not refreshed
    EXPECT_EQ(plugin.GetParameterIndexFromID("LFO 1 - P1"), -1);
    // Index 3 is now past the end and gets the neutral 0.0.
    EXPECT_EQ(plugin.GetParameter(3), 0.0);
    EXPECT_EQ(Utf8(plugin.GetParameterID(1)), "Main - P1");

    TestAdapter replacement(1, 0, true, "LFO 2");
    Add(replacement);
    // Renumbering puts the new temporary adapter at 2, right after keep, and leaves it out of the
    // visible count.
    plugin.InitializeAutomationAdapters();
    EXPECT_EQ(plugin.GetParameterIndexFromID("LFO 2 - P0"), 2);
    EXPECT_EQ(plugin.fTotalParameterCount, 3);
    EXPECT_EQ(plugin.GetParameterCount(), 2);
}

TEST_F(AutomationAdapters, EditorRefreshesAreQueuedOnceAndDrainedOnTheTimer)
{
    TestAdapter a(1), b(1);
    Add(a), Add(b);
    plugin.InitializeAutomationAdapters();
    plugin.NeedUpdateEditor(&b);
    plugin.NeedUpdateEditor(&a);
    plugin.NeedUpdateEditor(&b);
    a.onRefresh = [&] { plugin.NeedUpdateEditor(&a); }; // queued during the tick
    // b was queued twice but is refreshed once. The refresh that a queues during this tick waits
    // for the next tick, so the second tick refreshes a alone.
    plugin.OnEditorTimer();
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_EQ(b.refreshes, 1);
    a.onRefresh = nullptr;
    plugin.OnEditorTimer();
    EXPECT_EQ(a.refreshes, 2);
    EXPECT_EQ(b.refreshes, 1);
}
// Listens to the editor timer the way a control of the editor does.
struct TickProbe : MEventTarget {
    // Records how many refreshes the adapter had when the tick fired. The expected 0 shows that
    // OnTick handlers run before the queued refreshes are drained.
    void OnTick(MOnNotifyParams*) { refreshesSeen = adapter->refreshes; }
    TestAdapter* adapter = nullptr;
    int refreshesSeen = -1;
};

} // namespace

namespace {

TEST_F(AutomationAdapters, EditorControlsHearTheTickBeforeTheRefreshes)
{
    TestAdapter a(1);
    Add(a);
    plugin.InitializeAutomationAdapters();
    TickProbe probe;
    probe.adapter = &a;
    plugin.OnTick.AddHandler(&probe, &TickProbe::OnTick);
    plugin.NeedUpdateEditor(&a);
    plugin.OnEditorTimer();
    EXPECT_EQ(probe.refreshesSeen, 0);
    EXPECT_EQ(a.refreshes, 1);
}

TEST_F(AutomationAdapters, SendOperationsReachTheHostUnlessItIsBeingSent)
{
    TestAdapter a(2), b(2);
    Add(a), Add(b);
    plugin.InitializeAutomationAdapters();
    b.values = {0.3, 0.7};
    b.SendAutomation(1);
    b.SendAutomationValueWithChange(0, 0.5);
    b.SendAutomationValueWithChange(0, 0.0);
    b.SendAllAutomation();
    struct Sent {
        int32_t index;
        double value;
    };
    // b's parameters sit at 2 and 3. A send with change first sends a value nudged by 1e-10 and
    // then the real value; at 0.0 the nudge goes upward. SendAllAutomation sends only b's own two
    // values.
    const Sent expected[] = {{3, 0.7}, {2, 0.5 - 1e-10}, {2, 0.5}, {2, 1e-10}, {2, 0.0}, {2, 0.3}, {3, 0.7}};
    ASSERT_EQ(host.automation.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(host.automation[i].index, expected[i].index) << i;
        EXPECT_EQ(host.automation[i].value, expected[i].value) << i;
    }

    host.automation.clear();
    {
        // While the scope lives, every send is suppressed.
        const MSendingAutomationScope sending(plugin.fSendingAutomation);
        b.SendAutomation(0);
        b.SendAutomationValue(0, 0.2);
        b.SendAutomationValueWithChange(0, 0.2);
        b.SendAllAutomation();
        EXPECT_TRUE(host.automation.empty());
    }
    TestAdapter orphan(1);
    // An adapter with no plug-in, or a plug-in with no host, sends nothing and reports nothing.
    orphan.SendAutomation(0); // no plug-in: nothing, no crash
    EXPECT_TRUE(host.automation.empty());
    MAudioPlugin hostless; // a plug-in not yet given to a host
    TestAdapter early(1);
    early.fOwned = 0;
    early.fPlugin = &hostless;
    hostless.AddAutomationAdapter(&early);
    hostless.InitializeAutomationAdapters();
    early.SendAutomation(0);
    early.SendAllAutomation();
    hostless.SendAllAutomation();
    EXPECT_TRUE(gAudioPluginParametersReports.empty());
}

TEST_F(AutomationAdapters, RandomizeMovesValuesByTheAmount)
{
    // a is never added to a plug-in: Randomize works on the adapter alone. The fixed seeds make
    // the runs repeatable.
    TestAdapter a(4);
    MRandom::SetSeeds(12345, 1);
    for (int run = 0; run < 50; ++run) {
        a.values = {0.9, 0.9, 0.1, 0.5};
        a.Randomize(0.25);
        // With amount 0.25 each value stays within 0.25 of its start and inside 0..1. For example,
        // 0.9 stays in 0.65..1.0 and 0.1 in 0.0..0.35.
        EXPECT_GE(a.values[0], 0.65);
        EXPECT_LE(a.values[0], 1.0);
        EXPECT_GE(a.values[2], 0.0);
        EXPECT_LE(a.values[2], 0.35);
        a.Randomize(1.0);
        for (double v : a.values) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    }
    // A non-randomizable adapter keeps its values whatever the amount.
    a.randomizable = false;
    a.values = {0.9, 0.9, 0.1, 0.5};
    a.Randomize(1.0);
    EXPECT_EQ(a.values, (std::vector<double>{0.9, 0.9, 0.1, 0.5}));
}

TEST_F(AutomationAdapters, RandomParameterChoiceSkipsExcludedAndFixedParameters)
{
    // Indices are lfo 0..1, fixed 2..3 and free 4 ("Main - Gain"). Excluding "LFO" removes the lfo
    // identifiers and fixed is not randomizable, so only 4 can be drawn.
    TestAdapter lfo(2, 0, false, "LFO 1"), fixed(2, 0, false, "Main"), free(1, 0, false, "Main");
    fixed.randomizable = false;
    free.names = {"Gain"};
    Add(lfo), Add(fixed), Add(free);
    plugin.InitializeAutomationAdapters();
    MStringList excluded;
    excluded.Add("LFO");
    MRandom::SetSeeds(7, 1);
    for (int run = 0; run < 20; ++run)
        EXPECT_EQ(plugin.GetRandomParameterIndex(excluded), 4);
    // "Gain" excludes "Main - Gain" as well, so no parameter is left and the result is -1.
    excluded.Add("Gain");
    EXPECT_EQ(plugin.GetRandomParameterIndex(excluded), -1);
    // Exclusion compares letter case, so "lfo" lets the lfo identifiers back into the draw.
    MStringList lowerCase; // exclusion is exact: "lfo" keeps the LFO's parameters
    lowerCase.Add("lfo");
    bool sawLFO = false;
    for (int run = 0; run < 50; ++run)
        sawLFO = sawLFO || plugin.GetRandomParameterIndex(lowerCase) < 2;
    EXPECT_TRUE(sawLFO);
}

TEST_F(AutomationAdapters, SmoothedParametersGetInterpolationRecords)
{
    TestAdapter a(2), b(3);
    b.smoothed = {false, true, true};
    b.values = {0, 0.25, 0.75};
    Add(a), Add(b);
    plugin.InitializeAutomationAdapters();
    // There is one record per global parameter, but only the smoothed ones, b's locals 1 and 2 at
    // globals 3 and 4, are listed as interpolated.
    ASSERT_EQ(plugin.fInterpolationRecords.GetCount(), 5);
    ASSERT_EQ(plugin.fInterpolatedIndices.GetCount(), 2);
    EXPECT_EQ(plugin.fInterpolatedIndices[0], 3);
    EXPECT_EQ(plugin.fInterpolatedIndices[1], 4);
    const MInterpolationRecord& r = plugin.fInterpolationRecords[4];
    EXPECT_EQ(r.adapterIndex, 1);
    EXPECT_EQ(r.localIndex, 2);
    EXPECT_EQ(r.smoothed, 1);
    // The record's current value starts from the adapter's value, 0.75.
    EXPECT_EQ(r.current, 0.75);
    EXPECT_EQ(plugin.fInterpolationRecords[2].smoothed, 0);

    TestAdapter plain(1);
    MAudioPlugin other;
    plain.fOwned = 0;
    other.AddAutomationAdapter(&plain);
    other.InitializeAutomationAdapters();
    // With no smoothed parameter at all, not even per-parameter records are made.
    EXPECT_TRUE(other.fInterpolationRecords.IsEmpty());
}

// Every host entry lets nothing out: its own exceptions are dropped, others
// are reported under the entry's name.
TEST_F(AutomationAdapters, EntryPointsLetNothingOut)
{
    TestAdapter a(2), b(1);
    Add(a), Add(b);
    plugin.InitializeAutomationAdapters();
    // Exceptions thrown through MThrow are dropped without a report.
    a.fault = TestAdapter::kOwn;
    EXPECT_EQ(plugin.GetParameter(0), 0.0);
    a.SendAutomation(0);
    EXPECT_TRUE(gAudioPluginParametersReports.empty());

    // Foreign exceptions are reported under the name of the entry that caught them, in call order.
    a.fault = TestAdapter::kForeign;
    EXPECT_EQ(plugin.GetParameter(1), 0.0);
    plugin.SetParameterIfChanged(0, 0, 0.5);
    a.SendAutomation(1);
    a.SendAllAutomation();
    a.Randomize(0.5);
    plugin.NeedUpdateEditor(&a);
    plugin.NeedUpdateEditor(&b);
    // The timer reports a's throw and still goes on to refresh b.
    plugin.OnEditorTimer(); // a throws; b is still refreshed
    EXPECT_EQ(b.refreshes, 1);
    const std::vector<std::string> expected = {
        "SYSTEM EXCEPTION! MAudioPlugin::GetParameter",
        "SYSTEM EXCEPTION! MAudioPlugin::SetParameterIfChanged",
        // The sends read the value through the plug-in's own entry.
        "SYSTEM EXCEPTION! MAudioPlugin::GetParameter",
        "SYSTEM EXCEPTION! MAudioPlugin::GetParameter",
        "SYSTEM EXCEPTION! MAudioPlugin::GetParameter",
        "SYSTEM EXCEPTION! MAudioPlugin::AutomationAdapter::Randomize",
        "SYSTEM EXCEPTION! MAudioPlugin::OnEditorTimer",
    };
    EXPECT_EQ(gAudioPluginParametersReports, expected);
}

// The host's view of a table of real parameters: types, defaults, texts and
// identifiers through the plug-in object.
TEST_F(AutomationAdapters, HostViewOfARealParameterTable)
{
    static const char* const shapes[] = {"Sine", "Square", "Saw"};
    MPluginParameterInfo records[4];
    // With the square curve the normalised default is the square root of the linear position: (0.5
    // − 0.001) / 1.999 for a range of 0.001..2.
    records[0].curve = MPluginParameterInfo::CurveSquare;
    records[0].SetFloat("Time", "Time", "", "", ConvertMillisecondsText, 0.001, 2, 0.5);
    records[1].SetInteger("Steps", "Steps", "", 1, 16, 4, "{0} steps", nullptr);
    records[2].SetEnum("Shape", "Shape", "", shapes, 3, 1, nullptr, 0);
    records[3].SetBool("Sync", "Sync", "", true, 0);
    records[3].group = "Timing";
    ParameterFloatT<ParameterBaseCustom> time;
    ParameterIntT<ParameterBaseCustom> steps;
    ParameterEnumT<ParameterBaseCustom> shape;
    ParameterBoolT<ParameterBaseCustom> sync;
    ParameterBaseCustom* parameters[] = {&time, &steps, &shape, &sync};
    for (int i = 0; i < 4; ++i) {
        // Each parameter is bound to its record and the plug-in. fOwned is cleared because the
        // parameters live on the stack. All share the "Delay" prefix.
        parameters[i]->Bind(&records[i], &plugin);
        parameters[i]->fOwned = 0;
        parameters[i]->fIDPrefix = "Delay";
        plugin.AddAutomationAdapter(parameters[i]);
    }
    plugin.InitializeAutomationAdapters();
    struct Expect {
        int32_t type;
        double defaultValue;
        const char* id;
        const char* text;
    };
    // Steps 1..16 with default 4 gives (4 − 1) / 15 = 0.2. Shape index 1 of three gives 1 / 2 =
    // 0.5. Sync's group "Timing" is inserted between the prefix and the name.
    const Expect expect[] = {
        {1, std::sqrt((0.5 - 0.001) / 1.999), "Delay - Time", "500 ms"},
        {2, 0.2, "Delay - Steps", "4 steps"},
        {3, 0.5, "Delay - Shape", "Square"},
        {4, 1.0, "Delay - Timing - Sync", "On"},
    };
    for (int32_t index = 0; index < 4; ++index) {
        EXPECT_EQ(plugin.GetParameterType(index), expect[index].type);
        EXPECT_DOUBLE_EQ(plugin.GetParameterDefaultValue(index), expect[index].defaultValue);
        EXPECT_EQ(Utf8(plugin.GetParameterID(index)), expect[index].id);
        EXPECT_EQ(plugin.GetParameterIndexFromID(expect[index].id), index);
        EXPECT_EQ(Utf8(plugin.GetParameterValueName(index)), expect[index].text);
        // Writing back the value that was read leaves it unchanged, and parsing the shown text
        // gives it back to within 1e-3.
        const double value = plugin.GetParameter(index);
        plugin.SetParameter(index, 0, value);
        EXPECT_DOUBLE_EQ(plugin.GetParameter(index), value);
        EXPECT_NEAR(plugin.ParseParameterValueName(index, plugin.GetParameterValueName(index)), value, 1e-3);
    }
    // Host values outside 0..1 land on the range's ends.
    plugin.SetParameter(1, 0, 7.0);
    // 7.0 lands on the integer maximum 16, and −2.0 lands on the float minimum 0.001.
    EXPECT_EQ(records[1].integer.value, 16);
    plugin.SetParameter(0, 0, -2.0);
    EXPECT_EQ(records[0].value, 0.001);
}

}  // namespace
