#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

void RunDeferredEvents()
{
    MGetGlobalEventProcessor()->ProcessEvents();
}

class PluginObject : public ::testing::Test {
protected:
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
    EXPECT_EQ(plugin.fLargestSubBlock, 0x7fffffff);
    EXPECT_EQ(plugin.fInterpolationSubBlock, 256);
    EXPECT_EQ(plugin.tempo, 120.0);
    EXPECT_EQ(plugin.hostSamplePosition, -1.0);
    EXPECT_EQ(plugin.GetFactoryPresetCount(), 0);
    EXPECT_EQ(plugin.GetTailSize(), -1);
}

TEST_F(PluginObject, SendAutomationIsSilentWhileTheAdapterSends)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    plugin.fSendingAutomation = 1;
    plugin.SendAutomation(3, 0.5);
    EXPECT_TRUE(adapter.automation.empty());
    plugin.fSendingAutomation = 0;
    plugin.SendAutomation(3, 0.5);
    ASSERT_EQ(adapter.automation.size(), 1u);
    EXPECT_EQ(adapter.automation[0].index, 3);
    EXPECT_EQ(adapter.automation[0].value, 0.5);
    plugin.SendAllAutomation();
    EXPECT_EQ(adapter.sendAllCount, 1);
}

TEST_F(PluginObject, LatencyIsReportedOnlyWhenItChanges)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    EXPECT_EQ(plugin.UpdateLatency(), 0);
    EXPECT_EQ(adapter.latencyReports, 0);
    plugin.SetLatency(64);
    EXPECT_EQ(plugin.UpdateLatency(), 64);
    EXPECT_EQ(plugin.UpdateLatency(), 64);
    EXPECT_EQ(adapter.latencyReports, 1);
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
    plugin.SendNote(5, 2, 60, true, 1.0);
    ASSERT_EQ(adapter.midiOut.size(), 1u);
    EXPECT_EQ(adapter.midiOut[0].status, 0x92);
    EXPECT_EQ(adapter.midiOut[0].data1, 60);
    EXPECT_EQ(adapter.midiOut[0].data2, 127);
    EXPECT_EQ(adapter.midiOut[0].sampleOffset, 5);

    EXPECT_TRUE(plugin.ChangeEditorSize({300, 200}));
    adapter.acceptSize = false;
    EXPECT_FALSE(plugin.ChangeEditorSize({400, 200}));
    EXPECT_EQ(adapter.sizes.size(), 2u);
}

TEST_F(PluginObject, WithoutAWindowManagerThereIsNoEditor)
{
    FakeEffect plugin(journal);
    plugin.SetAdapter(&adapter);
    EXPECT_FALSE(plugin.CreateEditor());
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    EXPECT_FALSE(plugin.IsEditorPrepared());
    plugin.DestroyEditor();
}

struct RecordingEditor : MAudioPluginEditor {
    explicit RecordingEditor(int& refreshes) : refreshes(refreshes) {}
    void SetSize(const MEditorSize& newSize) override { size = newSize; }
    void Refresh() override { ++refreshes; }
    int& refreshes;
    MEditorSize size;
};

class PluginWithEditor : public FakeEffect {
public:
    using FakeEffect::FakeEffect;
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return editor = new RecordingEditor(refreshes); }
    void ActualiseGUIAfterStore() override { MAudioPlugin::ActualiseGUIAfterStore(); }
    RecordingEditor* editor = nullptr;
    int refreshes = 0;
};

TEST_F(PluginObject, EditorIsCreatedOnceAndFollowsAcceptedSizes)
{
    PluginWithEditor plugin(journal);
    plugin.SetAdapter(&adapter);
    plugin.fEditorSize = {100, 100};
    ASSERT_TRUE(plugin.CreateEditor());
    RecordingEditor* first = plugin.editor;
    ASSERT_TRUE(plugin.CreateEditor());
    EXPECT_EQ(plugin.editor, first);
    EXPECT_TRUE(plugin.IsEditorPrepared());
    EXPECT_EQ(first->size.width, 100);
    EXPECT_TRUE(plugin.ChangeEditorSize({320, 240}));
    EXPECT_EQ(first->size.width, 320);
    adapter.acceptSize = false;
    EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));
    EXPECT_EQ(first->size.width, 320);
    plugin.DestroyEditor();
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    EXPECT_TRUE(plugin.IsEditorPrepared());
}

TEST_F(PluginObject, StoreQueuesSettingsLoadedOnlyWhenReadingAfterAnEditor)
{
    PluginWithEditor plugin(journal);
    plugin.SetAdapter(&adapter);
    MXMLItem item;
    XMLStoreContext reading{0, &item};
    XMLStoreContext writing{1, &item};

    plugin.Store(reading);  // no editor prepared yet
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, 0);

    ASSERT_TRUE(plugin.CreateEditor());
    plugin.SetEditorShown(true);
    plugin.Store(writing);
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, 0);

    plugin.Store(reading);
    plugin.Store(reading);  // one call while one is pending
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, 1);

    plugin.SetEditorShown(false);
    plugin.Store(reading);
    RunDeferredEvents();
    EXPECT_EQ(plugin.refreshes, 1);  // not shown: nothing to refresh
}

TEST_F(PluginObject, ProgramChangesAreQueuedOnePerCallInOrder)
{
    FakeEffect plugin(journal);
    Prepare(plugin, adapter, 2, 2);
    plugin.ProcessMIDIEvent(0, MMIDIEvent{0xc0, 5, 0, 0, 0});
    plugin.ProcessProgramChange(0, 0, 9);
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
    plugin.ProcessPanic();
    plugin.ProcessPanic();
    EXPECT_EQ(plugin.GetHeldNoteCount(0, 60), 0);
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
    plugin.InitProcessing();
    plugin.InitProcessing();
    RunDeferredEvents();
    EXPECT_EQ(plugin.settingsReadyCalls, 1);
}

TEST_F(PluginObject, ParameterOperationsRouteThroughTheRegistryAndClampHostValues)
{
    FakeEffect plugin(journal);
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
    const Case cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-3.0, 0.0}, {1e300, 1.0}};
    for (const Case& c : cases) {
        plugin.SetParameter(1, 0, c.sent);
        EXPECT_EQ(plugin.GetParameter(1), c.stored) << c.sent;
    }
    plugin.SetParameter(1, 0, std::nan(""));
    EXPECT_EQ(plugin.GetParameter(1), 1.0);  // a NaN is not applied

    // An index no adapter serves gives the neutral answers.
    EXPECT_EQ(plugin.GetParameter(99), 0.0);
    EXPECT_EQ(plugin.GetParameterType(99), 1);
    EXPECT_EQ(plugin.GetParameterDefaultValue(99), 0.5);
    EXPECT_TRUE(plugin.GetParameterName(99).IsEmpty());
    EXPECT_EQ(plugin.GetParameterType(2), 2);

    registry.sets.clear();
    plugin.SetParameterIfChanged(2, 0, 0.0);  // unchanged
    plugin.SetParameterIfChanged(2, 0, 0.5);
    ASSERT_EQ(registry.sets.size(), 1u);
    EXPECT_EQ(registry.sets[0].value, 0.5);
}

// --- Processing set-up ---------------------------------------------------------

class CountingInit : public FakeEffect {
public:
    using FakeEffect::FakeEffect;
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
    plugin.SetChannels(2, 1);
    EXPECT_EQ(plugin.initCount, 1);
    plugin.SetChannels(2, 2);
    EXPECT_EQ(plugin.initCount, 1);
    EXPECT_EQ(plugin.fHostOutputChannelCount, 2);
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
        FakeEffect plugin(journal, 32, 1, c.hostChannels);
        plugin.fChannelModeRequested = c.mode;
        if (!c.surroundAllOn) {
            for (int32_t i = 2; i < 8; ++i)
                plugin.fSurroundEnabledRequested[i] = 0;
        }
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
        EXPECT_EQ(plugin.GetTailSize(), tail < 0 ? -1 : tail);
    }
}

TEST_F(PluginObject, ChannelModeNamesAndLimits)
{
    EXPECT_STREQ(GetChannelModeInfo(3).storedName, "Mono");
    EXPECT_STREQ(GetChannelModeInfo(3).menuName, "Mid");
    EXPECT_STREQ(GetChannelModeInfo(11).shortName, "7.1");
    EXPECT_EQ(GetChannelModeInfo(11).hostLimit, 8);
    EXPECT_STREQ(GetChannelModeInfo(-1).storedName, "Left + Right");
}

TEST_F(PluginObject, FactoryPresetsLoadFromAFileAndAMissingFileChangesNothing)
{
    FakeEffect plugin(journal);
    const std::string path = ::testing::TempDir() + "factory_presets_test.xml";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<presets><preset name=\"A\"/><other/><preset name=\"B\"/></presets>", file);
    std::fclose(file);
    plugin.LoadFactoryPresets(MString(path.c_str()));
    ASSERT_EQ(plugin.GetFactoryPresetCount(), 2);
    EXPECT_EQ(plugin.GetFactoryPreset(1)->GetAttribute(MString("name"), MString()), MString("B"));
    plugin.LoadFactoryPresets(MString((path + ".missing").c_str()));
    EXPECT_EQ(plugin.GetFactoryPresetCount(), 2);
    std::remove(path.c_str());
}

}  // namespace
