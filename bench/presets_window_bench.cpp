// Opening the preset window on 5,000 presets in 50 folders against loading
// the presets file itself (a manager that has never read it): building the
// tree, the folder rows and the first list should cost at most twice the
// load.

#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "io/MXMLItem.h"
#include "bench/PresetsBenchOwner.h"
#include "presets/MPresetManagerT.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/support/gui/TestWindows.h"

namespace {

constexpr int kBenchFolders = 50;
constexpr int kBenchPresetsPerFolder = 100;

// A temporary home with a presets file of 5,000 stored presets.
struct BenchPresets {
    gui_test::TestWindows windows;
    PresetsBenchOwner owner;

    BenchPresets()
    {
        owner.folder = windows.home.GetRoot().string();
        std::ofstream file(owner.folder + "/Benchpresets.xml");
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Benchpresets>\n";
        for (int f = 0; f < kBenchFolders; ++f) {
            file << "<Directory Name=\"Folder " << f << "\">\n";
            for (int p = 0; p < kBenchPresetsPerFolder; ++p)
                file << "<preset name=\"Preset " << f << "-" << p << "\" info=\"Author: bench\" compressed=\"1\">"
                     << "78DAB3B1AFC8CD51284B2D2ACECCCFB35532D433505248CD4BCE4FC9CC4BB7552A2D49D3B550B2B7E3020076C00D7D"
                     << "</preset>\n";
            file << "</Directory>\n";
        }
        file << "</Benchpresets>\n";
    }
};

void BM_LoadPresetsFile(benchmark::State& state)
{
    BenchPresets bench;
    for (auto _ : state) {
        MPresetManagerT<PresetsBenchOwner> manager;
        manager.Initialize(&bench.owner, "Bench", nullptr);
        manager.LoadPresets(false, nullptr);
        benchmark::DoNotOptimize(manager.GetPresets().GetSubItemCount());
    }
}
BENCHMARK(BM_LoadPresetsFile)->Unit(benchmark::kMillisecond);

void BM_OpenPresetWindow(benchmark::State& state)
{
    BenchPresets bench;
    MPresetManagerT<PresetsBenchOwner> manager;
    manager.Initialize(&bench.owner, "Bench", nullptr);
    manager.LoadPresets(false, nullptr);
    MPresetWindowView view(manager);
    for (auto _ : state) {
        MPresetWindow* window = view.CreateWindow(nullptr);
        benchmark::DoNotOptimize(window->GetList()->GetItemCount());
    }
}
BENCHMARK(BM_OpenPresetWindow)->Unit(benchmark::kMillisecond);

}  // namespace
