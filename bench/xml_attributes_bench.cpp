// Decoding a stored preset whose one element holds 100,000 distinct
// attributes in no order (what a hostile preset or state chunk may hold)
// against expat parsing the same text in the same run. The preset is read
// as the preset managers read one: hexadecimal text of compressed XML
// through LoadCompressedSubtree; the plain load of the same text and expat
// after zlib's own inflate show where the time goes.
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kAttributes = 100000;

const std::string& ManyAttributesText()
{
    // The numbers 0 to 99999 are shuffled with the fixed seed 77, so the attribute names are
    // distinct and unsorted but the same on every run. Each value is "0." followed by number *
    // 7919 % 100000, so parameter1 gets "0.7919"; the largest product, 99999 * 7919, still fits in
    // an int.
    static const std::string text = [] {
        std::vector<int> numbers(kAttributes);
        for (int i = 0; i < kAttributes; ++i)
            numbers[size_t(i)] = i;
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(77));
        std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings";
        for (int number : numbers)
            document += " parameter" + std::to_string(number) + "=\"0." + std::to_string(number * 7919 % 100000) + "\"";
        document += "/>\n";
        return document;
    }();
    return text;
}

// The preset as a presets file keeps it: the compressed text in hexadecimal.
const MXMLItem& ManyAttributesPreset()
{
    // Built once and kept for the whole process. It carries the "compressed" attribute and the
    // text stored by WriteBinaryTextFromBuffer, which is what LoadCompressedSubtree reads back in
    // BM_DecodePreset100KAttributes.
    static const MXMLItem* preset = [] {
        auto* element = new MXMLItem;
        element->name = "preset";
        element->SetAttribute("compressed", "1");
        const std::string& text = ManyAttributesText();
        element->WriteBinaryTextFromBuffer(text.data(), int32_t(text.size()), true);
        return element;
    }();
    return *preset;
}

const std::string& CompressedManyAttributesText()
{
    static const std::string bytes = [] {
        const std::string& text = ManyAttributesText();
        // compressBound gives the worst-case size; compress2 at level 9 writes the real size back
        // into size, and the string is then cut to it.
        uLongf size = compressBound(uLong(text.size()));
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  uLong(text.size()), 9);
        packed.resize(size);
        return packed;
    }();
    return bytes;
}

void BM_DecodePreset100KAttributes(benchmark::State& state)
{
    const MXMLItem& preset = ManyAttributesPreset();
    for (auto _ : state) {
        MXMLItem settings;
        // A fresh tree is decoded each iteration; the count check below turns a decode that drops
        // attributes into an error instead of a fast, wrong timing.
        LoadCompressedSubtree(preset, settings);
        if (settings.GetAttributeCount() != kAttributes)
            state.SkipWithError("attributes lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ManyAttributesText().size()));
}

void BM_LoadText100KAttributes(benchmark::State& state)
{
    const std::string& text = ManyAttributesText();
    MMemoryStream stream;
    // The stream reads the text in place; each iteration seeks back to the start so that every
    // load reads the whole document.
    stream.Attach(static_cast<const void*>(text.data()), int32_t(text.size()));
    for (auto _ : state) {
        stream.Seek(0, MStream::kFromStart);
        MXMLItem settings;
        settings.Load(stream);
        if (settings.GetAttributeCount() != kAttributes)
            state.SkipWithError("attributes lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Returns the number of attributes, or -1 when expat reports an error.
int ExpatAttributes(const char* text, size_t size)
{
    int attributes = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &attributes);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char*, const XML_Char** names) {
            // The names array holds name and value in turn and ends with a null, so stepping by 2
            // counts one per attribute.
            for (int i = 0; names[i]; i += 2)
                ++*static_cast<int*>(data);
        },
        [](void*, const XML_Char*) {});
    // Passing 1 as the final flag hands expat the whole document in one call.
    const bool ok = XML_Parse(parser, text, int(size), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? attributes : -1;
}

void BM_Expat100KAttributes(benchmark::State& state)
{
    const std::string& text = ManyAttributesText();
    for (auto _ : state) {
        if (ExpatAttributes(text.data(), text.size()) != kAttributes)
            state.SkipWithError("expat failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_InflateAndExpat100KAttributes(benchmark::State& state)
{
    const std::string& packed = CompressedManyAttributesText();
    // The buffer is sized to the uncompressed length; uncompress then sets size to the bytes it
    // wrote, and only those are parsed.
    std::string text(ManyAttributesText().size(), '\0');
    for (auto _ : state) {
        uLongf size = uLongf(text.size());
        uncompress(reinterpret_cast<Bytef*>(text.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size()));
        if (ExpatAttributes(text.data(), size) != kAttributes)
            state.SkipWithError("expat failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_DecodePreset100KAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadText100KAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat100KAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateAndExpat100KAttributes)->Unit(benchmark::kMillisecond);

} // namespace
