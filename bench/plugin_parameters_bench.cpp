// A host parameter set and get through the plug-in object (bounds check,
// binary search over the adapters, one virtual call, curve mapping) beside
// the same mapping written straight into the records.
#include "plugin/MAudioPlugin.h"
#include "plugin/MParameterClasses.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds count float parameters, each bound to its own record and registered with the plug-in.
struct Table {
    explicit Table(int32_t count) : records(count), parameters(count)
    {
        for (int32_t i = 0; i < count; ++i) {
            records[i].curve = MPluginParameterInfo::CurveSquare;
            // Every record ranges from -96 to 12 with a default of 0, on the square curve.
            records[i].SetFloat("Level", "Level", "", "", nullptr, -96, 12, 0);
            parameters[i].Bind(&records[i], &plugin);
            parameters[i].fOwned = 0;
            plugin.AddAutomationAdapter(&parameters[i]);
        }
        // Called once, after every adapter has been added.
        plugin.InitializeAutomationAdapters();
    }
    // The plug-in is declared last, so it is destroyed before the records and parameters it points
    // to.
    std::vector<MPluginParameterInfo> records;
    std::vector<ParameterFloatT<ParameterBaseCustom>> parameters;
    MAudioPlugin plugin;
};

void BM_SetAndGetThroughPlugin(benchmark::State& state)
{
    Table table(int32_t(state.range(0)));
    const int32_t count = int32_t(state.range(0));
    double value = 0.25;
    for (auto _ : state) {
        for (int32_t index = 0; index < count; ++index) {
            table.plugin.SetParameter(index, 1, value);
            // Each value depends on the one read back, so no call can be hoisted out of the loop;
            // if the read-back is normalised to 0..1, the next value stays within 0.5..1.
            value = 1.0 - table.plugin.GetParameter(index) * 0.5;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SetAndGetThroughPlugin)->Arg(8)->Arg(256);

void BM_SetAndGetRecordsDirectly(benchmark::State& state)
{
    Table table(int32_t(state.range(0)));
    const int32_t count = int32_t(state.range(0));
    double value = 0.25;
    for (auto _ : state) {
        for (int32_t index = 0; index < count; ++index) {
            MPluginParameterInfo& record = table.records[index];
            // The same curve mapping both ways, straight on the record, with no bounds check,
            // search or virtual call.
            record.value = MParameterMapping::CurveValue(value, record.minimum, record.maximum, record.curve);
            value = 1.0 - MParameterMapping::CurveNormalised(record.value, record.minimum, record.maximum,
                                                             record.curve) * 0.5;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SetAndGetRecordsDirectly)->Arg(8)->Arg(256);

} // namespace
