#include "tools/host/MAlignmentJob.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <thread>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "plugin/MPluginCodes.h"
#include "product/MTrackAlignmentDistance.h"
#include "tools/host/MKestruneState.h"
#include "tools/host/MVST2Host.h"
#include "tools/wav/MWaveStream.h"

namespace {

constexpr double kTempo = 120.0;
// The editor's "Analyse" button through the product interface function.
constexpr int64_t kCommandCode = MPluginCode::kCommand;
constexpr uint64_t kAnalyse = 1;

[[noreturn]] void Fail(const std::string& message)
{
    MThrowUntranslated(MString::From8Bit(message.data(), static_cast<int32_t>(message.size())));
}

using Instances = std::vector<std::unique_ptr<MVST2Instance>>;

Instances CreateInstances(const MVST2Library& library, MVST2Transport& transport, const MAlignmentOptions& options,
                          const std::vector<MWaveAudio>& tracks, int32_t sampleRate)
{
    Instances instances;
    for (const MWaveAudio& track : tracks)
        instances.push_back(std::make_unique<MVST2Instance>(library, transport, sampleRate, options.blockSize,
                                                            track.GetChannelCount()));
    return instances;
}

// The options as the effect stores them: group "A", the main track, and the
// analysis settings of the instance where "Analyse" is pressed.
void ConfigureInstance(MVST2Instance& instance, const MAlignmentOptions& options, bool mainTrack)
{
    MKestruneState state(instance.GetChunk());
    state.SetText("parameterGroupEnum", "A");
    state.SetInteger("MainTrack", mainTrack ? 1 : 0);
    state.SetInteger("GroupBypass", 0);
    if (options.maxDelayMilliseconds >= 0.0)
        state.SetNumber("parameterMaxDelay", options.maxDelayMilliseconds * 0.001);
    if (options.algorithm >= 0)
        state.SetText("parameterAlgorithmEnum", options.algorithm == 1 ? "Standard with phase" : "Standard");
    if (options.noiseFloorSet)
        // The stored value is the square root of the floor's gain.
        state.SetNumber("parameterNoiseFloor", std::sqrt(std::pow(10.0, options.noiseFloorDecibels / 20.0)));
    instance.SetChunk(state.Encode());
}

// Plays every track through its instance on its own thread, looping the
// material, until `stop` is set; every instance gets the same block at the
// same transport position.
class MPlayer {
public:
    MPlayer(Instances& instances, const std::vector<MWaveAudio>& tracks, MVST2Transport& transport,
            int32_t blockSize)
        : fInstances(instances), fTracks(tracks), fTransport(transport), fBlockSize(blockSize)
    {
        for (const MWaveAudio& track : tracks)
            fBuffers.emplace_back(static_cast<size_t>(track.GetChannelCount()),
                                  std::vector<float>(static_cast<size_t>(blockSize)));
        fThread = std::thread([this] { Run(); });
    }
    ~MPlayer() { Stop(); }

    void Stop()
    {
        fStop.store(true);
        if (fThread.joinable())
            fThread.join();
    }

private:
    void Run()
    {
        int64_t position = 0;
        while (!fStop.load()) {
            for (size_t t = 0; t < fTracks.size(); ++t) {
                const MWaveAudio& track = fTracks[t];
                const int64_t length = std::max<int64_t>(track.GetFrameCount(), 1);
                float* channels[kMaxWaveChannels] = {};
                for (int32_t c = 0; c < track.GetChannelCount(); ++c) {
                    std::vector<float>& block = fBuffers[t][static_cast<size_t>(c)];
                    const std::vector<float>& source = track.channels[static_cast<size_t>(c)];
                    for (int32_t i = 0; i < fBlockSize; ++i) {
                        const int64_t at = (position + i) % length;
                        block[static_cast<size_t>(i)] = source.empty() ? 0.0f : source[static_cast<size_t>(at)];
                    }
                    channels[c] = block.data();
                }
                fInstances[t]->Process(channels, fBlockSize);
            }
            fTransport.Advance(fBlockSize);
            position += fBlockSize;
        }
    }

    Instances& fInstances;
    const std::vector<MWaveAudio>& fTracks;
    MVST2Transport& fTransport;
    int32_t fBlockSize;
    std::vector<std::vector<std::vector<float>>> fBuffers;
    std::atomic<bool> fStop{false};
    std::thread fThread;
};

// Renders every whole track, padded with silence to `length` frames.
std::vector<MWaveAudio> Render(Instances& instances, const std::vector<MWaveAudio>& tracks,
                               MVST2Transport& transport, int32_t blockSize, int64_t length)
{
    std::vector<MWaveAudio> rendered(tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        rendered[t].format = tracks[t].format;
        rendered[t].channels.assign(tracks[t].channels.size(), std::vector<float>(static_cast<size_t>(length)));
        for (size_t c = 0; c < tracks[t].channels.size(); ++c)
            std::copy_n(tracks[t].channels[c].begin(), tracks[t].GetFrameCount(), rendered[t].channels[c].begin());
    }
    transport.Rewind();
    for (int64_t position = 0; position < length; position += blockSize) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(blockSize, length - position));
        for (size_t t = 0; t < tracks.size(); ++t) {
            float* channels[kMaxWaveChannels] = {};
            for (size_t c = 0; c < rendered[t].channels.size(); ++c)
                channels[c] = rendered[t].channels[c].data() + position;
            instances[t]->Process(channels, n);
        }
        transport.Advance(n);
    }
    return rendered;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string OutputPath(const MAlignmentOptions& options, const std::string& input)
{
    std::string directory = options.outputDirectory;
    if (directory.empty()) {
        const size_t slash = input.find_last_of('/');
        directory = slash == std::string::npos ? "." : input.substr(0, slash);
    }
    if (directory.empty())
        directory = "/";
    if (directory.back() != '/')
        directory += '/';
    return directory + BaseName(input) + "-aligned.wav";
}

}  // namespace

MAlignmentResult AlignTracks(const MAlignmentOptions& options, const std::vector<MWaveAudio>& tracks,
                             std::vector<MWaveAudio>& aligned, std::ostream& log)
{
    if (tracks.size() < 2)
        Fail("Alignment needs at least two tracks.");
    if (options.files.size() != tracks.size())
        Fail("Every track needs its file name.");
    if (options.mainTrack < 0 || options.mainTrack >= static_cast<int32_t>(tracks.size()))
        Fail("The main track must be one of the " + std::to_string(tracks.size()) + " tracks.");
    if (options.blockSize < 16 || options.blockSize > 8192)
        Fail("The block size must be 16 to 8192 samples.");
    const int32_t sampleRate = tracks[0].format.sampleRate;
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].format.sampleRate != sampleRate)
            Fail(options.files[t] + ": the sample rate differs from the first track's (" + std::to_string(sampleRate) +
                 " Hz).");
        if (tracks[t].GetFrameCount() < 1)
            Fail(options.files[t] + ": the track holds no audio.");
    }

    MVST2Library library(options.libraryPath);
    if (library.GetInterfaceFunction() == nullptr)
        Fail("The library does not export the product interface function.");
    MVST2Transport transport(sampleRate, kTempo);
    MAlignmentResult result;
    result.sampleRate = sampleRate;
    std::vector<std::vector<uint8_t>> states;
    {
        Instances instances = CreateInstances(library, transport, options, tracks, sampleRate);
        for (size_t t = 0; t < instances.size(); ++t)
            ConfigureInstance(*instances[t], options, static_cast<int32_t>(t) == options.mainTrack);
        void* effect = instances[static_cast<size_t>(options.mainTrack)]->GetEffectObject();
        if (effect == nullptr)
            Fail("The main track's instance hands out no effect object.");

        log << "Analysing " << tracks.size() << " tracks at " << sampleRate << " Hz...\n";
        int64_t done = 0;
        {
            MPlayer player(instances, tracks, transport, options.blockSize);
            MPluginArguments arguments(kAnalyse, 0);
            done = library.GetInterfaceFunction()(effect, kCommandCode, &arguments);
        }
        if (done != 1)
            Fail("Analysis has not been done.");
        for (const auto& instance : instances)
            states.push_back(instance->GetChunk());
    }

    int64_t length = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        MKestruneState state(states[t]);
        MTrackResult track;
        track.file = options.files[t];
        track.output = OutputPath(options, options.files[t]);
        track.channels = tracks[t].GetChannelCount();
        track.frames = tracks[t].GetFrameCount();
        track.mainTrack = state.GetInteger("MainTrack") != 0;
        track.requestedDelay = static_cast<int32_t>(state.GetInteger("RequestedDelay"));
        track.manualDelay = static_cast<int32_t>(state.GetInteger("parameterDelay"));
        track.invertPhase = state.GetInteger("InvertPhase") != 0;
        track.totalDelay = std::max(0, track.requestedDelay + track.manualDelay);
        track.milliseconds = track.totalDelay * 1000.0 / sampleRate;
        length = std::max(length, track.frames + track.totalDelay);
        result.tracks.push_back(track);
    }

    // Fresh instances take the analysed states, as a host reopening the
    // session would: their delay lines start silent.
    log << "Rendering...\n";
    transport.Rewind();
    Instances renderers = CreateInstances(library, transport, options, tracks, sampleRate);
    for (size_t t = 0; t < renderers.size(); ++t)
        renderers[t]->SetChunk(states[t]);
    aligned = Render(renderers, tracks, transport, options.blockSize, length);
    return result;
}

MAlignmentResult AlignFiles(const MAlignmentOptions& options, std::ostream& log)
{
    // Two tracks of one name would overwrite each other's aligned file.
    std::set<std::string> outputs;
    for (const std::string& file : options.files)
        if (!outputs.insert(OutputPath(options, file)).second)
            Fail(file + ": another track is written to " + OutputPath(options, file) + " as well.");
    if (!options.outputDirectory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outputDirectory, error);
        if (error)
            Fail(options.outputDirectory + ": the folder cannot be created.");
    }
    std::vector<MWaveAudio> tracks;
    for (const std::string& file : options.files) {
        try {
            tracks.push_back(ReadWaveFile(file));
        } catch (const MException& exception) {
            Fail(file + ": " + ExceptionText(exception));
        }
    }
    std::vector<MWaveAudio> aligned;
    MAlignmentResult result = AlignTracks(options, tracks, aligned, log);
    for (size_t t = 0; t < aligned.size(); ++t) {
        try {
            WriteWaveFile(result.tracks[t].output, aligned[t]);
        } catch (const MException& exception) {
            Fail(result.tracks[t].output + ": " + ExceptionText(exception));
        }
    }
    return result;
}

std::string ExceptionText(const MException& exception)
{
    const MCHARBuffer text = exception.GetMessage().ToUTF8(true);
    return std::string(text.GetPointer());
}

std::string FormatFixed(double value, int32_t digits)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, digits);
    return std::string(text, end.ptr);
}

std::string FormatDistance(double milliseconds)
{
    const MLogDistance distance = ComputeLogDistance(milliseconds);
    return FormatFixed(distance.metric, 1) + (distance.near ? " cm / " : " m / ") + FormatFixed(distance.imperial, 1) +
           (distance.near ? " inch" : " ft");
}

void PrintResultTable(const MAlignmentResult& result, std::ostream& out)
{
    for (const MTrackResult& track : result.tracks) {
        out << track.file << (track.mainTrack ? "  (main track)" : "") << "\n"
            << "    delay " << track.totalDelay << " samples, " << FormatFixed(track.milliseconds, 1) << " ms, "
            << FormatDistance(track.milliseconds) << ", polarity " << (track.invertPhase ? "inverted" : "normal")
            << "\n    -> " << track.output << "\n";
    }
}

std::string QuoteJSON(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void PrintResultJSON(const MAlignmentResult& result, std::ostream& out)
{
    out << "{\"sampleRate\": " << result.sampleRate << ", \"tracks\": [";
    for (size_t t = 0; t < result.tracks.size(); ++t) {
        const MTrackResult& track = result.tracks[t];
        out << (t ? ", " : "") << "{\"file\": " << QuoteJSON(track.file) << ", \"output\": " << QuoteJSON(track.output)
            << ", \"MainTrack\": " << (track.mainTrack ? "true" : "false")
            << ", \"RequestedDelay\": " << track.requestedDelay << ", \"Delay\": " << track.manualDelay
            << ", \"InvertPhase\": " << (track.invertPhase ? "true" : "false")
            << ", \"totalDelaySamples\": " << track.totalDelay
            << ", \"totalDelayMs\": " << FormatFixed(track.milliseconds, 4) << "}";
    }
    out << "]}\n";
}
