/*
 * Turns an MAlignmentResult into text. PrintResultTable writes a readable block per track, with
 * warnings for tracks left unaligned or whose delay lies on the search edge. PrintResultJSON
 * writes one JSON object on a single line. Both print numbers through FormatFixed, so the output
 * does not follow the process locale, and the JSON quotes file names through QuoteJSON. ProblemKey
 * maps a track's problem to the JSON's notAligned string, and its null answer for kNone also sets
 * the aligned flag.
 */
#include "tools/host/MAlignmentReport.h"

#include <charconv>
#include <ostream>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "product/MTrackAlignmentDistance.h"

namespace {

const char* ProblemKey(MTrackProblem problem)
{
    switch (problem) {
    case MTrackProblem::kSilent:
        return "silent";
    case MTrackProblem::kShort:
        return "short";
    // Any other value, kNone included, yields null, and PrintResultJSON reads null as an aligned
    // track.
    default:
        return nullptr;
    }
}

}  // namespace

std::string ExceptionText(const MException& exception)
{
    const MCHARBuffer text = exception.GetMessage().ToUTF8(true);
    return std::string(text.GetPointer());
}

std::string FormatFixed(double value, int32_t digits)
{
    char text[64];
    // std::to_chars ignores the locale, so the decimal point is always a dot; value 2.0 with
    // digits 3 gives "2.000".
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, digits);
    return std::string(text, end.ptr);
}

std::string FormatDistance(double milliseconds)
{
    const MLogDistance distance = ComputeLogDistance(milliseconds);
    // One `near` flag picks both unit pairs, so the metric and imperial figures always use
    // matching scales.
    return FormatFixed(distance.metric, 1) + (distance.near ? " cm / " : " m / ") + FormatFixed(distance.imperial, 1) +
           (distance.near ? " inch" : " ft");
}

void PrintResultTable(const MAlignmentResult& result, std::ostream& out)
{
    // Held as a double so the frame counts below divide into seconds with fractions: analysisStart
    // 96000 at 48000 Hz prints 2.000 s.
    const double rate = result.sampleRate;
    out << "Analysed " << FormatFixed(result.analysisLength / rate, 3) << " s from "
        << FormatFixed(result.analysisStart / rate, 3) << " s (sample " << result.analysisStart << ")"
        << (result.analysisStartGiven ? ", as asked" : ", where the main track rises out of its pre-roll") << "\n";
    // Formatted once, before the loop, for the edge warnings; 480 samples at 48000 Hz reads "10.0
    // ms".
    const std::string maxDelay = FormatFixed(result.maxDelaySamples * 1000.0 / rate, 1) + " ms";
    for (const MTrackResult& track : result.tracks) {
        out << track.file << (track.mainTrack ? "  (main track)" : "") << "\n"
            << "    delay " << track.totalDelay << " samples, " << FormatFixed(track.milliseconds, 1) << " ms, "
            << FormatDistance(track.milliseconds) << ", polarity " << (track.invertPhase ? "inverted" : "normal")
            << "\n";
        // Both problem warnings say the track is written as it is, matching the undelayed,
        // unflipped output that MTrackProblem describes.
        if (track.problem == MTrackProblem::kSilent)
            out << "    warning: not aligned: no signal above the noise floor ("
                << FormatFixed(result.noiseFloorDecibels, 1) << " dB) in the analysed stretch; written as it is\n";
        if (track.problem == MTrackProblem::kShort)
            out << "    warning: not aligned: the track ends before the analysed stretch does; written as it is\n";
        if (track.atSearchEdge)
            out << "    warning: the delay lies on the edge of the searched window; the true delay may be longer "
                   "than the maximum delay ("
                << maxDelay << ")\n";
        out << "    -> " << track.output << "\n";
    }
}

std::string QuoteJSON(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Quote and backslash are the only printable characters that JSON requires escaped.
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
    // analysisStartChosenBy is "option" when the start came from the options and "level" when it
    // was found from the main track's rise.
    out << "{\"sampleRate\": " << result.sampleRate << ", \"analysisStartSamples\": " << result.analysisStart
        << ", \"analysisStartSeconds\": " << FormatFixed(result.analysisStart / double(result.sampleRate), 6)
        << ", \"analysisStartChosenBy\": \"" << (result.analysisStartGiven ? "option" : "level") << "\""
        << ", \"analysisLengthSamples\": " << result.analysisLength
        << ", \"maxDelaySamples\": " << result.maxDelaySamples
        << ", \"allAligned\": " << (result.AllAligned() ? "true" : "false") << ", \"tracks\": [";
    for (size_t t = 0; t < result.tracks.size(); ++t) {
        const MTrackResult& track = result.tracks[t];
        const char* problem = ProblemKey(track.problem);
        // The comma goes before every object but the first. MainTrack, RequestedDelay and
        // InvertPhase use the names of the effect's track keys, and Delay holds manualDelay.
        out << (t ? ", " : "") << "{\"file\": " << QuoteJSON(track.file) << ", \"output\": " << QuoteJSON(track.output)
            << ", \"MainTrack\": " << (track.mainTrack ? "true" : "false")
            << ", \"RequestedDelay\": " << track.requestedDelay << ", \"Delay\": " << track.manualDelay
            << ", \"InvertPhase\": " << (track.invertPhase ? "true" : "false")
            << ", \"totalDelaySamples\": " << track.totalDelay
            << ", \"totalDelayMs\": " << FormatFixed(track.milliseconds, 4)
            << ", \"aligned\": " << (problem ? "false" : "true")
            << ", \"notAligned\": " << (problem ? "\"" + std::string(problem) + "\"" : std::string("null"))
            << ", \"delayAtSearchEdge\": " << (track.atSearchEdge ? "true" : "false") << "}";
    }
    out << "]}\n";
}
