#pragma once
// What an effect tells its host about itself: the description record the
// host reads through code 2, with its report channels, shared context and
// compound parameters, and the process information of every sub-block.

#include <cstdint>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MString.h"

struct XMLStoreContext;
struct MPluginParameterInfo;

// A report channel that the host installs in the effect's description; the
// effect owns and deletes it.
class MPluginReport {
public:
    virtual ~MPluginReport() = default;
    virtual void ReportChannel(int32_t channel, const float* samples, int32_t count) = 0;
    virtual void ReportChannels(const float* const* channels, int32_t count, int32_t channelCount) = 0;
};

// The effect's shared-context record; the plug-in object holds one too and
// points the effect at it.
struct MPluginSharedContext {
    uintptr_t entries[5] = {};
    MOnNotifyEvent event;
};

// The record of a compound object that the effect exposes as a group of host
// parameters. The object's two-way store and randomisation are reached
// through the functions given with it (the object classes live elsewhere).
struct MPluginSpecialParameterInfo {
    enum Kind : uint32_t {
        KindSignalGenerator = 0,
        KindSignalGeneratorHarmonics = 1,
        KindADSR = 2,
        KindADSRTremolo = 3,
        KindEnvelope = 4,
        KindEnvelopeGraph = 5,
        KindCustomAdapter = 6,
    };
    using StoreFunction = void (*)(void* object, XMLStoreContext& context);
    // loadPreset: load a random preset of the object's preset manager
    // (editor is the effect's editor); otherwise its other randomisation.
    using RandomizeFunction = void (*)(void* object, bool loadPreset, void* editor);

    uint32_t kind = KindSignalGenerator;
    MString elementName; // empty: the object is not stored
    MString name;
    MString subGroupName;
    MString groupName;
    void* object = nullptr;
    void** editor = nullptr;
    void* extra = nullptr;
    int32_t orderKey = 0;
    uint32_t randomDivisor = 1;
    uint8_t randomize = 0;
    StoreFunction store = nullptr;
    RandomizeFunction randomizeObject = nullptr;
};

// Embedded in MPlugin; the host reads it directly through code 2.
struct MPluginDescription {
    enum Flag : uint32_t {
        FlagPanelOption2 = 1u << 2,
        FlagPanelOption4 = 1u << 4,
        // The parameter panel's layout options.
        FlagNoScroller = FlagPanelOption2,
        FlagSplit = 1u << 3,
        FlagRightDocked = FlagPanelOption4,
        FlagTwoColumns = 1u << 5,
        FlagWantsTransport = 1u << 6,
        FlagDynamicParameters = 1u << 7,
        FlagDynamicRange = 1u << 8,
        FlagLevelDetectorReport = 1u << 10,
        FlagGainReport = 1u << 11,
        FlagChangePending = 1u << 12,
    };
    static constexpr uint32_t kConstructedFlags = 0x122;

    MPluginDescription() = default;
    MPluginDescription(const MPluginDescription&) = delete;
    MPluginDescription& operator=(const MPluginDescription&) = delete;

    bool HasFlag(Flag flag) const noexcept { return (flags & flag) != 0; }
    void SetFlag(Flag flag, bool on) noexcept { flags = on ? flags | flag : flags & ~uint32_t(flag); }

    uint32_t flags = kConstructedFlags;
    MPluginParameterInfo* parameters = nullptr; // the effect's static array
    int32_t parameterCount = 0;
    MPluginSpecialParameterInfo* specialParameters = nullptr;
    int32_t specialParameterCount = 0;
    MArray<MPluginParameterInfo*> dynamicParameters;
    MArray<MPluginSpecialParameterInfo*> dynamicSpecialParameters;
    int32_t inputBusCount = 1;
    int32_t furtherCounts[2] = {1, 1};
    void* analyser = nullptr;
    MPluginSharedContext ownContext;
    MPluginSharedContext* context = &ownContext;
    int32_t reserved = -1;
    int32_t maximumBlockSize = 0x7fffffff;
    MPluginReport* levelDetectorReport = nullptr;
    MPluginReport* gainReport = nullptr;
    // The effect's own editor mode (0 sliders, 1 knobs, 2 value buttons);
    // null: the parameter panel uses value buttons.
    int32_t* editorMode = nullptr;
};

// What the effect's Process receives with every sub-block.
struct MPluginProcessInfo {
    double tempo = -1.0;
    double musicalPosition = -1.0;
    double barStart = -1.0;
    double samplePosition = -1.0;
    int32_t timeSignatureNumerator = -1;
    int32_t timeSignatureDenominator = -1;
    uint8_t playing = 0;
    uint8_t positionJumped = 0;
    uint8_t playStateChanged = 0;
    uint8_t transportUpdated = 0;
    uint8_t fifthFlag = 1;
    // The musical position is the adapter's own count, not the host's.
    uint8_t musicalPositionCounted = 0;
    // Samples of the host's block played before this sub-block: 0 for a
    // whole block and for its first part. A later part's sample position is
    // the block's start plus this, whatever the host's play rate.
    int32_t subBlockOffset = 0;
};
