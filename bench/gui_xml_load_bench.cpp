// Loading a 1,000-control GUI description into a window and giving the
// window its first layout, against parsing the same XML text with the io
// parser alone, in the same run. The load benchmark also times its own
// parse step and reports the whole as a multiple of it ("x_parse"; the
// goal is at most 3). Its steps are timed in the thread's CPU time, which a
// shared machine's other load leaves mostly alone.
//
// Both benchmarks first settle the C heap (SettleGuiBenchHeap): otherwise
// the allocator hands the memory of each deleted window back to the system
// and the next parse faults it in again, so the parse step timed inside the
// load loop ran up to three times slower than the same parse on its own,
// and by a varying amount. With the heap settled, both sides reuse freed
// memory alike and the reference is the parse's own work.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <string>

#include "gui/MControl.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "tests/support/gui/TestWindows.h"

namespace {

constexpr int kGuiBenchControls = 1000;

// Rows of a label, a knob with its value, a button and a tracker in
// panels of 25 controls, in a grid: kGuiBenchControls controls in all.
const std::string& GuiDescription()
{
    static const std::string text = [] {
        std::string xml = "<window caption=\"Bench\"><grid columns=\"4\">";
        int made = 0;
        int panel = 0;
        while (made < kGuiBenchControls) {
            xml += "<panel id=\"panel" + std::to_string(panel++) + "\"><grid columns=\"4\">";
            ++made;
            for (int i = 0; i < 24 && made < kGuiBenchControls; ++i, ++made) {
                const std::string id = std::to_string(made);
                switch (i % 4) {
                case 0:
                    xml += "<static id=\"s" + id + "\" text=\"Gain " + id + "\"/>";
                    break;
                case 1:
                    xml += "<knob id=\"k" + id + "\"><value type=\"double\" min=\"0\" max=\"1\" default=\"0.5\"/></knob>";
                    break;
                case 2:
                    xml += "<button id=\"b" + id + "\" text=\"Apply\" layoutplacement=\"left,top\"/>";
                    break;
                default:
                    xml += "<tracker id=\"t" + id + "\"><value type=\"int\" min=\"0\" max=\"100\"/></tracker>";
                    break;
                }
            }
            xml += "</grid></panel>";
        }
        xml += "</grid></window>";
        return xml;
    }();
    return text;
}

double GuiThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int32_t CountGuiControls(MControl* control)
{
    int32_t count = 0;
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
        count += 1 + CountGuiControls(control->GetChild(i));
    return count;
}

// Freeing one block above glibc's mmap threshold raises that threshold and
// the trim threshold with it (its own rule for a process that frees large
// buffers), so the heap keeps a deleted window's memory for the next one.
// Harmless on other allocators.
void SettleGuiBenchHeap()
{
    constexpr size_t kGuiBenchHeapBlock = size_t(16) << 20;
    void* block = malloc(kGuiBenchHeapBlock);
    benchmark::DoNotOptimize(block);
    free(block);
}

void ParseGuiXml(MMemoryStream& stream, MXMLItem& root)
{
    stream.Seek(0, MStream::kFromStart);
    root.Load(stream);
}

void GuiXml_ParseOnly(benchmark::State& state)
{
    const std::string& text = GuiDescription();
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(text.data()), int32_t(text.size()));
    SettleGuiBenchHeap();
    for (auto _ : state) {
        MXMLItem root;
        ParseGuiXml(stream, root);
        benchmark::DoNotOptimize(root.GetSubItemCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(GuiXml_ParseOnly)->Unit(benchmark::kMillisecond);

void GuiXml_LoadAndFirstLayout(benchmark::State& state)
{
    gui_test::TestWindows windows;
    const std::string& text = GuiDescription();
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(text.data()), int32_t(text.size()));
    double parseSeconds = 0, loadSeconds = 0, wholeSeconds = 0;
    int32_t controls = 0;
    SettleGuiBenchHeap();
    for (auto _ : state) {
        const double start = GuiThreadSeconds();
        MXMLItem root;
        ParseGuiXml(stream, root);
        const double parsed = GuiThreadSeconds();
        auto* window = new MControl(nullptr, "bench");
        window->LoadFromXml(root);
        const double loaded = GuiThreadSeconds();
        window->SetFlag(MControlFlag::AutoSaveState, false);
        window->InitAsWindow(nullptr, "", 0, {0, 0}, {1, 1}, false);
        window->PrepareWindowForDisplay();
        const double laidOut = GuiThreadSeconds();
        state.PauseTiming();
        controls = CountGuiControls(window);
        delete window;
        state.ResumeTiming();
        parseSeconds += parsed - start;
        loadSeconds += loaded - parsed;
        wholeSeconds += laidOut - start;
    }
    state.counters["x_parse"] = parseSeconds > 0 ? wholeSeconds / parseSeconds : 0;
    // The share of the elements' loading (the rest is the layout).
    state.counters["load_x_parse"] = parseSeconds > 0 ? loadSeconds / parseSeconds : 0;
    // The parse step per iteration, to set beside GuiXml_ParseOnly's time.
    state.counters["parse_ms"] = state.iterations() > 0 ? parseSeconds * 1e3 / double(state.iterations()) : 0;
    state.counters["controls"] = controls;
}
BENCHMARK(GuiXml_LoadAndFirstLayout)->Unit(benchmark::kMillisecond);

}  // namespace
