// Measuring a text through the font's glyph cache against FreeType's own
// answers for the same glyphs in the same run:
// - GetTextWidth of a 64-character text with every glyph cached;
// - FreeType's advance query (FT_Get_Advance, hinted advances of the face's
//   own size) for each character, the fastest uncached way to the same sums;
// - FT_Load_Char with rendering, FreeType's cost of a glyph, beside
//   RenderGlyph, what a cache miss costs the font (the glyph's size checked
//   before it is rendered, and its mask made).
// DejaVu Sans at 16 pixels (fonts-dejavu-core).

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/MString.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MFreeTypeFont.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kText = "Kestrune aligns the tracks of a group by their delay and polarity.";

void OpenAt16Pixels(MFreeTypeFont& font)
{
    MFontDescriptor descriptor;
    descriptor.path = kFontFile;
    font.LoadFromDescriptor(descriptor);
    font.SetSize(-16, 0);
}

void CachedTextWidth(benchmark::State& state)
{
    MFreeTypeFont font;
    OpenAt16Pixels(font);
    const MString text(kText);
    benchmark::DoNotOptimize(font.GetTextWidth(text));  // renders every glyph once
    for (auto _ : state)
        benchmark::DoNotOptimize(font.GetTextWidth(text));
    state.SetItemsProcessed(state.iterations() * int64_t(std::strlen(kText)));
}
BENCHMARK(CachedTextWidth);

struct Face {
    Face()
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFontFile, 0, &face);
        FT_Set_Pixel_Sizes(face, 0, 16);
    }
    ~Face()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

void FreeTypeAdvances(benchmark::State& state)
{
    Face f;
    for (auto _ : state) {
        FT_Fixed sum = 0;
        for (const char* c = kText; *c; ++c) {
            FT_Fixed advance = 0;
            FT_Get_Advance(f.face, FT_Get_Char_Index(f.face, FT_ULong(*c)), FT_LOAD_FORCE_AUTOHINT, &advance);
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::strlen(kText)));
}
BENCHMARK(FreeTypeAdvances);

void FreeTypeRenderedGlyphs(benchmark::State& state)
{
    Face f;
    for (auto _ : state) {
        FT_Pos sum = 0;
        for (const char* c = kText; *c; ++c) {
            FT_Load_Char(f.face, FT_ULong(*c), FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT);
            sum += f.face->glyph->advance.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::strlen(kText)));
}
BENCHMARK(FreeTypeRenderedGlyphs);

void FontRenderedGlyphs(benchmark::State& state)
{
    MFreeTypeFont font;
    OpenAt16Pixels(font);
    MGlyph glyph;
    std::unique_ptr<MAlphaMask> mask;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const char* c = kText; *c; ++c) {
            font.RenderGlyph(char16_t(*c), glyph, mask);
            sum += glyph.advanceX;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::strlen(kText)));
}
BENCHMARK(FontRenderedGlyphs);

}  // namespace
