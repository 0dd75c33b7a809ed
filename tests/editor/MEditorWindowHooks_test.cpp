// The editor window's top control tells the plug-in of its placement, its
// state reset and its documentation; the product's editor closing takes
// the sub-editor windows with it.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MEditorWindow.h"
#include "gui/MControl.h"
#include "plugin/MSubEditors.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Records the editor hooks the plug-in object is called through.
class EditorHookRecord : public MAudioPlugin {
public:
    void OnEditorPlacement() override { calls.push_back("placement"); }
    void OnEditorResetState() override { calls.push_back("reset"); }
    void OnEditorDocumentation(void* arguments) override
    {
        calls.push_back(arguments == &context ? "documentation" : "documentation of something else");
    }
    std::vector<std::string> calls;
    int context = 0;
};

TEST(EditorWindowHooks, TheTopControlReachesThePlugin)
{
    gui_test::TestWindows gui;
    EditorHookRecord plugin;
    MEditorWindow window(plugin);
    MControl& root = window.GetRoot();
    // Placed with everything under it: the plug-in reads placed sizes.
    window.SetLaidOut(true);
    root.UpdatePlacementRecursive();
    root.ResetState();
    root.GenerateDocCallback(reinterpret_cast<MDocumentationContext*>(&plugin.context));
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"placement", "reset", "documentation"}));
}

// A sub-editor window that says when it is hidden or deleted.
class SubEditorRecord : public MSubEditorWindow {
public:
    explicit SubEditorRecord(std::vector<std::string>& calls) : fCalls(calls) {}
    ~SubEditorRecord() override { fCalls.push_back("deleted"); }
    void SetOwnerWindow(MAudioPluginEditor*) override {}
    void Show() override { fCalls.push_back("shown"); }
    void Hide() override { fCalls.push_back("hidden"); }

private:
    std::vector<std::string>& fCalls;
};

TEST(EditorWindowHooks, ClosingTheEditorClosesTheSubEditors)
{
    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    ASSERT_TRUE(plugin->CreateEditor());
    std::vector<std::string> calls;
    MSubEditors& editors = plugin->GetSubEditors();
    MSubEditors::Slot* slot = editors.Find(MSubEditorKind::kControllers, 0);
    ASSERT_NE(slot, nullptr);
    editors.Adopt(*slot, std::make_unique<SubEditorRecord>(calls), MSubEditorKind::kControllers, 0);
    slot->open = slot->kept.get();
    plugin->SetEditorShown(true);
    EXPECT_TRUE(calls.empty()) << "opening the editor leaves them";
    EXPECT_NE(slot->kept, nullptr);
    plugin->SetEditorShown(false);
    EXPECT_FALSE(plugin->IsEditorShown());
    EXPECT_EQ(slot->kept, nullptr);
    EXPECT_EQ(slot->open, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"deleted"});
    plugin->DestroyEditor();
}

}  // namespace
