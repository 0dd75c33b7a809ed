#pragma once
// Small pictures kept in the program as rows of text ('#' full coverage,
// anything else none), loaded through the drawing library's memory form of
// an alpha mask.

#include <cstdint>

class MAlphaMask;

void LoadMaskPattern(MAlphaMask& mask, const char* const rows[], int32_t width, int32_t height);
