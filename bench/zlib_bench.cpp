// The compressed stream against zlib called directly, on about 1 MB of
// XML-like text, at level 9 both ways. The stream writes the document in
// 4096-byte pieces into a memory stream (as the XML writer does) and reads it
// back in 4096-byte pieces; zlib gets the whole document in one call.

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace {

// Built once and shared: presets are appended until the text reaches 1,048,576 bytes, so the
// document ends slightly past that, plus the closing tag.
const std::string& Document()
{
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Presets>\n";
        for (int i = 0; xml.size() < (1 << 20); ++i) {
            xml += "  <Preset name=\"Preset " + std::to_string(i) + "\" author=\"Vantrel\">\n";
            for (int p = 0; p < 6; ++p)
                xml += "    <Parameter id=\"" + std::to_string(p) + "\" value=\"" + std::to_string((i * 7919 + p * 104729) % 100000) + "\"/>\n";
            xml += "  </Preset>\n";
        }
        return xml + "</Presets>\n";
    }();
    return text;
}

const std::string& Compressed()
{
    static const std::string compressed = [] {
        const std::string& text = Document();
        // compressBound gives the worst-case capacity; compress2 then overwrites size with the
        // length it wrote, and resize trims to it.
        uLongf size = compressBound(uLong(text.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9);
        out.resize(size);
        return out;
    }();
    return compressed;
}

// Both directions report the uncompressed document size per iteration, so the four throughputs
// compare directly.
void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

void StreamCompress(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        // Target and stream are made anew each iteration, so their setup is timed along with the
        // compression.
        MMemoryStream target;
        MZLibStream zlib;
        zlib.Init(&target, true, 100);
        // The last piece takes the remainder: for a document of 1,050,000 bytes, 256 full pieces
        // cover 1,048,576 bytes and a final write carries 1,424.
        for (size_t at = 0; at < text.size(); at += 4096)
            zlib.Write(text.data() + at, int32_t(std::min<size_t>(4096, text.size() - at)));
        // Finish writes out what deflate still holds; without it the target lacks the end of the
        // stream.
        zlib.Finish();
        benchmark::DoNotOptimize(target.GetSize());
    }
    SetBytes(state);
}
BENCHMARK(StreamCompress)->Unit(benchmark::kMillisecond);

void ZlibCompress(benchmark::State& state)
{
    const std::string& text = Document();
    // The output buffer is allocated once outside the loop, so this timing holds no allocation.
    std::string out(compressBound(uLong(text.size())), '\0');
    for (auto _ : state) {
        // size must be reset to the capacity each time, because compress2 replaces it with the
        // compressed length.
        uLongf size = uLongf(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9);
        benchmark::DoNotOptimize(size);
    }
    SetBytes(state);
}
BENCHMARK(ZlibCompress)->Unit(benchmark::kMillisecond);

void StreamDecompress(benchmark::State& state)
{
    const std::string& compressed = Compressed();
    std::string out(4096, '\0');
    for (auto _ : state) {
        MMemoryStream source;
        source.Attach(static_cast<const void*>(compressed.data()), int32_t(compressed.size()));
        MZLibStream zlib;
        zlib.Init(&source, false, 100);
        // A read shorter than 4096 marks the end; when the length is an exact multiple, the next
        // read returns 0 and also stops the loop.
        while (zlib.Read(out.data(), 4096) == 4096) {
        }
        benchmark::DoNotOptimize(zlib.GetPosition());
    }
    SetBytes(state);
}
BENCHMARK(StreamDecompress)->Unit(benchmark::kMillisecond);

void ZlibDecompress(benchmark::State& state)
{
    const std::string& compressed = Compressed();
    // The buffer is exactly the document's length, the capacity uncompress needs to restore it in
    // one call.
    std::string out(Document().size(), '\0');
    for (auto _ : state) {
        // Reset to the capacity, since uncompress overwrites size with the length it produced.
        uLongf size = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size()));
        benchmark::DoNotOptimize(size);
    }
    SetBytes(state);
}
BENCHMARK(ZlibDecompress)->Unit(benchmark::kMillisecond);

} // namespace
