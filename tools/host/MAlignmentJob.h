#pragma once
// The offline alignment: one effect instance per track, all in group "A",
// played together block by block on one thread from a chosen point of the
// takes; "Analyse" is armed at that block through the product interface
// function and the blocks go on until the analysis is done, so the same
// files and options always give the same answer. Then every track is
// rendered, one at a time and block by block, through a fresh instance
// holding its analysed state.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class MAudioSource;

struct MAlignmentOptions {
    std::string libraryPath;
    std::vector<std::string> files;
    // Where the aligned files go; empty puts each beside its input.
    std::string outputDirectory;
    int32_t mainTrack = 0;
    // Unset values keep the effect's defaults.
    double maxDelayMilliseconds = -1.0;
    int32_t algorithm = -1;  // 0 standard, 1 with phase
    bool noiseFloorSet = false;
    double noiseFloorDecibels = 0.0;
    // Where the analysed stretch starts; negative: where the main track
    // rises out of its pre-roll.
    double analyseFromSeconds = -1.0;
    // Existing files (never the inputs) may be replaced.
    bool overwrite = false;
    int32_t blockSize = 512;
};

// The effect's defaults where the options leave them unset.
constexpr double kDefaultMaxDelayMilliseconds = 10.0;
constexpr double kDefaultNoiseFloorDecibels = -80.0;

// Why a track took no part in the analysis; it is written undelayed and
// unflipped.
enum class MTrackProblem { kNone, kSilent, kShort };

struct MTrackResult {
    std::string file;
    std::string output;
    int32_t channels = 0;
    int64_t frames = 0;
    bool mainTrack = false;
    int32_t requestedDelay = 0;
    int32_t manualDelay = 0;
    bool invertPhase = false;
    int32_t totalDelay = 0;
    double milliseconds = 0.0;
    MTrackProblem problem = MTrackProblem::kNone;
    // The delay against the main track lies on the edge of the searched
    // window: the true one may be longer than the maximum delay.
    bool atSearchEdge = false;
};

struct MAlignmentResult {
    int32_t sampleRate = 0;
    // The analysed stretch of every take, in frames from its start.
    int64_t analysisStart = 0;
    int64_t analysisLength = 0;
    bool analysisStartGiven = false;
    int32_t maxDelaySamples = 0;
    double noiseFloorDecibels = kDefaultNoiseFloorDecibels;
    std::vector<MTrackResult> tracks;

    bool AllAligned() const;
};

// Receives the aligned tracks, one after the other, block by block.
class MAlignedTrackSink {
public:
    virtual ~MAlignedTrackSink() = default;
    // Track `track` (an index into the options' files) comes next, `frames` long.
    virtual void Begin(size_t track, int64_t frames) = 0;
    virtual void Write(const float* const* channels, int32_t count) = 0;
    virtual void End() = 0;
};

// Aligns tracks read from `tracks` (options.files names them); the aligned
// tracks, all of one length (the longest track and its delay), go to `sink`.
// Throws an MException for tracks it cannot align at all: fewer than two,
// another sample rate, an empty track, a silent main track, a start past
// the main track's end, an analysis that does not finish.
MAlignmentResult AlignTracks(const MAlignmentOptions& options, const std::vector<MAudioSource*>& tracks,
                             MAlignedTrackSink& sink, std::ostream& log);
// Reads options.files and writes "<name>-aligned.wav" for each, keeping
// every chunk and the format of its input. Refuses outputs that collide
// (see FindOutputCollisions) before reading anything.
MAlignmentResult AlignFiles(const MAlignmentOptions& options, std::ostream& log);
