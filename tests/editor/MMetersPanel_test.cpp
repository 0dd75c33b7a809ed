// The meters panel in the main editor: the test plug-in (which has a meter
// set) shows the views its settings ask for, attached and fed; Kestrune,
// which has none, shows no meters.
#include "editor/MMetersPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/MEditorWindow.h"
#include "io/MModule.h"
#include "meters/MPluginMeterSet.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

class MetersPanelTest : public ::testing::Test {
protected:
    // The test plug-in with the configuration and the meter settings
    // adjusted, its editor open.
    void OpenTestrune(const testrune::Configuration& configuration, void (*adjust)(MMeterSettings&) = nullptr)
    {
        ASSERT_TRUE(session.Open(configuration, [&](MVantrelAudioEffectPlugin& plugin) {
            if (adjust)
                adjust(plugin.fMeterSettings);
        }));
        window = session.window;
        set = dynamic_cast<::MMeters::MPluginMeterSet*>(session.plugin->GetMeters());
        ASSERT_NE(set, nullptr);
    }

    gui_test::TestWindows gui;
    testrune::EditorSession session;
    MEditorWindow* window = nullptr;
    ::MMeters::MPluginMeterSet* set = nullptr;
};

TEST_F(MetersPanelTest, TheMakersDefaultsShowInputSideChainOutputAndWidth)
{
    OpenTestrune({});
    MControl* meters = testrune::FindControl(window->GetRoot(), "Meters");
    ASSERT_NE(meters, nullptr);
    EXPECT_TRUE(set->fMeters.IsGUICreated());
    EXPECT_EQ(set->fMeters.GetMetersPanel() != nullptr, true);
    struct Case {
        const char* what;
        ::MMeters::MView& view;
        bool attached;
    };
    const Case cases[] = {
        {"input", set->fInput, true},
        {"input waveform", set->fInputWaveform, true},
        {"side chain", set->fSideChain, true},
        {"side-chain waveform", set->fSideChainWaveform, true},
        {"output", set->fOutput, true},
        {"output waveform", set->fOutputWaveform, true},
        {"stereo width", set->fStereo, true},
        {"true peak", set->fTruePeak, false},
        {"loudness", set->fLoudness, false},
        {"gain", set->fGain, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.view.IsAttached(), c.attached) << c.what;
    EXPECT_TRUE(set->fSideChainOn.Get());
    EXPECT_FALSE(set->fGainOn.Get());
    EXPECT_EQ(set->fMeters.GetMeteredChannelCount(), 2);
}

TEST_F(MetersPanelTest, WithoutASideChainThereIsNoSideView)
{
    testrune::Configuration configuration;
    configuration.sideChain = false;
    // Modulators would bring a side chain of their own.
    configuration.modulators = 0;
    OpenTestrune(configuration, [](MMeterSettings& s) {
        s.showGainMeter = true;
        s.showStereoWidthMeter = false;
    });
    EXPECT_FALSE(set->fSideChain.IsAttached());
    EXPECT_FALSE(set->fStereo.IsAttached());
    EXPECT_TRUE(set->fGain.IsAttached());
    ASSERT_NE(set->fGain.fSource, nullptr);
    // -48 .. 48 dB with its bars from 0 dB, half way up.
    EXPECT_DOUBLE_EQ(set->fGain.fSource->low, -48.0);
    EXPECT_DOUBLE_EQ(set->fGain.fSource->high, 48.0);
    EXPECT_FLOAT_EQ(set->fGain.fSource->fInitialValue, 0.5f);
}

// Each placement of the editor keeps the meters panel's displayed height in
// the meter set: it follows the window's height and is 0 while a parent of
// the panel is hidden.
TEST_F(MetersPanelTest, ThePlacementKeepsTheShownHeightOfThePanel)
{
    OpenTestrune({});
    // Shown in a host's view, as the format adapters show it.
    session.plugin->PrepareEditorWindow();
    window->AttachToHostView(reinterpret_cast<void*>(uintptr_t(0x1234)));
    window->SnapshotWindow();
    session.plugin->SetEditorShown(true);
    window->Show();
    MControl* panel = set->fMeters.GetPanelParent();
    ASSERT_NE(panel, nullptr);
    // The right-hand panel the meters sit in.
    MControl* side = panel->GetParent() ? panel->GetParent()->GetParent() : nullptr;
    ASSERT_NE(side, nullptr);
    ASSERT_EQ(ToUTF8(side->GetId()), "RightPanel");
    const int32_t opened = set->fMeters.GetPanelHeight();
    EXPECT_GT(opened, 0);
    EXPECT_EQ(opened, panel->GetCurrentSize().y);

    const MEditorSize size = window->GetDisplayedSize();
    window->SetSize({size.width, size.height + 120});
    window->Relayout();
    EXPECT_GT(set->fMeters.GetPanelHeight(), opened);
    EXPECT_EQ(set->fMeters.GetPanelHeight(), panel->GetCurrentSize().y);

    side->SetVisible(false);
    window->Relayout();
    EXPECT_EQ(set->fMeters.GetPanelHeight(), 0);
    side->SetVisible(true);
    window->Relayout();
    EXPECT_EQ(set->fMeters.GetPanelHeight(), panel->GetCurrentSize().y);
    EXPECT_GT(set->fMeters.GetPanelHeight(), 0);
}

// The loudness meter's help is its entry, then, since its source offers
// modes, the entry on the modes.
TEST_F(MetersPanelTest, LoudnessHelpEndsWithTheEntryOnItsModes)
{
    for (const bool loudness : {true, false}) {
        testrune::TestruneSetUp setUp;
        ASSERT_TRUE(session.Open({}, [&](MVantrelAudioEffectPlugin& plugin) {
            plugin.fMeterSettings.showLoudnessMeter = loudness;
            const std::filesystem::path folder = ToUTF8(MModule::GetDocumentationFolder(MGetModule()));
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "FM_Loudness.txt") << "Loudness entry.";
            std::ofstream(folder / "FM_Loudness_Modes.txt") << "Modes entry.";
        }));
        MControl* meters = testrune::FindControl(session.window->GetRoot(), "Meters");
        ASSERT_NE(meters, nullptr);
        const std::string help = ToUTF8(meters->GetHelp());
        EXPECT_EQ(help.find("Loudness entry.<p><p>Modes entry.") != std::string::npos, loudness) << help;
        EXPECT_EQ(help.find("Modes entry.") != std::string::npos, loudness) << help;
        session.Close();
    }
}

TEST(MetersPanelKestrune, KestruneShowsNoMeters)
{
    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    ASSERT_EQ(plugin->GetMeters(), nullptr);
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(testrune::FindControl(window->GetRoot(), "Meters"), nullptr);
    EXPECT_EQ(CreateMetersArea(*plugin, &window->GetRoot(), nullptr), nullptr);
    plugin->DestroyEditor();
}

}  // namespace

namespace {

// A plug-in that adds to the meters panel: its hooks record what they see,
// the first one asks for a crest meter, the help hook adds its own text.
class MetersHookPlugin : public MVantrelAudioEffectPlugin {
public:
    void BeforeCreateMeters() override
    {
        auto* set = static_cast<::MMeters::MPluginMeterSet*>(GetMeters());
        calls.push_back(std::string("before") + (set->fMeters.GetMetersPanel() ? " panel" : "") +
                        (set->fOutput.IsAttached() ? " views" : ""));
        fMeterSettings.showCrestMeter = true;
    }
    MString GetMetersHelpText() override
    {
        calls.push_back("help");
        return MString("<p>Our own meter.");
    }
    void AfterCreateMeters() override
    {
        auto* window = dynamic_cast<MEditorWindow*>(GetEditor());
        MControl* meters = window ? testrune::FindControl(window->GetRoot(), "Meters") : nullptr;
        calls.push_back(std::string("after") + (meters && !meters->GetHelp().IsEmpty() ? " help" : ""));
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST(MetersPanelHooks, TheHooksRunAroundTheViewsAndTheirTextFollowsTheOverview)
{
    gui_test::TestWindows gui;
    MInstallMainEditor();
    auto plugin = std::make_unique<MetersHookPlugin>();
    plugin->SetMeters(std::make_unique<::MMeters::MPluginMeterSet>());
    const MEditorSize size{100, 100};
    const MString name(kKestruneDescription.name);
    plugin->Initialize(name, name, name, kKestruneDescription.maker, &KestruneAudioEffectPluginInterface, &size);
    ASSERT_TRUE(plugin->HasEffect());
    plugin->fUseSidePanels = true;
    plugin->fShowMetersPanel = true;
    plugin->fMeterSettings.showStereoWidthMeter = true;
    plugin->fMeterSettings.stereoWidthMeterMode = true;
    plugin->SetChannels(2, 2);
    plugin->SetSampleRate(44100.0);
    plugin->InitProcessing();
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(plugin->calls, (std::vector<std::string>{"before panel", "help", "after help"}));
    auto* set = static_cast<::MMeters::MPluginMeterSet*>(plugin->GetMeters());
    EXPECT_TRUE(set->fCrest.IsAttached()) << "the settings the first hook changed are planned";
    MControl* meters = testrune::FindControl(window->GetRoot(), "Meters");
    ASSERT_NE(meters, nullptr);
    // "FM_Info" (empty without the documentation file), then the plug-in's
    // text, then the groups.
    const std::string help = ToUTF8(meters->GetHelp());
    const size_t own = help.find("<p>Our own meter.");
    ASSERT_NE(own, std::string::npos) << help;
    EXPECT_EQ(help.find("<p><p>"), own + std::string("<p>Our own meter.").size()) << help;

    // The width bar shows a place on its scale; the waveforms' histories
    // are half transparent, the other graphs keep their own opacity.
    ASSERT_NE(set->fStereo.fMeter, nullptr);
    EXPECT_EQ(set->fStereo.fMeter->fBarMode, ::MMeters::MMeterClassic::kBarPosition);
    ASSERT_NE(set->fOutput.fMeter, nullptr);
    EXPECT_EQ(set->fOutput.fMeter->fBarMode, ::MMeters::MMeterClassic::kBarFilled);
    for (::MMeters::MViewWaveform* waveform : {&set->fInputWaveform, &set->fOutputWaveform}) {
        ASSERT_NE(waveform->fGraph, nullptr);
        EXPECT_FLOAT_EQ(waveform->fGraph->fAlpha, 0.5f);
    }
    ASSERT_NE(set->fOutput.fGraph, nullptr);
    EXPECT_FLOAT_EQ(set->fOutput.fGraph->fAlpha, 0.8f);
    plugin->DestroyEditor();
}
