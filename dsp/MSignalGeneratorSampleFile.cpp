/*
 * Checks that a sample path names an existing regular file within the size cap, then loads it into
 * the generator's source sample. The sample is freed first, so it stays empty whenever the check
 * or the load fails.
 */
#include "dsp/MSignalGeneratorSampleFile.h"

#include <sys/stat.h>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "dsp/MAudioFile.h"
#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"

bool IsReadableSampleFile(const MString& path, int64_t cap)
{
    if (path.IsEmpty())
        return false;
    const MCHARBuffer name = path.ToUTF8(true);
    struct stat status {};
    // stat follows links: what counts is the file the path leads to.
    if (!name.GetPointer() || ::stat(name.GetPointer(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode) && status.st_size <= cap;
}

bool ReloadSignalGeneratorSample(MSignalGenerator& generator)
{
    MAudioSample& sample = generator.GetSourceSample();
    sample.Free();
    if (!IsReadableSampleFile(generator.sampleFilePath))
        return false;
    try {
        LoadAudioFile(sample, generator.sampleFilePath);
    } catch (const MException&) {
        sample.Free();
        return false;
    }
    // A file that loads without throwing but yields no frames still counts as a failure.
    return sample.GetLength() > 0;
}
