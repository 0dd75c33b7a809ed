/*
 * Tests MADSR, which turns its attack, hold, decay, sustain and release settings into stage times
 * t and a point list envelope when UpdateEnvelope runs, and drives MADSRVoiceState objects through
 * StartNote and Release with a computer cloned from GetComputer. Store reads or writes the
 * settings as XML attributes, the context's first field being 1 to write and 0 to read, and
 * reading rebuilds the envelope. Tremolo timing, lock sharing on copy and AfterRandomize's tremolo
 * draw are covered too. The expected values map 0.01 s to 300 on the x axis, so a 0.2 s attack
 * gives t[1] = 6000.
 */
#include "dsp/MADSR.h"

#include "core/MRandom.h"
#include "core/MSynchronizer.h"
#include "dsp/MSignalGenerator.h"
#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include "tests/io/StreamTestSupport.h"

#include <cmath>
#include <memory>
#include <string>

namespace {


// Builds the envelope once so t and envelope hold the defaults before any test reads them.
std::unique_ptr<MADSR> Envelope()
{
    auto adsr = std::make_unique<MADSR>();
    adsr->UpdateEnvelope();
    return adsr;
}

TEST(ADSREnvelope, DefaultStagesAndPoints)
{
    auto adsr = Envelope();
    const double times[6] = {0, 300, 300, 600, 2100, 3600};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(adsr->t[i], times[i], 1e-9) << i;
    struct Point {
        double x, y;
    };
    // The sustain end sits 1e-10 before 2100, which is why x is compared with a tolerance but y
    // exactly.
    const Point points[] = {{0, 0}, {300, 1}, {600, 0.5}, {2100 - 1e-10, 0.5}, {3600, 0}};
    ASSERT_EQ(adsr->envelope.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(adsr->envelope[i].x, points[i].x, 1e-9) << i;
        EXPECT_EQ(adsr->envelope[i].y, points[i].y) << i;
    }
    EXPECT_EQ(adsr->envelope.maxX, 3600.0);
    // One over the release length: 3600 - 2100 = 1500.
    EXPECT_EQ(adsr->releaseStep, 1 / 1500.0);
    // The computer follows the straight segments.
    MEnvelopeComputer computer(adsr->GetComputer());
    EXPECT_NEAR(computer.GetValueAt(150), 0.5, 1e-12);
    // 450 lies halfway between (300, 1) and (600, 0.5), giving 0.75; 2850 is halfway down the
    // release from 0.5 to 0, giving 0.25.
    EXPECT_NEAR(computer.GetValueAt(450), 0.75, 1e-12);
    EXPECT_NEAR(computer.GetValueAt(1000), 0.5, 1e-12);
    EXPECT_NEAR(computer.GetValueAt(2850), 0.25, 1e-9);
}

TEST(ADSREnvelope, SustainAndHoldPoints)
{
    auto adsr = Envelope();
    adsr->sustain = 1;
    adsr->UpdateEnvelope();
    EXPECT_EQ(adsr->envelope.GetCount(), 4); // no decay-end point
    adsr->sustain = 0;
    adsr->UpdateEnvelope();
    ASSERT_EQ(adsr->envelope.GetCount(), 6);
    EXPECT_EQ(adsr->envelope[4].x, 2100.0);
    EXPECT_EQ(adsr->envelope[4].y, 0.5);
    adsr->sustain = 0.5;
    adsr->delay = 0.01;
    adsr->hold = 0.02;
    adsr->holdLevel = 0.8;
    adsr->UpdateEnvelope();
    // envelope[1] at 300 ends the 0.01 s delay; envelope[3] at 1200 = 300 + 300 attack + 600 for
    // the 0.02 s hold, and carries the hold level 0.8.
    ASSERT_EQ(adsr->envelope.GetCount(), 7);
    EXPECT_EQ(adsr->envelope[1].x, 300.0);
    EXPECT_EQ(adsr->envelope[3].x, 1200.0);
    EXPECT_EQ(adsr->envelope[3].y, 0.8);
}

TEST(ADSREnvelope, CustomShape)
{
    auto adsr = Envelope();
    adsr->customShape = true;
    adsr->UpdateEnvelope();
    // t[5] - t[4] keeps the 1500 release length, shifted to follow the attack.
    EXPECT_EQ(adsr->t[1], 300.0);
    EXPECT_EQ(adsr->t[4], 1800.0);
    EXPECT_EQ(adsr->t[5], 3300.0);
    // Attack (0, 0), (150, 1), (300, 0.5); the release begins where the
    // attack ends: (1800, 0.5) down to (3300, 0).
    ASSERT_EQ(adsr->envelope.GetCount(), 5);
    EXPECT_EQ(adsr->envelope[1].x, 150.0);
    EXPECT_EQ(adsr->envelope[2].y, 0.5);
    EXPECT_EQ(adsr->envelope[3].x, 1800.0);
    EXPECT_EQ(adsr->envelope[3].y, 0.5);
    EXPECT_EQ(adsr->envelope[4].x, 3300.0);
    EXPECT_EQ(adsr->envelope[4].y, 0.0);
}

TEST(ADSREnvelope, TempoSyncedTremolo)
{
    struct Case {
        const char* name;
        double hertz;
    };
    // At 120 beats per minute a whole note lasts 2 s: 1/4 gives 2 Hz, its triplet 3 Hz, 32 whole
    // notes 1/64 Hz, and the 1/64 triplet 32 * 1.5 = 48 Hz.
    const Case cases[] = {{"1/4", 2}, {"1/4 T", 3}, {"32", 1.0 / 64}, {"1/64 T", 48}};
    auto adsr = Envelope();
    adsr->tremolo = 0.5;
    for (const Case& c : cases) {
        MXMLItem element;
        adsr->tempoSync = 0;
        XMLStoreContext writing{1, &element};
        adsr->Store(writing);
        // Overwrites the written TempoSync with the case's name before reading back, so tempoSync
        // is set from its text form.
        element.SetAttribute("TempoSync", c.name);
        XMLStoreContext reading{0, &element};
        adsr->Store(reading);
        adsr->UpdateTremoloTiming(120);
        EXPECT_NEAR(adsr->tremoloRatePerSample * adsr->sampleRate, c.hertz, 1e-12) << c.name;
    }
    adsr->tempoSync = 0;
    adsr->UpdateTremoloTiming(120);
    // With tempoSync 0 the free-running rate of 6 Hz applies.
    EXPECT_NEAR(adsr->tremoloRatePerSample * adsr->sampleRate, 6, 1e-9);
    EXPECT_EQ(adsr->tremoloDepthInUse, 0.5);
    // Indices 0 and 25 both give no cycles.
    EXPECT_EQ(TempoSyncCyclesPerWholeNote(0), 0);
    EXPECT_EQ(TempoSyncCyclesPerWholeNote(25), 0);
}

TEST(ADSREnvelope, NotesStartAndRelease)
{
    auto adsr = Envelope();
    MADSRVoiceState voice;
    adsr->StartNote(voice, 16);
    // The start offset puts the position that many steps before the envelope's start.
    EXPECT_EQ(voice.position, -16.0);
    EXPECT_EQ(voice.t[5], 3600.0);
    EXPECT_EQ(voice.releaseCountdown, 1e50);
    EXPECT_EQ(voice.tremoloGain, 1.0);
    EXPECT_EQ(voice.computer.GetItemCount(), adsr->GetComputer().GetItemCount());
    // A restart while decaying continues from the attack position of the
    // level reached (straight attack: proportional).
    voice.position = 450; // level 0.75
    adsr->StartNote(voice, 0);
    // On a straight attack, level 0.75 sits at 0.75 * 300 = 225.
    EXPECT_NEAR(voice.position, 225, 1e-9);
    // A curved attack: the position found by halving has that level.
    adsr->attackShape = 0.6;
    adsr->UpdateEnvelope();
    voice.position = 450;
    adsr->StartNote(voice, 0);
    MEnvelopeComputer computer(adsr->GetComputer());
    // The tolerance allows for the halving stopping short of the exact position.
    EXPECT_NEAR(computer.GetValueAt(voice.position), 0.75, 1e-5);
    // With a delay of at least one sample a note always starts anew.
    adsr->delay = 0.001;
    adsr->UpdateEnvelope();
    voice.position = 450;
    adsr->StartNote(voice, 3);
    EXPECT_EQ(voice.position, -3.0);

    // Immediate release: at the offset; otherwise after the decay.
    adsr->delay = 0;
    adsr->UpdateEnvelope();
    adsr->StartNote(voice, 0);
    voice.position = 100;
    adsr->Release(voice, true, 5);
    EXPECT_TRUE(voice.releasePending);
    EXPECT_EQ(voice.releaseCountdown, 5.0);
    adsr->immediateRelease = false;
    adsr->StartNote(voice, 0);
    voice.position = 100;
    adsr->Release(voice, true, 5);
    // Without immediate release the countdown adds the decay still to run: 5 + (600 - 100) = 505.
    EXPECT_EQ(voice.releaseCountdown, 505.0);
    // A voice that has not started is finished by a release.
    MADSRVoiceState idle;
    adsr->Release(idle, true, 0);
    EXPECT_TRUE(idle.finished);
}

TEST(ADSREnvelope, StoredForm)
{
    auto source = Envelope();
    source->attack = 0.2;
    source->hold = 0.05;
    source->sustain = 0.25;
    source->releaseShape = -0.5;
    source->tremolo = 0.3;
    source->tremoloRandomPhase = true;
    source->tempoSync = 19;
    source->immediateRelease = false;
    source->GetTremoloShape().shapePosition = 13;
    MXMLItem element;
    XMLStoreContext writing{1, &element};
    source->Store(writing);
    // HoldLevel and TremoloRate are not written for these settings, and reading still gives
    // holdLevel 1.0.
    EXPECT_FALSE(element.HasAttribute("HoldLevel"));
    EXPECT_FALSE(element.HasAttribute("TremoloRate"));
    EXPECT_EQ(Text(element.GetAttribute("ImmediateRelease", "")), "0");
    // tempoSync 19 is stored by its name, 1/16, not its index.
    EXPECT_EQ(Text(element.GetAttribute("TempoSync", "")), "1/16");
    auto target = std::make_unique<MADSR>();
    XMLStoreContext reading{0, &element};
    target->Store(reading);
    EXPECT_EQ(target->attack, 0.2);
    EXPECT_EQ(target->hold, 0.05);
    EXPECT_EQ(target->sustain, 0.25);
    EXPECT_EQ(target->releaseShape, -0.5);
    EXPECT_EQ(target->holdLevel, 1.0);
    EXPECT_FALSE(target->immediateRelease);
    EXPECT_TRUE(target->tremoloRandomPhase);
    EXPECT_EQ(target->tempoSync, 19);
    EXPECT_EQ(target->GetTremoloShape().shapePosition, 13.0);
    // Reading rebuilt the envelope.
    EXPECT_NEAR(target->t[1], 6000, 1e-9);
    // Absent keys take their defaults.
    MXMLItem empty;
    XMLStoreContext defaults{0, &empty};
    // Reading an element with no attributes returns each field checked below to its default.
    target->Store(defaults);
    EXPECT_TRUE(target->immediateRelease);
    EXPECT_EQ(target->tempoSync, 0);
    EXPECT_EQ(target->tremolo, 0.0);
}

TEST(ADSREnvelope, LocksAndCopies)
{
    auto adsr = Envelope();
    MLock lock;
    adsr->SetLock(&lock);
    adsr->UpdateEnvelope();
    // The lock count is back at 0 once UpdateEnvelope returns.
    EXPECT_EQ(lock.GetLockCount(), 0);
    MADSR copy(*adsr);
    // A copy shares the lock pointer but gets its own tremolo generator.
    EXPECT_EQ(copy.GetLock(), &lock);
    EXPECT_EQ(copy.t[3], adsr->t[3]);
    EXPECT_NE(&copy.GetTremoloShape(), &adsr->GetTremoloShape());
    // A generator copied from one that uses its own lock takes its own.
    MSignalGenerator& shape = adsr->GetTremoloShape();
    auto shapeCopy = std::make_unique<MSignalGenerator>(shape);
    // While the source generator uses its own lock a copy takes a different one; once the source
    // points at a shared lock, a new copy takes that lock.
    EXPECT_NE(shapeCopy->GetLock(), shape.GetLock());
    shape.SetLock(&lock);
    auto sharing = std::make_unique<MSignalGenerator>(shape);
    EXPECT_EQ(sharing->GetLock(), &lock);
}

// The draw is the seed's step taken from bit 16 up, all sixteen bits: the
// seeds below step to 32769 and 32771 (0x8001, 0x8003), where fifteen bits
// would give 1 and 3 and the opposite answer, and to 38 (seed 0 first).
TEST(ADSREnvelope, AfterRandomizeTakesTheWholeDrawFromBit16)
{
    struct Case {
        uint32_t seed;
        uint32_t draw; // (seed * 214013 + 2531011) >> 16
        bool kept;
    };
    const Case cases[] = {
        {0, 38, false},
        {2762208645u, 32769, true},
        {122549637u, 32771, false},
        {1173157253u, 38, false},
    };
    auto adsr = Envelope();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Checks the table against MRandom::Step first, so a wrong draw fails here rather than as
        // a kept mismatch.
        ASSERT_EQ(MRandom::Step(c.seed) >> 16, c.draw);
        MRandom::SetSeeds(c.seed, 1);
        adsr->tremolo = 0.5;
        adsr->tremoloActive = true;
        adsr->AfterRandomize();
        // Of the four draws, only 32769 keeps the tremolo and leaves it active.
        EXPECT_EQ(adsr->tremolo == 0.5, c.kept);
        EXPECT_EQ(adsr->tremoloActive, c.kept);
    }
}

TEST(ADSREnvelope, AfterRandomizeKeepsTheTremoloOneTimeInThree)
{
    MRandom::SetSeeds(99, 99);
    auto adsr = Envelope();
    int32_t kept = 0;
    for (int32_t run = 0; run < 3000; ++run) {
        adsr->tremolo = 0.5;
        adsr->AfterRandomize();
        kept += adsr->tremolo == 0.5;
    }
    // Keeping one run in three over 3000 runs gives about 1000; the bounds allow 150 either way.
    EXPECT_GT(kept, 850);
    EXPECT_LT(kept, 1150);
}

} // namespace
