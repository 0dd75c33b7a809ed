// A presets file of 5,000 compressed presets. An unchanged file costs
// LoadPresets only its stamp: the budget is twice a bare stat of the same
// path. A cold load (a fresh manager) parses the file once: the budget is
// 1.5 times the io parser reading the same file.

#include "bench/PresetsBenchOwner.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerT.h"
#include "tests/support/OwnHome.h"
#include "tests/support/Utf8Text.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBenchPresetCount = 5000;

// The folder with "Benchpresets.xml", made once per run in the run's own
// temporary folder.
const PresetsBenchOwner& BenchFolder()
{
    static PresetsBenchOwner* owner = [] {
        auto* made = new PresetsBenchOwner;
        made->folder = own_home::MakeTemporaryFolder("kestrune-presets-bench");
        MPresetManagerT<PresetsBenchOwner> manager;
        manager.Initialize(made, "Bench", nullptr);
        MXMLItem& root = manager.GetPresets();
        for (int folder = 0; folder < 50; ++folder) {
            MXMLItem* directory = root.AddSubItem("Directory");
            directory->SetAttribute("Name", MString::Format("Folder %d", folder));
            for (int i = 0; i < kBenchPresetCount / 50; ++i) {
                MXMLItem* preset = directory->AddSubItem("preset");
                preset->SetAttribute("name", MString::Format("Preset %d", folder * 1000 + i));
                for (int p = 0; p < 8; ++p) {
                    MXMLItem* parameter = preset->AddSubItem("Parameter");
                    parameter->SetAttribute("id", p);
                    parameter->SetAttribute("value", (i * 7919 + p * 104729) % 100000);
                }
            }
        }
        manager.SavePresets();
        return made;
    }();
    return *owner;
}

std::string BenchPresetsPath()
{
    return BenchFolder().folder + "/Benchpresets.xml";
}

void UnchangedLoadPresets(benchmark::State& state)
{
    PresetsBenchOwner owner = BenchFolder();
    MPresetManagerT<PresetsBenchOwner> manager;
    manager.Initialize(&owner, "Bench", nullptr);
    manager.LoadPresets(false, nullptr);
    for (auto _ : state) {
        manager.LoadPresets(false, nullptr);
        benchmark::DoNotOptimize(manager.GetPresets().GetSubItemCount());
    }
}

void BareStat(benchmark::State& state)
{
    const std::string path = BenchPresetsPath();
    for (auto _ : state) {
        struct stat status {};
        benchmark::DoNotOptimize(::stat(path.c_str(), &status));
        benchmark::DoNotOptimize(status.st_size);
    }
}

void ColdLoadPresets(benchmark::State& state)
{
    PresetsBenchOwner owner = BenchFolder();
    for (auto _ : state) {
        MPresetManagerT<PresetsBenchOwner> manager;
        manager.Initialize(&owner, "Bench", nullptr);
        manager.LoadPresets(false, nullptr);
        benchmark::DoNotOptimize(manager.GetPresets().GetSubItemCount());
    }
}

void IoParserLoadsTheSameFile(benchmark::State& state)
{
    const MString path = FromUTF8(BenchPresetsPath());
    for (auto _ : state) {
        MXMLItem document;
        document.LoadFromFile(path);
        benchmark::DoNotOptimize(document.GetSubItemCount());
    }
}

}  // namespace

BENCHMARK(UnchangedLoadPresets);
BENCHMARK(BareStat);
BENCHMARK(ColdLoadPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(IoParserLoadsTheSameFile)->Unit(benchmark::kMillisecond);
