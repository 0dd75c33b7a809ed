// A documentation run over the product's editor: the end of the editor
// window's walk writes the preset selector and the plug-in settings window,
// which no control shows, as sub-windows; with active presets the editor is
// documented in the easy view, its help telling of them, and once more in
// edit mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MModulationPanels.h"
#include "gui/MDocumentation.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

TEST(PluginDocumentation, ThePresetSelectorAndTheSettingsWindowAreWrittenAsSubWindows)
{
    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);

    MMemoryStream output;
    MDocumentationContext context(&output);
    context.imagesFolder = FromUTF8((gui.home.GetRoot() / "home").string());
    // The walk over the editor window ends with this call.
    window->GetRoot().GenerateDocCallback(&context);
    EXPECT_EQ(Contents(output), "") << "written outside the documentation mode";
    gui.windows.SetDocumentationMode(true);
    window->GetRoot().GenerateDocCallback(&context);
    gui.windows.SetDocumentationMode(false);

    const std::string text = Contents(output);
    // The preset selector first, then the plug-in settings window, and
    // nothing more: Kestrune has no sub-editors and no active presets.
    const size_t selector_at = text.find("<div class=\"subwindow\">");
    ASSERT_NE(selector_at, std::string::npos) << text;
    EXPECT_NE(text.find("<h1>Preset management window</h1>", selector_at), std::string::npos) << text;
    EXPECT_NE(text.find("images/Presets_Kestrune.png", selector_at), std::string::npos) << text;
    const size_t window_at = text.find("<div class=\"subwindow\">", selector_at + 1);
    ASSERT_NE(window_at, std::string::npos) << text;
    // The window's own help and one of its boxes are in it.
    EXPECT_NE(text.find("Plugin settings window", window_at), std::string::npos) << text;
    EXPECT_EQ(text.find("Plugin settings window"), text.find("Plugin settings window", window_at)) << text;
    EXPECT_EQ(text.find("<div class=\"subwindow\">", window_at + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("Edit mode"), std::string::npos) << text;
    plugin->DestroyEditor();
}

std::string PluginDocumentationRead(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The product's documentation package of the editor with active presets:
// the editor in the easy view with the entry on active presets after its
// help, then under "Edit mode" the editor in edit mode with the entry on
// it, then the preset selector and the settings window. Afterwards the
// editor's help is its own again.
TEST(PluginDocumentation, WithActivePresetsTheEditorIsWrittenInBothModes)
{
    gui_test::TestWindows gui;
    testrune::Configuration configuration;
    configuration.activePresets = {{"Soft", {"Drive"}}};
    configuration.modulators = 0;
    configuration.arpeggiator = false;
    testrune::TestruneSetUp setUp(configuration);
    testrune::EditorSession session;
    const auto entry = [](const char* key) { return std::string("Entry on ") + key + "."; };
    ASSERT_TRUE(session.Open(configuration, [&](MVantrelAudioEffectPlugin&) {
        const std::filesystem::path folder = ToUTF8(MModule::GetDocumentationFolder(MGetModule()));
        std::filesystem::create_directories(folder);
        for (const char* key : {"F_ActivePresets", "F_EditMode"})
            std::ofstream(folder / (std::string(key) + ".txt")) << entry(key);
    }));
    MVantrelAudioEffectPlugin& plugin = *session.plugin;
    ASSERT_TRUE(plugin.GetActivePresets().easyMode);
    MControl& root = session.window->GetRoot();
    const std::string help = ToUTF8(root.GetHelp());
    plugin.SetEditMode(true);

    gui.windows.SetDocumentationMode(true);
    const std::string page = ToUTF8(GenerateHTMLDocumentation(&root));
    gui.windows.SetDocumentationMode(false);
    const std::string text = PluginDocumentationRead(page);

    // The editor's help, extended by the entry on active presets (the
    // "Edit" button shows that entry as its own help too).
    const std::string extended = help + "<br /><br />" + entry("F_ActivePresets");
    const size_t activePresets = text.find(extended);
    const size_t editMode = text.find(">Edit mode</h");
    const size_t editModeEntry = text.find(entry("F_EditMode"));
    const size_t selector = text.find(">Preset management window</h");
    const size_t settings = text.find(">Plugin settings window</h");
    ASSERT_NE(activePresets, std::string::npos) << text;
    ASSERT_NE(editMode, std::string::npos) << text;
    ASSERT_NE(editModeEntry, std::string::npos) << text;
    ASSERT_NE(selector, std::string::npos) << text;
    ASSERT_NE(settings, std::string::npos) << text;
    EXPECT_LT(activePresets, editMode);
    EXPECT_LT(editMode, editModeEntry);
    EXPECT_LT(editModeEntry, selector);
    EXPECT_LT(selector, settings);
    // Each once: the editor's walk in edit mode starts none of the steps again.
    EXPECT_EQ(text.find(extended, activePresets + 1), std::string::npos);
    EXPECT_EQ(text.find(">Edit mode</h", editMode + 1), std::string::npos);
    EXPECT_EQ(text.find(entry("F_EditMode"), editModeEntry + 1), std::string::npos);
    EXPECT_EQ(text.find(">Preset management window</h", selector + 1), std::string::npos);
    EXPECT_EQ(text.find(">Plugin settings window</h", settings + 1), std::string::npos);

    EXPECT_EQ(ToUTF8(root.GetHelp()), help);
    EXPECT_TRUE(plugin.GetActivePresets().editMode);
    EXPECT_EQ(plugin.GetActivePresets().appliedEditMode, 1);
    // A later run extends the help anew.
    gui.windows.SetDocumentationMode(true);
    root.ResetState();
    gui.windows.SetDocumentationMode(false);
    EXPECT_EQ(ToUTF8(root.GetHelp()), help + "<p><p>" + entry("F_ActivePresets"));
    EXPECT_FALSE(plugin.GetActivePresets().editMode);
    session.Close();
}

}  // namespace

namespace {

size_t PluginDocumentationCount(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Three modulators and three multiparameters: the documentation of the
// modulation panel describes the first button of each kind, and its
// companions, once.
TEST(PluginDocumentation, EachKindOfModulationButtonIsDocumentedOnce)
{
    gui_test::TestWindows gui;
    testrune::Configuration configuration;
    configuration.multiParameters = 3;
    configuration.modulators = 3;
    configuration.arpeggiator = true;
    testrune::TestruneSetUp setUp(configuration);
    testrune::EditorSession session;
    const char* const keys[] = {"F_MultiParameterButton", "F_MultiParameterSmartLearn", "F_ModulatorButton",
                                "F_ModulatorSmartLearn", "F_ArpButton"};
    const auto entry = [](const char* key) { return std::string("Entry on ") + key + "."; };
    ASSERT_TRUE(session.Open(configuration, [&](MVantrelAudioEffectPlugin&) {
        const std::filesystem::path folder = ToUTF8(MModule::GetDocumentationFolder(MGetModule()));
        std::filesystem::create_directories(folder);
        for (const char* key : keys)
            std::ofstream(folder / (std::string(key) + ".txt")) << entry(key);
    }));
    ASSERT_NE(session.window->GetMainEditor()->GetModulationPanels(), nullptr);
    MControl* panel = session.window->GetMainEditor()->GetModulationPanels()->GetContainer();
    ASSERT_NE(panel, nullptr);

    MMemoryStream output;
    MDocumentationContext context(&output);
    context.imagesFolder = FromUTF8((gui.home.GetRoot() / "home").string());
    gui.windows.SetDocumentationMode(true);
    panel->WriteDocumentation(&context);
    gui.windows.SetDocumentationMode(false);
    const std::string text = Contents(output);
    for (const char* key : keys)
        EXPECT_EQ(PluginDocumentationCount(text, entry(key)), 1u) << key << "\n" << text;
    session.Close();
}

}  // namespace
