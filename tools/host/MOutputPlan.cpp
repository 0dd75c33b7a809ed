/*
 * Plans where aligned files go and checks the plan before anything is written. OutputPath turns an
 * input path into its "-aligned.wav" name. FindOutputCollisions compares every output with every
 * input, with the earlier outputs and with the disk, and returns one message per offending output.
 * FileIdentity lets the comparisons catch one file under two spellings, by resolved path and by
 * device and inode.
 */
#include "tools/host/MOutputPlan.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps names that start with a dot whole; "/takes/kick.in.wav" gives "kick.in".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// A file as the file system knows it: its resolved path, and its device
// and inode when it exists.
struct FileIdentity {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    explicit FileIdentity(const std::string& name)
    {
        std::error_code error;
        // weakly_canonical resolves the existing part of the path and needs no file at the end. On
        // error, the absolute, lexically normalised path is used instead.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(name, error);
        path = error ? std::filesystem::absolute(name, error).lexically_normal().string() : resolved.string();
        struct stat status;
        exists = stat(name.c_str(), &status) == 0;
        if (exists) {
            device = status.st_dev;
            inode = status.st_ino;
        }
    }
    bool IsSameAs(const FileIdentity& other) const
    {
        // Equal device and inode count only when both files exist, which catches hard links that
        // the paths do not show.
        return path == other.path || (exists && other.exists && device == other.device && inode == other.inode);
    }
};

}  // namespace

std::string OutputPath(const std::string& outputDirectory, const std::string& input)
{
    std::string directory = outputDirectory;
    if (directory.empty()) {
        const size_t slash = input.find_last_of('/');
        directory = slash == std::string::npos ? "." : input.substr(0, slash);
    }
    // An input such as "/take.wav" leaves an empty directory, which is the root, giving
    // "/take-aligned.wav". A bare "take.wav" gives "./take-aligned.wav".
    if (directory.empty())
        directory = "/";
    if (directory.back() != '/')
        directory += '/';
    return directory + BaseName(input) + "-aligned.wav";
}

std::vector<std::string> FindOutputCollisions(const std::vector<std::string>& inputs,
                                              const std::vector<std::string>& outputs, bool overwrite)
{
    std::vector<FileIdentity> inputFiles;
    for (const std::string& input : inputs)
        inputFiles.emplace_back(input);
    std::vector<FileIdentity> outputFiles;
    for (const std::string& output : outputs)
        outputFiles.emplace_back(output);
    std::vector<std::string> problems;
    for (size_t o = 0; o < outputs.size(); ++o) {
        bool problem = false;
        // Each output is reported at most once: an input clash first, then an earlier output, then
        // an existing file when overwrite is off.
        for (size_t i = 0; i < inputs.size() && !problem; ++i) {
            if (outputFiles[o].IsSameAs(inputFiles[i])) {
                problems.push_back(outputs[o] + " would overwrite the input " + inputs[i] + ".");
                problem = true;
            }
        }
        for (size_t earlier = 0; earlier < o && !problem; ++earlier) {
            if (outputFiles[o].IsSameAs(outputFiles[earlier])) {
                problems.push_back(outputs[o] + " would be written for two tracks.");
                problem = true;
            }
        }
        if (!problem && !overwrite && outputFiles[o].exists)
            problems.push_back(outputs[o] + " exists already (--overwrite replaces it).");
    }
    return problems;
}
