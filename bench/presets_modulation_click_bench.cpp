// A preset click in a modulation library against decoding and loading the
// same preset without a window: "PresetNext" decodes the preset, loads it
// under the processing lock and fires the change event; with the
// multiparameter editor open the editor re-reads its controls on it. The
// click should cost at most three times the bare decode and load; the
// click without a window shows what the editor's refresh adds.

#include <algorithm>
#include <iterator>
#include <memory>

#include <benchmark/benchmark.h>

#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// A plug-in with multiparameters whose library holds two presets of four
// targets each: other targets in each, or the same ones (the presets then
// differ in name, mode and values).
struct ModulationClickBench {
    gui_test::TestWindows windows;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin{
        CreatePluginInstance(&TestEffectInterface, &ModulatedTestDescription())};
    MMultiParameter& multi{*static_cast<MModulationEngineImpl&>(*plugin->GetModulationEngine()).multiParameters[0]};
    MPresetManagerT<MMultiParameter>& manager{MultiParameterPresetManager(multi)};

    explicit ModulationClickBench(bool sameTargets = false)
    {
        for (int p = 0; p < 2; ++p) {
            multi.name = p == 0 ? "Sweep" : "Wobble";
            multi.mode = p == 0 ? MultiParameterNormal : MultiParameterBanks;
            {
                MLockGuard guard(multi.targets.GetLock());
                while (multi.targets.GetCount() < 4) {
                    auto target = std::make_unique<MMultiParameterParameter>();
                    multi.targets.BindTextCallbacks(*target);
                    multi.targets.list.Add(std::move(target));
                }
                for (int32_t t = 0; t < 4; ++t) {
                    multi.targets[t].BindParameter(sameTargets ? t : t + p, *plugin);
                    multi.targets[t].parameterEnabled = true;
                    if (sameTargets)
                        std::fill(std::begin(multi.targets[t].banks), std::end(multi.targets[t].banks),
                                  0.25f + 0.5f * float(p));
                }
            }
            manager.AddPreset(multi.name);
        }
        manager.LoadPresets(false, nullptr);
    }
};

void BM_ModulationPresetClickWithEditor(benchmark::State& state)
{
    ModulationClickBench bench;
    MMultiParameterEditor editor(0, bench.multi, *bench.plugin);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.manager.LoadNeighbourPreset(nullptr, 1));
}
BENCHMARK(BM_ModulationPresetClickWithEditor)->Unit(benchmark::kMicrosecond);

// Clicks with the editor laid out and on the (offscreen) screen: the
// reload lays the whole window out again.
void RunShownEditorClicks(benchmark::State& state, bool sameTargets)
{
    ModulationClickBench bench(sameTargets);
    MMultiParameterEditor editor(0, bench.multi, *bench.plugin);
    editor.PrepareWindowForDisplay();
    bench.windows.system.Show(&editor);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.manager.LoadNeighbourPreset(nullptr, 1));
}

void BM_ModulationPresetClickWithShownEditor(benchmark::State& state)
{
    RunShownEditorClicks(state, false);
}
BENCHMARK(BM_ModulationPresetClickWithShownEditor)->Unit(benchmark::kMicrosecond);

// The shown click between two presets of the same targets: what the
// editor keeps when only values, name and mode change.
void BM_ModulationPresetClickWithShownEditorSameTargets(benchmark::State& state)
{
    RunShownEditorClicks(state, true);
}
BENCHMARK(BM_ModulationPresetClickWithShownEditorSameTargets)->Unit(benchmark::kMicrosecond);

void BM_ModulationPresetDecodeAndLoad(benchmark::State& state)
{
    ModulationClickBench bench;
    MXMLItem* presets[2] = {bench.manager.GetPresets().GetSubItem(0), bench.manager.GetPresets().GetSubItem(1)};
    int next = 0;
    for (auto _ : state) {
        MXMLItem settings;
        bench.manager.DecodePresetSettings(*presets[next], settings);
        benchmark::DoNotOptimize(MPresetOwnerTraits<MMultiParameter>::LoadPreset(bench.multi, settings, nullptr));
        next ^= 1;
    }
}
BENCHMARK(BM_ModulationPresetDecodeAndLoad)->Unit(benchmark::kMicrosecond);

void BM_ModulationPresetClickWithoutEditor(benchmark::State& state)
{
    ModulationClickBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.manager.LoadNeighbourPreset(nullptr, 1));
}
BENCHMARK(BM_ModulationPresetClickWithoutEditor)->Unit(benchmark::kMicrosecond);

}  // namespace
