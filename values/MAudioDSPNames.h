#pragma once
// Names of the audio DSP library that values show: the signal generator's
// shapes and harmonic detection modes, and the dynamics follower's speeds.

#include "core/MString.h"
#include "values/MEnumeration.h"

// The attack/release follower's speed; unknown names give "Fast".
struct MAttackReleaseMode : MEnumeration<MAttackReleaseMode> {
    static const MEnumDescription& Description();
};

// The signal generator's harmonic detection; unknown names give "Accurate by pitch".
struct MHarmonicDetectionMode : MEnumeration<MHarmonicDetectionMode> {
    static const MEnumDescription& Description();
};

// The name of one of the signal generator's 16 shapes (0..15).
const char* SignalGeneratorShapeName(int32_t shape);
// The index of a shape name, case ignored; a name that is not among the 16
// throws an MException that quotes it.
int32_t SignalGeneratorShapeFromName(const MString& name);
// A morph position (0..15) between adjacent shapes: "30% Sine, 70% Harmonics".
MString FormatShapeMorph(double position);
