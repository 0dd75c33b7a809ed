// JPEG files from anywhere, through the loader the styles and skins use.

#include "fuzz/ImageFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageLoader(LoadJPEG, data, size);
}
