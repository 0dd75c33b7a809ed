#pragma once
// The offline alignment: one effect instance per track, all in group "A",
// played together block by block on an audio thread while "Analyse" is
// pressed in the main track's instance; then every whole track is rendered
// through a fresh instance holding its analysed state.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/wav/MWaveFile.h"

class MException;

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
    int32_t blockSize = 512;
};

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
};

struct MAlignmentResult {
    int32_t sampleRate = 0;
    std::vector<MTrackResult> tracks;
};

// Tracks already in memory (options.files names them); the aligned tracks
// go to `aligned`, all of one length: the longest track and its delay.
MAlignmentResult AlignTracks(const MAlignmentOptions& options, const std::vector<MWaveAudio>& tracks,
                             std::vector<MWaveAudio>& aligned, std::ostream& log);
// Reads options.files, aligns them and writes "<name>-aligned.wav" for each.
MAlignmentResult AlignFiles(const MAlignmentOptions& options, std::ostream& log);

// Sound travels 34.32 cm per millisecond: centimetres and inches up to 1 m,
// else metres and feet, one digit after the point.
std::string FormatDistance(double milliseconds);
// One digit after the point, without the process locale.
std::string FormatFixed(double value, int32_t digits);
void PrintResultTable(const MAlignmentResult& result, std::ostream& out);
// One JSON object.
void PrintResultJSON(const MAlignmentResult& result, std::ostream& out);
std::string QuoteJSON(const std::string& text);
// The exception's message as UTF-8.
std::string ExceptionText(const MException& exception);
