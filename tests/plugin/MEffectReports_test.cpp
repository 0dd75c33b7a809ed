// The effect's gain and level-detector reports as the bridge installs them:
// each of their operations reaches the plug-in's meters with its own data.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/MPluginInstance.h"
#include "plugin/MPluginMeters.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/TestEffect.h"

namespace {

// What the meters were handed: the operation, channel (or channel count),
// sample count and first sample.
struct MeterCall {
    // For the whole-block reports the channel field holds the channel count; for the per-channel
    // reports it holds the channel index.
    std::string what;
    int32_t channel;
    int32_t count;
    float first;
    bool operator==(const MeterCall&) const = default;
};

// Records only the four report operations, one MeterCall each, in the order they arrive; every
// other meter operation does nothing. Each record reads the first sample of the data it is given.
class RecordingMeters final : public MPluginMeters {
public:
    explicit RecordingMeters(std::vector<MeterCall>& calls) : fCalls(calls) {}
    void InitProcessing(int32_t, double, MSynchronizer*) override {}
    void ProcessInputs(const float* const*, const float* const*, int32_t, int32_t) noexcept override {}
    void FinishBlockProcessing(const float* const*, int32_t, int32_t) noexcept override {}
    void ProcessOutputMeters(const float* const*, int32_t, int32_t) noexcept override {}
    void ReportGain(const float* const* gains, int32_t samples, int32_t channels) noexcept override
    {
        // So {"gain", 2, 3, 0.5} means two channels of three samples each, with 0.5 as the first
        // sample.
        fCalls.push_back({"gain", channels, samples, gains[0][0]});
    }
    void ReportGainChannel(int32_t channel, const float* samples, int32_t count) noexcept override
    {
        fCalls.push_back({"gain channel", channel, count, samples[0]});
    }
    void ReportLevelDetectorChannel(int32_t channel, const float* samples, int32_t count) noexcept override
    {
        fCalls.push_back({"detector channel", channel, count, samples[0]});
    }
    void ReportLevelDetector(const float* const* channels, int32_t samples, int32_t count) noexcept override
    {
        fCalls.push_back({"detector", count, samples, channels[0][0]});
    }
    void ProcessUpdate() override {}
    void Store(XMLStoreContext&) override {}
    void EditorClosed() override {}

private:
    std::vector<MeterCall>& fCalls;
};

class ReportingEffect : public MTestEffect {
public:
    ReportingEffect()
    {
        // With both flags set, the test expects the bridge to install a gain report and a
        // level-detector report on this description.
        fDescription.SetFlag(MPluginDescription::FlagGainReport, true);
        fDescription.SetFlag(MPluginDescription::FlagLevelDetectorReport, true);
    }
};

int64_t ReportingEffectInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    // A null object asks for a new effect. Making a ReportingEffect here gives the instance the
    // report flags, and every call then goes on to the test effect's interface.
    if (object == nullptr)
        object = static_cast<MPlugin*>(new ReportingEffect());
    return TestEffectInterface(object, code, arguments);
}

class EffectReports : public DataFoldersTest {};

TEST_F(EffectReports, EachOperationReachesTheMetersWithItsData)
{
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin =
        CreatePluginInstance(&ReportingEffectInterface, &TestProductDescription());
    std::vector<MeterCall> calls;
    plugin->SetMeters(std::make_unique<RecordingMeters>(calls));
    MPluginDescription& description = static_cast<MPlugin*>(plugin->GetEffect())->GetDescription();
    ASSERT_NE(description.gainReport, nullptr);
    ASSERT_NE(description.levelDetectorReport, nullptr);
    EXPECT_TRUE(plugin->fEffectReportsGain);

    const float left[3] = {0.5f, 0.5f, 0.5f};
    const float right[3] = {0.25f, 0.25f, 0.25f};
    const float* const channels[2] = {left, right};
    // Traced: channel 1 of right gives {"gain channel", 1, 3, 0.25}. The block call with 3 samples
    // of 2 channels gives {"gain", 2, 3, 0.5}, since left[0] is the first sample.
    description.gainReport->ReportChannel(1, right, 3);
    description.gainReport->ReportChannels(channels, 3, 2);
    description.levelDetectorReport->ReportChannel(0, left, 2);
    // Samples and channel count are both 2 here, so this record cannot tell the two apart; it
    // checks only the label and the first sample.
    description.levelDetectorReport->ReportChannels(channels, 2, 2);
    const std::vector<MeterCall> expected = {
        {"gain channel", 1, 3, 0.25f},
        {"gain", 2, 3, 0.5f},
        {"detector channel", 0, 2, 0.5f},
        {"detector", 2, 2, 0.5f},
    };
    // The whole list is compared, so the order and number of the reports matter as well as each
    // field.
    EXPECT_EQ(calls, expected);
}

}  // namespace
