// What every format adapter shares, through a small adapter of its own: the
// edit gestures and their countdown, the sending-automation count, the rules
// that make a block's transport of a host's record, and the plug-in object
// with its instance count, and what a busy set-up keeps for the next block
// without taking memory on the audio thread. (The busy gesture and
// processing locks: the concurrency tests.)
#include "formats/instance/MFormatAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "plugin/MAudioPlugin.h"
#include "tests/formats/instance/FormatAdapterTestSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace format_instance_test;

namespace {

// --- Gestures ------------------------------------------------------------------------------

// At 1000 Hz a gesture lasts 1000 samples after its parameter's last change.
TEST(FormatAdapterGestures, AGestureOpensOnceAndEndsASecondAfterItsLastChange)
{
    TestAdapter adapter(new NotePlugin());
    adapter.Plugin().fHostSampleRate = 1000.0;
    struct Step {
        const char* what;
        int32_t touch;    // the parameter changed first, or -1
        int32_t samples;  // then a block of this many
        std::vector<Call> calls;
        int32_t open;
    };
    const Step steps[] = {
        {"the first change begins", 3, 0, {{'b', 3, 0, 0.0}}, 1},
        {"another change keeps it open", 3, 0, {{'b', 3, 0, 0.0}}, 1},
        {"999 samples", -1, 999, {{'b', 3, 0, 0.0}}, 1},
        {"a change starts the second again", 3, 1, {{'b', 3, 0, 0.0}}, 1},
        {"a second parameter", 4, 500, {{'b', 3, 0, 0.0}, {'b', 4, 0, 0.0}}, 2},
        {"the first one's second runs out", -1, 499, {{'b', 3, 0, 0.0}, {'b', 4, 0, 0.0}, {'e', 3, 0, 0.0}}, 1},
        {"then the second one's",
         -1,
         501,
         {{'b', 3, 0, 0.0}, {'b', 4, 0, 0.0}, {'e', 3, 0, 0.0}, {'e', 4, 0, 0.0}},
         0},
        {"a new change begins again",
         3,
         0,
         {{'b', 3, 0, 0.0}, {'b', 4, 0, 0.0}, {'e', 3, 0, 0.0}, {'e', 4, 0, 0.0}, {'b', 3, 0, 0.0}},
         1},
    };
    for (const Step& step : steps) {
        if (step.touch >= 0)
            adapter.SendAutomation(step.touch, 0.5);
        adapter.CountDown(step.samples);
        EXPECT_EQ(adapter.calls, step.calls) << step.what;
        EXPECT_EQ(adapter.GetTouchedCount(), step.open) << step.what;
    }
    adapter.SendAllAutomation();
    EXPECT_EQ(adapter.calls.back(), (Call{'e', 3, 0, 0.0}));
    EXPECT_EQ(adapter.GetTouchedCount(), 0);
}

// A host call that fails ends its gesture anyway, and the others still end.
TEST(FormatAdapterGestures, AFailingEndLeavesNoGestureOpen)
{
    TestAdapter adapter(new NotePlugin());
    adapter.Plugin().fHostSampleRate = 10.0;
    adapter.failingEnd = 1;
    for (int32_t index : {0, 1, 2})
        adapter.SendAutomation(index, 0.5);
    adapter.CountDown(10);
    EXPECT_EQ(adapter.GetTouchedCount(), 0);
    EXPECT_EQ(adapter.calls.size(), 6u);
    EXPECT_EQ(adapter.calls.back(), (Call{'e', 2, 0, 0.0}));
}

// --- The sending-automation scope through the adapter ------------------------------------------

// The host's call sees the count raised, on every path; afterwards it is
// back at 0, also when the host's call threw.
TEST(FormatAdapterSending, TheCountIsRaisedWhileSendingAndLoweredOnEveryPath)
{
    struct Case {
        const char* what;
        bool all;
        int32_t index;
        int32_t failing;
        size_t sent;
    };
    const Case cases[] = {
        {"one value", false, 2, -1, 1},
        {"one value the host refuses", false, 2, 2, 1},
        {"an index the host does not know", false, 8, -1, 0},
        {"every value", true, 0, -1, 8},
        {"every value, the host refusing the fourth", true, 0, 3, 4},
    };
    for (const Case& c : cases) {
        TestAdapter adapter(new NotePlugin());
        adapter.failingSend = c.failing;
        if (c.all)
            adapter.SendAllAutomation();
        else
            adapter.SendAutomation(c.index, 0.5);
        ASSERT_EQ(adapter.sent.size(), c.sent) << c.what;
        for (const auto& [index, count] : adapter.sent)
            EXPECT_EQ(count, 1) << c.what << " " << index;
        EXPECT_EQ(adapter.Plugin().fSendingAutomation.load(), 0) << c.what;
    }
}

TEST(FormatAdapterSending, TheScopeLowersTheCountOnEveryWayOut)
{
    TestAdapter adapter(new NotePlugin());
    std::atomic<int32_t>& count = adapter.Plugin().fSendingAutomation;
    {
        const MSendingAutomationScope outer = adapter.Sending();
        try {
            const MSendingAutomationScope inner = adapter.Sending();
            EXPECT_EQ(count.load(), 2);
            throw std::runtime_error("host failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(count.load(), 1);
        // The plug-in sends nothing of its own meanwhile.
        adapter.Plugin().SendAutomation(2, 0.5);
        EXPECT_TRUE(adapter.sent.empty());
    }
    EXPECT_EQ(count.load(), 0);
    adapter.Plugin().SendAutomation(2, 0.5);
    EXPECT_EQ(adapter.sent.size(), 1u);
    // Lowered elsewhere meanwhile, the count never goes below 0.
    {
        const MSendingAutomationScope sending = adapter.Sending();
        count = 0;
    }
    EXPECT_EQ(count.load(), 0);
}

// --- The transport ---------------------------------------------------------------------------------

MHostTransport Given(double position, int32_t numerator, int32_t denominator)
{
    MHostTransport host;
    host.musicalPosition = position;
    host.numerator = numerator;
    host.denominator = denominator;
    return host;
}

// One block from a fresh follower, row by row.
TEST(FormatAdapterTransport, OneBlockFromTheHostsRecord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        MHostTransport host;
        double tempo, position, barStart;
        int32_t numerator, denominator;
        double cycleStart, cycleEnd;
    };
    auto with = [](MHostTransport host, auto change) {
        change(host);
        return host;
    };
    const Row rows[] = {
        {"nothing given: 120 from 0 in 4/4", MHostTransport{}, 120.0, 0.0, 0.0, 4, 4, -1.0, -1.0},
        {"tempo given", with(Given(9.5, 3, 4), [](MHostTransport& h) { h.tempo = 90.0; }), 90.0, 9.5, 9.0, 3, 4, -1, -1},
        {"tempo 0 is none", with(Given(1.0, 4, 4), [](MHostTransport& h) { h.tempo = 0.0; }), 120.0, 1.0, 0.0, 4, 4, -1, -1},
        {"negative tempo is none", with(Given(1.0, 4, 4), [](MHostTransport& h) { h.tempo = -5.0; }), 120.0, 1.0, 0.0,
         4, 4, -1, -1},
        {"NaN tempo is none", with(Given(1.0, 4, 4), [&](MHostTransport& h) { h.tempo = nan; }), 120.0, 1.0, 0.0, 4, 4,
         -1, -1},
        {"numerator 0 counts in 4/4", Given(5.0, 0, 4), 120.0, 5.0, 4.0, 4, 4, -1, -1},
        {"denominator 0 counts in 4/4", Given(5.0, 3, 0), 120.0, 5.0, 4.0, 4, 4, -1, -1},
        {"4/4 late in the bar takes the bar it lies in", Given(7.9, 4, 4), 120.0, 7.9, 4.0, 4, 4, -1, -1},
        {"6/8 bars are three quarter notes", Given(11.0, 6, 8), 120.0, 11.0, 9.0, 6, 8, -1, -1},
        {"a position before the start lies in bar -1", Given(-1.5, 4, 4), 120.0, -1.5, -4.0, 4, 4, -1, -1},
        {"the host's bar 3.99999 in 6/8 comes to 4", with(Given(5.0, 6, 8), [](MHostTransport& h) { h.barStart = 3.99999; }),
         120.0, 5.0, 4.0, 6, 8, -1, -1},
        {"the host's bar 3.4 in 4/4 comes to 3", with(Given(5.0, 4, 4), [](MHostTransport& h) { h.barStart = 3.4; }),
         120.0, 5.0, 3.0, 4, 4, -1, -1},
        {"the host's bar 3.25 in 7/16 comes to 3.25",
         with(Given(5.0, 7, 16), [](MHostTransport& h) { h.barStart = 3.25; }), 120.0, 5.0, 3.25, 7, 16, -1, -1},
        {"a NaN bar start is none", with(Given(7.2, 3, 4), [&](MHostTransport& h) { h.barStart = nan; }), 120.0, 7.2,
         6.0, 3, 4, -1, -1},
        {"a cycle forward",
         with(Given(0.0, 4, 4),
              [](MHostTransport& h) {
                  h.cycling = true;
                  h.cycleStart = 4.0;
                  h.cycleEnd = 8.0;
              }),
         120.0, 0.0, 0.0, 4, 4, 4.0, 8.0},
        {"a cycle that does not cycle",
         with(Given(0.0, 4, 4),
              [](MHostTransport& h) {
                  h.cycleStart = 4.0;
                  h.cycleEnd = 8.0;
              }),
         120.0, 0.0, 0.0, 4, 4, -1.0, -1.0},
        {"a cycle backwards is none",
         with(Given(0.0, 4, 4),
              [](MHostTransport& h) {
                  h.cycling = true;
                  h.cycleStart = 8.0;
                  h.cycleEnd = 8.0;
              }),
         120.0, 0.0, 0.0, 4, 4, -1.0, -1.0},
    };
    for (const Row& row : rows) {
        MTransportFollower follower;
        MHostTransport host = row.host;
        host.samplePosition = 480.0;
        const MBlockTransport block = follower.Follow(host, 480, 48000.0);
        EXPECT_EQ(block.tempo, row.tempo) << row.what;
        EXPECT_DOUBLE_EQ(block.musicalPosition, row.position) << row.what;
        EXPECT_DOUBLE_EQ(block.barStartPosition, row.barStart) << row.what;
        EXPECT_EQ(block.timeSignatureNumerator, row.numerator) << row.what;
        EXPECT_EQ(block.timeSignatureDenominator, row.denominator) << row.what;
        EXPECT_EQ(block.cycleStart, row.cycleStart) << row.what;
        EXPECT_EQ(block.cycleEnd, row.cycleEnd) << row.what;
        EXPECT_EQ(block.hostSamplePosition, 480.0) << row.what;
    }
}

// What the rules keep from block to block: the running position (marked
// counted: it is no place of the host's), jumps and the playing state.
TEST(FormatAdapterTransport, BlockAfterBlock)
{
    struct Step {
        const char* what;
        std::optional<double> position;
        double tempo;
        bool playing;
        std::optional<bool> hostSaysChanged;
        double expectedPosition;
        uint8_t jumped, changed, counted;
    };
    const Step steps[] = {
        {"no position: the running one from 0", std::nullopt, 120.0, true, std::nullopt, 0.0, 0, 1, 1},
        {"480 samples at 48 kHz and 120 BPM are 0.02", std::nullopt, 120.0, true, std::nullopt, 0.02, 0, 0, 1},
        {"at 60 BPM the next block advances half as far", std::nullopt, 60.0, true, std::nullopt, 0.04, 0, 0, 1},
        {"the host's position 2.04: no jump", 2.04, 120.0, true, std::nullopt, 2.04, 0, 0, 0},
        {"4.1 while playing: a jump", 4.1, 120.0, true, std::nullopt, 4.1, 1, 0, 0},
        {"stopped and moved: no jump", 40.0, 120.0, false, std::nullopt, 40.0, 0, 1, 0},
        {"playing from where it stopped", 40.0, 120.0, true, std::nullopt, 40.0, 0, 1, 0},
        {"a host that tells the change itself", 40.1, 120.0, true, true, 40.1, 0, 1, 0},
        {"the running position went on where it was", std::nullopt, 120.0, true, false, 0.05, 1, 0, 1},
    };
    MTransportFollower follower;
    for (const Step& step : steps) {
        MHostTransport host;
        host.tempo = step.tempo;
        host.musicalPosition = step.position;
        host.playing = step.playing;
        host.playingStateChanged = step.hostSaysChanged;
        const MBlockTransport block = follower.Follow(host, 480, 48000.0);
        EXPECT_NEAR(block.musicalPosition, step.expectedPosition, 1e-12) << step.what;
        EXPECT_EQ(block.positionJumped, step.jumped) << step.what;
        EXPECT_EQ(block.playingStateChanged, step.changed) << step.what;
        EXPECT_EQ(block.playing, step.playing ? 1 : 0) << step.what;
        EXPECT_EQ(block.musicalPositionCounted, step.counted) << step.what;
    }
    follower.Restart();
    EXPECT_EQ(follower.Follow(MHostTransport{}, 480, 48000.0).musicalPosition, 0.0);
}

// The plug-in object gets the whole block's transport in one call, or only
// the mark while it advances its position itself.
TEST(FormatAdapterTransport, TheAdapterHandsTheBlockToThePlugin)
{
    TestAdapter adapter(new NotePlugin());
    NotePlugin& plugin = adapter.Plugin();
    MHostTransport host = Given(6.5, 3, 4);
    host.playing = true;
    host.tempo = 100.0;
    host.samplePosition = 96000.0;
    adapter.Transport(host, 64);
    EXPECT_EQ(plugin.transportUpdated, 1);
    EXPECT_EQ(plugin.tempo, 100.0);
    EXPECT_EQ(plugin.musicalPosition, 6.5);
    EXPECT_EQ(plugin.barStartPosition, 6.0);
    EXPECT_EQ(plugin.timeSignatureNumerator, 3);
    EXPECT_EQ(plugin.hostSamplePosition, 96000.0);
    EXPECT_EQ(plugin.playing, 1);
    EXPECT_EQ(plugin.positionJumped, 1);
    EXPECT_EQ(plugin.musicalPositionCounted, 0);

    plugin.fAdvanceMusicalPosition = 0;
    plugin.transportUpdated = 0;
    host.musicalPosition = 99.0;
    adapter.Transport(host, 64);
    EXPECT_EQ(plugin.transportUpdated, 1);
    EXPECT_EQ(plugin.musicalPosition, 6.5);

    // Without the host's musical position the plug-in object is told that
    // its position is the adapter's count.
    plugin.fAdvanceMusicalPosition = 1;
    host.musicalPosition.reset();
    adapter.Transport(host, 64);
    EXPECT_EQ(plugin.musicalPositionCounted, 1);
}

// --- What a busy set-up keeps --------------------------------------------------------------------

TEST(FormatAdapterKept, ABusySetUpKeepsTheBlockForTheNextWithoutMemory)
{
    TestAdapter adapter(new NotePlugin());
    const std::vector<TestAdapter::HostItem> block = {
        {false, 10, 3, 0.2}, {true, 5, 60, 0.0}, {false, 20, 3, 0.4}, {false, 0, 5, 0.9}, {true, 9, 61, 0.0}};
    {
        LockHolder setup(adapter.Plugin().GetSetupLock());
        AllocationCounter counter;
        adapter.Block(block);
        EXPECT_EQ(counter.Count(), 0);
    }
    // Nothing reached the plug-in; the latest value per id and every note wait.
    EXPECT_TRUE(adapter.calls.empty());
    EXPECT_TRUE(adapter.Plugin().notes.empty());
    EXPECT_EQ(adapter.GetKeptChangeCount(), 2);
    EXPECT_EQ(adapter.GetKeptEventCount(), 2);

    // The next block plays them first, at its start, then its own.
    adapter.Block({{false, 7, 8, 0.1}, {true, 0, 62, 0.0}});
    EXPECT_EQ(adapter.calls, (std::vector<Call>{{'c', 3, 0, 0.4}, {'c', 5, 0, 0.9}, {'c', 8, 7, 0.1}}));
    EXPECT_EQ(adapter.Plugin().notes, (std::vector<int32_t>{60, 61, 62}));
    EXPECT_EQ(adapter.GetKeptChangeCount(), 0);
    EXPECT_EQ(adapter.GetKeptEventCount(), 0);
}

// A main-thread step that holds only the processing lock (a special
// parameter set from the editor, an analysis reserving its delay) changes
// what the block's notes reach: the notes wait for the next block, whether
// they would play at once (at the block's start, or any offset without
// sample-accurate events) or at their offset, and keep their order.
TEST(FormatAdapterKept, ABusyProcessingLockKeepsTheBlocksEventsInOrder)
{
    struct Case {
        const char* what;
        uint8_t sampleAccurate;
        std::vector<TestAdapter::HostItem> block;
    };
    const Case cases[] = {
        {"at the block's start", 1, {{true, 0, 60, 0.0}, {true, 0, 61, 0.0}}},
        {"without sample-accurate events", 0, {{true, 5, 60, 0.0}, {true, 9, 61, 0.0}}},
        {"one at the start, one timed after it", 1, {{true, 0, 60, 0.0}, {true, 7, 61, 0.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAdapter adapter(new NotePlugin());
        adapter.Plugin().fSampleAccurateEvents = c.sampleAccurate;
        {
            LockHolder processing(adapter.Plugin().GetProcessingLock());
            AllocationCounter counter;
            adapter.Block(c.block);
            EXPECT_EQ(counter.Count(), 0);
        }
        EXPECT_TRUE(adapter.Plugin().notes.empty());
        EXPECT_EQ(adapter.Plugin().GetTimedEventCount(), 0);
        EXPECT_EQ(adapter.GetKeptEventCount(), 2);
        adapter.Block({{true, 0, 62, 0.0}});
        EXPECT_EQ(adapter.Plugin().notes, (std::vector<int32_t>{60, 61, 62}));
        EXPECT_EQ(adapter.GetKeptEventCount(), 0);
    }
}

// Kept changes and events play in the order they came: a change plays after
// the events kept before it, with its id's latest value.
TEST(FormatAdapterKept, KeptChangesAndEventsPlayInTheOrderTheyCame)
{
    TestAdapter adapter(new NotePlugin());
    std::vector<Played> played;
    played.reserve(64);
    adapter.Plugin().played = &played;
    {
        LockHolder processing(adapter.Plugin().GetProcessingLock());
        adapter.Block({{false, 0, 3, 0.2},
                       {true, 5, 60, 0.0},
                       {false, 6, 3, 0.4},
                       {false, 7, 5, 0.9},
                       {true, 8, 61, 0.0},
                       {false, 9, 6, 0.1},
                       {true, 10, 60, 0.0, 0x80},
                       {false, 11, 6, 0.3}});
    }
    EXPECT_TRUE(played.empty());
    adapter.Block({});
    EXPECT_EQ(played, (std::vector<Played>{
                          {'n', 60}, {'c', 3, 0.4}, {'c', 5, 0.9}, {'n', 61}, {'f', 60}, {'c', 6, 0.3}}));
}

// Beyond the room made on the main thread nothing more is kept, and what is
// not kept is counted: the audio thread never allocates for it. A note-on
// keeps room for its note-off, so half the room holds note-ons at most,
// while other events fill it.
TEST(FormatAdapterKept, KeepingStopsAtItsRoomAndCountsWhatItDrops)
{
    const int32_t room = int32_t(MFormatAdapter::kKeptEventRoom);
    struct Case {
        const char* what;
        uint8_t status;
        int32_t kept;
    };
    const Case cases[] = {{"note-ons", 0x90, room / 2}, {"controllers", 0xb0, room}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAdapter adapter(new NotePlugin());
        using Item = TestAdapter::HostItem;
        std::vector<Item> block;
        for (int32_t id = 0; id < 6; ++id)
            block.push_back({false, 0, id, 0.5});
        for (int32_t n = 0; n < room + 10; ++n)
            block.push_back({true, 0, n % 128, 0.0, c.status});
        {
            LockHolder setup(adapter.Plugin().GetSetupLock());
            AllocationCounter counter;
            adapter.Block(block);
            EXPECT_EQ(counter.Count(), 0);
        }
        EXPECT_EQ(adapter.GetKeptChangeCount(), 4);
        EXPECT_EQ(adapter.GetKeptEventCount(), c.kept);
        EXPECT_EQ(adapter.GetDroppedKeptCount(), uint32_t(2 + room + 10 - c.kept));
    }
}

// A burst of 1,024 notes, on and off, while a main-thread step holds the
// processing lock (it once played as 1,024 note-ons and no note-off): the
// note-off of every kept note-on is kept, so no note is left sounding, and
// the note-ons and note-offs that found no room are counted.
TEST(FormatAdapterKept, NoKeptNoteIsLeftSoundingAndTheDropsAreCounted)
{
    TestAdapter adapter(new NotePlugin());
    using Item = TestAdapter::HostItem;
    const int32_t notes = int32_t(MFormatAdapter::kKeptEventRoom);
    std::vector<Item> block;
    for (uint8_t kind : {0x90, 0x80})
        for (int32_t n = 0; n < notes; ++n)
            block.push_back({true, 0, n % 128, 0.0, uint8_t(kind | n / 128)});
    {
        LockHolder processing(adapter.Plugin().GetProcessingLock());
        AllocationCounter counter;
        adapter.Block(block);
        EXPECT_EQ(counter.Count(), 0);
    }
    adapter.Block({});
    EXPECT_EQ(adapter.Plugin().notes.size(), size_t(notes)) << "half the notes, each on and off";
    EXPECT_EQ(adapter.Plugin().SoundingNotes(), 0);
    EXPECT_EQ(adapter.GetDroppedKeptCount(), uint32_t(notes));
}

// --- The plug-in object and its count ----------------------------------------------------------------

TEST(FormatAdapterInstance, TheAdapterHoldsOneCountUntilItGoes)
{
    const int32_t before = GetPluginInstanceCount();
    {
        auto* plugin = new NotePlugin();
        TestAdapter adapter(plugin);
        EXPECT_EQ(GetPluginInstanceCount(), before + 1);
        EXPECT_EQ(adapter.GetPlugin(), plugin);
        EXPECT_EQ(plugin->GetAdapter(), &adapter);
        EXPECT_EQ(plugin->fFormatName, MString("Test"));
    }
    EXPECT_EQ(GetPluginInstanceCount(), before);
}

}  // namespace
