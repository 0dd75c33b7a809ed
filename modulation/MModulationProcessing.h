#pragma once
// What the engine runs per sub-block before the effect: the modulators, the
// multiparameters' glides and switches, and the arpeggiator. Runs on the
// audio thread under the plug-in's processing lock.

#include <cstdint>

class MModulationEngineImpl;
class MMultiParameter;
struct MPluginProcessInfo;

// The sub-block step: every modulator that is on and not learning is
// evaluated, every multiparameter steps, the arpeggiator plays.
void ProcessModulationSubBlock(MModulationEngineImpl& engine, const MPluginProcessInfo& info, float** inputs,
                               int32_t inputChannels, int32_t samples) noexcept;

// After a processing set-up (the processing lock held): every
// multiparameter's current value is its "Value" (no glide after a set-up),
// the arpeggiator starts again (positions -10, no notes, velocities 1, its
// step, counters and re-sync request cleared, its MIDI processor reset) and
// the note controllers hold no note.
void ResetModulationProcessing(MModulationEngineImpl& engine);

// One multiparameter over n samples at the sample rate: a running switch
// moves by n / (rate x "SwitchTime") (a trigger turns back at 1 and stops at
// 0), a glide moves "Speed" seconds per full range towards "Value"; either
// way the targets follow. A learning multiparameter is skipped.
void StepMultiParameter(MMultiParameter& multiParameter, int32_t samples, double sampleRate);

// The switch state test before a block: in "Switch" and "Trigger" modes a
// switch starts when the state disagrees with "Value" (in "Switch" a second
// start turns it round). Answers whether the multiparameter is switching.
bool UpdateMultiParameterSwitch(MMultiParameter& multiParameter);
