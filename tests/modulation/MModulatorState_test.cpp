/*
 * Tests saving and loading a modulator's settings as XML, both alone and inside the plug-in's
 * state chunk. The ModulatorState fixture builds a plug-in with two modulators, one to write from
 * and one to read into. Its Store and Load helpers both call MLFO::Store, once with a writing
 * context and once with a reading one, so a single method serves both directions; its complete
 * flag chooses a full state or a preset. Scramble moves every record and plain field off its
 * defaults, so a round trip shows that each one was written and read back. Other tests cover older
 * and partial elements, the clamping of read values, the side chain switch, which modulators a
 * list writes, how targets are read, typed texts, and a state with 64 drawn shapes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modulation/MLFO.h"
#include "tests/modulation/EngineTestSupport.h"

namespace {

using engine_test::ReadFrom;
using engine_test::Written;

class ModulatorState : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Two modulators: one is the source that gets scrambled, the other receives the text it
        // writes.
        MModulationEngineConfiguration configuration;
        configuration.modulators = 2;
        plugin = Make(configuration);
        gain = IndexOf(*plugin, "Gain");
        drive = IndexOf(*plugin, "Drive");
        // Asserting in SetUp stops each test early if either parameter name is missing from the
        // plug-in.
        ASSERT_GE(gain, 0);
        ASSERT_GE(drive, 0);
    }
    MLFO& Modulator(int32_t i) { return *EngineOf(*plugin).modulators[i]; }

    std::string Store(MLFO& modulator, bool complete)
    {
        // Written gathers the text that a writing context produces; ReadFrom below feeds text to
        // the same Store through a reading context.
        return Written([&](XMLStoreContext& context) { modulator.Store(context, complete); });
    }
    void Load(MLFO& modulator, const std::string& text, bool complete)
    {
        ReadFrom(text, [&](XMLStoreContext& context) { modulator.Store(context, complete); });
    }

    // Every record and plain field away from both its reset default and its
    // read default, and two targets.
    void Scramble(MLFO& m)
    {
        // Each bool goes to 1 and each integer to one above its minimum. Every other record goes
        // to 37.11% of its range, for example 0.3711 for a record running 0 to 1.
        for (int32_t r = 0; r < LFORecordCount; ++r) {
            MPluginParameterInfo& record = m.records[r];
            switch (record.kind) {
            case MPluginParameterInfo::KindBool:
                record.onOff.value = 1;
                break;
            case MPluginParameterInfo::KindInteger:
                record.integer.value = record.integer.minimum + 1;
                break;
            default:
                record.StoreValue(record.minimum + 0.3711 * (record.maximum - record.minimum));
                break;
            }
        }
        m.hiSpeed = true;
        m.restoreWhenDisabled = true;
        m.phaseSyncGroup = 3;
        m.mode = LFOModePitch;
        m.automationRead = true;
        m.automationWrite = true;
        m.followerProjection = true;
        m.maximize = true;
        m.followerMode = 3;
        m.envelopeSource = 0;
        m.actionOn = 2;
        m.actionOff = 5;
        m.envelopeProjection = true;
        m.randomMode = 1;
        m.syncToLFO = true;
        m.randomProjection = true;
        m.autoTuneEnable = true;
        m.sync.enabled = true;
        m.envelope.attack = 0.25;
        m.midiReset.enabled = 1;
        m.midiReset.maxNote = 100;
        m.followerSettings.threshold = 0.125;
        // The first target is the object the modulator keeps. The second is added with
        // useFirstRange on and disabled, so both flags can be checked after reading.
        MLFOParameter& first = m.FirstTarget();
        first.SetTargetParameter(gain, *plugin);
        first.parameterEnabled = true;
        first.valueRecord.StoreValue(0.2);
        first.maxValueRecord.StoreValue(0.9);
        first.rangeRecord.StoreValue(0.3);
        first.rangeMode = RangeDownOnly;
        first.invert = true;
        first.shapeEnabled = true;
        first.valueBackup = 0.625;
        auto second = std::make_unique<MLFOParameter>();
        second->SetTargetParameter(drive, *plugin);
        second->useFirstRange = true;
        second->parameterEnabled = false;
        m.targets.list.Add(std::move(second));
    }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    int32_t gain = -1;
    int32_t drive = -1;
};

double Number(const MLFO& m, int32_t r)
{
    // Reads any record through Value, whatever its kind, so integer, bool and continuous records
    // can all be compared as doubles.
    return m.Value(static_cast<MLFORecord>(r));
}

std::string Name(const MLFO& m, int32_t r)
{
    // The record's name as UTF-8, used only to label failure messages.
    const MCHARBuffer text = m.records[r].name.ToUTF8(true);
    return std::string(text.GetPointer());
}

// What is written is read back, field by field, and writes the same text
// again.
TEST_F(ModulatorState, CompleteRoundTripKeepsEverySetting)
{
    MLFO& source = Modulator(0);
    Scramble(source);
    const std::string text = Store(source, true);
    MLFO& copy = Modulator(1);
    Load(copy, text, true);
    // Storing the copy has to give the very same text, so nothing read was dropped or changed.
    EXPECT_EQ(Store(copy, true), text);
    for (int32_t r = 0; r < LFORecordCount; ++r) {
        // The automated value is the host's.
        if (r == LFOAutomatedValue)
            continue;
        // The tolerance grows with the size of the value: a value of -40 is allowed 4.1e-8.
        EXPECT_NEAR(Number(copy, r), Number(source, r), 1e-9 * (1 + std::fabs(Number(source, r)))) << Name(source, r);
    }
    EXPECT_TRUE(copy.hiSpeed && copy.restoreWhenDisabled && copy.automationRead && copy.automationWrite);
    EXPECT_EQ(copy.phaseSyncGroup, 3);
    EXPECT_EQ(copy.mode, LFOModePitch);
    EXPECT_TRUE(copy.followerProjection && copy.maximize && copy.envelopeProjection && copy.randomProjection);
    EXPECT_EQ(copy.followerMode, 3u);
    EXPECT_EQ(copy.envelopeSource, 0u);
    EXPECT_EQ(copy.actionOn, 2u);
    EXPECT_EQ(copy.actionOff, 5u);
    EXPECT_EQ(copy.randomMode, 1u);
    EXPECT_TRUE(copy.syncToLFO && copy.autoTuneEnable && copy.sync.enabled);
    EXPECT_DOUBLE_EQ(copy.envelope.attack, 0.25);
    EXPECT_EQ(copy.midiReset.maxNote, 100);
    EXPECT_DOUBLE_EQ(copy.followerSettings.threshold, 0.125);
    // The follower's attack setting matches its record after reading, so the settings are derived
    // from the records that were read.
    EXPECT_DOUBLE_EQ(copy.followerSettings.attack, copy.Value(FollowerAttack));
    EXPECT_TRUE(copy.enabledState);
    ASSERT_EQ(copy.targets.GetCount(), 2);
    const MLFOParameter& first = copy.targets[0];
    EXPECT_EQ(first.parameterIndex, gain);
    EXPECT_DOUBLE_EQ(first.valueRecord.value, 0.2);
    EXPECT_DOUBLE_EQ(first.maxValueRecord.value, 0.9);
    EXPECT_DOUBLE_EQ(first.rangeRecord.value, 0.3);
    EXPECT_EQ(first.rangeMode, RangeDownOnly);
    EXPECT_TRUE(first.invert && first.shapeEnabled);
    EXPECT_DOUBLE_EQ(first.valueBackup, 0.625);
    EXPECT_EQ(copy.targets[1].parameterIndex, drive);
    EXPECT_TRUE(copy.targets[1].useFirstRange);
    EXPECT_FALSE(copy.targets[1].parameterEnabled);
}

TEST_F(ModulatorState, PresetNeitherWritesNorReadsEnabledOrTargets)
{
    MLFO& source = Modulator(0);
    Scramble(source);
    const std::string preset = Store(source, false);
    // A preset carries no Enabled attribute and none of the target list's element or attribute
    // names.
    EXPECT_EQ(engine_test::ParseXML(preset)->FindAttribute("Enabled"), nullptr);
    for (const char* key : {"ParameterListPreset", "<Parameter ", "ParameterName"})
        EXPECT_EQ(preset.find(key), std::string::npos) << key;
    EXPECT_NE(engine_test::ParseXML(Store(source, true))->FindAttribute("Enabled"), nullptr);

    MLFO& target = Modulator(1);
    target.FirstTarget().SetTargetParameter(drive, *plugin);
    target.FirstTarget().parameterEnabled = true;
    // Before reading, the target is disabled and points at Drive. Reading a complete state as a
    // preset has to leave both as they are, while still taking settings such as the mode.
    target.SetEnabledValue(false);
    // A complete state with Enabled on and a Gain target, read as a preset.
    Load(target, Store(source, true), false);
    EXPECT_FALSE(target.IsEnabled());
    ASSERT_EQ(target.targets.GetCount(), 1);
    EXPECT_EQ(target.FirstTarget().parameterIndex, drive);
    EXPECT_EQ(target.mode, LFOModePitch);
}

TEST_F(ModulatorState, ReadingOlderAndPartialElements)
{
    struct Case {
        const char* what;
        const char* xml;
        uint32_t mode;
        uint32_t envelopeSource;
        uint32_t actionOff;
    };
    // Each row gives the mode, envelope source and ActionOff expected after reading. An older
    // Envelope Enabled="1" switch gives the follower mode; Enabled="0" gives Normal even when Mode
    // says Random. Threshold="MIDI" sets the source to 0. Names match without regard to case, and
    // an unknown name gives the first value.
    const Case cases[] = {
        {"empty element: read defaults", "<LFO0/>", LFOModeNormal, 1, 3},
        {"older follower switch", "<LFO0><Envelope Enabled=\"1\"/></LFO0>", LFOModeEnvelope, 1, 3},
        {"older follower switch off", "<LFO0 Mode=\"Random\"><Envelope Enabled=\"0\"/></LFO0>", LFOModeNormal, 1, 3},
        {"MIDI triggering", "<LFO0><AudioEnvelope Threshold=\"MIDI\"/></LFO0>", LFOModeNormal, 0, 3},
        {"names ignore case", "<LFO0 Mode=\"midi envelope\"><MIDIEnvelope ActionOff=\"STOP\"/></LFO0>",
         LFOModeMIDIEnvelope, 1, 4},
        {"unknown names give the first value", "<LFO0 Mode=\"Sideways\"><MIDIEnvelope ActionOff=\"x\"/></LFO0>",
         LFOModeNormal, 1, 0},
    };
    for (const Case& c : cases) {
        MLFO& m = Modulator(0);
        // The reset followed by the Pitch mode makes each row show the mode that reading sets, not
        // one left over from the row before.
        m.SetDefaults();
        m.mode = LFOModePitch;
        Load(m, c.xml, true);
        EXPECT_EQ(m.mode, c.mode) << c.what;
        EXPECT_EQ(m.envelopeSource, c.envelopeSource) << c.what;
        EXPECT_EQ(m.actionOff, c.actionOff) << c.what;
    }
    // Counts read from a state come into their range.
    MLFO& m = Modulator(0);
    // PhaseSyncGroup is clamped into 0 to 4, so 99 reads as 4 and -3 as 0. Each time, Length -40
    // reads as 0 and Type 9 as the last sync type.
    for (const auto& [stored, group] : {std::pair{"99", 4}, std::pair{"-3", 0}, std::pair{"2", 2}}) {
        Load(m, std::string("<LFO0 PhaseSyncGroup=\"") + stored + "\"><Sync Length=\"-40\" Type=\"9\"/></LFO0>", true);
        EXPECT_EQ(m.phaseSyncGroup, group) << stored;
        EXPECT_EQ(m.records[SyncLength].integer.value, 0);
        EXPECT_EQ(m.records[SyncType].integer.value, MLFOSync::kTypeCount - 1);
    }
    // Numbers read come into their records' ranges.
    Load(m, "<LFO0 Frequency=\"5\"><Envelope LevelMin=\"-500\" Attack=\"nan\"/><Pitch ShiftOctaves=\"99\" "
            "ShiftSemitones=\"-99\"/></LFO0>",
         true);
    // Frequency 5 comes down to 1.0, LevelMin -500 up to -120, an Attack of "nan" becomes 0, 99
    // octaves become 10, and -99 semitones become -24.
    EXPECT_DOUBLE_EQ(m.Value(LFOFrequency), 1.0);
    EXPECT_DOUBLE_EQ(m.Value(FollowerLevelMin), -120.0);
    EXPECT_DOUBLE_EQ(m.Value(FollowerAttack), 0.0);
    EXPECT_EQ(m.Value(PitchShiftOctaves), 10);
    EXPECT_EQ(m.Value(PitchShiftSemitones), -24);
    // The read defaults that differ from a reset's.
    Load(m, "<LFO0/>", true);
    EXPECT_TRUE(m.followerProjection && m.envelopeProjection && m.randomProjection);
    EXPECT_EQ(m.followerMode, 0u);
    EXPECT_DOUBLE_EQ(m.Value(PitchSpeed), 1.0);
    EXPECT_DOUBLE_EQ(m.Value(PitchMaxRecognizedFrequency), 4.301029995663981);
    EXPECT_DOUBLE_EQ(m.Value(EnvelopeThresholdOn), 0.1778279410038923);
}

// The test effect declaring no input bus: the modulators get no side chain.
int64_t NoInputBusEffectInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    // On the creating call the object is null: an MTestEffect is made, its input buses are set to
    // none, and it is passed on. Every later call passes the existing object straight through.
    if (object == nullptr) {
        auto* effect = new MTestEffect();
        effect->GetDescription().inputBusCount = 0;
        object = static_cast<MPlugin*>(effect);
    }
    return TestEffectInterface(object, code, arguments);
}

TEST_F(ModulatorState, SideChainIsLeftAloneWithoutASideChainInput)
{
    MModulationEngineConfiguration configuration;
    configuration.modulators = 1;
    std::unique_ptr<MVantrelAudioEffectPlugin> own = Make(configuration, &NoInputBusEffectInterface);
    // Even without a declared input bus the plug-in reports one. The SideChain switch is then
    // neither written nor read: loading "0" leaves it at 1.
    ASSERT_EQ(own->GetInputBusCount(), 1);
    MLFO& m = *EngineOf(*own).modulators[0];
    m.records[LFOSideChain].onOff.value = 1;
    EXPECT_EQ(engine_test::ParseXML(Store(m, true))->FindAttribute("SideChain"), nullptr);
    Load(m, "<LFO0 SideChain=\"0\"/>", true);
    EXPECT_EQ(m.records[LFOSideChain].onOff.value, 1);
}

// The effect takes one input bus; the side chain added for the modulators
// keeps their switch in the state.
TEST_F(ModulatorState, SideChainIsKeptWithTheModulatorsSideChainInput)
{
    ASSERT_EQ(plugin->GetInputBusCount(), 2);
    MLFO& m = Modulator(0);
    m.records[LFOSideChain].onOff.value = 1;
    const std::unique_ptr<MXMLItem> element = engine_test::ParseXML(Store(m, true));
    const MAttribute* written = element->FindAttribute("SideChain");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->value, MString("1"));
    // With the side chain input, a missing SideChain attribute reads as off.
    Load(m, "<LFO0/>", true);
    EXPECT_EQ(m.records[LFOSideChain].onOff.value, 0);
    Load(m, "<LFO0 SideChain=\"1\"/>", true);
    EXPECT_EQ(m.records[LFOSideChain].onOff.value, 1);
}

TEST_F(ModulatorState, ListLeavesOutModulatorsWithoutATargetInUse)
{
    // Modulator 1 has a target, but it is disabled, so the list writes LFO0 only.
    MModulationEngineImpl& engine = EngineOf(*plugin);
    Scramble(Modulator(0));
    Modulator(1).FirstTarget().SetTargetParameter(gain, *plugin);
    Modulator(1).FirstTarget().parameterEnabled = false;
    const std::string text =
        Written([&](XMLStoreContext& context) { StoreModulatorList(context, engine.modulators, "LFO", 0); });
    EXPECT_NE(text.find("<LFO0"), std::string::npos);
    EXPECT_EQ(text.find("<LFO1"), std::string::npos);

    // Reading the list resets a modulator that has no element: the Random mode and 0.9 go back to
    // Normal and 0.1, and it is not in use.
    Modulator(1).mode = LFOModeRandom;
    Modulator(1).records[LFOFrequency].StoreValue(0.9);
    ReadFrom(text, [&](XMLStoreContext& context) { StoreModulatorList(context, engine.modulators, "LFO", 0); });
    EXPECT_EQ(Modulator(1).mode, LFOModeNormal);
    EXPECT_DOUBLE_EQ(Modulator(1).Value(LFOFrequency), 0.1);
    EXPECT_FALSE(Modulator(1).IsInUse());
    EXPECT_EQ(Modulator(0).targets.GetCount(), 2);
}

TEST_F(ModulatorState, ReadTargetsKeepTheFirstObject)
{
    MLFO& m = Modulator(0);
    // The first Parameter element fills the existing first object instead of replacing it.
    // FullRange="1" reads as RangeFull.
    const MLFOParameter* firstObject = &m.FirstTarget();
    Load(m,
         "<LFO0><Parameter ParameterName=\"Drive\" FullRange=\"1\"/><Parameter ParameterName=\"Gain\"/>"
         "<Parameter ParameterName=\"Mix\" Value=\"1.5\" MaxValue=\"-3\"/></LFO0>",
         true);
    ASSERT_EQ(m.targets.GetCount(), 3);
    EXPECT_EQ(&m.FirstTarget(), firstObject);
    EXPECT_EQ(m.targets[0].parameterIndex, drive);
    EXPECT_EQ(m.targets[0].rangeMode, RangeFull);
    EXPECT_EQ(m.targets[1].parameterIndex, gain);
    // Missing fields read as 0.5, 1, 1 and "Up and down"; stored values are
    // clamped into 0 .. 1.
    EXPECT_DOUBLE_EQ(m.targets[1].valueRecord.value, 0.5);
    EXPECT_DOUBLE_EQ(m.targets[1].maxValueRecord.value, 1.0);
    EXPECT_DOUBLE_EQ(m.targets[1].rangeRecord.value, 1.0);
    EXPECT_EQ(m.targets[1].rangeMode, RangeUpAndDown);
    // Value 1.5 is clamped down to 1, and MaxValue -3 up to 0.
    EXPECT_DOUBLE_EQ(m.targets[2].valueRecord.value, 1.0);
    EXPECT_DOUBLE_EQ(m.targets[2].maxValueRecord.value, 0.0);
}

TEST_F(ModulatorState, TargetWithoutShapeKeepsItsShape)
{
    // A target element with no Shape child leaves the shape and its switch alone. An empty Shape
    // element turns the shape off.
    MLFOParameter target;
    target.shapeEnabled = true;
    target.shape[1].y = 0.25;
    ReadFrom("<Parameter ParameterName=\"Gain\"/>",
             [&](XMLStoreContext& context) { target.Store(context, *plugin); });
    EXPECT_TRUE(target.shapeEnabled);
    EXPECT_DOUBLE_EQ(target.shape[1].y, 0.25);
    ReadFrom("<Parameter ParameterName=\"Gain\"><Shape/></Parameter>",
             [&](XMLStoreContext& context) { target.Store(context, *plugin); });
    EXPECT_FALSE(target.shapeEnabled);

    // A valueBackup of -1 is not written at all.
    target.valueBackup = -1;
    EXPECT_EQ(Written([&](XMLStoreContext& context) { target.Store(context, *plugin); }).find("ValueBackup"),
              std::string::npos);
}

// The declarations: reset values and the texts typed into them.
TEST_F(ModulatorState, DeclarationsResetAndParseTypedTexts)
{
    MLFO& m = Modulator(0);
    Scramble(m);
    m.SetDefaults();
    for (int32_t r = 0; r < LFORecordCount; ++r) {
        const MPluginParameterInfo& record = m.records[r];
        const double reset = record.kind == MPluginParameterInfo::KindInteger ? record.integer.defaultValue
                             : record.kind == MPluginParameterInfo::KindBool  ? record.onOff.defaultValue
                                                                               : record.defaultValue;
        EXPECT_EQ(Number(m, r), reset) << Name(m, r);
    }
    EXPECT_EQ(m.targets.GetCount(), 1);
    EXPECT_FALSE(m.FirstTarget().parameterEnabled);
    EXPECT_EQ(m.followerMode, 2u);

    struct Case {
        MLFORecord record;
        const char* typed;
        double expected;
    };
    // The typed text is converted into the record's value. -6 becomes 10^(-6/20) ≈ 0.50119; 90
    // becomes 90/360 = 0.25; 1000 becomes log10(1000) = 3; 200 becomes 2.0; 250 becomes 0.25. "0"
    // is refused for the bandpass maximum, so its value stays where it was.
    const Case cases[] = {
        {FollowerThreshold, "-6", 0.5011872336272722},
        {FollowerPhase, "90", 0.25},
        {FollowerBandpassMax, "0", 4.301029995663981}, // refused: unchanged
        {FollowerBandpassMin, "1000", 3.0},
        {RandomSpeed, "200", 2.0},
        {FollowerAttack, "250", 0.25},
    };
    for (const Case& c : cases) {
        MPluginParameterInfo& record = m.records[c.record];
        MString ignored;
        record.converter(ignored, record, MString(c.typed));
        EXPECT_NEAR(record.value, c.expected, 1e-12) << c.typed;
    }
    MString shown;
    m.records[RandomSpeed].converter(shown, m.records[RandomSpeed], MString());
    EXPECT_EQ(shown, MString("200.0%"));
}

}  // namespace

namespace {

// The chunk the plug-in writes for its host.
std::vector<char> StateChunk(MVantrelAudioEffectPlugin& plugin)
{
    // The chunk is written to memory, the stream is rewound to its start, and the whole chunk is
    // then copied into a byte vector.
    MMemoryStream chunk;
    plugin.SaveStateChunk(chunk);
    std::vector<char> bytes(static_cast<size_t>(chunk.GetSize()));
    chunk.Seek(0, MStream::kFromStart);
    chunk.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

class LargeModulatorState : public engine_test::EngineTest {};

// Every one of the 64 modulators in use, each with a shape drawn across the
// whole graph: drawing puts one point in each pixel column, about 1,260 on
// a screen 1,280 pixels wide. The state (80,640 points, past the 250,000
// attributes the reader once refused) restores whole, every point.
TEST_F(LargeModulatorState, SixtyFourDrawnShapesRestoreWhole)
{
    // 1,260 points in each of 64 shapes makes 80,640 points.
    constexpr int32_t kPoints = 1260;
    MModulationEngineConfiguration configuration;
    configuration.modulators = MModulationEngineConfiguration::kMaxModulators;
    auto plugin = Make(configuration);
    const int32_t gain = IndexOf(*plugin, "Gain");
    MModulationEngineImpl& engine = EngineOf(*plugin);
    ASSERT_EQ(engine.modulators.GetCount(), 64);
    for (int32_t m = 0; m < 64; ++m) {
        MLFO& modulator = *engine.modulators[m];
        modulator.FirstTarget().SetTargetParameter(gain, *plugin);
        modulator.FirstTarget().parameterEnabled = true;
        MEnvelope& shape = modulator.shape.envelope;
        // The shape's existing points are cleared first, so it holds exactly kPoints drawn points.
        shape.points.ClearPointerArray(false, true);
        for (int32_t i = 0; i < kPoints; ++i)
            shape.AddPoint(MEnvelopePoint((i + 0.5) / kPoints, std::sin(0.01 * i + m), PointFlagLockSides | PointFlagProportional));
    }
    const std::vector<char> chunk = StateChunk(*plugin);

    auto copy = Make(configuration);
    // The chunk is loaded into a second plug-in with the same configuration, so each modulator has
    // a counterpart to compare with.
    ASSERT_TRUE(copy->LoadStateChunk(chunk.data(), static_cast<int32_t>(chunk.size())));
    MModulationEngineImpl& loaded = EngineOf(*copy);
    int32_t wrong = 0;
    for (int32_t m = 0; m < 64; ++m) {
        const MEnvelope& shape = loaded.modulators[m]->shape.envelope;
        ASSERT_EQ(shape.GetCount(), kPoints) << m;
        // Written with 12 significant digits.
        for (int32_t i = 0; i < kPoints; ++i)
            wrong += std::fabs(shape[i].x - (i + 0.5) / kPoints) > 1e-12 ||
                     std::fabs(shape[i].y - std::sin(0.01 * i + m)) > 1e-11;
    }
    // Counts the points whose x is off by more than 1e-12 or whose y is off by more than 1e-11;
    // none may be.
    EXPECT_EQ(wrong, 0);
}

}  // namespace
