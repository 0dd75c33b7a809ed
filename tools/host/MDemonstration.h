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

// Writes the set into `directory` and answers its tracks. Throws an
// MException for a main track the set does not have.
std::vector<MDemonstrationTrack> WriteDemonstrationSet(const std::string& directory, int32_t mainTrack);

// Found beside true values; true when every delay and polarity matches.
bool CompareWithDemonstration(const std::vector<MDemonstrationTrack>& truth, const MAlignmentResult& result,
                              std::ostream& out);
