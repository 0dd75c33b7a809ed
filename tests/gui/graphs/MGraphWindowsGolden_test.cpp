// The graph windows as they look, against golden pictures: the step
// sequencer in both forms, the tremolo settings, the envelope menu and the
// signal generator's harmonics generator and advanced settings windows.
// KESTRUNE_UPDATE_GOLDEN=1 writes the pictures anew.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "dsp/MADSR.h"
#include "dsp/MEnvelope.h"
#include "dsp/MSignalGenerator.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MADSRTremoloShapeSettings.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MEnvelopeGraphMenu.h"
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/graphs/MSignalGeneratorHarmonicsWindow.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "tests/dsp/AudioFileTestSupport.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "tests/support/gui/GoldenImages.h"

namespace {

// Lays the window out at its natural size, shows it and takes its picture.
void GraphWindowExpectGolden(gui_test::TestWindows& test, MControl& window, const char* name)
{
    window.PrepareWindowForDisplay();
    test.system.Show(&window);
    // Posted events and one timer tick run before the shot, so the picture shows the window after
    // those updates.
    MGetGlobalEventProcessor()->ProcessEvents();
    test.windows.OnTimer();
    MBitmap shot;
    ASSERT_TRUE(test.system.GetScreenShot(&window, shot)) << name;
    // Requiring more than 100 pixels of width stops a window that never got laid out from being
    // compared as an almost empty picture.
    ASSERT_GT(shot.GetWidth(), 100) << name;
    gui_test::ExpectMatchesGolden(shot, name);
}

// Cycles through five levels from -1 to 1. For example, i = 0 gives (0 - 2) / 2 = -1, i = 4 gives
// 1, and i = 5 starts again at -1.
void GraphWindowSteps(float* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        values[i] = static_cast<float>((i % 5) - 2) / 2.0f;
}

// The plain editor gets eight steps in a 32-slot array, and the count goes in by pointer. With
// GraphWindowSteps the steps read -1, -0.5, 0, 0.5, 1, -1, -0.5, 0.
TEST(GraphWindowsGolden, StepSequencerPlain)
{
    gui_test::TestWindows test;
    float values[32] = {};
    int32_t count = 8;
    GraphWindowSteps(values, count);
    MStepSequencerEditor window("EnvelopeStepSequencerEditor", "Step sequencer", &count, values, 2, nullptr, nullptr);
    GraphWindowExpectGolden(test, window, "step_sequencer_plain");
}

TEST(GraphWindowsGolden, StepSequencerOfAGenerator)
{
    panes_test::ScriptedWindow w{{600, 500}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    MSignalGenerator& generator = owner->GetGenerator();
    generator.stepItemCount = 6;
    GraphWindowSteps(generator.stepValues, 6);
    for (int32_t i = 0; i < 6; ++i)
        generator.stepTypes[i] = static_cast<uint8_t>(i * 5);
    generator.stepQuantization = 5;
    MSignalGeneratorStepSequencerEditor window(*owner);
    GraphWindowExpectGolden(w.test, window, "step_sequencer_generator");
}

TEST(GraphWindowsGolden, TremoloSettings)
{
    panes_test::ScriptedWindow w{{700, 500}};
    MADSR adsr;
    adsr.tremolo = 0.5;
    adsr.tempoSync = 3;
    adsr.tremoloRandomPhase = true;
    auto* editor = new MADSREditor(&w.window, "ADSR", &adsr, false, 0, nullptr);
    // The settings window and the ADSR editor it takes both point at the same adsr, set up with
    // tremolo, tempo sync and a random phase.
    MADSRTremoloShapeSettings window(editor, &adsr, 0);
    GraphWindowExpectGolden(w.test, window, "tremolo_settings");
}

TEST(GraphWindowsGolden, EnvelopeMenu)
{
    graphs_test::EditorWindow w({200, 150});
    MEnvelope envelope(0, 1, 0, 1);
    // Four points on y = x² at x = 0, 0.3, 0.6 and 1 give y = 0, 0.09, 0.36 and 1.
    for (double x : {0.0, 0.3, 0.6, 1.0})
        envelope.AddPoint(MEnvelopePoint(x, x * x, PointFlagLockSides));
    MEnvelopeGraph graph;
    graph.SetEnvelope(&envelope, false);
    w.editor->AddGraph(&graph, true);
    MArray<int32_t> points;
    // Indices 1 and 2 pick the two middle points as the menu's selection.
    points.Add(1);
    points.Add(2);
    {
        // The menu lives in its own block, so it is destroyed before the graph is taken off the
        // editor.
        MEnvelopeGraphMenu menu(w.editor, &graph, {20, 20}, points, true);
        GraphWindowExpectGolden(w.test, menu, "envelope_menu");
    }
    // The graph is a local, so it is removed before it goes out of scope and the editor holds no
    // pointer to it.
    w.editor->RemoveGraph(&graph);
}

// Without a sample: the analysis is hidden, the ratio shown for the stored
// harmonics.
TEST(GraphWindowsGolden, HarmonicsGenerator)
{
    panes_test::ScriptedWindow w{{600, 500}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    MSignalGenerator& generator = owner->GetGenerator();
    generator.sampleAvailable = true;
    generator.slope = -0.25;
    MSignalGeneratorEditorHarmonicsGenerator window(&generator, owner, 0);
    GraphWindowExpectGolden(w.test, window, "harmonics_generator");
    EXPECT_GE(window.GetSampleRatioControl()->GetSize().x, 40) << "the hidden analysis leaves the ratio its width";
}

// With a sample: the analysis controls, the sample with its position line and
// the analysed period.
TEST(GraphWindowsGolden, HarmonicsGeneratorWithASample)
{
    if (!audio_test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed (scripts/packages.sh lists it)";
    audio_test::TemporaryFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // 441 Hz at 44.1 kHz, one period 100 samples; no dither, so the file is
    // the same on every run.
    const std::string sine = folder.File("sine.wav");
    ASSERT_TRUE(audio_test::RunQuietly("sox -D -n -r 44100 -c 1 -b 16 '" + sine + "' synth 0.5 sine 441"));
    panes_test::ScriptedWindow w{{700, 600}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    MSignalGenerator& generator = owner->GetGenerator();
    // The generator gets the sample's path as a string converted from the 8-bit path.
    generator.sampleFilePath = MString::From8Bit(sine.c_str(), static_cast<int32_t>(sine.size()));
    MSignalGeneratorEditorHarmonicsGenerator window(&generator, owner, 0);
    // With a sample path set, the averaging control of the analysis is visible.
    ASSERT_TRUE(window.GetAveragingControl()->IsVisible());
    // The analysis runs before the picture, so the analysed period is in the shot.
    window.OnAnalysisChange();
    GraphWindowExpectGolden(w.test, window, "harmonics_generator_sample");
}

TEST(GraphWindowsGolden, GeneratorAdvancedSettings)
{
    panes_test::ScriptedWindow w{{600, 500}};
    auto* owner = new MSignalGeneratorEditor(&w.window, "generator");
    MSignalGenerator& generator = owner->GetGenerator();
    generator.skew = 0.5;
    generator.harmonicLevels[1] = -0.5;
    generator.transformEnabled = true;
    // A skew, one changed harmonic level and the transform switched on give the advanced window
    // values that differ from its starting state.
    MSignalGeneratorEditorAdvanced window(&generator, owner, 0);
    GraphWindowExpectGolden(w.test, window, "generator_advanced_settings");
}

} // namespace
