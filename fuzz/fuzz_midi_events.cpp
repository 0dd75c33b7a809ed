// MIDI bytes from the host through the processor tree: a root, a child that
// listens to some channels and one that can be switched off. Every byte
// sequence must keep each node's bookkeeping whole: no negative count, a
// channel's count is the sum of its notes, and no deferred note-off
// outnumbers the notes it will end. A made note-off is only made for a note
// that was on.
//
// Input: one byte of set-up, then records of four bytes (status, two data
// bytes, sample offset).

#include "dsp/MMIDIProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckingChild : public MMIDIProcessorBase {
public:
    void ProcessNoteOffPerform(MMIDINoteEvent& event) override
    {
        if (event.kind != MMIDINoteEvent::kNoteOff || event.heldCount < 0 || event.channelCount < event.heldCount)
            std::abort();
        MMIDIProcessorBase::ProcessNoteOffPerform(event);
    }
    void ProcessNotePerform(MMIDINoteEvent& event) override
    {
        if (event.velocity < 0 || event.velocity > 1)
            std::abort();
    }
};

void CheckBookkeeping(const MMIDIProcessorBase& node)
{
    for (int32_t c = 0; c < MMIDIProcessorBase::kRows; ++c) {
        int64_t sum = 0;
        for (int32_t n = 0; n < 128; ++n) {
            const int32_t held = node.GetHeldNoteCount(c, n);
            const int32_t deferred = node.GetDeferredNoteOffCount(c, n);
            if (held < 0 || deferred < 0 || deferred > held)
                std::abort();
            sum += held;
        }
        if (sum != node.GetHeldChannelCount(c))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t setup = data[0];
    MMIDIProcessor root;
    CheckingChild listening;
    CheckingChild switchable;
    uint8_t enabled = 1;
    listening.channelMask = 0x5555u << (setup & 1);
    listening.sustainRespected = (setup >> 1) & 1;
    switchable.enabledFlag = &enabled;
    root.AddChild(&listening);
    root.AddChild(&switchable);
    const double rates[4] = {44100, 0, -1, 1e-300};
    root.processingSampleRate = rates[(setup >> 2) & 3];
    root.tempo = (setup & 0x10) != 0 ? 1e308 : 120;

    for (size_t i = 1; i + 4 <= size; i += 4) {
        MMIDIEvent event{data[i], data[i + 1], data[i + 2], 0, data[i + 3]};
        // A system byte switches the second child, as its owner may at any time.
        if (event.status == 0xff)
            enabled = enabled != 0 ? 0 : 1;
        const int32_t result = root.ProcessMIDIEvent(event.sampleOffset, event);
        if (result != 0 && result != 1)
            std::abort();
        CheckBookkeeping(root);
        CheckBookkeeping(listening);
        CheckBookkeeping(switchable);
    }
    return 0;
}
