#pragma once
// The evaluation of one modulator over one sub-block: phase and shape, the
// value of its mode (follower, envelope, random, pitch), the blend of both,
// the automation of its own value and the write into its targets. Runs on
// the audio thread under the plug-in's processing lock: no allocation, no
// waiting on a lock it does not hold, no I/O.

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MLFO;
struct MModulatorSyncTable;
struct MPluginProcessInfo;

// Where the evaluation takes its inputs from and writes its results.
struct MModulatorBlockContext {
    MAudioEffectPluginToAudioPluginAdapter* plugin = nullptr;
    const MPluginProcessInfo* info = nullptr;
    float** inputs = nullptr;      // 8 slots per bus; may be null
    int32_t inputChannels = 0;     // the plug-in's processing input channels, per bus
    int32_t channelsPerBus = 2;
    bool sideChainAvailable = false;  // a second input bus from slot 8
    MModulatorSyncTable* groups = nullptr;
};

// The random mode's value for a whole position k: a hash of k in 0 .. 1.
double ModulatorRandomValue(int64_t k) noexcept;
// The random mode's curve at position u (whole part k, fraction t): steps
// or smooth by the smoothness S, 0 .. 1.
double ModulatorRandomCurve(double u, double smoothness, bool steps) noexcept;
// The follower's level (0 .. 1 amplitude) mapped by "FollowerMode" (0
// linear, 1 squared, 2 logarithmic, 3 direct) over levelMin .. levelMax dB.
double MapFollowerLevel(double level, uint32_t mode, double levelMin, double levelMax) noexcept;

// Evaluates the modulator over n samples and writes its targets. Returns the
// modulator's value in -1 .. 1.
double EvaluateModulator(MLFO& modulator, const MModulatorBlockContext& context, int32_t samples) noexcept;
