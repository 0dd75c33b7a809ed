/*
 * Builds and checks a synthetic test set for the alignment. MakeSource draws one deterministic
 * coloured-noise signal. WriteDemonstrationSet cuts each planned track from it at an offset that
 * makes the track late by its lateness, writes it as a WAV file in the plan's format, and records
 * the delay and polarity the analysis should find against the chosen main track.
 * CompareWithDemonstration sets those expectations against an MAlignmentResult track by track, in
 * the same order. GetDemonstrationFiles builds the same paths the writer uses.
 */
#include "tools/host/MDemonstration.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>

#include "core/MException.h"
#include "tools/wav/MWaveStream.h"

namespace {

constexpr int32_t kSampleRate = 48000;
constexpr int32_t kSeconds = 4;

// One planned track: its lateness in samples, whether its samples are negated, and the channel
// count and sample format it is written with.
struct TrackPlan {
    const char* name;
    int32_t lateness;
    bool inverted;
    int32_t channels;
    MWaveFormat::Encoding encoding;
    int32_t bits;
};

// Distances of a few centimetres to a few metres; the first is the main track.
const TrackPlan kPlans[] = {
    {"close", 14, false, 1, MWaveFormat::kPCM, 24},
    {"room", 211, false, 2, MWaveFormat::kPCM, 16},
    {"underneath", 73, true, 1, MWaveFormat::kFloat, 32},
    {"direct", 0, false, 1, MWaveFormat::kPCM, 16},
};

// A fixed generator, so every run writes the same set.
class Noise {
public:
    explicit Noise(uint32_t seed) : fState(seed) {}
    float Next()
    {
        // A linear congruential step. The top 24 bits become a signed value scaled into [-1, 1):
        // bits 0 give -1.0, and 0xffffff gives just under 1.
        fState = fState * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(fState >> 8) - 0x800000) * (1.0f / 8388608.0f);
    }

private:
    uint32_t fState;
};

// Noise bursts of varying length and level, slightly coloured: broadband,
// with no period the correlation could lock onto.
std::vector<float> MakeSource(size_t length)
{
    std::vector<float> source(length);
    Noise noise(20261213u);
    float level = 0.0f;
    float previous = 0.0f;
    size_t nextChange = 0;
    for (size_t i = 0; i < length; ++i) {
        if (i == nextChange) {
            // At each change, both a new level (0.05 to 0.35) and the next change point (2000 to
            // 14000 samples on) are drawn from the same generator, so the whole sequence depends
            // only on the seed.
            level = 0.05f + 0.3f * std::fabs(noise.Next());
            nextChange = i + 2000 + static_cast<size_t>(std::fabs(noise.Next()) * 12000.0f);
        }
        const float white = noise.Next();
        // A one-pole low-pass over the white noise gives the slight colour.
        previous = 0.6f * white + 0.4f * previous;
        source[i] = level * previous;
    }
    return source;
}

}  // namespace

std::vector<std::string> GetDemonstrationFiles(const std::string& directory)
{
    std::vector<std::string> files;
    for (const TrackPlan& plan : kPlans)
        files.push_back(directory + "/" + plan.name + ".wav");
    return files;
}

std::vector<MDemonstrationTrack> WriteDemonstrationSet(const std::string& directory, int32_t mainTrack, bool replace)
{
    // Ties kPlans to kDemonstrationTracks, so the count in the header and in the error message
    // stays true.
    static_assert(std::size(kPlans) == kDemonstrationTracks);
    if (mainTrack < 0 || mainTrack >= static_cast<int32_t>(std::size(kPlans)))
        MThrowUntranslated(MString("The demonstration set has four tracks."), MException::kInvalidArgument);
    // Every track is delayed up to the latest one, whichever is the reference.
    int32_t latest = 0;
    for (const TrackPlan& plan : kPlans)
        latest = std::max(latest, plan.lateness);
    const size_t frames = static_cast<size_t>(kSampleRate) * kSeconds;
    // The source is longer by the greatest lateness so the track read furthest ahead (lateness 0)
    // stays in range. Here latest is 211, and the longest read ends at frames - 1 + 211.
    const std::vector<float> source = MakeSource(frames + static_cast<size_t>(latest));

    std::vector<MDemonstrationTrack> tracks;
    const std::vector<std::string> files = GetDemonstrationFiles(directory);
    Noise hiss(7u);
    for (size_t p = 0; p < std::size(kPlans); ++p) {
        const TrackPlan& plan = kPlans[p];
        MWaveAudio audio;
        audio.format = {plan.encoding, plan.bits, kSampleRate};
        audio.channels.assign(static_cast<size_t>(plan.channels), std::vector<float>(frames));
        for (size_t i = 0; i < frames; ++i) {
            // Each track is late by its lateness: it starts that far back in the source.
            const float sample = source[i + static_cast<size_t>(latest - plan.lateness)];
            // Extra channels get 0.7 of the signal. Every sample of every channel draws fresh hiss
            // from one generator, so channels differ slightly and the order of writing fixes the
            // values.
            for (int32_t c = 0; c < plan.channels; ++c)
                audio.channels[static_cast<size_t>(c)][i] =
                    (plan.inverted ? -sample : sample) * (c == 0 ? 1.0f : 0.7f) + 0.0005f * hiss.Next();
        }
        MDemonstrationTrack track;
        track.file = files[p];
        track.lateness = plan.lateness;
        track.inverted = plan.inverted;
        // Measured against the latest track: with latest 211, close (14) expects 197, direct (0)
        // expects 211 and room expects 0.
        track.expectedDelay = latest - plan.lateness;
        // Polarity is relative: with underneath (inverted) as the main track, every other track is
        // expected inverted and underneath is expected normal.
        track.expectedInvertPhase = plan.inverted != kPlans[mainTrack].inverted;
        WriteWaveFile(track.file, audio, replace);
        tracks.push_back(track);
    }
    return tracks;
}

bool CompareWithDemonstration(const std::vector<MDemonstrationTrack>& truth, const MAlignmentResult& result,
                              std::ostream& out)
{
    // Differing track counts fail the comparison, even though only the common prefix is printed.
    bool allFound = truth.size() == result.tracks.size();
    out << "track                    true delay  found   true polarity  found\n";
    for (size_t t = 0; t < truth.size() && t < result.tracks.size(); ++t) {
        const MTrackResult& found = result.tracks[t];
        const bool same = found.totalDelay == truth[t].expectedDelay &&
                          found.invertPhase == truth[t].expectedInvertPhase;
        allFound = allFound && same;
        std::string name = truth[t].file.substr(truth[t].file.find_last_of('/') + 1);
        // resize only pads, so names longer than the column keep their length; "close.wav" grows
        // to 24 characters.
        name.resize(std::max<size_t>(name.size(), 24), ' ');
        std::string trueDelay = std::to_string(truth[t].expectedDelay);
        trueDelay.resize(std::max<size_t>(trueDelay.size(), 12), ' ');
        std::string foundDelay = std::to_string(found.totalDelay);
        foundDelay.resize(std::max<size_t>(foundDelay.size(), 8), ' ');
        out << name << " " << trueDelay << foundDelay << (truth[t].expectedInvertPhase ? "inverted       " : "normal         ")
            << (found.invertPhase ? "inverted" : "normal") << (same ? "" : "   <- differs") << "\n";
    }
    out << (allFound ? "Every delay and polarity was found.\n" : "Some values differ from the truth.\n");
    return allFound;
}
