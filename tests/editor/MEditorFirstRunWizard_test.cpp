// The first-run style wizard over the product's editor: a host makes the
// first editor inside its call, so the wizard waits until the editor shows
// and runs over it from the main loop. One that is finished builds the
// editor again in the editor mode it chose; one closed any other way
// leaves the editor as it was built.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "editor/MEditorWindow.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Each wizard's owner; it chooses "Knobs" as the user would on its page.
std::vector<MControl*> gFirstRunOwners;

bool KnobsFinished(MControl* owner)
{
    gFirstRunOwners.push_back(owner);
    MWindows::SetEditorMode(1);
    return true;
}

// The real wizard puts the mode back when it is not finished.
bool Cancelled(MControl* owner)
{
    gFirstRunOwners.push_back(owner);
    return false;
}

// Turns of the main loop 10 ms apart, as a host's idle runs them.
void FirstRunTurns()
{
    for (int turn = 0; turn < 10; ++turn) {
        MainEventLoopAdvance(0.01);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
}

TEST(EditorFirstRunWizard, RunsOverTheShownEditorAndAFinishedOneBuildsItAgain)
{
    struct Case {
        const char* what;
        MWindows::StyleWizardHook wizard;
        int32_t mode; // the editor mode after it
        bool rebuilt;
    };
    const Case cases[] = {
        {"finished with Knobs", &KnobsFinished, 1, true},
        {"cancelled", &Cancelled, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui_test::TestWindows gui;
        MainEventLoopSetVirtualTime(true);
        gFirstRunOwners.clear();
        MWindows::SetEditorMode(2);
        MWindows::SetStyleWizardHook(c.wizard);
        // A first start: no style settings, the wizard due.
        MWindows::SetFirstRunWizardDue(true);
        gui.windows.SetSettingsSource(-1);
        gui.windows.Initialize(nullptr, nullptr, &gui.style, &gui.system);

        std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
        ASSERT_TRUE(plugin->CreateEditor());
        auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        // A control of the editor as built, marked: a build again makes new ones.
        ASSERT_GT(window->GetRoot().GetChildCount(), 0);
        window->GetRoot().GetChild(0)->SetId(MString("BuiltBeforeTheWizard"));
        FirstRunTurns();
        EXPECT_TRUE(gFirstRunOwners.empty()) << "ran before the editor showed";

        plugin->PrepareEditorWindow();
        window->AttachToHostView(reinterpret_cast<void*>(uintptr_t(0x3a00007)));
        plugin->SetEditorShown(true);
        window->Show();
        FirstRunTurns();
        EXPECT_EQ(gFirstRunOwners, std::vector<MControl*>{&window->GetRoot()});
        EXPECT_EQ(MWindows::GetEditorMode(), c.mode);
        ASSERT_GT(window->GetRoot().GetChildCount(), 0);
        EXPECT_EQ(window->GetRoot().GetChild(0)->GetId() != MString("BuiltBeforeTheWizard"), c.rebuilt);
        EXPECT_NE(window->GetMainEditor(), nullptr);

        plugin->SetEditorShown(false);
        plugin->DestroyEditor();
        MWindows::SetStyleWizardHook(nullptr);
        MWindows::SetEditorMode(2);
        MainEventLoopSetVirtualTime(false);
    }
}

}  // namespace
