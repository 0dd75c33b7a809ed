// The directory nodes against plain POSIX calls in the same run: listing a
// folder of 20,000 files as file nodes (sorted ignoring case and accents)
// beside readdir and a case-insensitive sort of the same names, and the
// one-entry probe of a folder of 100,000 sub-folders beside opendir and one
// readdir.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/lists/MDirectoryTreeDynamic.h"
#include "tests/support/OwnHome.h"

namespace {

// A folder of count entries (files or folders) named with mixed case, made
// once per process and removed at exit.
const std::string& BenchFolder(int count, bool folders)
{
    static std::vector<std::pair<std::string, std::string>> made;
    const std::string key = std::to_string(count) + (folders ? "d" : "f");
    for (const auto& entry : made)
        if (entry.first == key)
            return entry.second;
    const std::string folder = own_home::MakeTemporaryFolder("kestrune-bench-dir");
    for (int i = 0; i < count; ++i) {
        char name[64];
        snprintf(name, sizeof name, "%s/%cntry %07d.wav", folder.c_str(), (i * 7919) % 3 ? 'e' : 'E', (i * 7919) % count);
        if (folders)
            mkdir(name, 0755);
        else
            close(open(name, O_CREAT | O_WRONLY, 0644));
    }
    made.emplace_back(key, folder);
    static struct Cleanup {
        ~Cleanup()
        {
            for (const auto& entry : made) {
                std::error_code ignored;
                std::filesystem::remove_all(entry.second, ignored);
            }
        }
    } cleanup;
    return made.back().second;
}

void DirectoryNodeListing(benchmark::State& state)
{
    const MString folder(BenchFolder(int(state.range(0)), false).c_str());
    for (auto _ : state) {
        MDirectoryTreeDynamic root(folder, true, false);
        root.EnsureLoaded();
        benchmark::DoNotOptimize(root.children.GetCount());
    }
}

void ReaddirAndSort(benchmark::State& state)
{
    const std::string& folder = BenchFolder(int(state.range(0)), false);
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* listing = opendir(folder.c_str());
        while (const dirent* entry = readdir(listing))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        closedir(listing);
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        benchmark::DoNotOptimize(names.data());
    }
}

void DirectoryNodeProbe(benchmark::State& state)
{
    const MString folder(BenchFolder(int(state.range(0)), true).c_str());
    for (auto _ : state) {
        MDirectoryTreeDynamic root(folder, false, false);
        benchmark::DoNotOptimize(root.HasChildren());
    }
}

void OpendirAndOneReaddir(benchmark::State& state)
{
    const std::string& folder = BenchFolder(int(state.range(0)), true);
    for (auto _ : state) {
        DIR* listing = opendir(folder.c_str());
        const dirent* entry = readdir(listing);
        benchmark::DoNotOptimize(entry);
        closedir(listing);
    }
}

} // namespace

BENCHMARK(DirectoryNodeListing)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaddirAndSort)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectoryNodeProbe)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpendirAndOneReaddir)->Arg(100000)->Unit(benchmark::kMicrosecond);
