// Replacing a preset with the owner's settings, from the preset window's
// "Replace" and from the presets bar's "PresetSave", and the current preset
// that the window, the bar and the core record and find the same way.
#include "presets/MPresetManagerBase.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/presets/PresetWindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace presetwindowtest;

// An owner whose list shows nameless presets too, as owners that draw a
// picture of each preset do.
struct ListingOwner : TestOwner {};

}  // namespace

template <>
struct MPresetOwnerTraits<ListingOwner> : MPresetOwnerTraits<presettest::TestOwner> {
    static bool GetPresetContent(ListingOwner&, const MXMLItem& preset, MString& text)
    {
        if (MPresetManagerBase::GetPresetNameContent(preset, text))
            return true;
        text = "(nameless)";
        return true;
    }
};

namespace {

const char* const kNotStored = "The current settings could not be stored; the presets were left as they were.";

// How an owner asked to store its settings silently ends, and what the user
// reads then.
struct OwnerStore {
    const char* what;
    std::function<void(TestOwner&)> failure;
    const char* message; // null: the store succeeds
};
const OwnerStore kOwnerStores[] = {
    {"answers false", [](TestOwner& o) { o.declineSave = true; }, kNotStored},
    {"throws", [](TestOwner& o) { o.throwOnSave = true; }, "The owner failed."},
    {"stores part and throws", [](TestOwner& o) { o.throwAfterStoring = true; }, "The owner failed part way."},
    {"stores part and answers false", [](TestOwner& o) { o.declineAfterStoring = true; }, kNotStored},
    {"stores all", [](TestOwner&) {}, nullptr},
};

// The editor window whose caption bar holds the presets bar, with the
// preset window's own view (its dialogs are the scripted ones).
struct PresetReplaceTest : PresetWindowFixture {
    std::unique_ptr<MControl> editor;
    ListingOwner listingOwner;
    MPresetManagerT<ListingOwner> listing;
    MPresetManagerBase* manager = &m.manager;
    TestOwner* owner = &m.owner;

    // The view may belong to the listing manager, which goes before the
    // harness's members.
    ~PresetReplaceTest() override
    {
        view.reset();
        editor.reset();
    }

    void UseListingOwner()
    {
        listingOwner.folder = folder.root;
        listing.Initialize(&listingOwner, "Test", nullptr);
        manager = &listing;
        owner = &listingOwner;
    }
    void Reset()
    {
        view.reset();
        editor.reset();
        *owner = TestOwner();
        owner->folder = folder.root;
        manager->GetCurrentPreset() = CurrentPresetRecord();
    }
    void OpenWith(const std::string& document)
    {
        WriteFile(PresetsPath(), document);
        view = std::make_unique<MPresetWindowView>(*manager, dialogs);
        window = view->CreateWindow(nullptr);
        window->Show();
        Settle();
    }

    void OpenBar()
    {
        WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\n");
        if (!view)
            view = std::make_unique<MPresetWindowView>(*manager, dialogs);
        editor = std::make_unique<MControl>(nullptr, "editor");
        editor->InitAsWindow(nullptr, "", 0, {10, 10}, {300, 60}, false);
        editor->Show();
        manager->CreatePresetsButton(editor.get(), 1, false);
    }
    void ClickBar(const char* name)
    {
        MCaptionButton* button = FindCaptionButton(editor.get(), name);
        ASSERT_NE(button, nullptr) << name;
        button->Click(editor.get(), false);
        Settle();
    }
    // The "value" each preset of the file applies, in list order.
    std::vector<std::string> StoredValues()
    {
        std::vector<std::string> values;
        auto document = OnDisk();
        MPresetList list;
        CollectPresetList(*document, list, false);
        for (MXMLItem* preset : list) {
            MXMLItem settings;
            manager->DecodePresetSettings(*preset, settings);
            values.push_back(Text(settings.GetAttribute("value", MString())));
        }
        return values;
    }
};

// A preset stored at 0.6 loads 0.6 again unless a replace succeeded: an
// owner that answers false or throws, before or after storing part of its
// settings, changes no byte of the file and the user reads why.
TEST_F(PresetReplaceTest, AReplaceTheOwnerDidNotCompleteChangesNoFileAndSaysWhy)
{
    const char* const document = "<Testpresets><preset name=\"Gain\" value=\"0.6\"/>"
                                 "<preset name=\"Other\" value=\"0.1\"/></Testpresets>";
    enum Route { kWindowReplace, kBarSave };
    for (Route route : {kWindowReplace, kBarSave}) {
        for (const OwnerStore& c : kOwnerStores) {
            SCOPED_TRACE(std::string(route == kWindowReplace ? "window: " : "bar: ") + c.what);
            Reset();
            Open(document);
            OpenBar();
            // "Gain" becomes the current preset as the user makes it so.
            if (route == kWindowReplace) {
                SelectRow(0);
                Click(window->GetList(), "load");
            } else {
                ClickBar("PresetNext");
            }
            ASSERT_EQ(m.owner.value, "0.6");
            ASSERT_EQ(Text(m.manager.GetCurrentPreset().name), "Gain");
            const std::string before = ReadFile(PresetsPath());
            const CurrentPresetRecord current = m.manager.GetCurrentPreset();

            m.owner.value = "0.3";
            c.failure(m.owner);
            if (route == kWindowReplace) {
                dialogs.answers = {3};
                Click(window->GetList(), "replace");
                EXPECT_EQ(dialogs.asked.back(), "Are you sure you want to replace selected preset 'Gain' ?");
            } else {
                ClickBar("PresetSave");
            }

            m.owner = TestOwner();
            m.owner.folder = folder.root;
            if (c.message) {
                EXPECT_EQ(ReadFile(PresetsPath()), before);
                EXPECT_EQ(dialogs.errors, (std::vector<std::string>{c.message}));
                EXPECT_EQ(StoredValues(), (std::vector<std::string>{"0.6", "0.1"}));
                if (route == kWindowReplace) {
                    EXPECT_TRUE(window->IsShown()) << "the window stays open";
                }
            } else {
                EXPECT_NE(ReadFile(PresetsPath()), before);
                EXPECT_TRUE(dialogs.errors.empty());
                EXPECT_EQ(StoredValues(), (std::vector<std::string>{"0.3", "0.1"}));
                if (route == kWindowReplace) {
                    EXPECT_FALSE(window->IsShown()) << "a replace that succeeded closes the window";
                }
            }
            EXPECT_EQ(Text(m.manager.GetCurrentPreset().id), Text(current.id));
            // What the preset applies now.
            m.manager.LoadPresets(false, nullptr);
            MPresetList list;
            CollectPresetList(m.manager.GetPresets(), list, false);
            ASSERT_TRUE(m.manager.ApplyPreset(*list[0], nullptr));
            EXPECT_EQ(m.owner.value, c.message ? "0.6" : "0.3");
            dialogs.errors.clear();
            dialogs.asked.clear();
        }
    }
}

// An add that asks the user nothing (a random name, from the window's
// icon-only "add" or the bar's "PresetCreate") is told like a failure when
// the owner stored nothing, and changes no file.
TEST_F(PresetReplaceTest, ASilentAddTheOwnerDidNotCompleteChangesNoFileAndSaysWhy)
{
    const char* const document = "<Testpresets><preset name=\"Gain\" value=\"0.6\"/></Testpresets>";
    enum Route { kWindowRandomAdd, kBarCreate };
    for (Route route : {kWindowRandomAdd, kBarCreate}) {
        for (const OwnerStore& c : kOwnerStores) {
            SCOPED_TRACE(std::string(route == kWindowRandomAdd ? "window: " : "bar: ") + c.what);
            Reset();
            WriteFile(folder.Path("!wordlist.txt"), "alpha\nbravo\n");
            Open(document);
            OpenBar();
            const std::string before = ReadFile(PresetsPath());
            m.owner.value = "0.3";
            c.failure(m.owner);
            if (route == kWindowRandomAdd)
                Click(window->GetList(), "add", 1);
            else
                ClickBar("PresetCreate");
            if (c.message) {
                EXPECT_EQ(ReadFile(PresetsPath()), before);
                EXPECT_EQ(dialogs.errors, (std::vector<std::string>{c.message}));
                EXPECT_EQ(StoredValues(), (std::vector<std::string>{"0.6"}));
            } else {
                EXPECT_TRUE(dialogs.errors.empty());
                EXPECT_EQ(StoredValues(), (std::vector<std::string>{"0.6", "0.3"}));
            }
            dialogs.errors.clear();
        }
    }
}

// Presets named by their place (nameless, an empty name, a name that a
// path cannot carry) and one whose name holds a '~': whichever of the
// window, the bar or the core made one current, the bar's Save and the
// reopened window find that preset and no other, with and without the
// randomizer folders before it in the list.
TEST_F(PresetReplaceTest, EveryCallerRecordsAndFindsTheSameCurrentPreset)
{
    const std::string randomizer =
        "<Directory Name=\"Randomizer\"><preset name=\"R1\" value=\"r1\"/><preset value=\"r-nameless\"/></Directory>";
    const std::string sounds = "<Directory Name=\"Sounds\"><preset value=\"nameless\"/><preset name=\"\" value=\"empty\"/>"
                               "<preset name=\"~1\" value=\"tilde\"/><preset name=\"Lead~One\" value=\"lead\"/></Directory>";
    enum Route { kWindowLoad, kBarNext };
    struct Target {
        const char* value;  // the preset's own "value"
        const char* folder; // where the window finds it
        int32_t row;        // its row there
    };
    const Target targets[] = {
        {"nameless", "Sounds", 0},
        {"empty", "Sounds", 1},
        {"tilde", "Sounds", 2},
        {"lead", "Sounds", 3},
    };
    UseListingOwner();
    for (bool withRandomizer : {false, true}) {
        const std::string document =
            "<Testpresets><preset name=\"Top\" value=\"top\"/>" + (withRandomizer ? randomizer : "") + sounds +
            "</Testpresets>";
        for (Route route : {kWindowLoad, kBarNext}) {
            for (const Target& target : targets) {
                SCOPED_TRACE(std::string(withRandomizer ? "with" : "without") + " randomizer, " +
                             (route == kWindowLoad ? "window load" : "bar next") + ", " + target.value);
                Reset();
                OpenWith(document);
                OpenBar();
                const std::vector<std::string> before = StoredValues();
                if (route == kWindowLoad) {
                    SelectFolder(target.folder);
                    SelectRow(target.row);
                    Click(window->GetList(), "load");
                } else {
                    for (int i = 0; i < 10 && owner->value != target.value; ++i)
                        ClickBar("PresetNext");
                }
                ASSERT_EQ(owner->value, target.value);

                // The reopened window selects that preset's row.
                view->ShowPresetWindow(nullptr);
                window = view->GetWindow();
                Settle();
                EXPECT_EQ(Text(window->GetCurrentFolder()->name), target.folder);
                EXPECT_EQ(window->GetList()->GetCurrentIndex(), target.row);

                owner->value = "saved";
                ClickBar("PresetSave");
                EXPECT_TRUE(dialogs.errors.empty());
                std::vector<std::string> expected = before;
                for (std::string& value : expected)
                    if (value == target.value)
                        value = "saved";
                EXPECT_EQ(StoredValues(), expected);
            }
        }
    }
}

// A place recorded for a nameless preset never names a preset that has a
// path of names once the list has moved on: the bar's Save then refuses
// instead of writing over it.
TEST_F(PresetReplaceTest, AStalePlaceNeverNamesANamedPreset)
{
    UseListingOwner();
    OpenWith("<Testpresets><preset name=\"Top\" value=\"top\"/><preset value=\"nameless\"/>"
             "<preset name=\"Next\" value=\"next\"/></Testpresets>");
    OpenBar();
    SelectRow(1);
    Click(window->GetList(), "load");
    ASSERT_EQ(owner->value, "nameless");
    EXPECT_EQ(Text(manager->GetCurrentPreset().id), "~1");
    // The nameless preset goes: place 1 now holds "Next".
    SelectRow(1);
    dialogs.answers = {3};
    Click(window->GetList(), "delete");
    const std::string before = ReadFile(PresetsPath());
    owner->value = "saved";
    ClickBar("PresetSave");
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"No preset is selected."}));
    EXPECT_EQ(ReadFile(PresetsPath()), before);
    EXPECT_EQ(StoredValues(), (std::vector<std::string>{"top", "next"}));
}

// The place recorded for a nameless preset follows that preset through the
// window's Delete, Move and Import and through a file changed by another
// writer: the bar's Save writes into the preset that was loaded and leaves
// its neighbours as they were, or refuses once the preset is gone.
TEST_F(PresetReplaceTest, SaveWritesIntoTheLoadedNamelessPresetAfterTheListMoved)
{
    struct Case {
        const char* what;
        const char* document;
        const char* folder; // where the loaded preset is listed (null: the root)
        int32_t row;        // its row there
        std::function<void(PresetReplaceTest&)> change;
        std::vector<std::string> saved; // the file's values after Save ("saved" is the loaded preset)
        const char* error;              // what Save tells instead (null: nothing)
    };
    const char* const kThree = "<Testpresets><preset value=\"a\"/><preset value=\"b\"/><preset value=\"c\"/></Testpresets>";
    const Case cases[] = {
        {"the preset before it deleted", kThree, nullptr, 1,
         [](PresetReplaceTest& t) {
             t.SelectRow(0);
             t.dialogs.answers = {3};
             t.Click(t.window->GetList(), "delete");
         },
         {"saved", "c"}, nullptr},
        {"the preset before it moved behind the last", kThree, nullptr, 1,
         [](PresetReplaceTest& t) {
             MOnItemParams<MVector2DT<int>> params(nullptr, t.window->GetList(), {0, 2});
             t.window->OnPresetMoved(&params);
             t.Settle();
         },
         {"saved", "c", "a"}, nullptr},
        {"a preset imported into the root ahead of its folder",
         "<Testpresets><preset value=\"a\"/><Directory Name=\"F\"><preset value=\"b\"/><preset value=\"c\"/>"
         "</Directory></Testpresets>",
         "F", 0,
         [](PresetReplaceTest& t) {
             const std::string file = t.folder.Path("in.mpresets");
             WriteFile(file, "<Directory Name=\"x\"><preset value=\"new\"/></Directory>");
             t.SelectFolder(nullptr);
             t.dialogs.chosenPath = file;
             t.dialogs.answers = {4};
             t.Click(t.window->GetTree(), "import");
         },
         {"a", "new", "saved", "c"}, nullptr},
        {"the preset before it deleted by another writer", kThree, nullptr, 1,
         [](PresetReplaceTest& t) {
             WriteFile(t.PresetsPath(), "<Testpresets><preset value=\"b\"/><preset value=\"c\"/></Testpresets>");
         },
         {"saved", "c"}, nullptr},
        {"the preset before it deleted by another writer, the presets stored compressed",
         "<Testpresets><preset name=\"\" value=\"a\"/><preset name=\"\" value=\"b\"/>"
         "<preset name=\"\" value=\"c\"/></Testpresets>",
         nullptr, 1,
         [](PresetReplaceTest& t) {
             WriteFile(t.PresetsPath(),
                       "<Testpresets><preset name=\"\" value=\"b\"/><preset name=\"\" value=\"c\"/></Testpresets>");
         },
         {"saved", "c"}, nullptr},
        {"the preset itself deleted in the window", kThree, nullptr, 1,
         [](PresetReplaceTest& t) {
             t.SelectRow(1);
             t.dialogs.answers = {3};
             t.Click(t.window->GetList(), "delete");
         },
         {"a", "c"}, "No preset is selected."},
        {"the preset itself deleted by another writer", kThree, nullptr, 1,
         [](PresetReplaceTest& t) {
             WriteFile(t.PresetsPath(), "<Testpresets><preset value=\"a\"/><preset value=\"c\"/></Testpresets>");
         },
         {"a", "c"}, "No preset is selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        dialogs = ScriptedPresetDialogs();
        UseListingOwner();
        OpenWith(c.document);
        OpenBar();
        if (c.folder)
            SelectFolder(c.folder);
        SelectRow(c.row);
        Click(window->GetList(), "load");
        ASSERT_EQ(owner->value, "b");
        c.change(*this);
        ASSERT_TRUE(dialogs.errors.empty());

        owner->value = "saved";
        ClickBar("PresetSave");
        EXPECT_EQ(dialogs.errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        EXPECT_EQ(StoredValues(), c.saved);
    }
}

}  // namespace
