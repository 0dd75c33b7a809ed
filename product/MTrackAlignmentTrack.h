#pragma once

#include "core/MString.h"
#include "dsp/MSignalWindow.h"
#include "plugin/MAudioEffectMultiPlugin.h"
#include "product/MTrackAlignmentGroups.h"
#include "product/MTrackAlignmentUI.h"
#include "product/MTrackAlignmentWork.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MXMLItem;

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

    // How far a recording is filled, with a generation that every reset
    // moves on and a mark that the recording is broken: the track's own
    // audio thread reserves its block's place (or marks the break) in one
    // exchange that fails when a reset came between its look and its
    // exchange, so a block meant for the old recording never lands in the
    // new one. Any thread may reset it.
    class MRecordingFill {
    public:
        // A reset: this fill from now on, under a new generation, whole.
        MRecordingFill& operator=(int32_t fill) noexcept;
        operator int32_t() const noexcept { return Fill(fState.load()); }
        uint64_t Look() const noexcept { return fState.load(); }
        static int32_t Fill(uint64_t state) noexcept { return static_cast<int32_t>(state & kFillBits); }
        static bool IsBroken(uint64_t state) noexcept { return (state & kBrokenBit) != 0; }
        // Adds `samples` to the fill seen in `state`, unless it changed since.
        bool Reserve(uint64_t state, int32_t samples) noexcept;
        // Marks the recording seen in `state` broken, unless it changed since.
        bool Break(uint64_t state) noexcept;

    private:
        static constexpr uint64_t kFillBits = 0x7fffffffu;
        static constexpr uint64_t kBrokenBit = 0x80000000u;
        std::atomic<uint64_t> fState{0};
    };

    // Why an analysis has not finished yet or left this member out, as the
    // group step tells every armed member; "Analyse" reads its own.
    enum class MAnalysisNote : int32_t {
        kNone,
        // The group records again: the members' recordings did not hold the
        // same blocks of the host,
        kNotHeardTogether,
        // the host gave the members different positions for the blocks they
        // played together,
        kDifferentPositions,
        // or too few members were left once one stopped playing.
        kTrackStopped,
        // Not done: the host's sample position went on at another speed
        // than the blocks played (a shuttle, a play rate other than 1, back
        // or forth), so the delays the members hear need not be the tracks'
        // own.
        kOtherSpeed,
        // Not done: no other member of the group was armed or recorded (a
        // track alone, or instances in host processes of their own).
        kNoOtherTrack,
        // Not done: the host played without telling a position of its own,
        // so no block could be placed and no step ran ("Analyse" tells it).
        kNoPosition,
        // The others were aligned and this member was left out, keeping its
        // delay and polarity: it stopped playing,
        kLeftOutStopped,
        // its blocks were not the others' (the host skipped some, or moved it
        // alone),
        kLeftOutNotHeard,
        // or its host gave it another position than the others'.
        kLeftOutOtherPosition,
    };
    static bool IsLeftOut(MAnalysisNote note) noexcept { return note >= MAnalysisNote::kLeftOutStopped; }
    // What a member's own blocks found wrong with its recording (the
    // recording is marked broken with it).
    enum class MRecordingBreak : int32_t {
        kNone,
        // Its blocks went past the start without the block at the start:
        // the host did not call it there,
        kSkipped,
        // or the start lay inside one of its blocks: its host's positions
        // are not the others'.
        kOtherPosition,
        // A block of the recording came without a position.
        kNoPlace,
    };

    // What the block processing and the group step share: read and written
    // under the global lock, on the track's own audio thread, on the thread
    // of the member that runs a step, and by "Analyse"; a step that has the
    // track (see the registry) works on it outside the lock.
    struct MStepState {
        // Out of line, where MTrackAlignmentWork is complete.
        MStepState();
        ~MStepState();

        // Graph work: each channel's output of the last block the track
        // handed over (sized at set-up for the longest block), the copies a
        // step took from it, and the frame that collects their sum for the
        // next transform. The copies change hands by swapping.
        std::vector<float> outputCopies[kMaxChannels];
        int32_t lastBlockSize = 0;
        std::vector<float> stepCopies[kMaxChannels];
        int32_t stepBlockSize = 0;
        std::vector<float> frame = std::vector<float>(kFrameSize, 0.0f);
        int32_t frameFill = 0;
        double graphCoefficients[2] = {0.0, 0.0};
        // Recording of an armed analysis: the host's samples from the
        // track's recording start on. The buffers change only while arming
        // holds the track's recording still; the track's own audio thread
        // fills them without the lock.
        std::vector<float> recording[kMaxChannels];
        int32_t recordingChannels = 0;
        MRecordingFill recordingFill;
        // Where the host's positions do not simply go on from one recorded
        // block to the next (the first block, a loop's seam, a jump, a play
        // rate other than 1): their places in the recording and positions,
        // hashed, and their count. Members whose trails are equal recorded
        // the same blocks of the host. Written by the track's own audio
        // thread before the block's place is reserved; read by a step only
        // once the recording is complete.
        uint64_t trail = 0;
        int32_t trailBreaks = 0;
        // The host's blocks recorded after the first, by the samples of the
        // host's block before each (a block the plug-in played in parts
        // counts once, whole): all of them, and those the host's sample went
        // on from, within a sample's rounding. Where it did not, a small
        // offset (a play rate near 1, a rate of 1 rounded) adds to the
        // drift; a larger one is a jump (a loop's seam, a locate, or a play
        // rate far from 1).
        int64_t stepSamples = 0;
        int64_t steadySamples = 0;
        int64_t drift = 0;
        int32_t jumps = 0;
        // The track's stream of samples when the group step last chose the
        // start, to tell how far each member played since; what a step saw
        // the track play last, and how far the member that played most had
        // played then, to tell a track that stopped from one the host calls
        // less often.
        int64_t streamAtStart = 0;
        int64_t playedSeen = 0;
        int64_t furthestWhenSeen = 0;
        int32_t foundDelay = 0;
        bool foundInverted = false;
        // Of the member whose "Analyse" armed the group.
        int32_t analysisAlgorithm = 1;
        int32_t maximumDelay = 0;
        // The transforms and work buffers this track uses when it runs the step.
        std::unique_ptr<MTrackAlignmentWork> work;
        // The evaluation that the running step chose under the lock: the
        // reference and the other members whose recordings it aligns, and
        // the members it leaves out, which stay armed until the others'
        // results are stored.
        struct MEvaluation {
            int32_t size = 0;
            MTrackAlignmentTrack* reference = nullptr;
            int32_t count = 0;
            MTrackAlignmentTrack* members[Groups::kMaxStepMembers] = {};
            int32_t leftOutCount = 0;
            MTrackAlignmentTrack* leftOut[Groups::kMaxStepMembers] = {};
        } evaluation;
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
    // every member records the same host samples, from a start the first
    // group step after this call chooses. `members` receives the armed
    // members, this instance included, and `registrations` (when given)
    // their registrations: the pointers hold only while the member is
    // registered, which a later look under the global lock tells.
    void ArmAnalysis(std::vector<MTrackAlignmentTrack*>& members, std::vector<uint64_t>* registrations = nullptr);
    // No analysis is pending in this instance (its start mark is idle).
    bool IsAnalysisDone() const;
    // The reason a note gives, translated; empty for none.
    static MString GetAnalysisReason(MAnalysisNote note);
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
    // Why the last analysis "Analyse" waited for did not reach this track,
    // for the log, and how many evaluations the track had then; the reason
    // is empty when it went well (main thread).
    MString fAnalysisReason;
    uint32_t fAnalysisReasonEvaluations = 0;
    // The log shows `reason` (empty: the delay) until the track is evaluated.
    void ShowAnalysisReason(const MString& reason);

    virtual void InstanceAdded(MTrackAlignmentTrack* /*instance*/) {}
    virtual void InstanceRemoved(MTrackAlignmentTrack* /*instance*/, int32_t /*index*/) {}
    // The group step over the members of the closed cycle: cancellation
    // curves, then the alignment of a complete recording. The first half
    // runs under the global lock, which `global` holds: it takes the
    // members' last outputs, restarts a recording that missed a block, and
    // chooses what to evaluate. The second half, the transforms, runs
    // without it while the registry keeps the members for this step.
    bool PrepareGroupStep(MTrackAlignmentTrack* const* members, int32_t count, int32_t counter,
        const MSynchronizerGuard& global);
    void RunGroupStep(MTrackAlignmentTrack* const* members, int32_t count);
    // Test hook: called by a step on its audio thread once it found an
    // evaluation's delays and before it stores them; null for none.
    static void SetBeforeResultsStoredHookForTesting(void (*hook)());
    // Both halves with the lock held throughout (no block runs beside it).
    void ProcessGroup(MTrackAlignmentTrack* const* members, int32_t count, const MSynchronizerGuard& global);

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
    // The transform and work buffers PrepareAnalysis swaps in, made outside
    // every lock; null when the track has them already.
    std::unique_ptr<MTrackAlignmentWork::MRecordingWork> MakeAnalysisWork();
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
    // The host sample of a block whose host gives no position.
    static constexpr int64_t kUnknownSample = INT64_MIN + 1;
    // How a block's sample was found: the host's own, or worked out from the
    // host's musical position at its tempo (which under a tempo change goes
    // on at another speed than the blocks); or not at all, while the host
    // plays (kUnknownSample as the sample; a block of a stopped host is
    // kUnknownSample of any other source).
    enum class MSampleSource : int32_t { kHost, kMusicalPosition, kNone };
    // Records the block at `samplePosition` (the host's sample of its start,
    // or kUnknownSample), without the global lock. The recording holds the
    // track's own blocks whole, one after the other, from the second block
    // after its block at the start on: where the host's position jumps (a
    // loop, a play rate other than 1) every member's blocks jump alike, and
    // the trail tells the group step whether they did. A block that passes
    // the start without a block there, or one without a position, breaks
    // the recording: the step leaves the track out, or has the group record
    // again when too few members are left.
    // `subBlockOffset`: how much of the host's block came before this part.
    void RecordBlock(int64_t samplePosition, MSampleSource source, const float* const* inputs, int32_t n,
        int32_t subBlockOffset = 0);
    // Notes where the block at `samplePosition` starts, in which cycle it
    // played, whether the host played it without a position, and that the
    // track's stream of samples went on by n, for the step that chooses the
    // next recording start and tells who stopped and for "Analyse"; before
    // the block's RecordBlock.
    void NoteBlock(int64_t samplePosition, MSampleSource source, int32_t n, int32_t counter) noexcept;
    // Copies the block's outputs for the group step and hands them over
    // under the global lock by swapping. A block longer than the room made at
    // set-up keeps none (the curves skip it) rather than allocate on the
    // audio thread; so does a block that finds the lock kept.
    void KeepOutputCopy(const float* const* outputs, int32_t n);
    // max(0, RequestedDelay + Delay).
    int32_t GetTotalDelay() const;

    // Armed: the next group step takes the track even when its host stopped
    // calling it, so that its recording is evaluated or left out.
    bool IsWaitingForGroupStep() const noexcept { return fStartMark.load(std::memory_order_relaxed) != kIdle; }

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
    // The track's own audio thread is at its recording while this is set;
    // arming waits for it, a step evaluates later. Arming sets the second
    // first, and a block that finds it set records nothing.
    std::atomic<bool> fRecordingWrite{false};
    std::atomic<bool> fRecordingPaused{false};
    // The host sample of the block whose second next block every armed
    // member of the group records first, or kUndecided until a group step
    // chooses it.
    // Written under the global lock before the fill is reset; read by the
    // track's own audio thread after it looked at the fill.
    static constexpr int64_t kUndecided = INT64_MIN;
    std::atomic<int64_t> fRecordingStart{kUndecided};
    // Written by the track's own audio thread for every block: the host
    // sample of its start (kUnknownSample when unknown) and whether it went
    // back, the cycle it played in, the longest block so far, and the
    // samples of every block so far.
    std::atomic<int64_t> fBlockStart{kUnknownSample};
    // The block's sample lay before the previous block's.
    std::atomic<bool> fBlockWentBack{false};
    // The host played the block without a position of its own.
    std::atomic<bool> fBlockWithoutPosition{false};
    std::atomic<int32_t> fBlockCycle{Groups::kUnknownCounter};
    std::atomic<int32_t> fLongestBlock{0};
    std::atomic<int64_t> fStreamSamples{0};
    // Why the track's own blocks broke its recording: written before the
    // fill's exchange that makes it count.
    std::atomic<MRecordingBreak> fBreak{MRecordingBreak::kNone};
    std::atomic<MAnalysisNote> fAnalysisNote{MAnalysisNote::kNone};
    // Counts the group steps that evaluated this track.
    std::atomic<uint32_t> fEvaluations{0};

private:
    // The copies the track's own audio thread writes before it hands them
    // over (sized at set-up, with the other two sets).
    std::vector<float> fBlockCopies[kMaxChannels];
    // The track's previous block and the one before it (its own audio
    // thread's).
    struct MBlockPlace {
        int64_t sample = kUnknownSample;
        int32_t n = 0;
        MSampleSource source = MSampleSource::kHost;
    };
    MBlockPlace fPreviousBlock, fBlockBeforePrevious;
    // The host's block this one is part of (its start and the samples of it
    // played so far), and the host's block before it, whole.
    MBlockPlace fHostBlock, fPreviousHostBlock;
    // Appends the block to the recording seen in `state`, whose place it
    // reserves; `begins` for the recording's first block, `hostStep` when it
    // begins a host's block.
    void AppendBlock(MStepState& step, uint64_t state, bool begins, bool hostStep, const MBlockPlace& previous,
        const MBlockPlace& block, const float* const* inputs);
    // Marks the recording seen in `state` broken, for `why`.
    void BreakRecording(MStepState& step, uint64_t state, MRecordingBreak why) noexcept;
};
// RecordBlock, KeepOutputCopy and GetTotalDelay run on the track's audio thread.
