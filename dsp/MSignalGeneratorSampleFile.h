#pragma once
// The harmonics generator's analysed sample as its settings or a preset name
// it: a path read from outside is opened only when it names an existing
// regular file no larger than the cap, so that a preset cannot make the
// plug-in read a device, a pipe or a huge file.

#include <cstdint>

class MSignalGenerator;
class MString;

// 256 MiB: far above any sample worth analysing.
constexpr int64_t kSignalGeneratorSampleFileCap = int64_t(256) << 20;

// True when the path names an existing regular file of at most cap bytes.
bool IsReadableSampleFile(const MString& path, int64_t cap = kSignalGeneratorSampleFileCap);

// Reads the file that "SampleFilePath" names into the generator's source
// sample. An empty path, one that is not a readable sample file by the rule
// above, or a file that does not load leaves the sample empty, silently.
// True when a sample was loaded.
bool ReloadSignalGeneratorSample(MSignalGenerator& generator);
