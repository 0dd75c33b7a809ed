#include "graphics/MReaderSupport.h"

#include <atomic>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "graphics/MImageFiles.h"

namespace {

std::atomic<uint64_t> gImagePixelLimit{kDefaultImagePixelLimit};

}  // namespace

uint64_t SetImagePixelLimit(uint64_t pixels) noexcept
{
    return gImagePixelLimit.exchange(pixels);
}

void CheckImageSize(int64_t width, int64_t height)
{
    if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) > gImagePixelLimit.load())
        MThrow("Image is too large.");
}

void ThrowInvalidFileContents(const char* specific)
{
    MString message = MTranslateMessage("Invalid file contents. ");
    message += MTranslateMessage(specific);
    throw MException(MString(), message, MException::kStreamData);
}
