#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/MXMLItem.h"
#include "core/MTimer.h"
#include "io/MModule.h"
#include "plugin/MAudioPluginEditorControl.h"
#include "plugin/MChannelModes.h"
#include "plugin/MSendingAutomationScope.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

// Runs every event the plug-in queued; tests call it to make deferred work visible.
void RunDeferredEvents()
{
    MGetGlobalEventProcessor()->ProcessEvents();
}

class PluginObject : public ::testing::Test {
protected:
    // Draining before and after each test keeps queued events from crossing test boundaries.
    void SetUp() override { RunDeferredEvents(); }
    void TearDown() override { RunDeferredEvents(); }

    Journal journal;
    FakeAdapter adapter;
};

TEST_F(PluginObject, ConstructionDefaults)
{
    FakeEffect plugin(journal);
    EXPECT_EQ(plugin.fMakerName, MString("Vantrel"));
    EXPECT_EQ(plugin.fChannelsPerBus, 2);
    EXPECT_EQ(plugin.fMaxChannelCount, -1);
    EXPECT_EQ(plugin.fHostInputChannelsPerBus, 0);
    EXPECT_EQ(plugin.fSampleAccurateEvents, 1);
    EXPECT_EQ(plugin.fAdvanceMusicalPosition, 1);
    // The largest sub-block default is the largest int32_t, so by default no block is cut for
    // length.
    EXPECT_EQ(plugin.fLargestSubBlock, 0x7fffffff);
    EXPECT_EQ(plugin.fInterpolationSubBlock, 256);
    EXPECT_EQ(plugin.tempo, 120.0);
    // -1 means the host gave no sample position.
    EXPECT_EQ(plugin.hostSamplePosition, -1.0);
    EXPECT_EQ(plugin.GetFactoryPresetCount(), 0);
    // GetTailSize returns -1 for no tail report.
    EXPECT_EQ(plugin.GetTailSize(), -1);
}

TEST_F(PluginObject, SendAutomationIsSilentWhileTheAdapterSends)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    {
        // While the scope is open, the adapter is itself sending automation, so the plug-in must
        // not echo it back.
        const MSendingAutomationScope sending(plugin.fSendingAutomation);
        plugin.SendAutomation(3, 0.5);
        EXPECT_TRUE(adapter.automation.empty());
    }
    // Once the scope ends, the same call reaches the adapter.
    plugin.SendAutomation(3, 0.5);
    ASSERT_EQ(adapter.automation.size(), 1u);
    EXPECT_EQ(adapter.automation[0].index, 3);
    EXPECT_EQ(adapter.automation[0].value, 0.5);
    // SendAllAutomation is forwarded to the adapter as one call.
    plugin.SendAllAutomation();
    EXPECT_EQ(adapter.sendAllCount, 1);
}

TEST_F(PluginObject, LatencyIsReportedOnlyWhenItChanges)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    // Latency 0 at the start is no change, so nothing is reported.
    EXPECT_EQ(plugin.UpdateLatency(), 0);
    EXPECT_EQ(adapter.latencyReports, 0);
    // The second UpdateLatency with 64 unchanged adds no report, leaving exactly one.
    plugin.SetLatency(64);
    EXPECT_EQ(plugin.UpdateLatency(), 64);
    EXPECT_EQ(plugin.UpdateLatency(), 64);
    EXPECT_EQ(adapter.latencyReports, 1);
    // Dropping back to 0 is a change too and brings a second report.
    plugin.SetLatency(0);
    EXPECT_EQ(plugin.UpdateLatency(), 0);
    EXPECT_EQ(adapter.latencyReports, 2);
}

TEST_F(PluginObject, FormatIndex)
{
    struct Case {
        const char* format;
        int32_t index;
    };
    // Matching is exact and case-sensitive: "vst" and unknown or empty names give -1.
    const Case cases[] = {{"VST", 0}, {"VST3", 1}, {"AU", 2}, {"AAX", -1}, {"", -1}, {"vst", -1}};
    FakeEffect plugin(journal);
    for (const Case& c : cases) {
        plugin.fFormatName = MString(c.format);
        EXPECT_EQ(plugin.GetFormatIndex(), c.index) << c.format;
    }
}

TEST_F(PluginObject, MIDIOutputAndEditorSizeGoThroughTheAdapter)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    // Sample offset 5, channel 2, key 60, velocity 1.0.
    plugin.GenerateNote(5, 2, 60, 1.0, true);
    ASSERT_EQ(adapter.midiOut.size(), 1u);
    // The note-on status carries channel 2 in its low nibble, and velocity 1.0 scales to 127.
    EXPECT_EQ(adapter.midiOut[0].status, 0x92);
    EXPECT_EQ(adapter.midiOut[0].data1, 60);
    EXPECT_EQ(adapter.midiOut[0].data2, 127);
    EXPECT_EQ(adapter.midiOut[0].sampleOffset, 5);

    // ChangeEditorSize returns whether the adapter accepted the size.
    EXPECT_TRUE(plugin.ChangeEditorSize({300, 200}));
    adapter.acceptSize = false;
    EXPECT_FALSE(plugin.ChangeEditorSize({400, 200}));
    // The refused request still reached the adapter, giving two recorded sizes.
    EXPECT_EQ(adapter.sizes.size(), 2u);
}

TEST_F(PluginObject, WithoutAWindowManagerThereIsNoEditor)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    // The default InitializeMWindows gives no window manager, so no editor can be made.
    EXPECT_FALSE(plugin.CreateEditor());
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    EXPECT_FALSE(plugin.IsEditorPrepared());
    // Destroying when there is no editor must not fail.
    plugin.DestroyEditor();
}

struct RecordingEditor : MAudioPluginEditor {
    // The counter is held by reference so it stays readable in the plug-in after the editor is
    // gone.
    explicit RecordingEditor(int& refreshes) : refreshes(refreshes) {}
    void SetSize(const MEditorSize& newSize) override { size = newSize; }
    void Refresh() override { ++refreshes; }
    int& refreshes;
    MEditorSize size;
};

class PluginWithEditor : public FakeEffect {
public:
    using FakeEffect::FakeEffect;
    // Pretends a window manager is present, so CreateEditor can go on to CreateEditorWindow.
    bool InitializeMWindows() override { return true; }
    // Keeps a raw pointer to the editor it makes, for the test to inspect.
    MAudioPluginEditor* CreateEditorWindow() override { return editor = new RecordingEditor(refreshes); }
    void ActualiseGUIAfterStore() override { MAudioPlugin::ActualiseGUIAfterStore(); }
    RecordingEditor* editor = nullptr;
    int refreshes = 0;
};

TEST_F(PluginObject, EditorIsCreatedOnceAndFollowsAcceptedSizes)
{
    PluginWithEditor plugin(journal);
    plugin.SetAdapter(&adapter);
    // The editor's first size comes from fEditorSize.
    plugin.fEditorSize = {100, 100};
    ASSERT_TRUE(plugin.CreateEditor());
    RecordingEditor* first = plugin.editor;
    // A second CreateEditor returns true and keeps the same editor.
    ASSERT_TRUE(plugin.CreateEditor());
    EXPECT_EQ(plugin.editor, first);
    EXPECT_TRUE(plugin.IsEditorPrepared());
    EXPECT_EQ(first->size.width, 100);
    EXPECT_TRUE(plugin.ChangeEditorSize({320, 240}));
    EXPECT_EQ(first->size.width, 320);
    adapter.acceptSize = false;
    EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));
    // A refused size is not passed on to the editor.
    EXPECT_EQ(first->size.width, 320);
    plugin.DestroyEditor();
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    // Being prepared outlasts the editor.
    EXPECT_TRUE(plugin.IsEditorPrepared());
}

// An editor control that records what its plug-in asks of it.
struct ControlRecord {
    int contentsBuilt = 0;
    int contentsDestroyed = 0;
    int openings = 0;
    int childrenDeleted = 0;
    int relayouts = 0;
    int refreshes = 0;
    int helpFlags = 0;
    // Starts true, so the false expected in the tests proves the contents were built while the
    // control was marked not laid out.
    bool laidOutWhileBuilding = true;
    bool markedDefaultSized = false;
    int32_t updates = 0;
};

struct RecordingControl : MAudioPlugin::MEditor {
    RecordingControl(MAudioPlugin& plugin, ControlRecord& record) : MEditor(plugin), record(record) {}
    void SetSize(const MEditorSize& newSize) override { size = newSize; }
    void Refresh() override { ++record.refreshes; }
    void ResetOpeningState() override { ++record.openings; }
    void SetHelpFlags(int32_t flags) override { record.helpFlags = flags; }
    MEditorSize ComputeMinimalSizes() override { return minimal; }
    void MarkDefaultSized() override { record.markedDefaultSized = true; }
    // Returns the previous value, as a caller saving and later restoring the layout state expects.
    bool SetLaidOut(bool value) override
    {
        const bool previous = laidOut;
        laidOut = value;
        return previous;
    }
    void DeleteChildren() override { ++record.childrenDeleted; }
    void Relayout() override { ++record.relayouts; }

    ControlRecord& record;
    MEditorSize size;
    // The minimal size reported to the plug-in when it sizes the opening window.
    MEditorSize minimal{300, 200};
    bool laidOut = true;
};

class PluginWithControl : public FakeEffect {
public:
    using FakeEffect::FakeEffect;
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return control = new RecordingControl(*this, record); }
    void CreateEditorContents() override
    {
        ++record.contentsBuilt;
        // Records the layout flag at build time.
        record.laidOutWhileBuilding = control->laidOut;
    }
    void DestroyEditorContents() override { ++record.contentsDestroyed; }
    // The stored default opening size; {0, 0} stands for nothing stored.
    MEditorSize GetDefaultEditorSize() override { return storedDefault; }
    // Clears the stored default and counts the removal, which the screen-fit test checks.
    void ResetDefaultEditorSize() override
    {
        storedDefault = {};
        ++defaultsRemoved;
    }
    void ProcessUpdate() override { ++record.updates; }

    RecordingControl* control = nullptr;
    ControlRecord record;
    MEditorSize storedDefault;
    int defaultsRemoved = 0;
};

TEST_F(PluginObject, OpeningSizeIsTheStoredDefaultButNeverBelowTheMinimal)
{
    struct Case {
        MEditorSize stored;
        MEditorSize opened;
        bool markedDefault;
    };
    // Each dimension is raised to the minimal 300x200 on its own; with nothing stored, the
    // plug-in's 100x100 is used without that raise, and the size is not marked as a default.
    const Case cases[] = {
        {{0, 0}, {100, 100}, false},      // nothing stored: the plug-in's size
        {{50, 50}, {300, 200}, true},     // the minimal size wins
        {{640, 150}, {640, 200}, true},   // each dimension on its own
        {{800, 600}, {800, 600}, true},
    };
    for (const Case& c : cases) {
        PluginWithControl plugin(journal);
        plugin.SetAdapter(&adapter);
        plugin.fEditorSize = {100, 100};
        plugin.storedDefault = c.stored;
        ASSERT_TRUE(plugin.CreateEditor());
        EXPECT_EQ(plugin.control->size.width, c.opened.width) << c.stored.width;
        EXPECT_EQ(plugin.control->size.height, c.opened.height) << c.stored.width;
        EXPECT_EQ(plugin.record.markedDefaultSized, c.markedDefault) << c.stored.width;
        // The help flags the plug-in hands the control on opening, with the same value in every
        // case.
        EXPECT_EQ(plugin.record.helpFlags, 8);
        // Contents are built with the control marked not laid out, and marked laid out again
        // afterwards.
        EXPECT_FALSE(plugin.record.laidOutWhileBuilding);
        EXPECT_TRUE(plugin.control->laidOut);
        // Opening the editor starts the plug-in's timer, and DestroyEditor stops it.
        EXPECT_TRUE(plugin.IsRunning());  // the 100 ms editor timer
        plugin.DestroyEditor();
        EXPECT_FALSE(plugin.IsRunning());
    }
}

TEST_F(PluginObject, ReopeningRebuildsTheContentsOfTheSameEditor)
{
    PluginWithControl plugin(journal);
    plugin.SetAdapter(&adapter);
    // Without an editor, reopening creates one.
    ASSERT_TRUE(plugin.CreateEditor(true));
    RecordingControl* control = plugin.control;
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(plugin.record.contentsBuilt, 1);
    EXPECT_EQ(plugin.record.openings, 1);

    // Reopening without the flag tears down and rebuilds the contents of the same control,
    // deleting its children and laying it out again, but does not reset its opening state.
    ASSERT_TRUE(plugin.CreateEditor(false));
    EXPECT_EQ(plugin.control, control);
    EXPECT_EQ(plugin.record.contentsDestroyed, 1);
    EXPECT_EQ(plugin.record.childrenDeleted, 1);
    EXPECT_EQ(plugin.record.contentsBuilt, 2);
    EXPECT_FALSE(plugin.record.laidOutWhileBuilding);
    EXPECT_EQ(plugin.record.relayouts, 1);
    // Still one opening: only CreateEditor(true) resets the opening state.
    EXPECT_EQ(plugin.record.openings, 1);  // not prepared again

    // With the flag, the same control is rebuilt and its opening state reset a second time.
    ASSERT_TRUE(plugin.CreateEditor(true));
    EXPECT_EQ(plugin.control, control);
    EXPECT_EQ(plugin.record.contentsBuilt, 3);
    EXPECT_EQ(plugin.record.openings, 2);
    plugin.DestroyEditor();
    // DestroyEditor tears the contents down once more: two rebuilds plus the final teardown make
    // three.
    EXPECT_EQ(plugin.record.contentsDestroyed, 3);
}

// A window manager whose screen is too small: it rebuilds the editor through
// the handler and reports the change.
struct SmallScreen : MEditorScreenFit {
    bool IsEnabled() override { return enabled; }
    // Records its arguments, rebuilds through the handler and reports a change by returning true.
    bool EnsureWindowFitsTheScreen(MAudioPluginEditor&, int32_t mode, int32_t low, int32_t high,
                                   MAudioPluginEditorModeHandler& handler) override
    {
        ++checks;
        arguments = {mode, low, high};
        handler.Invoke();
        return true;
    }
    bool enabled = true;
    int checks = 0;
    std::vector<int32_t> arguments;
};

TEST_F(PluginObject, ScreenFitRunsForTheFirstEditorOfTheProcessOnly)
{
    SmallScreen screen;
    // A process-wide setting, cleared again at the end of the test.
    MSetEditorScreenFit(&screen);
    PluginWithControl first(journal);
    first.SetAdapter(&adapter);
    first.storedDefault = {640, 480};
    ASSERT_TRUE(first.CreateEditor());
    EXPECT_EQ(screen.checks, 1);
    // The mode and bounds the plug-in passes to the screen check.
    EXPECT_EQ(screen.arguments, (std::vector<int32_t>{1, 0, 50}));
    EXPECT_EQ(first.record.contentsBuilt, 2);  // rebuilt by the handler
    // Because the fit changed the window, the stored default size is removed once.
    EXPECT_EQ(first.defaultsRemoved, 1);

    PluginWithControl second(journal);
    second.SetAdapter(&adapter);
    // Neither a second plug-in's editor nor reopening the first brings another check; the count
    // stays at one.
    ASSERT_TRUE(second.CreateEditor());
    first.DestroyEditor();
    ASSERT_TRUE(first.CreateEditor());
    EXPECT_EQ(screen.checks, 1);
    EXPECT_EQ(second.record.contentsBuilt, 1);

    // A disabled check never counts as run.
    SmallScreen disabled;
    // A disabled check is neither called nor counted, so a later enabled one would still run.
    disabled.enabled = false;
    MSetEditorScreenFit(&disabled);
    PluginWithControl third(journal);
    ASSERT_TRUE(third.CreateEditor());
    EXPECT_EQ(disabled.checks, 0);
    EXPECT_EQ(disabled.fRunCount, 0);
    MSetEditorScreenFit(nullptr);
}

TEST_F(PluginObject, ShownEditorIsUpdatedOnEveryModuleTickAndSurvivesTheModule)
{
    EnsureModuleInstance();
    // The module instance is also the timer that drives editor updates.
    auto* moduleTimer = dynamic_cast<MTimer*>(MGetModule());
    ASSERT_NE(moduleTimer, nullptr);
    PluginWithControl plugin(journal);
    plugin.SetAdapter(&adapter);
    ASSERT_TRUE(plugin.CreateEditor());
    // A tick while the editor is hidden calls no ProcessUpdate.
    moduleTimer->OnTimer();
    EXPECT_EQ(plugin.record.updates, 0);  // hidden
    // Once shown, each module tick calls ProcessUpdate once; hiding the editor stops it again.
    plugin.SetEditorShown(true);
    moduleTimer->OnTimer();
    moduleTimer->OnTimer();
    EXPECT_EQ(plugin.record.updates, 2);
    plugin.SetEditorShown(false);
    moduleTimer->OnTimer();
    EXPECT_EQ(plugin.record.updates, 2);

    // A size asked for inside the editor reaches the host.
    plugin.control->RequestSize({420, 300});
    ASSERT_FALSE(adapter.sizes.empty());
    EXPECT_EQ(adapter.sizes.back().width, 420);

    // The module may go first; the editor then outlives its event.
    ReleaseModuleInstance();
    // The module is already released when the editor is shown and destroyed; both must still
    // succeed.
    plugin.SetEditorShown(true);
    plugin.DestroyEditor();
    EXPECT_EQ(plugin.GetEditor(), nullptr);
}

TEST_F(PluginObject, StoreQueuesSettingsLoadedOnlyWhenReadingAfterAnEditor)
{
    PluginWithEditor plugin(journal);
    plugin.SetAdapter(&adapter);
    MXMLItem item;
    // The first field picks the direction: 0 reads settings in, 1 writes them out.
    XMLStoreContext reading{0, &item};
    XMLStoreContext writing{1, &item};

    // With no editor prepared, reading queues no refresh.
    plugin.Store(reading);  // no editor prepared yet
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, 0);

    ASSERT_TRUE(plugin.CreateEditor());
    // The refresh the opening itself triggered, taken as the baseline.
    const int opened = plugin.refreshes;  // the opening's own refresh
    plugin.SetEditorShown(true);
    plugin.Store(writing);
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, opened);

    // Two reads before the queue runs give a single refresh.
    plugin.Store(reading);
    plugin.Store(reading);  // one call while one is pending
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, opened + 1);

    // A hidden editor is not refreshed after a read.
    plugin.SetEditorShown(false);
    plugin.Store(reading);
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, opened + 1);  // not shown: nothing to refresh
}

TEST_F(PluginObject, ProgramChangesAreQueuedOnePerCallInOrder)
{
    FakeEffect plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    // A program-change message for program 5, then a direct program change to 9.
    plugin.ProcessMIDIEvent(0, MMIDIEvent{0xc0, 5, 0, 0, 0});
    plugin.ProcessProgramChange(0, 0, 9, 0.0);
    // Both are deferred; the programs arrive only when the queue runs, one per call in order.
    EXPECT_TRUE(plugin.programs.empty());
    RunDeferredEvents();
    EXPECT_EQ(plugin.programs, (std::vector<int32_t>{5, 9}));
}

TEST_F(PluginObject, PanicQueuesOneReinitialisationAndReleasesHeldNotes)
{
    FakeEffect plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    plugin.ProcessMIDIEvent(0, MMIDIEvent{0x90, 60, 100, 0, 0});
    EXPECT_EQ(plugin.GetHeldNoteCount(0, 60), 1);
    journal.Clear();
    // Two panics release the held key at once, but the reinitialisation they queue runs once.
    plugin.ProcessPanic();
    plugin.ProcessPanic();
    EXPECT_EQ(plugin.GetHeldNoteCount(0, 60), 0);
    // The only journal entry is the release of key 60.
    ASSERT_EQ(journal.entries.size(), 1u);  // the released note
    EXPECT_EQ(journal.entries[0].index, 60);
    RunDeferredEvents();
    EXPECT_EQ(plugin.reinitializeCalls, 1);
}

TEST_F(PluginObject, InitProcessingQueuesSettingsReadyOnceAnEditorWasPrepared)
{
    PluginWithEditor plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    RunDeferredEvents();
    EXPECT_EQ(plugin.settingsReadyCalls, 0);
    ASSERT_TRUE(plugin.CreateEditor());
    // Two calls once an editor is prepared still queue a single settings-ready call.
    plugin.InitProcessing();
    plugin.InitProcessing();
    RunDeferredEvents();
    EXPECT_EQ(plugin.settingsReadyCalls, 1);
}

TEST_F(PluginObject, ParameterOperationsRouteThroughTheRegistryAndClampHostValues)
{
    FakeEffect plugin(journal);
    // A registry of four parameters, indices 0 to 3.
    FakeRegistry registry(journal, 4);
    // Without a registry: neutral answers, nothing thrown.
    EXPECT_EQ(plugin.GetParameter(0), 0.0);
    EXPECT_EQ(plugin.GetParameterType(0), 1);
    EXPECT_EQ(plugin.GetParameterDefaultValue(0), 0.5);
    plugin.SetParameter(0, 0, 0.5);

    plugin.SetParameterRegistry(&registry);
    struct Case {
        double sent;
        double stored;
    };
    // Host values are clamped into 0..1, even 1e300.
    const Case cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-3.0, 0.0}, {1e300, 1.0}};
    for (const Case& c : cases) {
        plugin.SetParameter(1, 0, c.sent);
        EXPECT_EQ(plugin.GetParameter(1), c.stored) << c.sent;
    }
    // 1.0 is left from the 1e300 case, so a NaN leaves the stored value unchanged.
    plugin.SetParameter(1, 0, std::nan(""));
    EXPECT_EQ(plugin.GetParameter(1), 1.0);  // a NaN is not applied

    // An index no adapter serves gives the neutral answers.
    EXPECT_EQ(plugin.GetParameter(99), 0.0);
    EXPECT_EQ(plugin.GetParameterType(99), 1);
    EXPECT_EQ(plugin.GetParameterDefaultValue(99), 0.5);
    EXPECT_TRUE(plugin.GetParameterName(99).IsEmpty());
    // A served index returns the registry's own type.
    EXPECT_EQ(plugin.GetParameterType(2), 2);

    registry.sets.clear();
    // Index 2 already holds 0.0, so this call sets nothing; only the change to 0.5 reaches the
    // registry.
    plugin.SetParameterIfChanged(2, 0, 0.0);  // unchanged
    plugin.SetParameterIfChanged(2, 0, 0.5);
    ASSERT_EQ(registry.sets.size(), 1u);
    EXPECT_EQ(registry.sets[0].value, 0.5);
}

// --- Processing set-up ---------------------------------------------------------

class CountingInit : public FakeEffect {
public:
    using FakeEffect::FakeEffect;
    // Counts every call, then runs the base set-up.
    void InitProcessing() override
    {
        ++initCount;
        MAudioPlugin::InitProcessing();
    }
    int initCount = 0;
};

TEST_F(PluginObject, SetChannelsInitialisesOnlyWhenTheMaximumChanges)
{
    CountingInit plugin(journal);
    plugin.SetAdapter(&adapter);
    // The first call sets up processing.
    plugin.SetChannels(2, 1);
    EXPECT_EQ(plugin.initCount, 1);
    // Neither argument raises the maximum above 2, so no new set-up, though the host output count
    // is still updated.
    plugin.SetChannels(2, 2);
    EXPECT_EQ(plugin.initCount, 1);
    EXPECT_EQ(plugin.fHostOutputChannelCount, 2);
    // The maximum drops to 1, so processing is set up again.
    plugin.SetChannels(1, 1);
    EXPECT_EQ(plugin.initCount, 2);
}

TEST_F(PluginObject, ChannelCountsPerMode)
{
    struct Case {
        int32_t mode;
        int32_t hostChannels;
        bool surroundAllOn;
        int32_t processingIn, processingOut, hostIn, hostOut;
        int32_t modeDelay;  // channel-mode delay length with latency 32
    };
    // With latency 32, modes that process fewer channels than the host carries get a channel-mode
    // delay of the same length; mode 11 needs one only when some host channels are disabled.
    const Case cases[] = {
        {0, 2, true, 2, 2, 2, 2, 0},
        {1, 2, true, 1, 1, 2, 2, 32},
        {3, 2, true, 1, 1, 2, 2, 32},
        {5, 2, true, 2, 2, 2, 2, 0},
        {11, 8, true, 8, 8, 8, 8, 0},   // all 8 enabled on 8 channels: no delay
        {11, 2, false, 2, 2, 2, 2, 0},  // 2 enabled on a stereo host: no delay
        {11, 8, false, 2, 2, 8, 8, 32}, // 2 of 8 enabled
        {42, 2, true, 2, 2, 2, 2, 0},   // an unknown mode is mode 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Latency 32, one bus of hostChannels channels.
        FakeEffect plugin(journal, 32, 1, c.hostChannels);
        plugin.fChannelModeRequested = c.mode;
        if (!c.surroundAllOn) {
            for (int32_t i = 2; i < 8; ++i)
                plugin.fSurroundEnabledRequested[i] = 0;
        }
        // Host input and output counts are both hostChannels.
        Prepare(plugin, adapter, c.hostChannels, c.hostChannels);
        EXPECT_EQ(plugin.fProcessingInputChannels, c.processingIn);
        EXPECT_EQ(plugin.fProcessingOutputChannels, c.processingOut);
        EXPECT_EQ(plugin.fHostInputChannelsPerBus, c.hostIn);
        EXPECT_EQ(plugin.fHostOutputChannelsPerBus, c.hostOut);
        EXPECT_EQ(plugin.fChannelModeDelayLength, c.modeDelay);
    }
}

TEST_F(PluginObject, NoInputNamesMeansNoInputChannelsInAnyMode)
{
    for (int32_t mode = 0; mode < kChannelModeCount; ++mode) {
        // The last argument false leaves the plug-in without input channel names.
        FakeEffect plugin(journal, 0, 1, 2, false);
        plugin.fChannelModeRequested = mode;
        Prepare(plugin, adapter, 0, 2);
        EXPECT_EQ(plugin.GetInputChannels(), 0) << mode;
        EXPECT_EQ(plugin.GetProcessingInputChannels(), 0) << mode;
        EXPECT_GT(plugin.GetOutputChannels(), 0) << mode;
    }
}

TEST_F(PluginObject, TailSize)
{
    FakeEffect plugin(journal);
    for (int32_t tail : {-1, -5, 0, 4800}) {
        plugin.fTail = tail;
        // Any negative tail is reported as -1; zero and positive tails pass unchanged.
        EXPECT_EQ(plugin.GetTailSize(), tail < 0 ? -1 : tail);
    }
}

TEST_F(PluginObject, ChannelModeNamesAndLimits)
{
    EXPECT_STREQ(GetChannelModeInfo(3).storedName, "Mono");
    EXPECT_STREQ(GetChannelModeInfo(3).menuName, "Mid");
    EXPECT_STREQ(GetChannelModeInfo(11).shortName, "7.1");
    EXPECT_EQ(GetChannelModeInfo(11).hostLimit, 8);
    // An out-of-range index still returns a usable entry.
    EXPECT_STREQ(GetChannelModeInfo(-1).storedName, "Left + Right");
}

TEST_F(PluginObject, ChannelModeStoredNamesReadBackWithoutRegardToCase)
{
    struct Case {
        const char* name;
        int32_t mode;
    };
    // Stored names match regardless of case; a menu-only name and the empty string give mode 0.
    const Case cases[] = {
        {"Left + Right (neg)", 6}, {"stereo", 4}, {"MONO + STEREO", 5}, {"Surround", 11},
        {"Mid", 0},  // a menu name, not a stored one
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelModeFromName(MString(c.name)), c.mode) << c.name;
    // Every mode's stored name reads back as that same mode.
    for (int32_t mode = 0; mode < kChannelModeCount; ++mode)
        EXPECT_EQ(ChannelModeFromName(ChannelModeName(mode)), mode) << mode;
    EXPECT_EQ(ChannelModeName(6), MString("Left + Right (neg)"));
}

TEST_F(PluginObject, FactoryPresetsLoadFromAFileAndAMissingFileChangesNothing)
{
    FakeEffect plugin(journal);
    const std::string path = ::testing::TempDir() + "factory_presets_test.xml";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Two preset elements around an element of another name, which is skipped.
    std::fputs("<presets><preset name=\"A\"/><other/><preset name=\"B\"/></presets>", file);
    std::fclose(file);
    plugin.LoadFactoryPresets(MString(path.c_str()));
    ASSERT_EQ(plugin.GetFactoryPresetCount(), 2);
    // Presets keep file order, so index 1 is B.
    EXPECT_EQ(plugin.GetFactoryPreset(1)->GetAttribute(MString("name"), MString()), MString("B"));
    // A missing file leaves the presets already loaded in place.
    plugin.LoadFactoryPresets(MString((path + ".missing").c_str()));
    EXPECT_EQ(plugin.GetFactoryPresetCount(), 2);
    // Not reached if an ASSERT above fails.
    std::remove(path.c_str());
}

}  // namespace
