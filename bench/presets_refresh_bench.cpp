// The preset window's refresh (a folder click, a Search keystroke) over a
// folder of 1,000 stored presets against listing their names in the same
// kind of list: each name as a row, measured for the column width. The
// refresh decodes no preset again, so it should cost at most twice the
// listing, for an owner without pictures and for one that draws them.

#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/PresetsBenchOwner.h"
#include "gui/MContentDrawing.h"
#include "gui/MWindow.h"
#include "gui/controls/MControlContent.h"
#include "gui/lists/MListBox.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetTree.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/support/gui/TestWindows.h"

namespace {

constexpr int kRefreshPresets = 1000;

// An owner that draws a picture of each preset: the settings' "value" as
// text (decoding is the cost that matters, not the drawing).
struct PicturingBenchOwner : PresetsBenchOwner {};

}  // namespace

template <>
struct MPresetOwnerTraits<PicturingBenchOwner> : MPresetOwnerTraits<PresetsBenchOwner> {
    static bool GetPresetPreview(PicturingBenchOwner&, MXMLItem& settings, MContent& content, MControl*)
    {
        content = MContent::FromText(settings.GetAttribute("value", MString()));
        return true;
    }
};

namespace {

// A temporary home with a presets file of 1,000 stored presets at the top.
template <class Owner>
struct RefreshBench {
    gui_test::TestWindows windows;
    Owner owner;
    MPresetManagerT<Owner> manager;

    RefreshBench()
    {
        owner.folder = windows.home.GetRoot().string();
        std::ofstream file(owner.folder + "/Benchpresets.xml");
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Benchpresets>\n";
        for (int p = 0; p < kRefreshPresets; ++p)
            file << "<preset name=\"Preset " << p << "\" info=\"Author: bench\" compressed=\"1\">"
                 << "78DAB3B1AFC8CD51284B2D2ACECCCFB35532D433505248CD4BCE4FC9CC4BB7552A2D49D3B550B2B7E3020076C00D7D"
                 << "</preset>\n";
        file << "</Benchpresets>\n";
        file.close();
        manager.Initialize(&owner, "Bench", nullptr);
        manager.LoadPresets(false, nullptr);
    }
};

template <class Owner>
void BM_RefreshPresetWindow(benchmark::State& state)
{
    RefreshBench<Owner> bench;
    MPresetWindowView view(bench.manager);
    MPresetWindow* window = view.CreateWindow(nullptr);
    window->Actualise();
    for (auto _ : state) {
        window->Actualise();
        benchmark::DoNotOptimize(window->GetList()->GetItemCount());
    }
    if (window->GetList()->GetItemCount() != kRefreshPresets)
        state.SkipWithError("the window does not list every preset");
}
BENCHMARK(BM_RefreshPresetWindow<PresetsBenchOwner>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshPresetWindow<PicturingBenchOwner>)->Unit(benchmark::kMillisecond);

// The reference: the presets' names as the rows of a list box of the same
// kind, each measured for the column width, as the window's list does.
void BM_ListPresetNames(benchmark::State& state)
{
    RefreshBench<PresetsBenchOwner> bench;
    MWindow window(nullptr, "Names", "Names", 1);
    auto* list = new MListBox(&window, "List");
    MXMLItem& root = bench.manager.GetPresets();
    for (auto _ : state) {
        list->ClearItems();
        MMeasuringDrawer drawer(list);
        int32_t widest = 0;
        for (MXMLItem* preset : root.GetSubItems()) {
            if (!IsPresetElement(*preset))
                continue;
            MContent content = MContent::FromText(preset->GetAttribute("name", MString()));
            content.SetTextLayoutFlags(uint8_t(content.GetTextLayoutFlags() | MContentData::LayoutSingleLine));
            int32_t width = 0, height = 0;
            GetContentExtent(content, *drawer, width, height);
            widest = std::max(widest, width);
            list->AddItem(new MListBoxItem(content));
        }
        list->SetColumnWidth(widest + 10);
        list->Actualise();
        benchmark::DoNotOptimize(list->GetItemCount());
    }
}
BENCHMARK(BM_ListPresetNames)->Unit(benchmark::kMillisecond);

}  // namespace
