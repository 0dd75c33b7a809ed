// FLAC files from anywhere: refused with an MException or read within bounds.

#include "AudioFuzzSupport.h"
#include "dsp/MAudioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckAudioReader(ReadFLACStream, data, size);
    return 0;
}
