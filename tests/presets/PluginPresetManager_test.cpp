// The plug-in's own preset manager, made by the plug-in object's
// constructor: its hooks, its steps and program changes, its current preset
// carried by the plug-in's settings, and the shared suite.

#include "tests/presets/PresetInstanceSuite.h"
#include "tests/presets/PresetRandomizerSuite.h"

#include "core/MEvent.h"
#include "core/MException.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/instances/MPluginPresetManager.h"
#include "tests/presets/PresetFolderSupport.h"
#include "tests/plugin/TestEffect.h"

#include <memory>
#include <string>

namespace {

// The test effect whose parameter store can be made to throw part-way: the
// gain is taken (or written), then the store fails.
class PluginPresetThrowingEffect : public MTestEffect {
public:
    // Function-local statics, so the flag is shared by every instance, including the one made
    // inside PluginPresetThrowingInterface; TearDown sets both back to false.
    static bool& ThrowOnRead()
    {
        static bool on = false;
        return on;
    }
    static bool& ThrowOnWrite()
    {
        static bool on = false;
        return on;
    }
    // The base load runs fully before the throw, so the gain is already taken when the store
    // fails.
    bool LoadParameters(MXMLItem* element) override
    {
        const bool loaded = MTestEffect::LoadParameters(element);
        if (ThrowOnRead())
            MThrow(MString("The effect cannot read this."));
        return loaded;
    }
    bool SaveParameters(MXMLItem* element) override
    {
        const bool saved = MTestEffect::SaveParameters(element);
        if (ThrowOnWrite())
            MThrow(MString("The effect cannot write this."));
        return saved;
    }
};

// When no object is given, creates the throwing effect and passes it on as the address of its
// MPlugin base; with an object, the call is forwarded unchanged.
int64_t PluginPresetThrowingInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    if (!object)
        object = static_cast<MPlugin*>(new PluginPresetThrowingEffect());
    return TestEffectInterface(object, code, arguments);
}

std::unique_ptr<MVantrelAudioEffectPlugin> MakePluginWithPresets(MPluginInterfaceFunction interface = &TestEffectInterface)
{
    // InstallPluginPresetManager is called before the instance is created; the first test shows an
    // instance made this way has a manager, while one made after
    // MSetPluginPresetManagerMaker(nullptr) has none.
    InstallPluginPresetManager(nullptr);
    return CreatePluginInstance(interface, &TestProductDescription());
}

double PluginPresetGain(MVantrelAudioEffectPlugin& plugin)
{
    return plugin.GetParameter(plugin.GetParameterIndexFromID("Gain"));
}

void SetPluginPresetGain(MVantrelAudioEffectPlugin& plugin, double value)
{
    plugin.SetParameter(plugin.GetParameterIndexFromID("Gain"), 0, value);
}

struct PresetKindPlugin {
    static constexpr const char* kName = "Testrune";
    MPresetManagerBase& Manager() { return MPluginPresetManager::Of(*plugin)->GetManager(); }
    // Variant 1 sets the gain to 0.25 and any other to 0.75; Settings prints the gain with
    // std::to_string, e.g. 0.25 gives "0.250000".
    void Change(int variant) { SetPluginPresetGain(*plugin, variant == 1 ? 0.25 : 0.75); }
    std::string Settings() { return std::to_string(PluginPresetGain(*plugin)); }

    // Made at construction, so each kind object the suites build has its own plug-in and manager.
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = MakePluginWithPresets();
};

// Counts the manager's change events.
struct PluginPresetChanges : MEventTarget {
    void OnChanged(MOnNotifyParams*) { ++changes; }
    int changes = 0;
};

class PluginPresetManagerTest : public DataFoldersTest {
protected:
    void TearDown() override
    {
        // The throwing flags are static, so they are cleared here before the next test; the
        // plug-in goes before the base fixture's teardown.
        PluginPresetThrowingEffect::ThrowOnRead() = false;
        PluginPresetThrowingEffect::ThrowOnWrite() = false;
        plugin.reset();
        DataFoldersTest::TearDown();
    }
    MPresetManagerBase& Manager() { return MPluginPresetManager::Of(*plugin)->GetManager(); }
    // A preset of the gain, added under the name, in the folder when given.
    void AddGainPreset(const char* name, double gain, const char* folder = nullptr)
    {
        // The gain is set first because AddPreset stores the plug-in's current settings.
        SetPluginPresetGain(*plugin, gain);
        ASSERT_TRUE(Manager().AddPreset(name));
        if (!folder)
            return;
        // AddPreset puts the preset at the top level; only then is it moved into the folder.
        MovePresetIntoFolder(Manager(), name, folder);
    }

    gui_test::TestWindows windows;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
};

TEST_F(PluginPresetManagerTest, ThePluginMakesItsManagerAndSetsItUpUnderTheProductName)
{
    plugin = MakePluginWithPresets();
    MPluginPresetManager* manager = MPluginPresetManager::Of(*plugin);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(PresetSuiteText(manager->GetManager().GetName()), "Testrune");
    // The record the manager writes is the one the plug-in stores.
    EXPECT_EQ(&manager->GetManager().GetCurrentPreset(), &plugin->fCurrentPreset);

    // With the maker cleared, an instance made afterwards has no preset manager.
    MSetPluginPresetManagerMaker(nullptr);
    auto without = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    EXPECT_EQ(without->GetPresetManager(), nullptr);

    // A manager nobody set up has no file: it neither steps nor makes one.
    MPluginPresetManager unnamed(*without, nullptr);
    EXPECT_FALSE(unnamed.IsSetUp());
    unnamed.LoadNeighbourPreset(1);
    EXPECT_FALSE(unnamed.LoadProgram("PROGRAMS", 0));
    MXMLItem settings;
    EXPECT_EQ(unnamed.MixRandomSettings(settings), 0);
    EXPECT_TRUE(unnamed.GetManager().GetPresets().GetSubItemCount() == 0);
}

TEST_F(PluginPresetManagerTest, AFailedStoreIsNotSavedAndAFailedApplyIsNeitherRecordedNorAnnounced)
{
    plugin = MakePluginWithPresets(&PluginPresetThrowingInterface);
    AddGainPreset("Kept", 0.6);

    PluginPresetThrowingEffect::ThrowOnWrite() = true;
    SetPluginPresetGain(*plugin, 0.3);
    EXPECT_FALSE(Manager().AddPreset("Broken"));
    PluginPresetThrowingEffect::ThrowOnWrite() = false;
    // Rereads the file, so the check covers what was written, not only the presets in memory.
    Manager().LoadPresets(false, nullptr);
    EXPECT_EQ(Manager().GetPresets().FindSubItemByAttribute("preset", "name", "Broken"), nullptr);

    PluginPresetChanges changes;
    Manager().GetChangeEvent().AddHandler(&changes, &PluginPresetChanges::OnChanged);
    // With loading throwing, the step fails: no current preset id, no change event, and the
    // loading counter is back at 0.
    PluginPresetThrowingEffect::ThrowOnRead() = true;
    EXPECT_FALSE(Manager().LoadNeighbourPreset(nullptr, 1));
    EXPECT_TRUE(plugin->fCurrentPreset.id.IsEmpty());
    EXPECT_EQ(changes.changes, 0);
    EXPECT_EQ(plugin->fLoadingPreset, 0);

    PluginPresetThrowingEffect::ThrowOnRead() = false;
    // Once reading works the same step applies "Kept", fires exactly one change and restores its
    // gain of 0.6.
    EXPECT_TRUE(Manager().LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(PresetSuiteText(plugin->fCurrentPreset.name), "Kept");
    EXPECT_EQ(changes.changes, 1);
    EXPECT_NEAR(PluginPresetGain(*plugin), 0.6, 1e-6);
}

TEST_F(PluginPresetManagerTest, TheHooksAnswerFalseWhenTheStoreFails)
{
    plugin = MakePluginWithPresets(&PluginPresetThrowingInterface);
    MXMLItem element;
    element.name = "preset";
    // SavePreset and LoadPreset answer true when the store succeeds and false when it throws; a
    // null element also gives false, and the loading counter ends at 0.
    EXPECT_TRUE(plugin->SavePreset(&element, 0, nullptr, true));
    EXPECT_TRUE(plugin->LoadPreset(&element));
    PluginPresetThrowingEffect::ThrowOnWrite() = true;
    EXPECT_FALSE(plugin->SavePreset(&element, 0, nullptr, true));
    PluginPresetThrowingEffect::ThrowOnRead() = true;
    EXPECT_FALSE(plugin->LoadPreset(&element));
    EXPECT_FALSE(plugin->LoadPreset(nullptr));
    EXPECT_EQ(plugin->fLoadingPreset, 0);
}

TEST_F(PluginPresetManagerTest, ProgramChangesPickFromTheProgramFolderUpToItsLast)
{
    plugin = MakePluginWithPresets();
    plugin->fProgramChangeEnabled = 1;
    AddGainPreset("Outside", 0.9);
    AddGainPreset("P0", 0.1, "PROGRAMS");
    AddGainPreset("P1", 0.2, "PROGRAMS");
    AddGainPreset("P2", 0.3, "PROGRAMS");
    struct Case {
        int32_t program;
        double gain;
        const char* id;
    };
    // Programs index the PROGRAMS folder in order: 1 gives P1, 5 is past the last and gives P2, 0
    // gives P0 and -3 gives P0; ids are folder~name.
    const Case cases[] = {{1, 0.2, "PROGRAMS~P1"}, {5, 0.3, "PROGRAMS~P2"}, {0, 0.1, "PROGRAMS~P0"},
                          {-3, 0.1, "PROGRAMS~P0"}};
    for (const Case& c : cases) {
        // The gain is reset each round, so a program change that applied nothing would leave 0.5.
        SetPluginPresetGain(*plugin, 0.5);
        plugin->OnProgramChange(c.program);
        EXPECT_NEAR(PluginPresetGain(*plugin), c.gain, 1e-6) << c.program;
        EXPECT_EQ(PresetSuiteText(plugin->fCurrentPreset.id), c.id) << c.program;
    }
}

TEST_F(PluginPresetManagerTest, AMissingProgramFolderIsMadeAndAppliesNothing)
{
    plugin = MakePluginWithPresets();
    plugin->fProgramChangeEnabled = 1;
    plugin->fProgramFolder = "Bank";
    AddGainPreset("Loose", 0.9);
    SetPluginPresetGain(*plugin, 0.4);
    plugin->OnProgramChange(2);
    EXPECT_NEAR(PluginPresetGain(*plugin), 0.4, 1e-6);
    // Reread from the file: the folder "Bank" now exists, yet nothing was applied and no preset is
    // current.
    Manager().LoadPresets(false, nullptr);
    EXPECT_NE(Manager().GetPresets().FindSubItemByAttribute("Directory", "Name", "Bank"), nullptr);
    EXPECT_TRUE(plugin->fCurrentPreset.id.IsEmpty());
}

TEST_F(PluginPresetManagerTest, AStepPostedByTheAudioThreadRunsAtTheNextQueueTickWithoutAnEditor)
{
    plugin = MakePluginWithPresets();
    AddGainPreset("One", 0.1);
    AddGainPreset("Two", 0.2);
    SetPluginPresetGain(*plugin, 0.5);
    // Posts a forward step of 1 as the audio thread would; nothing happens until the global queue
    // is processed, then the step from no preset lands on "One".
    plugin->fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, plugin.get(), 1));
    EXPECT_NEAR(PluginPresetGain(*plugin), 0.5, 1e-6) << "nothing before the queue runs";
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_NEAR(PluginPresetGain(*plugin), 0.1, 1e-6);
    plugin->fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, plugin.get(), 1));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(PresetSuiteText(plugin->fCurrentPreset.name), "Two");

    // With presets disabled, a posted step back leaves "Two" current.
    plugin->fPresetsEnabled = 0;
    plugin->fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, plugin.get(), -1));
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(PresetSuiteText(plugin->fCurrentPreset.name), "Two") << "presets off: steps do nothing";
}

// Read back without a stored name, the name is the id's last part, a '~'
// inside it included.
TEST_F(PluginPresetManagerTest, TheCurrentPresetTravelsWithTheSettings)
{
    struct Case {
        const char* name;
        const char* id;
    };
    // The second name holds a '~'; in the id it is written twice, "Lead~~One", while the folder
    // separator stays single.
    const Case cases[] = {
        {"Folder preset", "Bass~Folder preset"},
        {"Lead~One", "Bass~Lead~~One"},
    };
    for (const Case& c : cases) {
        plugin = MakePluginWithPresets();
        // Each case gets a fresh plug-in on the same presets file; deleting the file leaves this
        // case's preset as the only one, so the step from no preset reaches it.
        std::remove(PresetSuiteText(Manager().GetPresetsFilePath()).c_str());
        AddGainPreset(c.name, 0.3, "Bass");
        ASSERT_TRUE(Manager().LoadNeighbourPreset(nullptr, 1)) << c.name;
        EXPECT_EQ(PresetSuiteText(plugin->fCurrentPreset.id), c.id);
        MXMLItem state;
        state.name = "settings";
        // The first field of the context is 1 for writing and 0 for reading below; only the id is
        // stored, no name.
        XMLStoreContext writing{1, &state};
        ASSERT_TRUE(plugin->StoreSettings(writing));
        EXPECT_EQ(PresetSuiteText(state.GetAttribute("CurrentPresetID", MString())), c.id);
        EXPECT_FALSE(state.FindAttribute("CurrentPresetName"));

        auto other = MakePluginWithPresets();
        XMLStoreContext reading{0, &state};
        // A second plug-in reads the state; both its manager's record and its own record get the
        // name back from the id.
        ASSERT_TRUE(other->StoreSettings(reading));
        EXPECT_EQ(PresetSuiteText(MPluginPresetManager::Of(*other)->GetManager().GetCurrentPreset().name), c.name);
        EXPECT_EQ(PresetSuiteText(other->fCurrentPreset.name), c.name);
    }
}

TEST_F(PluginPresetManagerTest, SmartRandomSettingsMixTheRandomizerPresetsIntoThePlugin)
{
    plugin = MakePluginWithPresets();
    // Both randomizer presets hold the same gain, 0.2, so any mix of them gives 0.2; "Outside" at
    // 0.9 lies outside the Randomizer folder.
    AddGainPreset("R0", 0.2, "Randomizer");
    AddGainPreset("R1", 0.2, "Randomizer");
    AddGainPreset("Outside", 0.9);
    SetPluginPresetGain(*plugin, 0.6);
    plugin->fCurrentPreset = {"Outside", "Outside"};
    plugin->GenerateRandomSettingsSmart(false);
    EXPECT_NEAR(PluginPresetGain(*plugin), 0.2, 1e-6);
    // A random mix leaves no preset current and the loading counter at 0.
    EXPECT_TRUE(plugin->fCurrentPreset.id.IsEmpty());
    EXPECT_EQ(plugin->fLoadingPreset, 0);
}

}  // namespace

// The plug-in kind runs both shared suites; its name "Testrune" has its row in
// kPresetInstanceNames.
INSTANTIATE_TYPED_TEST_SUITE_P(PluginSettings, PresetInstanceSuite, ::testing::Types<PresetKindPlugin>);
INSTANTIATE_TYPED_TEST_SUITE_P(PluginSettings, PresetRandomizerSuite, ::testing::Types<PresetKindPlugin>);
