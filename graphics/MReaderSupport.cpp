#include "graphics/MReaderSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "graphics/MImageFiles.h"

namespace {

std::atomic<uint64_t> gImagePixelLimit{kDefaultImagePixelLimit};

// The process's library, made on first use and released only when the
// image goes, after every static destructor and exit handler of the image:
// a module that a host left open at its exit closes its styles' faces in
// the image's exit handler, which runs after the static objects made since
// the module are gone.
std::atomic<FT_Library> gFreeTypeLibrary{nullptr};

__attribute__((destructor(101))) void ReleaseFreeTypeLibrary()
{
    if (FT_Library library = gFreeTypeLibrary.exchange(nullptr))
        FT_Done_FreeType(library);
}

}  // namespace

FT_LibraryRec_* MGetFreeTypeLibrary()
{
    static const FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            return FT_Library(nullptr);
        gFreeTypeLibrary.store(made);
        return made;
    }();
    if (!library)
        MThrow("Could not initialize FreeType.");
    return library;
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
