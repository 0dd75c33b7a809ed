// The window manager's style settings: which file is read, the product's
// defaults, "EditorMode", the first-run wizard and where its settings go,
// and the failure when no style can be loaded.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "core/MException.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MStatic.h"
#include "values/MGUIEnumerations.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "tests/gui/dialogs/DialogScript.h"
#include "tests/support/gui/TestStyle.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Narrows each character to its low byte, so the ASCII names and values these tests compare come
// back unchanged.
std::string ManagerText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += char(text.GetChar(i) & 0xFF);
    return out;
}

// Remembers the record it loaded; saves one attribute of its own.
class RecordingStyle : public gui_test::TestStyle {
public:
    void Load(MXMLItem& record) override
    {
        // The counter drops on every call, so failLoads = 2 makes the first two loads throw and
        // each later one succeed; below zero it still reads as no failure.
        if (failLoads-- > 0)
            MThrow("Broken settings.");
        // Cleared first so the string holds only the last record loaded, written as name=value;
        // for each attribute in the order the record returns them.
        loaded.clear();
        for (const MAttribute* attribute : record.GetAttributes())
            loaded += ManagerText(attribute->name) + "=" + ManagerText(attribute->value) + ";";
    }
    // Saves only Style="Recorded", so a saved file read back shows that value next to whatever
    // attributes the manager writes itself.
    void Save(MXMLItem& record) override { record.SetAttribute("Style", "Recorded"); }
    // Counts after the base work, letting a test check that a load was followed by exactly one
    // metrics computation.
    void ComputeMetrics(MWindows* owner) override
    {
        gui_test::TestStyle::ComputeMetrics(owner);
        ++metrics;
    }
    std::string loaded;
    int32_t metrics = 0;
    int32_t failLoads = 0;
};

// Reset by each ManagerSetup, so counts and lists cover one case only.
int gWizardRuns = 0;
// The window each wizard ran over, and each follow-up of a finished one.
std::vector<MControl*> gWizardOwners, gFollowUps;
// Returning true reports the wizard as finished; CancelledWizard returns false for the other
// outcome.
bool FinishingWizard(MControl* owner)
{
    ++gWizardRuns;
    gWizardOwners.push_back(owner);
    return true;
}
bool CancelledWizard(MControl* owner)
{
    ++gWizardRuns;
    gWizardOwners.push_back(owner);
    return false;
}
void RecordFollowUp(MControl& owner) { gFollowUps.push_back(&owner); }

// Turns of the main loop 10 ms apart, as a host's idle runs them.
void ManagerTurns(int32_t turns)
{
    for (int32_t i = 0; i < turns; ++i) {
        // Moves the main loop's clock 10 ms on and then handles what became due; in tests that
        // switched on virtual time these turns take no real time.
        MainEventLoopAdvance(0.01);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
}

// The editor mode, the wizard switch and the product-settings switch are process-wide statics, so
// every setup sets them to known values before the test changes them.
struct ManagerSetup {
    gui_test::TestWindows test;
    RecordingStyle style;
    MModule product;  // names the product's own settings folder

    ManagerSetup()
    {
        product.SetName("Kestrune");
        test.windows.SetModule(&product);
        test.windows.SetDefaultStyle(&style);
        // With product settings on, kSettingsBySwitch resolves to the product's own file (see the
        // read-back test).
        MWindows::SetProductStyleSettings(true);
        MWindows::SetFirstRunWizardDue(false);
        MWindows::SetEditorMode(2);
        gWizardRuns = 0;
        gWizardOwners.clear();
        gFollowUps.clear();
    }
    ~ManagerSetup()
    {
        // Cleared so a hook installed by one test is never called during a later one.
        MWindows::SetStyleWizardHook(nullptr);
        MWindows::SetFirstRunWizardFinishedHook(nullptr);
    }
    std::string Path(int32_t location) const { return ManagerText(test.windows.GetStyleSettingsPath(location)); }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // manager reads it.
    void Write(int32_t location, const std::string& text) const { std::ofstream(Path(location)) << text; }
    std::string Read(int32_t location) const
    {
        // A file that does not exist reads as an empty string, which the tests take as "not
        // written".
        std::ifstream in(Path(location));
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

}  // namespace

TEST(WindowsManager, SettingsFilePrecedenceAndEditorMode)
{
    struct Case {
        const char* what;
        const char* product;  // null: no file
        const char* shared;
        bool withDefaults;
        int32_t source;
        int32_t editorMode;
        const char* loaded;
    };
    // Source 1 is the product's file, 0 the shared one, -1 none; editor mode "knobs" in any case
    // is 1, empty is 0, missing is 2. In the second case the defaults' Style and EditorMode
    // replace the shared file's, while its Zoom=2 is kept, giving
    // "EditorMode=Knobs;Style=Default;Zoom=2;".
    const Case cases[] = {
        {"the product's own file wins", "<StyleConfiguration Style=\"A\" EditorMode=\"knobs\"/>",
         "<StyleConfiguration Style=\"B\"/>", true, 1, 1, "EditorMode=knobs;Style=A;"},
        {"the shared file under the product's defaults", nullptr,
         "<StyleConfiguration Style=\"B\" Zoom=\"2\" EditorMode=\"\"/>", true, 0, 1,
         "EditorMode=Knobs;Style=Default;Zoom=2;"},
        {"the shared file alone: an empty mode is sliders", nullptr,
         "<StyleConfiguration Style=\"B\" EditorMode=\"\"/>", false, 0, 0, "EditorMode=;Style=B;"},
        {"no file: the defaults", nullptr, nullptr, true, -1, 1, "EditorMode=Knobs;Style=Default;"},
        {"a missing mode is buttons", "<StyleConfiguration Style=\"A\"/>", nullptr, false, 1, 2, "Style=A;"},
    };
    for (const Case& c : cases) {
        ManagerSetup s;
        if (c.product)
            s.Write(MWindows::kSettingsProduct, c.product);
        if (c.shared)
            s.Write(MWindows::kSettingsShared, c.shared);
        auto defaults = std::make_unique<MXMLItem>();
        defaults->name = "StyleConfiguration";
        defaults->SetAttribute("Style", "Default");
        defaults->SetAttribute("EditorMode", "Knobs");
        // Turned on before each load so the last check can see whether that load switched it off.
        MWindows::SetFirstRunWizardDue(true);
        // A null record loads with no product defaults at all.
        s.test.windows.LoadStyle(c.withDefaults ? defaults.get() : nullptr);
        EXPECT_EQ(s.test.windows.GetSettingsSource(), c.source) << c.what;
        EXPECT_EQ(MWindows::GetEditorMode(), c.editorMode) << c.what;
        EXPECT_EQ(s.style.loaded, c.loaded) << c.what;
        // Each case loads exactly once, so the metrics are computed exactly once, whatever the
        // source.
        EXPECT_EQ(s.style.metrics, 1) << c.what;
        // A load from a file clears the first-run wizard.
        EXPECT_EQ(MWindows::IsFirstRunWizardDue(), c.source < 0) << c.what;
    }
}

TEST(WindowsManager, SavedSettingsAreValidXmlAndReadBack)
{
    ManagerSetup s;
    // Mode 1 is saved as EditorMode="Knobs".
    MWindows::SetEditorMode(1);
    s.test.windows.SaveStyleSettings(MWindows::kSettingsBySwitch);
    // Needs xmllint on the path; its exit status 0 means the saved file parsed as XML.
    EXPECT_EQ(std::system(("xmllint --noout '" + s.Path(MWindows::kSettingsProduct) + "'").c_str()), 0);
    const std::string written = s.Read(MWindows::kSettingsProduct);
    EXPECT_NE(written.find("<StyleConfiguration"), std::string::npos) << written;
    EXPECT_NE(written.find("EditorMode=\"Knobs\""), std::string::npos) << written;
    // The mode is moved away from 1 first, so reading 1 after the load proves it came from the
    // file.
    MWindows::SetEditorMode(2);
    s.test.windows.LoadStyle(nullptr);
    EXPECT_EQ(MWindows::GetEditorMode(), 1);
    EXPECT_EQ(s.style.loaded, "EditorMode=Knobs;Style=Recorded;");
    // Saving by the switch wrote only the product's file.
    EXPECT_TRUE(s.Read(MWindows::kSettingsShared).empty());
}

// The first editor is made inside a host's call: the first-run wizard waits
// until a window of ours shows, then runs over it from the main loop, once.
TEST(WindowsManager, FirstRunWizardWritesWhereItShould)
{
    struct Case {
        MWindows::StyleWizardHook hook;
        bool sharedWritten;
    };
    // Only a finishing wizard writes the shared file and calls the follow-up hook; a cancelled one
    // or none writes only the product's file.
    for (const Case& c : {Case{&FinishingWizard, true}, Case{&CancelledWizard, false}, Case{nullptr, false}}) {
        ManagerSetup s;
        MainEventLoopSetVirtualTime(true);
        MWindows::SetStyleWizardHook(c.hook);
        MWindows::SetFirstRunWizardFinishedHook(&RecordFollowUp);
        MWindows::SetFirstRunWizardDue(true);
        // -1 is the source a load reports when it found no file, the state that leaves the wizard
        // due.
        s.test.windows.SetSettingsSource(-1);
        s.test.windows.Initialize(nullptr, nullptr, &s.style, &s.test.system);
        ManagerTurns(10);
        EXPECT_EQ(gWizardRuns, 0) << "ran while no window showed";
        EXPECT_TRUE(s.Read(MWindows::kSettingsProduct).empty());

        MControl window(nullptr, "window");
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
        // The first window of ours to show, and so the owner the wizard runs over.
        window.Show();
        ManagerTurns(10);
        EXPECT_EQ(gWizardRuns, c.hook ? 1 : 0);
        EXPECT_EQ(gWizardOwners, c.hook ? std::vector<MControl*>{&window} : std::vector<MControl*>{});
        EXPECT_EQ(!s.Read(MWindows::kSettingsShared).empty(), c.sharedWritten);
        // The product's own file is written whether the wizard finished or not.
        EXPECT_FALSE(s.Read(MWindows::kSettingsProduct).empty());
        EXPECT_EQ(gFollowUps, c.sharedWritten ? std::vector<MControl*>{&window} : std::vector<MControl*>{});
        EXPECT_FALSE(MWindows::IsFirstRunWizardDue());

        // Once a process: a manager initialised again finds it done.
        s.test.windows.SetSettingsSource(-1);
        // The wizard is no longer due, so this second Initialize queues nothing and the count
        // stays the same.
        s.test.windows.Initialize(nullptr, nullptr, &s.style, &s.test.system);
        ManagerTurns(10);
        EXPECT_EQ(gWizardRuns, c.hook ? 1 : 0);
        window.HideWindow();
        // Switched back so later tests run on real time.
        MainEventLoopSetVirtualTime(false);
    }
}

// The first-run wizard is the manager's that found no settings: one that
// takes the process's place before a window of ours showed (another
// library's handed in, or the next module's) runs none, though the switch
// is still on, and saves nothing.
TEST(WindowsManager, TheFirstRunWizardIsTheManagersThatQueuedIt)
{
    MainEventLoopSetVirtualTime(true);
    {
        // This manager queues the wizard and is destroyed at the end of the block, before any
        // window shows.
        ManagerSetup queuing;
        MWindows::SetStyleWizardHook(&FinishingWizard);
        MWindows::SetFirstRunWizardDue(true);
        queuing.test.windows.SetSettingsSource(-1);
        queuing.test.windows.Initialize(nullptr, nullptr, &queuing.style, &queuing.test.system);
        ManagerTurns(10);
        EXPECT_EQ(gWizardRuns, 0) << "ran while no window showed";
    }
    ManagerSetup s;
    MWindows::SetStyleWizardHook(&FinishingWizard);
    MWindows::SetFirstRunWizardDue(true);
    MControl window(nullptr, "window");
    window.InitAsWindow(nullptr, "", 0, {100, 100}, {200, 100}, false);
    window.Show();
    ManagerTurns(10);
    // The manager built after it finds the switch still on but runs nothing.
    EXPECT_EQ(gWizardRuns, 0) << "the manager in place ran the wizard another queued";
    EXPECT_TRUE(MWindows::IsFirstRunWizardDue());
    EXPECT_TRUE(s.Read(MWindows::kSettingsProduct).empty());
    window.HideWindow();
    // Left on by this test, so it is turned off before later tests run.
    MWindows::SetFirstRunWizardDue(false);
    MainEventLoopSetVirtualTime(false);
}

bool BrokenWizard(MControl*)
{
    // Counted before throwing, so the test can tell the wizard was entered.
    ++gWizardRuns;
    MThrowUntranslated("The wizard's pages could not be built.");
}

// A wizard that fails says why in an error box; nothing is saved and the
// call answers "not finished".
TEST(WindowsManager, AFailingWizardShowsItsErrorAndSavesNothing)
{
    ManagerSetup s;
    MWindows::SetStyleWizardHook(&BrokenWizard);
    std::string message;
    // Handles the "Error" box by keeping its info text and closing it with Ok, so RunStyleWizard
    // can return.
    gui_test::DialogScript script(s.test.windows, {{"Error", [&](MControl& window) {
                                                        auto& box = static_cast<MMessageDialogWindow&>(window);
                                                        message = ManagerText(static_cast<MStatic*>(box.GetInfo())
                                                                           ->GetContent()
                                                                           .GetText());
                                                        box.Close(MModalValue::Ok);
                                                    }}});
    EXPECT_FALSE(s.test.windows.RunStyleWizard(nullptr, MWindows::kSettingsShared));
    EXPECT_EQ(gWizardRuns, 1);
    EXPECT_EQ(message, "The wizard's pages could not be built.");
    EXPECT_TRUE(s.Read(MWindows::kSettingsShared).empty());
}

TEST(WindowsManager, NoLoadableStyleIsAnInstallationError)
{
    ManagerSetup s;
    s.style.failLoads = 2;  // the file's settings and the defaults both fail
    s.Write(MWindows::kSettingsProduct, "<StyleConfiguration Style=\"A\"/>");
    auto defaults = std::make_unique<MXMLItem>();
    // An empty defaults record still counts as a second load, which fails too, so LoadStyle
    // throws.
    EXPECT_THROW(s.test.windows.LoadStyle(defaults.get()), MException);
    // Through Initialize the failure reads as the installation message.
    s.style.failLoads = 0;
    // Loading succeeds here; only the metrics computation throws, and Initialize must report that
    // failure too.
    struct ThrowingMetrics : RecordingStyle {
        void ComputeMetrics(MWindows*) override { MThrow("No metrics."); }
    } broken;
    try {
        s.test.windows.Initialize(nullptr, nullptr, &broken, &s.test.system);
        ADD_FAILURE() << "no exception";
    } catch (const MException& error) {
        // Only the start of the message is checked: rfind with position 0 matches only at index 0.
        EXPECT_EQ(ManagerText(error.GetMessage()).rfind("Could not load required resources. The software hasn't been "
                                                        "installed correctly.",
                                                        0),
                  0u);
    }
    // broken is destroyed before s, so the manager is pointed back at a style that lives as long
    // as s.
    s.test.windows.SetDefaultStyle(&s.style);
}

TEST(WindowsManager, ResetDeletesOnlyTheProductsOwnFile)
{
    ManagerSetup s;
    // With no product file nothing is loaded, so the metrics count stays at 0.
    s.test.windows.ResetStyleSettings(nullptr);  // no file: nothing happens
    EXPECT_EQ(s.style.metrics, 0);
    s.Write(MWindows::kSettingsProduct, "<StyleConfiguration Style=\"A\"/>");
    s.Write(MWindows::kSettingsShared, "<StyleConfiguration Style=\"B\"/>");
    s.test.windows.ResetStyleSettings(nullptr);
    EXPECT_TRUE(s.Read(MWindows::kSettingsProduct).empty());
    // After the product's file is deleted, the settings are reloaded from the shared file alone.
    EXPECT_EQ(s.style.loaded, "Style=B;");
    EXPECT_EQ(s.test.windows.GetSettingsSource(), 0);
}
