// The plug-in's own presets on the test plug-in behind its VST3 entry, with
// a host that records every edit: what applying a preset re-initialises,
// reports and leaves alone, the assignments "DoNotLoadFromPresets" keeps,
// steps posted by the audio thread, program changes and the exchange
// setting.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "core/MEvent.h"
#include "gui/MCaptionButton.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "presets/instances/MPluginPresetManager.h"
#include "tests/presets/PresetFolderSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"
#include "tests/testplugin/TestruneEffect.h"

namespace {

using namespace Vst3;

// Each test gets an activated instance from the linked factory, an emptied presets file and a
// handler that records the controller's edits; the helpers below reach the plug-in object, its
// preset manager and the effect's input parameter.
class PluginPresetsThroughVST3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(instance.IsMade());
        ASSERT_EQ(instance.Activate(), kResultOk);
        plugin = instance.GetPlugin();
        ASSERT_NE(plugin, nullptr);
        // Manager() dereferences this pointer without a check, so a missing manager stops the test
        // here.
        ASSERT_NE(MPluginPresetManager::Of(*plugin), nullptr);
        // Each test starts from an empty presets file.
        std::remove(ToUTF8(Manager().GetPresetsFilePath()).c_str());
        // Reloads after the removal so the manager's list follows the now absent file.
        Manager().LoadPresets(false, nullptr);
        // The handler is attached last, so its record holds only what the test itself causes.
        instance.controller->setComponentHandler(&handler);
    }
    void TearDown() override
    {
        if (plugin)
            std::remove(ToUTF8(Manager().GetPresetsFilePath()).c_str());
        // The instance is released before the factory that made it. The factory from
        // TestruneLinkedFactory holds one more reference, which is given back here.
        instance.Release();
        if (factory)
            factory->release();
    }
    MPresetManagerBase& Manager() { return MPluginPresetManager::Of(*plugin)->GetManager(); }
    // The cast's result is dereferenced unchecked, so the effect object must be an
    // MTestruneEffect.
    MTestruneEffect& Effect() { return *dynamic_cast<MTestruneEffect*>(plugin->GetEffectObject()); }
    // kInput indexes the effect's own table, not the plug-in's parameter list, so the plug-in
    // index is looked up through the parameter's id.
    int32_t Input() { return plugin->GetParameterIndexFromID(Effect().fParameters[MTestruneEffect::kInput].id); }
    void SetInput(double value) { plugin->SetParameter(Input(), 0, value); }
    double GetInput() { return plugin->GetParameter(Input()); }
    // Adds a preset of the input value; in the top-level folder when named.
    void AddInputPreset(const char* name, double value, const char* folder = nullptr)
    {
        // A preset captures the current state, so the value is set before it is added.
        SetInput(value);
        ASSERT_TRUE(Manager().AddPreset(name));
        if (!folder)
            return;
        // The preset is always added at the top level first and only then moved.
        MovePresetIntoFolder(Manager(), name, folder);
    }
    MXMLItem* Preset(const char* name)
    {
        // Reloads so the lookup sees what AddPreset just wrote. The result is null for an unknown
        // name, and callers dereference it.
        Manager().LoadPresets(false, nullptr);
        return Manager().GetPresets().FindSubItemByAttribute("preset", "name", name);
    }

    // Members are made in declaration order, so setUp's environment and file are in place before
    // the factory and the instance that read them are made.
    testrune::TestruneSetUp setUp;
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    Vst3Test::HostApplication host;
    testrune::Instance instance{factory, host};
    Vst3Test::ComponentHandler handler;
    MVantrelAudioEffectPlugin* plugin = nullptr;
};

// The live value is 0.75 and the preset holds 0.25. The settings set here belong to the state, not
// the preset, and must survive the apply.
TEST_F(PluginPresetsThroughVST3, ApplyingReinitialisesReportsEachParameterOnceAndKeepsTheStateOnlySettings)
{
    AddInputPreset("Stored", 0.25);
    SetInput(0.75);
    plugin->fBypass = 1;
    plugin->fChannelModeRequested = 3;
    plugin->fSurroundEnabledRequested[2] = 0;
    plugin->fEditorSizeStored = MEditorSize{640, 480};
    plugin->fPreviousNextPresetEnabled = 1;
    plugin->fPreviousNextPresetController = 64;
    // The init count is taken before the apply, so the check is relative to earlier preparations.
    const int32_t initsBefore = Effect().fInitCount;
    // Cleared so only the apply's calls are counted.
    handler.calls.clear();

    ASSERT_TRUE(Manager().ApplyPreset(*Preset("Stored"), nullptr));
    EXPECT_NEAR(GetInput(), 0.25, 1e-6);
    EXPECT_GT(Effect().fInitCount, initsBefore) << "processing is prepared again";
    // Counts each distinct "perform" call text. With N parameters, the checks pass only when there
    // are exactly N distinct texts, each seen once, so no parameter is skipped or reported twice.
    std::map<std::string, int> performed;
    for (const std::string& call : handler.calls)
        if (call.rfind("perform ", 0) == 0)
            ++performed[call];
    EXPECT_EQ(int32_t(performed.size()), plugin->GetParameterCount());
    for (const auto& [call, count] : performed)
        EXPECT_EQ(count, 1) << call;

    EXPECT_EQ(plugin->fBypass, 1);
    EXPECT_EQ(plugin->fChannelModeRequested, 3);
    EXPECT_EQ(plugin->fSurroundEnabledRequested[2], 0);
    EXPECT_EQ(plugin->fEditorSizeStored.width, 640);
    EXPECT_EQ(plugin->fEditorSizeStored.height, 480);
    EXPECT_EQ(plugin->fPreviousNextPresetEnabled, 1);
    EXPECT_EQ(plugin->fPreviousNextPresetController, 64);
    // The preset-loading flag must be back to 0 once ApplyPreset returns.
    EXPECT_EQ(plugin->fLoadingPreset, 0);
}

// Each case starts the field at the opposite of the expected value. For example, for {"0", 0} the
// field is set to 1 and the load must clear it. With no attribute, the load must turn the field
// on.
TEST_F(PluginPresetsThroughVST3, SampleAccurateEventsFollowThePresetAndAreOnWhenItSaysNothing)
{
    struct Case {
        const char* stored; // null: no attribute
        uint8_t expected;
    };
    const Case cases[] = {{nullptr, 1}, {"0", 0}, {"1", 1}};
    for (const Case& c : cases) {
        MXMLItem settings;
        settings.name = "settings";
        XMLStoreContext writing{1, &settings};
        ASSERT_TRUE(plugin->StoreSettings(writing));
        // Removed first so the value StoreSettings wrote cannot leak into the case with no
        // attribute.
        settings.RemoveAttribute("SampleAccurateEvents");
        if (c.stored)
            settings.SetAttribute("SampleAccurateEvents", c.stored);
        plugin->fSampleAccurateEvents = c.expected ? 0 : 1;
        ASSERT_TRUE(plugin->LoadPreset(&settings));
        EXPECT_EQ(plugin->fSampleAccurateEvents, c.expected) << (c.stored ? c.stored : "none");
    }
    // The other direction: a preset saved with the field off carries the attribute as "0".
    plugin->fSampleAccurateEvents = 0;
    MXMLItem off;
    off.name = "preset";
    ASSERT_TRUE(plugin->SavePreset(&off, 0, nullptr, true));
    EXPECT_EQ(ToUTF8(off.GetAttribute("SampleAccurateEvents", MString())), "0");
}

// controllersEnabled serves as a marker. It is true when the preset and the state are saved, then
// forced false before each load to see which load restores it.
TEST_F(PluginPresetsThroughVST3, DoNotLoadFromPresetsKeepsTheAssignmentsThatAStateChunkStillRestores)
{
    auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin->GetModulationEngine());
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->controllers, nullptr);
    MMIDIControllers& controllers = *engine->controllers;
    // Without an assignment there would be nothing for the setting to keep.
    ASSERT_GT(controllers.assignments.GetCount(), 0);
    controllers.controllersEnabled = true;
    controllers.doNotLoadFromPresets = true;
    AddInputPreset("Without controllers", 0.3);
    // The state is captured while the marker is still true.
    const std::string state = instance.SaveState();

    controllers.controllersEnabled = false;
    ASSERT_TRUE(Manager().ApplyPreset(*Preset("Without controllers"), nullptr));
    EXPECT_FALSE(controllers.controllersEnabled) << "a preset leaves the assignments";
    EXPECT_NEAR(GetInput(), 0.3, 1e-6);

    controllers.controllersEnabled = false;
    ASSERT_EQ(instance.LoadState(state), kResultOk);
    EXPECT_TRUE(controllers.controllersEnabled) << "a state chunk restores them";
}

// A step posted from another thread must not apply at once, only when the event queue is processed
// on this thread.
TEST_F(PluginPresetsThroughVST3, AStepPostedOnTheAudioThreadRunsAtTheNextQueueTick)
{
    AddInputPreset("First", 0.1);
    AddInputPreset("Second", 0.2);
    SetInput(0.9);
    std::thread audio([&] {
        plugin->fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, plugin, 1));
    });
    // join makes sure the post has happened before the check that nothing has changed yet.
    audio.join();
    EXPECT_NEAR(GetInput(), 0.9, 1e-6);
    MGetGlobalEventProcessor()->ProcessEvents();
    // With no current preset, the step of 1 lands on "First" and not on "Second".
    EXPECT_NEAR(GetInput(), 0.1, 1e-6);
    EXPECT_EQ(ToUTF8(plugin->fCurrentPreset.name), "First");
}

// Program 5 is past the end of PROGRAMS (A, B, C holding 0.1, 0.2 and 0.3), and C is the one
// applied. Its id joins the folder and the name with "~".
TEST_F(PluginPresetsThroughVST3, ProgramFiveIntoAFolderOfThreeAppliesTheLast)
{
    plugin->fProgramChangeEnabled = 1;
    AddInputPreset("A", 0.1, "PROGRAMS");
    AddInputPreset("B", 0.2, "PROGRAMS");
    AddInputPreset("C", 0.3, "PROGRAMS");
    SetInput(0.9);
    plugin->OnProgramChange(5);
    EXPECT_NEAR(GetInput(), 0.3, 1e-6);
    EXPECT_EQ(ToUTF8(plugin->fCurrentPreset.id), "PROGRAMS~C");
}

// TestWindows is declared before the session and so outlives it. setUp is in place before the
// session makes its instance.
TEST(PluginPresetsWithEditor, AStepRunsWithTheEditorOpenAndTheBarShowsThePreset)
{
    gui_test::TestWindows windows;
    testrune::TestruneSetUp setUp;
    std::remove(ToUTF8(MAudioEffectPluginToAudioPluginAdapter::GetConfigurationPath()).c_str());
    testrune::EditorSession session;
    ASSERT_TRUE(session.Open(testrune::Configuration()));
    MVantrelAudioEffectPlugin& plugin = *session.plugin;
    MPresetManagerBase& manager = MPluginPresetManager::Of(plugin)->GetManager();
    // Removed after the session opened, so "Shown" is the only preset and a step of 1 must land on
    // it.
    std::remove(ToUTF8(manager.GetPresetsFilePath()).c_str());
    ASSERT_TRUE(manager.AddPreset("Shown"));
    MCaptionButton* button = manager.GetPresetsButton();
    ASSERT_NE(button, nullptr) << "the editor's top bar is the manager's";

    std::thread audio([&] {
        plugin.fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, &plugin, 1));
    });
    audio.join();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(ToUTF8(plugin.fCurrentPreset.name), "Shown");
    EXPECT_EQ(ToUTF8(button->GetContent().GetText()), "Shown");
    // A state store names its own current preset: the bar shows it once the
    // editor is refreshed after the store.
    plugin.fCurrentPreset = {"From the state", "From the state"};
    plugin.ActualiseGUIAfterStore();
    EXPECT_EQ(ToUTF8(button->GetContent().GetText()), "From the state");

    // "OnlinePresetExchange" was missing: the editor wrote it as 0, and the
    // manager has no exchange address.
    MXMLItem configuration;
    MAudioEffectPluginToAudioPluginAdapter::LoadConfiguration(configuration);
    EXPECT_EQ(ToUTF8(configuration.GetAttribute("OnlinePresetExchange", MString())), "0");
    EXPECT_TRUE(manager.GetExchangeAddress().IsEmpty());

    // The editor closes: a later step runs without it.
    ASSERT_TRUE(manager.AddPreset("After"));
    // With "Shown" current again, the step of 1 must reach "After", the next preset, now that no
    // editor is open.
    plugin.fCurrentPreset = {"Shown", "Shown"};
    plugin.DestroyEditor();
    // Posted on the test thread, because this part checks only that the step runs without the
    // editor.
    plugin.fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, &plugin, 1));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(ToUTF8(plugin.fCurrentPreset.name), "After");
    // The session's destructor closes the editor and the instance. The presets file is removed
    // here.
    std::remove(ToUTF8(manager.GetPresetsFilePath()).c_str());
}

}  // namespace
