#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/MException.h"
#include "graphics/MFreeTypeFont.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "tests/graphics/FontTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

namespace {

using graphics_test::FontRoot;
using graphics_test::Owned;
using graphics_test::Text;

// What a lookup answered: the file's path, name and style, or the message.
struct Answer {
    // On a thrown lookup the path and name stay empty and style stays -1; on success error stays
    // empty.
    std::string path, name;
    int style = -1;
    std::string error;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a)
{
    return out << "{" << a.path << ", " << a.name << ", " << a.style << ", " << a.error << "}";
}

// Turns a descriptor and a thrown message into one comparable value, so a case can expect either.
Answer LookUp(const char* family, bool bold, bool italic, bool allowFallback)
{
    Answer answer;
    try {
        MFontDescriptor descriptor;
        MFreeTypeFont::GetSystemFontDescriptor(family, bold, italic, allowFallback, descriptor);
        answer = {Text(descriptor.path), Text(descriptor.name), descriptor.style, ""};
    } catch (const MException& e) {
        answer.error = Text(e.GetMessage());
    }
    return answer;
}

// The cache file's attributes, in file order; empty when it is no cache.
std::vector<std::pair<std::string, std::string>> CacheEntries(const FontRoot& root)
{
    // Any load failure, or a root other than MSystemFontCache, gives an empty list, so a damaged
    // cache reads the same as none.
    std::vector<std::pair<std::string, std::string>> entries;
    MXMLItem cache;
    try {
        cache.LoadFromFile(Owned(root.cache().string()));
    } catch (const MException&) {
        return entries;
    }
    if (Text(cache.name) != "MSystemFontCache")
        return entries;
    for (int32_t i = 0; i < cache.GetAttributeCount(); ++i)
        entries.emplace_back(Text(cache.GetAttributes()[i]->name), Text(cache.GetAttributes()[i]->value));
    return entries;
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode writes the text exactly, with no newline conversion.
    std::ofstream(path, std::ios::binary) << text;
}

// Two families with their faces in a folder tree, a face of a style that is
// no plain one ("DejaVu Sans Mono Thin"), and files that are no fonts.
class SystemFontLookup : public testing::Test {
protected:
    SystemFontLookup() : root("systemfonts")
    {
        sans = root.Add("DejaVuSans.ttf", "DejaVuSans.ttf");
        // The bold face sits two folders deep, so the scan must descend into subfolders.
        sansBold = root.Add("DejaVuSans-Bold.ttf", "sub/deeper/DejaVuSans-Bold.ttf");
        serif = root.Add("DejaVuSerif.ttf", "DejaVuSerif.ttf");
        mono = root.Add("DejaVuSansMono.ttf", "sub/DejaVuSansMono.ttf");
        monoThin = (root.fonts() / "sub/MonoThin.otf").string();
        // A copy of the mono face with its style name rewritten to "Thin".
        graphics_test::WriteBytes(monoThin,
                                  graphics_test::WithStyleName(graphics_test::DejaVuBytes("DejaVuSansMono.ttf"), "Thin"));
        // Filler bytes and a text file that the scan has to pass over.
        graphics_test::WriteBytes(root.fonts() / "broken.ttf", std::vector<uint8_t>(300, 0x42));
        WriteText(root.fonts() / "readme.txt", "not a font");
    }

    FontRoot root;
    std::string sans, sansBold, serif, mono, monoThin;
};

TEST_F(SystemFontLookup, FamiliesAndStyles)
{
    struct Case {
        const char* family;
        bool bold, italic, allowFallback;
        Answer answer;
        const char* key;  // the cache entry it leaves, or null
    };
    // A family matches in any case and the answer gives its own spelling, but the key keeps the
    // spelling asked for. With fallback, a missing style gives the regular face (style 0) and is
    // still cached under the requested style. Without fallback it throws the "correct styles"
    // error. A partial family such as "DejaVu" matches nothing. An error leaves no entry.
    const std::vector<Case> cases = {
        {"DejaVu Sans", false, false, false, {sans, "DejaVu Sans", 0, ""}, "DejaVuSans00"},
        {"dejavu SANS", true, false, false, {sansBold, "DejaVu Sans", 2, ""}, "dejavuSANSB0"},
        {"DejaVu Sans", false, true, true, {sans, "DejaVu Sans", 0, ""}, "DejaVuSans0I"},
        {"DejaVu Sans", true, true, true, {sans, "DejaVu Sans", 0, ""}, "DejaVuSansBI"},
        {"DejaVu Sans", false, true, false, {"", "", -1, "Font DejaVu Sans was not found in the system with correct styles."},
         nullptr},
        {"DejaVu Serif", true, false, true, {serif, "DejaVu Serif", 0, ""}, "DejaVuSerifB0"},
        {"DejaVu Sans Mono", false, false, false, {mono, "DejaVu Sans Mono", 0, ""}, "DejaVuSansMono00"},
        {"DejaVu Sans Mono Thin", false, false, false, {monoThin, "DejaVu Sans Mono Thin", 0, ""},
         "DejaVuSansMonoThin00"},
        {"DejaVu Sans Mono", true, false, false,
         {"", "", -1, "Font DejaVu Sans Mono was not found in the system with correct styles."}, nullptr},
        {"DejaVu", false, false, true, {"", "", -1, "Font DejaVu was not found in the system."}, nullptr},
        {"Nowhere Grotesk", false, false, true, {"", "", -1, "Font Nowhere Grotesk was not found in the system."},
         nullptr},
    };
    for (const Case& c : cases) {
        // Removing the cache before each case leaves exactly that case's entry to check.
        std::filesystem::remove(root.cache());
        EXPECT_EQ(LookUp(c.family, c.bold, c.italic, c.allowFallback), c.answer) << c.family;
        const auto entries = CacheEntries(root);
        if (c.key) {
            ASSERT_EQ(entries.size(), 1u) << c.family;
            EXPECT_EQ(entries[0].first, c.key);
            EXPECT_EQ(entries[0].second, c.answer.path);
        } else {
            EXPECT_TRUE(entries.empty()) << c.family;
        }
    }
}

TEST_F(SystemFontLookup, TheCacheGathersEveryAnswerSortedByKey)
{
    LookUp("DejaVu Serif", false, false, false);
    LookUp("DejaVu Sans", true, false, false);
    LookUp("DejaVu Sans", false, false, false);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DejaVuSans00", sans}, {"DejaVuSansB0", sansBold}, {"DejaVuSerif00", serif}};
    // Entries come out sorted by key, whatever order the lookups ran in.
    EXPECT_EQ(CacheEntries(root), expected);
}

TEST_F(SystemFontLookup, ACachedAnswerIsUsedWithoutScanning)
{
    // The cache maps FakeFamilyB0 to the serif file, and the folder list is reduced to an empty
    // folder.
    WriteText(root.cache(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MSystemFontCache FakeFamilyB0=\"" + serif +
                                "\"/>\n");
    // A folder without fonts: only the cache can answer.
    const std::filesystem::path empty = root.fonts() / "empty";
    std::filesystem::create_directories(empty);
    MStringList folders;
    folders.Add(Owned(empty.string()));
    MFreeTypeFont::SetSystemFontFolders(folders);
    // The answer's name is the family asked for, and its style 2 follows the bold request.
    EXPECT_EQ(LookUp("Fake Family", true, false, false), (Answer{serif, "Fake Family", 2, ""}));
    // A family missing from the cache fails, because the only folder holds no fonts.
    EXPECT_EQ(LookUp("DejaVu Serif", false, false, false).error, "Font DejaVu Serif was not found in the system.");
}

TEST_F(SystemFontLookup, ADamagedCacheCountsAsEmptyAndIsReplaced)
{
    // Not XML, the wrong root element, and an empty file: each is replaced by a new cache holding
    // only the new answer, so the wrong root's entry is dropped.
    for (const std::string& damaged :
         {std::string("<<<not xml"), std::string("<Other DejaVuSans00=\"/nowhere.ttf\"/>"), std::string()}) {
        WriteText(root.cache(), damaged);
        EXPECT_EQ(LookUp("DejaVu Sans", false, false, false).path, sans) << damaged;
        const std::vector<std::pair<std::string, std::string>> expected = {{"DejaVuSans00", sans}};
        EXPECT_EQ(CacheEntries(root), expected) << damaged;
    }
}

TEST_F(SystemFontLookup, ACachedFileThatIsGoneIsLookedUpAgain)
{
    // The cached path points to a missing file. The lookup scans again, replaces that entry and
    // keeps the serif one.
    WriteText(root.cache(), "<MSystemFontCache DejaVuSans00=\"" + (root.fonts() / "gone.ttf").string() +
                                "\" DejaVuSerif00=\"" + serif + "\"/>");
    EXPECT_EQ(LookUp("DejaVu Sans", false, false, false).path, sans);
    const std::vector<std::pair<std::string, std::string>> expected = {{"DejaVuSans00", sans},
                                                                       {"DejaVuSerif00", serif}};
    EXPECT_EQ(CacheEntries(root), expected);
}

TEST_F(SystemFontLookup, AFontMovedAfterTheScanIsFoundWhereItIsNow)
{
    ASSERT_EQ(LookUp("DejaVu Serif", false, false, false).path, serif);  // scanned and cached
    const std::string moved = (root.fonts() / "sub/moved/Serif.ttf").string();
    std::filesystem::create_directories(root.fonts() / "sub/moved");
    std::filesystem::rename(serif, moved);
    // After a move, both the lookup and MFreeTypeFont::Load find the file at its new place.
    EXPECT_EQ(LookUp("DejaVu Serif", false, false, false).path, moved);
    MFreeTypeFont font;
    font.Load("DejaVu Serif", false, false, false);
    EXPECT_EQ(Text(font.path), moved);
    // Gone for good: the entry goes and the lookup reports the family missing.
    std::filesystem::remove(moved);
    EXPECT_EQ(LookUp("DejaVu Serif", false, false, false).error, "Font DejaVu Serif was not found in the system.");
    EXPECT_TRUE(CacheEntries(root).empty());
}

TEST(SystemFontCacheKeys, LettersAndDigitsThenTheStyle)
{
    struct Case {
        const char* family;
        bool bold, italic;
        const char* key;
    };
    // Only letters and digits are kept, so "a-b_c 9." becomes "abc9"; an empty family leaves just
    // the style letters.
    const Case cases[] = {
        {"Lucida Grande", true, false, "LucidaGrandeB0"},
        {"Lucida Grande", false, true, "LucidaGrande0I"},
        {"a-b_c 9.", false, false, "abc900"},
        {"", true, true, "BI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(MFreeTypeFont::MakeSystemFontCacheKey(c.family, c.bold, c.italic)), c.key) << c.family;
    EXPECT_EQ(Text(MFreeTypeFont::MakeSystemFontCacheKey(MString(u"Caf\u00e9 1"), false, false)), "Caf100");
}

TEST(SystemFontCacheKeys, ReadingACacheDocument)
{
    struct Case {
        const char* document;
        bool found;
        const char* path;
    };
    // A path is found only when the root is MSystemFontCache and the key is present; otherwise
    // path stays empty.
    const Case cases[] = {
        {"<MSystemFontCache A00=\"/x.ttf\" B00=\"/y.ttf\"/>", true, "/y.ttf"},
        {"<MSystemFontCache A00=\"/x.ttf\"/>", false, ""},
        {"<Other B00=\"/y.ttf\"/>", false, ""},
        {"", false, ""},
        {"<MSystemFontCache B00=\"/y.ttf\"", false, ""},
    };
    for (const Case& c : cases) {
        MMemoryStream stream;
        stream.Attach(static_cast<const void*>(c.document), int32_t(std::strlen(c.document)));
        MXMLItem cache;
        MString path;
        EXPECT_EQ(MFreeTypeFont::ReadSystemFontCache(stream, cache, "B00", path), c.found) << c.document;
        EXPECT_EQ(Text(path), c.path) << c.document;
        // Even for a wrong root, an empty document or a truncated one, the cache item comes back
        // named MSystemFontCache, ready to have entries added.
        EXPECT_EQ(Text(cache.name), "MSystemFontCache") << c.document;
    }
}

// Keys are found without regard to case, so names that differ only in case
// are one key written twice as well.
TEST(SystemFontCacheKeys, AKeyWrittenTwiceGivesOnePathBeforeAndAfterWriting)
{
    // Attributes whose names differ only in case collapse into one: 3 become 2 in the first two
    // documents, and 4 become 3 in the last.
    const struct {
        const char* document;
        int32_t attributes;
    } cases[] = {
        {"<MSystemFontCache B00=\"/first.ttf\" A00=\"/a.ttf\" B00=\"/second.ttf\"/>", 2},
        {"<MSystemFontCache b00=\"/first.ttf\" A00=\"/a.ttf\" B00=\"/second.ttf\"/>", 2},
        {"<MSystemFontCache A00=\"/a.ttf\" aB00=\"/x.ttf\" Ab00=\"/y.ttf\" B00=\"/b.ttf\"/>", 3},
    };
    for (const auto& c : cases) {
        MMemoryStream stream;
        stream.Attach(static_cast<const void*>(c.document), int32_t(std::strlen(c.document)));
        MXMLItem cache;
        MString path;
        ASSERT_TRUE(MFreeTypeFont::ReadSystemFontCache(stream, cache, "B00", path)) << c.document;
        EXPECT_EQ(cache.GetAttributeCount(), c.attributes) << c.document;
        MMemoryStream written;
        // Writing the cache and reading it back must give the same path for B00, whichever
        // duplicate was kept.
        cache.Write(written, false, "utf-8");
        written.Seek(0, MStream::kFromStart);
        MXMLItem again;
        MString pathAgain;
        ASSERT_TRUE(MFreeTypeFont::ReadSystemFontCache(written, again, "B00", pathAgain)) << c.document;
        EXPECT_EQ(Text(pathAgain), Text(path)) << c.document;
    }
}

}  // namespace
