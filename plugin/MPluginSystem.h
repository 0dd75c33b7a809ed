#pragma once
// The road between the plug-in object and an effect: the effect is never
// called as an object of a known class but through its module's interface
// function (object, code, argument block). MPlugin and MAudioEffectPlugin are
// the effect's side (code dispatch, parameter XML, randomisation);
// MPluginHost and MAudioEffectPluginHost own one loaded effect and receive
// its calls back; MPluginSystem is the owner through which a host is loaded.

#include <cstdint>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MString.h"
#include "core/MSynchronizer.h"
#include "core/MTryLock.h"

class MXMLItem;
struct XMLStoreContext;
struct MPluginParameterInfo;

// The argument block of every call across the interface, in both
// directions. Exported calling convention: four entries of 16 bytes.
struct MPluginArguments {
    enum Kind : uint32_t {
        KindEmpty = 0,
        KindValue = 1, // an integer or a borrowed pointer
        KindOwned = 2, // an MObject deleted with the block
    };
    struct Entry {
        uint32_t kind;
        uint32_t padding;
        uint64_t value;
    };
    static constexpr int32_t kEntryCount = 4;

    MPluginArguments() noexcept : entries{} {}
    // Four plain values.
    MPluginArguments(uint64_t a0, uint64_t a1, uint64_t a2 = 0, uint64_t a3 = 0) noexcept;
    MPluginArguments(const MPluginArguments&) = delete;
    MPluginArguments& operator=(const MPluginArguments&) = delete;
    // Deletes every owned object, last entry first.
    ~MPluginArguments();

    void SetValue(int32_t index, uint64_t value) noexcept;
    void SetPointer(int32_t index, const void* pointer) noexcept { SetValue(index, reinterpret_cast<uintptr_t>(pointer)); }
    // Takes ownership; an owned object held there before is deleted.
    void SetOwned(int32_t index, MObject* object) noexcept;
    uint64_t Value(int32_t index) const noexcept { return entries[index].value; }
    template <typename T>
    T* Pointer(int32_t index) const noexcept
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(entries[index].value));
    }

    Entry entries[kEntryCount];
};
static_assert(sizeof(MPluginArguments) == 64, "the argument block is an exported layout");

// The shape of the interface function and of the host callback.
using MPluginInterfaceFunction = int64_t (*)(void* object, int64_t code, MPluginArguments* arguments);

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
};

// The base of every effect object. Its lock pointer (MLockable) points at
// its own lock after construction; the plug-in object points it at its
// processing lock.
class MPlugin : public MEventTarget, public MLockable {
public:
    MPlugin();
    // Deletes the gain report, then the level-detector report.
    ~MPlugin() override;
    MPlugin(const MPlugin&) = delete;
    MPlugin& operator=(const MPlugin&) = delete;

    virtual int64_t Dispatch(int64_t code, MPluginArguments* arguments);
    virtual MPlugin* SetHost(void* hostObject, MPluginInterfaceFunction callback);
    virtual void Initialize();
    virtual void BackupParameterValues();
    virtual void ParameterChanged(int32_t index);
    virtual void ApplyParameterChanges();
    virtual void SetEditor(void** editor);
    virtual void ClearEditor(uint64_t argument);
    virtual bool SaveParameters(MXMLItem* element);
    virtual bool LoadParameters(MXMLItem* element);
    virtual void StoreSpecialParameters(XMLStoreContext& context);
    virtual void UpdateGroupPresetButtons();
    virtual int64_t SaveParameterGroup(int32_t index, MXMLItem* element);
    virtual void LoadParameterGroup(int32_t index, MXMLItem* element);
    virtual int64_t StoreParameterGroupExtra(int32_t index, XMLStoreContext& context);
    virtual void AfterParametersLoaded();
    virtual void HandleCode13();
    virtual int32_t HandleCode14(uint64_t argument);
    virtual int32_t RandomizeParameters(double amount);
    virtual void RandomizeSpecialParameters();
    virtual void LoadGroupPresetSettings();
    virtual int64_t HandleCode20(uint64_t argument0, uint64_t argument1);

    // The effect's own notifications to its host; -1 without host.
    int64_t CallHost(int64_t code, MPluginArguments* arguments);
    // Before each processed block: applies the changes a parameter marked.
    void ApplyPendingChanges();
    void SetChangePending() noexcept { fDescription.SetFlag(MPluginDescription::FlagChangePending, true); }

    MPluginDescription& GetDescription() noexcept { return fDescription; }
    MLock& GetOwnLock() noexcept { return fOwnLock; }
    void* GetEditor() const noexcept { return fEditor; }

    // One declaration's attributes in the element (group mode trims the
    // digits of numbered group copies from its name).
    static void SaveDeclaration(const MPluginParameterInfo& record, MXMLItem& element, bool groupMode);
    static void LoadDeclaration(MPluginParameterInfo& record, MXMLItem& element, bool groupMode);
    // Moves the value at random (amount 0..1; 1 the whole range); without
    // force only randomisable declarations move.
    static void RandomizeDeclaration(MPluginParameterInfo& record, bool force, double amount);
    static void ClampDeclaration(MPluginParameterInfo& record);
    // The attribute base name of a declaration.
    static MString AttributeName(const MPluginParameterInfo& record, bool groupMode);

protected:
    // End (exclusive) of the group that starts at index.
    int32_t GroupEnd(int32_t index) const;

    MPluginInterfaceFunction fHostCallback = nullptr;
    void* fHostObject = nullptr;
    MLock fOwnLock;
    void* fEditor = nullptr;
    MPluginDescription fDescription;
};

// The audio layer of an effect: the processing codes 100 to 106.
class MAudioEffectPlugin : public MPlugin {
public:
    int64_t Dispatch(int64_t code, MPluginArguments* arguments) override;

    virtual int32_t InitProcessing(uint32_t channels, double sampleRate);
    virtual void Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples);
    virtual void ProcessUpdate();
    virtual int32_t QueryCode102();
    virtual int32_t GetTailSize();
    virtual int32_t GetLatency();
    virtual void NotifyCode104(uint32_t value);
};

// The layer the product's effect derives from.
class MAudioEffectMultiPlugin : public MAudioEffectPlugin {};

class MPluginSystem;

// Owns one loaded effect and receives its calls through the host callback.
class MPluginHost : public MEventTarget {
public:
    using Handler = void (*)(MPluginHost* host, int64_t codeOrArgument, MPluginArguments* arguments);
    static constexpr int32_t kHandlerCount = 7;
    static constexpr int32_t kListenerCount = 8;

    struct Listener {
        int32_t identifier = -1;
        uint32_t kind = MPluginArguments::KindEmpty;
        void* pointer = nullptr;
    };

    MPluginHost() = default;
    MPluginHost(const MPluginHost&) = delete;
    MPluginHost& operator=(const MPluginHost&) = delete;
    // With an owner: sends code 1 (the effect waits for its lock and deletes
    // itself); then frees the listener entries.
    ~MPluginHost() override;

    // True on failure (no object made).
    virtual bool Create() = 0;
    virtual void OnLoaded();
    virtual int64_t HostDispatch(int64_t code, MPluginArguments* arguments);
    virtual int32_t HostQuery(uint64_t argument, MPluginArguments* arguments);

    // -1 without interface function.
    int64_t CallPlugin(int64_t code, MPluginArguments* arguments);
    void Release();
    void* GetPluginObject();

    // Codes 1 to 7.
    void SetHandler(int32_t code, Handler handler);
    // The first free entry from the first on: its index, or -1 when all
    // eight are taken.
    int32_t AddListener(int32_t identifier, uint32_t kind, void* pointer);
    // The pointer of the first entry with that identifier, or null.
    void* FindListener(int32_t identifier) const;

    MPluginInterfaceFunction fInterface = nullptr;
    void* fPlugin = nullptr;
    MPluginDescription* fDescription = nullptr;
    MString fModuleName;
    MPluginSystem* fOwner = nullptr;
    uint8_t fActive = 1;

protected:
    Handler fHandlers[kHandlerCount] = {};
    Listener fListeners[kListenerCount];
};

class MAudioEffectPluginHost : public MPluginHost {
public:
    // Creates the effect: code 0 with {host, callback}.
    bool Create() override;
    // 0xffffffff without interface function.
    uint32_t GetLatency();
    void ProcessUpdate();
};

// The owner through which hosts are loaded; lives only around Load.
class MPluginSystem : public MObject {
public:
    enum Result : int32_t {
        kLoaded = 0,
        kNoInterface = 4,
        kNotCreated = 5,
        kNoDescription = 6,
    };

    // Loads the effect of the interface function into a new host (the
    // caller owns it). A failed load leaves *host null and no effect alive.
    int32_t Load(const MString& moduleName, MPluginInterfaceFunction interface, MAudioEffectPluginHost** host);
};
