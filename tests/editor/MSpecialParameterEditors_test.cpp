// An effect's ADSR, signal generator and envelope graph edited in their own
// editors: the user's edit reaches the host once, as the automation of the
// sub-parameters it changed.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/MADSR.h"
#include "dsp/MSignalGenerator.h"
#include "modulation/editors/MSpecialParameterViews.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MHarmonicsBarGraph.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/graphs/MStepSequencerEditor.h"
#include "plugin/MAudioPluginParameters.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MSpecialParameters.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/gui/controls/PanesTestSupport.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/TestEffect.h"

namespace {

// The test effect with an ADSR, a signal generator with its harmonics
// generator and an envelope graph, each with the slot its editor is held
// in while it exists.
class EditedSpecialsEffect : public MTestEffect {
public:
    // The envelope gets its default points from 0.0 to 1.0 before the graph is pointed at it. All
    // three entries of fSpecials are filled before the description is pointed at the array with a
    // count of 3.
    EditedSpecialsEffect()
    {
        AddDefaultPoints(fEnvelope, 0.0, 1.0);
        fGraph.SetEnvelope(&fEnvelope, false);
        Declare(0, MPluginSpecialParameterInfo::KindADSR, "Envelope", &fADSR, &fADSREditor);
        Declare(1, MPluginSpecialParameterInfo::KindSignalGeneratorHarmonics, "Shape", &fGenerator, &fGeneratorEditor);
        Declare(2, MPluginSpecialParameterInfo::KindEnvelopeGraph, "Curve", &fGraph, &fGraphEditor);
        fDescription.specialParameters = fSpecials;
        // The count matches the three Declare calls and the size of fSpecials, so every entry the
        // description exposes has been filled.
        fDescription.specialParameterCount = 3;
    }

    MADSR fADSR;
    MSignalGenerator fGenerator;
    MEnvelope fEnvelope;
    MEnvelopeGraph fGraph;
    // Declare hands out the address of each slot, so fSpecials[i].editor reads whatever pointer a
    // test stores here; a SlotClearer in each test nulls it again before the editor's window goes.
    void* fADSREditor = nullptr;
    void* fGeneratorEditor = nullptr;
    void* fGraphEditor = nullptr;
    // Declare indexes this array directly by its i (0, 1 or 2) with no bounds check.
    MPluginSpecialParameterInfo fSpecials[3];

private:
    // All three entries share the group "Voice" and orderKey 2. The group is joined with the
    // entry's name in the host's group name, as in "Voice - Curve" for entry 2.
    void Declare(int32_t i, uint32_t kind, const char* name, void* object, void** editor)
    {
        fSpecials[i].kind = kind;
        fSpecials[i].name = name;
        fSpecials[i].groupName = "Voice";
        fSpecials[i].object = object;
        fSpecials[i].editor = editor;
        fSpecials[i].orderKey = 2;
    }
};

// A null object means the effect is being created, so a new EditedSpecialsEffect is built and
// handed on as an MPlugin*. SetUp casts back through MPlugin* as well, so both sides use the same
// base address.
int64_t EditedSpecialsInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    if (object == nullptr)
        object = static_cast<MPlugin*>(new EditedSpecialsEffect());
    return TestEffectInterface(object, code, arguments);
}

// Scans the plug-in's automation adapters in order and returns the first whose dynamic type is
// Adapter, or null if there is none. The effect declares one special of each kind, so the first
// match is the only one.
template <class Adapter>
Adapter* FindAdapter(MVantrelAudioEffectPlugin& plugin)
{
    MAudioPluginParameters& adapters = plugin.GetAutomationAdapters();
    for (int32_t i = 0; i < adapters.GetAdapterCount(); ++i)
        if (auto* found = dynamic_cast<Adapter*>(adapters.GetAdapterAt(i)))
            return found;
    return nullptr;
}

// Which global indices the host was told, in order.
std::vector<int32_t> Indices(const plugin_test::FakeAdapter& host)
{
    std::vector<int32_t> indices;
    for (const auto& a : host.automation)
        indices.push_back(a.index);
    return indices;
}

// Consecutive indices starting at first, for example Range(10, 3) gives {10, 11, 12}; a count of
// zero or less gives an empty vector.
std::vector<int32_t> Range(int32_t first, int32_t count)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < count; ++i)
        indices.push_back(first + i);
    return indices;
}

// Empties an editor slot when its editor's window goes.
struct SlotClearer {
    // The reference binds to the effect's slot. Each test declares the clearer after its window,
    // so it is destroyed first and the slot is null before the window and its editor are torn
    // down.
    void*& slot;
    ~SlotClearer() { slot = nullptr; }
};

class SpecialParameterEditors : public DataFoldersTest {
protected:
    // The special parameter views are installed before the plug-in is created. The fake host is
    // attached before any test runs, so every automation the plug-in reports lands in
    // host.automation.
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        MInstallSpecialParameterViews();
        plugin = CreatePluginInstance(&EditedSpecialsInterface, &TestProductDescription());
        plugin->SetAdapter(&host);
        // GetEffect's pointer is cast back through MPlugin*, mirroring the cast
        // EditedSpecialsInterface made when it created the effect.
        effect = static_cast<EditedSpecialsEffect*>(static_cast<MPlugin*>(plugin->GetEffect()));
    }
    // The host is detached and the plug-in destroyed explicitly, before the data folders are torn
    // down.
    void TearDown() override
    {
        plugin->SetAdapter(nullptr);
        plugin.reset();
        DataFoldersTest::TearDown();
    }

    // Records each automation call the plug-in sends as an index and value pair, in order.
    plugin_test::FakeAdapter host;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    EditedSpecialsEffect* effect = nullptr;
};

TEST_F(SpecialParameterEditors, AnADSREditorsValueChangeReachesTheHostOnce)
{
    panes_test::ScriptedWindow w({700, 500});
    auto* editor = new MADSREditor(&w.window, "ADSR", &effect->fADSR, false, 0, nullptr);
    panes_test::PlaceAt(editor, {0, 0}, {680, 480});
    effect->fADSREditor = editor;
    SlotClearer clear{effect->fADSREditor};
    w.Show();
    // Attached twice (every editor build attaches): still one handler.
    plugin->AttachEditorToAllParameters();
    plugin->AttachEditorToAllParameters();
    auto* adsr = FindAdapter<ParameterADSRT>(*plugin);
    ASSERT_NE(adsr, nullptr);

    const MADSR before = effect->fADSR;
    // The click lands at three quarters of the tracker's width and half its height, and the test
    // only requires that some time changed.
    MControl* tracker = editor->GetValueControl(1);
    w.Click(tracker, {tracker->GetSize().x * 3 / 4, tracker->GetSize().y / 2});
    w.Run();
    // Passes if at least one of attack, delay or hold differs from the copy taken before the
    // click.
    ASSERT_FALSE(effect->fADSR.attack == before.attack && effect->fADSR.delay == before.delay &&
                 effect->fADSR.hold == before.hold)
        << "the click moved a time";
    // The whole ADSR block, each sub-parameter once, with what it holds now.
    EXPECT_EQ(Indices(host), Range(adsr->fFirstIndex, ParameterADSRT::kCount));
    // Each reported value must equal what the adapter now holds for that sub-parameter, with the
    // global index made local by subtracting fFirstIndex.
    for (const auto& a : host.automation)
        EXPECT_DOUBLE_EQ(a.value, adsr->GetParameter(a.index - adsr->fFirstIndex)) << a.index;
}

TEST_F(SpecialParameterEditors, AHostSetRefreshesTheADSREditorOnTheEditorTimerWithoutAnEcho)
{
    panes_test::ScriptedWindow w({700, 500});
    auto* editor = new MADSREditor(&w.window, "ADSR", &effect->fADSR, false, 0, nullptr);
    panes_test::PlaceAt(editor, {0, 0}, {680, 480});
    effect->fADSREditor = editor;
    SlotClearer clear{effect->fADSREditor};
    w.Show();
    plugin->AttachEditorToAllParameters();
    auto* adsr = FindAdapter<ParameterADSRT>(*plugin);
    ASSERT_NE(adsr, nullptr);
    // The end of the shown envelope (the editor may replace the envelope).
    auto shownEnd = [&] {
        const MEnvelope* preview = editor->GetPreviewGraph().GetEnvelope();
        // Yields -1.0 when there is no preview envelope or it has no points; otherwise it yields
        // the last point's x.
        return preview && preview->GetCount() > 0 ? (*preview)[preview->GetCount() - 1].x : -1.0;
    };
    const double before = shownEnd();

    plugin->SetParameter(adsr->fFirstIndex + 4, 0, 1.0); // "Release": 10 s
    EXPECT_DOUBLE_EQ(effect->fADSR.release, 10.0);
    // Right after the set, the preview must still show the old end.
    EXPECT_DOUBLE_EQ(shownEnd(), before) << "no editor work inside the set";
    // Only the editor timer pushes the new release into the open editor.
    plugin->GetAutomationAdapters().OnEditorTimer();
    EXPECT_NE(shownEnd(), before) << "the editor shows the new release";
    EXPECT_TRUE(host.automation.empty()) << "the host's own set is not sent back";
}

TEST_F(SpecialParameterEditors, ASignalGeneratorsStepEditReachesTheHostAsThatStep)
{
    panes_test::ScriptedWindow w({600, 500});
    // This editor is never placed or shown. The step sequencer sub-window is driven by a message
    // passed straight to its graph.
    auto* editor = new MSignalGeneratorEditor(&w.window, "generator", &effect->fGenerator, false, 0, -1);
    effect->fGeneratorEditor = editor;
    SlotClearer clear{effect->fGeneratorEditor};
    plugin->AttachEditorToAllParameters();
    plugin->AttachEditorToAllParameters();
    auto* steps = FindAdapter<ParameterSignalGeneratorStepSequencerT>(*plugin);
    ASSERT_NE(steps, nullptr);

    // The dynamic_cast gives null if the sub-window opened is not a step sequencer editor, which
    // the next assertion catches.
    auto* window =
        dynamic_cast<MStepSequencerEditor*>(editor->OpenSubWindow(MSignalGeneratorEditor::kSubWindowStepSequencer));
    ASSERT_NE(window, nullptr);
    MGraphEditor* graphEditor = window->GetGraphEditor();
    const MRectT<int>& r = graphEditor->GetGraphRect();
    // A synthetic left press at the graph rectangle's right edge and top, moved into window
    // coordinates by the editor's origin. The right edge selects the last step and the top sets it
    // to the maximum of 1.0.
    MGUIMessage message;
    message.kind = kMsgLeftDown;
    message.x = graphEditor->GetOrigin().x + r.x2;
    message.y = graphEditor->GetOrigin().y + r.y1;
    // The graph must report 1 for the press, and only then are the step's value and the automation
    // checked.
    ASSERT_EQ(window->GetGraph().OnMouse(graphEditor, message), 1);
    // The last step's index is derived from the generator's step count, so the expected global
    // index is fFirstIndex plus that count minus one.
    const int32_t last = effect->fGenerator.stepItemCount - 1;
    ASSERT_EQ(effect->fGenerator.stepValues[last], 1.0f);
    // One automation: the step the click set, at its new value.
    ASSERT_EQ(host.automation.size(), 1u);
    EXPECT_EQ(host.automation[0].index, steps->fFirstIndex + last);
    EXPECT_DOUBLE_EQ(host.automation[0].value, 1.0);
}

// A drag over one bar of the harmonics panel, by the window system's own
// input: the host hears that harmonic's level (10 + 2h) or phase (11 + 2h)
// and nothing else, at the value the editor now shows.
TEST_F(SpecialParameterEditors, AHarmonicsBarDragReachesTheHostAsThatHarmonic)
{
    // With kHarmonic 2, the level is sub-parameter 14 and the phase is 15.
    constexpr int32_t kHarmonic = 2;
    // The mode and the count of 8 are set before the editor is built, which the IsShown check
    // below relies on.
    effect->fGenerator.mode = SignalGeneratorModeHarmonics;
    effect->fGenerator.harmonicCount = 8;
    panes_test::ScriptedWindow w({600, 500});
    auto* editor = new MSignalGeneratorEditor(&w.window, "generator", &effect->fGenerator, false, 0, -1);
    panes_test::PlaceAt(editor, {0, 0}, {580, 480});
    effect->fGeneratorEditor = editor;
    SlotClearer clear{effect->fGeneratorEditor};
    w.Show();
    plugin->AttachEditorToAllParameters();
    plugin->AttachEditorToAllParameters();
    auto* harmonics = FindAdapter<ParameterSignalGeneratorHarmonicsT>(*plugin);
    ASSERT_NE(harmonics, nullptr);

    struct Case {
        // Selects which of the two harmonics panels the editor returns, and which bar values the
        // generator holds for it.
        int32_t bars; // 0 levels, 1 phases
        int32_t subParameter;
        float* values;
    };
    const Case cases[] = {
        {0, 10 + 2 * kHarmonic, effect->fGenerator.magnitudes},
        {1, 11 + 2 * kHarmonic, effect->fGenerator.phases},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars == 0 ? "level" : "phase");
        // Cleared per case, so the level's automation does not count toward the phase check.
        host.automation.clear();
        MGraphEditor* graph = editor->GetHarmonicsEditor(c.bars);
        ASSERT_TRUE(graph->IsShown());
        const MRectT<int>& r = graph->GetGraphRect();
        // The rectangle must be wide and tall enough that a bar's centre and the two drag heights
        // fall on distinct pixels.
        ASSERT_GT(r.x2 - r.x1, 80);
        ASSERT_GT(r.y2 - r.y1, 20);
        // With 8 equal bars, bar h spans 2h/16 to (2h+2)/16 of the width, so (2h+1)/16 is its
        // centre. For h = 2 that is 5/16, inside the third bar.
        const int32_t x = r.x1 + (r.x2 - r.x1) * (2 * kHarmonic + 1) / 16;
        const float before = c.values[kHarmonic];
        const float neighbour = c.values[kHarmonic - 1];
        // The press at a quarter of the height and the move to three tenths make a short vertical
        // drag within the one bar.
        w.Press(graph, {x, r.y1 + (r.y2 - r.y1) / 4});
        w.Move(graph, {x, r.y1 + (r.y2 - r.y1) * 3 / 10});
        w.Release(graph, {x, r.y1 + (r.y2 - r.y1) * 3 / 10});
        w.Run();
        ASSERT_NE(c.values[kHarmonic], before) << "the drag moved the bar";
        EXPECT_EQ(c.values[kHarmonic - 1], neighbour) << "its neighbours stay";
        ASSERT_FALSE(host.automation.empty());
        for (const auto& a : host.automation)
            EXPECT_EQ(a.index, harmonics->fFirstIndex + c.subParameter);
        // The host and the plug-in's state hold what the editor shows.
        const double shown = editor->GetHarmonicsBars(c.bars).GetBarValue(kHarmonic);
        // The last report is checked because a drag may report more than once, and the final value
        // is what the bar ends on.
        EXPECT_DOUBLE_EQ(host.automation.back().value, shown);
        EXPECT_DOUBLE_EQ(plugin->GetParameter(harmonics->fFirstIndex + c.subParameter), shown);
    }

    // The harmonics generator holds 64 harmonics: the bars beyond send nothing.
    struct Edge {
        int32_t event;
        int32_t harmonic;
        int32_t subParameter; // -1: nothing sent
    };
    const Edge edges[] = {
        {MSignalGeneratorEditor::kItemHarmonicLevel, 63, 136},
        {MSignalGeneratorEditor::kItemHarmonicPhase, 63, 137},
        {MSignalGeneratorEditor::kItemHarmonicLevel, 64, -1},
        {MSignalGeneratorEditor::kItemHarmonicPhase, 255, -1},
    };
    for (const Edge& e : edges) {
        host.automation.clear();
        // Fires the editor's item event directly with a harmonic index, bypassing the mouse. This
        // reaches indices the 8 shown bars cannot: for 63, 10 + 2 × 63 gives 136 and 137, and 64
        // or 255 must send nothing.
        editor->OnItem[e.event].Fire(MOnItemParams<int>(nullptr, editor, e.harmonic));
        EXPECT_EQ(Indices(host), e.subParameter < 0 ? std::vector<int32_t>{}
                                                    : std::vector<int32_t>{harmonics->fFirstIndex + e.subParameter})
            << e.harmonic;
    }
}

TEST_F(SpecialParameterEditors, AnEnvelopeGraphIsOfferedAndItsEditsReachTheHost)
{
    // No editor is attached yet; the adapter exists from the declaration alone.
    auto* curve = FindAdapter<ParameterEnvelopeT>(*plugin);
    ASSERT_NE(curve, nullptr) << "the envelope graph becomes host parameters";
    EXPECT_EQ(curve->fParameterCount, 20);
    EXPECT_EQ(curve->GetParameterGroupName(0), MString("Voice - Curve"));
    // The adapter works on the effect's own envelope, not a copy, so host sets change what the
    // graph shows.
    EXPECT_EQ(&curve->fEnvelope, &effect->fEnvelope);

    // A host set reaches the graph's envelope ...
    curve->SetParameter(5, 0, 0.25); // point 2's Y
    // Sub-parameter 5 lands on the envelope's point at zero-based index 1.
    EXPECT_DOUBLE_EQ(effect->fEnvelope[1].y, 0.25);
    EXPECT_TRUE(host.automation.empty()) << "a host set is not sent back";
    // ... and an edit in the graph reaches the host, every point once.
    plugin->AttachEditorToAllParameters();
    plugin->AttachEditorToAllParameters();
    // A change notice from the graph stands for an edit. After two attaches it must still report
    // each of the 20 sub-parameters exactly once, in order.
    effect->fGraph.NotifyChanged();
    EXPECT_EQ(Indices(host), Range(curve->fFirstIndex, 20));
}

}  // namespace
