#pragma once

// The font tests' fonts: Debian's DejaVu fonts (fonts-dejavu-core), copied
// into a font root of the test's own with a lookup cache beside it, so that
// no test depends on what else the machine has installed.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/MStringList.h"
#include "graphics/MFreeTypeFont.h"
#include "tests/graphics/TextTestSupport.h"

namespace graphics_test {

inline const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

inline std::vector<uint8_t> DejaVuBytes(const std::string& file)
{
    std::ifstream in(std::string(kDejaVuFolder) + "/" + file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The font with every "Book" of its name table (in 8-bit and in UTF-16
// big-endian records) replaced by a style name of four letters: a face of
// its family whose style is not a plain one.
inline std::vector<uint8_t> WithStyleName(std::vector<uint8_t> font, const char* style)
{
    const uint32_t tables = uint32_t(font[4]) << 8 | font[5];
    for (uint32_t i = 0; i < tables; ++i) {
        const uint8_t* record = font.data() + 12 + 16 * i;
        if (std::memcmp(record, "name", 4) != 0)
            continue;
        const uint32_t offset = BigEndian32(record + 8), length = BigEndian32(record + 12);
        for (uint32_t at = offset; at + 8 <= offset + length; ++at) {
            uint8_t* p = font.data() + at;
            if (std::memcmp(p, "Book", 4) == 0)
                std::memcpy(p, style, 4);
            if (p[0] == 0 && p[1] == 'B' && p[2] == 0 && p[3] == 'o' && p[4] == 0 && p[5] == 'o' && p[6] == 0 &&
                p[7] == 'k')
                for (int k = 0; k < 4; ++k)
                    p[2 * k + 1] = uint8_t(style[k]);
        }
    }
    return font;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A font root with its own cache file; the process's font settings point at
// it while the object lives.
class FontRoot {
public:
    explicit FontRoot(const std::string& name)
        : fRoot(std::filesystem::path(testing::TempDir()) / ("kestrune-" + name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(fRoot);
        std::filesystem::create_directories(fonts());
        MStringList folders;
        folders.Add(Owned(fonts().string()));
        MFreeTypeFont::SetSystemFontFolders(folders);
        MFreeTypeFont::SetSystemFontCachePath(Owned(cache().string()));
    }
    ~FontRoot()
    {
        MFreeTypeFont::SetSystemFontFolders(MStringList());
        MFreeTypeFont::SetSystemFontCachePath(MString());
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }
    FontRoot(const FontRoot&) = delete;
    FontRoot& operator=(const FontRoot&) = delete;

    std::filesystem::path fonts() const { return fRoot / "fonts"; }
    std::filesystem::path cache() const { return fRoot / "SystemFonts.cache"; }
    // Copies a DejaVu file to a place under the font folder; its full path.
    std::string Add(const std::string& file, const std::string& place) const
    {
        const std::filesystem::path to = fonts() / place;
        WriteBytes(to, DejaVuBytes(file));
        return to.string();
    }

private:
    std::filesystem::path fRoot;
};

}  // namespace graphics_test
