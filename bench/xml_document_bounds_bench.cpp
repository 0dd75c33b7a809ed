// The bounds of an XML document at full size, each beside reading the same
// XML in the same run:
// - a plain one-line file of 200 MB: read through the product's path it is
//   refused before it is read; through a stream that does not tell its size
//   once 64 MiB are read. The peak memory of each (the counter "peak_MB",
//   the growth of the resident set) is held against the file's size: at
//   most 1.5 times it.
// - a library grown by two imports of 60,000 and 50,000 presets (past the
//   100,000 elements the reader once refused), and one grown by imports to
//   the largest text its writer allows, the next import refused: written
//   and read back whole, beside reading the library as XML.
// - the state of 64 modulators whose shapes are drawn across the graph, one
//   slot (1,260 points each: a screen 1,280 pixels wide) and all eight A-H
//   slots: written and restored whole, beside reading the chunk as XML; at
//   the bound through the VST 2 and VST 3 entry points (2,250 points each,
//   restored whole; 2,350, past it: the host's save is the state before),
//   and the room a drawing asks of such a state beside its save.
// An iteration that does not read back whole stops with an error.
#include "bench/NullPluginAdapter.h"
#include "bench/PresetsBenchOwner.h"
#include "core/MException.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "modulation/MLFO.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/MPresetImport.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetsFile.h"
#include "tests/formats/StateHost.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/OwnHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// --- Peak memory ------------------------------------------------------------------------

int64_t StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, wanted.size(), wanted) == 0)
            return std::atoll(line.c_str() + wanted.size());
    return -1;
}

// The growth of the resident set's peak while call runs, in megabytes (the
// peak is reset first).
template <typename Call>
double PeakGrowthMegabytes(Call&& call)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t before = StatusKilobytes("VmRSS");
    call();
    return double(StatusKilobytes("VmHWM") - before) / 1024.0;
}

std::string TemporaryFolder(const char* name)
{
    const std::string folder = own_home::MakeTemporaryFolder(std::string("kestrune-") + name);
    if (folder.empty())
        std::abort();
    return folder;
}

// A folder of files of hundreds of megabytes, removed with the object.
struct ScratchFolder {
    explicit ScratchFolder(const char* name) : path(TemporaryFolder(name)) {}
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string path;
};

MString Native(const std::string& path)
{
    return MString::From8Bit(path.data(), int32_t(path.size()));
}

// --- A one-line file of 200 MB ------------------------------------------------------------

constexpr int64_t kLineFileBytes = 200 * 1000 * 1000;

// One line of compact presets as the writer puts them, or one element whose
// one attribute value fills the line.
const std::string& OneLineFile(bool elements)
{
    static const ScratchFolder folder("one-line");
    static std::string paths[2];
    std::string& path = paths[elements ? 1 : 0];
    if (path.empty()) {
        path = folder.path + (elements ? "/presets.xml" : "/value.xml");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::string head = elements ? "<presets>" : "<presets value=\"";
        std::fwrite(head.data(), 1, head.size(), file);
        int64_t written = int64_t(head.size());
        std::string block;
        for (int i = 0; block.size() < (1 << 20); ++i)
            block += elements ? "<preset name=\"Preset " + std::to_string(i) + "\" info=\"i\" compressed=\"1\">789C0B0B</preset>"
                              : std::string(64, 'v');
        const std::string tail = elements ? "</presets>" : "\"/>";
        while (written + int64_t(block.size() + tail.size()) <= kLineFileBytes) {
            std::fwrite(block.data(), 1, block.size(), file);
            written += int64_t(block.size());
        }
        const std::string rest = elements ? std::string(size_t(kLineFileBytes - written - int64_t(tail.size())), ' ')
                                          : std::string(size_t(kLineFileBytes - written - int64_t(tail.size())), 'v');
        std::fwrite(rest.data(), 1, rest.size(), file);
        std::fwrite(tail.data(), 1, tail.size(), file);
        std::fclose(file);
    }
    return path;
}

// A file stream that does not tell its size, as a pipe or a deciphering
// stream does not: the reader meets the bound only while it reads.
class SizelessFileStream : public MFileStream {
public:
    using MFileStream::MFileStream;
    int64_t GetSize() override { return MStream::GetSize(); }
};

// Through the product's path for files (the presets file, the configuration).
void BM_PlainOneLine200MBFile(benchmark::State& state)
{
    const std::string& path = OneLineFile(true);
    double peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, PeakGrowthMegabytes([&] {
            MXMLItem item;
            try {
                item.LoadWholeFile(Native(path));
                state.SkipWithError("a 200 MB file was taken");
            } catch (const MException&) {
            }
        }));
    }
    state.counters["peak_MB"] = peak;
    state.counters["of_size"] = peak / (double(kLineFileBytes) / (1 << 20));
}

void BM_PlainOneLine200MBStream(benchmark::State& state)
{
    const bool elements = state.range(0) != 0;
    const std::string& path = OneLineFile(elements);
    double peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, PeakGrowthMegabytes([&] {
            SizelessFileStream file(Native(path), MFileStream::kRead);
            MXMLItem item;
            try {
                item.Load(file);
                state.SkipWithError("a 200 MB document was taken");
            } catch (const MException&) {
            }
        }));
    }
    state.SetLabel(elements ? "compact presets" : "one attribute value");
    state.counters["peak_MB"] = peak;
    state.counters["of_size"] = peak / (double(kLineFileBytes) / (1 << 20));
}

// The reference: the same file's bytes read whole into memory.
void BM_PlainOneLine200MBBytes(benchmark::State& state)
{
    const std::string& path = OneLineFile(true);
    double peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, PeakGrowthMegabytes([&] {
            std::ifstream file(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(bytes.data());
        }));
    }
    state.counters["peak_MB"] = peak;
    state.counters["of_size"] = peak / (double(kLineFileBytes) / (1 << 20));
}

BENCHMARK(BM_PlainOneLine200MBFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainOneLine200MBStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainOneLine200MBBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- A library grown by imports -------------------------------------------------------------

// An import file of presets as a library stores them (compressed, with
// their information), numbered from first.
std::string ImportFile(const std::string& folder, int32_t first, int32_t count)
{
    static const std::string hex = [] {
        MXMLItem settings;
        settings.name = "preset";
        settings.SetAttribute("value", "1");
        MMemoryStream packed;
        settings.SaveCompressed(packed, "utf-8");
        MXMLItem holder;
        holder.WriteBinaryText(packed, false);
        const MCHARBuffer text = holder.text.ToUTF8(false);
        return std::string(text.GetBytes(), size_t(text.GetSize()));
    }();
    const std::string path = folder + "/import-" + std::to_string(first) + ".mpresets";
    std::string text = "<Directory Name=\"Imported\">";
    for (int32_t i = first; i < first + count; ++i)
        text += "<preset name=\"P" + std::to_string(i) + "\" info=\"i\" compressed=\"1\">" + hex + "</preset>";
    text += "</Directory>";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// An import as the presets window makes it: the file read and checked, then
// added to the library's root under the file's lock, and saved.
void Import(MPresetManagerT<PresetsBenchOwner>& manager, const std::string& path)
{
    MXMLItem loaded;
    LoadPresetFile(Native(path), loaded);
    manager.ChangePresets([&] {
        return ImportPresetTree(manager.GetPresets(), loaded, MPresetImportMode::kAdd) > 0;
    });
}

int32_t PresetsInFile(const std::string& path)
{
    std::unique_ptr<MXMLItem> document;
    MString movedTo;
    MString message;
    if (ReadPresetsFile(Native(path), document, movedTo, message) != MPresetsFileRead::kLoaded)
        return -1;
    MPresetList list;
    CollectPresetList(*document, list, false);
    return list.GetCount();
}

void BM_ImportsGrowALibraryPastAnyCount(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const ScratchFolder scratch("grown-library");
        PresetsBenchOwner owner{scratch.path};
        const std::string first = ImportFile(owner.folder, 0, 60000);
        const std::string second = ImportFile(owner.folder, 60000, 50000);
        state.ResumeTiming();
        MPresetManagerT<PresetsBenchOwner> manager;
        manager.Initialize(&owner, "Bench", nullptr);
        Import(manager, first);
        Import(manager, second);
        if (PresetsInFile(owner.folder + "/Benchpresets.xml") != 110000) {
            state.SkipWithError("the library did not read back whole");
            break;
        }
    }
}

// The reference: the grown library read as XML.
void BM_ReadTheGrownLibrary(benchmark::State& state)
{
    const ScratchFolder scratch("grown-library");
    PresetsBenchOwner owner{scratch.path};
    {
        MPresetManagerT<PresetsBenchOwner> manager;
        manager.Initialize(&owner, "Bench", nullptr);
        Import(manager, ImportFile(owner.folder, 0, 60000));
        Import(manager, ImportFile(owner.folder, 60000, 50000));
    }
    for (auto _ : state) {
        MXMLItem library;
        library.LoadWholeFile(Native(owner.folder + "/Benchpresets.xml"));
        if (library.CountSubItems("preset") != 110000)
            state.SkipWithError("the library did not read back whole");
    }
}

// Imports of presets too long to be stored compressed (they stay plain) fill
// the library to exactly the writer's bound; the next import is refused
// with the writer's message and changes nothing; the library reads back
// whole.
void BM_ImportsGrowALibraryToTheWritersBound(benchmark::State& state)
{
    const int64_t bound = MXMLItem::kMaximumDocumentBytes;
    for (auto _ : state) {
        state.PauseTiming();
        const ScratchFolder scratch("bound-library");
        PresetsBenchOwner owner{scratch.path};
        const std::string library = owner.folder + "/Benchpresets.xml";
        auto importFile = [&](const std::string& name, const std::string& value) {
            const std::string path = owner.folder + "/" + name + ".mpresets";
            std::ofstream(path, std::ios::binary)
                << "<Directory Name=\"Imported\"><preset value=\"" + value + "\"/></Directory>";
            return path;
        };
        const std::string big = importFile("big", std::string(size_t(bound) - 4096, 'b'));
        state.ResumeTiming();
        MPresetManagerT<PresetsBenchOwner> manager;
        manager.Initialize(&owner, "Bench", nullptr);
        Import(manager, big);
        // One preset line more fills the file to the bound: "\t<preset value=\"…\"/>\n".
        std::ifstream written(library, std::ios::binary | std::ios::ate);
        const int64_t size = int64_t(written.tellg());
        Import(manager, importFile("rest", std::string(size_t(bound - size - 20), 'r')));
        std::ifstream full(library, std::ios::binary | std::ios::ate);
        if (int64_t(full.tellg()) != bound) {
            state.SkipWithError("the library is not at the bound");
            break;
        }
        std::string refusal;
        try {
            Import(manager, importFile("more", "x"));
        } catch (const MException& exception) {
            const MCHARBuffer text = exception.GetMessage().ToUTF8(false);
            refusal.assign(text.GetBytes(), size_t(text.GetSize()));
        }
        std::ifstream after(library, std::ios::binary | std::ios::ate);
        if (refusal != "The document would be larger than 64 MB; it is not written.") {
            state.SkipWithError("the import past the bound was not refused");
            break;
        }
        if (int64_t(after.tellg()) != bound || PresetsInFile(library) != 2) {
            state.SkipWithError("the library did not read back whole");
            break;
        }
    }
}

void BM_ReadALibraryAtTheWritersBound(benchmark::State& state)
{
    const ScratchFolder scratch("bound-library");
    const std::string path = scratch.path + "/Benchpresets.xml";
    const int64_t bound = MXMLItem::kMaximumDocumentBytes;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Benchpresets>\n\t<preset value=\"";
    const std::string tail = "\"/>\n</Benchpresets>\n";
    std::ofstream(path, std::ios::binary) << head + std::string(size_t(bound) - head.size() - tail.size(), 'b') + tail;
    for (auto _ : state) {
        MXMLItem library;
        library.LoadWholeFile(Native(path));
        if (library.GetSubItemCount() != 1)
            state.SkipWithError("the library did not read back whole");
    }
}

BENCHMARK(BM_ImportsGrowALibraryPastAnyCount)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTheGrownLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportsGrowALibraryToTheWritersBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadALibraryAtTheWritersBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The state of 64 drawn modulators -----------------------------------------------------------

struct ModulatedInstance {
    ModulatedInstance()
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = MModulationEngineConfiguration::kMaxModulators;
        plugin.SetModulationEngine(std::make_unique<MModulationEngineImpl>(configuration));
        const MEditorSize size{100, 100};
        plugin.Initialize("Testrune", "Testrune", "Testrune", "Testmaker", &TestEffectInterface, &size);
        plugin.SetAdapter(&adapter);
    }
    MModulationEngineImpl& Engine() { return *static_cast<MModulationEngineImpl*>(plugin.GetModulationEngine()); }

    NullPluginAdapter adapter;
    MVantrelAudioEffectPlugin plugin;
};

std::vector<char> StateChunk(MVantrelAudioEffectPlugin& plugin)
{
    MMemoryStream chunk;
    plugin.SaveStateChunk(chunk);
    std::vector<char> bytes(size_t(chunk.GetSize()));
    chunk.Seek(0, MStream::kFromStart);
    chunk.Read(bytes.data(), int32_t(bytes.size()));
    return bytes;
}

// Every modulator in use with its shape drawn across a graph of that many
// pixel columns, in one slot or copied to all eight.
void DrawShapes(MVantrelAudioEffectPlugin& plugin, int32_t points, bool everySlot)
{
    MModulationEngineImpl& engine = *static_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
    const int32_t gain = plugin.GetParameterIndexFromID(MString("Gain"));
    for (int32_t m = 0; m < engine.modulators.GetCount(); ++m) {
        MLFO& modulator = *engine.modulators[m];
        modulator.FirstTarget().SetTargetParameter(gain, plugin);
        modulator.FirstTarget().parameterEnabled = true;
        MEnvelope& shape = modulator.shape.envelope;
        shape.points.ClearPointerArray(false, true);
        for (int32_t i = 0; i < points; ++i)
            shape.AddPoint(MEnvelopePoint((i + 0.5) / points, std::sin(0.01 * i + m),
                                          PointFlagLockSides | PointFlagProportional));
    }
    if (!everySlot)
        return;
    for (int32_t slot = MVantrelAudioEffectPlugin::kSlotCount - 1; slot >= 0; --slot) {
        plugin.AdoptSlot(slot);
        plugin.StoreCurrentSlot();
    }
}

bool RestoredWhole(MVantrelAudioEffectPlugin& plugin, int32_t points)
{
    MModulationEngineImpl& engine = *static_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
    for (int32_t m = 0; m < engine.modulators.GetCount(); ++m) {
        const MEnvelope& shape = engine.modulators[m]->shape.envelope;
        if (shape.GetCount() != points)
            return false;
        for (int32_t i = 0; i < points; ++i)
            if (std::fabs(shape[i].x - (i + 0.5) / points) > 1e-12 || std::fabs(shape[i].y - std::sin(0.01 * i + m)) > 1e-11)
                return false;
    }
    return true;
}

void BM_StateOf64DrawnModulators(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    const bool everySlot = state.range(1) != 0;
    ModulatedInstance source;
    DrawShapes(source.plugin, points, everySlot);
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::vector<char> chunk = StateChunk(source.plugin);
        bytes = int64_t(chunk.size());
        ModulatedInstance copy;
        if (!copy.plugin.LoadStateChunk(chunk.data(), int32_t(chunk.size())) || !RestoredWhole(copy.plugin, points))
            state.SkipWithError("the state did not restore whole");
    }
    state.counters["chunk_MB"] = double(bytes) / (1 << 20);
}

// The reference: the chunk read as XML.
void BM_StateOf64DrawnModulatorsXML(benchmark::State& state)
{
    ModulatedInstance source;
    DrawShapes(source.plugin, int32_t(state.range(0)), state.range(1) != 0);
    const std::vector<char> chunk = StateChunk(source.plugin);
    for (auto _ : state) {
        MMemoryStream stream;
        stream.Attach(static_cast<const void*>(chunk.data()), int32_t(chunk.size()));
        MXMLItem settings;
        settings.LoadCompressed(stream);
        if (settings.name.IsEmpty())
            state.SkipWithError("the chunk did not read");
    }
}

BENCHMARK(BM_StateOf64DrawnModulators)->Args({1260, 0})->Args({1260, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StateOf64DrawnModulatorsXML)->Args({1260, 0})->Args({1260, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The state at its bound through a host's entry points ---------------------------------

// 64 modulators behind the VST 2 or the VST 3 adapter, as a host makes it.
std::unique_ptr<format_test::StateHost> HostedModulatedInstance(bool vst3)
{
    auto* plugin = new MVantrelAudioEffectPlugin();
    MModulationEngineConfiguration configuration;
    configuration.modulators = MModulationEngineConfiguration::kMaxModulators;
    plugin->SetModulationEngine(std::make_unique<MModulationEngineImpl>(configuration));
    const MEditorSize size{100, 100};
    plugin->Initialize("Testrune", "Testrune", "Testrune", "Testmaker", &TestEffectInterface, &size);
    return std::make_unique<format_test::StateHost>(vst3 ? format_test::StateFormat::VST3 : format_test::StateFormat::VST2,
                                                    MPluginInstance::Adopt(plugin));
}

// A drawn state at the 64 MB bound, through the VST 2 (0) or VST 3 (1)
// entry points: all eight A-H slots of 64 modulators drawn with 2,250
// points each (62.5 MiB, under the bound) is saved and restored whole;
// drawn with 2,350 (past the bound) the host's save is the state before,
// whole, and the user is to be told.
void BM_DrawnStateAtTheBoundThroughTheHost(benchmark::State& state)
{
    const bool vst3 = state.range(0) != 0;
    const std::unique_ptr<format_test::StateHost> source = HostedModulatedInstance(vst3);
    auto& plugin = static_cast<MVantrelAudioEffectPlugin&>(source->Plugin());
    int64_t bytes = 0;
    bool saved = false;
    for (auto _ : state) {
        DrawShapes(plugin, 2250, true);
        const std::string under = source->Save(saved);
        bytes = int64_t(under.size());
        const std::unique_ptr<format_test::StateHost> copy = HostedModulatedInstance(vst3);
        if (!saved || !copy->Load(under) ||
            !RestoredWhole(static_cast<MVantrelAudioEffectPlugin&>(copy->Plugin()), 2250)) {
            state.SkipWithError("the state under the bound did not restore whole");
            break;
        }
        DrawShapes(plugin, 2350, true);
        if (source->Save(saved) != under || !saved || plugin.GetUntoldMessage().IsEmpty()) {
            state.SkipWithError("the host did not get the state before, or the user is not told");
            break;
        }
    }
    state.SetLabel(vst3 ? "VST3" : "VST2");
    state.counters["chunk_MB"] = double(bytes) / (1 << 20);
}

// What a stroke's first point costs at the bound: the state written whole
// to count it (MAudioPlugin::GetStateRoom), beside the host's save of it.
void BM_StateRoomAtTheBound(benchmark::State& state)
{
    ModulatedInstance instance;
    DrawShapes(instance.plugin, 2250, true);
    const bool room = state.range(0) != 0;
    for (auto _ : state) {
        if (room) {
            benchmark::DoNotOptimize(instance.plugin.GetStateRoom());
        } else {
            MMemoryStream chunk;
            instance.plugin.SaveStateChunk(chunk);
        }
    }
    state.SetLabel(room ? "the room" : "the save");
}

BENCHMARK(BM_DrawnStateAtTheBoundThroughTheHost)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StateRoomAtTheBound)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
