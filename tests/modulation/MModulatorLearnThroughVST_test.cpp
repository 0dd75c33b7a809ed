// Ending a modulator's learning, with the parameters moved by the host
// through the VST2 entry: which targets stay, in which order and with which
// range, as a table of cases; and the modulator's edit button, which ends
// learning instead of opening the editor.

#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/MEvent.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MModulationObjects.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/support/Utf8Text.h"

using namespace Vst2;

namespace {

VstIntPtr LearnThroughVSTHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A target the case starts with: parameter, Value, MaxValue.
struct LearnStart {
    const char* id;
    double value;
    double maxValue;
};
// A move of a parameter by the host.
struct LearnMove {
    const char* id;
    float value;
};
// A target the case ends with: parameter, enabled, Value, MaxValue.
struct LearnEnd {
    const char* id;
    bool enabled;
    double value;
    double maxValue;
};

// One row of the table: start is the target list set before learning; clear picks Clear & Learn
// over Learn; moves are host changes applied in order; end is the expected list after FinishLearn,
// compared position by position.
struct LearnCase {
    const char* what;
    std::vector<LearnStart> start;
    bool clear;
    std::vector<LearnMove> moves;
    std::vector<LearnEnd> end;
};

class LearnThroughVST : public format_test::InstalledInterfaceTest<&TestEffectInterface, &ModulatedTestDescription> {
protected:
    void SetUp() override
    {
        InstalledInterfaceTest::SetUp();
        // The adapter wraps a fresh plug-in instance. The sample rate, then the block size, then
        // mains on bring the effect into its running state before any parameter is moved.
        fAdapter = new MAudioPluginVSTAdapter(LearnThroughVSTHostCallback, MPluginInstance::Create());
        fEffect = fAdapter->getAeffect();
        fEffect->dispatcher(fEffect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        fEffect->dispatcher(fEffect, effSetBlockSize, 0, 512, nullptr, 0);
        fEffect->dispatcher(fEffect, effMainsChanged, 0, 1, nullptr, 0);
    }
    void TearDown() override
    {
        // effClose is sent only if SetUp got as far as making the effect. Events queued while
        // closing are processed before the installed interface is taken down.
        if (fEffect)
            fEffect->dispatcher(fEffect, effClose, 0, 0, nullptr, 0);
        MGetGlobalEventProcessor()->ProcessEvents();
        InstalledInterfaceTest::TearDown();
    }
    MAudioEffectPluginToAudioPluginAdapter& Plugin()
    {
        return static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*fAdapter->GetPlugin());
    }
    // The engine's first modulator. The cast relies on the plug-in's engine being an
    // MModulationEngineImpl.
    MLFO& Modulator() { return *static_cast<MModulationEngineImpl&>(*Plugin().GetModulationEngine()).modulators[0]; }
    // Looks a parameter up by its name, so the tables depend on the described plug-in having
    // "Gain", "Mix", "Drive" and "Cutoff".
    int32_t IndexOf(const char* id)
    {
        MString name(id);
        return Plugin().FindParameterIndex(name);
    }
    // Cuts the list down to one target and reuses that object for the first entry. Each later
    // entry is a new object, bound to the container's text callbacks before it is added.
    // UpdateSlotRecords runs last, once the whole list is in place.
    void Start(const std::vector<LearnStart>& targets)
    {
        auto& container = Modulator().targets;
        TruncateTargets(container.list, 1, false);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i > 0) {
                auto made = std::make_unique<MLFOParameter>();
                container.BindTextCallbacks(*made);
                container.list.Add(std::move(made));
            }
            MLFOParameter& target = container[int32_t(i)];
            target.SetTargetParameter(IndexOf(targets[i].id), Plugin());
            target.valueRecord.value = targets[i].value;
            target.maxValueRecord.value = targets[i].maxValue;
            target.parameterEnabled = true;
        }
        container.UpdateSlotRecords();
    }
    // Goes through the AEffect setParameter entry, the way a host would, so learning sees the
    // change along the host's path.
    void Move(const LearnMove& move) { fEffect->setParameter(fEffect, IndexOf(move.id), move.value); }

    MAudioPluginVSTAdapter* fAdapter = nullptr;
    AEffect* fEffect = nullptr;
};

TEST_F(LearnThroughVST, LearningEndsWithTheTargetsThatFoundARange)
{
    const LearnCase cases[] = {
        {"Learn, nothing moved: every target stays", {{"Gain", 0.5, 0.5}, {"Mix", 0.2, 0.8}}, false, {},
         {{"Gain", true, 0.5, 0.5}, {"Mix", true, 0.2, 0.8}}},
        {"Learn, one move of a new parameter: it comes and goes", {{"Gain", 0.2, 0.8}}, false, {{"Drive", 0.7f}},
         {{"Gain", true, 0.2, 0.8}}},
        {"Learn, a target moved over a range takes it as its interval", {{"Gain", 0.5, 0.5}}, false,
         {{"Gain", 0.25f}, {"Gain", 0.75f}}, {{"Gain", true, 0.25, 0.75}}},
        {"Learn, a target touched once keeps its own range", {{"Gain", 0.5, 0.5}, {"Mix", 0.1, 0.9}}, false,
         {{"Mix", 0.4f}}, {{"Gain", true, 0.5, 0.5}, {"Mix", true, 0.1, 0.9}}},
        {"Clear & Learn, two others over ranges: the first takes the placeholder's place",
         {{"Gain", 0.5, 0.5}, {"Mix", 0.5, 0.5}}, true,
         {{"Drive", 0.25f}, {"Cutoff", 0.5f}, {"Drive", 0.75f}, {"Cutoff", 0.25f}},
         {{"Drive", true, 0.25, 0.75}, {"Cutoff", true, 0.25, 0.5}}},
        {"Clear & Learn, nothing moved: the placeholder stays, disabled", {{"Gain", 0.5, 0.5}, {"Mix", 0.5, 0.5}},
         true, {}, {{"Gain", false, 0.5, 0.5}}},
    };
    MModulationObjects* objects = Plugin().GetModulationObjects();
    ASSERT_NE(objects, nullptr);
    for (const LearnCase& c : cases) {
        Start(c.start);
        // The first object's address is taken before learning, so it can be checked that
        // FinishLearn keeps that same object at index 0, even when Clear & Learn gives it another
        // parameter.
        MLFOParameter* first = &Modulator().targets[0];
        objects->StartModulatorLearning(0, c.clear);
        ASSERT_TRUE(objects->IsModulatorLearning(0)) << c.what;
        for (const LearnMove& move : c.moves)
            Move(move);
        // Learning is ended directly here; the cases then check that the modulation objects also
        // report it as over.
        Modulator().FinishLearn();
        EXPECT_FALSE(objects->IsModulatorLearning(0)) << c.what;
        ASSERT_EQ(Modulator().targets.GetCount(), int32_t(c.end.size())) << c.what;
        EXPECT_EQ(&Modulator().targets[0], first) << c.what << ": the first object stays";
        for (size_t i = 0; i < c.end.size(); ++i) {
            const MLFOParameter& target = Modulator().targets[int32_t(i)];
            EXPECT_EQ(target.parameterIndex, IndexOf(c.end[i].id)) << c.what << " #" << i;
            EXPECT_EQ(target.parameterEnabled, c.end[i].enabled) << c.what << " #" << i;
            EXPECT_NEAR(target.valueRecord.value, c.end[i].value, 1e-6) << c.what << " #" << i;
            EXPECT_NEAR(target.maxValueRecord.value, c.end[i].maxValue, 1e-6) << c.what << " #" << i;
        }
    }
}

TEST_F(LearnThroughVST, AnEmptyTargetListEndsLearningOnly)
{
    // Learning starts on a list that is then emptied, so FinishLearn meets zero targets and only
    // clears the recording flag.
    Modulator().targets.StartLearn(false);
    TruncateTargets(Modulator().targets.list, 0, false);
    Modulator().FinishLearn();
    EXPECT_FALSE(Modulator().targets.recording);
    EXPECT_EQ(Modulator().targets.GetCount(), 0);
    // One target is added back after the checks, so the list is not left empty when the fixture
    // tears down.
    Modulator().targets.list.Add(std::make_unique<MLFOParameter>());
}

TEST_F(LearnThroughVST, TheEditButtonDuringLearningEndsItAndOpensNothing)
{
    Start({{"Gain", 0.5, 0.5}});
    MModulationObjects* objects = Plugin().GetModulationObjects();
    objects->StartModulatorLearning(0, false);
    Move({"Drive", 0.6f});
    // While learning is on, the edit button returns no editor and ends learning. Drive was moved
    // to only one value, so it found no range and is dropped, leaving Gain alone.
    EXPECT_EQ(Plugin().OpenLFOEditor(0, true), nullptr);
    EXPECT_FALSE(objects->IsModulatorLearning(0));
    ASSERT_EQ(Modulator().targets.GetCount(), 1) << "Drive learned one value only";
    // Find can return null; no slot at all, or a slot that is not kept, both count as no window.
    const MSubEditors::Slot* slot = Plugin().GetSubEditors().Find(MSubEditorKind::kModulator, 0);
    EXPECT_TRUE(!slot || !slot->kept) << "no window was made";
}

}  // namespace
