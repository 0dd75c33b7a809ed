// What is refused whole: presets that do not decode or unpack too large
// (the arrows step past them and say so), settings an owner takes only in
// part (rolled back, as a click rolls back), and a preset file that holds no
// preset. In every case the presets file keeps its bytes unless the
// operation succeeded, and the test reads what the user is shown.
#include "presets/MPresetBar.h"

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowTestSupport.h"
#include "tests/support/LargeXMLDocuments.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace presettest;
using namespace presetwindowtest;

const char* const kTooLarge = "The compressed data unpacks to more than 8 MB; it is refused.";

// The hexadecimal text of compressed XML that unpacks to just over the bound.
std::string OversizedPresetText()
{
    MMemoryStream plain;
    const std::string open = "<settings value=\"huge\">";
    plain.Write(open.data(), int32_t(open.size()));
    const std::string block(1 << 16, 'a');
    for (int64_t written = 0; written <= MZLibStream::kMaximumInflatedXML; written += int64_t(block.size()))
        plain.Write(block.data(), int32_t(block.size()));
    plain.Write("</settings>", 11);
    MXMLItem holder;
    holder.WriteBinaryText(plain, true);
    return Text(holder.text);
}

// Hexadecimal text whose bytes neither inflate nor parse.
const char* const kDamagedPresetText = "78DAFFFFFFFFFFFF";

// The error boxes the bar asks for.
struct ErrorLog : MPresetViewPort {
    std::vector<std::string> errors;
    void ShowErrorMessage(const MString& message, MControl*) override { errors.push_back(Text(message)); }
};

// Clicks the caption button of that name, as the user does.
void ClickCaptionButton(MControl& window, const char* name)
{
    for (int32_t i = 0; i < window.GetCaptionButtonCount(); ++i)
        if (window.GetCaptionButton(i)->GetName() == MString(name)) {
            window.GetCaptionButton(i)->Click(&window, false);
            return;
        }
    ADD_FAILURE() << "no button " << name;
}

// Counts the manager's change and random-settings events.
struct EventCount : MEventTarget {
    void OnChanged(MOnNotifyParams*) { ++changed; }
    void OnRandom(MOnNotifyParams*) { ++random; }
    int changed = 0;
    int random = 0;
};

// A caption bar on a shown window over a manager of the test owner.
struct BarFixture : ::testing::Test {
    TemporaryFolder folder;
    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "editor");
    OwnedManager m{folder.root};
    ErrorLog view;
    EventCount events;

    BarFixture()
    {
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {200, 60}, false);
        window->Show();
        m.manager.SetViewPort(&view);
        m.manager.CreateRandomButton(window.get(), true);
        m.manager.CreatePresetsButton(window.get(), 1, false);
        m.manager.GetChangeEvent().AddHandler(&events, &EventCount::OnChanged);
        m.manager.GetRandomSettingsEvent().AddHandler(&events, &EventCount::OnRandom);
    }
    ~BarFixture() override { m.manager.SetViewPort(nullptr); }

    std::string PresetsPath() const { return folder.Path("Testpresets.xml"); }
    void Click(const char* name) { ClickCaptionButton(*window, name); }
    std::string Current() { return Text(m.manager.GetCurrentPreset().name); }
    std::string Shown() { return Text(m.manager.GetPresetsButton()->GetContent().GetText()); }
};

TEST_F(BarFixture, TheArrowsStepPastPresetsThatCannotBeReadAndSaySo)
{
    const std::string oversized = OversizedPresetText();
    const std::string damaged = kDamagedPresetText;
    struct Case {
        const char* what;
        std::vector<std::string> unreadable;
        const std::string* text;
        const char* button;
        const char* landsOn; // from P0
    };
    const Case cases[] = {
        {"next past a damaged preset", {"P1"}, &damaged, "PresetNext", "P2"},
        {"previous past a damaged preset", {"P3"}, &damaged, "PresetPrevious", "P2"},
        {"next past an oversized preset", {"P1"}, &oversized, "PresetNext", "P2"},
        {"next past all others, round to the start", {"P1", "P2", "P3"}, &damaged, "PresetNext", "P0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>";
        for (int i = 0; i < 4; ++i) {
            const std::string name = "P" + std::to_string(i);
            bool unreadable = false;
            for (const std::string& other : c.unreadable)
                unreadable = unreadable || other == name;
            document += unreadable ? "<preset name=\"" + name + "\" compressed=\"1\">" + *c.text + "</preset>"
                                   : "<preset name=\"" + name + "\" value=\"v" + std::to_string(i) + "\"/>";
        }
        document += "</Testpresets>\n";
        WriteFile(PresetsPath(), document);
        m.manager.LoadPresets(false, nullptr);
        m.manager.GetCurrentPreset().id = "P0";
        m.manager.GetCurrentPreset().name = "P0";
        m.owner.value = "mine";
        const std::string file = ReadFile(PresetsPath());
        view.errors.clear();
        events.changed = 0;

        Click(c.button);

        EXPECT_EQ(m.owner.value, std::string("v") + c.landsOn[1]);
        EXPECT_EQ(Current(), c.landsOn);
        EXPECT_EQ(Shown(), c.landsOn);
        EXPECT_EQ(events.changed, 1);
        ASSERT_EQ(view.errors.size(), 1u);
        const std::string& error = view.errors[0];
        EXPECT_EQ(error.rfind("A damaged preset was skipped:\n", 0), 0u) << error;
        for (const std::string& name : c.unreadable)
            EXPECT_NE(error.find("\n\"" + name + "\": "), std::string::npos) << error;
        if (c.text == &oversized) {
            EXPECT_EQ(error, std::string("A damaged preset was skipped:\n\"P1\": ") + kTooLarge);
        }
        // Stepping reads the file; it never writes it.
        EXPECT_EQ(ReadFile(PresetsPath()), file);
    }
}

// The hexadecimal text of a stored preset holding the compressed document.
std::string StoredPresetText(const std::string& document)
{
    MMemoryStream plain;
    plain.Write(document.data(), int32_t(document.size()));
    MXMLItem holder;
    holder.WriteBinaryText(plain, true);
    return Text(holder.text);
}

// A preset of 100,000 attributes in no order is taken; one that unpacks
// past what compressed data may is refused for its size. Either within a time-out far above what the
// read takes.
TEST_F(BarFixture, TheArrowsTakeLargePresetsOrRefuseThemInTime)
{
    struct Case {
        const char* what;
        std::string text;
        const char* landsOn;
        const char* error; // null: nothing to tell
    };
    const Case cases[] = {
        {"100,000 attributes",
         StoredPresetText(large_xml::ManyAttributes("preset", 100000, "name=\"P1\" value=\"v1\"")), "P1", nullptr},
        {"unpacks past 8 MB", StoredPresetText(large_xml::PastCompressedBound("preset", "name=\"P1\" value=\"v1\"")),
         "P2", "A damaged preset was skipped:\n\"P1\": The compressed data unpacks to more than 8 MB; it is refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(PresetsPath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>"
                                 "<preset name=\"P0\" value=\"v0\"/><preset name=\"P1\" compressed=\"1\">" +
                                     c.text + "</preset><preset name=\"P2\" value=\"v2\"/></Testpresets>\n");
        m.manager.LoadPresets(false, nullptr);
        m.manager.GetCurrentPreset().id = "P0";
        m.manager.GetCurrentPreset().name = "P0";
        view.errors.clear();

        EXPECT_LT(large_xml::ThreadSecondsOf([&] { Click("PresetNext"); }), large_xml::kReadTimeOutSeconds);

        EXPECT_EQ(Current(), c.landsOn);
        EXPECT_EQ(m.owner.value, std::string("v") + c.landsOn[1]);
        EXPECT_EQ(view.errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

// An owner of two settings that takes the first, then may fail before the
// second, as a modulator whose load throws half-way does.
struct HalfOwner {
    std::string folder;
    std::string first = "a0";
    std::string second = "b0";
    bool failHalfWay = false;
    int postProcessed = 0;
};

}  // namespace

template <>
struct MPresetOwnerTraits<HalfOwner> {
    static bool SavePreset(HalfOwner& owner, MXMLItem& preset, int32_t, MControl*, bool)
    {
        preset.SetAttribute("first", FromUTF8(owner.first));
        preset.SetAttribute("second", FromUTF8(owner.second));
        return true;
    }
    static bool LoadPreset(HalfOwner& owner, MXMLItem& settings, MControl*)
    {
        owner.first = Text(settings.GetAttribute("first", MString()));
        if (owner.failHalfWay)
            MThrow("The second setting could not be taken.");
        owner.second = Text(settings.GetAttribute("second", MString()));
        return true;
    }
    static void PostProcessRandomSettings(HalfOwner& owner) { ++owner.postProcessed; }
    static MString GetDataFilePath(HalfOwner& owner, const MString& fileName)
    {
        return FromUTF8(owner.folder + "/" + Text(fileName));
    }
};

namespace {

struct HalfOwnerFixture : ::testing::Test {
    TemporaryFolder folder;
    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "editor");
    HalfOwner owner;
    MPresetManagerT<HalfOwner> manager;
    ErrorLog view;
    EventCount events;

    HalfOwnerFixture()
    {
        owner.folder = folder.root;
        manager.Initialize(&owner, "Half", nullptr);
        manager.SetViewPort(&view);
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {200, 60}, false);
        window->Show();
        for (int i = 1; i <= 3; ++i) {
            owner.first = "a" + std::to_string(i);
            owner.second = "b" + std::to_string(i);
            EXPECT_TRUE(manager.AddPreset(FromUTF8("H" + std::to_string(i))));
        }
        owner.first = "a0";
        owner.second = "b0";
        manager.GetCurrentPreset().id = "H1";
        manager.GetCurrentPreset().name = "H1";
        manager.CreateRandomButton(window.get(), true);
        manager.CreatePresetsButton(window.get(), 1, false);
        manager.GetChangeEvent().AddHandler(&events, &EventCount::OnChanged);
        manager.GetRandomSettingsEvent().AddHandler(&events, &EventCount::OnRandom);
    }
    ~HalfOwnerFixture() override { manager.SetViewPort(nullptr); }

    void Click(const char* name) { ClickCaptionButton(*window, name); }
};

TEST_F(HalfOwnerFixture, RandomAppliesAPresetWholeOrNotAtAll)
{
    struct Case {
        const char* what;
        const char* button; // "PresetRandom": a stored preset; "Random": a mixture
        bool fails;
    };
    const Case cases[] = {
        {"a random preset that fails half-way", "PresetRandom", true},
        {"random settings that fail half-way", "Random", true},
        {"a random preset taken whole", "PresetRandom", false},
        {"random settings taken whole", "Random", false},
    };
    const std::string path = folder.root + "/Halfpresets.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.first = "a0";
        owner.second = "b0";
        owner.failHalfWay = c.fails;
        owner.postProcessed = 0;
        manager.GetCurrentPreset().id = "H1";
        manager.GetCurrentPreset().name = "H1";
        events.changed = 0;
        events.random = 0;
        view.errors.clear();
        const std::string file = ReadFile(path);

        Click(c.button);

        EXPECT_EQ(ReadFile(path), file);
        EXPECT_TRUE(view.errors.empty());
        const bool mixture = std::string(c.button) == "Random";
        if (c.fails) {
            // The settings the owner held, all of them; nothing announced.
            EXPECT_EQ(owner.first, "a0");
            EXPECT_EQ(owner.second, "b0");
            EXPECT_EQ(events.changed, 0);
            EXPECT_EQ(events.random, 0);
            EXPECT_EQ(owner.postProcessed, 0);
            EXPECT_EQ(Text(manager.GetCurrentPreset().name), "H1");
            EXPECT_EQ(Text(manager.GetPresetsButton()->GetContent().GetText()), "H1");
        } else {
            // Both settings of one preset, or of the mixture of presets.
            EXPECT_EQ(owner.first.size(), 2u);
            EXPECT_EQ(owner.first[0], 'a');
            EXPECT_NE(owner.first, "a0");
            EXPECT_NE(owner.second, "b0");
            EXPECT_EQ(events.changed, 1);
            EXPECT_EQ(events.random, mixture ? 1 : 0);
            EXPECT_EQ(owner.postProcessed, mixture ? 1 : 0);
            if (!mixture) {
                EXPECT_EQ(owner.second[1], owner.first[1]);
            }
        }
    }
    // The smart randomizer's answer to its callers: 0 when the owner failed.
    owner.failHalfWay = true;
    EXPECT_EQ(manager.GenerateRandomSettings(), 0);
    owner.failHalfWay = false;
    EXPECT_EQ(manager.GenerateRandomSettings(), 3);
}

// --- Import ---------------------------------------------------------------------------

TEST_F(PresetWindowFixture, AnImportFileWithoutPresetsIsRefusedBeforeAnythingChanges)
{
    Open();
    const std::string file = folder.Path("in.mpresets");
    struct Case {
        const char* what;
        const char* content;
    };
    const Case cases[] = {
        {"an empty folder", "<Directory Name=\"Ignored\"/>"},
        {"folders holding no preset", "<Directory Name=\"Ignored\"><Directory Name=\"Empty\"/></Directory>"},
        {"another document", "<?xml version=\"1.0\"?><catalogue><item name=\"x\"/></catalogue>"},
    };
    for (const Case& c : cases) {
        for (int32_t answer : {3, 4}) {
            SCOPED_TRACE(std::string(c.what) + (answer == 3 ? " / yes" : " / no"));
            WriteFile(file, c.content);
            dialogs.chosenPath = file;
            dialogs.asked.clear();
            dialogs.errors.clear();
            dialogs.informations.clear();
            dialogs.answers = {answer};
            SelectFolder("Zeta");
            const std::string before = ReadFile(PresetsPath());
            const std::vector<std::string> rows = Rows();

            Click(window->GetTree(), "import");

            EXPECT_EQ(dialogs.errors, std::vector<std::string>{"The file holds no presets; nothing has been imported."});
            // Refused before the question: nothing was asked, nothing told.
            EXPECT_TRUE(dialogs.asked.empty());
            EXPECT_TRUE(dialogs.informations.empty());
            EXPECT_EQ(ReadFile(PresetsPath()), before);
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(PresetNamesOnDisk("Zeta"), std::vector<std::string>{"Z1"});
        }
    }
}

// --- The window ------------------------------------------------------------------------

TEST_F(PresetWindowFixture, ClickingAnOversizedPresetSaysSoAndChangesNothing)
{
    const std::string oversized = OversizedPresetText();
    const std::string document = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>"
                                             "<preset name=\"Huge\" compressed=\"1\">") +
                                 oversized + "</preset><preset name=\"Small\" value=\"2\"/></Testpresets>";
    Open(document.c_str());
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Huge", "Small"}));
    m.owner.value = "mine";
    const std::string before = ReadFile(PresetsPath());
    SelectRow(0);
    window->ApplyCurrentItem();
    Settle();
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{kTooLarge});
    EXPECT_EQ(m.owner.value, "mine");
    EXPECT_EQ(m.owner.loads, 0);
    EXPECT_TRUE(m.manager.GetCurrentPreset().name.IsEmpty());
    EXPECT_EQ(ReadFile(PresetsPath()), before);
}

// --- Paths of presets in folders of one name -------------------------------------------

// A preset's path finds it again where folders of one name stand side by
// side (a file from outside may hold such), and a preset in the folder the
// list leaves out (the first "Randomizer") never hides a later one.
TEST(PresetPaths, FoldersOfOneNameAreAllLookedInto)
{
    const std::string document =
        "<Testpresets>"
        "<Directory Name=\"Basses\"/>"
        "<Directory Name=\"Basses\"><Directory Name=\"Deep\"><preset name=\"Sub one\"/></Directory></Directory>"
        "<Directory Name=\"basses\"><preset name=\"Twin\"/></Directory>"
        "<Directory Name=\"Basses\"><preset name=\"Twin\"/></Directory>"
        "<Directory Name=\"Randomizer\"><preset name=\"R\"/></Directory>"
        "<Directory Name=\"Randomizer\"><preset name=\"R\"/></Directory>"
        "</Testpresets>";
    MXMLItem root;
    MMemoryStream input;
    input.Write(document.data(), int32_t(document.size()));
    input.Seek(0, MStream::kFromStart);
    ASSERT_TRUE(root.Load(input));
    for (bool skipping : {true, false}) {
        SCOPED_TRACE(skipping ? "without the randomizer folder" : "the full list");
        MPresetList list;
        CollectPresetList(root, list, skipping);
        ASSERT_EQ(list.GetCount(), skipping ? 4 : 5);
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const MString path = GetPresetPath(*list[i], list);
            const int32_t found = FindPresetByPath(root, list, path);
            // The preset itself, or the first of the same path before it.
            EXPECT_GE(found, 0) << Text(path);
            EXPECT_LE(found, i) << Text(path);
            if (found >= 0) {
                EXPECT_EQ(MString::CompareNoCase(GetPresetPath(*list[found], list), path), 0) << Text(path);
            }
        }
        EXPECT_EQ(FindPresetByPath(root, list, "Basses~Deep~Sub one"), 0);
    }
    EXPECT_EQ(CountPresetsByPath(root, "Basses~Twin"), 2);
}

}  // namespace
