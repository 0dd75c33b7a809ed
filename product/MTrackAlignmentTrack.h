#pragma once

#include "core/MSynchronizer.h"
#include "dsp/MSignalWindow.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MString;
class MTrackAlignmentTrack;
class MXMLItem;
struct MTrackAlignmentWork;

// What the analysis commands need of an open editor: the progress window, the
// message box, the log control and the two switch buttons. Without a window
// system the default waits and shows nothing.
class MTrackAlignmentUI {
public:
    virtual ~MTrackAlignmentUI() = default;
    virtual void ShowProgress(const MString& /*message*/, double /*stages*/) {}
    virtual void AdvanceProgress(double /*step*/) {}
    virtual void CloseProgress() {}
    virtual void ShowInformationMessage(const MString& /*message*/) {}
    // The log row (STML markup) and the states of "INV", "Bypass all" and "Main track".
    virtual void SetLog(const MString& /*row*/, bool /*invertPhase*/, bool /*groupBypass*/, bool /*mainTrack*/) {}
    // One poll interval of "Analyse".
    virtual void Wait(int32_t milliseconds);
};

// The process-wide registry of the track alignment instances: the instance
// list, the global lock and the per-group block cycle, counter, bypass switch
// and cancellation curves. Groups are the 26 values of the Group parameter.
namespace MTrackAlignmentGroups {

constexpr int32_t kGroupCount = 26;
constexpr int32_t kCurveSize = 2048;
// The most members one group step takes (the list lives on the audio thread's stack).
constexpr int32_t kMaxStepMembers = 256;

// The two cancellation curves of a group and the lock that guards them.
struct MGroupRecord {
    MLock lock;
    float curveA[kCurveSize] = {};
    float curveB[kCurveSize] = {};
};

// Guards the instance list, counters, last positions, processed flags and the
// recording state of every instance.
MLock& GetGlobalLock();

// Appends the instance, then tells every earlier instance (outside the global lock).
void RegisterInstance(MTrackAlignmentTrack* instance);
// Removes the instance, then tells every remaining one. Throws
// "Trying to remove an nonexistent plugin." for an instance not in the list.
void UnregisterInstance(MTrackAlignmentTrack* instance);
// Appends every registered instance of the instance's group, itself included.
void GetGroupMembers(MTrackAlignmentTrack* instance, std::vector<MTrackAlignmentTrack*>& members);
// Joins the block at `position` (quarter notes, negative when the host gives
// none); the first member at a new position runs the group step over the
// members of the previous cycle. Returns the group's counter.
int32_t SyncGroupBlock(MTrackAlignmentTrack* instance, double position);

int32_t GetInstanceCount();
int32_t GetCounter(int32_t group);
void SetLastPosition(int32_t group, double position);
bool GetGroupBypass(int32_t group);
void SetGroupBypass(int32_t group, bool bypass);
MGroupRecord& GetRecord(int32_t group);

}  // namespace MTrackAlignmentGroups

// One track of the alignment effect as its group sees it: the multi-plugin
// part (group reference and processed flag) and every value that the block
// processing and the group step share. The fields marked "global lock" are
// read and written only under MTrackAlignmentGroups::GetGlobalLock(); the
// atomics are written by the group step or the main thread and read once per
// block by the track's own audio thread.
class MTrackAlignmentTrack {
public:
    static constexpr int32_t kMaxChannels = 8;
    static constexpr int32_t kFrameSize = 4096;
    static constexpr int32_t kIdle = 2147483647;
    // The longest delay a stored state may ask for: the longest an analysis
    // can find, two search windows of the top Maximum delay (1 s) at 384 kHz
    // plus one. A larger stored value would have the audio thread allocate a
    // delay line of any size.
    static constexpr int32_t kMaxStoredDelay = 2 * 384000 + 2;

    MTrackAlignmentTrack();
    // Leaves the registry when still registered; never throws.
    virtual ~MTrackAlignmentTrack();
    MTrackAlignmentTrack(const MTrackAlignmentTrack&) = delete;
    MTrackAlignmentTrack& operator=(const MTrackAlignmentTrack&) = delete;

    // Joins the registry (the owner calls it once fully constructed).
    void Register();
    // Leaves the registry when registered. An instance that the registry no
    // longer knows is reported through DebugReport, never thrown: this runs
    // in destructors.
    void Unregister() noexcept;

    // The instance's own lock, taken before the global lock.
    virtual MSynchronizer& GetOwnLock() { return fOwnLock; }
    // The instance's Group value, 0 .. 25 (out-of-range values are clamped).
    int32_t GetGroup() const;
    virtual int32_t GetDelayValue() const { return fDelayValue; }
    virtual double GetNoiseFloorValue() const { return fNoiseFloorValue; }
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
    // The open editor, or null.
    MTrackAlignmentUI* fEditor = nullptr;

    virtual void InstanceAdded(MTrackAlignmentTrack* /*instance*/) {}
    virtual void InstanceRemoved(MTrackAlignmentTrack* /*instance*/, int32_t /*index*/) {}
    // The group step over the members of the closed cycle: cancellation
    // curves, then the alignment of a complete recording.
    virtual void ProcessGroup(MTrackAlignmentTrack* const* members, int32_t count);

    // Stores the format and starts a new block cycle and graph frame; the
    // block's buffers get their room here, off the audio thread.
    void InitTrack(int32_t channels, double sampleRate);
    // Sizes the recording for the present sample rate (about 4 s, a power of
    // two) and the present channels, with the transform that evaluates it;
    // called under the global lock.
    void AllocateRecordingBuffers();
    // Gives the track's delay room for `samples` without changing it, so the
    // audio thread does not allocate when a result arrives. Called with the
    // track's own lock held (its audio thread is then not in a block).
    virtual void ReserveDelay(int32_t /*samples*/) {}
    // The longest total delay an analysis with a search window of d samples
    // can give this track: found delays span 2 d + 2 samples, and the manual
    // Delay adds up to 32.
    static int32_t GetLongestDelayFor(int32_t d);
    // Records the block's inputs when armed and the counter has passed the
    // start mark; takes the global lock.
    void RecordBlock(int32_t counter, const float* const* inputs, int32_t n);
    // Keeps the block's outputs for the group step; takes the global lock.
    void KeepOutputCopy(const float* const* outputs, int32_t n);
    // max(0, RequestedDelay + Delay).
    int32_t GetTotalDelay() const;

    // Standalone values (an effect overrides the getters with its parameters).
    void SetGroupReference(const int32_t* group) { fGroupReference = group; }
    int32_t fGroupValue = 0;
    int32_t fDelayValue = 0;
    double fNoiseFloorValue = 0.01;
    double fMaximumDelayValue = 0.01;
    int32_t fAlgorithmValue = 1;
    double fLatencyValue = 0.0;

    // Format (InitTrack).
    int32_t fChannels = 0;
    double fSampleRate = 0.0;
    // Multi-plugin part (global lock).
    bool fProcessed = false;
    // Graph work (global lock).
    std::vector<float> fOutputCopies[kMaxChannels];
    int32_t fLastBlockSize = 0;
    std::vector<float> fFrame;
    int32_t fFrameFill = 0;
    MSignalWindow fWindow;  // 4096-point Hann
    double fGraphCoefficients[2] = {0.0, 0.0};
    // Recording (global lock).
    std::vector<float> fRecording[kMaxChannels];
    int32_t fRecordingChannels = 0;
    int32_t fRecordingFill = 0;
    int32_t fFoundDelay = 0;
    int32_t fAnalysisAlgorithm = 1;
    int32_t fMaximumDelay = 0;
    // The transforms and work buffers this track uses when it runs the step.
    std::unique_ptr<MTrackAlignmentWork> fWork;
    // Results and switches.
    std::atomic<int32_t> fRequestedDelay{0};
    std::atomic<bool> fInvertPhase{false};
    std::atomic<bool> fMainTrack{false};
    std::atomic<int32_t> fStartMark{kIdle};

private:
    MLock fOwnLock;
    const int32_t* fGroupReference;
    bool fRegistered = false;
};
