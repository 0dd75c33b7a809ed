// UTF-8 conversion of MString against glibc's iconv on the same mixed text.
#include "core/MBuffer.h"
#include "core/MString.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

namespace {

// About 64 KiB of UTF-8 in which one, two, three and four-byte characters mix.
const std::string& SampleUTF8()
{
    // Built once, on the first call. The sentence is repeated until the text reaches 65536 bytes,
    // so the sample ends a little past 64 KiB on a whole sentence.
    static const std::string sample = [] {
        std::string text;
        while (text.size() < 65536)
            text += "Kestrune aligns tracks: caf\xc3\xa9, \xc3\x9f, \xe2\x82\xac 10, "
                    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e, \xf0\x9f\x8e\xb5\xf0\x9f\x8e\xa7. ";
        return text;
    }();
    return sample;
}

MCHARBuffer SampleBuffer()
{
    // Each call returns its own copy of the sample bytes.
    MCHARBuffer buffer;
    buffer.CopyFrom(SampleUTF8().data(), std::int32_t(SampleUTF8().size()));
    return buffer;
}

void Decode_MString(benchmark::State& state)
{
    // The buffer is filled once outside timing; each iteration decodes it into a new MString.
    MCHARBuffer buffer = SampleBuffer();
    for (auto _ : state) {
        MString text;
        text.AssignFromUTF8(buffer);
        benchmark::DoNotOptimize(text.GetLength());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * buffer.GetSize());
}

void Decode_Iconv(benchmark::State& state)
{
    const std::string& sample = SampleUTF8();
    // Naming UTF-16LE rather than plain UTF-16 keeps iconv from writing a byte-order mark.
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    // One unit per input byte is enough: one to three UTF-8 bytes give one unit, and four bytes
    // give two units.
    std::u16string units(sample.size() + 1, u'\0');
    for (auto _ : state) {
        // iconv moves the pointers forward and lowers the counts, so all four are reset every
        // iteration; the const_cast only fits iconv's char** parameter.
        char* in = const_cast<char*>(sample.data());
        char* out = reinterpret_cast<char*>(units.data());
        std::size_t inLeft = sample.size(), outLeft = units.size() * 2;
        iconv(converter, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(outLeft);
    }
    iconv_close(converter);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sample.size()));
}

void Encode_MString(benchmark::State& state)
{
    MString text;
    text.AssignFromUTF8(SampleBuffer());
    for (auto _ : state) {
        MCHARBuffer bytes = text.ToUTF8(false);
        benchmark::DoNotOptimize(bytes.GetSize());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(SampleUTF8().size()));
}

void Encode_Iconv(benchmark::State& state)
{
    MString text;
    text.AssignFromUTF8(SampleBuffer());
    iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
    // Three bytes per unit bound the output: a BMP unit needs at most three, and a surrogate pair
    // of two units needs four.
    std::string bytes(std::size_t(text.GetLength()) * 3 + 1, '\0');
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.GetUnits()));
        char* out = bytes.data();
        // iconv counts input in bytes, two per UTF-16 unit.
        std::size_t inLeft = std::size_t(text.GetLength()) * 2, outLeft = bytes.size();
        iconv(converter, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(outLeft);
    }
    iconv_close(converter);
    // Bytes are counted as the UTF-8 size here and in Decode, so all four rates use the same
    // measure.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(SampleUTF8().size()));
}

} // namespace

BENCHMARK(Decode_MString);
BENCHMARK(Decode_Iconv);
BENCHMARK(Encode_MString);
BENCHMARK(Encode_Iconv);
