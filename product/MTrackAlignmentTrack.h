#pragma once

#include "dsp/MSignalWindow.h"
#include "plugin/MAudioEffectMultiPlugin.h"
#include "product/MTrackAlignmentGroups.h"
#include "product/MTrackAlignmentUI.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MString;
class MXMLItem;
struct MTrackAlignmentWork;

// One track of the alignment effect as its group sees it: the instance type
// of the group registry, with every value that the block processing, the
// group step and the commands share. The effect derives from it and
// publishes its parameters into the settings below; tests use tracks alone.
class MTrackAlignmentTrack : public MAudioEffectMultiPlugin<MTrackAlignmentTrack> {
public:
    using Groups = MAudioEffectMultiPlugin<MTrackAlignmentTrack>;

    static constexpr int32_t kMaxChannels = 8;
    static constexpr int32_t kFrameSize = 4096;
    static constexpr int32_t kIdle = 2147483647;
    // The longest delay a stored state may ask for: the longest an analysis
    // can find, two search windows of the top Maximum delay (1 s) at 384 kHz
    // plus one. A larger stored value would have the audio thread allocate a
    // delay line of any size.
    static constexpr int32_t kMaxStoredDelay = 2 * 384000 + 2;
    // The top of the Maximum delay parameter, in seconds.
    static constexpr double kTopMaximumDelay = 1.0;
    // The longest block whose output a track keeps for its group's curves
    // when the host announces a longer one.
    static constexpr int32_t kMaxKeptBlock = 1 << 20;

    // What the block processing and the group step share: read and written
    // only under the global lock, on the track's own audio thread, on the
    // thread of the member that runs a step, and by "Analyse".
    struct MStepState {
        // Out of line, where MTrackAlignmentWork is complete.
        MStepState();
        ~MStepState();

        // Graph work: each channel's output of the last block (sized at
        // set-up for the longest block), and the frame that collects their
        // sum for the next transform.
        std::vector<float> outputCopies[kMaxChannels];
        int32_t lastBlockSize = 0;
        std::vector<float> frame = std::vector<float>(kFrameSize, 0.0f);
        int32_t frameFill = 0;
        double graphCoefficients[2] = {0.0, 0.0};
        // Recording of an armed analysis.
        std::vector<float> recording[kMaxChannels];
        int32_t recordingChannels = 0;
        int32_t recordingFill = 0;
        int32_t foundDelay = 0;
        // Of the member whose "Analyse" armed the group.
        int32_t analysisAlgorithm = 1;
        int32_t maximumDelay = 0;
        // The transforms and work buffers this track uses when it runs the step.
        std::unique_ptr<MTrackAlignmentWork> work;
    };

    MTrackAlignmentTrack();
    ~MTrackAlignmentTrack() override;

    // Settings that other threads read: the effect publishes its Group,
    // Delay and NoiseFloor parameters here (SetGroup for the group).
    int32_t GetDelayValue() const noexcept { return fDelayValue.load(std::memory_order_relaxed); }
    double GetNoiseFloorValue() const noexcept { return fNoiseFloorValue.load(std::memory_order_relaxed); }
    // Settings read only on the main thread, where they are written.
    virtual double GetMaximumDelayValue() const { return fMaximumDelayValue; }
    virtual int32_t GetAlgorithmValue() const { return fAlgorithmValue; }
    virtual double GetLatencyValue() const { return fLatencyValue; }
    virtual void SetLatencyValue(double seconds) { fLatencyValue = seconds; }
    // Tells the host that a parameter changed (the effect calls its host callback).
    virtual void NotifyParameterChange(int32_t /*index*/) {}
    // Gives every member of the group this instance's Latency, each telling
    // its host, so that the whole group reports one latency.
    void ShareLatency();

    // The commands of the editor's buttons (main thread). Analyse arms every
    // member of the group, waits up to 80 polls for the group step to evaluate
    // the recording and returns whether it did.
    bool Analyse();
    // The arming half of Analyse, for a host that plays the blocks itself:
    // every member records from the first group step after this call.
    // `members` receives the group, this instance included.
    void ArmAnalysis(std::vector<MTrackAlignmentTrack*>& members);
    // No analysis is pending in this instance (its start mark is idle).
    bool IsAnalysisDone() const;
    void ToggleGroupBypass();
    void ToggleMainTrack();
    // Rebuilds the open editor's log and switch states; nothing without an editor.
    void UpdateLog();
    // The log row of a delay: centimetres and inches up to 1 m, else metres and feet.
    static MString FormatLogRow(int32_t totalDelay, double sampleRate);
    // The latency a host is told: sample rate x Latency, truncated toward zero.
    static int32_t GetLatencySamples(double sampleRate, double latencySeconds);
    // The tail: the total delay, never negative.
    int32_t GetTailSamples() const { return GetTotalDelay(); }
    // "RequestedDelay", "MainTrack", "InvertPhase" and "GroupBypass" (the
    // group's shared flag) after the parameters of the effect's settings.
    void SaveExtraState(MXMLItem& settings) const;
    // Reads the four keys, a missing one as 0, then refreshes the log.
    void LoadExtraState(MXMLItem& settings);
    // The open editor, or null (main thread).
    MTrackAlignmentUI* fEditor = nullptr;

    virtual void InstanceAdded(MTrackAlignmentTrack* /*instance*/) {}
    virtual void InstanceRemoved(MTrackAlignmentTrack* /*instance*/, int32_t /*index*/) {}
    // The group step over the members of the closed cycle: cancellation
    // curves, then the alignment of a complete recording. Runs under the
    // global lock, which `global` holds.
    virtual void ProcessGroup(MTrackAlignmentTrack* const* members, int32_t count, const MSynchronizerGuard& global);

    // Stores the format and starts a new block cycle and graph frame; the
    // block's buffers (the output copies for the longest block the host
    // announced, the delay for the longest result an analysis can find) get
    // their room here, off the audio thread and outside the global lock.
    void InitTrack(int32_t channels, double sampleRate);
    // The room of an output copy for the longest block the host announced.
    static int32_t GetOutputCopyRoom(int32_t maximumBlockSize);
    // The recording's size at a sample rate: about 4 s, a power of two.
    static int32_t GetRecordingSize(double sampleRate);
    // Makes the transform and work buffers that evaluate a recording at the
    // present sample rate, unless the track has them, and has the
    // transform's plans measured in the background; takes the global lock
    // only to look and to swap them in. Main thread, before arming.
    void PrepareAnalysis();
    // Recording buffers made outside every lock for the channels whose
    // recording is shorter than the size for the present sample rate.
    struct MRecordingRoom {
        int32_t size = 0;
        std::vector<float> buffers[kMaxChannels];
    };
    MRecordingRoom MakeRecordingRoom();
    // Sizes the recording for the present sample rate and the present
    // channels by swapping in the room made for it (constant time), with the
    // transform that evaluates it (made here when PrepareAnalysis did not
    // make it); the caller holds the global lock. The replaced buffers go
    // with the room, after the lock. A channel without room (the set-up
    // changed meanwhile) is left out of the recording.
    void AllocateRecordingBuffers(MRecordingRoom& room, const MSynchronizerGuard& global);
    // Gives the track's delay room for `samples` without changing it, so the
    // audio thread does not allocate when a result arrives. Called while no
    // block of the track runs: under its lock pointer, or during set-up.
    virtual void ReserveDelay(int32_t /*samples*/) {}
    // ReserveDelay, remembering the room, so that arming takes no member's
    // lock when its lines have the room already.
    void ReserveDelayRoom(int32_t samples);
    // The longest total delay an analysis with a search window of d samples
    // can give this track: found delays span 2 d + 2 samples, and the manual
    // Delay adds up to 32.
    static int32_t GetLongestDelayFor(int32_t d);
    // Records the block's inputs when armed and the counter has passed the
    // start mark; takes the global lock.
    void RecordBlock(int32_t counter, const float* const* inputs, int32_t n);
    // Keeps the block's outputs for the group step; takes the global lock.
    // A block longer than the room made at set-up keeps none (the curves
    // skip it) rather than allocate on the audio thread.
    void KeepOutputCopy(const float* const* outputs, int32_t n);
    // max(0, RequestedDelay + Delay).
    int32_t GetTotalDelay() const;

    int32_t GetChannels() const noexcept { return fChannels.load(std::memory_order_relaxed); }
    double GetSampleRate() const noexcept { return fSampleRate.load(std::memory_order_relaxed); }

    // Under the global lock.
    MGuardedT<MStepState> fStep{GetGlobalLock()};
    // Made by the constructor, read-only after: the 4096-point Hann window
    // of the graph frames.
    MSignalWindow fWindow;

    // Written by InitTrack while no block runs; read by the track's blocks
    // and by the group step of any member.
    std::atomic<int32_t> fChannels{0};
    std::atomic<double> fSampleRate{0.0};
    // Published settings.
    std::atomic<int32_t> fDelayValue{0};
    std::atomic<double> fNoiseFloorValue{0.01};
    // Main-thread settings of a track alone (the effect reads its parameters instead).
    double fMaximumDelayValue = 0.01;
    int32_t fAlgorithmValue = 1;
    double fLatencyValue = 0.0;
    // Results and switches: written by the group step or the main thread,
    // read once per block by the track's own audio thread.
    std::atomic<int32_t> fRequestedDelay{0};
    std::atomic<bool> fInvertPhase{false};
    std::atomic<bool> fMainTrack{false};
    std::atomic<int32_t> fStartMark{kIdle};
    // The delay every channel's line has room for; written under the track's
    // lock pointer or during set-up.
    std::atomic<int32_t> fDelayRoom{0};
};
// RecordBlock, KeepOutputCopy and GetTotalDelay run on the track's audio thread.
