// Loading the categorizer's index as the categorizer wrote it, 10,000 to
// 100,000 items of three categories, beside reading the same bytes as XML
// (the reader the load is built on) in the same run: the load takes the XML
// and a record per item, within 3 times the XML alone, and grows with the
// count as the XML does.
#include "core/MStringList.h"
#include "io/MCategorizer.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

MCategorizer& Categorizer()
{
    // The index goes to and comes from memory: the categorizer's folder is
    // never used.
    static MCategorizer* categorizer = [] {
        auto* made = new MCategorizer();
        auto values = [](std::initializer_list<const char*> names) {
            MStringList list;
            for (const char* name : names)
                list.Add(MString(name));
            return list;
        };
        made->AddCategory("Type", values({"Bass", "Lead", "Pad", "FX"}), MCategorizer::kMatchEqual);
        made->AddCategory("Mood", values({"Dark", "Bright", "Warm"}), MCategorizer::kMatchEqualWhenChosen);
        made->AddCategory("Use", values({"Mix", "Master", "Live"}), MCategorizer::kMatchContainsChosen);
        return made;
    }();
    return *categorizer;
}

// The bytes of the index the categorizer writes for that many items: the
// records are given to it as an index of them, then it writes its own.
MMemoryStream& IndexBytes(int32_t items)
{
    static std::map<int32_t, MMemoryStream*> written;
    MMemoryStream*& bytes = written[items];
    if (!bytes) {
        MXMLItem records;
        records.name = "Cache";
        for (int32_t i = 0; i < items; ++i) {
            MXMLItem* record = records.AddSubItem("Item");
            record->SetAttribute("Name", MString::Format("Preset number %d.activepreset", i));
            record->SetAttribute("C0", i % 15 + 1);
            record->SetAttribute("C1", i % 7 + 1);
            record->SetAttribute("C2", i % 8);
        }
        MMemoryStream given;
        records.Write(given, true, "utf-8");
        given.Seek(0, MStream::kFromStart);
        Categorizer().LoadCache(given);
        bytes = new MMemoryStream;
        Categorizer().SaveCache(*bytes);
    }
    return *bytes;
}

void BM_CategoryIndexLoad(benchmark::State& state)
{
    const int32_t items = int32_t(state.range(0));
    MMemoryStream& bytes = IndexBytes(items);
    MCategorizer& categorizer = Categorizer();
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(bytes.GetBytes()), int32_t(bytes.GetSize()));
    for (auto _ : state) {
        stream.Seek(0, MStream::kFromStart);
        categorizer.LoadCache(stream);
        if (categorizer.GetItemCount() != items || categorizer.GetItem(items - 1).masks[0] == 0)
            state.SkipWithError("records lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.GetSize());
}

void BM_CategoryIndexXML(benchmark::State& state)
{
    const int32_t items = int32_t(state.range(0));
    MMemoryStream& bytes = IndexBytes(items);
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(bytes.GetBytes()), int32_t(bytes.GetSize()));
    for (auto _ : state) {
        stream.Seek(0, MStream::kFromStart);
        MXMLItem index;
        index.LoadCompressed(stream);
        if (index.GetSubItemCount() != items)
            state.SkipWithError("records lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.GetSize());
}

BENCHMARK(BM_CategoryIndexLoad)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryIndexXML)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
