#pragma once

// What the STML tests draw and measure with:
// - FixedStyle: a style of fixed answers (colours, metrics 100 + index, zoom
//   x2 horizontally and x3 vertically) whose fonts are either fixed-advance
//   fake fonts (geometry tests) or DejaVu Sans (pictures);
// - LoggingStyledDrawer: a drawer that logs every drawing call as text and
//   answers the style queries from a FixedStyle, so painting is compared
//   with tables of calls;
// - Parse: a tree from markup.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/MSTML.h"
#include "tests/graphics/DrawerTestSupport.h"
#include "tests/graphics/FakeFont.h"
#include "tests/graphics/TextTestSupport.h"
#include "tests/io/StreamTestSupport.h"

namespace stml_test {

// The UTF-8 text helper of the stream tests, so that files using both see one function.
using ::Text;

// An owned MString of a UTF-8 text.
inline MString Markup(const std::string& text)
{
    MCHARBuffer buffer;
    buffer.CopyFrom(text.data(), int32_t(text.size()));
    MString result;
    result.AssignFromUTF8(buffer);
    return result;
}

inline std::unique_ptr<MSTML> Parse(const std::string& markup)
{
    auto tree = std::make_unique<MSTML>();
    tree->SetMarkup(Markup(markup));
    return tree;
}

class FixedStyle : public MDrawerStyle {
public:
    // Fake fonts: font i advances 7 + i pixels, lines 13 + i high.
    FixedStyle()
    {
        for (int32_t i = 0; i < 8; ++i)
            fFake.push_back(std::make_unique<FontTest::FakeFont>(7 + i, 13 + i, 10 + i));
    }

    // DejaVu Sans at pixel sizes for the eight standard fonts; bold and
    // large ones from the bold face.
    void UseDejaVu()
    {
        static const char* const kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                             "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf",
                                             "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"};
        static const int32_t kPixels[] = {11, 11, 11, 9, 16, 14, 13, 12};
        for (int32_t i = 0; i < 8; ++i) {
            const std::vector<char>& bytes = FontBytes(kFiles[i]);
            ASSERT_FALSE(bytes.empty()) << "DejaVu Sans is missing (fonts-dejavu-core)";
            auto font = std::make_unique<MFreeTypeFont>();
            font->LoadFromMemory(bytes.data(), int32_t(bytes.size()));
            font->SetSize(-kPixels[i], 0);
            fDejaVu.push_back(std::move(font));
        }
    }

    MCursor* GetCursor(int32_t, MDrawerControl*, uint8_t) override { return nullptr; }
    MBitmap* GetBitmap(int32_t id, MDrawerControl*, uint8_t) override
    {
        return id >= 0 ? bitmap : nullptr;
    }
    MFont* GetFont(int32_t index, MDrawerControl*, uint8_t) override
    {
        if (index < 0 || index > 7)
            index = 0;
        return fDejaVu.empty() ? static_cast<MFont*>(fFake[size_t(index)].get()) : fDejaVu[size_t(index)].get();
    }
    MColor GetColor(int32_t id, MDrawerControl*, uint8_t) override
    {
        static const MColor kColors[] = {{0, 0, 0, 255}, {60, 60, 60, 255}, {200, 0, 0, 255}, {0, 150, 0, 255},
                                         {0, 0, 200, 255}};
        return id >= 0 && id < 5 ? kColors[id] : MColor(0, 0, 0, 255);
    }
    // Halves the alpha, so the tests see where a colour went through it.
    MColor AdjustColor(const MColor& color, MDrawerControl*, uint8_t) override
    {
        MColor adjusted = color;
        adjusted.alpha = uint8_t(color.alpha / 2);
        return adjusted;
    }
    int32_t GetMetric(int32_t id) override { return 100 + id; }
    int32_t ScaleX(int32_t value) override { return zoomed ? value * 2 : value; }
    int32_t ScaleY(int32_t value) override { return zoomed ? value * 3 : value; }
    uint8_t GetTextShadow(MDrawerControl*) override { return 0; }

    bool zoomed = false;
    MBitmap* bitmap = nullptr;  // every standard bitmap

private:
    // A font file's bytes, read once for the process.
    static const std::vector<char>& FontBytes(const std::string& file)
    {
        static std::map<std::string, std::vector<char>> files;
        std::vector<char>& bytes = files[file];
        if (bytes.empty()) {
            std::ifstream in("/usr/share/fonts/truetype/dejavu/" + file, std::ios::binary | std::ios::ate);
            bytes.resize(in ? size_t(in.tellg()) : 0);
            in.seekg(0);
            in.read(bytes.data(), std::streamsize(bytes.size()));
        }
        return bytes;
    }

    std::vector<std::unique_ptr<FontTest::FakeFont>> fFake;
    std::vector<std::unique_ptr<MFreeTypeFont>> fDejaVu;
};

// Standard icons: icon i is a solid (i % 7 + 3)-pixel square of coverage 255.
class SquareIcons : public MSTMLIconSource {
public:
    MAlphaMask* GetStdIcon(int32_t id) override
    {
        auto& mask = fMasks[id];
        if (!mask) {
            mask = std::make_unique<MAlphaMask>();
            const int32_t side = id % 7 + 3;
            mask->SetSize({side, side});
            mask->Fill(255);
        }
        return mask.get();
    }

private:
    std::map<int32_t, std::unique_ptr<MAlphaMask>> fMasks;
};

class LoggingStyledDrawer : public DrawerTest::LoggingDrawer {
public:
    LoggingStyledDrawer(FixedStyle& style, int32_t width, int32_t height)
        : LoggingDrawer(width, height), fStyle(style)
    {
    }
    MBitmap* GetBitmap(int32_t id) override { return fStyle.GetBitmap(id, nullptr, 0); }
    MFont* GetFont(int32_t index) override { return fStyle.GetFont(index, nullptr, 0); }
    MColor GetColor(int32_t id) override { return fStyle.GetColor(id, nullptr, 0); }
    MColor AdjustColor(const MColor& color) override { return fStyle.AdjustColor(color, nullptr, 0); }
    int32_t GetMetric(int32_t id) override { return fStyle.GetMetric(id); }
    int32_t ScaleX(int32_t value) override { return fStyle.ScaleX(value); }
    int32_t ScaleY(int32_t value) override { return fStyle.ScaleY(value); }

private:
    FixedStyle& fStyle;
};

}  // namespace stml_test
