// The prepared quick search against a plain scan (MString::Find) and the
// standard library's Boyer-Moore-Horspool searcher over the same texts: a
// list of preset names searched for one pattern.

#include "core/MString.h"
#include "core/MTextSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Consecutive words of one name lie 5 apart in the table, modulo 16: i = 0 picks indices 0, 5, 10,
// 15, 4, 9, giving "Warm Soft Café Vintage Bass Pluck " with a trailing space.
std::vector<std::u16string> PresetNames()
{
    const char16_t* const words[] = {u"Warm",  u"Bright", u"Pad",    u"Lead",  u"Bass",    u"Soft",
                                     u"Glass", u"Choir",  u"Sweep",  u"Pluck", u"Caf\u00E9", u"Noir",
                                     u"Deep",  u"Wide",   u"Stereo", u"Vintage"};
    std::vector<std::u16string> names;
    for (int i = 0; i < 1000; ++i) {
        std::u16string name;
        for (int w = 0; w < 6; ++w) {
            name += words[(i * 7 + w * 5 + i / 16) % 16];
            name += u' ';
        }
        names.push_back(name);
    }
    return names;
}

// The pattern is lower case, so the standard searcher needs texts that are already folded to lower
// case.
const std::u16string kPattern = u"vintage pad";

void PreparedSearch(benchmark::State& state)
{
    std::vector<MString> names;
    for (const std::u16string& name : PresetNames())
        names.emplace_back(name.c_str(), static_cast<int32_t>(name.size()));
    MTextSearch search;
    search.Set(MString(kPattern.c_str(), static_cast<int32_t>(kPattern.size())), false);
    for (auto _ : state) {
        int found = 0;
        for (const MString& name : names)
            found += search.Find(name, 0) >= 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PreparedSearch);

void PlainFind(benchmark::State& state)
{
    std::vector<MString> names;
    for (const std::u16string& name : PresetNames())
        names.emplace_back(name.c_str(), static_cast<int32_t>(name.size()));
    const MString pattern(kPattern.c_str(), static_cast<int32_t>(kPattern.size()));
    for (auto _ : state) {
        int found = 0;
        for (const MString& name : names)
            found += name.Find(pattern) >= 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(PlainFind);

void StandardHorspool(benchmark::State& state)
{
    // Case folded beforehand, so that it compares units directly.
    std::vector<std::u16string> names = PresetNames();
    // Only 'A' to 'Z' are lowered, so "Café" keeps its é unchanged.
    for (std::u16string& name : names)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
    // The searcher's tables are built once outside the loop, as MTextSearch::Set is, so only
    // searching is timed.
    const std::boyer_moore_horspool_searcher searcher(kPattern.begin(), kPattern.end());
    for (auto _ : state) {
        int found = 0;
        // std::search with a searcher returns the end iterator when the pattern is absent.
        for (const std::u16string& name : names)
            found += std::search(name.begin(), name.end(), searcher) != name.end();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(StandardHorspool);

}  // namespace
