#pragma once
// The automatic tuner: pulls a detected pitch (a note number) towards the
// nearest enabled pitch class with a settable speed and depth. AutoTuneStep
// runs on the audio thread once per block.

#include <cstdint>

struct AutoTuneState {
    double speed = 0;      // 0 .. 1
    double depth = 0;      // 0 .. 1
    double sampleRate = 44100;
    int32_t targetNote = -1;
    double inputNote = 0;
    double outputNote = 0;
    double gain = 0;       // how far the correction is engaged, 0 .. 1
    double gainRamp = 0;   // gain increase per sample
    double smoothedDeviation = 0;
    double smoothingTime = 0; // samples
    // Index = note mod 12; none enabled passes every note through.
    bool pitchClasses[12] = {};
};

void UpdateSmoothingCoefficients(AutoTuneState& state);
// The enabled note nearest to x (ties towards the side of x), or -1.
int32_t QuantizeNote(const AutoTuneState& state, double x);
// One block of n samples with the detected note x; the result is in
// outputNote.
void AutoTuneStep(AutoTuneState& state, int32_t n, double x);
