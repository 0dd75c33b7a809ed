// The signal generator editor: the mode buttons and panels, the convert
// button only in the normal mode, the grid's columns by editor mode, the
// harmonics axis following the count, the reset values, the "value" state
// and the element's "type".

#include <gtest/gtest.h>

#include "dsp/MSignalGenerator.h"
#include "gui/controls/MAxisRenderer.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "io/MXMLItem.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

struct GeneratorWindow : panes_test::ScriptedWindow {
    MSignalGenerator generator;
    MSignalGeneratorEditor* editor;
    explicit GeneratorWindow(int32_t editorMode = 0, int32_t layoutArgument = -1)
        : panes_test::ScriptedWindow({600, 400})
    {
        editor = new MSignalGeneratorEditor(&window, "Generator", &generator, false, editorMode, layoutArgument);
        panes_test::PlaceAt(editor, {0, 0}, {580, 380});
        Show();
    }
};

TEST(SignalGeneratorEditor, ModeButtonsSwitchPanelsAndTheConvertButton)
{
    GeneratorWindow w;
    for (int32_t mode : {0, 1, 0}) {
        w.editor->SetMode(mode);
        EXPECT_EQ(w.generator.mode, mode);
        EXPECT_EQ(w.editor->GetModeButton(0)->IsSwitched(), mode == 0);
        EXPECT_EQ(w.editor->GetModeButton(1)->IsSwitched(), mode == 1);
        EXPECT_EQ(w.editor->GetModePanel(0)->IsVisible(), mode == 0);
        EXPECT_EQ(w.editor->GetModePanel(1)->IsVisible(), mode == 1);
        EXPECT_EQ(w.editor->GetConvertButton()->IsEnabled(), mode == 0) << "convert only in the normal mode";
    }
    w.editor->ConvertToHarmonics();
    EXPECT_EQ(w.generator.mode, 1);
    EXPECT_FALSE(w.editor->GetConvertButton()->IsEnabled());
}

TEST(SignalGeneratorEditor, TheGridHasFiveColumnsInTheCompactArrangement)
{
    struct Case {
        int32_t editorMode, layoutArgument, columns;
    };
    const Case cases[] = {{2, -1, 3}, {2, 0, 5}, {0, 1, 5}, {1, -1, 3}, {0, 0, 3}};
    for (const Case& c : cases) {
        GeneratorWindow w(c.editorMode, c.layoutArgument);
        EXPECT_EQ(w.editor->GetGridColumns(), c.columns) << c.editorMode << " " << c.layoutArgument;
    }
}

TEST(SignalGeneratorEditor, TheHarmonicsAxisFollowsTheCount)
{
    GeneratorWindow w;
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), w.generator.harmonicCount + 1);
    EXPECT_EQ(w.editor->GetHarmonicsEditor(0)->GetXAxisRenderer(), &w.editor->GetHarmonicsAxis());
    EXPECT_EQ(w.editor->GetHarmonicsEditor(1)->GetXAxisRenderer(), &w.editor->GetHarmonicsAxis());
    w.generator.harmonicCount = 8;
    w.editor->OnHarmonicsCountChanged();
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), 9);
    w.generator.harmonicCount = 0;
    w.editor->OnHarmonicsCountChanged();
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), 1);
}

TEST(SignalGeneratorEditor, ResetStateAndTheValueState)
{
    GeneratorWindow w;
    w.generator.smoothness = 0.9;
    w.generator.envelopeDepth = 0.7;
    w.editor->ResetState();
    EXPECT_DOUBLE_EQ(w.generator.envelopeDepth, 0.25);
    EXPECT_DOUBLE_EQ(w.generator.stepDepth, 0.25);
    EXPECT_DOUBLE_EQ(w.generator.smoothness, 0.5);
    w.generator.shapePosition = 7.5;
    w.generator.harmonicCount = 12;
    MXMLItem state;
    EXPECT_TRUE(w.editor->SaveState(state));
    ASSERT_NE(state.FindFirstSubItem("value"), nullptr);
    w.generator.shapePosition = 1;
    w.generator.harmonicCount = 3;
    w.editor->LoadState(state);
    EXPECT_DOUBLE_EQ(w.generator.shapePosition, 7.5);
    EXPECT_EQ(w.generator.harmonicCount, 12);
    EXPECT_EQ(w.editor->GetHarmonicsAxis().GetItemCount(), 13);
}

TEST(SignalGeneratorEditor, TheElementsTypeSetsTheShape)
{
    gui_test::TestWindows test;
    MControl root(nullptr, "root");
    auto* editor = dynamic_cast<MSignalGeneratorEditor*>(
        graphs_test::LoadFirstControl(root, "<window><signalgeneratoreditor id=\"Gen\" type=\"3.5\"/></window>"));
    ASSERT_NE(editor, nullptr);
    EXPECT_DOUBLE_EQ(editor->GetGenerator().shapePosition, 3.5);
}

} // namespace
