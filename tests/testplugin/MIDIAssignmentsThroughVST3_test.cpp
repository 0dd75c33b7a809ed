// MIDI controller assignments of the test plug-in driven by a host's MIDI
// through its VST3 entry: the target parameter takes the value, the effect
// applies it, the editor shows it, and the host is not asked to record it.
// A multiparameter's targets, set quietly, reach the effect the same way.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/MEvent.h"
#include "editor/MMainEditor.h"
#include "editor/MModulationPanels.h"
#include "gui/controls/MKnob.h"
#include "values/MStorable.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/MMultiParameter.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

using namespace Vst3;

int32_t MIDIAssignmentsIndex(MVantrelAudioEffectPlugin& plugin, const char* id)
{
    for (int32_t i = 0; i < plugin.GetParameterCount(); ++i)
        if (ToUTF8(plugin.GetParameterID(i)) == id)
            return i;
    return -1;
}

MMIDIControllers& MIDIAssignmentsOf(MVantrelAudioEffectPlugin& plugin)
{
    return *dynamic_cast<MModulationEngineImpl&>(*plugin.GetModulationEngine()).controllers;
}

// What the host sends in one block.
struct MIDIAssignmentsInput {
    Vst3Test::EventList notes;
    Vst3Test::ParameterChanges changes;
};

struct MIDIAssignmentsSource {
    const char* what;
    int32_t controller;
    std::function<void(MIDIAssignmentsInput&)> send;
    double expected; // the target's normalised value afterwards
};

// The test effect's gain for a normalised "Input" (-24 .. 24 dB).
double MIDIAssignmentsInputGain(double normalised)
{
    return std::pow(10.0, (normalised * 48.0 - 24.0) / 20.0);
}

// Each source moves "Input" through its assignment (Interval 0 .. 1; a
// velocity or pressure byte b reads as (b - 1) / 127): the effect's output
// follows from the message on and the host records nothing.
TEST(MIDIAssignmentsThroughVST3, EverySourceSetsItsTargetWhichTheEffectApplies)
{
    const MIDIAssignmentsSource sources[] = {
        {"volume controller 7 at 127", 7, [](MIDIAssignmentsInput& in) { in.changes.Add(10007, 3, 1.0); }, 1.0},
        {"volume controller 7 at 0", 7, [](MIDIAssignmentsInput& in) { in.changes.Add(10007, 3, 0.0); }, 0.0},
        {"note-on velocity 127 (131)", ControllerNoteOnVelocity,
         [](MIDIAssignmentsInput& in) { in.notes.AddNoteOn(3, 4, 60, 1.0f); }, 126.0 / 127},
        {"note velocity of a note-off (130)", ControllerNoteVelocity,
         [](MIDIAssignmentsInput& in) { in.notes.AddNoteOff(3, 0, 60, 0.0f); }, 0.0},
        {"pitch bend fully down (129)", ControllerPitchBend,
         [](MIDIAssignmentsInput& in) { in.changes.Add(10129, 3, 0.0); }, 0.0},
        {"channel pressure 127 (128)", ControllerChannelPressure,
         [](MIDIAssignmentsInput& in) { in.changes.Add(10128, 3, 1.0); }, 126.0 / 127},
    };
    testrune::TestruneSetUp setUp;
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    Vst3Test::HostApplication host;
    for (const MIDIAssignmentsSource& source : sources) {
        SCOPED_TRACE(source.what);
        testrune::Instance instance(factory, host);
        Vst3Test::ComponentHandler handler;
        ASSERT_TRUE(testrune::StartWithHandler(instance, handler));
        MVantrelAudioEffectPlugin& plugin = *instance.GetPlugin();
        const int32_t input = MIDIAssignmentsIndex(plugin, "Input");
        ASSERT_GE(input, 0);
        MMIDIControllers& controllers = MIDIAssignmentsOf(plugin);
        const int32_t slot = controllers.AttachMIDIController(plugin.GetParameterID(input));
        ASSERT_GE(slot, 0);
        controllers.assignments[slot]->controller = source.controller;
        {
            Vst3Test::StereoBlock before(64);
            ASSERT_EQ(instance.processor->process(before.data), kResultOk);
            EXPECT_NEAR(before.out[0][63], before.in[0][63], 1e-6) << "0 dB before";
        }

        MIDIAssignmentsInput in;
        source.send(in);
        Vst3Test::ParameterChanges out;
        Vst3Test::StereoBlock block(64);
        block.data.inputEvents = &in.notes;
        block.data.inputParameterChanges = &in.changes;
        block.data.outputParameterChanges = &out;
        ASSERT_EQ(instance.processor->process(block.data), kResultOk);
        MGetGlobalEventProcessor()->ProcessEvents();

        EXPECT_NEAR(plugin.GetParameter(input), source.expected, 1e-9);
        const double gain = MIDIAssignmentsInputGain(source.expected);
        EXPECT_NEAR(block.out[0][63], block.in[0][63] * gain, 1e-4 * gain) << "from the message on";
        EXPECT_NEAR(block.out[0][0], block.in[0][0], 1e-6) << "not before it";
        EXPECT_TRUE(handler.calls.empty()) << "the host sent the MIDI and records no automation from it";
        EXPECT_TRUE(out.queues.empty());
    }
    factory->release();
}

// Multiparameter 1's value control in the editor follows its value however
// it changes: by an assigned controller or by the host's automation. The
// control showing it sends nothing back to the host.
TEST(MIDIAssignmentsThroughVST3, TheMultiparametersValueControlFollowsControllersAndAutomation)
{
    struct Case {
        const char* what;
        bool midi;
    };
    for (const Case& c : {Case{"modulation wheel", true}, Case{"host automation", false}}) {
        SCOPED_TRACE(c.what);
        gui_test::TestWindows windows;
        testrune::EditorSession session;
        ASSERT_TRUE(session.Open(testrune::Configuration{}));
        MVantrelAudioEffectPlugin& plugin = *session.plugin;
        Vst3Test::ComponentHandler handler;
        session.GetInstance()->controller->setComponentHandler(&handler);
        const int32_t multi = MIDIAssignmentsIndex(plugin, "MultiParameter 1 - MultiParameter 1");
        ASSERT_GE(multi, 0);
        ASSERT_NE(session.window->GetMainEditor(), nullptr);
        MModulationPanels* panels = session.window->GetMainEditor()->GetModulationPanels();
        ASSERT_NE(panels, nullptr);
        MValueButton* shown = panels->GetMultiParameterValue(0);
        ASSERT_NE(shown, nullptr);
        ASSERT_NEAR(shown->GetValue()->GetNormalized(), 0.5, 1e-9);
        // "Attach MIDI controller" gives the modulation wheel, Interval 0 .. 1.
        ASSERT_GE(MIDIAssignmentsOf(plugin).AttachMIDIController(plugin.GetParameterID(multi)), 0);

        Vst3Test::ParameterChanges changes;
        changes.Add(c.midi ? 10001 : ParamID(multi), 0, 1.0);
        Vst3Test::StereoBlock block(64);
        block.data.inputParameterChanges = &changes;
        ASSERT_EQ(session.GetInstance()->processor->process(block.data), kResultOk);
        EXPECT_NEAR(plugin.GetParameter(multi), 1.0, 1e-9);
        plugin.OnEditorTimer();
        MGetGlobalEventProcessor()->ProcessEvents();
        EXPECT_NEAR(shown->GetValue()->GetNormalized(), 1.0, 1e-9);
        EXPECT_TRUE(handler.calls.empty()) << "no echo to the host";
    }
}

// Multiparameter 1 aims at "Input" over its whole range. The host automates the multiparameter; the effect must
// apply the target's new value in that block, and the host hears nothing
// back from the quiet target set.
TEST(ModulationTargetsThroughVST3, AMultiparametersTargetIsAppliedByTheEffect)
{
    testrune::TestruneSetUp setUp;
    IPluginFactory* factory = testrune::TestruneLinkedFactory();
    Vst3Test::HostApplication host;
    for (const double value : {1.0, 0.0, 0.75}) {
        SCOPED_TRACE(value);
        testrune::Instance instance(factory, host);
        Vst3Test::ComponentHandler handler;
        ASSERT_TRUE(testrune::StartWithHandler(instance, handler));
        MVantrelAudioEffectPlugin& plugin = *instance.GetPlugin();
        const int32_t input = MIDIAssignmentsIndex(plugin, "Input");
        const int32_t multi = MIDIAssignmentsIndex(plugin, "MultiParameter 1 - MultiParameter 1");
        ASSERT_GE(input, 0);
        ASSERT_GE(multi, 0);
        auto& engine = dynamic_cast<MModulationEngineImpl&>(*plugin.GetModulationEngine());
        MMultiParameter& multiParameter = *engine.multiParameters[0];
        multiParameter.speedRecord.value = 0.0; // no glide: the target follows at once
        MMultiParameterParameter& target = *multiParameter.targets.list[0];
        target.BindParameter(input, plugin);
        target.parameterEnabled = true;
        target.valueRecord.value = 0.0;
        target.maxValueRecord.value = 1.0;

        Vst3Test::ParameterChanges changes;
        changes.Add(ParamID(multi), 0, value);
        Vst3Test::StereoBlock block(64);
        block.data.inputParameterChanges = &changes;
        ASSERT_EQ(instance.processor->process(block.data), kResultOk);

        EXPECT_NEAR(plugin.GetParameter(input), value, 1e-6);
        const double gain = MIDIAssignmentsInputGain(plugin.GetParameter(input));
        EXPECT_NEAR(block.out[0][63], block.in[0][63] * gain, 1e-4 * gain);
        const std::string id = " " + std::to_string(input);
        for (const std::string& call : handler.calls)
            EXPECT_FALSE(call.size() > id.size() && call.compare(call.size() - id.size(), id.size(), id) == 0)
                << "the quiet target set is reported: " << call;
    }
    factory->release();
}

} // namespace
