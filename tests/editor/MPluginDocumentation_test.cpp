// A documentation run over the product's editor: the parameter panel's
// callback writes the plug-in settings window, which no control shows, as a
// sub-window.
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

TEST(PluginDocumentation, TheSettingsWindowIsWrittenAsASubWindow)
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
    EXPECT_EQ(text.find("<div class=\"subwindow\">", window_at + 1), std::string::npos)
        << "Kestrune has no sub-editors: the settings window alone";
    plugin->DestroyEditor();
}

}  // namespace
