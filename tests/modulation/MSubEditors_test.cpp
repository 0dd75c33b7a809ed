/*
 * Checks how the plug-in object opens, toggles, keeps, forgets and deletes its sub-editor windows.
 * SetUp installs a fake factory that writes each window made and deleted, and each show and hide,
 * into a shared journal. The plug-in is built with two modulators, two multiparameters, an
 * arpeggiator and two controller assignments, so indices 0 and 1 are in range and -1 or 2 are not.
 * Each test drives the openers and compares the journal's counts and event order with what the
 * calls should have done. The factory's fail switch makes creation throw, and a report hook
 * collects what the plug-in reports when the exception is not an MException.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MException.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MSubEditors.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/Utf8Text.h"

namespace {

// What happened to the windows, in order.
struct SubEditorsJournal {
    // Windows constructed and destroyed so far; comparing the two tells a reused window from a
    // newly made one.
    int made = 0;
    int deleted = 0;
    std::vector<std::string> events;
    // Slot and flag of the last successful CreateSubEditor call; a failing call returns before
    // writing them, so they keep their previous values.
    int lastSlot = -2;
    int lastFlag = -2;
};

// A window that only records what is done to it: shows and hides go into the journal in order, and
// the public fields let tests read its state directly.
class SubEditorsFakeWindow : public MSubEditorWindow {
public:
    SubEditorsFakeWindow(SubEditorsJournal& journal, std::string name) : fJournal(journal), fName(std::move(name))
    {
        ++fJournal.made;
    }
    ~SubEditorsFakeWindow() override { ++fJournal.deleted; }
    // The comma operator runs both assignments, so ownerSet records that the plug-in handed the
    // window its owner.
    void SetOwnerWindow(MAudioPluginEditor* owner) override { ownerSet = true, this->owner = owner; }
    void Show() override
    {
        shown = true;
        // Events carry the window's name, so a list such as show lfo1, hide lfo1 tells which
        // window changed and in what order.
        fJournal.events.push_back("show " + fName);
    }
    void Hide() override
    {
        shown = false;
        fJournal.events.push_back("hide " + fName);
    }

    bool shown = false;
    bool ownerSet = false;
    MAudioPluginEditor* owner = nullptr;

private:
    SubEditorsJournal& fJournal;
    std::string fName;
};

// Makes fake windows, or throws when fail is set; the slot and flag it receives are written to the
// journal for the controller tests.
class SubEditorsFakeFactory : public MSubEditorFactory {
public:
    explicit SubEditorsFakeFactory(SubEditorsJournal& journal) : fJournal(journal) {}
    std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind kind, MAudioEffectPluginToAudioPluginAdapter&,
                                                      int32_t index, int32_t slot, int32_t flag) override
    {
        // fail 1 throws through MThrow and fail 2 throws std::runtime_error; the failing-windows
        // test expects a report only for the second kind.
        if (fail == 1)
            MThrow("No window.");
        if (fail == 2)
            throw std::runtime_error("broken");
        fJournal.lastSlot = slot;
        fJournal.lastFlag = flag;
        // The name is the kind's entry plus the index: a kModulator window for index 1 is named
        // lfo1, as the first test's events expect. The array is indexed by the kind's numeric
        // value, so the kinds must run 0 to 3 in this order.
        static const char* const kNames[] = {"lfo", "arp", "multi", "midi"};
        return std::make_unique<SubEditorsFakeWindow>(
            fJournal, std::string(kNames[static_cast<int>(kind)]) + std::to_string(index));
    }
    int fail = 0;

private:
    SubEditorsJournal& fJournal;
};

// Writes down the sub-windows it is given.
struct SubEditorsFakeDocumentation : MSubEditorDocumentation {
    // Reports whether documentation is on; when it is off the plug-in should open no windows at
    // all.
    bool IsEnabled() override { return enabled; }
    void WriteSubWindow(MSubEditorWindow& window, const MString& title) override
    {
        titles.push_back(ToUTF8(title));
        // Every window handed over for writing must already be shown. The cast holds because only
        // the fake factory makes windows in these tests.
        EXPECT_TRUE(static_cast<SubEditorsFakeWindow&>(window).shown);
    }
    bool enabled = true;
    std::vector<std::string> titles;
};

// Target list for SubEditorsReportHook; it stays null outside the reporting test, and reports
// arriving then are dropped.
std::vector<std::string>* gSubEditorsReports = nullptr;
void SubEditorsReportHook(const MString& text)
{
    if (gSubEditorsReports)
        gSubEditorsReports->push_back(ToUTF8(text));
}

class SubEditors : public engine_test::EngineTest {
protected:
    // Installs the fake factory, then builds the plug-in with two of each indexed kind and an
    // arpeggiator.
    void SetUp() override
    {
        EngineTest::SetUp();
        MSetSubEditorFactory(&factory);
        MModulationEngineConfiguration configuration;
        configuration.modulators = 2;
        configuration.multiParameters = 2;
        configuration.arpeggiator = true;
        configuration.controllerAssignments = 2;
        plugin = Make(configuration);
    }
    void TearDown() override
    {
        // The plug-in is destroyed first, so any window it still holds is deleted while the
        // journal exists. The factory is uninstalled afterwards so later tests never reach this
        // fixture's members.
        plugin.reset();
        MSetSubEditorFactory(nullptr);
        EngineTest::TearDown();
    }
    // Holds for every window here, since the fake factory makes them all.
    static SubEditorsFakeWindow* Fake(MSubEditorWindow* window) { return static_cast<SubEditorsFakeWindow*>(window); }

    SubEditorsJournal journal;
    // Declared after journal, so the reference it stores points to an already constructed journal.
    SubEditorsFakeFactory factory{journal};
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
};

TEST_F(SubEditors, ToggleOpensThenClosesAndReopeningShowsTheSameWindow)
{
    MSubEditorWindow* first = plugin->OpenLFOEditor(1, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Fake(first)->shown);
    EXPECT_TRUE(Fake(first)->ownerSet);
    EXPECT_EQ(first->GetIndex(), 1);
    // A second toggling call hides the open window and returns null. The window is not deleted:
    // only the slot's open pointer is cleared.
    EXPECT_EQ(plugin->OpenLFOEditor(1, true), nullptr);
    EXPECT_FALSE(Fake(first)->shown);
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kModulator, 1)->open, nullptr);

    // Without the toggle the kept window comes back, twice.
    EXPECT_EQ(plugin->OpenLFOEditor(1, false), first);
    EXPECT_EQ(plugin->OpenLFOEditor(1, false), first);
    EXPECT_EQ(journal.made, 1);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"show lfo1", "hide lfo1", "show lfo1", "show lfo1"}));
}

// Index -1 and index 2 fall outside two modulators and two multiparameters. Each call must return
// null before the factory is reached, with or without the toggle.
TEST_F(SubEditors, EveryOpenerOutsideItsListDoesNothing)
{
    struct Case {
        const char* what;
        // A plain function pointer, filled from captureless lambdas.
        MSubEditorWindow* (*open)(MAudioEffectPluginToAudioPluginAdapter&);
    };
    const Case cases[] = {
        {"modulator -1", [](MAudioEffectPluginToAudioPluginAdapter& p) { return p.OpenLFOEditor(-1, false); }},
        {"modulator 2", [](MAudioEffectPluginToAudioPluginAdapter& p) { return p.OpenLFOEditor(2, true); }},
        {"multiparameter -1",
         [](MAudioEffectPluginToAudioPluginAdapter& p) { return p.OpenMultiParameterEditor(-1, false); }},
        {"multiparameter 2",
         [](MAudioEffectPluginToAudioPluginAdapter& p) { return p.OpenMultiParameterEditor(2, false); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.open(*plugin), nullptr) << c.what;
    EXPECT_EQ(journal.made, 0);
    EXPECT_TRUE(journal.events.empty());
}

// While an owner is recording targets, an open call ends the recording and returns null without
// making a window. Only the following call opens.
TEST_F(SubEditors, AnOwnerThatLearnsEndsTheLearningInsteadOfOpening)
{
    MModulationEngineImpl& engine = EngineOf(*plugin);
    engine.modulators[0]->targets.recording = true;
    engine.multiParameters[1]->targets.recording = true;
    EXPECT_EQ(plugin->OpenLFOEditor(0, false), nullptr);
    EXPECT_FALSE(engine.modulators[0]->targets.recording);
    EXPECT_EQ(plugin->OpenMultiParameterEditor(1, false), nullptr);
    EXPECT_FALSE(engine.multiParameters[1]->targets.recording);
    EXPECT_EQ(journal.made, 0);
    // The next call opens.
    EXPECT_NE(plugin->OpenLFOEditor(0, false), nullptr);
}

TEST_F(SubEditors, TheMultiParameterLockKeepsItsEditorShut)
{
    // While the lock is set, the multiparameter opener returns null and makes nothing; clearing it
    // lets the same call open.
    plugin->GetSubEditors().multiParameterSettingsLock = true;
    EXPECT_EQ(plugin->OpenMultiParameterEditor(0, false), nullptr);
    plugin->GetSubEditors().multiParameterSettingsLock = false;
    EXPECT_NE(plugin->OpenMultiParameterEditor(0, false), nullptr);
    EXPECT_EQ(journal.made, 1);
}

// A context with 1 writes the settings and one with 0 reads them back. Writing deletes nothing;
// reading deletes both windows and clears the slot's open and kept pointers, so reopening makes a
// third window.
TEST_F(SubEditors, ReadingAStateDeletesAnOpenWindowAndReopeningMakesANewOne)
{
    ASSERT_NE(plugin->OpenMultiParameterEditor(0, false), nullptr);
    ASSERT_NE(plugin->OpenArpEditor(false), nullptr);
    MXMLItem settings;
    settings.name = "settings";
    XMLStoreContext writing{1, &settings};
    plugin->StoreSettings(writing);
    EXPECT_EQ(journal.deleted, 0); // writing closes nothing
    XMLStoreContext reading{0, &settings};
    plugin->StoreSettings(reading);
    EXPECT_EQ(journal.deleted, 2);
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 0)->open, nullptr);
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 0)->kept, nullptr);
    EXPECT_NE(plugin->OpenMultiParameterEditor(0, false), nullptr);
    EXPECT_EQ(journal.made, 3);
}

TEST_F(SubEditors, TheControllerEditorIsMadeAnewWhenClosedToShowTheSlot)
{
    // Slot 1 and flag 1 pass through to the factory unchanged.
    MSubEditorWindow* first = plugin->OpenControllerEditor(1, 1, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(journal.lastSlot, 1);
    EXPECT_EQ(journal.lastFlag, 1);
    // Open: the same window comes to the front.
    EXPECT_EQ(plugin->OpenControllerEditor(0, 0, false), first);
    EXPECT_EQ(journal.made, 1);
    // Closed by its user: a new one for the new slot.
    first->NotifyClosed();
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kControllers, 0)->open, nullptr);
    ASSERT_NE(plugin->OpenControllerEditor(0, 0, false), nullptr);
    EXPECT_EQ(journal.made, 2);
    EXPECT_EQ(journal.deleted, 1);
    EXPECT_EQ(journal.lastSlot, 0);
}

// Unlike the controller editor, a multiparameter window closed by its user is only forgotten as
// open. The kept window comes back on the next toggle, and no second window is made.
TEST_F(SubEditors, AWindowClosedByItsUserIsForgottenAndTheKeptOneReturns)
{
    MSubEditorWindow* window = plugin->OpenMultiParameterEditor(1, true);
    ASSERT_NE(window, nullptr);
    window->NotifyClosed();
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kMultiParameter, 1)->open, nullptr);
    // The toggle now opens rather than closes.
    EXPECT_EQ(plugin->OpenMultiParameterEditor(1, true), window);
    EXPECT_EQ(journal.made, 1);
}

// An MException from the factory gives null without a report. A foreign exception gives null plus
// one report per opener, each naming its editor; the fourth report, from the controller opener, is
// expected to name LFOEditor.
TEST_F(SubEditors, FailingWindowsGiveNullAndForeignExceptionsAreReported)
{
    std::vector<std::string> reports;
    gSubEditorsReports = &reports;
    // The previous hook is saved and restored before reports, a local, goes out of scope.
    const MDebugReportHook previous = SetDebugReportHook(&SubEditorsReportHook);
    factory.fail = 1;
    EXPECT_EQ(plugin->OpenLFOEditor(0, false), nullptr);
    EXPECT_TRUE(reports.empty());
    factory.fail = 2;
    EXPECT_EQ(plugin->OpenLFOEditor(0, false), nullptr);
    EXPECT_EQ(plugin->OpenArpEditor(false), nullptr);
    EXPECT_EQ(plugin->OpenMultiParameterEditor(0, false), nullptr);
    EXPECT_EQ(plugin->OpenControllerEditor(-1, 0, false), nullptr);
    SetDebugReportHook(previous);
    gSubEditorsReports = nullptr;
    ASSERT_EQ(reports.size(), 4u);
    const char* const names[] = {"LFOEditor", "ArpEditor", "MultiParameterEditor", "LFOEditor"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(reports[i].find(names[i]), std::string::npos) << reports[i];
}

// Window 0 is open and window 1 hidden but kept. DestroyEditorContents must delete both, leave no
// kept window in either modulator slot, and let a toggling open make a new one.
TEST_F(SubEditors, ClosingTheEditorDeletesEveryWindowAndTheNextOpeningMakesANewOne)
{
    ASSERT_NE(plugin->OpenLFOEditor(0, false), nullptr);
    ASSERT_NE(plugin->OpenLFOEditor(1, false), nullptr);
    EXPECT_EQ(plugin->OpenLFOEditor(1, true), nullptr); // hidden, still kept
    EXPECT_EQ(journal.made, 2);
    plugin->DestroyEditorContents();
    EXPECT_EQ(journal.deleted, 2) << "the open and the hidden window go";
    for (int32_t index : {0, 1}) {
        const MSubEditors::Slot* slot = plugin->GetSubEditors().Find(MSubEditorKind::kModulator, index);
        // The slot itself may be gone after destruction, so a null slot passes as well.
        EXPECT_TRUE(!slot || !slot->kept) << index;
    }
    ASSERT_NE(plugin->OpenLFOEditor(0, true), nullptr);
    EXPECT_EQ(journal.made, 3);
}

// Documentation opens one window of each kind, writes it under its title while it is shown, and
// deletes it, so made and deleted both reach four. With documentation disabled, nothing is opened
// or written.
TEST_F(SubEditors, DocumentationWritesEachKindOnceAndLeavesNoWindow)
{
    SubEditorsFakeDocumentation documentation;
    plugin->GenerateEditorsDocumentation(documentation);
    EXPECT_EQ(documentation.titles, (std::vector<std::string>{"Plugin LFO editor", "Plugin arpeggiator editor",
                                                              "Plugin MultiParameter editor", "Plugin MIDI editor"}));
    EXPECT_EQ(journal.made, 4);
    EXPECT_EQ(journal.deleted, 4);

    documentation.titles.clear();
    documentation.enabled = false;
    plugin->GenerateEditorsDocumentation(documentation);
    EXPECT_TRUE(documentation.titles.empty());
    EXPECT_EQ(journal.made, 4);
}

TEST_F(SubEditors, DocumentationWithoutObjectsWritesNothingAndAMissingWindowThrows)
{
    // An empty configuration has no modulators, multiparameters, arpeggiator or controllers, so
    // nothing is opened or written and nothing is thrown.
    auto bare = Make(MModulationEngineConfiguration());
    SubEditorsFakeDocumentation documentation;
    EXPECT_NO_THROW(bare->GenerateEditorsDocumentation(documentation));
    EXPECT_TRUE(documentation.titles.empty());
    EXPECT_EQ(journal.made, 0);

    // With the factory throwing MException, documentation does not turn it into null as the
    // openers do. It throws a message of its own for the first kind instead of the factory's.
    factory.fail = 1;
    try {
        plugin->GenerateEditorsDocumentation(documentation);
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(ToUTF8(exception.GetMessage()), "LFO editor not available.");
    }
}

}  // namespace
