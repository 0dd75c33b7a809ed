#include "tools/host/MAlignmentJob.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

#include "core/MException.h"
#include "plugin/MPluginCodes.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "tools/host/MAlignmentReport.h"
#include "tools/host/MAnalysisStretch.h"
#include "tools/host/MKestruneState.h"
#include "tools/host/MOutputPlan.h"
#include "tools/host/MToolFailure.h"
#include "tools/host/MVST2Host.h"
#include "tools/wav/MWaveStream.h"

namespace {

constexpr double kTempo = 120.0;

std::string FormatSeconds(int64_t frames, int32_t sampleRate)
{
    return FormatFixed(static_cast<double>(frames) / sampleRate, 3) + " s";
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

// One block of every track at one transport position, read from `start`
// of each take.
class MBlockPlayer {
public:
    MBlockPlayer(const std::vector<MAudioSource*>& tracks, int32_t blockSize) : fBlockSize(blockSize)
    {
        for (MAudioSource* track : tracks)
            fBuffers.emplace_back(static_cast<size_t>(track->GetChannelCount()),
                                  std::vector<float>(static_cast<size_t>(blockSize)));
    }

    // Reads `count` frames of track `t` from `start` into the block's
    // buffers; channels[c] point at them.
    float* const* Read(MAudioSource& track, size_t t, int64_t start, int32_t count)
    {
        for (size_t c = 0; c < fBuffers[t].size(); ++c)
            fChannels[c] = fBuffers[t][c].data();
        track.Read(start, count, fChannels);
        return fChannels;
    }
    int32_t GetBlockSize() const noexcept { return fBlockSize; }

private:
    int32_t fBlockSize;
    std::vector<std::vector<std::vector<float>>> fBuffers;
    float* fChannels[kMaxWaveChannels] = {};
};

int64_t Command(const MVST2Library& library, void* effect, uint64_t command)
{
    MPluginArguments arguments(command, 0);
    return library.GetInterfaceFunction()(effect, MPluginCode::kCommand, &arguments);
}

// Plays the analysed tracks from `start` of every take: two blocks before
// it, "Analyse" armed in the main track's instance after the first, so the
// effect records from `start` on; the blocks go on until the group step has
// evaluated the recording. Answers every track's state.
std::vector<std::vector<uint8_t>> Analyse(const MVST2Library& library, const MAlignmentOptions& options,
                                          const std::vector<MAudioSource*>& tracks, size_t mainTrack,
                                          int32_t sampleRate, int64_t start)
{
    MVST2Transport transport(sampleRate, kTempo);
    std::vector<std::unique_ptr<MVST2Instance>> instances;
    for (size_t t = 0; t < tracks.size(); ++t) {
        instances.push_back(std::make_unique<MVST2Instance>(library, transport, sampleRate, options.blockSize,
                                                            tracks[t]->GetChannelCount()));
        ConfigureInstance(*instances.back(), options, t == mainTrack);
    }
    void* effect = instances[mainTrack]->GetEffectObject();
    if (effect == nullptr)
        Fail("The main track's instance hands out no effect object.");

    MBlockPlayer player(tracks, options.blockSize);
    const int32_t block = options.blockSize;
    auto play = [&](int64_t position) {
        for (size_t t = 0; t < tracks.size(); ++t)
            instances[t]->Process(player.Read(*tracks[t], t, position, block), block);
        transport.Advance(block);
    };
    // The first block only opens the group's cycle; the group step of the
    // next one chooses the first block as the start, and every member
    // records from the second block after it.
    play(start - 2 * block);
    if (Command(library, effect, KestruneAudioEffectPlugin::kCommandArmAnalysis) != 1)
        Fail("The analysis could not be started.");
    play(start - block);
    const int64_t blocks = GetRecordedLength(sampleRate) / block + 3;
    bool done = false;
    for (int64_t b = 0; b < blocks && !done; ++b) {
        play(start + b * block);
        done = Command(library, effect, KestruneAudioEffectPlugin::kCommandIsAnalysisDone) == 1;
    }
    if (!done)
        Fail("Analysis has not been done.");
    std::vector<std::vector<uint8_t>> states;
    for (const auto& instance : instances)
        states.push_back(instance->GetChunk());
    return states;
}

// Renders each track alone through a fresh instance holding its state, as
// a host reopening the session would (its delay line starts silent), block
// by block into the sink.
void Render(const MVST2Library& library, const MAlignmentOptions& options, const std::vector<MAudioSource*>& tracks,
            const std::vector<std::vector<uint8_t>>& states, int32_t sampleRate, int64_t length,
            MAlignedTrackSink& sink)
{
    MBlockPlayer player(tracks, options.blockSize);
    for (size_t t = 0; t < tracks.size(); ++t) {
        MVST2Transport transport(sampleRate, kTempo);
        MVST2Instance instance(library, transport, sampleRate, options.blockSize, tracks[t]->GetChannelCount());
        instance.SetChunk(states[t]);
        sink.Begin(t, length);
        for (int64_t position = 0; position < length; position += options.blockSize) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(options.blockSize, length - position));
            float* const* channels = player.Read(*tracks[t], t, position, n);
            instance.Process(channels, n);
            sink.Write(channels, n);
            transport.Advance(n);
        }
        sink.End();
    }
}

// The aligned files, each streamed beside its target and moved into place
// once whole.
class MFileSink : public MAlignedTrackSink {
public:
    MFileSink(const std::vector<std::string>& outputs, const std::vector<std::unique_ptr<MWaveReader>>& readers,
              bool replace)
        : fOutputs(outputs), fReaders(readers), fReplace(replace)
    {
    }
    void Begin(size_t track, int64_t frames) override
    {
        fTrack = track;
        const MWaveLayout& layout = fReaders[track]->GetLayout();
        Guard([&] {
            fWriter = std::make_unique<MWaveWriter>(fOutputs[track], layout.format, layout.channels, layout.chunks,
                                                    frames);
        });
    }
    void Write(const float* const* channels, int32_t count) override
    {
        Guard([&] { fWriter->Write(channels, count); });
    }
    void End() override
    {
        Guard([&] { fWriter->Commit(fReplace); });
        fWriter.reset();
    }

private:
    // Names the file in the message.
    template <typename Work>
    void Guard(Work work)
    {
        try {
            work();
        } catch (const MException& exception) {
            Fail(fOutputs[fTrack] + ": " + ExceptionText(exception));
        }
    }

    const std::vector<std::string>& fOutputs;
    const std::vector<std::unique_ptr<MWaveReader>>& fReaders;
    bool fReplace;
    size_t fTrack = 0;
    std::unique_ptr<MWaveWriter> fWriter;
};

}  // namespace

bool MAlignmentResult::AllAligned() const
{
    return std::all_of(tracks.begin(), tracks.end(),
                       [](const MTrackResult& track) { return track.problem == MTrackProblem::kNone; });
}

MAlignmentResult AlignTracks(const MAlignmentOptions& options, const std::vector<MAudioSource*>& tracks,
                             MAlignedTrackSink& sink, std::ostream& log)
{
    if (tracks.size() < 2)
        Fail("Alignment needs at least two tracks.");
    if (options.files.size() != tracks.size())
        Fail("Every track needs its file name.");
    if (options.mainTrack < 0 || options.mainTrack >= static_cast<int32_t>(tracks.size()))
        Fail("The main track must be one of the " + std::to_string(tracks.size()) + " tracks.");
    if (options.blockSize < 16 || options.blockSize > 8192)
        Fail("The block size must be 16 to 8192 samples.");
    const size_t mainTrack = static_cast<size_t>(options.mainTrack);
    const int32_t sampleRate = tracks[0]->GetSampleRate();
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t]->GetSampleRate() != sampleRate)
            Fail(options.files[t] + ": the sample rate differs from the first track's (" + std::to_string(sampleRate) +
                 " Hz).");
        if (tracks[t]->GetFrameCount() < 1)
            Fail(options.files[t] + ": the track holds no audio.");
    }

    MAlignmentResult result;
    result.sampleRate = sampleRate;
    result.noiseFloorDecibels = options.noiseFloorSet ? options.noiseFloorDecibels : kDefaultNoiseFloorDecibels;
    const float floor = static_cast<float>(std::pow(10.0, result.noiseFloorDecibels / 20.0));
    const std::string floorText = " above the noise floor (" + FormatFixed(result.noiseFloorDecibels, 1) + " dB)";
    const double maxDelayMilliseconds =
        options.maxDelayMilliseconds >= 0.0 ? options.maxDelayMilliseconds : kDefaultMaxDelayMilliseconds;
    result.maxDelaySamples = static_cast<int32_t>(maxDelayMilliseconds * 0.001 * sampleRate);

    // The stretch: from the option, or a search window before the point
    // where the main track rises out of its pre-roll, so that a track that
    // hears the source earlier still has its onset inside.
    MAudioSource& main = *tracks[mainTrack];
    const std::string& mainFile = options.files[mainTrack];
    const int32_t window = GetLevelWindow(sampleRate);
    if (options.analyseFromSeconds >= 0.0) {
        result.analysisStartGiven = true;
        result.analysisStart = std::llround(options.analyseFromSeconds * sampleRate);
        if (result.analysisStart >= main.GetFrameCount())
            Fail("--analyse-from " + FormatSeconds(result.analysisStart, sampleRate) +
                 " lies past the end of the main track " + mainFile + " (" +
                 FormatSeconds(main.GetFrameCount(), sampleRate) + ").");
    } else {
        const int64_t onset = FindOnset(MeasureLevels(main, 0, main.GetFrameCount(), window), floor);
        if (onset < 0)
            Fail(mainFile + ": the main track has no signal" + floorText + ".");
        result.analysisStart = std::max<int64_t>(0, onset * window - result.maxDelaySamples);
    }
    const int64_t end = std::min(result.analysisStart + GetRecordedLength(sampleRate), main.GetFrameCount());
    result.analysisLength = end - result.analysisStart;
    if (!HasSignal(MeasureLevels(main, result.analysisStart, end, window), floor))
        Fail(mainFile + ": the main track has no signal" + floorText + " in the analysed stretch.");

    // Tracks that cannot be aligned take no part, so they cannot shift the others.
    std::vector<MAudioSource*> analysed;
    std::vector<size_t> analysedIndex;
    size_t analysedMain = 0;
    result.tracks.resize(tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        MTrackResult& track = result.tracks[t];
        track.file = options.files[t];
        track.channels = tracks[t]->GetChannelCount();
        track.frames = tracks[t]->GetFrameCount();
        track.mainTrack = t == mainTrack;
        if (!track.mainTrack && track.frames < end)
            track.problem = MTrackProblem::kShort;
        else if (!track.mainTrack && !HasSignal(MeasureLevels(*tracks[t], result.analysisStart, end, window), floor))
            track.problem = MTrackProblem::kSilent;
        if (track.problem != MTrackProblem::kNone)
            continue;
        if (track.mainTrack)
            analysedMain = analysed.size();
        analysed.push_back(tracks[t]);
        analysedIndex.push_back(t);
    }

    MVST2Library library(options.libraryPath);
    if (library.GetInterfaceFunction() == nullptr)
        Fail("The library does not export the product interface function.");
    // Every track's state as the render loads it: unaligned tracks keep the
    // effect's own, which delays and flips nothing.
    std::vector<std::vector<uint8_t>> states(tracks.size());
    {
        MVST2Transport transport(sampleRate, kTempo);
        for (size_t t = 0; t < tracks.size(); ++t) {
            MVST2Instance instance(library, transport, sampleRate, options.blockSize, tracks[t]->GetChannelCount());
            ConfigureInstance(instance, options, t == mainTrack);
            states[t] = instance.GetChunk();
        }
    }
    if (analysed.size() >= 2) {
        log << "Analysing " << analysed.size() << " tracks at " << sampleRate << " Hz from "
            << FormatSeconds(result.analysisStart, sampleRate) << "...\n";
        std::vector<std::vector<uint8_t>> found =
            Analyse(library, options, analysed, analysedMain, sampleRate, result.analysisStart);
        for (size_t a = 0; a < analysed.size(); ++a)
            states[analysedIndex[a]] = std::move(found[a]);
        result.maxDelaySamples = static_cast<int32_t>(
            MKestruneState(states[mainTrack]).GetNumber("parameterMaxDelay") * sampleRate);
    }

    int64_t length = 0;
    const int32_t mainDelay = static_cast<int32_t>(MKestruneState(states[mainTrack]).GetInteger("RequestedDelay"));
    for (size_t t = 0; t < tracks.size(); ++t) {
        MKestruneState state(states[t]);
        MTrackResult& track = result.tracks[t];
        track.requestedDelay = static_cast<int32_t>(state.GetInteger("RequestedDelay"));
        track.manualDelay = static_cast<int32_t>(state.GetInteger("parameterDelay"));
        track.invertPhase = state.GetInteger("InvertPhase") != 0;
        track.totalDelay = std::max(0, track.requestedDelay + track.manualDelay);
        track.milliseconds = track.totalDelay * 1000.0 / sampleRate;
        // The found delay against the main track runs from -d to d.
        track.atSearchEdge = !track.mainTrack && track.problem == MTrackProblem::kNone &&
                             std::abs(track.requestedDelay - mainDelay) >= result.maxDelaySamples;
        length = std::max(length, track.frames + track.totalDelay);
    }

    log << "Rendering...\n";
    Render(library, options, tracks, states, sampleRate, length, sink);
    return result;
}

MAlignmentResult AlignFiles(const MAlignmentOptions& options, std::ostream& log)
{
    std::vector<std::string> outputs;
    for (const std::string& file : options.files)
        outputs.push_back(OutputPath(options.outputDirectory, file));
    const std::vector<std::string> collisions = FindOutputCollisions(options.files, outputs, options.overwrite);
    if (!collisions.empty())
        Fail(collisions.front());
    if (!options.outputDirectory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outputDirectory, error);
        if (error)
            Fail(options.outputDirectory + ": the folder cannot be created.");
    }
    // The inputs stay open to the end, so each is read as it was when the run began.
    std::vector<std::unique_ptr<MWaveReader>> readers;
    std::vector<MAudioSource*> tracks;
    for (const std::string& file : options.files) {
        try {
            readers.push_back(std::make_unique<MWaveReader>(file));
        } catch (const MException& exception) {
            Fail(file + ": " + ExceptionText(exception));
        }
        tracks.push_back(readers.back().get());
    }
    MFileSink sink(outputs, readers, options.overwrite);
    MAlignmentResult result = AlignTracks(options, tracks, sink, log);
    for (size_t t = 0; t < result.tracks.size(); ++t)
        result.tracks[t].output = outputs[t];
    return result;
}
