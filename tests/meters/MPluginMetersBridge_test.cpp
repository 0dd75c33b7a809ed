// The plug-in object with a meter set: fed on its block road, stored in its
// "settings", closed with its editor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "meters/MPluginMeterSet.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/TestEffect.h"

using namespace MMeters;

namespace {

// A headless editor window: size and refresh requests do nothing, so CreateEditor can run without
// a real window and still reach CreateEditorContents.
struct MeteredEditorWindow : MAudioPluginEditor {
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
};

// The editor's contents are the meters panel, without controls.
class MeteredPlugin : public MVantrelAudioEffectPlugin {
public:
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return new MeteredEditorWindow(); }
    // Builds the meter panel with no parent window and no controls. Does nothing until Open has
    // set meterSet.
    void CreateEditorContents() override
    {
        if (meterSet)
            meterSet->BuildPanel(nullptr, 0);
    }
    // Not owned: Open hands the set itself to the plug-in through SetMeters and keeps only this
    // pointer.
    MPluginMeterSet* meterSet = nullptr;
};

class PluginMetersBridge : public DataFoldersTest {
protected:
    // The raw pointer is taken before std::move, which leaves the unique_ptr empty. Channels and
    // sample rate are set before InitProcessing, so the meters are prepared for two channels at
    // 48000 Hz.
    void Open()
    {
        const MEditorSize size{100, 100};
        plugin.Initialize("Kestrune", "Kestrune", "Kestrune", "Vantrel", &TestEffectInterface, &size);
        plugin.SetAdapter(&adapter);
        auto set = std::make_unique<MPluginMeterSet>();
        plugin.meterSet = set.get();
        plugin.SetMeters(std::move(set));
        plugin.SetChannels(2, 2);
        plugin.SetSampleRate(48000.0);
        plugin.InitProcessing();
    }
    // 480 samples is 10 ms at 48000 Hz. Both input slots share one buffer, so each channel carries
    // the level. The slots past the first two stay null.
    void ProcessBlock(float level)
    {
        std::vector<float> in(480, level);
        std::vector<float> out(480, 0.0f);
        float* inputs[MAudioPlugin::kChannelSlots] = {in.data(), in.data()};
        float* outputs[MAudioPlugin::kChannelSlots] = {out.data(), out.data()};
        plugin.Process(inputs, outputs, 480, true);
    }
    // Stores the whole plug-in into a "settings" element (direction 1 writes) and returns the
    // "Meters" child as UTF-8 text, or "(none)" when there is no such child.
    std::string SavedMeters()
    {
        MXMLItem settings;
        settings.name = "settings";
        XMLStoreContext context{1, &settings};
        plugin.Store(context);
        MXMLItem* meters = settings.FindFirstSubItem("Meters");
        if (!meters)
            return "(none)";
        MMemoryStream stream;
        meters->Write(stream, true, "utf-8");
        std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
        stream.Seek(0, MStream::kFromStart);
        stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
        return bytes;
    }

    plugin_test::FakeAdapter adapter;
    MeteredPlugin plugin;
};

TEST_F(PluginMetersBridge, BlocksReachTheViewsWhileTheEditorIsOpen)
{
    Open();
    MPluginMeterSet& set = *plugin.meterSet;
    ProcessBlock(0.5f);
    // With no editor the views stay detached, so the first block reaches no meter.
    EXPECT_FALSE(set.fInput.IsAttached());

    ASSERT_TRUE(plugin.CreateEditor());
    ASSERT_TRUE(set.fInput.IsAttached());
    plugin.SetParameter(0, 0, 0.75);  // the test effect's gain: +12 dB
    ProcessBlock(0.5f);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(0), 0.5, 1e-6);
    // 0.5 × 10^(12/20) ≈ 0.5 × 3.981 ≈ 1.99 on the output meter.
    EXPECT_NEAR(set.fOutput.fSource->GetChannelValue(1), 0.5 * std::pow(10.0, 12.0 / 20.0), 1e-4);
    EXPECT_EQ(set.fMeters.GetMeteredChannelCount(), 2);
    // 240 samples at 48000 Hz is 5 ms per pixel.
    EXPECT_EQ(set.fMeters.GetSamplesPerPixel(), 240);

    set.fMeters.SetSecondsPerPixel(0.01);
    const std::string open = SavedMeters();
    EXPECT_NE(open.find("SecondsPerPixel=\"0.01\""), std::string::npos) << open;
    EXPECT_NE(open.find("<MIn"), std::string::npos) << open;
    EXPECT_NE(open.find("<TOutput"), std::string::npos) << open;

    // Closing detaches the views; blocks go on without touching the parts.
    plugin.DestroyEditor();
    EXPECT_FALSE(set.fOutput.IsAttached());
    EXPECT_EQ(set.fMeters.GetSourceCount(), 0);
    // A block at a new level after the editor closed must leave the stored text exactly as it was
    // while the editor was open.
    ProcessBlock(0.25f);
    // With the editor closed the state comes back as the editor left it.
    EXPECT_EQ(SavedMeters(), open);
}

TEST_F(PluginMetersBridge, InputMetersTrailByTheEffectsLatency)
{
    Open();
    MPluginMeterSet& set = *plugin.meterSet;
    auto* effect = dynamic_cast<MTestEffect*>(plugin.GetEffect());
    ASSERT_NE(effect, nullptr);
    // The new latency reaches the meter set only through the next InitProcessing, which sets the
    // input delay.
    effect->fLatency = 600;
    plugin.InitProcessing();
    EXPECT_EQ(set.GetInputDelay(), 600);
    ASSERT_TRUE(plugin.CreateEditor());
    // The output is the effect's at once; the input arrives 600 samples late.
    ProcessBlock(0.5f);
    // The first 480-sample block lies wholly inside the 600-sample delay, so the input meter reads
    // only the delay's zeros.
    EXPECT_LT(set.fInput.fSource->GetChannelValue(0), 1e-6);
    EXPECT_NEAR(set.fOutput.fSource->GetChannelValue(0), 0.5, 1e-6);
    ProcessBlock(0.5f);
    EXPECT_NEAR(set.fInput.fSource->GetChannelValue(0), 0.5, 1e-6);

    // Setting the latency back to 0 and reinitialising clears the delay before the editor goes.
    effect->fLatency = 0;
    plugin.InitProcessing();
    EXPECT_EQ(set.GetInputDelay(), 0);
    plugin.DestroyEditor();
}

}  // namespace
