// The system font list and its lookup cache "SystemFonts.cache". The list
// and the settings are process-wide and unguarded: font look-ups happen on
// the GUI thread only.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <vector>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "graphics/MFreeTypeFont.h"
#include "graphics/MReaderSupport.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFileType.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"

namespace {

// Root element name of the cache document; a loaded document with any other root name is treated
// as no cache and started afresh.
constexpr const char* kCacheRoot = "MSystemFontCache";

// After a scan, list holds one descriptor per readable font file, sorted by
// MFontDescriptor::Compare. scanned is set once a scan has run and is cleared when the folders
// change. foldersSet tells configured folders apart from the defaults. An empty cachePath selects
// the default cache file.
struct SystemFonts {
    std::vector<std::unique_ptr<MFontDescriptor>> list;
    bool scanned = false;
    bool foldersSet = false;
    MStringList folders;
    MString cachePath;
};

// A function-local static, built on first use and shared by every caller in the process.
SystemFonts& Fonts()
{
    static SystemFonts fonts;
    return fonts;
}

// Appends to whatever the list already holds; nothing here removes earlier entries.
void DefaultFolders(MStringList& folders)
{
    folders.Add("/usr/share/fonts");
    folders.Add(MModule::GetDataPath_Global("Fonts"));
    folders.Add("~/.local/share/fonts");
    folders.Add("~/.fonts");
}

// Translates the pattern, puts the family in at {0} and throws it as a general MException.
[[noreturn]] void ThrowNotFound(const char* pattern, const MString& family)
{
    throw MException(MString(), MStringFormatter::Format(MTranslateMessage(pattern), family), MException::kGeneral);
}

// The list's descriptors of the family, first to last; empty when none.
std::pair<size_t, size_t> FamilyRange(const MString& family)
{
    // The binary search finds the right start only while the list is ordered by name without
    // regard to case.
    const auto& list = Fonts().list;
    auto first = std::lower_bound(list.begin(), list.end(), family, [](const auto& descriptor, const MString& name) {
        return MString::CompareNoCase(descriptor->name, name) < 0;
    });
    auto last = first;
    // Walks on past every name equal to the family. For example, with names Arial, arial, Courier
    // and family "ARIAL", the range is 0 to 2.
    while (last != list.end() && MString::CompareNoCase((*last)->name, family) == 0)
        ++last;
    return {size_t(first - list.begin()), size_t(last - list.begin())};
}

// A failed save is swallowed, so a lookup still returns its answer. Other exception types are
// reported and swallowed as well.
void WriteCache(const MXMLItem& cache, const MString& path)
{
    try {
        cache.SaveToFile(path, false, "utf-8");
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("GetSystemFontDescriptor save cache");
    }
}

}  // namespace

// Drops the list so the next lookup scans again. An empty folder list makes the defaults apply
// again. The cache file is left as it is, so its entries still answer while their files exist.
void MFreeTypeFont::SetSystemFontFolders(const MStringList& folders)
{
    SystemFonts& fonts = Fonts();
    fonts.folders = folders;
    fonts.foldersSet = folders.GetCount() > 0;
    fonts.list.clear();
    fonts.scanned = false;
}

void MFreeTypeFont::GetSystemFontFolders(MStringList& folders)
{
    const SystemFonts& fonts = Fonts();
    if (fonts.foldersSet)
        folders = fonts.folders;
    else
        DefaultFolders(folders);
}

// An empty path selects the default cache file again.
void MFreeTypeFont::SetSystemFontCachePath(const MString& path)
{
    Fonts().cachePath = path;
}

MString MFreeTypeFont::GetSystemFontCachePath()
{
    const MString& path = Fonts().cachePath;
    return path.IsEmpty() ? MModule::GetDataPath_File_User(nullptr, "SystemFonts.cache", false) : path;
}

MString MFreeTypeFont::MakeSystemFontCacheKey(const MString& family, bool bold, bool italic)
{
    MString key;
    for (int32_t i = 0; i < family.GetLength(); ++i) {
        const char16_t c = family[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            key += MString(c);
    }
    key += bold ? "B" : "0";
    key += italic ? "I" : "0";
    return key;
}

// On any failure the root is reset with no attributes, so the caller can still add an entry and
// save it.
bool MFreeTypeFont::ReadSystemFontCache(MStream& stream, MXMLItem& cache, const MString& key, MString& fontPath)
{
    try {
        cache.Load(stream);
    } catch (const MException&) {
        cache.RemoveAllAttributes();
        cache.name = kCacheRoot;
        return false;
    }
    // Another document is no cache: it starts empty.
    if (cache.name != MString(kCacheRoot)) {
        cache.RemoveAllAttributes();
        cache.name = kCacheRoot;
        return false;
    }
    // A key written twice (names are compared without regard to case, as a
    // lookup compares them) keeps the value a lookup finds, so the cache
    // answers the same path before and after it is written back.
    std::vector<std::pair<MString, MString>> entries;
    const MAttributeList& attributes = cache.GetAttributes();
    bool duplicates = false;
    // Only an attribute whose name matches the entry kept just before it counts as a duplicate.
    for (int32_t i = 0; i < attributes.GetCount(); ++i) {
        const MString& name = attributes[i]->name;
        if (!entries.empty() && MString::CompareNoCase(entries.back().first, name) == 0) {
            duplicates = true;
            continue;
        }
        entries.emplace_back(name, cache.FindAttribute(name)->value);
    }
    // The root is rebuilt only when a duplicate was found, so saving it back drops the duplicates.
    if (duplicates) {
        cache.RemoveAllAttributes();
        for (const auto& [name, value] : entries)
            cache.SetAttribute(name, value);
    }
    const MAttribute* attribute = cache.FindAttribute(key);
    if (!attribute)
        return false;
    fontPath = attribute->value;
    return true;
}

// Every ttf or otf file found in the folders is opened as FreeType face 0. Files FreeType cannot
// open, and faces SetFromFace rejects, are skipped. The face is released on both paths.
void MFreeTypeFont::ReScanSystemFonts()
{
    SystemFonts& fonts = Fonts();
    fonts.list.clear();
    MEntryPoint("MFont::ReScanSystemFonts", [&] {
        MFileTypeList types;
        types.Add(std::make_unique<MFileType>(MString(), MString("ttf;otf")));
        MStringList files;
        MStringList folders;
        GetSystemFontFolders(folders);
        for (int32_t i = 0; i < folders.GetCount(); ++i) {
            MString base, folder = folders[i];
            // files accumulates across all folders.
            MFile::GetFileList(false, true, base, folder, true, files, &types);
        }
        FT_Library library = MGetFreeTypeLibrary();
        for (int32_t i = 0; i < files.GetCount(); ++i) {
            const MCHARBuffer path8 = files[i].ToUTF8(true);
            FT_Face face = nullptr;
            if (FT_New_Face(library, path8.GetBytes(), 0, &face) != 0)
                continue;
            auto descriptor = std::make_unique<MFontDescriptor>();
            descriptor->path = files[i];
            try {
                descriptor->SetFromFace(face);
            } catch (const MException&) {
                FT_Done_Face(face);
                continue;
            }
            FT_Done_Face(face);
            fonts.list.push_back(std::move(descriptor));
        }
    });
    // The sort is stable, so descriptors that compare equal keep the order of folders and files in
    // which they were found.
    std::stable_sort(fonts.list.begin(), fonts.list.end(), [](const auto& a, const auto& b) {
        return MFontDescriptor::Compare(*a, *b) < 0;
    });
}

// A cache hit whose file still exists returns at once, with no scan. In that case the name is the
// requested family and the style comes from the flags alone. Otherwise the folders are scanned
// once per process or folder change, or again when the entry went stale. The descriptor is then
// chosen from the family's range, and the answer is saved under the key.
void MFreeTypeFont::GetSystemFontDescriptor(const MString& family, bool bold, bool italic, bool allowFallback,
                                            MFontDescriptor& descriptor)
{
    const MString cachePath = GetSystemFontCachePath();
    const MString key = MakeSystemFontCacheKey(family, bold, italic);
    MXMLItem cache;
    cache.name = kCacheRoot;
    bool stale = false;
    // A missing or unreadable cache file throws here; the lookup goes on to the scan with an empty
    // cache.
    try {
        MFileStream stream(cachePath, MFileStream::kRead);
        MString fontPath;
        if (ReadSystemFontCache(stream, cache, key, fontPath)) {
            if (MFile::Exists(fontPath)) {
                descriptor.name = family;
                descriptor.style = uint8_t((bold ? kBold : 0) | (italic ? kItalic : 0));
                descriptor.path = fontPath;
                return;
            }
            // The font was removed or moved: the entry goes, and the
            // folders are scanned again for where it is now.
            cache.RemoveAttribute(key);
            stale = true;
        }
    } catch (const MException&) {
        cache.RemoveAllAttributes();
    }

    SystemFonts& fonts = Fonts();
    // A stale entry forces a new scan even when one has already run.
    if (!fonts.scanned || stale) {
        fonts.scanned = true;
        ReScanSystemFonts();
    }
    const auto [first, last] = FamilyRange(family);
    if (first == last) {
        // The cache is saved on failure only when an entry was removed, so the dead path does not
        // stay in the file.
        if (stale)
            WriteCache(cache, cachePath);
        ThrowNotFound("Font {0} was not found in the system.", family);
    }
    const MFontDescriptor* answer = nullptr;
    const uint8_t wanted = uint8_t((bold ? kBold : 0) | (italic ? kItalic : 0));
    // The first descriptor in sorted order whose bold and italic bits match exactly wins.
    for (size_t i = first; i < last && !answer; ++i)
        if ((fonts.list[i]->style & (kBold | kItalic)) == wanted)
            answer = fonts.list[i].get();
    if (!answer) {
        if (!allowFallback) {
            if (stale)
                WriteCache(cache, cachePath);
            ThrowNotFound("Font {0} was not found in the system with correct styles.", family);
        }
        // Fallback takes the family's first descriptor in sorted order, whatever its style.
        answer = fonts.list[first].get();
    }
    descriptor.path = answer->path;
    descriptor.name = answer->name;
    descriptor.style = answer->style;
    cache.SetAttribute(key, answer->path);
    WriteCache(cache, cachePath);
}
