#pragma once
// The product's effect: one track of the alignment group behind the product
// interface function. Of its six declarations, those that other threads read
// (Group, Delay, NoiseFloor) are published into the track whenever the
// framework reports a change; the group work is the track's own.

#include <cstdint>
#include <memory>

#include "plugin/MPlugin.h"
#include "product/MTrackAlignmentProcessor.h"
#include "product/MTrackAlignmentUI.h"
#include "values/MPluginParameterInfo.h"

class KestruneAudioEffectPlugin : public MTrackAlignmentProcessor {
public:
    enum Index : int32_t { kGroup = 0, kAlgorithm, kMaxDelay, kDelay, kLatency, kNoiseFloor, kParameterCount };

    KestruneAudioEffectPlugin();
    ~KestruneAudioEffectPlugin() override;

    double GetMaximumDelayValue() const override { return fParameters[kMaxDelay].value; }
    int32_t GetAlgorithmValue() const override { return fParameters[kAlgorithm].enumeration.index; }
    double GetLatencyValue() const override { return fParameters[kLatency].value; }
    void SetLatencyValue(double seconds) override { fParameters[kLatency].StoreValue(seconds); }
    void NotifyParameterChange(int32_t index) override;

    // A change of one declaration (on the thread that made it).
    void ParameterChanged(int32_t index) override;
    // After loads, randomisation and set-up: every declaration may have changed.
    void ApplyParameterChanges() override;
    bool SaveParameters(MXMLItem* element) override;
    bool LoadParameters(MXMLItem* element) override;
    int32_t InitProcessing(uint32_t channels, double sampleRate) override;
    void Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples) override;
    // The editor's buttons through the interface function (code 20): 1
    // "Analyse" answers 1 when the group was analysed, else 0; 2 "Bypass all"
    // and 3 "Main track" answer the switch's new state. For a host that
    // plays the blocks itself, 4 arms the group as "Analyse" does and
    // answers 1 at once, and 5 answers 1 when this instance has no analysis
    // pending, else 0. Other commands answer -1.
    enum Command : uint64_t {
        kCommandAnalyse = 1,
        kCommandToggleGroupBypass = 2,
        kCommandToggleMainTrack = 3,
        kCommandArmAnalysis = 4,
        kCommandIsAnalysisDone = 5
    };
    int64_t HandleCode20(uint64_t command, uint64_t argument) override;
    int32_t QueryCode102() override { return 1; }
    // The editor's periodic refresh: the curves repaint and, once the effect
    // was prepared, the log is rebuilt.
    void ProcessUpdate() override;
    int32_t GetTailSize() override { return GetTailSamples(); }
    int32_t GetLatency() override { return GetLatencySamples(GetSampleRate(), GetLatencyValue()); }

    // The effect's own part of the editor. The parameter panel's editor
    // request (code 5) hands over its areas, whose first is the user area;
    // the maker that the product's editor library installs builds the
    // controls there, and code 6 takes them away before the panel deletes
    // them. Without a maker (no GUI in the process) nothing is built.
    using EditorPartMaker = std::unique_ptr<MTrackAlignmentUI> (*)(KestruneAudioEffectPlugin& effect,
                                                                   void* userArea);
    static void SetEditorPartMaker(EditorPartMaker maker) noexcept;
    void SetEditor(void** areas) override;
    void ClearEditor(uint64_t argument) override;
    MTrackAlignmentUI* GetEditorPart() const noexcept { return fEditorPart.get(); }

    MPluginParameterInfo fParameters[kParameterCount];

private:
    // The host's sample at the block's start, or kUnknownSample when it
    // gives none; `source` tells how it was found, or that the host plays
    // without a position.
    int64_t GetBlockSample(const MPluginProcessInfo* info, MSampleSource& source) const noexcept;
    std::unique_ptr<MTrackAlignmentUI> fEditorPart;
    // Set by the first preparation (set-up, main thread), never cleared: from
    // then on every refresh rebuilds the log.
    bool fLogRefreshMark = false;
    // The declarations that other threads read, into the track's atomics.
    void PublishSettings() noexcept;
};

// The product interface function: a null object creates the effect, code 8
// gives the object, every other code goes to its dispatcher. Its plain name
// is exported by the plug-in libraries, for host tools that press the
// editor's buttons through it.
extern "C" int64_t KestruneAudioEffectPluginInterface(void* object, int64_t code, MPluginArguments* arguments);
