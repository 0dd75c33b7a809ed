// Merging preset trees: modes, categories, exchange marks, counts, and
// validation of the whole source before anything is merged.
#include "PresetTestSupport.h"

#include "core/MException.h"
#include "presets/MPresetMerge.h"

using namespace presettest;

namespace {

// Folders carry their name in "Name" with a capital letter, while presets use "name".
MXMLItem* Folder(MXMLItem& parent, const char* name)
{
    MXMLItem* folder = parent.AddSubItem("Directory");
    folder->SetAttribute("Name", name);
    return folder;
}

MXMLItem* Preset(MXMLItem& parent, const char* name)
{
    MXMLItem* preset = parent.AddSubItem("preset");
    preset->SetAttribute("name", name);
    return preset;
}

// Takes "name" when the child has it and "Name" otherwise, so presets and folders can be listed
// together; a child with neither gives an empty string.
std::vector<std::string> ChildNames(const MXMLItem& folder)
{
    std::vector<std::string> names;
    for (const MXMLItem* child : folder.GetSubItems())
        names.push_back(Text(child->GetAttribute(child->FindAttribute("name") ? "name" : "Name", "")));
    return names;
}

// "Harpsichord" shows a keyword matching inside a word, and "ORGAN" shows that case is ignored.
// "Leads and Pads" giving "Pad" shows the keyword order decides, not where the word stands in the
// name. Names such as "Drones" come back unchanged.
TEST(PresetMergeCategories, FolderNamesMapByTheFirstMatchingKeyword)
{
    struct Case {
        const char* name;
        const char* category;
    };
    const Case cases[] = {
        {"Drum Loops", "Drums"}, {"Arpeggios", "Arp"}, {"Bass & Leads", "Bass"}, {"Effects", "FX"},
        {"Harpsichord", "Arp"}, {"Keys", "Keyboards"}, {"Synthesizers", "Synth"}, {"Misc", "Misc"},
        {"Leads and Pads", "Pad"}, {"ORGAN", "Organ"}, {"Drones", "Drones"}, {"Strings", "Strings"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(CategoryForFolderName(c.name)), c.category) << c.name;
    // Each category maps to itself, so mapping a name twice changes nothing.
    for (const Case& c : cases)
        EXPECT_EQ(Text(CategoryForFolderName(c.category)), c.category);
}

TEST(PresetMergeModes, ExistingNamesAreSkippedOrDuplicated)
{
    struct Case {
        MPresetMergeMode mode;
        int32_t count;
        std::vector<std::string> names;
    };
    // "pad 1" matches "Pad 1" regardless of case: skipping leaves it out (1 merged), and
    // duplicating appends it after the existing one (2 merged).
    const Case cases[] = {
        {MPresetMergeMode::kSkipExisting, 1, {"Pad 1", "New"}},
        {MPresetMergeMode::kAddDuplicates, 2, {"Pad 1", "pad 1", "New"}},
    };
    for (const Case& c : cases) {
        MXMLItem target;
        Preset(target, "Pad 1")->SetAttribute("value", "kept");
        MXMLItem source;
        Preset(source, "pad 1");
        Preset(source, "New");
        EXPECT_EQ(MergePresets(target, source, -1, c.mode, false), c.count);
        EXPECT_EQ(ChildNames(target), c.names);
        // In both modes the existing preset keeps its value, so neither mode overwrites.
        EXPECT_EQ(Text(target.GetSubItem(0)->GetAttribute("value", "")), "kept");
    }
}

TEST(PresetMergeFolders, NewFoldersAreCopiedAndExistingOnesMerged)
{
    MXMLItem target;
    MXMLItem* bass = Folder(target, "Bass");
    Preset(*bass, "Old");
    MXMLItem source;
    MXMLItem* incoming = Folder(source, "Deep Basses");
    Preset(*incoming, "Low");
    MXMLItem* inner = Folder(*incoming, "Pad things");
    Preset(*inner, "Inner");
    MXMLItem* fresh = Folder(source, "Leads");
    Preset(*fresh, "A")->SetAttribute("ExchangeIndex", "1");
    Preset(*fresh, "B");
    Folder(*fresh, "Drum kit");
    Preset(source, "Loose");

    // Five presets are brought in: Low, Inner, A, B and Loose. "Deep Basses" maps to "Bass" and is
    // merged into the existing folder, while "Leads" maps to "Lead" and is new.
    EXPECT_EQ(MergePresets(target, source, 5, MPresetMergeMode::kSkipExisting, true), 5);
    // "Loose" precedes "Lead" although the source lists "Leads" first: a level's presets are
    // expected ahead of its new folders.
    EXPECT_EQ(ChildNames(target), (std::vector<std::string>{"Bass", "Loose", "Lead"}));
    // An existing folder is merged and its sub-folders mapped; a new folder
    // keeps its sub-folders' names.
    EXPECT_EQ(ChildNames(*bass), (std::vector<std::string>{"Old", "Low", "Pad"}));
    EXPECT_EQ(ChildNames(*target.GetSubItem(2)), (std::vector<std::string>{"A", "B", "Drum kit"}));
    // Everything brought in carries the batch, replacing what it had.
    EXPECT_EQ(Text(target.GetSubItem(2)->GetSubItem(0)->GetAttribute("ExchangeIndex", "")), "5");
    EXPECT_EQ(Text(bass->GetSubItem(1)->GetAttribute("ExchangeIndex", "")), "5");
    // "Old" was already in the target, so it gets no mark.
    EXPECT_FALSE(bass->GetSubItem(0)->FindAttribute("ExchangeIndex"));
}

TEST(PresetMergeValidation, AnInvalidSourceMergesNothing)
{
    struct Case {
        const char* what;
        MPresetMergeMode mode;
        void (*damage)(MXMLItem& source);
    };
    // Skipping looks presets up by name, so there a nameless one is unfit.
    const Case cases[] = {
        {"nameless preset deep inside", MPresetMergeMode::kSkipExisting,
         [](MXMLItem& s) { s.GetSubItem(1)->AddSubItem("preset"); }},
        {"nameless folder", MPresetMergeMode::kAddDuplicates, [](MXMLItem& s) { s.AddSubItem("Directory"); }},
        {"too deep", MPresetMergeMode::kAddDuplicates, [](MXMLItem& s) {
             // Eighty folders are nested under "F", past the depth the merge accepts.
             MXMLItem* node = s.GetSubItem(1);
             for (int i = 0; i < 80; ++i)
                 node = Folder(*node, "d");
         }},
    };
    for (const Case& c : cases) {
        MXMLItem target;
        Preset(target, "Existing");
        MXMLItem source;
        Preset(source, "First");
        Folder(source, "F");
        // The damage always follows the valid "First" and "F", so the merge must check the whole
        // source before it changes anything.
        c.damage(source);
        EXPECT_THROW(MergePresets(target, source, -1, c.mode, false), MException) << c.what;
        EXPECT_EQ(ChildNames(target), (std::vector<std::string>{"Existing"})) << c.what;
    }
    // Adding takes nameless presets, of the source and of the target alike.
    MXMLItem nameless;
    nameless.AddSubItem("preset");
    MXMLItem incoming;
    incoming.AddSubItem("preset")->SetAttribute("value", "1");
    Folder(incoming, "F")->AddSubItem("preset");
    // Both nameless source presets are merged, the one at the root and the one in "F".
    EXPECT_EQ(MergePresets(nameless, incoming, -1, MPresetMergeMode::kAddDuplicates, false), 2);
    EXPECT_EQ(nameless.CountSubItems("preset"), 3);
    // The same source now fails, because skip mode needs names, and the count shows nothing was
    // added.
    EXPECT_THROW(MergePresets(nameless, incoming, -1, MPresetMergeMode::kSkipExisting, false), MException);
    EXPECT_EQ(nameless.CountSubItems("preset"), 3);
    // A nameless folder of the target that the merge would enter stops it too.
    MXMLItem target;
    MXMLItem* sub = Folder(target, "F");
    sub->AddSubItem("Directory");
    MXMLItem source;
    Preset(source, "First");
    Preset(*Folder(source, "F"), "Inner");
    // The source itself is valid; only the target's nameless folder inside "F" makes the merge
    // refuse.
    EXPECT_THROW(MergePresets(target, source, -1, MPresetMergeMode::kAddDuplicates, false), MException);
    EXPECT_EQ(target.GetSubItemCount(), 1);
}

TEST(PresetMergeMarks, MarkWithoutOverwriteKeepsExistingMarks)
{
    MXMLItem root;
    Preset(root, "A")->SetAttribute("ExchangeIndex", "3");
    Preset(root, "B");
    Preset(*Folder(root, "F"), "C");
    // This preset sits under an element that is not a folder, so no marking call counts or marks
    // it.
    root.AddSubItem("Other")->AddSubItem("preset")->SetAttribute("name", "not in a folder");
    // Without overwrite, only B and C are marked, so the call returns 2 and A keeps its "3".
    EXPECT_EQ(MarkExchangeIndex(root, false, "0"), 2);
    EXPECT_EQ(Text(root.GetSubItem(0)->GetAttribute("ExchangeIndex", "")), "3");
    // With overwrite, A, B and C all get "9", and the preset under "Other" is still left out.
    EXPECT_EQ(MarkExchangeIndex(root, true, "9"), 3);
    EXPECT_FALSE(root.GetSubItem(3)->GetSubItem(0)->FindAttribute("ExchangeIndex"));
}

}  // namespace
