/*
 * Tests the preset library's folder helpers on MXMLItem trees built in memory. They cover how
 * clashing names are made unique and where the renaming stops, how a folder row's markup escapes
 * its name, and how presets under a folder are counted through a filter. They also cover how
 * presets are reordered within a folder or moved into another one, how a favourite mark toggles,
 * and how the authors report is counted and sorted. Folders are "Directory" elements with a Name
 * attribute, and presets are "preset" elements with a name and an optional info, as the two
 * builders below make them.
 */
#include "presets/MPresetFolders.h"

#include "gui/MSTMLContent.h"
#include "io/MXMLItem.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace presettest;

MXMLItem* AddFolderElement(MXMLItem& parent, const char* name)
{
    MXMLItem* folder = parent.AddSubItem("Directory");
    folder->SetAttribute("Name", name);
    return folder;
}

// info is set only when given, so a null info leaves the preset with no info attribute, which the
// authors report counts as undefined.
MXMLItem* AddPresetElement(MXMLItem& parent, const char* name, const char* info = nullptr)
{
    MXMLItem* preset = parent.AddSubItem("preset");
    preset->SetAttribute("name", name);
    if (info)
        preset->SetAttribute("info", info);
    return preset;
}

// The sub-items as "name:Name-or-name" in order.
std::string SubItemOrder(const MXMLItem& element)
{
    std::string order;
    for (const MXMLItem* item : element.GetSubItems()) {
        if (!order.empty())
            order += ",";
        // This reads "name", yet the expected orders list folders by their Name as well, so both
        // appear in the joined text.
        order += Text(item->GetAttribute("name", MString()));
    }
    return order;
}

TEST(PresetFolderNames, DuplicatesAreToldApartInOrder)
{
    struct Case {
        std::vector<const char*> names;
        std::vector<const char*> shown;
    };
    // Names clash regardless of case, and each clash moves on to the next name until a free one is
    // found. "pad" meets "Pad" and becomes "pad A", and "PAD" becomes "PAE" as its final capital
    // steps on. "Bass Z" becomes "Bass Z A" since Z cannot step, and an empty name becomes "X",
    // then "Y", "Z" and "Z A" as those are taken.
    const Case cases[] = {
        {{"Pad", "pad", "PAD"}, {"Pad", "pad A", "PAE"}},
        {{"", "", "", "", ""}, {"", "X", "Y", "Z", "Z A"}},
        {{"Lead 9", "Lead 9"}, {"Lead 9", "Lead 9 A"}},
        {{"Bass A", "Bass A", "Bass Z", "Bass Z"}, {"Bass A", "Bass B", "Bass Z", "Bass Z A"}},
        // Accents are not folded: these are two names.
        {{"\xc3\xa9t\xc3\xa9", "ete"}, {"\xc3\xa9t\xc3\xa9", "ete"}},
    };
    for (const Case& c : cases) {
        MPresetNameSet names;
        for (size_t i = 0; i < c.names.size(); ++i) {
            bool changed = false;
            const MString shown = names.TakeUniqueName(FromUTF8(c.names[i]), changed);
            EXPECT_EQ(Text(shown), c.shown[i]) << c.names[i] << " #" << i;
            // changed is true exactly when the shown name differs from the given one.
            EXPECT_EQ(changed, std::string(c.names[i]) != c.shown[i]);
        }
    }
}

TEST(PresetFolderNames, StopsAfterAHundredChanges)
{
    // Take "a" and the next 100 names its changes would reach.
    MPresetNameSet names;
    bool changed = false;
    // chain[0] is "a", and each following element is NextName of the one before, 101 names in all,
    // every one taken below.
    std::vector<MString> chain{MString("a")};
    for (int i = 0; i < 100; ++i)
        chain.push_back(MPresetNameSet::NextName(chain.back()));
    for (const MString& name : chain)
        names.TakeUniqueName(name, changed);
    // A lowercase final letter does not step, so "a" gives "a A"; A..Z then fill
    // chain[1]..chain[26], and chain[27] appends " A" to "a Z".
    EXPECT_EQ(Text(chain[27]), "a Z A");
    // The 100th change is still taken and is kept anyway.
    const MString last = names.TakeUniqueName("a", changed);
    EXPECT_TRUE(changed);
    // A hundred changes reach chain[100], which is already taken, yet it is returned.
    EXPECT_EQ(Text(last), Text(chain[100]));
}

TEST(PresetFolderRows, NamesNeverReadAsMarkup)
{
    // The name's <, > and & are escaped so they stay text; true wraps the name in <b>, and the
    // count follows as "(7)" in italics at alpha 200.
    const MString markup = FolderRowMarkup("<b>Drums & </i>", 7, true);
    EXPECT_EQ(Text(markup), "<b>&lt;b&gt;Drums &amp; &lt;/i&gt;</b> <alpha value=200><i>(7)");
    MContent content;
    SetContentSTML(content, markup);
    // The escaped markup parses as STML content.
    EXPECT_NE(GetContentSTML(content), nullptr);
    // false drops the bold, and a zero count is still shown.
    EXPECT_EQ(Text(FolderRowMarkup("Root", 0, false)), "Root <alpha value=200><i>(0)");
}

TEST(PresetFolderRows, CountsFollowTheFilter)
{
    MXMLItem root;
    root.name = "presets";
    AddPresetElement(root, "Bright Pad");
    MXMLItem* drums = AddFolderElement(root, "Drums");
    AddPresetElement(*drums, "Kick", "soft PAD layer");
    MXMLItem* randomizer = AddFolderElement(*drums, "Randomizer");
    AddPresetElement(*randomizer, "Mix");
    struct Case {
        const MXMLItem* folder;
        const char* filter;
        int32_t count;
    };
    // The tree holds Bright Pad at the root, Kick (info "soft PAD layer") in Drums, and Mix in
    // Drums/Randomizer. Counts include subfolders, giving 3 under the root, and the filter matches
    // name or info regardless of case, so "pad" finds Bright Pad and Kick. Only presets inside the
    // folder count, so Randomizer has no KICK.
    const Case cases[] = {
        {&root, "", 3}, {&root, "pad", 2}, {drums, "pad", 1}, {drums, "", 2}, {randomizer, "KICK", 0}, {&root, "mix", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountFolderPresets(*c.folder, c.filter), c.count) << c.filter;
}

TEST(PresetFolderOrder, MoveKeepsFoldersFirstAndClamps)
{
    struct Case {
        int32_t from, to;
        const char* order;
    };
    // Indexes count presets only and are clamped into range, and folders are gathered first.
    // Starting from p1,D1,p2,D2,p3, (-5,1) acts as (0,1), and (9,-9) acts as (2,0), putting p3
    // first.
    const Case cases[] = {
        {0, 2, "D1,D2,p2,p3,p1"},  // the first preset to the third place, among the presets only
        {2, 0, "D1,D2,p3,p1,p2"},
        {0, 99, "D1,D2,p2,p3,p1"}, // beyond the end: the last place
        {-5, 1, "D1,D2,p2,p1,p3"}, // never onto a folder's place
        {9, -9, "D1,D2,p3,p1,p2"},
    };
    for (const Case& c : cases) {
        MXMLItem folder;
        folder.name = "Directory";
        AddPresetElement(folder, "p1");
        AddFolderElement(folder, "D1");
        AddPresetElement(folder, "p2");
        AddFolderElement(folder, "D2");
        AddPresetElement(folder, "p3");
        MovePresetInFolder(folder, c.from, c.to);
        EXPECT_EQ(SubItemOrder(folder), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(Text(folder.GetSubItem(0)->GetAttribute("Name", MString())), "D1");
        EXPECT_EQ(Text(folder.GetSubItem(1)->GetAttribute("Name", MString())), "D2");
        // The sibling links follow the new order.
        for (int32_t i = 1; i < folder.GetSubItemCount(); ++i)
            EXPECT_EQ(folder.GetSubItem(i)->GetPreviousSibling(), folder.GetSubItem(i - 1));
    }
    // A move on an element with no sub-items leaves it empty and does not fail.
    MXMLItem empty;
    empty.MoveSubItem(0, 3);
    EXPECT_EQ(empty.GetSubItemCount(), 0);
}

TEST(PresetFolderOrder, MovingIntoAnotherFolderRelinksAndRelevels)
{
    MXMLItem root;
    MXMLItem* a = AddFolderElement(root, "A");
    MXMLItem* b = AddFolderElement(*a, "B");
    MXMLItem* preset = AddPresetElement(root, "p");
    preset->AddSubItem("Settings");
    // The preset leaves the root for B, two levels down. Its parent, its level and its Settings
    // child's level follow the move, and A is left as the root's only child.
    MovePresetToFolder(*preset, *b);
    ASSERT_EQ(b->GetSubItemCount(), 1);
    EXPECT_EQ(b->GetSubItem(0), preset);
    EXPECT_EQ(preset->GetParent(), b);
    EXPECT_EQ(preset->GetLevel(), b->GetLevel() + 1);
    EXPECT_EQ(preset->GetSubItem(0)->GetLevel(), preset->GetLevel() + 1);
    EXPECT_EQ(root.GetSubItemCount(), 1);
    EXPECT_EQ(a->GetNextSibling(), nullptr);
    // FolderOfPreset reports the new parent, and the preset is first among B's presets.
    EXPECT_EQ(FolderOfPreset(*preset), b);
    EXPECT_EQ(IndexAmongFolderPresets(*b, *preset), 0);
    // A folder cannot swallow what holds it.
    EXPECT_THROW(MovePresetToFolder(*a, *b), MException);
    // The refused move leaves A where it was.
    EXPECT_EQ(a->GetParent(), &root);
}

TEST(PresetFolderFavourite, AnyValueCountsAsSet)
{
    MXMLItem preset;
    // "0" still counts as set, so the first toggle removes the mark and the second writes "1".
    preset.SetAttribute("Favourite", "0");
    ToggleFavourite(preset);
    EXPECT_EQ(preset.FindAttribute("Favourite"), nullptr);
    ToggleFavourite(preset);
    EXPECT_EQ(Text(preset.GetAttribute("Favourite", MString())), "1");
}

TEST(PresetFolderAuthors, ReportCountsAuthorsByFirstSpelling)
{
    MXMLItem root;
    AddPresetElement(root, "a", "Author: Bob\nmore text");
    AddPresetElement(root, "b", "made by author: bob");
    AddPresetElement(root, "c", "no marker");
    MXMLItem* folder = AddFolderElement(root, "F");
    AddPresetElement(*folder, "d", "Author: alice");
    AddPresetElement(*folder, "e", "Author: alice");
    AddPresetElement(*folder, "f");
    AddPresetElement(*folder, "g", "Author: B");
    // "Author: " is matched in any case anywhere in info, so "Bob" and "bob" make Bob: 2 under the
    // first spelling, while "no marker" and the info-less f are the 2 undefined. alice sorts
    // before B, so case does not decide the order.
    EXPECT_EQ(Text(BuildAuthorsReport(root)), "Total: 7\nUndefined: 2\n\nalice: 2\nB: 1\nBob: 2");
    MXMLItem empty;
    // With no presets, only the two header lines and the blank line remain.
    EXPECT_EQ(Text(BuildAuthorsReport(empty)), "Total: 0\nUndefined: 0\n\n");
}

// Whole lines are sorted, so a space (32) sorts before the colon (58); the
// author runs to the line feed with nothing trimmed.
TEST(PresetFolderAuthors, LinesSortAsWholeTextsAndAuthorsAreNotTrimmed)
{
    struct Case {
        std::vector<const char*> infos;
        const char* report;
    };
    // "AUTHOR: ann" joins Ann, and "Ann B: 1" sorts first. The author stops at the line feed, so
    // "WWW: x" is dropped. After the marker's single space the rest is kept, leaving " Zed \r" and
    // an empty author. "Author:Mia" and "Authors: Mia" lack the marker "Author: " and count as
    // undefined.
    const Case cases[] = {
        {{"Author: Ann", "Author: Ann B", "AUTHOR: ann"}, "Total: 3\nUndefined: 0\n\nAnn B: 1\nAnn: 2"},
        {{"Author: Ann\nWWW: x", "author: ann", "Made by Ann"}, "Total: 3\nUndefined: 1\n\nAnn: 2"},
        {{"text Author: ", "Author:  Zed \r\nmore"}, "Total: 2\nUndefined: 0\n\n Zed \r: 1\n: 1"},
        {{"Author:Mia", "Authors: Mia"}, "Total: 2\nUndefined: 2\n\n"},
    };
    for (const Case& c : cases) {
        MXMLItem root;
        for (const char* info : c.infos)
            AddPresetElement(root, "p", info);
        EXPECT_EQ(Text(BuildAuthorsReport(root)), c.report) << c.infos[0];
    }
}

}  // namespace
