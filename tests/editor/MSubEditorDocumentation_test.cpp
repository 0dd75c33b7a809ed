// The sub-editors in a documentation run: each kind is written once as a
// sub-window under its title while the window manager's documentation switch
// is on, and nothing is written while it is off.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/MSubEditorDocumentation.h"
#include "gui/MDocumentation.h"
#include "gui/MLayouts.h"
#include "gui/MWindow.h"
#include "gui/controls/MStatic.h"
#include "values/MContent.h"
#include "io/MMemoryStream.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/editor/EditorModulationFakes.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/Utf8Text.h"
#include "core/MException.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Gives the documentation writer a real window with content behind the sub-editor interface. Show
// and Hide forward to the window, and the owner is ignored.
class SubEditorDocumentationWindow final : public MWindow, public MSubEditorWindow {
public:
    SubEditorDocumentationWindow() : MWindow(nullptr, "SubEditor", "", 1)
    {
        // Some content, as every real editor has, gives the window its size.
        auto* text = new MStatic(this, "Text", MContent::FromText("Sub-editor"));
        (new MLayoutVertical(this))->AddControl(text);
    }
    void SetOwnerWindow(MAudioPluginEditor*) override {}
    void Show() override { MWindow::Show(); }
    void Hide() override { MWindow::HideWindow(); }
};

struct SubEditorDocumentationFactory : MSubEditorFactory {
    std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind, MAudioEffectPluginToAudioPluginAdapter&, int32_t,
                                                      int32_t, int32_t) override
    {
        ++made;
        return std::make_unique<SubEditorDocumentationWindow>();
    }
    int made = 0;
};


TEST(SubEditorDocumentation, EachKindIsWrittenOnceUnderItsTitleWhileTheSwitchIsOn)
{
    gui_test::TestWindows gui;
    SubEditorDocumentationFactory factory;
    MSetSubEditorFactory(&factory);
    // One modulator and a controller slot: each window costs the
    // generator's wait of 2.5 s.
    EditorFakeObjects objects;
    objects.modulators = 1;
    objects.controllerSlots = 1;
    // The fake objects are made current before the plug-in is created, and cleared only after it
    // is destroyed.
    EditorFakeObjects::Current() = &objects;
    auto plugin = CreatePluginInstance(&TestEffectInterface, &EditorFakeDescription());

    MMemoryStream off;
    MDocumentationContext offContext(&off);
    offContext.imagesFolder = FromUTF8((gui.home.GetRoot() / "home").string());
    MSubEditorDocumentationWriter offWriter(offContext);
    // With the switch off, nothing may be written and no sub-editor may be requested.
    gui.windows.SetDocumentationMode(false);
    plugin->GenerateEditorsDocumentation(offWriter);
    EXPECT_EQ(off.GetSize(), 0);
    EXPECT_EQ(factory.made, 0);

    MMemoryStream on;
    MDocumentationContext onContext(&on);
    onContext.imagesFolder = FromUTF8((gui.home.GetRoot() / "home").string());
    MSubEditorDocumentationWriter onWriter(onContext);
    gui.windows.SetDocumentationMode(true);
    // An MException is turned into a test failure carrying its message, so the switch is still
    // reset and the checks below still run.
    try {
        plugin->GenerateEditorsDocumentation(onWriter);
    } catch (const MException& exception) {
        ADD_FAILURE() << ToUTF8(exception.GetMessage());
    }
    gui.windows.SetDocumentationMode(false);
    const std::string text = Contents(on);
    // Each title is searched from the previous match, so the LFO editor's section must come before
    // the MIDI editor's.
    size_t at = 0;
    for (const char* title : {"<h2>Plugin LFO editor</h2>\n<div class=\"subwindow\">",
                              "<h2>Plugin MIDI editor</h2>\n<div class=\"subwindow\">"}) {
        const size_t found = text.find(title, at);
        EXPECT_NE(found, std::string::npos) << title << text;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(factory.made, 2);
    // No window is left behind.
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kModulator, 0)->kept, nullptr);
    EXPECT_EQ(plugin->GetSubEditors().Find(MSubEditorKind::kControllers, 0)->kept, nullptr);
    plugin.reset();
    // The factory is a local object, so it is unregistered before it goes out of scope.
    MSetSubEditorFactory(nullptr);
    EditorFakeObjects::Current() = nullptr;
}

}  // namespace
