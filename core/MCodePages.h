#pragma once
// The constant part of the 8-bit code pages: their names and the characters
// of the bytes 0x80 to 0xFF (bytes below 0x80 are ASCII). Generated data in
// core/MCodePageTables.cpp; only the table codec reads it.

namespace MEncoding {

struct CodePage {
    // The used names first, then null; the first is the codec's name.
    const char* names[7];
    // U+FFFD for a byte the code page leaves undefined.
    char16_t decode[128];
};

constexpr int kCodePageCount = 28;
extern const CodePage kCodePages[kCodePageCount];

} // namespace MEncoding
