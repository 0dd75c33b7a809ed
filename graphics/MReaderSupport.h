#pragma once

// What the image and font readers share (not part of the library's public
// face).

#include <cstdint>

// Throws "Image is too large." when width x height exceeds the pixel limit
// (SetImagePixelLimit); sides below 1 are left to the caller.
void CheckImageSize(int64_t width, int64_t height);

// Throws "Invalid file contents. " followed by the specific text, each
// translated by itself, with the stream-data code.
[[noreturn]] void ThrowInvalidFileContents(const char* specific);

struct FT_LibraryRec_;

// The process's FreeType library, made on first use and released at exit.
// Faces are opened with it on the GUI thread only.
FT_LibraryRec_* MGetFreeTypeLibrary();
