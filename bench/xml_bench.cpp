// Loading and saving a preset-database-sized XML document (a few MB,
// generated: folders of presets with attributes, texts and hexadecimal
// binary values) against expat parsing the same text in the same run. expat
// only reports the document to handlers that count, so the comparison shows
// what building our tree costs on top of tokenizing.
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

namespace {

// 60 folders of 100 presets give 6000 presets, each with five attributes, a CategoryItemInfo child
// and 160 bytes stored as hexadecimal text. Names hold é, & and quotes, and Info holds < and >, so
// writing must escape them. state starts at 12345, so the bytes are the same on every run.
void BuildPresetDatabase(MXMLItem& root)
{
    root.name = "presets";
    root.SetAttribute("Version", 8);
    uint32_t state = 12345;
    for (int folder = 0; folder < 60; ++folder) {
        MXMLItem* folderItem = root.AddSubItem("Folder");
        folderItem->SetAttribute("Name", MString("Folder ") + MString::FromInteger(folder));
        for (int preset = 0; preset < 100; ++preset) {
            MXMLItem* item = folderItem->AddSubItem("Preset");
            item->SetAttribute("Name", MString::FromInteger(folder * 100 + preset) + MString(u" Warm \u00E9 & \"pad\""));
            item->SetAttribute("Author", "Vantrel");
            item->SetAttribute("Rating", preset % 5);
            item->SetAttribute("Gain", preset * 0.01);
            item->SetAttribute("compressed", "1");
            item->AddSubItem("CategoryItemInfo")->SetAttribute("Info", "A preset for aligning drum overheads <1 ms>");
            unsigned char bytes[160];
            for (unsigned char& byte : bytes)
                byte = static_cast<unsigned char>((state = state * 214013u + 2531011u) >> 16);
            item->WriteBinaryTextFromBuffer(bytes, sizeof bytes, false);
        }
    }
}

const std::string& DocumentText()
{
    // Built once and written with false as the second argument, the layout that Save_MXMLItem
    // labels "indented"; the string copies the stream's bytes.
    static const std::string text = [] {
        MXMLItem root;
        BuildPresetDatabase(root);
        MMemoryStream stream;
        root.Write(stream, false, "utf-8");
        return std::string(stream.GetBytes(), size_t(stream.GetSize()));
    }();
    return text;
}

void Load_MXMLItem(benchmark::State& state)
{
    const std::string& text = DocumentText();
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(text.data()), int32_t(text.size()));
    for (auto _ : state) {
        stream.Seek(0, MStream::kFromStart);
        MXMLItem item;
        benchmark::DoNotOptimize(item.Load(stream));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Counters the handlers fill, so that expat still touches every element, attribute and piece of
// text.
struct ExpatCounts {
    int64_t elements = 0;
    int64_t attributes = 0;
    int64_t characters = 0;
};

void Parse_Expat(benchmark::State& state)
{
    const std::string& text = DocumentText();
    for (auto _ : state) {
        ExpatCounts counts;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char*, const XML_Char** attributes) {
                auto& counts = *static_cast<ExpatCounts*>(data);
                ++counts.elements;
                // Attributes come as a null-terminated list of name and value pairs, hence the
                // step of 2.
                for (int i = 0; attributes[i]; i += 2)
                    ++counts.attributes;
            },
            [](void*, const XML_Char*) {});
        // expat may split one text into several calls, so the lengths are summed rather than
        // counted.
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int length) {
            static_cast<ExpatCounts*>(data)->characters += length;
        });
        const bool ok = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!ok)
            state.SkipWithError("expat failed");
        benchmark::DoNotOptimize(counts.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Save_MXMLItem(benchmark::State& state)
{
    MXMLItem root;
    BuildPresetDatabase(root);
    const bool compact = state.range(0) != 0;
    // The real output sizes are summed, because compact and indented output differ in length.
    int64_t bytes = 0;
    for (auto _ : state) {
        MMemoryStream stream;
        root.Write(stream, compact, "utf-8");
        bytes += stream.GetSize();
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(compact ? "compact" : "indented");
}

void SaveCompressed_MXMLItem(benchmark::State& state)
{
    MXMLItem root;
    BuildPresetDatabase(root);
    for (auto _ : state) {
        MMemoryStream stream;
        root.SaveCompressed(stream, "utf-8");
        benchmark::DoNotOptimize(stream.GetSize());
    }
    // The rate counts the uncompressed document size, so it compares directly with Load_MXMLItem.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentText().size()));
}

void LoadCompressed_MXMLItem(benchmark::State& state)
{
    MXMLItem root;
    BuildPresetDatabase(root);
    MMemoryStream chunk;
    // The compressed chunk is written once outside timing; each iteration seeks back to its start
    // before loading.
    root.SaveCompressed(chunk, "utf-8");
    for (auto _ : state) {
        chunk.Seek(0, MStream::kFromStart);
        MXMLItem item;
        item.LoadCompressed(chunk);
        benchmark::DoNotOptimize(item.GetSubItemCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentText().size()));
}

BENCHMARK(Load_MXMLItem)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse_Expat)->Unit(benchmark::kMillisecond);
BENCHMARK(Save_MXMLItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveCompressed_MXMLItem)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadCompressed_MXMLItem)->Unit(benchmark::kMillisecond);

} // namespace
