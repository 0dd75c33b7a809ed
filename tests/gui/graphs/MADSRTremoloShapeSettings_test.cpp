// The ADSR's tremolo window: what it edits (the rate's range and default, the
// switches, the shape of the ADSR's own generator), how its changes are
// reported, and the ADSR editor keeping one window at a time.

#include <cmath>

#include <gtest/gtest.h>

#include "dsp/MADSR.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MADSRTremoloShapeSettings.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "tests/gui/graphs/GraphTestSupport.h"

namespace {

// The editor is built in mode 0 over an ADSR with default settings, and the window is shown.
struct TremoloWindowFixture : panes_test::ScriptedWindow {
    MADSR adsr;
    MADSREditor* editor;
    TremoloWindowFixture() : panes_test::ScriptedWindow({700, 500})
    {
        editor = new MADSREditor(&window, "ADSR", &adsr, false, 0, nullptr);
        panes_test::PlaceAt(editor, {0, 0}, {680, 480});
        Show();
    }
};

// Counts the editor's OnChange notifications.
struct TremoloChanges : MEventTarget {
    int32_t count = 0;
    void Changed(MOnNotifyParams*) { ++count; }
};

// The rate is stored as log10 of hertz, from -2 to 2, which is 0.01 to 100 Hz. Its default is
// log10(6).
TEST(ADSRTremoloWindow, TheRateRunsFromAHundredthToAHundredHertzAndResetsToSix)
{
    TremoloWindowFixture f;
    MADSRTremoloShapeSettings window(f.editor, &f.adsr, 0);
    EXPECT_EQ(window.GetId(), MString("TremoloSettings"));
    MValueFrequencyLog& rate = window.GetRate();
    EXPECT_EQ(rate.GetMinimum(), -2);
    EXPECT_EQ(rate.GetMaximum(), 2);
    EXPECT_DOUBLE_EQ(rate.GetDefault(), std::log10(6.0));
    // The rate starts at 1.5, so that writing the default through the value shows up in the ADSR's
    // field.
    f.adsr.tremoloRate = 1.5;
    rate.SetValue(rate.GetDefault());
    EXPECT_DOUBLE_EQ(f.adsr.tremoloRate, std::log10(6.0)) << "bound to the ADSR's rate";
    EXPECT_EQ(window.GetFadeIn().GetMaximum(), 10);
    EXPECT_EQ(window.GetDepth().GetMaximum(), 1);
    // The shape edits the ADSR's own tremolo generator.
    ASSERT_NE(window.GetShapeEditor(), nullptr);
    // The shape editor works on the ADSR's own tremolo generator, at the same address, not on a
    // copy.
    EXPECT_EQ(&window.GetShapeEditor()->GetGenerator(), &f.adsr.GetTremoloShape());
    for (const char* id : {"Depth", "TremoloRate", "TremoloFadeIn", "TempoSync"})
        EXPECT_NE(panes_test::FindById(&window, id), nullptr) << id;
}

TEST(ADSRTremoloWindow, SwitchesWriteTheADSRAndOnlyValuesReachTheEditor)
{
    TremoloWindowFixture f;
    MADSRTremoloShapeSettings window(f.editor, &f.adsr, 2);
    TremoloChanges changes;
    f.editor->OnChange.AddHandler(&changes, &TremoloChanges::Changed);
    struct Case {
        const char* id;
        // A member pointer lets one loop check each of the three switches against its ADSR field.
        bool MADSR::*state;
    };
    const Case cases[] = {{"TremoloInDecayStage", &MADSR::tremoloInDecayStage},
                          {"TremoloInReleaseStage", &MADSR::tremoloInReleaseStage},
                          {"TremoloRandomPhase", &MADSR::tremoloRandomPhase}};
    for (const Case& c : cases) {
        auto* box = dynamic_cast<MCheckBox*>(panes_test::FindById(&window, c.id));
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_FALSE(f.adsr.*c.state);
        // Toggling changes the field from false to true once the queued events have been
        // processed.
        box->Toggle();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_TRUE(f.adsr.*c.state) << c.id;
    }
    // The switches raise no OnChange on the editor, while a change to Depth raises exactly one.
    EXPECT_EQ(changes.count, 0) << "the behaviour switches only rebuild the envelope";
    panes_test::FindById(&window, "Depth")->ExecuteOnChange();
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(changes.count, 1);
}

// At first the editor has no tremolo window. Clicking Settings opens one, and a second
// OpenTremoloWindow call still leaves a tremolo settings window in place.
TEST(ADSRTremoloWindow, TheEditorKeepsOneWindowAtATime)
{
    TremoloWindowFixture f;
    EXPECT_EQ(f.editor->GetTremoloWindow(), nullptr);
    auto* button = dynamic_cast<MButton*>(panes_test::FindById(f.editor, "Settings"));
    ASSERT_NE(button, nullptr);
    button->OnButtonClick.Fire(MOnClickParams(nullptr, button, {}));
    MControl* first = f.editor->GetTremoloWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<MADSRTremoloShapeSettings*>(first), nullptr);
    f.editor->OpenTremoloWindow();
    EXPECT_NE(f.editor->GetTremoloWindow(), nullptr);
    EXPECT_NE(dynamic_cast<MADSRTremoloShapeSettings*>(f.editor->GetTremoloWindow()), nullptr);
}

} // namespace
