// A documentation run over the product's editor: the parameter panel's
// callback writes the plug-in settings window and the preset selector, which
// no control shows, as sub-windows.
#include <gtest/gtest.h>

#include <string>

#include "editor/MEditorWindow.h"
#include "gui/MDocumentation.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

TEST(PluginDocumentation, TheSettingsWindowAndThePresetSelectorAreWrittenAsSubWindows)
{
    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin = editor_test::MakePreparedKestrune();
    ASSERT_TRUE(plugin->CreateEditor());
    auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    MControl* panel = testrune::FindControl(window->GetRoot(), "MainPluginParameters");
    ASSERT_NE(panel, nullptr);

    MMemoryStream output;
    MDocumentationContext context(&output);
    context.imagesFolder = FromUTF8((gui.home.GetRoot() / "home").string());
    gui.windows.SetDocumentationMode(true);
    panel->GenerateDocCallback(&context);
    gui.windows.SetDocumentationMode(false);

    const std::string text = Contents(output);
    const size_t window_at = text.find("<div class=\"subwindow\">");
    ASSERT_NE(window_at, std::string::npos) << text;
    // The window's own help and one of its boxes are in it.
    EXPECT_NE(text.find("Plugin settings window", window_at > 200 ? window_at - 200 : 0), std::string::npos)
        << text;
    // Then the preset selector, and nothing more: Kestrune has no sub-editors.
    const size_t selector_at = text.find("<div class=\"subwindow\">", window_at + 1);
    ASSERT_NE(selector_at, std::string::npos) << text;
    EXPECT_NE(text.find("<h1>Preset management window</h1>", selector_at), std::string::npos) << text;
    EXPECT_NE(text.find("images/Presets_Kestrune.png", selector_at), std::string::npos) << text;
    EXPECT_EQ(text.find("<div class=\"subwindow\">", selector_at + 1), std::string::npos) << text;
    plugin->DestroyEditor();
}

}  // namespace
