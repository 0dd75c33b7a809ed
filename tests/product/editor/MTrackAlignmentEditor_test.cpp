// The product's controls in the main editor: the cancellation graphs'
// mapping and points, painting through one clipped polyline, the stopped
// host's failure message after the polls (on the main loop's virtual
// clock), the log and switches, and a closed editor the effect forgets.

#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "product/editor/MReductionGraph.h"
#include "product/editor/MTrackAlignmentEditor.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MStyle.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MGraphEditor.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "product/MTrackAlignmentGroups.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Records the polylines it is asked for and the clip they were drawn under.
class TrackPolylineDrawer : public MDrawer {
public:
    MRectT<int> GetClipRect() override { return clip; }
    void SetClipRect(const MRectT<int>& rect) override { clip = rect; }
    void PolyLineF(const MPointListF& points, const MDrawColor&, const MVector2DT<int>&) override
    {
        lines.push_back(points.GetCount());
        clips.push_back(clip);
    }
    MRectT<int> clip{0, 0, 999, 999};
    std::vector<int32_t> lines;
    std::vector<MRectT<int>> clips;
};

// Draws the editor as its window does, and records every text with the
// rectangle it was given, its own width in the font and the clip it met.
class TrackTextDrawer : public MDrawerUsingStyle<MDrawerToMBitmap> {
public:
    struct Text {
        MRectT<int> rect;
        MRectT<int> clip;
        int32_t width;
    };
    TrackTextDrawer(MControl* control, MVector2DT<int> size)
        : MDrawerUsingStyle<MDrawerToMBitmap>(control, control->GetStyle()), bitmap(size)
    {
        SetTarget(&bitmap);
    }
    void DrawAlignedText(MFont& font, MRectT<int> rect, const MString& text, uint8_t alignment, const MColor& color,
                         MColorOp op) override
    {
        int32_t width = 0;
        MTextMeasure::HeightForWidth(text, font, MControl::kNoLimit, alignment, &width);
        texts[ToUTF8(text)] = {rect, GetClipRect(), width};
        MDrawerUsingStyle<MDrawerToMBitmap>::DrawAlignedText(font, rect, text, alignment, color, op);
    }
    MBitmap bitmap;
    std::map<std::string, Text> texts;
};

class TrackEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        plugin = CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(44100.0);
        effect = static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(plugin->GetEffect()));
        // A group of its own, so no other test's instance takes part.
        effect->fParameters[KestruneAudioEffectPlugin::kGroup].enumeration.index = 19;
        plugin->InitProcessing();
        ASSERT_TRUE(plugin->CreateEditor());
        auto* window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        track = dynamic_cast<MTrackAlignmentEditor*>(effect->GetEditorPart());
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override
    {
        if (plugin)
            plugin->DestroyEditor();
    }

    // The editor window laid out as for display; its graph has a rectangle.
    MGraphEditor* LaidOutGraph()
    {
        plugin->PrepareEditorWindow();
        plugin->GetEditor()->SnapshotWindow();
        MGraphEditor* editor = track->GetGraphEditor();
        const MRectT<int>& rect = editor->GetGraphRect();
        EXPECT_GT(rect.x2 - rect.x1, 50);
        EXPECT_GT(rect.y2 - rect.y1, 50);
        return editor;
    }

    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    KestruneAudioEffectPlugin* effect = nullptr;
    MTrackAlignmentEditor* track = nullptr;
};

TEST_F(TrackEditorTest, EditorAttachesAndDetachesFromTheEffect)
{
    EXPECT_EQ(effect->fEditor, track);
    for (const char* id : {"Analyse", "GroupBypass", "MainTrack", "INV"})
        EXPECT_NE(track->GetButton(id), nullptr) << id;
    plugin->DestroyEditor();
    EXPECT_EQ(effect->fEditor, nullptr);
    EXPECT_EQ(effect->GetEditorPart(), nullptr);
    // Refreshes and commands after closing touch no control.
    plugin->ProcessUpdate();
    effect->UpdateLog();
    effect->ToggleMainTrack();
    EXPECT_TRUE(effect->fMainTrack.load());
}

// The host's idle calls come tens of times a second; the graph repaints on
// one only when its group's curves, its group or its rate moved since.
TEST_F(TrackEditorTest, TheGraphRepaintsOnTheHostsIdleOnlyWhenWhatItDrawsMoved)
{
    MGraphEditor* graph = LaidOutGraph();
    MControl* window = graph->GetWindow();
    ASSERT_NE(window, nullptr);
    const auto repaintsOnIdle = [&] {
        gui.windows.OnTimer();
        gui.system.Paint(window);
        EXPECT_FALSE(graph->GetPaintingInfo().hasPending);
        plugin->ProcessUpdate();
        return graph->GetPaintingInfo().hasPending;
    };
    EXPECT_TRUE(repaintsOnIdle()) << "the first idle shows the curves";
    EXPECT_FALSE(repaintsOnIdle()) << "nothing moved";
    EXPECT_FALSE(repaintsOnIdle()) << "nothing moved";
    MTrackAlignmentGroups::GetRecord(effect->GetGroup()).Write(true, [](MTrackAlignmentGroups::MCurves& curves) {
        curves.curveA[3] = 0.5f;
    });
    EXPECT_TRUE(repaintsOnIdle()) << "the group's curves moved";
    EXPECT_FALSE(repaintsOnIdle());
    effect->fParameters[KestruneAudioEffectPlugin::kGroup].enumeration.index = 20;
    plugin->InitProcessing();
    EXPECT_TRUE(repaintsOnIdle()) << "another group";
    plugin->SetSampleRate(48000.0);
    plugin->InitProcessing();
    EXPECT_TRUE(repaintsOnIdle()) << "another rate";
    EXPECT_FALSE(repaintsOnIdle());
}

TEST_F(TrackEditorTest, MappingPutsTheRangeOnTheGraphRectangle)
{
    MReductionGraph& graph = track->GetCurve(0);
    MGraphEditor* editor = LaidOutGraph();
    graph.ComputeMapping(editor);
    const MRectT<int>& rect = editor->GetGraphRect();
    const MVector2DT<double> topLeft = graph.Map(std::log10(20.0), 0.0);
    const MVector2DT<double> bottomRight = graph.Map(std::log10(20000.0), -40.0);
    EXPECT_NEAR(topLeft.x, rect.x1, 1e-9);
    EXPECT_NEAR(topLeft.y, rect.y1, 1e-9);
    EXPECT_NEAR(bottomRight.x, rect.x2, 1e-9);
    EXPECT_NEAR(bottomRight.y, rect.y2, 1e-9);
}

TEST_F(TrackEditorTest, PointsClampLevelsAndOutOfRangeBinsFallOutside)
{
    MGraphEditor* editor = LaidOutGraph();
    MReductionGraph& graph = track->GetCurve(1);
    graph.ComputeMapping(editor);
    const MRectT<int>& rect = editor->GetGraphRect();
    std::vector<float> values(MReductionGraph::kPointCount, 1.0f);
    values[5] = 0.001f; // -60 dB
    values[6] = 0.0f;
    graph.ComputePoints(values.data(), 44100.0);
    const auto& points = graph.GetPoints();
    ASSERT_EQ(points.GetCount(), MReductionGraph::kPointCount);
    EXPECT_NEAR(points[0].x, rect.x1, 1e-9) << "bin 0 at 20 Hz";
    EXPECT_NEAR(points[0].y, rect.y1, 1e-9) << "no loss at the top";
    EXPECT_NEAR(points[5].y, rect.y2, 1e-9) << "-60 dB on the bottom";
    EXPECT_NEAR(points[6].y, rect.y2, 1e-9) << "silence on the bottom";
    EXPECT_LT(points[1].x, rect.x1) << "bin 1 (10.8 Hz) left of the graph";
    EXPECT_GT(points[2047].x, rect.x2) << "bin 2047 (22,039 Hz) right of the graph";
    EXPECT_GT(points[2].x, rect.x1) << "bin 2 (21.5 Hz) inside";
}

TEST_F(TrackEditorTest, PaintDrawsOneClippedPolylineOfTheGroupCurve)
{
    MTrackAlignmentGroups::GetRecord(effect->GetGroup()).Write(true, [](MTrackAlignmentGroups::MCurves& curves) {
        for (float& value : curves.curveA)
            value = 0.5f;
    });
    MGraphEditor* editor = LaidOutGraph();
    TrackPolylineDrawer drawer;
    track->GetCurve(0).Paint(editor, &drawer);
    ASSERT_EQ(drawer.lines, std::vector<int32_t>{MReductionGraph::kPointCount});
    const MRectT<int>& rect = editor->GetGraphRect();
    EXPECT_EQ(drawer.clips[0].x1, std::max(0, rect.x1));
    EXPECT_EQ(drawer.clips[0].x2, std::min(999, rect.x2));
    EXPECT_EQ(drawer.clip.x2, 999) << "the clip comes back";
    const double half = 20.0 * std::log10(0.5);
    EXPECT_NEAR(track->GetCurve(0).GetPoints()[100].y, track->GetCurve(0).Map(0.0, half).y, 1e-9);
}

// The graph has axes of its own: round frequencies along X, -40 to 0 dB up
// Y, each label as it is written ("dB" keeps its case), whole in its box
// and inside the editor.
TEST_F(TrackEditorTest, GraphAxesShowRoundFrequenciesAndWholeLevelLabels)
{
    MGraphEditor* editor = LaidOutGraph();
    TrackTextDrawer drawer(editor, editor->GetSize());
    editor->Paint(&drawer);
    const MRectT<int>& graph = editor->GetGraphRect();
    const MVector2DT<int> size = editor->GetSize();
    // The ends of the frequency axis always show; between them the labels
    // that fit.
    for (const char* label : {"0 dB", "-10 dB", "-20 dB", "-30 dB", "-40 dB", "20", "20k"}) {
        const auto found = drawer.texts.find(label);
        ASSERT_NE(found, drawer.texts.end()) << label;
        const TrackTextDrawer::Text& text = found->second;
        EXPECT_LE(text.width, text.rect.x2 + 1 - text.rect.x1) << label << " is cut";
        EXPECT_GE(text.rect.x1, std::max(0, text.clip.x1)) << label;
        EXPECT_LT(text.rect.x2, std::min(size.x, text.clip.x2 + 1)) << label;
    }
    EXPECT_LT(drawer.texts["-40 dB"].rect.x2, graph.x1) << "level labels sit left of the graph";
    const std::set<std::string> round = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    int32_t frequencies = 0;
    for (const auto& [text, placed] : drawer.texts) {
        if (placed.rect.y1 <= graph.y2)
            continue;
        ++frequencies;
        EXPECT_EQ(round.count(text), 1u) << "a frequency label that is not round: " << text;
        EXPECT_LE(placed.width, placed.rect.x2 + 1 - placed.rect.x1) << text << " is cut";
    }
    EXPECT_GE(frequencies, 4);
}

TEST_F(TrackEditorTest, StoppedHostGetsTheMessageAfterEightyPolls)
{
    // A second track of the group, which the stopped host does not play either.
    std::unique_ptr<MVantrelAudioEffectPlugin> second =
        CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
    second->SetChannels(2, 2);
    second->SetSampleRate(44100.0);
    static_cast<KestruneAudioEffectPlugin*>(static_cast<MPlugin*>(second->GetEffect()))
        ->fParameters[KestruneAudioEffectPlugin::kGroup]
        .enumeration.index = 19;
    second->InitProcessing();
    MainEventLoopSetVirtualTime(true);
    const EventTime start = GetCurrentEventTime();
    track->GetButton("Analyse")->OnButtonClick.Fire(MOnClickParams(nullptr, track->GetButton("Analyse"), {0, 0}));
    const EventTime spent = GetCurrentEventTime() - start;
    MainEventLoopSetVirtualTime(false);
    EXPECT_EQ(track->GetPollCount(), 80);
    // Each poll waits at least 100 ms of the main loop's clock.
    EXPECT_GE(spent, 8.0);
    EXPECT_LT(spent, 10.0);
    EXPECT_EQ(ToUTF8(track->GetLastMessage()).rfind("Analysis has not been done.", 0), 0u);
    EXPECT_FALSE(effect->IsAnalysisDone()) << "the group stays armed";
    // When playback later lets the group step find the delay, the next
    // periodic refresh shows it without a new click.
    effect->fRequestedDelay.store(11);
    plugin->ProcessUpdate();
    const std::string dump = ToUTF8(DumpSTML(*GetContentSTML(track->GetLog()->GetContent())));
    EXPECT_NE(dump.find("\"11\""), std::string::npos) << dump;
    effect->fRequestedDelay.store(0);
}

// The only track of its group in the process: the click answers at once
// that no other track was heard, and nothing stays armed.
TEST_F(TrackEditorTest, AloneInItsGroupTheClickSaysSoAtOnce)
{
    effect->fRequestedDelay.store(11);
    track->GetButton("Analyse")->OnButtonClick.Fire(MOnClickParams(nullptr, track->GetButton("Analyse"), {0, 0}));
    EXPECT_EQ(track->GetPollCount(), 0);
    EXPECT_EQ(ToUTF8(track->GetLastMessage()),
        "Analysis has not been done: no other track of the group was heard (instances find each other only within "
        "one host process).");
    EXPECT_TRUE(effect->IsAnalysisDone());
    EXPECT_EQ(effect->fRequestedDelay.load(), 11);
    const std::string dump = ToUTF8(DumpSTML(*GetContentSTML(track->GetLog()->GetContent())));
    EXPECT_NE(dump.find("Last analysis: no other track of the group was heard."), std::string::npos) << dump;
    effect->fRequestedDelay.store(0);
}

TEST_F(TrackEditorTest, LogShowsTheDelayInEveryUnit)
{
    effect->fRequestedDelay.store(11);
    effect->fInvertPhase.store(true);
    effect->UpdateLog();
    MSTML* log = GetContentSTML(track->GetLog()->GetContent());
    ASSERT_NE(log, nullptr);
    const std::string dump = ToUTF8(DumpSTML(*log));
    for (const char* shown : {"\"11\"", "\"0.2\"", "\"8.6\"", "\"3.4\"", "samples", "ms", "cm", "inch"})
        EXPECT_NE(dump.find(shown), std::string::npos) << shown << " in\n" << dump;
    EXPECT_TRUE(track->GetButton("INV")->IsSwitched());
    effect->fRequestedDelay.store(0);
    effect->fInvertPhase.store(false);
}

// Until a group step evaluates the track, its log says why the last analysis
// did not reach it, in place of the delay.
TEST_F(TrackEditorTest, LogSaysWhyTheLastAnalysisDidNotReachTheTrack)
{
    effect->fRequestedDelay.store(11);
    effect->ShowAnalysisReason(MString("the tracks were not heard together"));
    std::string dump = ToUTF8(DumpSTML(*GetContentSTML(track->GetLog()->GetContent())));
    EXPECT_NE(dump.find("Last analysis: the tracks were not heard together."), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\"11\""), std::string::npos) << dump;
    effect->fEvaluations.fetch_add(1);
    effect->UpdateLog();
    dump = ToUTF8(DumpSTML(*GetContentSTML(track->GetLog()->GetContent())));
    EXPECT_EQ(dump.find("Last analysis"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"11\""), std::string::npos) << dump;
    effect->fRequestedDelay.store(0);
}

TEST_F(TrackEditorTest, SwitchesFollowTheSharedState)
{
    track->GetButton("MainTrack")->OnButtonClick.Fire(MOnClickParams(nullptr, nullptr, {0, 0}));
    EXPECT_TRUE(effect->fMainTrack.load());
    EXPECT_TRUE(track->GetButton("MainTrack")->IsSwitched());
    track->GetButton("GroupBypass")->OnButtonClick.Fire(MOnClickParams(nullptr, nullptr, {0, 0}));
    EXPECT_TRUE(MTrackAlignmentGroups::GetGroupBypass(effect->GetGroup()));
    EXPECT_TRUE(track->GetButton("GroupBypass")->IsSwitched());
    track->GetButton("GroupBypass")->OnButtonClick.Fire(MOnClickParams(nullptr, nullptr, {0, 0}));
    EXPECT_FALSE(MTrackAlignmentGroups::GetGroupBypass(effect->GetGroup()));
    MButton* invert = track->GetButton("INV");
    invert->SetSwitched(true);
    invert->OnButtonClick.Fire(MOnClickParams(nullptr, invert, {0, 0}));
    EXPECT_TRUE(effect->fInvertPhase.load());
    effect->fInvertPhase.store(false);
    effect->UpdateLog();
    EXPECT_FALSE(invert->IsSwitched()) << "the log refresh shows the effect's polarity";
}

// The product's controls come through the effect's editor request: an
// editor opened again builds them anew, and a process without the product's
// editor library builds the main editor without them.
TEST_F(TrackEditorTest, TheEffectsEditorRequestBuildsItsControlsEachTimeAnEditorOpens)
{
    plugin->DestroyEditor();
    ASSERT_TRUE(plugin->CreateEditor());
    auto* reopened = dynamic_cast<MTrackAlignmentEditor*>(effect->GetEditorPart());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(effect->fEditor, reopened);
    EXPECT_NE(reopened->GetButton("Analyse"), nullptr);
    plugin->DestroyEditor();

    KestruneAudioEffectPlugin::SetEditorPartMaker(nullptr);
    const bool opened = plugin->CreateEditor();
    MInstallTrackAlignmentEditor();
    ASSERT_TRUE(opened);
    EXPECT_EQ(effect->GetEditorPart(), nullptr);
    EXPECT_EQ(effect->fEditor, nullptr);
}

}  // namespace
