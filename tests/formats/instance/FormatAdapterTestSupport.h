#pragma once
// A small adapter over the shared base, for the base's tests: it records the
// host calls it is asked to make, and its plug-in object records its notes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "formats/instance/MFormatAdapter.h"
#include "plugin/MAudioPlugin.h"
#include "tests/support/LockHolder.h"

namespace format_instance_test {

// What reached the plug-in, in order: 'c' a change (id and value), 'n' a
// note-on and 'f' a note-off (note number).
struct Played {
    char kind;
    int32_t number;
    double value = 0.0;
    bool operator==(const Played&) const = default;
};

// Eight parameters; records the notes it plays, in order, and when asked
// what it plays of every kind.
class NotePlugin : public MAudioPlugin {
public:
    NotePlugin()
    {
        fVisibleParameterCount = 8;
        notes.reserve(4096);
    }
    void ProcessNotePerform(MMIDINoteEvent& note) override
    {
        notes.push_back(note.note);
        if (played)
            played->push_back(Played{note.kind == MMIDINoteEvent::kNoteOn ? 'n' : 'f', note.note});
    }
    // The notes sounding now, on every channel.
    int32_t SoundingNotes() const
    {
        int32_t sounding = 0;
        for (int32_t channel = 0; channel < 16; ++channel)
            sounding += GetHeldChannelCount(channel);
        return sounding;
    }
    std::vector<int32_t> notes;
    std::vector<Played>* played = nullptr;
};

struct Call {
    char kind;  // 'b' begin, 'e' end, 'c' change
    int32_t index;
    int32_t offset;
    double value;
    bool operator==(const Call&) const = default;
};

class TestAdapter final : public MFormatAdapter {
public:
    explicit TestAdapter(NotePlugin* plugin) : MFormatAdapter(MPluginInstance::Adopt(plugin)), fNotes(*plugin)
    {
        LinkPlugin("Test");
        calls.reserve(4096);
        ReserveKeptChanges(4);
    }
    ~TestAdapter() { ReleasePlugin("TestAdapter::~TestAdapter"); }

    NotePlugin& Plugin() { return fNotes; }

    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return false; }

    void CountDown(int32_t samples) { CountDownGestures(samples); }

    // One block's changes and MIDI events (offset, id or note, value, and
    // the event's status: a note-on, velocity 100, unless told).
    struct HostItem {
        bool note;
        int32_t offset;
        int32_t id;
        double value;
        uint8_t status = 0x90;
    };
    void Block(const std::vector<HostItem>& items)
    {
        MBlockSetup setup(*this);
        for (const HostItem& item : items) {
            if (item.note) {
                const uint8_t velocity = (item.status & 0xf0) == 0x90 ? 100 : 0;
                const uint8_t bytes[4] = {item.status, uint8_t(item.id), velocity, 0};
                setup.Event(uint32_t(item.offset), bytes);
            } else {
                setup.Change(uint32_t(item.id), item.offset, item.value);
            }
        }
    }
    MSendingAutomationScope Sending() const { return SendingAutomation(); }
    void Transport(const MHostTransport& host, int32_t samples) { HandTransport(host, samples); }

    std::vector<Call> calls;
    // The values sent, with the sending-automation count seen meanwhile.
    std::vector<std::pair<int32_t, int32_t>> sent;
    // Called while the gesture lock is held, before a gesture begins.
    std::function<void()> whileBeginning;
    int32_t failingEnd = -1;
    int32_t failingSend = -1;

protected:
    void SendValue(int32_t index, double) override
    {
        sent.emplace_back(index, fNotes.fSendingAutomation.load());
        if (index == failingSend)
            throw std::runtime_error("the host refused");
    }
    void BeginGesture(int32_t index) override
    {
        if (whileBeginning)
            whileBeginning();
        calls.push_back(Call{'b', index, 0, 0.0});
    }
    void EndGesture(int32_t index) override
    {
        calls.push_back(Call{'e', index, 0, 0.0});
        if (index == failingEnd)
            throw std::runtime_error("the host refused");
    }
    void ApplyChange(uint32_t id, int32_t sampleOffset, double value) override
    {
        calls.push_back(Call{'c', int32_t(id), sampleOffset, value});
        if (fNotes.played)
            fNotes.played->push_back(Played{'c', int32_t(id), value});
    }

private:
    NotePlugin& fNotes;
};

// Holds one of the plug-in's locks on another thread, as a reconfiguration
// on the main thread does.
using ::LockHolder;

}  // namespace format_instance_test
