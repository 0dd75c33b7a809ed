// STML beside its references, in the same run:
// - a layout pass of a page of about 20,000 glyphs (paragraphs with styled
//   runs, a list, a table row) against reading the same glyphs' advances
//   from FreeType without a cache (FT_Get_Advance, as the font bench);
// - parsing 100 KB of STML into a tree against the markup tokenizer alone
//   over the same text (handlers that drop what they get).
// DejaVu Sans at 11 pixels (fonts-dejavu-core); the page's glyphs are in
// the font's cache after a first layout, as they are in a window.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MString.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/MSTML.h"
#include "io/MMLParser.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int32_t kPixels = 11;

const char* const kWords[] = {"Kestrune", "aligns", "the", "tracks", "of", "a", "group", "by", "their",
                              "delay", "and", "polarity,", "so", "that", "they", "sum", "without", "comb",
                              "filtering.", "Press", "Analyse", "main", "track", "instance", "samples"};

// Paragraphs of words with a bold, a red and a highlighted run each, a list
// item now and then and a row of three cells; about `glyphs` characters of
// text in all. The text alone is appended to `text`.
std::string MakePage(int32_t glyphs, std::string* text)
{
    std::string page;
    int32_t count = 0, word = 0;
    for (int32_t paragraph = 0; count < glyphs; ++paragraph) {
        const bool listItem = paragraph % 7 == 3, row = paragraph % 11 == 5;
        page += listItem ? "<li>" : row ? "<tr><td width=\"30%\">" : "<p>";
        for (int32_t i = 0; i < 30 && count < glyphs; ++i, ++word) {
            const std::string w = kWords[word % int32_t(std::size(kWords))];
            const char* open = i == 4 ? "<b>" : i == 9 ? "<cred>" : i == 15 ? "<ci>" : "";
            const char* close = i == 4 ? "</b>" : i == 9 ? "</cred>" : i == 15 ? "</ci>" : "";
            if (row && i == 10)
                page += "</td><td>";
            if (row && i == 20)
                page += "</td><td>";
            page += std::string(open) + w + close + " ";
            if (text)
                *text += w + " ";
            count += int32_t(w.size()) + 1;
        }
        page += listItem ? "</li>\n" : row ? "</td></tr>\n" : "</p>\n";
    }
    return page;
}

class BenchStyle : public MDrawerStyle {
public:
    BenchStyle()
    {
        fRegular.path = kFontFile;
        fBold.path = kBoldFontFile;
        fNormal.LoadFromDescriptor(fRegular);
        fNormal.SetSize(-kPixels, 0);
        fStrong.LoadFromDescriptor(fBold);
        fStrong.SetSize(-kPixels, 0);
    }
    MCursor* GetCursor(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MBitmap* GetBitmap(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MFont* GetFont(int32_t index, MDrawerControl*, uint8_t) override { return index == 1 ? &fStrong : &fNormal; }
    MColor GetColor(int32_t, MDrawerControl*, uint8_t) override { return MColor(0, 0, 0, 255); }
    MColor AdjustColor(const MColor& color, MDrawerControl*, uint8_t) override { return color; }
    int32_t GetMetric(int32_t id) override { return id; }
    int32_t ScaleX(int32_t value) override { return value; }
    int32_t ScaleY(int32_t value) override { return value; }
    uint8_t GetTextShadow(MDrawerControl*) override { return 0; }

private:
    MFontDescriptor fRegular, fBold;
    MFreeTypeFont fNormal, fStrong;
};

constexpr int32_t kPageGlyphs = 20000;

void BM_STMLLayoutPage(benchmark::State& state)
{
    BenchStyle style;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, &style);
    MSTML tree;
    tree.SetMarkup(MString(MakePage(kPageGlyphs, nullptr).c_str()));
    MSTMLContext context;
    context.tree = &tree;
    context.drawer = &drawer;
    tree.Layout(context, 600, 0x3FFFFFFF);  // fills the glyph caches
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.Layout(context, 600, 0x3FFFFFFF));
    state.SetItemsProcessed(state.iterations() * kPageGlyphs);
}
BENCHMARK(BM_STMLLayoutPage);

void BM_FreeTypeAdvancesOfThePage(benchmark::State& state)
{
    std::string text;
    MakePage(kPageGlyphs, &text);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFontFile, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kPixels);
    for (auto _ : state) {
        FT_Fixed sum = 0;
        for (const char c : text) {
            FT_Fixed advance = 0;
            FT_Get_Advance(face, FT_Get_Char_Index(face, FT_ULong(uint8_t(c))), FT_LOAD_FORCE_AUTOHINT, &advance);
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_FreeTypeAdvancesOfThePage);

// About 100 KB of markup: the page repeated.
const std::string& HundredKilobytes()
{
    static const std::string markup = [] {
        const std::string page = MakePage(kPageGlyphs, nullptr);
        std::string all;
        while (all.size() < 100 * 1024)
            all += page;
        return all;
    }();
    return markup;
}

void BM_STMLParse100K(benchmark::State& state)
{
    const MString markup(HundredKilobytes().c_str());
    for (auto _ : state) {
        MSTML tree;
        tree.SetMarkup(markup);
        benchmark::DoNotOptimize(tree.items.GetCount());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(HundredKilobytes().size()));
}
BENCHMARK(BM_STMLParse100K);

class DroppingParser : public MMLParser {
public:
    bool OnElement(const MString&, MAttributeList& attributes, bool) override
    {
        ++events;
        attributes.ClearPointerArray(false, true);
        return false;
    }
    bool OnText(const MString&) override
    {
        ++events;
        return false;
    }
    int64_t events = 0;
};

void BM_MarkupTokenizer100K(benchmark::State& state)
{
    const MString markup(HundredKilobytes().c_str());
    for (auto _ : state) {
        DroppingParser parser;
        MMLSource source(markup);
        parser.Parse(source);
        benchmark::DoNotOptimize(parser.events);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(HundredKilobytes().size()));
}
BENCHMARK(BM_MarkupTokenizer100K);

}  // namespace
