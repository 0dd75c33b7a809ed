// Preset paths, the flat list, stepping between presets, replacing the
// current preset, shared attributes and the stored current preset record.
#include "PresetTestSupport.h"

#include "core/MException.h"
#include "core/MRandom.h"

using namespace presettest;

namespace {

// <root><preset name="Top"/>
//   <Directory Name="b"><preset name="In b"/></Directory>
//   <Directory Name="Basses"><Directory Name="Deep"><preset name="Sub one"/><preset name="Lead~One"/></Directory></Directory>
//   <Directory Name="A"><preset name="In A"/><preset/ value></Directory>
//   <Directory Name="Randomizer"><preset name="Material"/></Directory></root>
void BuildBank(MXMLItem& root)
{
    root.name = "Testpresets";
    root.AddSubItem("preset")->SetAttribute("name", "Top");
    MXMLItem* b = root.AddSubItem("Directory");
    b->SetAttribute("Name", "b");
    b->AddSubItem("preset")->SetAttribute("name", "In b");
    MXMLItem* basses = root.AddSubItem("Directory");
    basses->SetAttribute("Name", "Basses");
    MXMLItem* deep = basses->AddSubItem("Directory");
    deep->SetAttribute("Name", "Deep");
    deep->AddSubItem("preset")->SetAttribute("name", "Sub one");
    deep->AddSubItem("preset")->SetAttribute("name", "Lead~One");
    MXMLItem* a = root.AddSubItem("Directory");
    a->SetAttribute("Name", "A");
    a->AddSubItem("preset")->SetAttribute("name", "In A");
    // This preset has a value but no name, so it can only be found through its index.
    a->AddSubItem("preset")->SetAttribute("value", "nameless");
    // The Randomizer folder's preset is left out when CollectPresetList skips the randomizer and
    // included when it does not.
    MXMLItem* randomizer = root.AddSubItem("Directory");
    randomizer->SetAttribute("Name", "Randomizer");
    randomizer->AddSubItem("preset")->SetAttribute("name", "Material");
}

// Nameless presets show as "-", so their position in the list can be checked.
std::vector<std::string> Names(const MPresetList& list)
{
    std::vector<std::string> names;
    for (const MXMLItem* preset : list)
        names.push_back(Text(preset->GetAttribute("name", "-")));
    return names;
}

TEST(PresetTreeList, VisitsPresetsThenFoldersByNameAndSkipsTheRandomizer)
{
    MXMLItem root;
    BuildBank(root);
    MPresetList list;
    CollectPresetList(root, list, true);
    // Each folder's own presets come before its subfolders. Folders are sorted ignoring case (A,
    // b, Basses), so the "-" from A comes before b's preset.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Top", "In A", "-", "In b", "Sub one", "Lead~One"}));
    // Reusing the list gives 7 entries, not 13, so CollectPresetList replaces what the list held.
    // Randomizer sorts last, which puts Material at index 6.
    CollectPresetList(root, list, false);
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(Text(list[6]->GetAttribute("name", "")), "Material");
}

TEST(PresetTreePaths, PathsNameOnePresetEach)
{
    MXMLItem root;
    BuildBank(root);
    MPresetList list;
    CollectPresetList(root, list, false);
    struct Case {
        const char* path;
        int32_t index;
    };
    // Names are matched ignoring case. A '~' inside a name must be doubled, or the path splits at
    // it. "~N" addresses entry N of the full list: 7 is past the 7 entries, and a negative number
    // or non-digits do not count as an index.
    const Case cases[] = {
        {"Top", 0},
        {"A~In A", 1},
        {"BASSES~deep~SUB ONE", 4},   // case folded
        {"Basses~Deep~Lead~~One", 5}, // '~' in a name is doubled
        {"Basses~Deep~Lead~One", -1},
        {"~2", 2},                    // nameless: an index
        {"~7", -1},
        {"~-1", -1},
        {"~x", -1},                   // not digits alone: a folder with an empty name
        {"", -1},
        {"Randomizer~Material", 6},
        {"Missing~Top", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPresetByPath(root, list, c.path), c.index) << c.path;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(FindPresetByPath(root, list, GetPresetPath(*list[i], list)), i) << i;
    EXPECT_EQ(Text(GetPresetPath(*list[5], list)), "Basses~Deep~Lead~~One");
    EXPECT_EQ(Text(GetPresetPath(*list[2], list)), "~2");
    // Names that would not read back are named by their index.
    struct Unreadable {
        const char* folder; // null: directly under the root
        const char* name;
    };
    // Each name or folder here is empty, or starts or ends with '~', so its path would split
    // wrongly. The test expects the path to fall back to "~1", the odd preset's index after
    // "First" at 0.
    const Unreadable unreadable[] = {{nullptr, ""}, {nullptr, "~x"}, {nullptr, "x~"}, {"", "Sub"}, {"F~", "Sub"}, {"F", ""}};
    for (const Unreadable& u : unreadable) {
        MXMLItem bank;
        MXMLItem* parent = &bank;
        if (u.folder) {
            parent = bank.AddSubItem("Directory");
            parent->SetAttribute("Name", u.folder);
        }
        bank.AddSubItem("preset")->SetAttribute("name", "First");
        parent->AddSubItem("preset")->SetAttribute("name", u.name);
        // The bank is new for each case, so CollectPresetList rebuilds the list with only the two
        // presets.
        CollectPresetList(bank, list, false);
        EXPECT_EQ(Text(GetPresetPath(*list[1], list)), "~1") << u.name;
        EXPECT_EQ(FindPresetByPath(bank, list, GetPresetPath(*list[1], list)), 1);
    }
}

TEST(PresetTreePaths, StoredRecordReadsTheNameFromTheId)
{
    struct Case {
        const char* id;
        const char* storedName; // null: no "CurrentPresetName"
        const char* name;
    };
    // Without a stored name, the name is the id's last segment with "~~" read back as '~'. A
    // stored CurrentPresetName takes precedence.
    const Case cases[] = {
        {"Basses~Deep~Sub one", nullptr, "Sub one"},
        {"Basses~Deep~Lead~~One", nullptr, "Lead~One"},
        {"Top", "Shown", "Shown"},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        if (*c.id)
            element.SetAttribute("CurrentPresetID", c.id);
        if (c.storedName)
            element.SetAttribute("CurrentPresetName", c.storedName);
        CurrentPresetRecord record{"old", "old"};
        XMLStoreContext reading{0, &element};
        StoreCurrentPresetID(record, reading);
        EXPECT_EQ(Text(record.id), c.id);
        EXPECT_EQ(Text(record.name), c.name) << c.id;
    }
    MXMLItem element;
    element.SetAttribute("CurrentPresetID", "x");
    CurrentPresetRecord empty;
    // Context 1 writes. An empty record removes the stale CurrentPresetID rather than leaving "x"
    // behind.
    XMLStoreContext writing{1, &element};
    StoreCurrentPresetID(empty, writing);
    EXPECT_FALSE(element.FindAttribute("CurrentPresetID"));
}

// Counts the notifications of one manager event.
struct NavigationEventCounter : MEventTarget {
    explicit NavigationEventCounter(int* target) : count(target) {}
    // Points at a counter owned by the test, which must outlive every notification.
    int* count;
    void OnNotify(MOnNotifyParams*) { ++*count; }
};

class PresetNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every preset's value is set to its own name, or "nameless" for the one without, so
        // owner.value after a load tells which preset was applied. Saving makes the file match the
        // bank.
        BuildBank(m.manager.GetPresets());
        for (MXMLItem* preset : Collect(false))
            preset->SetAttribute("value", preset->GetAttribute("name", "nameless"));
        m.manager.SavePresets();
    }
    MPresetList Collect(bool skip)
    {
        MPresetList list;
        CollectPresetList(m.manager.GetPresets(), list, skip);
        return list;
    }
    TemporaryFolder folder;
    OwnedManager m{folder.root};
};

TEST_F(PresetNavigationTest, NeighbourStepsWrapAndSkipTheRandomizer)
{
    struct Case {
        const char* from;
        int32_t step;
        const char* to;
    };
    // The list used here leaves out the randomizer, giving 6 entries. An empty or unknown id
    // counts as index -1: -1 + 1 = 0 gives Top, and -1 - 1 = -2 wraps to 4, which is Sub one. Top
    // + 13 is 13 mod 6 = 1, which is In A.
    const Case cases[] = {
        {"", 1, "Top"},
        {"", -1, "Sub one"},              // index count - 2
        {"Top", -1, "Lead~One"},           // first to last
        {"Basses~Deep~Lead~~One", 1, "Top"},
        {"A~In A", 1, "nameless"},
        {"Randomizer~Material", 1, "Top"}, // not in the list: from -1
        {"Top", 13, "In A"},
    };
    for (const Case& c : cases) {
        m.manager.GetCurrentPreset().id = c.from;
        ASSERT_TRUE(m.manager.LoadNeighbourPreset(nullptr, c.step));
        EXPECT_EQ(m.owner.value, c.to) << c.from << " " << c.step;
    }
    // A nameless preset's id indexes the full list, and is found again.
    m.manager.GetCurrentPreset().id = "A~In A";
    ASSERT_TRUE(m.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().id), "~2");
    ASSERT_TRUE(m.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(m.owner.value, "In b");
}

TEST_F(PresetNavigationTest, APresetIsCurrentOnlyOnceTheOwnerTookIt)
{
    // While the owner refuses, neither load makes a preset current.
    m.owner.refuse = true;
    EXPECT_FALSE(m.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_FALSE(m.manager.LoadRandomPreset(nullptr));
    EXPECT_TRUE(m.manager.GetCurrentPreset().id.IsEmpty());
    m.owner.refuse = false;
    MRandom::SetSeeds(1, 1);
    int changes = 0;
    NavigationEventCounter listener{&changes};
    m.manager.GetRandomPresetEvent().AddHandler(&listener, &NavigationEventCounter::OnNotify);
    ASSERT_TRUE(m.manager.LoadRandomPreset(nullptr));
    EXPECT_EQ(changes, 1);
    EXPECT_NE(m.owner.value, "Material");
    // The nameless preset is current with an empty name.
    EXPECT_EQ(Text(m.manager.GetCurrentPreset().name), m.owner.value == "nameless" ? "" : m.owner.value);
}

TEST_F(PresetNavigationTest, ReplaceStoresIntoAFreshElement)
{
    m.manager.GetCurrentPreset().id = "A~In A";
    MXMLItem* preset = Collect(false)[1];
    preset->SetAttribute("Favourite", "1");
    m.manager.SavePresets();

    // A failing owner leaves the stored preset as it was.
    m.owner.throwOnSave = true;
    EXPECT_THROW(m.manager.ReplaceCurrentPreset(nullptr), MException);
    m.owner.throwOnSave = false;
    m.owner.declineSave = true;
    EXPECT_FALSE(m.manager.ReplaceCurrentPreset(nullptr));
    m.owner.declineSave = false;
    m.manager.LoadPresets(false, nullptr);
    MXMLItem settings;
    m.manager.DecodePresetSettings(*Collect(false)[1], settings);
    EXPECT_EQ(Text(settings.GetAttribute("value", "")), "In A");

    m.owner.value = "replaced";
    ASSERT_TRUE(m.manager.ReplaceCurrentPreset(nullptr));
    preset = Collect(false)[1];
    // Replacing stores fresh settings but keeps the element's Favourite and name attributes.
    EXPECT_EQ(Text(preset->GetAttribute("Favourite", "")), "1"); // still acts outside
    EXPECT_EQ(Text(preset->GetAttribute("name", "")), "In A");
    m.manager.DecodePresetSettings(*preset, settings);
    EXPECT_EQ(Text(settings.GetAttribute("value", "")), "replaced");
}

TEST_F(PresetNavigationTest, ReplaceCapitalisesTheNameOnlyWhenAsked)
{
    struct Case {
        const char* stored;
        bool capitalise;
        const char* name; // after the replace
    };
    // Capitalising trims spaces at both ends, raises the first letter and lowers the rest.
    const Case cases[] = {
        {"lead one", false, "lead one"},
        {"lead one", true, "Lead one"},
        {"LEAD ONE", true, "Lead one"},
        {"  bass  ", true, "Bass"},
        {"mIxed", true, "Mixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MXMLItem* preset = m.manager.GetPresets().AddSubItem("preset");
        preset->SetAttribute("name", c.stored);
        // The preset is saved before replacing so that the manager finds it in the file.
        m.manager.SavePresets();
        // The new preset is the root's last element.
        auto added = [this] { return m.manager.GetPresets().GetSubItem(m.manager.GetPresets().GetSubItemCount() - 1); };
        m.manager.GetCurrentPreset().id = GetPresetPath(*added(), Collect(false));
        ASSERT_TRUE(m.manager.ReplaceCurrentPreset(nullptr, c.capitalise));
        m.manager.LoadPresets(false, nullptr);
        EXPECT_EQ(Text(added()->GetAttribute("name", "")), c.name);
        // The current preset still names it: a second replace finds it.
        EXPECT_TRUE(m.manager.ReplaceCurrentPreset(nullptr, false));
        // Deleting and saving restores the bank for the next case, whose added preset is then
        // again the root's last element.
        MXMLItem::Delete(added());
        m.manager.SavePresets();
    }
}

TEST_F(PresetNavigationTest, AnOwnerThatThrowsOnApplyTookNothing)
{
    int changes = 0;
    NavigationEventCounter listener{&changes};
    m.manager.GetChangeEvent().AddHandler(&listener, &NavigationEventCounter::OnNotify);
    // An owner that throws while loading counts as taking nothing. Apply and step both return
    // false, no preset becomes current and no change event fires.
    m.owner.throwOnLoad = true;
    MXMLItem* top = Collect(true)[0];
    EXPECT_FALSE(m.manager.ApplyPreset(*top, nullptr));
    EXPECT_FALSE(m.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_TRUE(m.manager.GetCurrentPreset().id.IsEmpty());
    EXPECT_EQ(changes, 0);
    // A preset that does not decode is not the owner's refusal: it throws.
    m.owner.throwOnLoad = false;
    MXMLItem damaged;
    damaged.name = "preset";
    damaged.SetAttribute("name", "Damaged");
    damaged.SetAttribute("compressed", "1");
    // The preset claims compressed settings whose text does not decode; this throws rather than
    // returning false.
    damaged.text = "78ZZ";
    EXPECT_THROW(m.manager.ApplyPreset(damaged, nullptr), MException);
    // A good apply afterwards fires the change event once.
    EXPECT_TRUE(m.manager.ApplyPreset(*top, nullptr));
    EXPECT_EQ(changes, 1);
}

TEST_F(PresetNavigationTest, ReplaceRefusesAMissingOrAmbiguousCurrentPreset)
{
    m.manager.GetCurrentPreset().id = "Nowhere";
    // An id that resolves to nothing throws with this message.
    EXPECT_EQ(Text(Thrown([&] { m.manager.ReplaceCurrentPreset(nullptr); }).GetMessage()), "No preset is selected.");
    // Names match ignoring case, so "Top" now names two presets and the replace throws.
    m.manager.GetPresets().AddSubItem("preset")->SetAttribute("name", "top"); // same name, other case
    m.manager.SavePresets();
    m.manager.GetCurrentPreset().id = "Top";
    EXPECT_THROW(m.manager.ReplaceCurrentPreset(nullptr), MException);
}

TEST_F(PresetNavigationTest, SharedAttributesComeFromThePresetAndItsFolderOnly)
{
    struct Case {
        const char* folderAttributes[2]; // SharedAttribute0, SharedAttribute1 of the folder ("" absent)
        const char* presetAttribute0;
        const char* expected0;
        bool expect1;
    };
    // A folder value fills in what the preset lacks, and the preset's own value wins. The copy
    // runs from index 0 upward and stops at the first gap, so SharedAttribute1 is not copied when
    // 0 is missing. The root's value never reaches a preset inside a folder.
    const Case cases[] = {
        {{"f0", "f1"}, "", "f0", true},
        {{"f0", "f1"}, "own", "own", true},
        {{"", "f1"}, "", "", false}, // a gap stops the copy
    };
    for (const Case& c : cases) {
        MXMLItem root;
        root.SetAttribute("SharedAttribute0", "from root");
        MXMLItem* folderItem = root.AddSubItem("Directory");
        for (int i = 0; i < 2; ++i)
            if (*c.folderAttributes[i])
                folderItem->SetAttribute(MString::Format("SharedAttribute%d", i), c.folderAttributes[i]);
        MXMLItem* preset = folderItem->AddSubItem("preset");
        if (*c.presetAttribute0)
            preset->SetAttribute("SharedAttribute0", c.presetAttribute0);
        MXMLItem target;
        MPresetManagerBase::CopySharedAttributes(*preset, target);
        EXPECT_EQ(Text(target.GetAttribute("SharedAttribute0", "")), c.expected0);
        EXPECT_EQ(target.FindAttribute("SharedAttribute1") != nullptr, c.expect1);
    }
    // Presets directly under the root take the root's values.
    m.manager.GetCurrentPreset().id = "Top";
    m.manager.GetPresets().SetAttribute("SharedAttribute0", "root value");
    m.manager.SavePresets();
    // A step of 0 reloads the current preset itself, so the owner receives the root's shared
    // value.
    ASSERT_TRUE(m.manager.LoadNeighbourPreset(nullptr, 0));
    EXPECT_EQ(m.owner.lastSharedAttribute0, "root value");
}

TEST_F(PresetNavigationTest, DeclinedAddLeavesNoElement)
{
    const int32_t before = m.manager.GetPresets().GetSubItemCount();
    m.owner.declineSave = true;
    // A declined add returns false and a throwing one throws; in both cases the root keeps its
    // count of child elements.
    EXPECT_FALSE(m.manager.AddPreset("No"));
    m.owner.declineSave = false;
    m.owner.throwOnSave = true;
    EXPECT_THROW(m.manager.AddPreset("No"), MException);
    EXPECT_EQ(m.manager.GetPresets().GetSubItemCount(), before);
}

TEST_F(PresetNavigationTest, NamingProposesTheNextNumberAndAsksAgainForAnEmptyName)
{
    struct View : MPresetViewPort {
        std::vector<std::string> proposed;
        std::vector<std::string> answers{"", "Chosen"};
        // The first answer is empty, so the name is asked again; the second proposal shown is the
        // empty answer itself.
        bool AskPresetName(MString& name, MString& info, MControl*) override
        {
            proposed.push_back(Text(name));
            name = FromUTF8(answers[proposed.size() - 1]);
            info = "about";
            return true;
        }
    } view;
    m.manager.SetViewPort(&view);
    MXMLItem preset;
    EXPECT_TRUE(m.manager.AskNewPresetName(preset, 4, nullptr, false));
    // With 4 as the count, the first proposal is "Preset 5".
    EXPECT_EQ(view.proposed, (std::vector<std::string>{"Preset 5", ""}));
    EXPECT_EQ(Text(preset.GetAttribute("name", "")), "Chosen");
    EXPECT_EQ(Text(preset.GetAttribute("info", "")), "about");
    MString text;
    MXMLItem unnamed;
    // Without a name attribute there is no content. An empty name still yields "Unnamed preset".
    EXPECT_FALSE(MPresetManagerBase::GetPresetNameContent(unnamed, text));
    unnamed.SetAttribute("name", "");
    EXPECT_TRUE(MPresetManagerBase::GetPresetNameContent(unnamed, text));
    EXPECT_EQ(Text(text), "Unnamed preset");
}

}  // namespace
