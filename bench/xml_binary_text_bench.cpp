// An XML tree of about 1 MB kept as deflated binary text
// (MXMLItem::SaveAsBinaryText) against the floor of the same work: zlib's
// one-call compress2 at level 9 of the tree's written bytes plus a plain
// hexadecimal loop over the result (the budget is 1.5 times that floor).

#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace {

// Builds the shared tree on first call only; the pointer is never freed, so the tree lives for the
// whole run and every benchmark reads the same one.
MXMLItem& BinaryTextTree()
{
    static MXMLItem* root = [] {
        auto* item = new MXMLItem;
        item->name = "settings";
        MMemoryStream measure;
        // The loop has no end test: presets are added until the written text reaches the size
        // checked below.
        for (int i = 0;; ++i) {
            MXMLItem* preset = item->AddSubItem("Preset");
            preset->SetAttribute("name", MString::Format("Preset %d", i));
            for (int p = 0; p < 6; ++p) {
                MXMLItem* parameter = preset->AddSubItem("Parameter");
                parameter->SetAttribute("id", p);
                // The values vary per preset and parameter, for example i = 1, p = 2 gives (7919 +
                // 209458) % 100000 = 17377.
                parameter->SetAttribute("value", (i * 7919 + p * 104729) % 100000);
            }
            // The whole tree is written only every 256 presets (after i = 255, 511, …), so the
            // tree can pass the size by up to 256 presets.
            if (i % 256 == 255) {
                MMemoryStream written;
                item->WriteText(written, true, "utf-8", false);
                // 1 << 20 is 1,048,576 bytes.
                if (written.GetSize() >= (1 << 20))
                    break;
            }
        }
        return item;
    }();
    return *root;
}

void SaveAsBinaryText(benchmark::State& state)
{
    MXMLItem& tree = BinaryTextTree();
    for (auto _ : state) {
        // A fresh holder each iteration keeps one save from reusing the text of the one before.
        MXMLItem holder;
        MXMLItem::SaveAsBinaryText(holder, tree, true);
        // Using the length keeps the saved text from being optimized away.
        benchmark::DoNotOptimize(holder.text.GetLength());
    }
}

void ZlibPlusHexOfTheSameBytes(benchmark::State& state)
{
    MMemoryStream written;
    BinaryTextTree().WriteText(written, true, "utf-8", false);
    const std::string bytes(written.GetBytes(), size_t(written.GetSize()));
    static const char kDigits[] = "0123456789ABCDEF";
    for (auto _ : state) {
        uLongf size = compressBound(uLong(bytes.size()));
        std::string deflated(size, '\0');
        compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), 9);
        std::string hex(size * 2, '\0');
        for (uLongf i = 0; i < size; ++i) {
            const unsigned char byte = static_cast<unsigned char>(deflated[i]);
            hex[2 * i] = kDigits[byte >> 4];
            hex[2 * i + 1] = kDigits[byte & 15];
        }
        benchmark::DoNotOptimize(hex.data());
    }
}

} // namespace

BENCHMARK(SaveAsBinaryText)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibPlusHexOfTheSameBytes)->Unit(benchmark::kMillisecond);
