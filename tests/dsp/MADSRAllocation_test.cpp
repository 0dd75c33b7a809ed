// A note on the audio thread takes no memory: a voice clones the ADSR's
// envelope items only when the envelope was built anew since its last note.

#include "dsp/MADSR.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ADSRVoiceAllocation, NotesCloneTheEnvelopeOnlyAfterItChanged)
{
    auto adsr = std::make_unique<MADSR>();
    adsr->attackShape = 0.6;
    adsr->UpdateEnvelope();
    MADSRVoiceState voice;
    adsr->StartNote(voice, 0);
    ASSERT_GT(voice.computer.GetItemCount(), 0);

    {
        const AllocationCounter counter;
        for (int32_t note = 0; note < 8; ++note) {
            voice.position = 450;
            adsr->StartNote(voice, 0);
            adsr->Release(voice, true, 0);
        }
        EXPECT_EQ(counter.Count(), 0);
    }
    // A restart finds the same attack point as a voice given fresh clones.
    MADSRVoiceState cloned;
    adsr->StartNote(cloned, 0);
    cloned.position = voice.position = 450;
    cloned.computerBuild = 0;
    adsr->StartNote(cloned, 0);
    adsr->StartNote(voice, 0);
    EXPECT_GT(voice.position, 0);
    EXPECT_EQ(voice.position, cloned.position);

    // A new envelope reaches the voice at its next note.
    adsr->attackShape = -0.6;
    adsr->UpdateEnvelope();
    adsr->StartNote(voice, 0);
    MEnvelopeComputer own(adsr->GetComputer());
    for (double x : {100.0, 200.0, 900.0})
        EXPECT_EQ(voice.computer.GetValueAt(x), own.GetValueAt(x)) << x;
}

}  // namespace
