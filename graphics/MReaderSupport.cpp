#include "graphics/MReaderSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "graphics/MImageFiles.h"

namespace {

std::atomic<uint64_t> gImagePixelLimit{kDefaultImagePixelLimit};

// The library handle for the process's lifetime.
struct FreeTypeLibrary {
    FreeTypeLibrary()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
};

}  // namespace

FT_LibraryRec_* MGetFreeTypeLibrary()
{
    static FreeTypeLibrary instance;
    if (!instance.library)
        MThrow("Could not initialize FreeType.");
    return instance.library;
}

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
