// The multiparameter editor as it looks in the three editor modes (sliders,
// knobs, value buttons) and on its Bank page, against golden pictures.
// KESTRUNE_UPDATE_GOLDEN=1 writes the pictures anew.

#include <gtest/gtest.h>

#include <memory>

#include "gui/MWindows.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "tests/modulation/editors/MultiParameterEditorTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/TestWindows.h"

namespace {

class MultiParameterEditorGolden : public multiparameter_test::MultiParameterWindowTest {
protected:
    // Two targets, the second selected in the range mode "Interval".
    void ExpectGolden(int32_t editorMode, uint32_t mode, const char* name)
    {
        MWindows::SetEditorMode(editorMode);
        MMultiParameter& multi =
            MakeBanks(4, {"Drive", "Mix"}, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.8f, 0.6f, 0.4f, 0.2f}});
        multi.mode = mode;
        multi.name = "Width";
        multi.valueRecord.StoreValue(0.5);
        multi.targets[1].rangeMode = RangeInterval;
        MMultiParameterEditor window(0, multi, *plugin);
        window.GetTargets().SetSelectedTarget(1);
        window.RefreshParameters();
        window.PrepareWindowForDisplay();
        gui->system.Show(&window);
        MGetGlobalEventProcessor()->ProcessEvents();
        gui->windows.OnTimer();
        MBitmap shot;
        ASSERT_TRUE(gui->system.GetScreenShot(&window, shot)) << name;
        ASSERT_GT(shot.GetWidth(), 300) << name;
        gui_test::ExpectMatchesGolden(shot, name);
    }

};

TEST_F(MultiParameterEditorGolden, SlidersMode)
{
    ExpectGolden(0, MultiParameterNormal, "multiparameter_editor_sliders");
}

TEST_F(MultiParameterEditorGolden, KnobsMode)
{
    ExpectGolden(1, MultiParameterNormal, "multiparameter_editor_knobs");
}

TEST_F(MultiParameterEditorGolden, ButtonsMode)
{
    ExpectGolden(2, MultiParameterNormal, "multiparameter_editor_buttons");
}

TEST_F(MultiParameterEditorGolden, BankPage)
{
    ExpectGolden(2, MultiParameterBanks, "multiparameter_editor_banks");
}

}  // namespace
