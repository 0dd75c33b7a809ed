// MString against std::u16string for the text work the framework does most:
// building texts by appending, ordering names case-insensitively, hashing.

#include "core/MString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Some pairs differ only in ASCII case ("Delay Time" and "delay time", "Output Gain" and "OUTPUT
// GAIN"), so a case-insensitive compare finds them equal only after scanning every unit.
const char16_t* const kNames[] = {u"Master Bypass", u"Delay Time",    u"delay time",     u"Feedback",
                                  u"Stereo Width",  u"Output Gain",   u"OUTPUT GAIN",    u"Low Cut Frequency",
                                  u"High Cut",      u"Mix",           u"Modulation Rate", u"Modulation Depth"};

// Names whose differing units lie above U+00BF, so that the case-insensitive
// order looks each of them up in the accent-folding table.
const char16_t* const kAccentedNames[] = {
    u"R\u00E9verb\u00E9ration", u"REVERBERATION", u"Gr\u00F6\u00DFe",    u"Gr\u00D6SSE",
    u"\u00C9cho Diff\u00E9r\u00E9",  u"echo differe",  u"Temp\u00EAte",        u"TEMPETE",
    u"\u00C5ngstr\u00F6m",         u"Angstrom",      u"\u00DCberblendung", u"uberblendung"};

// Each element is constructed from one table pointer, so the vector holds N names in table order:
// 12 for either table.
template <size_t N>
std::vector<MString> MakeNames(const char16_t* const (&table)[N])
{
    return std::vector<MString>(std::begin(table), std::end(table));
}

// The std::u16string twin of MakeNames; each pointer is read as a null-terminated string.
template <size_t N>
std::vector<std::u16string> MakeStdNames(const char16_t* const (&table)[N])
{
    return std::vector<std::u16string>(std::begin(table), std::end(table));
}

// Only 'A' to 'Z' are shifted, by 32 ('A' = 65 becomes 'a' = 97); every other unit, accented ones
// included, passes unchanged.
char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

// The usual case-insensitive ordering of std::u16string: ASCII letters
// lowered, no accent folding.
int CompareNoCaseStd(const std::u16string& a, const std::u16string& b)
{
    // Units are compared only up to the shorter length; the first difference decides the sign.
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i) {
        const char16_t ua = LowerAscii(a[i]);
        const char16_t ub = LowerAscii(b[i]);
        if (ua != ub)
            return int(ua) - int(ub);
    }
    // When one string is a prefix of the other the shorter sorts first: "Mix" against "Mixer"
    // gives 3 - 5 = -2, and "Delay Time" against "delay time" gives 0.
    return int(a.size()) - int(b.size());
}

// Appending one unit at a time makes the growth of the buffer the main cost; the units cycle
// through 'a' to 'z' by i % 26.
void AppendUnits_MString(benchmark::State& state)
{
    for (auto _ : state) {
        MString text;
        for (int64_t i = 0; i < state.range(0); ++i)
            text += char16_t(u'a' + i % 26);
        benchmark::DoNotOptimize(text.GetUnits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendUnits_MString)->Arg(16)->Arg(1024)->Arg(65536);

void AppendUnits_u16string(benchmark::State& state)
{
    for (auto _ : state) {
        std::u16string text;
        for (int64_t i = 0; i < state.range(0); ++i)
            text += char16_t(u'a' + i % 26);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendUnits_u16string)->Arg(16)->Arg(1024)->Arg(65536);

// Each item appends one name and ", "; with 12 names the index i % 12 wraps, so 1024 items repeat
// the list about 85 times.
void AppendTexts_MString(benchmark::State& state)
{
    const std::vector<MString> names = MakeNames(kNames);
    for (auto _ : state) {
        MString text;
        for (int64_t i = 0; i < state.range(0); ++i) {
            text += names[size_t(i) % names.size()];
            text += ", ";
        }
        benchmark::DoNotOptimize(text.GetUnits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendTexts_MString)->Arg(8)->Arg(1024);

void AppendTexts_u16string(benchmark::State& state)
{
    const std::vector<std::u16string> names = MakeStdNames(kNames);
    for (auto _ : state) {
        std::u16string text;
        for (int64_t i = 0; i < state.range(0); ++i) {
            text += names[size_t(i) % names.size()];
            text += u", ";
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendTexts_u16string)->Arg(8)->Arg(1024);

// Every ordered pair is compared, each name with itself included: 12 names give 144 compares per
// iteration. Counting the results that are less than zero keeps the work from being discarded.
void CompareNoCase_MString(benchmark::State& state, bool accented)
{
    const std::vector<MString> names = accented ? MakeNames(kAccentedNames) : MakeNames(kNames);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const MString& a : names)
            for (const MString& b : names)
                sum += MString::CompareNoCase(a, b) < 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size() * names.size()));
}
// The captured flag picks the table, so the ascii and accented runs share one body.
BENCHMARK_CAPTURE(CompareNoCase_MString, ascii, false);
BENCHMARK_CAPTURE(CompareNoCase_MString, accented, true);

// CompareNoCaseStd lowers only ASCII, so on the accented table it compares the raw units with no
// folding lookup at all.
void CompareNoCase_u16string(benchmark::State& state, bool accented)
{
    const std::vector<std::u16string> names = accented ? MakeStdNames(kAccentedNames) : MakeStdNames(kNames);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::u16string& a : names)
            for (const std::u16string& b : names)
                sum += CompareNoCaseStd(a, b) < 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size() * names.size()));
}
BENCHMARK_CAPTURE(CompareNoCase_u16string, ascii, false);
BENCHMARK_CAPTURE(CompareNoCase_u16string, accented, true);

void Hash_MString(benchmark::State& state)
{
    const std::vector<MString> names = MakeNames(kNames);
    for (auto _ : state) {
        // XOR folds every hash into one value that depends on all of them; MString::Hash gives
        // int32_t here, std::hash gives size_t.
        int32_t combined = 0;
        for (const MString& name : names)
            combined ^= name.Hash();
        benchmark::DoNotOptimize(combined);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(Hash_MString);

void Hash_u16string(benchmark::State& state)
{
    const std::vector<std::u16string> names = MakeStdNames(kNames);
    const std::hash<std::u16string> hash;
    for (auto _ : state) {
        size_t combined = 0;
        for (const std::u16string& name : names)
            combined ^= hash(name);
        benchmark::DoNotOptimize(combined);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(Hash_u16string);

} // namespace
