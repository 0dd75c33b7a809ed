#pragma once
// Where the offline alignment lets the effect listen: the level of a take in
// short windows, the point where the main track rises out of its pre-roll,
// and whether a track has any signal in the stretch the effect records.

#include <cstdint>
#include <vector>

class MAudioSource;

// The samples the effect records after "Analyse" at a sample rate: half of
// a power-of-two buffer of about 4 s (131,072 at 44.1 and 48 kHz).
int64_t GetRecordedLength(int32_t sampleRate);

// Levels are measured over windows of this length (one window at least).
int32_t GetLevelWindow(int32_t sampleRate);

// RMS of the channel sum (what the effect correlates) in consecutive
// windows over frames [from, to); the last window may be shorter.
std::vector<float> MeasureLevels(MAudioSource& source, int64_t from, int64_t to, int32_t window);

// The first window where a take rises out of its pre-roll: 12 dB above the
// level it starts with (the median of its first ten windows), and above
// `floor`. A take that never rises that far starts where it first passes
// the floor. -1 when no window passes the floor.
int64_t FindOnset(const std::vector<float>& levels, float floor);

// Whether any window passes the floor.
bool HasSignal(const std::vector<float>& levels, float floor);
