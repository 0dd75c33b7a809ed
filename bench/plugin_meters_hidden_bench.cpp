// A stereo block through the plug-in object with its meter set: every meter
// view built by an open editor but hidden, beside the same plug-in with
// metering off (no editor: the meters measure nothing). Hidden views should
// cost next to nothing: the first within 1.05 times the second.
#include "bench/NullPluginAdapter.h"
#include "meters/MPluginMeterSet.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct HiddenMetersEditor : MAudioPluginEditor {
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
};


// The editor's contents are the meters panel without controls, every view
// switched on, then every view hidden.
class HiddenMetersPlugin : public MVantrelAudioEffectPlugin {
public:
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return new HiddenMetersEditor(); }
    void CreateEditorContents() override
    {
        MMeters::MPluginMeterSet& set = *meterSet;
        for (MRelaxed<bool>* on : {&set.fInputOn, &set.fSideChainOn, &set.fOutputOn, &set.fMidSideOn,
                                   &set.fGainReductionOn, &set.fGainOn, &set.fLevelDetectorOn, &set.fSaturationOn,
                                   &set.fTruePeakOn, &set.fLoudnessOn, &set.fLoudnessRangeOn, &set.fCrestOn,
                                   &set.fStereoOn, &set.fWaveformOn})
            *on = true;
        set.BuildPanel(nullptr, 0);
        for (MMeters::MView* view :
             std::initializer_list<MMeters::MView*>{&set.fInput, &set.fSideChain, &set.fOutput, &set.fMidSide,
                                                    &set.fGainReduction, &set.fGain, &set.fLevelDetector,
                                                    &set.fSaturation, &set.fTruePeak, &set.fLoudness,
                                                    &set.fLoudnessRange, &set.fCrest, &set.fStereo,
                                                    &set.fInputWaveform, &set.fSideChainWaveform,
                                                    &set.fOutputWaveform})
            view->SetVisible(false);
    }
    MMeters::MPluginMeterSet* meterSet = nullptr;
};

struct MeteredInstance {
    explicit MeteredInstance(bool editor)
    {
        const MEditorSize size{100, 100};
        plugin.Initialize("Kestrune", "Kestrune", "Kestrune", "Vantrel", &TestEffectInterface, &size);
        plugin.SetAdapter(&adapter);
        auto set = std::make_unique<MMeters::MPluginMeterSet>();
        plugin.meterSet = set.get();
        plugin.SetMeters(std::move(set));
        plugin.SetChannels(2, 2);
        plugin.SetSampleRate(48000.0);
        plugin.InitProcessing();
        if (editor)
            plugin.CreateEditor();
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>((i * 7919 % 2001) / 1000.0 - 1.0) * 0.5f;
        inputs[0] = in.data();
        inputs[1] = in.data() + kFrames;
        outputs[0] = out.data();
        outputs[1] = out.data() + kFrames;
    }
    ~MeteredInstance() { plugin.DestroyEditor(); }
    void Block() { plugin.Process(inputs, outputs, kFrames, true); }

    static constexpr int32_t kFrames = 512;
    NullPluginAdapter adapter;
    HiddenMetersPlugin plugin;
    std::vector<float> in = std::vector<float>(2 * kFrames);
    std::vector<float> out = std::vector<float>(2 * kFrames);
    float* inputs[MAudioPlugin::kChannelSlots] = {};
    float* outputs[MAudioPlugin::kChannelSlots] = {};
};

// Argument 0: metering off; 1: every view built and hidden.
void BM_MeteredBlock(benchmark::State& state)
{
    MeteredInstance instance(state.range(0) != 0);
    for (auto _ : state) {
        instance.Block();
        benchmark::DoNotOptimize(instance.out.data());
    }
    state.SetItemsProcessed(state.iterations() * MeteredInstance::kFrames);
}
BENCHMARK(BM_MeteredBlock)->ArgName("hiddenViews")->Arg(0)->Arg(1);

}  // namespace
