// The easy mode's controls as the editor builds them from the bridge's plan:
// the "No editor available" text, group panels with their spacer, rows,
// buttons and knobs of both sizes, and the actions they pass on.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MUserControls.h"
#include "io/MXMLItem.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MStatic.h"
#include "tests/editor/EditorModulationFakes.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/plugin/TestEffect.h"
#include "values/MStorable.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Every face starts at 0.25, which knobs show as "25 %", with a default of 0.5 and the help text
// "Help of " followed by the name.
MMultiParameterFace UserControlsFace(const char* name, const char* group, int32_t mode, bool big, bool sameRow)
{
    MMultiParameterFace face;
    face.name = name;
    face.group = group;
    face.help = MString("Help of ") + name;
    face.mode = mode;
    face.bigControl = big;
    face.sameRow = sameRow;
    face.value = 0.25;
    face.defaultValue = 0.5;
    return face;
}

class UserControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake objects are made current before the plug-in is created from the fake
        // description.
        EditorFakeObjects::Current() = &objects;
        plugin = CreatePluginInstance(&TestEffectInterface, &EditorFakeDescription());
        window = std::make_unique<MWindow>(nullptr, "editor", "", 1);
        easy = new MContainer(window.get(), "Easy");
        full = new MContainer(window.get(), "Full");
        // The built controls go into "Editors" inside the easy panel, and the mode switch toggles
        // easy against full.
        container = new MContainer(easy, "Editors");
        controls = std::make_unique<MUserControls>(*plugin, easy, full, container);
    }
    // The controls are destroyed before the window that owns the containers they point into, and
    // the plug-in last, before the fake objects are cleared.
    void TearDown() override
    {
        controls.reset();
        window.reset();
        plugin.reset();
        EditorFakeObjects::Current() = nullptr;
    }

    // Declared first, so the test window system is built before, and destroyed after, every other
    // member.
    gui_test::TestWindows gui;
    EditorFakeObjects objects;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    std::unique_ptr<MWindow> window;
    MContainer* easy = nullptr;
    MContainer* full = nullptr;
    MContainer* container = nullptr;
    std::unique_ptr<MUserControls> controls;
};

TEST_F(UserControls, AnEmptyPlanShowsTheNoEditorText)
{
    controls->BuildUserControls(MUserControlPlan());
    ASSERT_EQ(container->GetChildCount(), 1);
    MControl* text = container->GetChild(0);
    EXPECT_EQ(ToUTF8(text->GetId()), "NoEditor");
    // The no-editor text is a single child with a minimal width of 150 and marked-up content.
    EXPECT_EQ(text->GetMinimalClientSize().x, 150);
    MSTML* markup = GetContentSTML(static_cast<MStatic*>(text)->GetContent());
    ASSERT_NE(markup, nullptr);
}

TEST_F(UserControls, GroupsBecomeCaptionedPanelsWithRowsOfKnobsAndButtons)
{
    // "Tone" and "tone" end up in one panel captioned "Tone", so groups are matched regardless of
    // case and the caption comes from the first face. Body and Mute set sameRow, so each joins the
    // row of the face before it.
    const std::vector<MMultiParameterFace> faces{
        UserControlsFace("Air", "Tone", MMultiParameterFace::kNormal, true, false),
        UserControlsFace("Body", "tone", MMultiParameterFace::kBanks, false, true),
        UserControlsFace("Kick", "Trig", MMultiParameterFace::kTrigger, true, false),
        UserControlsFace("Mute", "Trig", MMultiParameterFace::kSwitch, false, true),
    };
    controls->BuildUserControls(MPlanUserControls(faces));
    // Panel "Tone", spacer, panel "Trig".
    ASSERT_EQ(container->GetChildCount(), 3);
    EXPECT_EQ(ToUTF8(container->GetChild(0)->GetCaption()), "Tone");
    EXPECT_EQ(ToUTF8(container->GetChild(1)->GetId()), "spacer");
    // The spacer between two group panels is 8 by 8.
    EXPECT_EQ(container->GetChild(1)->GetMinimalClientSize(), (MVector2DT<int>{8, 8}));
    EXPECT_EQ(ToUTF8(container->GetChild(2)->GetCaption()), "Trig");
    // Each panel holds one row of two holders named after the multiparameters.
    for (int32_t panel : {0, 2}) {
        MControl* group = container->GetChild(panel);
        ASSERT_EQ(group->GetChildCount(), 1) << panel;
        EXPECT_EQ(group->GetChild(0)->GetChildCount(), 2) << panel;
    }
    EXPECT_EQ(ToUTF8(container->GetChild(0)->GetChild(0)->GetChild(1)->GetId()), "Body");

    struct Expected {
        int32_t multiParameter;
        bool knob;
        bool rotator;
        MVector2DT<int> buttonSize;
    };
    // A big normal face becomes a rotator and a small banks face a plain knob. A big trigger
    // becomes a 120 by 80 button and a small switch an 80 by 40 one.
    const Expected expected[] = {
        {0, true, true, {0, 0}}, {1, true, false, {0, 0}}, {2, false, false, {120, 80}}, {3, false, false, {80, 40}}};
    for (const Expected& e : expected) {
        MKnob* knob = controls->GetKnob(e.multiParameter);
        MButton* button = controls->GetButton(e.multiParameter);
        EXPECT_EQ(knob != nullptr, e.knob) << e.multiParameter;
        EXPECT_EQ(button != nullptr, !e.knob) << e.multiParameter;
        if (knob) {
            EXPECT_EQ(dynamic_cast<MRotator*>(knob) != nullptr, e.rotator) << e.multiParameter;
            EXPECT_EQ(ToUTF8(knob->GetValue()->GetDisplayText()), "25 %") << e.multiParameter;
        } else if (button) {
            EXPECT_EQ(button->GetMinimalClientSize(), e.buttonSize) << e.multiParameter;
        }
    }
    // Only the switch face's button is switchable; the trigger's is not.
    EXPECT_TRUE(controls->GetButton(3)->GetMode() & MButton::kSwitchable);
    EXPECT_FALSE(controls->GetButton(2)->GetMode() & MButton::kSwitchable);
}

TEST_F(UserControls, KnobsSetTheValueAndButtonsPressTheirMultiParameter)
{
    const std::vector<MMultiParameterFace> faces{
        UserControlsFace("Air", "", MMultiParameterFace::kNormal, false, false),
        UserControlsFace("Kick", "", MMultiParameterFace::kTrigger, true, true),
    };
    controls->BuildUserControls(MPlanUserControls(faces));
    ASSERT_NE(controls->GetKnob(0), nullptr);
    // The knob is set to 0.75, and the button is clicked at 1, 1.
    controls->GetKnob(0)->SetNormalizedValue(false, 0.75);
    controls->GetButton(1)->Click(1, 1);
    // The global events are processed before the checks, so anything the knob or the click queued
    // is delivered.
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_EQ(objects.values.size(), 1u);
    EXPECT_EQ(objects.values[0].first, 0);
    EXPECT_DOUBLE_EQ(objects.values[0].second, 0.75);
    // The fake records one value pair for multiparameter 0 at 0.75, and one press for
    // multiparameter 1.
    EXPECT_EQ(objects.presses, std::vector<int32_t>{1});
}

TEST_F(UserControls, TheModeSwitchesPanelsAndARebuildForgetsTheOldControls)
{
    controls->ShowEditMode(true);
    EXPECT_TRUE(full->IsVisible());
    EXPECT_FALSE(easy->IsVisible());
    controls->ShowEditMode(false);
    EXPECT_FALSE(full->IsVisible());
    EXPECT_TRUE(easy->IsVisible());

    controls->BuildUserControls(
        MPlanUserControls({UserControlsFace("Air", "", MMultiParameterFace::kNormal, true, false)}));
    ASSERT_NE(controls->GetKnob(0), nullptr);
    // Clearing forgets the knob pointers. A rebuild from an empty plan leaves only the no-editor
    // text, so the old panels are removed too.
    controls->ClearMultiParameterControls();
    EXPECT_EQ(controls->GetKnob(0), nullptr);
    controls->BuildUserControls(MUserControlPlan());
    EXPECT_EQ(container->GetChildCount(), 1);
    EXPECT_EQ(controls->GetKnob(0), nullptr);
}

// The main editor of a plug-in with active presets and of one without.
class UserControlsInEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        EditorFakeObjects::Current() = &objects;
        // Both faces are big; Mute's sameRow places it in Air's row.
        objects.faces = {UserControlsFace("Air", "", MMultiParameterFace::kNormal, true, false),
                         UserControlsFace("Mute", "", MMultiParameterFace::kSwitch, true, true)};
    }
    void TearDown() override
    {
        if (plugin)
            plugin->DestroyEditor();
        plugin.reset();
        EditorFakeObjects::Current() = nullptr;
    }
    // Writes a one-preset file named "Testrunepresets.active" into the machine folder. It must
    // exist before the plug-in is created, which is what turns its easy mode on.
    void WriteActivePresets()
    {
        MXMLItem root;
        root.name = "ActivePresets";
        MXMLItem* preset = root.AddSubItem("preset");
        preset->SetAttribute("Name", "Only");
        preset->text = "<settings/>";
        root.SaveToFile(FromUTF8((gui.home.GetRoot() / "machine" / "Testrunepresets.active").string()), false,
                        "utf-8");
    }
    // Null when the plug-in has no editor or its editor is not an MEditorWindow.
    MControl* ClientOfEditor()
    {
        auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        return window ? window->GetRoot().GetClientControl() : nullptr;
    }

    gui_test::TestWindows gui;
    EditorFakeObjects objects;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
};

TEST_F(UserControlsInEditor, WithActivePresetsTheEditorOpensInTheEasyModeAndSwitchesToTheFullEditor)
{
    WriteActivePresets();
    plugin = CreatePluginInstance(&TestEffectInterface, &EditorFakeDescription());
    ASSERT_TRUE(plugin->GetActivePresets().easyMode);
    ASSERT_TRUE(plugin->CreateEditor());
    MControl* modes = ClientOfEditor();
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(ToUTF8(modes->GetId()), "EditorModes");
    ASSERT_EQ(modes->GetChildCount(), 2);
    // The editor modes container holds the full editor first and the easy controls second.
    MControl* full = modes->GetChild(0);
    MControl* easy = modes->GetChild(1);
    EXPECT_FALSE(full->IsVisible());
    EXPECT_TRUE(easy->IsVisible());
    // The references keep the user controls as an untyped pointer, hence the static_cast.
    auto* controls = static_cast<MUserControls*>(plugin->GetEditorReferences().userControls);
    ASSERT_NE(controls, nullptr);
    EXPECT_NE(controls->GetKnob(0), nullptr);
    EXPECT_NE(controls->GetButton(1), nullptr);

    plugin->SetEditMode(true);
    EXPECT_TRUE(full->IsVisible());
    EXPECT_FALSE(easy->IsVisible());
    plugin->DestroyEditor();
    // Destroying the editor also clears the user controls reference.
    EXPECT_EQ(plugin->GetEditorReferences().userControls, nullptr);
}

TEST_F(UserControlsInEditor, WithoutActivePresetsTheEditorIsTheFullEditor)
{
    struct Case {
        const char* what;
        MPluginInterfaceFunction interface;
        const MProductDescription* description;
    };
    const Case cases[] = {
        {"Kestrune", &KestruneAudioEffectPluginInterface, &kKestruneDescription},
        {"multiparameters without the file", &TestEffectInterface, &EditorFakeDescription()},
    };
    // The editor is destroyed and the plug-in reset in each pass, since the fixture's one plug-in
    // pointer is reused for every case.
    for (const Case& c : cases) {
        plugin = CreatePluginInstance(c.interface, c.description);
        EXPECT_FALSE(plugin->GetActivePresets().easyMode) << c.what;
        ASSERT_TRUE(plugin->CreateEditor()) << c.what;
        MControl* client = ClientOfEditor();
        ASSERT_NE(client, nullptr) << c.what;
        EXPECT_EQ(ToUTF8(client->GetId()), "MainPluginParameters") << c.what;
        EXPECT_EQ(plugin->GetEditorReferences().userControls, nullptr) << c.what;
        plugin->DestroyEditor();
        plugin.reset();
    }
}

}  // namespace
