/*
 * Tests MMIDIControllers on a real plug-in with three controller assignments and two note
 * controllers. The tests cover how controller values, notes and pitch bend are mapped onto
 * parameters. They check that the whole state round-trips through XML and obeys the
 * keep-from-presets switch, and that damaged stored records read back within range. They also
 * check how AttachMIDIController hands out free assignments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/MException.h"
#include "modulation/MMIDIControllers.h"
#include "tests/modulation/EngineTestSupport.h"

namespace {

using engine_test::ReadFrom;
using engine_test::Written;

class MIDIControllerAssignments : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        plugin = MakeWithControllers(3, 2);
        controllers = EngineOf(*plugin).controllers.get();
        gain = IndexOf(*plugin, "Gain");
        drive = IndexOf(*plugin, "Drive");
        ASSERT_GE(gain, 0);
        ASSERT_GE(drive, 0);
    }
    // Binds assignment i to a parameter, channel and controller, maps it over the whole 0 to 1
    // interval and switches it on.
    MControllerAssignment& Assign(int32_t i, int32_t parameter, int32_t channel, int32_t controller)
    {
        MControllerAssignment& a = *controllers->assignments[i];
        a.parameterIndex = parameter;
        a.parameterName = plugin->GetParameterID(parameter);
        a.channel = channel;
        a.controller = controller;
        a.fullRange = RangeInterval;
        a.valueRecord.StoreValue(0);
        a.maxValueRecord.StoreValue(1);
        a.SetEnabled(true);
        return a;
    }
    double Value(int32_t parameter) { return plugin->GetParameter(parameter); }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    MMIDIControllers* controllers = nullptr;
    int32_t gain = -1;
    int32_t drive = -1;
};

// Channel 0 listens to every channel; the others to their own.
TEST_F(MIDIControllerAssignments, ChannelsAndControllersMatch)
{
    const int32_t mix = IndexOf(*plugin, "Mix");
    Assign(0, gain, 0, 7);
    Assign(1, drive, 3, 7);
    Assign(2, mix, 2, 7);
    const double mixBefore = Value(mix);
    // Gain on channel 0 and Drive on channel 3 both take the value sent on channel 3, while Mix on
    // channel 2 stays put.
    controllers->ProcessControllerAssignments(3, 7, 0.25);
    EXPECT_NEAR(Value(gain), 0.25, 1e-9);
    EXPECT_NEAR(Value(drive), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(Value(mix), mixBefore);
    controllers->ProcessControllerAssignments(3, 8, 0.75); // another controller
    EXPECT_NEAR(Value(gain), 0.25, 1e-9);
    // With the master switch off, no assignment responds.
    controllers->controllersEnabled = false;
    controllers->ProcessControllerAssignments(3, 7, 0.75);
    EXPECT_NEAR(Value(gain), 0.25, 1e-9);
}

TEST_F(MIDIControllerAssignments, IntervalMapsBothEndsAndInverts)
{
    MControllerAssignment& a = Assign(0, gain, 0, 1);
    a.valueRecord.StoreValue(0.2);
    a.maxValueRecord.StoreValue(0.8);
    struct Case {
        bool invert;
        double in;
        double out;
    };
    // Without invert the output is Value + in × (MaxValue - Value), so 0.5 gives 0.2 + 0.5 × 0.6 =
    // 0.5; invert swaps the ends.
    const Case cases[] = {{false, 0, 0.2}, {false, 1, 0.8}, {false, 0.5, 0.5}, {true, 0, 0.8}, {true, 1, 0.2}};
    for (const Case& c : cases) {
        a.invertRecord.onOff.value = c.invert ? 1 : 0;
        controllers->ProcessControllerAssignments(1, 1, c.in);
        EXPECT_NEAR(Value(gain), c.out, 1e-9) << c.invert << " " << c.in;
    }
}

TEST_F(MIDIControllerAssignments, NoteVelocityNoteControllersAndBend)
{
    // Drive follows the velocity of note-ons, here 0.5.
    Assign(0, drive, 0, ControllerNoteOnVelocity);
    MNoteController& pitch = *controllers->noteControllers[0];
    pitch.parameterIndex = gain;
    pitch.enabledRecord.onOff.value = 1;
    // Pitch drives Gain on a log frequency scale: (log10(f) - log10(20)) / 3 puts 20 Hz at 0 and
    // 20 kHz at 1.
    pitch.mode = NoteControllerLogarithmic;
    pitch.valueRecord.StoreValue(0);
    pitch.maxValueRecord.StoreValue(1);
    MNoteController& gate = *controllers->noteControllers[1];
    const int32_t mix = IndexOf(*plugin, "Mix");
    gate.parameterIndex = mix;
    gate.enabledRecord.onOff.value = 1;
    // On/off in all octaves on note 48: note 60, one octave up, switches Mix to MaxValue 0.9 while
    // held and back to Value 0.1 on release.
    gate.mode = NoteControllerOnOffAllOctaves;
    gate.note = 48;
    gate.valueRecord.StoreValue(0.1);
    gate.maxValueRecord.StoreValue(0.9);

    controllers->noteControllersEnabled = true;
    controllers->ProcessNote(1, 60, 0.5, true, 0);
    EXPECT_NEAR(Value(drive), 0.5, 1e-9);
    // Note 60 is 523.25 Hz: (log10(523.25) - log10(20)) / 3.
    EXPECT_NEAR(Value(gain), (std::log10(523.2511306011972) - 1.3010299956639813) / 3, 1e-9);
    EXPECT_NEAR(Value(mix), 0.9, 1e-9);
    // A bend of two semitones while the note is held.
    controllers->ProcessPitchBend(1, 2);
    // The bend multiplies the held note's frequency by 2^(2/12) before the same log mapping is
    // applied.
    EXPECT_NEAR(Value(gain), (std::log10(523.2511306011972 * std::exp2(2.0 / 12)) - 1.3010299956639813) / 3, 1e-9);
    controllers->ProcessNote(1, 60, 0.25, false, 2);
    EXPECT_NEAR(Value(drive), 0.5, 1e-9); // 131: note-ons only
    EXPECT_NEAR(Value(mix), 0.1, 1e-9);
    const double held = Value(gain);
    controllers->ProcessPitchBend(1, -2); // no note held any more
    EXPECT_DOUBLE_EQ(Value(gain), held);
    controllers->ProcessNote(1, 61, 1, false, 0); // a stray note-off keeps the count at 0
    EXPECT_EQ(controllers->heldNotes, 0);
}

TEST_F(MIDIControllerAssignments, StateRoundTripAndPresets)
{
    MControllerAssignment& a = Assign(1, drive, 5, 129);
    a.valueRecord.StoreValue(0.125);
    a.maxValueRecord.StoreValue(0.625);
    a.rangeRecord.StoreValue(0.5);
    a.fullRange = RangeDownOnly;
    a.invertRecord.onOff.value = 1;
    MNoteController& n = *controllers->noteControllers[0];
    n.enabledRecord.onOff.value = 1;
    n.parameterName = "Gain";
    n.mode = NoteControllerSwitchAllOctaves;
    n.channel = 2;
    n.note = 50;
    controllers->noteControllersEnabled = true;
    controllers->doNotLoadFromPresets = true;
    // Writes the full state once, with the master and preset switches set, as the reference text.
    const std::string text = Written([&](XMLStoreContext& context) { controllers->Store(context, false); });

    MMIDIControllers copy(*plugin);
    copy.Create(3, 2);
    ReadFrom(text, [&](XMLStoreContext& context) { copy.Store(context, false); });
    // Writing the copy again must give the same text, so nothing is lost or changed on the way.
    EXPECT_EQ(Written([&](XMLStoreContext& context) { copy.Store(context, false); }), text);
    const MControllerAssignment& b = *copy.assignments[1];
    EXPECT_TRUE(b.IsEnabled());
    EXPECT_FALSE(copy.assignments[0]->IsEnabled());
    EXPECT_EQ(b.parameterIndex, drive);
    EXPECT_EQ(b.channel, 5);
    EXPECT_EQ(b.controller, 129);
    EXPECT_EQ(b.fullRange, RangeDownOnly);
    EXPECT_DOUBLE_EQ(b.valueRecord.value, 0.125);
    EXPECT_DOUBLE_EQ(b.maxValueRecord.value, 0.625);
    EXPECT_DOUBLE_EQ(b.rangeRecord.value, 0.5);
    EXPECT_EQ(b.invertRecord.onOff.value, 1);
    EXPECT_EQ(copy.noteControllers[0]->mode, NoteControllerSwitchAllOctaves);
    EXPECT_EQ(copy.noteControllers[0]->parameterIndex, gain);
    EXPECT_EQ(copy.noteControllers[0]->note, 50);
    EXPECT_TRUE(copy.noteControllersEnabled && copy.doNotLoadFromPresets);

    // A preset's state leaves the assignments alone while they are kept from
    // presets; a state that is no preset replaces them.
    const std::string empty = "<settings ControllersEnabled=\"0\"><Controllers/></settings>";
    // Read as a preset while doNotLoadFromPresets is set, so both the assignments and the master
    // switch stay as they were.
    ReadFrom(empty, [&](XMLStoreContext& context) { copy.Store(context, true); });
    EXPECT_TRUE(copy.assignments[1]->IsEnabled());
    EXPECT_TRUE(copy.controllersEnabled);
    // Read as no preset: the empty list switches assignment 1 off and the master switch follows
    // the 0.
    ReadFrom(empty, [&](XMLStoreContext& context) { copy.Store(context, false); });
    EXPECT_FALSE(copy.assignments[1]->IsEnabled());
    EXPECT_FALSE(copy.controllersEnabled);
}

TEST_F(MIDIControllerAssignments, StoredRecordsReadSafely)
{
    struct Case {
        const char* xml;
        uint32_t mode;
        int32_t channel;
        int32_t note;
    };
    // Logarithmic picks linear or log when Mode is absent. A Mode text is matched without case and
    // wins over Logarithmic, and an unmatched Mode gives linear. Channel 99 clamps to 16 and Note
    // -4 clamps to 0. An empty element gives log, channel 0 and note 48.
    const Case cases[] = {
        {"<NoteController0 Logarithmic=\"0\"/>", NoteControllerLinear, 0, 48},
        {"<NoteController0 Logarithmic=\"1\"/>", NoteControllerLogarithmic, 0, 48},
        {"<NoteController0 Mode=\"on/off (ALL octaves)\" Logarithmic=\"0\"/>", NoteControllerOnOffAllOctaves, 0, 48},
        {"<NoteController0 Mode=\"On/Off (all\" Channel=\"99\" Note=\"-4\"/>", NoteControllerLinear, 16, 0},
        {"<NoteController0/>", NoteControllerLogarithmic, 0, 48},
    };
    for (const Case& c : cases) {
        MNoteController controller;
        ReadFrom(c.xml, [&](XMLStoreContext& context) { controller.Store(context, plugin.get()); });
        EXPECT_EQ(controller.mode, c.mode) << c.xml;
        EXPECT_EQ(controller.channel, c.channel) << c.xml;
        EXPECT_EQ(controller.note, c.note) << c.xml;
    }
    MControllerAssignment assignment;
    ReadFrom("<Controller0 Controller=\"4000\" FullRange=\"9\" Value=\"2\"/>",
             [&](XMLStoreContext& context) { assignment.Store(context, plugin.get()); });
    // Out-of-range values are pulled back: controller 4000 to ControllerNoteOnVelocity, FullRange
    // 9 to RangeInterval and Value 2 to 1.
    EXPECT_EQ(assignment.controller, ControllerNoteOnVelocity);
    EXPECT_EQ(assignment.fullRange, RangeInterval);
    EXPECT_DOUBLE_EQ(assignment.valueRecord.value, 1);
}

TEST_F(MIDIControllerAssignments, AttachingTakesAFreeAssignmentOrFails)
{
    controllers->controllersEnabled = false;
    Assign(0, gain, 4, 9); // switched off by the first attach
    // The first attach switches the master on and takes assignment 0, rebinding it to Drive on
    // channel 0, controller 1, over the full interval.
    EXPECT_EQ(controllers->AttachMIDIController("Drive"), 0);
    EXPECT_TRUE(controllers->controllersEnabled);
    MControllerAssignment& taken = *controllers->assignments[0];
    EXPECT_TRUE(taken.IsEnabled());
    EXPECT_EQ(taken.parameterIndex, drive);
    EXPECT_EQ(taken.channel, 0);
    EXPECT_EQ(taken.controller, 1);
    EXPECT_EQ(taken.fullRange, RangeInterval);
    EXPECT_EQ(controllers->AttachMIDIController("drive"), 0); // the same name, any case
    // Each new name takes the next assignment, until all three are bound.
    EXPECT_EQ(controllers->AttachMIDIController("Gain"), 1);
    EXPECT_EQ(controllers->AttachMIDIController("Mix"), 2);
    try {
        // With every assignment in use, attaching throws MException instead of returning an index.
        controllers->AttachMIDIController("Cutoff");
        ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.GetMessage(), MString("Sorry, all controllers are already in use."));
    }
}

}  // namespace
