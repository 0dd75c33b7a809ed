#pragma once
// Where the aligned files go, and what writing them would break: the tool
// never writes over an input, writes two tracks to one file, or replaces a
// file it did not make in this run unless told to.

#include <string>
#include <vector>

// "<name>-aligned.wav" in `outputDirectory`, or beside the input when that
// is empty.
std::string OutputPath(const std::string& outputDirectory, const std::string& input);

// One message per problem, found before any work: an output that is one of
// the inputs, two outputs that are one file, and, without `overwrite`, an
// output that exists already. Paths are compared as the file system sees
// them (links and ".." resolved, hard links recognised).
std::vector<std::string> FindOutputCollisions(const std::vector<std::string>& inputs,
                                              const std::vector<std::string>& outputs, bool overwrite);
