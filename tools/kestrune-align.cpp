// kestrune-align: aligns several recordings of one source in time and
// polarity through the Kestrune plug-in, loaded as a VST 2 host loads it.
// With no files it writes a demonstration set and checks what it finds.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/MException.h"
#include "tools/host/MAlignmentJob.h"
#include "tools/host/MAlignmentReport.h"
#include "tools/host/MDemonstration.h"
#include "tools/host/MOutputPlan.h"

namespace {

// Printed to stderr after a parse error or for --help; the listed exit codes are the ones main and
// Run return.
const char kUsage[] =
    "usage: kestrune-align [options] [track.wav ...]\n"
    "  --main N             the main track (1 = first, the default)\n"
    "  --max-delay MS       the longest delay searched, in milliseconds (default 10)\n"
    "  --algorithm standard|phase   phase also inverts tracks (default phase)\n"
    "  --noise-floor DB     input level taken for noise (default -80)\n"
    "  --analyse-from SECONDS  where the analysed stretch starts (default: where\n"
    "                       the main track rises out of its pre-roll)\n"
    "  --output-dir DIR     where <name>-aligned.wav go (default: beside each input)\n"
    "  --overwrite          replace existing files (never an input)\n"
    "  --json               print one JSON object instead of the table\n"
    "  --library PATH       the plug-in library (default: the built libkestrune.so)\n"
    "With no tracks a demonstration set is written and aligned.\n"
    "Exit codes: 0 done; 1 the demonstration found a value that differs from the\n"
    "truth; 2 a bad option or command line; 3 an error; 4 done, but some tracks\n"
    "could not be aligned (written as they are).\n";

bool ParseNumber(std::string_view text, double& value)
{
    // Succeeds only when from_chars reads the whole text as a finite double: "12abc", "", "+5",
    // "inf" and "nan" all fail.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// json sits outside the options because it only selects the printer and the log stream in Run.
struct CommandLine {
    MAlignmentOptions options;
    bool json = false;
};

// False (with the reason in `error`) for an unknown option or a bad value.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error)
{
    const char* library = std::getenv("KESTRUNE_VST2_LIBRARY");
    // A non-empty KESTRUNE_VST2_LIBRARY in the environment replaces the built-in path; --library
    // later on the line replaces both.
    line.options.libraryPath = library != nullptr && *library != 0 ? library : KESTRUNE_VST2_LIBRARY;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Tested before the options that take a value, so any "--" argument in last place,
        // including an unknown one, is reported as needing a value; --json, --overwrite and --help
        // come earlier and are not affected.
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (argument == "--json") {
            line.json = true;
        } else if (argument == "--overwrite") {
            line.options.overwrite = true;
        } else if (argument == "--help" || argument == "-h") {
            // An empty error tells main this is help, not a mistake: usage is printed and the exit
            // code is 0.
            error.clear();
            return false;
        } else if (argument.substr(0, 2) == "--" && !hasValue) {
            error = std::string(argument) + " needs a value";
            return false;
        } else if (argument == "--main") {
            // Takes whole numbers 1 to 1e6 and stores them 0-based: "--main 3" gives mainTrack 2,
            // while "0" and "2.5" are refused.
            if (!ParseNumber(argv[++i], number) || number < 1 || number != std::floor(number) || number > 1e6) {
                error = "--main takes a track number from 1";
                return false;
            }
            line.options.mainTrack = static_cast<int32_t>(number) - 1;
        } else if (argument == "--max-delay") {
            if (!ParseNumber(argv[++i], number) || number < 0.1 || number > 1000.0) {
                error = "--max-delay takes 0.1 to 1000 milliseconds";
                return false;
            }
            line.options.maxDelayMilliseconds = number;
        } else if (argument == "--algorithm") {
            const std::string_view name = argv[++i];
            if (name != "standard" && name != "phase") {
                error = "--algorithm takes standard or phase";
                return false;
            }
            // 1 selects phase, 0 standard.
            line.options.algorithm = name == "phase" ? 1 : 0;
        } else if (argument == "--noise-floor") {
            if (!ParseNumber(argv[++i], number) || number > 0.0 || number < -200.0) {
                error = "--noise-floor takes -200 to 0 dB";
                return false;
            }
            // Marks the level as given on the line.
            line.options.noiseFloorSet = true;
            line.options.noiseFloorDecibels = number;
        } else if (argument == "--analyse-from") {
            if (!ParseNumber(argv[++i], number) || number < 0.0 || number > 1e7) {
                error = "--analyse-from takes seconds from 0";
                return false;
            }
            line.options.analyseFromSeconds = number;
        } else if (argument == "--output-dir") {
            line.options.outputDirectory = argv[++i];
        } else if (argument == "--library") {
            line.options.libraryPath = argv[++i];
        } else if (argument.substr(0, 1) == "-" && argument.size() > 1) {
            error = "unknown option " + std::string(argument);
            return false;
        } else {
            // Track paths are kept in order; --main counts tracks in this order.
            line.options.files.emplace_back(argument);
        }
    }
    return true;
}

// What the command line alone shows to be wrong, before any file is read:
// one message per problem.
std::vector<std::string> CheckCommandLine(const CommandLine& line)
{
    const std::vector<std::string>& files = line.options.files;
    // No files means the demonstration, so only exactly one file is an error here.
    if (files.size() == 1)
        return {"alignment needs at least two tracks"};
    const size_t tracks = files.empty() ? kDemonstrationTracks : files.size();
    // Demonstration runs count kDemonstrationTracks. Example: two files with --main 3 give
    // mainTrack 2 >= 2 and the message "--main 3: there are 2 tracks".
    if (static_cast<size_t>(line.options.mainTrack) >= tracks)
        return {"--main " + std::to_string(line.options.mainTrack + 1) + ": there are " + std::to_string(tracks) +
                " tracks"};
    std::vector<std::string> inputs = files;
    std::vector<std::string> outputs;
    if (files.empty()) {
        // The demonstration writes its inputs too; a new folder holds nothing.
        if (line.options.outputDirectory.empty())
            return {};
        // The demonstration's inputs do not exist yet, so they are checked as outputs together
        // with their aligned versions: without --overwrite none of them may already exist in the
        // folder.
        inputs.clear();
        outputs = GetDemonstrationFiles(line.options.outputDirectory);
        for (const std::string& file : GetDemonstrationFiles(line.options.outputDirectory))
            outputs.push_back(OutputPath(line.options.outputDirectory, file));
    } else {
        // Outputs are derived from input names, so with --output-dir two inputs of the same name
        // from different folders map to one file and are reported.
        for (const std::string& file : files)
            outputs.push_back(OutputPath(line.options.outputDirectory, file));
    }
    // Runs before any file is read or written.
    return FindOutputCollisions(inputs, outputs, line.options.overwrite);
}

std::string MakeDemonstrationFolder(const std::string& outputDirectory)
{
    // A given folder is created with its parents and reused if it exists; without one, a new
    // folder is made under TMPDIR, or under /tmp when that is unset or empty.
    if (!outputDirectory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(outputDirectory, error);
        if (error)
            throw std::runtime_error(outputDirectory + ": the folder cannot be created.");
        return outputDirectory;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") + "/kestrune-demo-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the new folder's name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

void PrintResult(const CommandLine& line, const MAlignmentResult& result)
{
    if (line.json)
        PrintResultJSON(result, std::cout);
    else
        PrintResultTable(result, std::cout);
}

int Run(const CommandLine& line)
{
    // With --json, stdout carries only the JSON object, so progress goes to stderr.
    std::ostream& log = line.json ? std::cerr : std::cout;
    if (!line.options.files.empty()) {
        const MAlignmentResult result = AlignFiles(line.options, log);
        PrintResult(line, result);
        // 4 when some tracks could not be aligned; they are still written as they are.
        return result.AllAligned() ? 0 : 4;
    }
    // A copy keeps the user's main track, algorithm and overwrite choice; only the files and the
    // output folder are replaced.
    CommandLine demonstration = line;
    const std::string folder = MakeDemonstrationFolder(line.options.outputDirectory);
    log << "Demonstration set in " << folder << "\n";
    const std::vector<MDemonstrationTrack> truth =
        WriteDemonstrationSet(folder, line.options.mainTrack, line.options.overwrite);
    demonstration.options.files.clear();
    for (const MDemonstrationTrack& track : truth)
        demonstration.options.files.push_back(track.file);
    // The aligned files go into the same folder as the demonstration inputs.
    demonstration.options.outputDirectory = folder;
    const MAlignmentResult result = AlignFiles(demonstration.options, log);
    PrintResult(line, result);
    std::ostringstream comparison;
    // The comparison is gathered in a string and sent to log after the result is printed.
    const bool allFound = CompareWithDemonstration(truth, result, comparison);
    log << comparison.str();
    // 1 when any value found differs from the truth that was written.
    return allFound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error)) {
        if (!error.empty())
            std::cerr << "kestrune-align: " << error << "\n";
        std::cerr << kUsage;
        return error.empty() ? 0 : 2;
    }
    // Problems found here exit with 2 before Run, so nothing is written for such a line.
    const std::vector<std::string> problems = CheckCommandLine(line);
    for (const std::string& problem : problems)
        std::cerr << "kestrune-align: " << problem << "\n";
    if (!problems.empty())
        return 2;
    try {
        // MException is printed through ExceptionText and any other std::exception through what();
        // either way the exit code is 3.
        return Run(line);
    } catch (const MException& exception) {
        std::cerr << "kestrune-align: " << ExceptionText(exception) << "\n";
    } catch (const std::exception& exception) {
        std::cerr << "kestrune-align: " << exception.what() << "\n";
    }
    return 3;
}
