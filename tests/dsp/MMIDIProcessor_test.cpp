/*
 * Tests the MIDI processor tree. A root MMIDIProcessor turns each event's status and data bytes
 * into calls, keeps its own bookkeeping and passes the calls on to its children; here the child is
 * a Recorder that logs each call as a line of text. Through the log the tests check velocity,
 * controller and pitch-bend scaling, held-note and sustain counts in every node, the all-notes-off
 * and mono sweeps, channel masks, enabled flags, exceptions from children, and positions worked
 * out from tempo and rate. They also cover the bytes an MMIDIOutBase sends for a note, and how
 * MMIDIResetProcessor stores and clamps its settings.
 */
#include "dsp/MMIDIProcessor.h"

#include "core/MException.h"
#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A child that writes every call it receives into a log line.
class Recorder : public MMIDIProcessorBase {
public:
    // One line per call, in the order the calls arrive.
    std::vector<std::string> log;

    // Logs the call and then runs the base reset, so the base's own reset work still happens.
    void Reset() override
    {
        log.push_back("reset");
        MMIDIProcessorBase::Reset();
    }
    // Logs note-ons and note-offs with the channel, note, velocity and held counts the event
    // carries; it does not call the base.
    void ProcessNotePerform(MMIDINoteEvent& e) override
    {
        log.push_back(Note(e.kind == MMIDINoteEvent::kNoteOn ? "on" : "off", e));
    }
    // Note-offs that the bookkeeping makes itself, on a sustain release or an all-notes-off sweep,
    // arrive here and are logged as "made off".
    void ProcessNoteOffPerform(MMIDINoteEvent& e) override { log.push_back(Note("made off", e)); }
    void ProcessPressure(MMIDINoteEvent& e) override { log.push_back(Note("pressure", e)); }
    void ProcessProgramChange(int32_t, int32_t channel, int32_t program, double) override
    {
        log.push_back("program " + std::to_string(channel) + " " + std::to_string(program));
    }
    void ProcessPitchBend(int32_t offset, int32_t channel, int32_t raw, double position, double bend) override
    {
        log.push_back("bend " + std::to_string(channel) + " " + std::to_string(raw) + " " + Number(bend));
        // The base call is kept so that pitch bend, like volume, pan and sustain in the overrides
        // below, is still stored in the child.
        MMIDIProcessorBase::ProcessPitchBend(offset, channel, raw, position, bend);
    }
    bool ProcessMIDIController(int32_t offset, int32_t channel, int32_t controller, double position,
                               double value) override
    {
        log.push_back("cc " + std::to_string(channel) + " " + std::to_string(controller) + " " + Number(value));
        return MMIDIProcessorBase::ProcessMIDIController(offset, channel, controller, position, value);
    }
    void ProcessChannelMessage(int32_t message, uint8_t channel, uint8_t second, double value) override
    {
        log.push_back("message " + std::to_string(message) + " " + std::to_string(channel) + " " +
                      std::to_string(second) + " " + Number(value));
        MMIDIProcessorBase::ProcessChannelMessage(message, channel, second, value);
    }
    void ProcessAllNotesOff(int32_t offset, double position) override
    {
        log.push_back("all notes off");
        MMIDIProcessorBase::ProcessAllNotesOff(offset, position);
    }

private:
    // Six decimals, so the expected lines can compare scaled values as text.
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.6f", v);
        return text;
    }
    // Ends with "held", then the event's heldCount and channelCount as the event reports them.
    static std::string Note(const char* what, const MMIDINoteEvent& e)
    {
        return std::string(what) + " " + std::to_string(e.channel) + " " + std::to_string(e.note) + " " +
               Number(e.velocity) + " held " + std::to_string(e.heldCount) + "/" + std::to_string(e.channelCount);
    }
};

// A root with one Recorder child; Send packs one to three bytes into an event, with 0 for any
// missing data byte, and returns the root's result.
struct Tree {
    MMIDIProcessor root;
    Recorder child;
    Tree() { root.AddChild(&child); }
    int Send(std::initializer_list<uint8_t> bytes, int32_t offset = 0)
    {
        MMIDIEvent event;
        const uint8_t* b = bytes.begin();
        event.status = b[0];
        event.data1 = bytes.size() > 1 ? b[1] : 0;
        event.data2 = bytes.size() > 2 ? b[2] : 0;
        return root.ProcessMIDIEvent(offset, event);
    }
};

} // namespace

TEST(MIDIProcessorTree, BytesBecomeCalls)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int result;
        std::vector<std::string> log;
    };
    // Velocity scales as (v - 1) / 127, so 100 gives 99/127 = 0.779528, and a note-on with
    // velocity 0 arrives as a note-off. Pitch bend takes data1 + 128 * data2, so 0x00 0x40 is
    // 8192, which (raw - 8191.5) / 8191.5 scales to 0.000061. Sustain (64) reads 63 as 0 and 64 as
    // 1. The result is 0 for a program change, controller 1 and system bytes, and 1 for every
    // other case.
    const Case cases[] = {
        {{0x90, 60, 100}, 1, {"on 0 60 0.779528 held 1/1"}},
        {{0x91, 60, 0}, 1, {"off 1 60 0.000000 held 0/0"}},
        {{0x82, 61, 64}, 1, {"off 2 61 0.496063 held 0/0"}},
        {{0x90, 60, 1}, 1, {"on 0 60 0.000000 held 1/1"}},
        {{0x90, 60, 127}, 1, {"on 0 60 0.992126 held 1/1"}},
        {{0xA3, 64, 50}, 1, {"pressure 3 64 0.385827 held 0/0"}},
        {{0xD5, 90}, 1, {"pressure 5 255 0.700787 held 0/0"}},
        {{0xE0, 0x00, 0x40}, 1, {"bend 0 8192 0.000061"}},
        {{0xE1, 0x00, 0x00}, 1, {"bend 1 0 -1.000000"}},
        {{0xE1, 0x7F, 0x7F}, 1, {"bend 1 16383 1.000000"}},
        {{0xC4, 7}, 0, {"program 4 7"}},
        {{0xB0, 1, 127}, 0, {"cc 0 1 1.000000"}},
        {{0xB0, 7, 127}, 1, {"cc 0 7 1.000000"}},
        {{0xB2, 64, 63}, 1, {"cc 2 64 0.000000"}},
        {{0xB2, 64, 64}, 1, {"cc 2 64 1.000000"}},
        {{0xB0, 10, 127}, 1, {"cc 0 10 1.000000"}},
        // A stray high bit in a data byte never reaches a note or a scaling.
        {{0x90, 0xBC, 0xE4}, 1, {"on 0 60 0.779528 held 1/1"}},
        {{0xB1, 0x87, 0xFF}, 1, {"cc 1 7 1.000000"}},
        {{0xB2, 0xC0, 0x3F}, 1, {"cc 2 64 0.000000"}},
        {{0xE2, 0xFF, 0xFF}, 1, {"bend 2 16383 1.000000"}},
        {{0xF8}, 0, {}},
        {{0xF0, 60, 100}, 0, {}},
    };
    // A fresh tree for each case, so no held note or controller value carries over.
    for (const Case& c : cases) {
        Tree tree;
        MMIDIEvent event;
        event.status = c.bytes[0];
        event.data1 = c.bytes.size() > 1 ? c.bytes[1] : 0;
        event.data2 = c.bytes.size() > 2 ? c.bytes[2] : 0;
        EXPECT_EQ(tree.root.ProcessMIDIEvent(0, event), c.result) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(tree.child.log, c.log) << std::hex << int(c.bytes[0]);
    }
}

TEST(MIDIProcessorTree, ControllersStoreVolumePanAndBend)
{
    Tree tree;
    // Controller 7 at 127 and controller 10 at 0 give volume 1 and pan -1, and the largest bend
    // gives pitchBend 1; the child holds the same values through its base calls.
    tree.Send({0xB0, 7, 127});
    tree.Send({0xB0, 10, 0});
    tree.Send({0xE0, 0x7F, 0x7F});
    EXPECT_DOUBLE_EQ(tree.root.volume, 1.0);
    EXPECT_DOUBLE_EQ(tree.child.volume, 1.0);
    EXPECT_DOUBLE_EQ(tree.root.pan, -1.0);
    EXPECT_DOUBLE_EQ(tree.child.pitchBend, 1.0);
}

TEST(MIDIProcessorTree, HeldNoteBookkeeping)
{
    Tree tree;
    // Two note-ons of the same note count twice and one note-off ends one of them; the channel
    // count is the sum over the channel's notes.
    tree.Send({0x90, 60, 100});
    tree.Send({0x90, 60, 100});
    tree.Send({0x80, 60, 0});
    EXPECT_EQ(tree.root.GetHeldNoteCount(0, 60), 1);
    EXPECT_EQ(tree.child.GetHeldNoteCount(0, 60), 1);
    EXPECT_EQ(tree.root.GetHeldChannelCount(0), 1);
    // A note-off with nothing held changes nothing but still reaches the note entry.
    tree.child.log.clear();
    // The entry logs "held 0/1" because note 70 has none held while note 60 still holds one on
    // channel 0.
    tree.Send({0x80, 70, 0});
    EXPECT_EQ(tree.root.GetHeldNoteCount(0, 70), 0);
    EXPECT_EQ(tree.child.log, std::vector<std::string>{"off 0 70 0.000000 held 0/1"});
}

TEST(MIDIProcessorTree, SustainDefersNoteOffsUntilReleased)
{
    Tree tree;
    tree.Send({0x90, 60, 100});
    tree.Send({0x90, 62, 100});
    tree.Send({0x90, 60, 100});
    // With the pedal down, both offs for 60 and the off for 62 are deferred, and the notes stay
    // held.
    tree.Send({0xB0, 64, 127});
    tree.Send({0x80, 60, 0});
    tree.Send({0x80, 60, 0});
    tree.Send({0x80, 62, 0});
    EXPECT_EQ(tree.root.GetHeldNoteCount(0, 60), 2);
    EXPECT_EQ(tree.root.GetDeferredNoteOffCount(0, 60), 2);
    EXPECT_TRUE(tree.child.IsSustainActive());
    tree.child.log.clear();
    // Value 10 lies below 64 and releases the pedal. The controller is logged first, then one
    // made-off for each deferred off in arrival order, with the held counts falling to zero.
    tree.Send({0xB0, 64, 10});
    EXPECT_EQ(tree.child.log, (std::vector<std::string>{"cc 0 64 0.000000", "made off 0 60 0.000000 held 1/2",
                                                         "made off 0 60 0.000000 held 0/1",
                                                         "made off 0 62 0.000000 held 0/0"}));
    EXPECT_EQ(tree.root.GetHeldChannelCount(0), 0);
    EXPECT_EQ(tree.root.GetDeferredNoteOffCount(0, 60), 0);

    // Ignored sustain: note-offs end notes at once.
    Tree ignoring;
    // Set on both nodes, since each node keeps its own counts.
    ignoring.root.sustainRespected = 0;
    ignoring.child.sustainRespected = 0;
    ignoring.Send({0x90, 60, 100});
    ignoring.Send({0xB0, 64, 127});
    ignoring.Send({0x80, 60, 0});
    EXPECT_EQ(ignoring.root.GetHeldNoteCount(0, 60), 0);
    EXPECT_EQ(ignoring.child.GetHeldNoteCount(0, 60), 0);
}

TEST(MIDIProcessorTree, SustainReleaseEndsOnlyNotesStillHeld)
{
    // A note-off with no held note left to end is not deferred, so the
    // release makes no note-off for a note that is not on and the channel
    // count stays the sum of its notes.
    Tree tree;
    tree.Send({0x90, 60, 100});
    tree.Send({0x90, 62, 100});
    tree.Send({0xB0, 64, 127});
    // Only offs that still have a held note to end are deferred, so neither the off for 61 nor the
    // second off for 60 is.
    tree.Send({0x80, 61, 0}); // never on
    tree.Send({0x80, 60, 0});
    tree.Send({0x80, 60, 0}); // the one 60 is already deferred
    EXPECT_EQ(tree.root.GetDeferredNoteOffCount(0, 61), 0);
    EXPECT_EQ(tree.root.GetDeferredNoteOffCount(0, 60), 1);
    tree.child.log.clear();
    // The release ends only 60; 62 stays held and ends later with its own note-off, logged as a
    // plain "off".
    tree.Send({0xB0, 64, 0});
    EXPECT_EQ(tree.child.log,
              (std::vector<std::string>{"cc 0 64 0.000000", "made off 0 60 0.000000 held 0/1"}));
    EXPECT_EQ(tree.root.GetHeldNoteCount(0, 62), 1);
    EXPECT_EQ(tree.root.GetHeldChannelCount(0), 1);
    tree.child.log.clear();
    tree.Send({0x80, 62, 0});
    EXPECT_EQ(tree.child.log, std::vector<std::string>{"off 0 62 0.000000 held 0/0"});

    // The pedal is one for all channels: its release ends the offs it
    // deferred on every channel.
    Tree channels;
    // The pedal sent on channel 0 defers the off on channel 1 too, and its release ends that note.
    channels.Send({0x91, 50, 100});
    channels.Send({0xB0, 64, 127});
    channels.Send({0x81, 50, 0});
    EXPECT_EQ(channels.root.GetHeldNoteCount(1, 50), 1);
    channels.Send({0xB0, 64, 0});
    EXPECT_EQ(channels.root.GetHeldNoteCount(1, 50), 0);
    EXPECT_EQ(channels.child.GetHeldNoteCount(1, 50), 0);
    EXPECT_EQ(channels.root.GetDeferredNoteOffCount(1, 50), 0);
}

TEST(MIDIProcessorTree, AllNotesOffEndsEveryRow)
{
    Tree tree;
    tree.Send({0x90, 60, 100});
    tree.Send({0x93, 40, 100});
    tree.Send({0x93, 40, 100});
    tree.child.log.clear();
    EXPECT_EQ(tree.Send({0xB9, 123, 0}), 1); // on channel 10, for all channels
    // The child takes the controller itself, then the root's own sweep
    // reaches it again and finds nothing left to end.
    const std::vector<std::string> expected = {"cc 9 123 0.000000", "all notes off",
                                               "made off 0 60 0.000000 held 0/0",
                                               "made off 3 40 0.000000 held 1/1",
                                               "made off 3 40 0.000000 held 0/0", "reset", "all notes off"};
    // Any lines after the expected ones may only be further "reset" lines from the sweep.
    ASSERT_GE(tree.child.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(tree.child.log.begin(), tree.child.log.begin() + expected.size()), expected);
    for (size_t i = expected.size(); i < tree.child.log.size(); ++i)
        EXPECT_EQ(tree.child.log[i], "reset");
    EXPECT_EQ(tree.root.GetHeldNoteCount(3, 40), 0);
    EXPECT_EQ(tree.child.GetHeldChannelCount(3), 0);
}

TEST(MIDIProcessorTree, MonoModeEndsEveryHeldNote)
{
    Tree tree;
    tree.Send({0x90, 60, 100});
    tree.Send({0x94, 40, 100});
    // Controller 126 ends every held note on every channel in both nodes, each with exactly one
    // made-off.
    EXPECT_EQ(tree.Send({0xB0, 126, 1}), 1);
    for (const MMIDIProcessorBase* node : {static_cast<const MMIDIProcessorBase*>(&tree.root),
                                           static_cast<const MMIDIProcessorBase*>(&tree.child)}) {
        EXPECT_EQ(node->GetHeldNoteCount(0, 60), 0);
        EXPECT_EQ(node->GetHeldNoteCount(4, 40), 0);
        EXPECT_EQ(node->GetHeldChannelCount(4), 0);
    }
    EXPECT_EQ(std::count(tree.child.log.begin(), tree.child.log.end(), "made off 0 60 0.000000 held 0/0"), 1);
    EXPECT_EQ(std::count(tree.child.log.begin(), tree.child.log.end(), "made off 4 40 0.000000 held 0/0"), 1);
}

TEST(MIDIProcessorTree, ThrowingChildrenNeverReachTheHost)
{
    struct Throwing : MMIDIProcessorBase {
        bool message = false;
        void ProcessNotePerform(MMIDINoteEvent&) override
        {
            if (message)
                throw MException("", "refused", 1);
            throw std::runtime_error("broken");
        }
        void ProcessPressure(MMIDINoteEvent&) override { throw std::runtime_error("broken"); }
        void ProcessNoteOffPerform(MMIDINoteEvent&) override { throw MException("", "refused", 1); }
    };
    // Both kinds of throw from the note entry are tried, std::runtime_error and MException.
    for (bool message : {false, true}) {
        MMIDIProcessor root;
        Throwing child;
        child.message = message;
        root.AddChild(&child);
        // The bookkeeping of both nodes goes on around the failing note entry.
        EXPECT_EQ(root.ProcessMIDIEvent(0, MMIDIEvent{0x90, 60, 100, 0, 0}), 1);
        EXPECT_EQ(root.GetHeldNoteCount(0, 60), 1);
        EXPECT_EQ(child.GetHeldNoteCount(0, 60), 1);
        // A failure outside the bookkeeping ends the event with 0.
        EXPECT_EQ(root.ProcessMIDIEvent(0, MMIDIEvent{0xD0, 10, 0, 0, 0}), 0);
        // All notes off still ends the held note in every node.
        EXPECT_EQ(root.ProcessMIDIEvent(0, MMIDIEvent{0xB0, 123, 0, 0, 0}), 1);
        // The note-off entry throws as well, yet the counts in both nodes still reach 0.
        EXPECT_EQ(root.GetHeldNoteCount(0, 60), 0);
        EXPECT_EQ(child.GetHeldNoteCount(0, 60), 0);
    }
}

TEST(MIDIProcessorTree, ChannelMasksAndEnabledFlags)
{
    Tree tree;
    // The mask leaves out only channel 3, so the note and controller on channel 3 never reach the
    // child.
    tree.child.channelMask = ~(1u << 3);
    tree.Send({0x93, 60, 100});
    tree.Send({0xB3, 7, 100});
    EXPECT_TRUE(tree.child.log.empty());
    tree.Send({0xB3, 123, 0});
    ASSERT_FALSE(tree.child.log.empty()); // the sweep still reaches it
    EXPECT_EQ(tree.child.log[0], "all notes off");
    // The sweep reaches the masked child exactly once.
    EXPECT_EQ(std::count(tree.child.log.begin(), tree.child.log.end(), "all notes off"), 1);
    tree.Send({0x92, 60, 100});
    EXPECT_EQ(tree.child.GetHeldNoteCount(2, 60), 1);

    Tree off;
    uint8_t enabled = 0;
    // With the flag at 0 the child receives nothing, not even the root's Reset or ResetAll;
    // setting it to 1 through the same pointer lets the next note in.
    off.child.enabledFlag = &enabled;
    off.Send({0x90, 60, 100});
    off.root.Reset();
    off.root.ResetAll();
    EXPECT_TRUE(off.child.log.empty());
    enabled = 1;
    off.Send({0x90, 60, 100});
    EXPECT_EQ(off.child.log.size(), 1u);
}

TEST(MIDIProcessorTree, PositionsFromTheTransport)
{
    struct Case {
        double tempo, rate, start;
        int32_t offset;
        double position;
    };
    // Position in beats is start + offset / rate * tempo / 60. For 22050 samples at 44100 Hz that
    // is half a second, one beat at 120, giving 1.0. For 48000 samples at 48000 Hz and 60 it is 8
    // + 1 = 9.
    const Case cases[] = {{120, 44100, 0, 22050, 1.0}, {60, 48000, 8, 48000, 9.0}, {90, 44100, 2.5, 0, 2.5}};
    for (const Case& c : cases) {
        struct Positions : MMIDIProcessorBase {
            double last = -1;
            void ProcessNotePerform(MMIDINoteEvent& e) override { last = e.position; }
        } child;
        MMIDIProcessor root;
        root.AddChild(&child);
        root.tempo = c.tempo;
        root.processingSampleRate = c.rate;
        root.musicalPosition = c.start;
        MMIDIEvent event{0x90, 60, 100, 0, 0};
        root.ProcessMIDIEvent(c.offset, event);
        EXPECT_DOUBLE_EQ(child.last, c.position) << c.offset;
    }
}

TEST(MIDIProcessorOutput, GenerateNoteBytes)
{
    struct Sink : MMIDIOutBase {
        std::vector<MMIDIEvent> sent;
        void SendMIDIEvent(const MMIDIEvent& event) override { sent.push_back(event); }
    } sink;
    struct Case {
        int channel, note;
        double velocity;
        bool on;
        uint8_t status, data1, data2;
    };
    // Velocity 1 gives 127 and 0.5 gives 63, and 7 clamps to 127. A note-on at 0 still sends 1,
    // while a note-off at 0 sends 0. A note of 200 keeps only its low seven bits, and the channel
    // is added to 0x90 or 0x80.
    const Case cases[] = {{2, 60, 1.0, true, 0x92, 60, 127},   {0, 64, 0.5, true, 0x90, 64, 63},
                          {15, 1, 0.0, false, 0x8F, 1, 0},     {0, 64, 0.0, true, 0x90, 64, 1},
                          {0, 200, 7.0, true, 0x90, 200 & 127, 127}};
    for (const Case& c : cases) {
        sink.sent.clear();
        // The first argument, 9, comes back as the event's sampleOffset, and data3 is 1 in every
        // case.
        sink.GenerateNote(9, c.channel, c.note, c.velocity, c.on);
        ASSERT_EQ(sink.sent.size(), 1u);
        EXPECT_EQ(sink.sent[0].status, c.status);
        EXPECT_EQ(sink.sent[0].data1, c.data1);
        EXPECT_EQ(sink.sent[0].data2, c.data2) << c.velocity;
        EXPECT_EQ(sink.sent[0].data3, 1);
        EXPECT_EQ(sink.sent[0].sampleOffset, 9);
    }
}

TEST(MIDIResetSettings, StoreLeavesDefaultsOutAndClampsWhatItReads)
{
    MMIDIResetProcessor defaults;
    MXMLItem item;
    XMLStoreContext writing{1, &item};
    defaults.Store(writing);
    // A processor left at its defaults writes no attribute at all.
    EXPECT_EQ(item.GetAttributeCount(), 0);

    MMIDIResetProcessor written;
    written.enabled = 1;
    written.noteOn = 0;
    written.maxNote = 100;
    written.minVelocity = 0.25;
    written.channel = 3;
    written.phase = 0.5;
    // Written into the item the defaults left empty: NoteOn at 0 appears, while MinNote, left at
    // its default, does not.
    written.Store(writing);
    EXPECT_EQ(item.GetAttribute("NoteOn", MString()), MString("0"));
    EXPECT_FALSE(item.HasAttribute("MinNote"));
    MMIDIResetProcessor read;
    XMLStoreContext reading{0, &item};
    read.Store(reading);
    EXPECT_EQ(read.enabled, 1);
    EXPECT_EQ(read.noteOn, 0);
    EXPECT_EQ(read.maxNote, 100);
    EXPECT_DOUBLE_EQ(read.minVelocity, 0.25);
    EXPECT_EQ(read.channel, 3);
    EXPECT_DOUBLE_EQ(read.phase, 0.5);

    // Values out of range clamp on read: MaxNote to 127, MinNote to 0, Channel to 16 and a
    // MaxVelocity of "nan" to 0.
    MXMLItem damaged;
    damaged.SetAttribute("MaxNote", "100000");
    damaged.SetAttribute("MinNote", "-4");
    damaged.SetAttribute("Channel", "99");
    damaged.SetAttribute("MaxVelocity", "nan");
    MMIDIResetProcessor clamped;
    XMLStoreContext damagedContext{0, &damaged};
    clamped.Store(damagedContext);
    EXPECT_EQ(clamped.maxNote, 127);
    EXPECT_EQ(clamped.minNote, 0);
    EXPECT_EQ(clamped.channel, 16);
    EXPECT_EQ(clamped.maxVelocity, 0);
    EXPECT_EQ(clamped.CreateEditor(nullptr, 0), nullptr); // no GUI installed
}

TEST(MIDIProcessorTree, ChannelMessagesReachTheListeningChildrenThatAreOn)
{
    MMIDIProcessorBase root;
    // The root is a plain MMIDIProcessorBase with three children, and grandchild hangs under all.
    Recorder all, third, off, grandchild;
    third.channelMask = 1u << 3;
    uint8_t enabled = 0;
    off.enabledFlag = &enabled;
    root.AddChild(&all);
    root.AddChild(&third);
    root.AddChild(&off);
    all.AddChild(&grandchild);
    // A controller message on channel 3, then a pitch-bend message on channel 4. Third listens
    // only to channel 3 and gets just the first, while off is disabled and gets neither.
    root.ProcessChannelMessage(0xB0, 3, 7, 0.5);
    root.ProcessChannelMessage(0xE0, 4, 0, -1.0);
    const std::vector<std::string> both{"message 176 3 7 0.500000", "message 224 4 0 -1.000000"};
    EXPECT_EQ(all.log, both);
    EXPECT_EQ(grandchild.log, both) << "children pass it on";
    EXPECT_EQ(third.log, std::vector<std::string>{"message 176 3 7 0.500000"});
    EXPECT_TRUE(off.log.empty());
}
