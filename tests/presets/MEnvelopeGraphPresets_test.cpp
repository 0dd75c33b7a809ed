/*
 * Tests that envelope editors get a preset manager only after InstallEnvelopeGraphPresets. That
 * manager is owned by the control's graph, saves to a well-formed presets file and restores the
 * points when a preset is applied. Each test starts from a two-point envelope in a shown window,
 * with the user's data folder in a temporary home, and TearDown clears the maker so the next test
 * starts without presets. The custom-shape editor keeps its presets under its own name and file.
 * The preset window draws each preset's curve as a 48 by 48 bitmap, which is compared with stored
 * golden images.
 */
#include "presets/MEnvelopeGraphPresets.h"

#include "core/MBuffer.h"
#include "dsp/MEnvelope.h"
#include "graphics/MBitmap.h"
#include "io/MXMLItem.h"
#include "tests/io/ModuleTestSupport.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// An envelope editor control in a shown window, with the user's data folder
// in a temporary home (outside the anonymous namespace: the tests derive
// from it).
class EnvelopeGraphPresetsTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        window->InitAsWindow(nullptr, "", 0, {10, 10}, {400, 400}, false);
        window->Show();
        // Two points, at y 0.25 and 0.75; the round-trip test saves them and checks that y 0.25
        // comes back after the envelope was changed.
        envelope.AddPoint(MEnvelopePoint(0, 0.25, 12));
        envelope.AddPoint(MEnvelopePoint(1, 0.75, 12));
    }
    void TearDown() override
    {
        window.reset();
        // Cleared after the window goes so that WithoutTheMakerTheControlHasNoPresets, which does
        // not clear it itself, finds no maker whichever test ran before it.
        MEnvelopeEditorControl::SetPresetsMaker(nullptr);
        DataFoldersTest::TearDown();
    }

    gui_test::TestWindows windows;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, "owner");
    MEnvelope envelope{0, 1, 0, 1};
};

TEST_F(EnvelopeGraphPresetsTest, WithoutTheMakerTheControlHasNoPresets)
{
    // No Install call here, so the control is built while no presets maker is set.
    auto* control = new MEnvelopeEditorControl(window.get(), "envelope", &envelope, 0);
    EXPECT_EQ(control->GetPresets(), nullptr);
}

TEST_F(EnvelopeGraphPresetsTest, APresetsFileRoundTripIsWellFormedAndGivesThePointsBack)
{
    InstallEnvelopeGraphPresets();
    auto* control = new MEnvelopeEditorControl(window.get(), "envelope", &envelope, 0);
    auto* presets = dynamic_cast<MEnvelopeGraphPresetManager*>(control->GetPresets());
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MEnvelopeGraph>& manager = presets->GetManager();
    EXPECT_EQ(manager.GetName(), MString("menvelope"));
    EXPECT_EQ(manager.GetOwner(), &control->GetGraph());
    EXPECT_NE(manager.GetPresetsButton(), nullptr);

    // The second point's type is changed before saving, so the apply below can be told apart from
    // the state it replaces.
    envelope[1].type = PointTypeSines;
    ASSERT_TRUE(manager.AddPreset("Rising"));
    const MCHARBuffer path = manager.GetPresetsFilePath().ToUTF8(false);
    const std::string file(path.GetPointer(), size_t(path.GetCount()));
    EXPECT_NE(file.find("menvelopepresets.xml"), std::string::npos) << file;
    // xmllint exits with 0 only for a well-formed file; its messages are dropped.
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()), 0) << file;

    // Three changes after saving: a new y, a new type and a third point. The apply must undo all
    // three, so the count falls back to 2.
    envelope[0].y = 0.9;
    envelope[1].type = PointTypeMode1;
    envelope.AddPoint(MEnvelopePoint(0.5, 0.5, 12));
    MXMLItem* preset = manager.GetPresets().FindFirstSubItem("preset");
    ASSERT_NE(preset, nullptr);
    ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
    ASSERT_EQ(envelope.GetCount(), 2);
    EXPECT_EQ(envelope[0].y, 0.25);
    EXPECT_EQ(envelope[1].type, static_cast<uint32_t>(PointTypeSines));
}

TEST_F(EnvelopeGraphPresetsTest, TheCustomShapeWindowKeepsItsPresetsApart)
{
    InstallEnvelopeGraphPresets();
    struct Case {
        bool customShape;
        const char* name;
    };
    // The plain editor and the custom-shape editor share one envelope, yet each must name its
    // manager and its presets file differently. In both cases the manager's owner is that editor's
    // graph.
    for (const Case& c : {Case{false, "menvelope"}, Case{true, "MSignalGeneratorCustomShape"}}) {
        std::unique_ptr<MEnvelopeEditor> editor =
            c.customShape ? std::make_unique<MSignalGeneratorEnvelopeEditor>(&envelope)
                          : std::make_unique<MEnvelopeEditor>("EnvelopeEditor", "Envelope", &envelope);
        auto* presets = dynamic_cast<MEnvelopeGraphPresetManager*>(editor->GetPresets());
        ASSERT_NE(presets, nullptr) << c.name;
        EXPECT_EQ(presets->GetManager().GetName(), MString(c.name));
        EXPECT_EQ(presets->GetManager().GetOwner(), &editor->GetGraph());
        EXPECT_NE(presets->GetManager().GetPresetsFilePath().Find(MString(c.name)), -1) << c.name;
    }
}

// Envelope presets have no name either: each row is the preset's curve,
// drawn from its decoded settings.
TEST_F(EnvelopeGraphPresetsTest, TheWindowsRowsAreCurvesOfTheDecodedEnvelopes)
{
    InstallEnvelopeGraphPresets();
    auto* control = new MEnvelopeEditorControl(window.get(), "envelope", &envelope, 0);
    auto* presets = dynamic_cast<MEnvelopeGraphPresetManager*>(control->GetPresets());
    ASSERT_NE(presets, nullptr);
    MPresetManagerT<MEnvelopeGraph>& manager = presets->GetManager();
    ASSERT_TRUE(manager.AddPreset("Rising"));
    // A second preset with no name attribute is saved straight from the owner after the second
    // point was lowered to y 0.1, so the two rows draw different curves.
    MXMLItem* nameless = manager.GetPresets().AddSubItem("preset");
    envelope[1].y = 0.1;
    manager.GetOwner()->SavePreset(*nameless);

    MPresetWindowView view(manager);
    MPresetWindow* presetWindow = view.CreateWindow(window.get());
    ASSERT_NE(presetWindow, nullptr);
    presetWindow->Actualise();
    ASSERT_EQ(presetWindow->GetList()->GetItemCount(), 2);
    for (int32_t row = 0; row < 2; ++row) {
        const MContentData& content = presetWindow->GetList()->GetItem(row)->content.Get();
        ASSERT_NE(content.bitmap, nullptr) << row;
        EXPECT_EQ(content.bitmap->GetWidth(), 48) << row;
        EXPECT_EQ(content.bitmap->GetHeight(), 48) << row;
        // Row 0 is the rising curve saved first, and row 1 is the lowered one.
        gui_test::ExpectMatchesGolden(*content.bitmap, row == 0 ? "envelope_preset_rising" : "envelope_preset_lower");
    }
}
