// The parameter selector's group tree for 5,000 identifiers ("Group - Sub
// - Name") against the plain work it stands for: splitting every
// identifier at " - " into std::strings and sorting the paths. The tree
// should cost at most 3 times the plain work for identifiers in the order
// a plug-in lists them (argument 0: each group's parameters together);
// argument 1 shuffles them, which defeats the lookup of the previous group.

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "modulation/editors/MStringListBoxWithTree.h"
#include "tests/support/gui/TestWindows.h"

namespace {

constexpr int32_t kSelectorBenchCount = 5000;

// 50 groups of 10 sub-groups of 10 names, grouped or shuffled.
std::vector<std::string> SelectorBenchIdentifiers(bool shuffled)
{
    std::vector<std::string> ids;
    for (int32_t i = 0; i < kSelectorBenchCount; ++i) {
        const int32_t k = shuffled ? (i * 7919) % kSelectorBenchCount : i;
        ids.push_back("Group " + std::to_string(k / 100) + " - Sub " + std::to_string((k / 10) % 10) + " - Name " +
                      std::to_string(k % 10));
    }
    return ids;
}

void BM_SelectorTree(benchmark::State& state)
{
    gui_test::TestWindows test;
    std::vector<MString> ids;
    for (const std::string& id : SelectorBenchIdentifiers(state.range(0) != 0))
        ids.push_back(MString::From8Bit(id.data(), int32_t(id.size())));
    const MString separator(" - ");
    for (auto _ : state) {
        MStringListBoxWithTree tree(nullptr, "selector", "Global");
        for (int32_t i = 0; i < kSelectorBenchCount; ++i)
            tree.AddItem(ids[size_t(i)], separator, i);
        benchmark::DoNotOptimize(tree.GetGroupCount());
    }
}
BENCHMARK(BM_SelectorTree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SelectorTreeReferenceSplitAndSort(benchmark::State& state)
{
    const std::vector<std::string> ids = SelectorBenchIdentifiers(state.range(0) != 0);
    const std::string separator = " - ";
    for (auto _ : state) {
        std::vector<std::vector<std::string>> paths;
        paths.reserve(ids.size());
        for (const std::string& id : ids) {
            std::vector<std::string> parts;
            size_t start = 0;
            for (size_t found; (found = id.find(separator, start)) != std::string::npos;
                 start = found + separator.size())
                parts.push_back(id.substr(start, found - start));
            parts.push_back(id.substr(start));
            paths.push_back(std::move(parts));
        }
        std::sort(paths.begin(), paths.end());
        benchmark::DoNotOptimize(paths.data());
    }
}
BENCHMARK(BM_SelectorTreeReferenceSplitAndSort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
