/*
 * Unit tests for the special parameter blocks that expose an ADSR, a signal generator's sections,
 * its harmonics and an envelope's points as flat lists of host parameters. Each block is built
 * over a live object inside Bound, which gives it a counting owner, a non-null editor slot and
 * counters on its update and changed events. Tests set host values in 0..1 and check the stored
 * field, the value read back, the display text and the parsing of typed text. They also check
 * names, group paths, reserved slots, quiet sets and seeded randomisation.
 */
#include "plugin/MSpecialParameters.h"

#include "core/MRandom.h"
#include "core/MString.h"
#include "dsp/MADSR.h"
#include "dsp/MEnvelope.h"
#include "dsp/MSignalGenerator.h"

#include "tests/values/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Counts the editor refreshes a parameter queues.
struct CountingOwner : MAutomationAdapterOwner {
    int32_t GetSendingAutomationCount() override { return 0; }
    void SendAutomation(int32_t, double) override {}
    double GetParameter(int32_t) override { return 0; }
    // The only owner call counted: each queued editor refresh adds one, and the other overrides
    // return fixed values.
    void NeedUpdateEditor(MAutomationAdapter*) override { ++refreshes; }
    int refreshes = 0;
};

struct Counter : MEventTarget {
    void OnEvent(MOnNotifyParams*) { ++count; }
    int count = 0;
};

// A parameter with an editor in its slot and a handler on each event.
template <class Parameter>
struct Bound {
    // Wires the owner, the editor slot and both event handlers before any test call, so every set
    // is counted from the start.
    template <class Object>
    explicit Bound(Object& object) : parameter(object)
    {
        parameter.fPlugin = &owner;
        parameter.fEditorSlot = &editor;
        parameter.fUpdateEditorEvent.AddHandler(&updates, &Counter::OnEvent);
        parameter.fChangedEvent.AddHandler(&changes, &Counter::OnEvent);
    }
    Parameter parameter;
    CountingOwner owner;
    MObject* editor = reinterpret_cast<MObject*>(&owner); // any non-null control
    Counter updates;
    Counter changes;
};

TEST(SpecialParameterTable, ADSRStoresReadsFormatsAndParses)
{
    MADSR adsr;
    Bound<ParameterADSRT> bound(adsr);
    ParameterADSRT& p = bound.parameter;
    ASSERT_EQ(p.fParameterCount, 11);
    struct Case {
        int32_t index;
        double set;
        // A member pointer lets one table check a different ADSR field on each row.
        double MADSR::*field;
        double stored;
        const char* typed;
        double parsed;
    };
    // Rows run in order on one ADSR. The parsed column shows typed units: 625 ms parses back to
    // 0.5 for the attack, 10000 ms to 1.0 for the delay, and 50 percent to 0.5 for the sustain. An
    // attack shape stored as -0.5 parses from -50 to host 0.25, so shapes span -1..1.
    const Case cases[] = {
        {1, 0.5, &MADSR::attack, 0.625, "625", 0.5},
        {0, 1.0, &MADSR::delay, 10.0, "10000", 1.0},
        {4, 0.0, &MADSR::release, 0.0, "0", 0.0},
        {5, 0.25, &MADSR::sustain, 0.25, "50", 0.5},
        {6, 0.75, &MADSR::smoothing, 0.75, "75", 0.75},
        {7, 0.25, &MADSR::attackShape, -0.5, "-50", 0.25},
        {9, 1.0, &MADSR::releaseShape, 1.0, "100", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        p.SetParameter(c.index, 0, c.set);
        EXPECT_DOUBLE_EQ(adsr.*c.field, c.stored);
        EXPECT_NEAR(p.GetParameter(c.index), c.set, 1e-12);
        EXPECT_NEAR(p.ParseParameterValueName(c.index, MString(c.typed)), c.parsed, 1e-12);
    }
    EXPECT_EQ(NarrowText(p.GetParameterName(8)), "Decay shape");
    EXPECT_EQ(NarrowText(p.GetParameterValueNameFrom01(1, 0.5)), "625 ms");
    EXPECT_EQ(NarrowText(p.GetParameterValueNameFrom01(5, 0.5)), "50.0%");
    // Index 3 reports type 1 and is not interpolated, unlike the other checked entries.
    EXPECT_EQ(p.GetParameterType(3), 1);
    EXPECT_FALSE(p.IsParameterInterpolated(3));
}

TEST(SpecialParameterTable, ReservedValueAndAnnouncements)
{
    MADSR adsr;
    Bound<ParameterADSRT> bound(adsr);
    ParameterADSRT& p = bound.parameter;
    const double sustain = adsr.sustain;

    // The reserved value is the parameter's own: no rebuild, no announcement.
    EXPECT_DOUBLE_EQ(p.GetParameter(10), 0.5);
    // Index 10 keeps its value inside the parameter, so the 0.3 is read back while the ADSR and
    // the changed count stay as they were.
    p.SetParameter(10, 0, 0.3);
    EXPECT_DOUBLE_EQ(p.GetParameter(10), 0.3);
    EXPECT_DOUBLE_EQ(adsr.sustain, sustain);
    EXPECT_EQ(bound.changes.count, 0);

    // A quiet set fires the changed event but queues no editor refresh.
    p.SetParameter(5, 1, 0.9);
    EXPECT_EQ(bound.changes.count, 1);
    EXPECT_EQ(bound.owner.refreshes, 0);
    // A normal set both fires the changed event and queues one refresh, raising the counts to 2
    // and 1.
    p.SetParameter(5, 0, 0.8);
    EXPECT_EQ(bound.changes.count, 2);
    EXPECT_EQ(bound.owner.refreshes, 1);
    // Without an editor nothing is queued.
    bound.editor = nullptr;
    p.SetParameter(5, 0, 0.7);
    EXPECT_EQ(bound.owner.refreshes, 1);
    // An index outside the block is ignored.
    p.SetParameter(11, 0, 0.1);
    // The editorless set above raised the changed count to 3; index 11 adds nothing.
    EXPECT_EQ(bound.changes.count, 3);
}

TEST(SpecialParameterTable, ADSRRandomisationKeepsTheDelay)
{
    MADSR adsr;
    adsr.delay = 0.123;
    Bound<ParameterADSRT> bound(adsr);
    for (uint32_t seed : {1u, 99u, 123456u}) {
        MRandom::SetSeeds(seed, seed);
        // Full randomisation leaves the delay alone and keeps the other fields inside the ranges
        // checked below, for each seed.
        bound.parameter.Randomize(1.0);
        EXPECT_DOUBLE_EQ(adsr.delay, 0.123);
        EXPECT_GE(adsr.release, 0.0);
        EXPECT_LE(adsr.release, 10.0);
        EXPECT_LE(adsr.attack, 0.1);
        EXPECT_LE(adsr.hold, 0.01);
        EXPECT_LE(std::abs(adsr.decayShape), 1.0);
    }
    // The same seed gives the same envelope.
    MRandom::SetSeeds(5, 5);
    bound.parameter.Randomize(1.0);
    const double release = adsr.release;
    const double shape = adsr.attackShape;
    MRandom::SetSeeds(5, 5);
    bound.parameter.Randomize(1.0);
    EXPECT_DOUBLE_EQ(adsr.release, release);
    EXPECT_DOUBLE_EQ(adsr.attackShape, shape);
}

TEST(SpecialParameterTable, SignalGeneratorSections)
{
    auto generator = std::make_unique<MSignalGenerator>();
    Bound<ParameterSignalGeneratorT> main(*generator);
    Bound<ParameterSignalGeneratorStepSequencerT> steps(*generator);
    Bound<ParameterSignalGeneratorStepSequencerTypesT> types(*generator);
    Bound<ParameterSignalGeneratorTransformationsT> transformations(*generator);
    EXPECT_EQ(steps.parameter.fParameterCount, 32);
    EXPECT_EQ(types.parameter.fParameterCount, 32);

    main.parameter.SetParameter(0, 0, 1.0);
    // The shape position spans 0..15, so host 1.0 stores 15 and typed 7.5 parses back to 0.5.
    EXPECT_DOUBLE_EQ(generator->shapePosition, 15.0);
    EXPECT_DOUBLE_EQ(main.parameter.ParseParameterValueName(0, MString("7.5")), 0.5);

    types.parameter.SetParameter(3, 0, 0.5);
    // Host 0.5 selects step type 18 and reads back 0.5; its text is that type's shape name.
    EXPECT_EQ(generator->stepTypes[3], 18);
    EXPECT_DOUBLE_EQ(types.parameter.GetParameter(3), 0.5);
    EXPECT_EQ(NarrowText(types.parameter.GetParameterValueNameFrom01(3, 0.5)), GetStepShapeName(18));
    // Typed 40 parses to the top of the range, 1.0.
    EXPECT_DOUBLE_EQ(types.parameter.ParseParameterValueName(3, MString("40")), 1.0);
    EXPECT_EQ(NarrowText(types.parameter.GetParameterName(0)), "Shape 1");

    steps.parameter.SetParameter(31, 0, 0.25);
    // Step values span -1..1: 0.25 stores -0.5, shown as a percentage; step names count from 1.
    EXPECT_FLOAT_EQ(generator->stepValues[31], -0.5f);
    EXPECT_EQ(NarrowText(steps.parameter.GetParameterValueName(31)), "-50.0%");
    EXPECT_EQ(NarrowText(steps.parameter.GetParameterName(31)), "Value 32");

    transformations.parameter.SetParameter(1, 0, 0.75);
    // Host 0.75 gives a skew of 0.5, the same -1..1 spread.
    EXPECT_DOUBLE_EQ(generator->skew, 0.5);
    EXPECT_EQ(NarrowText(transformations.parameter.GetParameterName(2)), "Full skew");

    // A set marks the generator changed and asks for no harmonics.
    generator->updatePending = 0;
    generator->harmonicsRegenerationPending = 1;
    transformations.parameter.SetParameter(0, 0, 0.5);
    // Any generator set raises updatePending and clears harmonicsRegenerationPending, here on the
    // transformations block.
    EXPECT_EQ(generator->updatePending, 1);
    EXPECT_EQ(generator->harmonicsRegenerationPending, 0);

    // Quiet sets of a generator queue the editor refresh all the same.
    const int before = steps.owner.refreshes;
    steps.parameter.SetParameter(0, 1, 0.5);
    // Unlike the ADSR, a quiet set on a generator block still queues one refresh.
    EXPECT_EQ(steps.owner.refreshes, before + 1);

    // Group names: the section word after the object's.
    steps.parameter.fGroupName = "LFO 1";
    steps.parameter.fObjectName = "Shape";
    EXPECT_EQ(NarrowText(steps.parameter.GetParameterGroupName(0)), "LFO 1 - Shape - Step sequencer");
    main.parameter.fGroupName = "LFO 1";
    main.parameter.fObjectName = "Shape";
    // The main block adds no section word after the object's name.
    EXPECT_EQ(NarrowText(main.parameter.GetParameterGroupName(0)), "LFO 1 - Shape");
    EXPECT_TRUE(main.parameter.IsParameterInterpolated(2));
}

TEST(SpecialParameterTable, HarmonicsGenerator)
{
    auto generator = std::make_unique<MSignalGenerator>();
    Bound<ParameterSignalGeneratorHarmonicsT> bound(*generator);
    ParameterSignalGeneratorHarmonicsT& p = bound.parameter;
    ASSERT_EQ(p.fParameterCount, 138);
    struct Case {
        int32_t index;
        const char* name;
        double set;
        uint8_t regenerate;
        const char* typed;
        double parsed;
    };
    // The regenerate column is the flag value expected after the set. Generator and post-processor
    // rows raise it, while harmonic level and phase rows clear it.
    const Case cases[] = {
        {1, "Generator - Slope", 0.25, 1, "-50", 0.25},
        {4, "Generator - Sample ratio", 0.75, 1, "75", 0.75},
        {9, "Post-processor - Harmonize", 0.5, 1, "50", 0.5},
        {14, "Harmonics - Level 3", 0.5, 0, "50", 0.5},
        {137, "Harmonics - Phase 64", 0.25, 0, "25", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NarrowText(p.GetParameterName(c.index)), c.name);
        // The flag is first set to the opposite of the expected value, so the check proves that
        // the set itself changed it.
        generator->harmonicsRegenerationPending = c.regenerate ? 0 : 1;
        p.SetParameter(c.index, 0, c.set);
        EXPECT_EQ(generator->harmonicsRegenerationPending, c.regenerate);
        // The looser tolerance allows for magnitudes and phases being stored as float.
        EXPECT_NEAR(p.GetParameter(c.index), c.set, 1e-7);
        EXPECT_NEAR(p.ParseParameterValueName(c.index, MString(c.typed)), c.parsed, 1e-12);
    }
    EXPECT_DOUBLE_EQ(generator->slope, -0.5);
    EXPECT_FLOAT_EQ(generator->magnitudes[2], 0.5f);
    EXPECT_FLOAT_EQ(generator->phases[63], 0.25f);
}

TEST(SpecialParameterTable, EnvelopePoints)
{
    MEnvelope envelope(0, 1, -1, 1);
    envelope.AddPoint(MEnvelopePoint(0.0, -1.0, PointFlagLocked)); // the ends are locked
    envelope.AddPoint(MEnvelopePoint(0.5, 0.0));
    envelope.AddPoint(MEnvelopePoint(1.0, 1.0, PointFlagLocked));
    ASSERT_EQ(envelope.GetCount(), 3);
    Bound<ParameterEnvelopeT> bound(envelope);
    ParameterEnvelopeT& p = bound.parameter;
    // Twenty entries give four per point for five points, numbered from the point's first index:
    // X, Y, curvature, smoothness. Point 2's Y is therefore index 5, and index 19 is point 5's
    // smoothness.
    ASSERT_EQ(p.fParameterCount, 20);
    EXPECT_EQ(NarrowText(p.GetParameterName(5)), "Point 2 Y");
    EXPECT_EQ(NarrowText(p.GetParameterName(19)), "Point 5 smoothness");

    // Point 2's X set beyond point 3 stops 1e-10 before it.
    p.SetParameter(4, 0, 1.0);
    EXPECT_DOUBLE_EQ(envelope[1].x, 1.0 - 1e-10);
    // A locked point keeps its X.
    p.SetParameter(0, 0, 0.3);
    EXPECT_DOUBLE_EQ(envelope[0].x, 0.0);
    // Y over the range -1 .. 1.
    p.SetParameter(5, 0, 0.25);
    EXPECT_DOUBLE_EQ(envelope[1].y, -0.5);
    EXPECT_DOUBLE_EQ(p.GetParameter(5), 0.25);
    // Curvature and smoothness.
    p.SetParameter(6, 0, 0.75);
    // Curvature spans -1..1: host 0.75 stores 0.5, and typed 50 percent parses back to 0.75.
    EXPECT_DOUBLE_EQ(envelope[1].c, 0.5);
    EXPECT_DOUBLE_EQ(p.ParseParameterValueName(6, MString("50")), 0.75);
    p.SetParameter(7, 0, 0.4);
    // A single smoothness value is written to both of the point's smoothing fields.
    EXPECT_DOUBLE_EQ(envelope[1].SmoothX1, 0.4);
    EXPECT_DOUBLE_EQ(envelope[1].SmoothX2, 0.4);
    // Points 4 and 5 do not exist: they read 0 and ignore sets.
    const int changes = bound.changes.count;
    // Index 12 is point 4's X, and only three points exist.
    p.SetParameter(12, 0, 0.7);
    EXPECT_DOUBLE_EQ(p.GetParameter(12), 0.0);
    EXPECT_EQ(envelope.GetCount(), 3);
    EXPECT_EQ(bound.changes.count, changes);
}

TEST(SpecialParameterTable, SignalGeneratorRandomisation)
{
    auto generator = std::make_unique<MSignalGenerator>();
    Bound<ParameterSignalGeneratorT> main(*generator);
    Bound<ParameterSignalGeneratorStepSequencerT> steps(*generator);
    generator->shapePosition = 6.0;
    generator->envelopeDepth = 0.123;
    generator->stepValues[4] = 0.25f;
    MRandom::SetSeeds(42, 42);
    // Amount 0: the position stays, the custom morph takes a fresh value.
    main.parameter.Randomize(0.0);
    EXPECT_DOUBLE_EQ(generator->shapePosition, 6.0);
    // Amount 0 still draws a new envelope depth in 0..1 from the seeded generator.
    EXPECT_NE(generator->envelopeDepth, 0.123);
    EXPECT_GE(generator->envelopeDepth, 0.0);
    EXPECT_LE(generator->envelopeDepth, 1.0);
    // The step sequencer's randomisation changes nothing.
    const int changes = steps.changes.count;
    // The step block's randomisation leaves the values and the changed count untouched.
    steps.parameter.Randomize(1.0);
    EXPECT_FLOAT_EQ(generator->stepValues[4], 0.25f);
    EXPECT_EQ(steps.changes.count, changes);
}

TEST(SpecialParameterTable, ADSRWithTremolo)
{
    MADSR adsr;
    Bound<ParameterADSR2T> bound(adsr);
    ParameterADSR2T& p = bound.parameter;
    ASSERT_EQ(p.fParameterCount, 21);
    struct Case {
        int32_t index;
        const char* name;
        double set;
        const char* text; // of the value set
        const char* typed;
        double parsed;
    };
    // Rows share one ADSR, and the final tremolo rate checked below comes from the second rate
    // row. Hold level is shown in decibels: typed -6 parses to 10^(-6/20), that is 10^-0.3. A
    // tremolo of 0.25 shows 25.0% and typed 50 parses to 0.5. Tremolo rate text runs from 1.00 Hz
    // at 0.5 to 100 Hz at 1.0. Reserved slots format like timed and rate entries.
    const Case cases[] = {
        {9, "Hold level", 0.0, "silence", "-6", std::pow(10.0, -0.3)},
        {18, "Tremolo rate", 0.5, "1.00 Hz", "1", 0.5},
        {18, "Tremolo rate", 1.0, "100 Hz", "0", 0.0},
        {5, "Tremolo fade-in", 0.5, "625 ms", "625", 0.5},
        {10, "Tremolo", 0.25, "25.0%", "50", 0.5},
        {6, "Reserved 6", 0.5, "625 ms", "625", 0.5},
        {20, "Reserved 20", 0.75, "10.0 Hz", "10", 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NarrowText(p.GetParameterName(c.index)), c.name);
        p.SetParameter(c.index, 0, c.set);
        EXPECT_NEAR(p.GetParameter(c.index), c.set, 1e-12);
        EXPECT_EQ(NarrowText(p.GetParameterValueName(c.index)), c.text);
        EXPECT_NEAR(p.ParseParameterValueName(c.index, MString(c.typed)), c.parsed, 1e-12);
    }
    // After host 1.0, which reads 100 Hz, the ADSR holds a rate of 2.0, so the shown Hz are not
    // the stored number.
    EXPECT_DOUBLE_EQ(adsr.tremoloRate, 2.0);
    EXPECT_DOUBLE_EQ(adsr.tremolo, 0.25);

    MRandom::SetSeeds(11, 11);
    adsr.holdLevel = 0.3;
    p.Randomize(1.0);
    // With seed 11, randomisation sets the hold level to 1.0 and keeps the tremolo rate within
    // 0..1.
    EXPECT_DOUBLE_EQ(adsr.holdLevel, 1.0);
    EXPECT_GE(adsr.tremoloRate, 0.0);
    EXPECT_LE(adsr.tremoloRate, 1.0);
}

}  // namespace
