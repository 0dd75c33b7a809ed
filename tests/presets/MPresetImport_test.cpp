/*
 * Exercises the preset import functions end to end, on real files in a temporary folder. A folder
 * is exported to a file, loaded back with checks that refuse unfit content, and imported into
 * another folder by replacing its contents or adding to them. The tests also cover prefixing
 * preset info and gathering every preset file below a directory for import. Each test writes XML,
 * loads it into MXMLItem trees and compares counts, attributes, element order or the files
 * written.
 */
#include "presets/MPresetImport.h"

#include "core/MStringList.h"
#include "io/MXMLItem.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace presettest;

// Counts only the folder's own children named "preset", so presets inside sub-folders are left
// out; for kImportDocument's root this gives 1 ("Top").
int32_t DirectPresets(const MXMLItem& folder)
{
    int32_t count = 0;
    for (const MXMLItem* item : folder.GetSubItems())
        count += Text(item->name) == "preset" ? 1 : 0;
    return count;
}

// Every call writes to the same load.xml, so each tree is loaded from the file before the next
// call overwrites it.
void LoadText(MXMLItem& root, const std::string& folder, const std::string& xml)
{
    const std::string path = folder + "/load.xml";
    WriteFile(path, xml);
    root.LoadFromFile(FromUTF8(path));
}

// Three presets at three depths ("Top" at the root, "Kick" in "Drum loops", "Sub" in "Deep"),
// which is where the imports' count of 3 comes from, plus a root attribute and an unknown "Other"
// element that must survive.
const char* const kImportDocument =
    "<presets LastOnlineExchange=\"x\"><preset name=\"Top\" info=\"DEF\" compressed=\"1\">00AB</preset>"
    "<Directory Name=\"Drum loops\"><preset name=\"Kick\" Favourite=\"1\"/>"
    "<Directory Name=\"Deep\"><preset name=\"Sub\"/></Directory></Directory><Other keep=\"1\"/></presets>";

TEST(PresetImportFiles, ExportThenReplaceGivesTheSameTree)
{
    TemporaryFolder folder;
    MXMLItem document;
    LoadText(document, folder.root, kImportDocument);
    const std::string exported = folder.Path("all.mpresets");
    ExportPresetFolder(document, FromUTF8(exported));
    // rfind with position 0 only matches at the start, so this checks that the export opens with
    // an XML declaration.
    EXPECT_EQ(ReadFile(exported).rfind("<?xml", 0), 0u);

    MXMLItem loaded;
    LoadPresetFile(FromUTF8(exported), loaded);
    MXMLItem target;
    LoadText(target, folder.root, "<presets Own=\"1\"><preset name=\"Old\"/><Directory Name=\"Gone\"/></presets>");
    // The file's three presets replace the target's "Old" preset and its "Gone" folder, and the
    // call returns 3.
    EXPECT_EQ(ImportPresetTree(target, loaded, MPresetImportMode::kReplace), 3);
    // The root keeps its own attributes; its contents are the file's.
    target.SetAttribute("LastOnlineExchange", "x");
    target.RemoveAttribute("Own");
    const std::string back = folder.Path("back.mpresets");
    ExportPresetFolder(target, FromUTF8(back));
    // The first line (with its line feed) is taken as one file's canonical form and the rest as
    // the other's; equal halves mean the round trip kept the tree.
    const std::string canonical = CanonicalXml(back, exported);
    const size_t split = canonical.find('\n');
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(canonical.substr(0, split + 1), canonical.substr(split + 1));
    // The unknown element must come back unchanged, not be dropped by the replace or the export.
    EXPECT_NE(canonical.find("<Other keep=\"1\">"), std::string::npos) << canonical;
}

TEST(PresetImportFiles, AddKeepsBothCopiesAndPrefixesInfo)
{
    TemporaryFolder folder;
    MXMLItem loaded;
    LoadText(loaded, folder.root, kImportDocument);
    // Each preset's info gains the prefix: "Top" goes from "DEF" to "ABCDEF", and "Sub", which had
    // none, gets "ABC" alone.
    PrefixPresetInfo(loaded, "ABC");
    MXMLItem target;
    LoadText(target, folder.root, "<Directory Name=\"Mine\"><preset name=\"Top\" info=\"own\"/></Directory>");
    // In add mode the target's root keeps its own name and attributes, and the three presets of
    // the file are counted.
    EXPECT_EQ(ImportPresetTree(target, loaded, MPresetImportMode::kAdd), 3);
    EXPECT_EQ(Text(target.GetAttribute("Name", MString())), "Mine");
    // The imported "Top" stands beside the target's own "Top": a name clash neither replaces nor
    // skips here.
    EXPECT_EQ(DirectPresets(target), 2);
    EXPECT_EQ(Text(target.GetSubItem(0)->GetAttribute("info", MString())), "own");
    EXPECT_EQ(Text(target.GetSubItem(1)->GetAttribute("info", MString())), "ABCDEF");
    // Index 2 is the imported "Drum loops" folder, which comes after the two presets; its own
    // first folder is "Deep".
    MXMLItem* deep = target.GetSubItem(2)->FindFirstSubItem("Directory");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(Text(deep->GetSubItem(0)->GetAttribute("info", MString())), "ABC");

    MXMLItem blanks;
    LoadText(blanks, folder.root, "<x><preset name=\"a\" info=\"  text \n\"/></x>");
    // A prefix of white space only adds nothing, and the result is trimmed at both ends: "  text
    // \n" becomes "text".
    PrefixPresetInfo(blanks, " \n ");
    EXPECT_EQ(Text(blanks.GetSubItem(0)->GetAttribute("info", MString())), "text");
}

TEST(PresetImportFiles, UnfitFilesChangeNothing)
{
    TemporaryFolder folder;
    // Seventy nested folders are more than LoadPresetFile accepts, so this document must be
    // refused for its depth.
    std::string deep = "<presets>";
    for (int i = 0; i < 70; ++i)
        deep += "<Directory Name=\"d\">";
    for (int i = 0; i < 70; ++i)
        deep += "</Directory>";
    deep += "</presets>";
    struct Case {
        const char* what;
        std::string xml;
    };
    const Case cases[] = {
        {"nameless folder", "<presets><Directory><preset name=\"a\"/></Directory></presets>"},
        {"nameless folder below", "<presets><preset name=\"ok\"/><Directory Name=\"A\"><Directory/></Directory></presets>"},
        {"too deep", deep},
        {"no element", ""},
        {"no markup", "just some text"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path("bad.mpresets");
        WriteFile(path, c.xml);
        MXMLItem loaded;
        // The name is set so that any write to the output before the throw would show.
        loaded.name = "untouched";
        EXPECT_THROW(LoadPresetFile(FromUTF8(path), loaded), MException) << c.what;
        EXPECT_EQ(Text(loaded.name), "untouched") << c.what;
        EXPECT_EQ(loaded.GetSubItemCount(), 0) << c.what;
    }
    // Handed an unfit tree directly, the import leaves the folder whole.
    MXMLItem unfit;
    // The nameless folder comes after a valid preset and a valid folder, so an import that checked
    // as it went would already have changed the target.
    LoadText(unfit, folder.root, "<presets><preset name=\"ok\"/><Directory Name=\"A\"/><Directory/></presets>");
    MXMLItem target;
    LoadText(target, folder.root, "<presets><preset name=\"Old\"/></presets>");
    // The same target is used for both modes, so the second pass also proves the first left it
    // whole.
    for (MPresetImportMode mode : {MPresetImportMode::kReplace, MPresetImportMode::kAdd}) {
        EXPECT_THROW(ImportPresetTree(target, unfit, mode), MException);
        ASSERT_EQ(target.GetSubItemCount(), 1);
        EXPECT_EQ(Text(target.GetSubItem(0)->GetAttribute("name", MString())), "Old");
    }
}

// Colour and envelope presets have no name: their exports must come back,
// replacing or beside presets of the folder, nameless ones included.
TEST(PresetImportFiles, NamelessPresetsComeBackInBothModes)
{
    TemporaryFolder folder;
    const std::string path = folder.Path("colours.mpresets");
    // The root preset has no name, one preset in "Warm" has none, and only "Sun" is named.
    WriteFile(path, "<mcolorpresets><preset value=\"FF000080\"/><Directory Name=\"Warm\">"
                    "<preset value=\"FFAA00\"/><preset name=\"Sun\" value=\"FFFF00\"/></Directory></mcolorpresets>");
    MXMLItem loaded;
    ASSERT_NO_THROW(LoadPresetFile(FromUTF8(path), loaded));
    struct Case {
        MPresetImportMode mode;
        int32_t count;
        int32_t direct;
    };
    // Replacing leaves one root preset, the file's own; adding keeps the target's "000000" beside
    // it. In both modes three presets are imported.
    for (const Case& c : {Case{MPresetImportMode::kReplace, 3, 1}, Case{MPresetImportMode::kAdd, 3, 2}}) {
        MXMLItem target;
        LoadText(target, folder.root, "<mcolorpresets><preset value=\"000000\"/><Directory Name=\"warm\"/></mcolorpresets>");
        EXPECT_EQ(ImportPresetTree(target, loaded, c.mode), c.count);
        EXPECT_EQ(DirectPresets(target), c.direct);
        // Adding merges the file's folder into the one of the same name.
        ASSERT_EQ(target.CountSubItems("Directory"), 1);
        EXPECT_EQ(DirectPresets(*target.FindFirstSubItem("Directory")), 2);
        // Whatever the mode, the last root preset is the file's own, so in add mode imported
        // presets come after the ones already there.
        MXMLItem* last = nullptr;
        for (MXMLItem* item : target.GetSubItems())
            last = Text(item->name) == "preset" ? item : last;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(Text(last->GetAttribute("value", MString())), "FF000080");
    }
}

TEST(PresetImportFiles, ImportAllTakesRegularFilesAndEachFolderOnce)
{
    TemporaryFolder folder;
    const std::string source = folder.Path("source");
    // Directory creation is not checked; the writes and listing below fail if it did not work.
    mkdir(source.c_str(), 0700);
    mkdir((source + "/sub").c_str(), 0700);
    WriteFile(source + "/a.mpresets", "<presets><preset name=\"A1\"/><preset name=\"A2\"/></presets>");
    WriteFile(source + "/sub/B.MPRESETS", "<presets><Directory Name=\"Drum loops\"><preset name=\"B1\"/></Directory></presets>");
    // The truncated XML is still listed, because it has the right extension; it fails only when
    // imported.
    WriteFile(source + "/sub/broken.mpresets", "<presets><preset name=");
    WriteFile(source + "/notes.txt", "<presets><preset name=\"T\"/></presets>");
    // A pipe would block a reader for ever; a link back up would loop.
    ASSERT_EQ(mkfifo((source + "/pipe.mpresets").c_str(), 0600), 0);
    ASSERT_EQ(symlink("..", (source + "/sub/up").c_str()), 0);
    // An absolute link to the source folder itself is a second way back into a folder already
    // visited.
    ASSERT_EQ(symlink(source.c_str(), (source + "/sub/again").c_str()), 0);

    MStringList files;
    ListPresetFiles(FromUTF8(source), files);
    // The .txt file, the pipe and both links are left out, and the suffix matches regardless of
    // case; the top folder's file is expected before those of "sub".
    ASSERT_EQ(files.GetCount(), 3);
    EXPECT_EQ(Text(files[0]), source + "/a.mpresets");
    EXPECT_EQ(Text(files[1]), source + "/sub/B.MPRESETS");
    EXPECT_EQ(Text(files[2]), source + "/sub/broken.mpresets");

    MXMLItem target;
    target.name = "presets";
    std::vector<std::string> failures;
    // Called for each file that cannot be imported; the second argument is not used here.
    const int32_t added = ImportAllPresetFiles(target, FromUTF8(source), [&](const MString& file, const MString&) {
        failures.push_back(Text(file));
    });
    // A1 and A2 come from a.mpresets and B1 from B.MPRESETS; the broken file adds nothing, and "T"
    // in notes.txt is never read.
    EXPECT_EQ(added, 3);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], source + "/sub/broken.mpresets");
    EXPECT_EQ(DirectPresets(target), 2);
    // Folder names go through the category keywords.
    MXMLItem* drums = target.FindFirstSubItem("Directory");
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(Text(drums->GetAttribute("Name", MString())), "Drums");
    // B1 sits in the renamed folder, not in a new one named "Drum loops".
    EXPECT_EQ(DirectPresets(*drums), 1);
}

}  // namespace
