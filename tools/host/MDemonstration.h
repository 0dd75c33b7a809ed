#pragma once
// A demonstration set: tracks of one synthetic broadband source, each late
// by a known whole number of samples, one of them inverted, written as
// files in several sample formats.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/host/MAlignmentJob.h"

struct MDemonstrationTrack {
    std::string file;
    int32_t lateness = 0;  // samples after the source
    bool inverted = false;
    // What the analysis must find against the main track.
    int32_t expectedDelay = 0;
    bool expectedInvertPhase = false;
};

// The set has this many tracks.
constexpr int32_t kDemonstrationTracks = 4;

// The files the set is written to in `directory`.
std::vector<std::string> GetDemonstrationFiles(const std::string& directory);

// Writes the set into `directory` and answers its tracks; without `replace`
// an existing file stops it. Throws an MException for a main track the set
// does not have.
std::vector<MDemonstrationTrack> WriteDemonstrationSet(const std::string& directory, int32_t mainTrack, bool replace);

// Found beside true values; true when every delay and polarity matches.
bool CompareWithDemonstration(const std::vector<MDemonstrationTrack>& truth, const MAlignmentResult& result,
                              std::ostream& out);
