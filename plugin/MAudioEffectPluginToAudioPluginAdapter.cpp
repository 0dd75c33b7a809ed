/*
 * Wraps an effect loaded through MPluginSystem so it can run as an MAudioPlugin. Initialize loads
 * the effect, names the channels, hooks the effect host's codes and reports, and turns each
 * automatable parameter record and special object into an automation adapter; ParameterMap finds
 * those adapters by effect parameter index. For each block, BeginBlockProcessing,
 * PrepareForProcessingOnce, PrepareForProcessing and Process pass transport, modulation, metering
 * and pending notes to the effect in that order. Loads and set-ups take the setup, editor and
 * processing locks in that order. MIDI handlers feed the modulation engine, MIDI learn and a
 * preset trigger that posts previous or next preset steps to the global event processor.
 */
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/MCurrentPresetName.h"
#include "core/MException.h"
#include "core/MStringScanner.h"
#include "core/MWordUtilities.h"
#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "plugin/MPluginPresetManagerLink.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MPluginSystem.h"
#include "plugin/MSpecialParameters.h"
#include "values/MPluginParameterInfo.h"

// What the parameter classes need of the effect, over the effect object.
class MAudioEffectPluginToAudioPluginAdapter::EffectLink final : public MParameterEffect {
public:
    // Keeps the effect pointer without owning it; fEffectHost owns the host that supplies it, and
    // Initialize creates the link right after fEffect is set.
    explicit EffectLink(MPlugin* effect) : fEffect(effect) {}
    void ParameterChanged(int32_t parameterIndex) override { fEffect->ParameterChanged(parameterIndex); }
    void SetChangePending() override { fEffect->SetChangePending(); }
    // Randomizing goes to MPlugin's static routine rather than through fEffect, so it works on the
    // record alone.
    void RandomizeDeclaration(MPluginParameterInfo& record, bool force, double amount) override
    {
        MPlugin::RandomizeDeclaration(record, force, amount);
    }

private:
    MPlugin* fEffect;
};

// --- Parameter map ------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::ParameterMap::Add(int32_t index, MAutomationAdapter* adapter)
{
    // Entries spread over eight buckets by the low three bits, e.g. indices 5, 13 and 21 all land
    // in bucket 5. Each bucket stays sorted by index: the scan stops at the first entry whose
    // index is not below the new one, so a duplicate index goes in front of the older entry.
    MArray<Entry>& bucket = fBuckets[index & 7];
    int32_t position = 0;
    while (position < bucket.GetCount() && bucket[position].index < index)
        ++position;
    bucket.InsertAt(position, Entry{index, adapter});
    ++fCount;
}

// Binary search for the first entry whose index is not below the key. For bucket [5, 13, 21] and
// key 13: middle 1 holds 13, so high becomes 1; middle 0 holds 5, so low becomes 1; entry 1
// matches. Key 29 ends with low at 3, past the end, and returns null. Because Add puts a duplicate
// first, Find returns the most recently added adapter for that index.
MAutomationAdapter* MAudioEffectPluginToAudioPluginAdapter::ParameterMap::Find(int32_t index) const
{
    const MArray<Entry>& bucket = fBuckets[index & 7];
    int32_t low = 0;
    int32_t high = bucket.GetCount();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (bucket[middle].index < index)
            low = middle + 1;
        else
            high = middle;
    }
    return low < bucket.GetCount() && bucket[low].index == index ? bucket[low].adapter : nullptr;
}

// Empties only the map's entries in all eight buckets; the adapters were handed to
// AddAutomationAdapter when they were added.
void MAudioEffectPluginToAudioPluginAdapter::ParameterMap::Clear()
{
    for (MArray<Entry>& bucket : fBuckets)
        bucket.Clear(false, true);
    fCount = 0;
}

// --- Construction and teardown ----------------------------------------------------

MAudioEffectPluginToAudioPluginAdapter::MAudioEffectPluginToAudioPluginAdapter()
{
    // The two preset triggers are ordinary float parameters from 0 to 1, starting at 0.
    // PrepareForProcessingOnce watches them for a rise past 2/3. They are excluded from
    // randomizing so that a random patch cannot step presets.
    fProcessInfo = MPluginProcessInfo();
    const char* const triggerNames[2] = {"Preset trigger - previous", "Preset trigger - next"};
    for (int32_t i = 0; i < 2; ++i) {
        fPresetTriggers[i].SetFloat(triggerNames[i], triggerNames[i], "", "", nullptr, 0.0, 1.0, 0.0);
        fPresetTriggers[i].SetFlag(MPluginParameterInfo::FlagRandomizable, false);
    }
    // Both handlers run from the global event processor. This moves editor refreshes and preset
    // steps off the audio thread that requests them.
    fEditorRefreshEvent.AddHandler(this, &MAudioEffectPluginToAudioPluginAdapter::OnEditorRefresh);
    fPresetTriggerEvent.AddHandler(this, &MAudioEffectPluginToAudioPluginAdapter::OnPresetStepRequest);
    // A preset manager exists only when a maker is registered. Without one, fPresetManager stays
    // empty and every preset step and setup is skipped.
    if (MPluginPresetManagerMaker maker = MGetPluginPresetManagerMaker())
        fPresetManager = maker(*this);
}

MAudioEffectPluginToAudioPluginAdapter::~MAudioEffectPluginToAudioPluginAdapter()
{
    // The order of teardown matters: sub-editors, then the preset manager, then the editor, then
    // the temporary adapters, and last the effect host.
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::~MAudioEffectPluginToAudioPluginAdapter", [&] {
        // Sub-editors close with the editor window that owns them.
        CloseSubEditors();
        // The manager's bar and windows let go of it before the editor goes.
        fPresetManager.reset();
        if (fEffectHost)
            DestroyEditor();
        // The adapters refer to the effect's declarations: they go before it.
        GetAutomationAdapters().DestroyTemporaryAutomationAdapters();
        // Destroying the host ends the object that fEffect came from, so fEffect is cleared
        // straight after and never outlives it.
        fEffectHost.reset();
        fEffect = nullptr;
    });
}

// NameChannels and CreateEffectParameters read fModulationEngine. The engine must therefore be set
// before Initialize to add a modulator side chain and force transport info. Passing null only
// empties the slot.
void MAudioEffectPluginToAudioPluginAdapter::SetModulationEngine(std::unique_ptr<MModulationEngine> engine)
{
    fModulationEngine = std::move(engine);
    if (fModulationEngine)
        fModulationEngine->Attach(*this);
}

// A null meters object turns off every meter call in processing, and GainReport then drops the
// effect's reports.
void MAudioEffectPluginToAudioPluginAdapter::SetMeters(std::unique_ptr<MPluginMeters> meters)
{
    fMeters = std::move(meters);
}

// --- Initialisation -------------------------------------------------------------------

namespace {

// ConnectReports registers the adapter as listener 0 of the effect host, and the static_cast
// relies on that registration.
MAudioEffectPluginToAudioPluginAdapter* PluginOf(MPluginHost* host)
{
    return host ? static_cast<MAudioEffectPluginToAudioPluginAdapter*>(host->FindListener(0)) : nullptr;
}

// Without an engine, this handler only drops the temporary adapters. With an engine, it takes the
// three locks in the same setup, editor, processing order as InitProcessing. Inside them it drops
// the temporary adapters, lets the engine rebuild its own groups, and then re-numbers all
// adapters.
void OnDestroyTemporaryAdapters(MPluginHost* host, int64_t, MPluginArguments*)
{
    auto* plugin = PluginOf(host);
    if (!plugin)
        return;
    MModulationEngine* engine = plugin->GetModulationEngine();
    if (!engine) {
        plugin->GetAutomationAdapters().DestroyTemporaryAutomationAdapters();
        return;
    }
    // The engine's temporary groups come back at once, numbered with the rest.
    MLockGuard setup(plugin->GetSetupLock());
    MLockGuard editor(plugin->GetEditorLock());
    MLockGuard processing(plugin->GetProcessingLock());
    plugin->GetAutomationAdapters().DestroyTemporaryAutomationAdapters();
    engine->OnHostCode(MPluginHostCode::kDestroyTemporaryAdapters);
    plugin->InitializeAutomationAdapters();
}

// Runs only for effects with dynamic parameters, a state that CreateEffectParameters sets when
// both dynamic flags are present. Pass 1 is rebuilt after the old temporary adapters are gone, so
// no two adapters share an index. The engine hears of the rebuild last, once numbering is
// complete.
void OnRebuildParameters(MPluginHost* host, int64_t, MPluginArguments*)
{
    if (auto* plugin = PluginOf(host); plugin && plugin->fDynamicParameters) {
        MLockGuard setup(plugin->GetSetupLock());
        MLockGuard editor(plugin->GetEditorLock());
        MLockGuard processing(plugin->GetProcessingLock());
        plugin->GetAutomationAdapters().DestroyTemporaryAutomationAdapters();
        plugin->RebuildHostParameters();
        plugin->InitializeAutomationAdapters();
        if (MModulationEngine* engine = plugin->GetModulationEngine())
            engine->OnHostCode(MPluginHostCode::kRebuildParameters);
    }
}

// Refreshes the editor of every registered adapter, including those of static parameters, and then
// tells the engine.
void OnUpdateParameterEditors(MPluginHost* host, int64_t, MPluginArguments*)
{
    if (auto* plugin = PluginOf(host); plugin && plugin->fDynamicParameters) {
        MAudioPluginParameters& adapters = plugin->GetAutomationAdapters();
        for (int32_t i = 0; i < adapters.GetAdapterCount(); ++i)
            adapters.GetAdapterAt(i)->UpdateEditor();
        if (MModulationEngine* engine = plugin->GetModulationEngine())
            engine->OnHostCode(MPluginHostCode::kUpdateParameterEditors);
    }
}

// Re-reads the effect's maximum block size into fEffectBlockLimit, which BeginBlockProcessing uses
// to size sub-blocks.
void OnUpdateBlockLimit(MPluginHost* host, int64_t, MPluginArguments*)
{
    if (auto* plugin = PluginOf(host)) {
        plugin->UpdateEffectBlockLimit();
        if (MModulationEngine* engine = plugin->GetModulationEngine())
            engine->OnHostCode(MPluginHostCode::kUpdateBlockLimit);
    }
}

// Forwards the effect's gain and level-detector reports to the plug-in's
// meters (audio thread); without meters the report ends here.
class GainReport final : public MPluginReport {
public:
    // Keeps a reference to the plug-in rather than to its meters. Each report therefore reaches
    // whatever meters are set at that moment.
    GainReport(MAudioEffectPluginToAudioPluginAdapter& plugin, bool levelDetector)
        : fPlugin(plugin), fLevelDetector(levelDetector)
    {
    }
    void ReportChannel(int32_t channel, const float* samples, int32_t count) override
    {
        MPluginMeters* meters = fPlugin.GetMeters();
        if (!meters)
            return;
        if (fLevelDetector)
            meters->ReportLevelDetectorChannel(channel, samples, count);
        else
            meters->ReportGainChannel(channel, samples, count);
    }
    void ReportChannels(const float* const* channels, int32_t count, int32_t channelCount) override
    {
        MPluginMeters* meters = fPlugin.GetMeters();
        if (!meters)
            return;
        if (fLevelDetector)
            meters->ReportLevelDetector(channels, count, channelCount);
        else
            meters->ReportGain(channels, count, channelCount);
    }

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    bool fLevelDetector;
};

}  // namespace

// The sequence is: load the effect, name the channels, connect the host codes and reports, build
// the adapters in pass 0 and then pass 1, add the engine's parameters, and number all adapters.
// Only after that are the parameter counts, presets, default settings and block limit set. Errors
// are thrown as MException inside MEntryPoint.
void MAudioEffectPluginToAudioPluginAdapter::Initialize(const MString& pluginName, const MString& secondName,
                                                        const MString& presetNameBase, const MString& makerName,
                                                        MPluginInterfaceFunction interface,
                                                        const MEditorSize* defaultEditorSize)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::Initialize", [&] {
        MPluginSystem system;
        MAudioEffectPluginHost* host = nullptr;
        // A failed load throws before fEffectHost is set, so the host and effect remain empty.
        if (system.Load(pluginName, interface, &host) != MPluginSystem::kLoaded)
            MThrow("Error creating plugin.");
        fEffectHost.reset(host);
        // The host hands out its plug-in object untyped. It is cast to MPlugin first and then down
        // to the effect type.
        fEffect = static_cast<MAudioEffectPlugin*>(static_cast<MPlugin*>(host->GetPluginObject()));
        fEffectLink = std::make_unique<EffectLink>(fEffect);

        if (defaultEditorSize)
            fDefaultEditorSize = *defaultEditorSize;
        fPluginName = pluginName;
        fProductName = pluginName;
        fSecondName = secondName;
        fPresetNameBase = presetNameBase;
        fMakerName = makerName;

        MPluginDescription& description = *host->fDescription;
        NameChannels(description.inputBusCount);
        if (description.HasFlag(MPluginDescription::FlagGainReport))
            fEffectReportsGain = 1;
        ConnectReports();

        // Pass 0 builds the static parameters; pass 1 builds the dynamic ones and returns early
        // when the effect declares none.
        CreateEffectParameters(MString(), 0);
        CreateEffectParameters(MString(), 1);
        if (fModulationEngine)
            fModulationEngine->CreateHostParameters();
        InitializeAutomationAdapters();
        // Both counts are taken once, after every adapter, including the engine's, has been
        // numbered.
        fTotalParameterCount = GetAutomationAdapters().GetTotalParameterCount();
        fVisibleParameterCount = GetAutomationAdapters().GetVisibleParameterCount();

        // The preset manager is named after presetNameBase, or after the plug-in name when that
        // base is empty.
        if (fPresetsEnabled && fPresetManager)
            fPresetManager->Setup(presetNameBase.IsEmpty() ? pluginName : presetNameBase, nullptr);
        fDefaultSettingsLoaded = LoadDefaultSettings() ? 1 : 0;
        UpdateEffectBlockLimit();
        SetUpActivePresets();
    });
}

// b is the number of input buses, at least 1. Names go per bus: with two channels per bus, b = 2
// gives In L, In R, Sidechain L, Sidechain R. With b = 3, it gives In L, In R, Sidechain L 1,
// Sidechain R 1, Sidechain L 2, Sidechain R 2. Outputs are always named for a single bus.
void MAudioEffectPluginToAudioPluginAdapter::NameChannels(int32_t inputBuses)
{
    const int32_t n = kMaxChannelsPerBus;
    int32_t b = std::max(inputBuses, int32_t(1));
    // Modulators can follow a side chain even when the effect asked for none.
    if (inputBuses == 1 && fModulationEngine && fModulationEngine->GetModulatorCount() > 0) {
        b = 2;
        fSideChainForModulators = 1;
    }
    auto number = [](int32_t i) { return MString::FromInteger(i); };
    // Surround naming needs at least three channels per bus and surround mode; bus channels are
    // then numbered from 0, e.g. In 0 to In n-1.
    if (n >= 3 && GetSurroundMode()) {
        for (int32_t i = 0; i < n; ++i) {
            fInputChannelNames.Add(MString("In ") + number(i));
            fOutputChannelNames.Add(MString("Out ") + number(i));
        }
        if (b == 2) {
            for (int32_t i = 0; i < n; ++i)
                fInputChannelNames.Add(MString("Sidechain ") + number(i));
        }
        for (int32_t k = 1; b >= 3 && k < b; ++k) {
            for (int32_t i = 0; i < n; ++i)
                fInputChannelNames.Add(MString("Sidechain ") + number(k) + " " + number(i));
        }
        fChannelsPerBus = n;
        return;
    }
    fInputChannelNames.Add("In L");
    fInputChannelNames.Add("In R");
    fOutputChannelNames.Add("Out L");
    fOutputChannelNames.Add("Out R");
    if (b == 2) {
        fInputChannelNames.Add("Sidechain L");
        fInputChannelNames.Add("Sidechain R");
    }
    for (int32_t k = 1; b >= 3 && k < b; ++k) {
        fInputChannelNames.Add(MString("Sidechain L ") + number(k));
        fInputChannelNames.Add(MString("Sidechain R ") + number(k));
    }
    fChannelsPerBus = 2;
}

// Handlers reach the adapter only through listener 0, which PluginOf looks up, so registering this
// as that listener is what makes them work.
void MAudioEffectPluginToAudioPluginAdapter::ConnectReports()
{
    fEffectHost->SetHandler(MPluginHostCode::kDestroyTemporaryAdapters, &OnDestroyTemporaryAdapters);
    fEffectHost->SetHandler(MPluginHostCode::kRebuildParameters, &OnRebuildParameters);
    fEffectHost->SetHandler(MPluginHostCode::kUpdateParameterEditors, &OnUpdateParameterEditors);
    fEffectHost->SetHandler(MPluginHostCode::kUpdateBlockLimit, &OnUpdateBlockLimit);
    fEffectHost->AddListener(0, MPluginArguments::KindValue, this);
    MPluginDescription& description = *fEffectHost->fDescription;
    if (description.HasFlag(MPluginDescription::FlagGainReport)) {
        // The description holds its report objects by raw pointer. Any existing report is deleted
        // here before a GainReport takes its place.
        delete description.gainReport;
        description.gainReport = new GainReport(*this, false);
    }
    if (description.HasFlag(MPluginDescription::FlagLevelDetectorReport)) {
        delete description.levelDetectorReport;
        description.levelDetectorReport = new GainReport(*this, true);
    }
}

// --- Effect parameters as host parameters ---------------------------------------------------

namespace {

template <class Adapter>
std::unique_ptr<MAutomationAdapter> MakeAdapter()
{
    return std::make_unique<Adapter>();
}

// Only float, integer, enum and bool records always become host parameters. A group becomes one
// only when it has an on/off switch. Kinds with no value return null and are skipped. Any other
// kind throws.
std::unique_ptr<MAutomationAdapter> AdapterForKind(const MPluginParameterInfo& record)
{
    switch (record.kind) {
    case MPluginParameterInfo::KindFloat:
        return MakeAdapter<ParameterFloatT<ParameterBase>>();
    case MPluginParameterInfo::KindInteger:
        return MakeAdapter<ParameterIntT<ParameterBase>>();
    case MPluginParameterInfo::KindEnum:
        return MakeAdapter<ParameterEnumT<ParameterBase>>();
    case MPluginParameterInfo::KindBool:
        return MakeAdapter<ParameterBoolT<ParameterBase>>();
    case MPluginParameterInfo::KindGroup:
        return record.groupSwitch.onOff ? MakeAdapter<ParameterGroupT<ParameterBase>>() : nullptr;
    case MPluginParameterInfo::KindNone:
    case MPluginParameterInfo::KindText:
    case MPluginParameterInfo::KindGroupBoundary:
        return nullptr;
    default:
        MThrow("Invalid plugin parameter type.");
    }
}

}  // namespace

// Pass 0 turns the static records into adapters numbered from 0 and puts them in fStaticMap. Pass
// 1 handles the dynamic records. With a dynamic range, they are numbered after the static count,
// marked temporary and put in fDynamicMap. For example, with 10 static parameters, dynamic record
// 2 becomes index 12. Without a dynamic range, they are numbered from 0 into fStaticMap. Special
// objects follow the same pass split.
void MAudioEffectPluginToAudioPluginAdapter::CreateEffectParameters(const MString& namePrefix, int32_t pass)
{
    MPluginDescription& description = *fEffectHost->fDescription;
    // Transport info is gathered per block when the effect asks for it or when a modulation engine
    // exists.
    fTransportNeeded = description.HasFlag(MPluginDescription::FlagWantsTransport) || fModulationEngine ? 1 : 0;
    fEffect->SetLockPointer(&GetProcessingLock());
    description.context = &fSharedContext;
    // fDynamicMap is emptied on every call, including pass 0 and the early return below. Only the
    // latest pass 1 leaves entries in it.
    fDynamicMap.Clear();
    const bool dynamicRange = description.HasFlag(MPluginDescription::FlagDynamicRange);
    // Only ever set here, never cleared; the rebuild and editor-update handlers act only when it
    // is set.
    if (description.HasFlag(MPluginDescription::FlagDynamicParameters) && dynamicRange)
        fDynamicParameters = 1;
    if (pass == 1 && !description.HasFlag(MPluginDescription::FlagDynamicParameters))
        return;

    ParameterMap& map = pass == 0 || !dynamicRange ? fStaticMap : fDynamicMap;
    const int32_t firstIndex = pass == 1 && dynamicRange ? description.parameterCount : 0;
    const uint8_t temporary = pass == 1 && dynamicRange ? 1 : 0;
    const int32_t count = pass == 0 ? description.parameterCount : description.dynamicParameters.GetCount();

    MString groupPath;
    MString topLevel;
    for (int32_t i = 0; i < count; ++i) {
        MPluginParameterInfo* record =
            pass == 0 ? &description.parameters[i] : description.dynamicParameters[i];
        if (!record)
            continue;
        // Checked before the automatable filter, so a record that is not automatable can still
        // clear the group path.
        if (record->HasFlag(MPluginParameterInfo::FlagResetsGroupPrefix)) {
            groupPath = MString();
            topLevel = MString();
        }
        if (!record->HasFlag(MPluginParameterInfo::FlagAutomatable))
            continue;
        // A top-level group starts both the top-level name and the path. A nested group's path is
        // the top-level name joined with its own name. An end record clears the path only when it
        // is flagged top-level, so after a nested end the nested path stays until the next group.
        if (record->kind == MPluginParameterInfo::KindGroup) {
            if (record->HasFlag(MPluginParameterInfo::FlagGroupEnd)) {
                if (record->HasFlag(MPluginParameterInfo::FlagTopLevelGroup)) {
                    groupPath = MString();
                    topLevel = MString();
                }
                continue;
            }
            if (record->HasFlag(MPluginParameterInfo::FlagTopLevelGroup)) {
                topLevel = record->name;
                groupPath = record->name;
            } else {
                groupPath = JoinWithDash(topLevel, record->name);
            }
        }
        // Non-end group records reach this point as well; AdapterForKind keeps only those with an
        // on/off switch.
        std::unique_ptr<MAutomationAdapter> adapter = AdapterForKind(*record);
        if (!adapter)
            continue;
        // Every adapter that AdapterForKind builds is a template over ParameterBase, which makes
        // this cast hold. Bind gives it the effect link, the record, its index and the group path.
        static_cast<ParameterBase*>(adapter.get())
            ->Bind(fEffectLink.get(), record, firstIndex + i, &fParametersPanel, this, groupPath);
        adapter->fIDPrefix = namePrefix;
        adapter->fTemporary = temporary;
        // The map keeps a raw pointer, taken before release() hands ownership to
        // AddAutomationAdapter.
        map.Add(firstIndex + i, adapter.get());
        AddAutomationAdapter(adapter.release());
    }

    // Compound objects: the ADSR and the signal generator sections get
    // special parameters; an effect's ready-made adapter is only registered.
    const int32_t specialCount =
        pass == 0 ? description.specialParameterCount : description.dynamicSpecialParameters.GetCount();
    for (int32_t i = 0; i < specialCount; ++i) {
        MPluginSpecialParameterInfo* special =
            pass == 0 ? &description.specialParameters[i] : description.dynamicSpecialParameters[i];
        // Entries without an object have nothing to bind and are skipped.
        if (!special || !special->object)
            continue;
        const MString groupName = JoinWithDash(special->groupName, special->subGroupName);
        // Fills the fields that every special adapter needs, including the ready-made custom
        // adapters, and then registers it.
        auto add = [&](MAutomationAdapter* adapter, int32_t orderKey) {
            adapter->fPlugin = this;
            adapter->fGroupName = groupName;
            adapter->fIDPrefix = namePrefix;
            adapter->fTemporary = temporary;
            adapter->fOrderKey = orderKey;
            AddAutomationAdapter(adapter);
        };
        // For adapters the plug-in creates: it adds the effect link, the processing lock, the
        // effect's editor slot and the object's name, then passes ownership to add.
        auto addSpecial = [&](std::unique_ptr<ParameterSpecialBaseCustom> adapter, int32_t orderKey) {
            adapter->fEffect = fEffectLink.get();
            adapter->fLock = &GetProcessingLock();
            adapter->fEditorSlot = reinterpret_cast<MObject**>(special->editor);
            adapter->fObjectName = special->name;
            add(adapter.release(), orderKey);
        };
        // The generator's secondary adapters get an order key of at least 78, and never below the
        // generator's own key.
        const int32_t later = std::max(special->orderKey, int32_t(78));
        switch (special->kind) {
        case MPluginSpecialParameterInfo::KindSignalGenerator:
        case MPluginSpecialParameterInfo::KindSignalGeneratorHarmonics: {
            auto& generator = *static_cast<MSignalGenerator*>(special->object);
            addSpecial(std::make_unique<ParameterSignalGeneratorT>(generator), special->orderKey);
            addSpecial(std::make_unique<ParameterSignalGeneratorStepSequencerT>(generator), later);
            addSpecial(std::make_unique<ParameterSignalGeneratorStepSequencerTypesT>(generator), later);
            addSpecial(std::make_unique<ParameterSignalGeneratorTransformationsT>(generator), later);
            addSpecial(std::make_unique<ParameterSignalGeneratorShapeHarmonicsT>(generator), later);
            // Only the harmonics variant of the generator gets the extra harmonics adapter; both
            // variants get the other five.
            if (special->kind == MPluginSpecialParameterInfo::KindSignalGeneratorHarmonics)
                addSpecial(std::make_unique<ParameterSignalGeneratorHarmonicsT>(generator), later);
            break;
        }
        case MPluginSpecialParameterInfo::KindADSR:
            addSpecial(std::make_unique<ParameterADSRT>(*static_cast<MADSR*>(special->object)), special->orderKey);
            break;
        case MPluginSpecialParameterInfo::KindADSRTremolo:
            addSpecial(std::make_unique<ParameterADSR2T>(*static_cast<MADSR*>(special->object)), special->orderKey);
            break;
        case MPluginSpecialParameterInfo::KindEnvelope: {
            auto adapter = std::make_unique<ParameterEnvelopeT>(*static_cast<MEnvelope*>(special->object));
            adapter->fGraphEditorSlot = static_cast<void**>(special->extra);
            addSpecial(std::move(adapter), special->orderKey);
            break;
        }
        case MPluginSpecialParameterInfo::KindEnvelopeGraph: {
            // The graph is a GUI object: its envelope comes through the
            // editor binder, and without one the graph is not offered.
            MSpecialParameterEditors* editors = MGetSpecialParameterEditors();
            if (MEnvelope* envelope = editors ? editors->GraphEnvelope(special->object) : nullptr)
                addSpecial(std::make_unique<ParameterEnvelopeT>(*envelope, special->object), special->orderKey);
            break;
        }
        case MPluginSpecialParameterInfo::KindCustomAdapter: {
            // The object already is an adapter made by the effect. Unlike the adapters created
            // above, it is registered with fOwned cleared.
            auto* adapter = static_cast<MAutomationAdapter*>(special->object);
            adapter->fOwned = 0;
            add(adapter, special->orderKey);
            break;
        }
        default:
            break;
        }
    }
}

// Rebuilds only pass 1. OnRebuildParameters drops the old temporary adapters before calling this
// and re-numbers all adapters afterwards.
void MAudioEffectPluginToAudioPluginAdapter::RebuildHostParameters()
{
    if (fEffect)
        CreateEffectParameters(MString(), 1);
}

// --- Channel queries, bypass, latency -----------------------------------------------------------

int32_t MAudioEffectPluginToAudioPluginAdapter::GetProcessingInputChannels()
{
    // Each channel query returns the base count raised to at least fSecondChannelMinimum.
    return std::max(MAudioPlugin::GetProcessingInputChannels(), fSecondChannelMinimum);
}

int32_t MAudioEffectPluginToAudioPluginAdapter::GetProcessingOutputChannels()
{
    return std::max(MAudioPlugin::GetProcessingOutputChannels(), fSecondChannelMinimum);
}

int32_t MAudioEffectPluginToAudioPluginAdapter::GetInputChannels()
{
    return std::max(MAudioPlugin::GetInputChannels(), fSecondChannelMinimum);
}

int32_t MAudioEffectPluginToAudioPluginAdapter::GetOutputChannels()
{
    return std::max(MAudioPlugin::GetOutputChannels(), fSecondChannelMinimum);
}

// Any non-zero value is stored as 1. The editor refresh goes through the global event processor
// instead of being made directly.
void MAudioEffectPluginToAudioPluginAdapter::SetBypass(int32_t bypass)
{
    fBypass = bypass != 0 ? 1 : 0;
    fEditorRefreshEvent.CallIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

// The editor may be closed by the time the event runs, so it is checked first.
void MAudioEffectPluginToAudioPluginAdapter::OnEditorRefresh(MOnNotifyParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnEditorRefresh", [&] {
        if (GetEditor())
            GetEditor()->Refresh();
    });
}

int32_t MAudioEffectPluginToAudioPluginAdapter::GetInternalLatency()
{
    // With no effect loaded, latency and tail are 0.
    return fEffect ? fEffect->GetLatency() : 0;
}

int32_t MAudioEffectPluginToAudioPluginAdapter::GetInternalTailSize()
{
    return fEffect ? fEffect->GetTailSize() : 0;
}

// Takes the effect's maximum block size but at least 1, so a declared 0 becomes 1; without a host
// or description, it is also 1.
void MAudioEffectPluginToAudioPluginAdapter::UpdateEffectBlockLimit()
{
    fEffectBlockLimit = fEffectHost && fEffectHost->fDescription
                            ? std::max(fEffectHost->fDescription->maximumBlockSize, int32_t(1))
                            : 1;
}

// --- Processing -------------------------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::InitProcessing()
{
    {
        // The same lock order as the host-code handlers and loading. UpdateLatency runs only after
        // all three locks are released.
        MLockGuard setup(GetSetupLock());
        MLockGuard editor(GetEditorLock());
        MLockGuard processing(GetProcessingLock());
        InitProcessing_LockedPart();
    }
    UpdateLatency();
}

// The base class initializes first. The effect then gets the block size and output channel count,
// with a negative count passed as 0, and applies and backs up its parameter values. After that
// come the engine, sized by the LFO block (at least 1), and the meters.
void MAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart()
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart", [&] {
        MAudioPlugin::InitProcessing();
        if (fEffect) {
            fEffect->SetMaximumBlockSize(fHostMaximumBlockSize);
            fEffect->PrepareProcessing(static_cast<uint32_t>(std::max(fProcessingOutputChannels, int32_t(0))),
                                    processingSampleRate);
            fEffect->ApplyParameterChanges();
            fEffect->BackupParameterValues();
        }
        if (fModulationEngine)
            fModulationEngine->InitProcessing(processingSampleRate, std::max(fMaxLFOBlockSize, int32_t(1)));
        if (fMeters) {
            // The meter channel count is limited twice. For example, 8 outputs with
            // maxMeterChannels 2 give 2, and a negative setting gives 0.
            const int32_t limit = std::clamp(fMeterSettings.maxMeterChannels, int32_t(0), kMeterChannelLimit);
            const int32_t channels = std::clamp(fProcessingOutputChannels, int32_t(0), limit);
            fMeters->InitProcessing(channels, processingSampleRate, &GetProcessingLock());
            // The input meters are delayed by the effect's latency, so they line up with the
            // outputs.
            fMeters->SetInputDelay(GetInternalLatency());
        }
        // A restart forgets any test-note request, sounding test note and queued note-offs.
        fTestNoteToggleRequested.store(0, std::memory_order_relaxed);
        fTestNoteSounding.store(0, std::memory_order_relaxed);
        fPendingNoteCount = 0;
    });
}

void MAudioEffectPluginToAudioPluginAdapter::InitProcessingGUI()
{
    if (fEffect)
        fEffect->UpdateGroupPresetButtons();
}

// Sub-blocks are capped by the effect's block limit and, while modulators are active, by the LFO
// block size. For example, a limit of 256 with active modulators at 32 gives 32; without active
// modulators, it gives 256. The result is never below 1.
void MAudioEffectPluginToAudioPluginAdapter::BeginBlockProcessing(float**, float**, int32_t, int32_t)
{
    fModulatorsActive = 0;
    if (fModulationEngine) {
        MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::BeginBlockProcessing",
                    [&] { fModulatorsActive = fModulationEngine->BeginBlock() ? 1 : 0; });
    }
    const int32_t modulationLimit = fModulatorsActive ? fMaxLFOBlockSize : 0x7fffffff;
    fLargestSubBlock = std::max(std::min(fEffectBlockLimit > 0 ? fEffectBlockLimit : 0x7fffffff, modulationLimit),
                                int32_t(1));
    fInterpolationSubBlock = std::max(fMaxLFOBlockSize, int32_t(1));
}

void MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessingOnce(float**, float**, int32_t samples)
{
    // The sub-block offset restarts for each host block. Queued note-offs are moved into the new
    // block before anything else can queue more.
    fSubBlockOffset = 0;
    DeliverPendingNotes(samples);
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessingOnce", [&] {
        // A trigger fires once each time it rises past 2/3. For example, 0.5 followed by 0.7 posts
        // a step, but 0.7 followed by 0.9 does not. Trigger 0 posts -1 (previous) and trigger 1
        // posts +1 (next).
        for (int32_t i = 0; fPresetTriggerSwitch && i < 2; ++i) {
            const double value = fPresetTriggers[i].value;
            if (fPresetTriggerLast[i] < 2.0 / 3.0 && value >= 2.0 / 3.0)
                fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, this, i == 0 ? -1 : 1));
            fPresetTriggerLast[i] = value;
        }
        if (fModulationEngine)
            fModulationEngine->PrepareForProcessingOnce();
        // exchange takes the request in one step, so a toggle asked for from another thread is
        // acted on only once. Each request flips the test note between on and off.
        if (fTestNoteToggleRequested.exchange(0, std::memory_order_acquire) != 0) {
            const uint8_t sounding = fTestNoteSounding.load(std::memory_order_relaxed) ? 0 : 1;
            fTestNoteSounding.store(sounding, std::memory_order_relaxed);
            MMIDINoteEvent note;
            note.sampleOffset = 0;
            note.position = musicalPosition;
            note.channel = 0;
            // The test note is note 48 on channel 0, at full velocity and offset 0, and it goes
            // through ProcessNote like any incoming note.
            note.note = 48;
            note.kind = sounding ? MMIDINoteEvent::kNoteOn : MMIDINoteEvent::kNoteOff;
            note.velocity = 1.0;
            ProcessNote(note, true);
        }
    });
}

void MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing(float** inputs, int32_t samples)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing", [&] {
        // The effect always gets the current sub-block offset, even when no transport info is
        // gathered.
        fProcessInfo.subBlockOffset = fSubBlockOffset;
        // This return ends only this lambda; the engine below still runs.
        if (!fTransportNeeded)
            return;
        MTransportInfo transport;
        GetTransportInfo(transport);
        fProcessInfo.tempo = transport.tempo;
        if (transport.playing) {
            fProcessInfo.musicalPosition = transport.musicalPosition;
            fProcessInfo.barStart = transport.barStartPosition;
            fProcessInfo.samplePosition = transport.hostSamplePosition;
            fProcessInfo.timeSignatureNumerator = transport.timeSignatureNumerator;
            fProcessInfo.timeSignatureDenominator = transport.timeSignatureDenominator;
            fProcessInfo.musicalPositionCounted = transport.musicalPositionCounted;
        } else {
            // While stopped, positions are reported as -1 and the time signature as -1/-1.
            fProcessInfo.musicalPosition = fProcessInfo.barStart = fProcessInfo.samplePosition = -1.0;
            fProcessInfo.timeSignatureNumerator = fProcessInfo.timeSignatureDenominator = -1;
            fProcessInfo.musicalPositionCounted = 0;
        }
        fProcessInfo.playing = transport.playing;
        fProcessInfo.positionJumped = transport.positionJumped;
        fProcessInfo.playStateChanged = transport.playingStateChanged;
        fProcessInfo.transportUpdated = transport.transportUpdated;
    });
    if (fModulationEngine) {
        MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::PrepareForProcessing", [&] {
            fModulationEngine->ProcessSubBlock(fProcessInfo, inputs, fProcessingInputChannels, samples);
        });
    }
}

// The order is: transport and modulation, then input meters, then the effect's pending parameter
// changes, then effect processing, then output meters for the block.
void MAudioEffectPluginToAudioPluginAdapter::Process(float** inputs, float** outputs, int32_t samples)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::Process", [&] {
        PrepareForProcessing(inputs, samples);
        const int32_t meterChannels = std::clamp(fProcessingOutputChannels, int32_t(0), kMeterChannelLimit);
        if (fMeters) {
            // With more than one input bus, the side chain starts kSlotsPerBus channel pointers
            // after the main inputs.
            const bool sideChain = inputs && GetInputBusCount() > 1;
            fMeters->ProcessInputs(inputs, sideChain ? inputs + kSlotsPerBus : nullptr, meterChannels, samples);
        }
        if (fEffect) {
            fEffect->ApplyPendingChanges();
            fEffect->Process(&fProcessInfo, inputs, outputs, static_cast<uint32_t>(samples));
        }
        if (fMeters)
            fMeters->FinishBlockProcessing(outputs, meterChannels, samples);
    });
    // Advancing the offset keeps the next sub-block's transport offset and generated notes
    // relative to the start of the host block.
    fSubBlockOffset += samples;
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessUpdate()
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ProcessUpdate", [&] {
        // GUI-side updates run only while an editor exists.
        if (GetEditor() && fEffect)
            fEffect->ProcessUpdate();
        if (GetEditor() && fMeters)
            fMeters->ProcessUpdate();
    });
}

void MAudioEffectPluginToAudioPluginAdapter::FinalizeOutput(float** inputs, float** outputs, int32_t samples)
{
    MAudioPlugin::FinalizeOutput(inputs, outputs, samples);
    // Output meters read the outputs after the base class has finalized them.
    if (fMeters && outputs) {
        const int32_t channels = std::clamp(fProcessingOutputChannels, int32_t(0), kMeterChannelLimit);
        fMeters->ProcessOutputMeters(outputs, channels, samples);
    }
}

void MAudioEffectPluginToAudioPluginAdapter::DestroyEditorContents()
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::DestroyEditorContents", [&] {
        if (fMeters)
            fMeters->EditorClosed();
        // Steps without an editor must not reach its window.
        if (fPresetManager)
            fPresetManager->ForgetOwnerWindow();
    });
    ForgetEditorControls();
    // The next editor's help is its own.
    fEditorHelpSaved = false;
    // The base class tears down the editor last, after the meters, preset manager and controls
    // have let go of it.
    MAudioPlugin::DestroyEditorContents();
}

void MAudioEffectPluginToAudioPluginAdapter::SetEditorShown(bool shown)
{
    MAudioPlugin::SetEditorShown(shown);
    // Hiding the editor closes its sub-editors, just as destroying it does.
    if (!shown)
        CloseSubEditors();
}

void MAudioEffectPluginToAudioPluginAdapter::OnEditorPlacement()
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnEditorPlacement", [&] {
        if (fShowMetersPanel && fMeters)
            fMeters->EditorPlaced();
    });
}

void MAudioEffectPluginToAudioPluginAdapter::OnInterpolationStep()
{
    // Each interpolation step pushes the interpolated values into the effect.
    if (fEffect)
        fEffect->ApplyParameterChanges();
}

void MAudioEffectPluginToAudioPluginAdapter::SetParameter(int32_t index, uint8_t quiet, double value)
{
    // The engine hears of every set, quiet ones included, so it can track targets that it
    // modulates itself.
    MAudioPlugin::SetParameter(index, quiet, value);
    if (fModulationEngine)
        fModulationEngine->ParameterChanged(index);
}

void MAudioEffectPluginToAudioPluginAdapter::SetModulationTarget(int32_t index, double value)
{
    SetParameter(index, 1, value);
    // The quiet set tells nobody; the effect applies it before its next
    // process call (in this sub-block when the modulators moved it).
    if (fEffect)
        fEffect->SetChangePending();
}

void MAudioEffectPluginToAudioPluginAdapter::SetModulatorsPerRow(int32_t perRow)
{
    // Values below 1 throw and leave the current setting unchanged.
    if (perRow < 1)
        MThrow("Modulators per row must be at least 1.");
    fModulatorsPerRow = perRow;
}

void MAudioEffectPluginToAudioPluginAdapter::UpdateMultiParameterButtons()
{
    // These three calls do nothing while the editor has no modulation buttons view.
    if (MModulationButtonsView* view = fEditorReferences.modulationButtons)
        view->UpdateMultiParameterButtons();
}

void MAudioEffectPluginToAudioPluginAdapter::ShowMultiParameterValue(int32_t index)
{
    if (MModulationButtonsView* view = fEditorReferences.modulationButtons)
        view->ShowMultiParameterValue(index);
}

void MAudioEffectPluginToAudioPluginAdapter::UpdateModulatorCaptions()
{
    if (MModulationButtonsView* view = fEditorReferences.modulationButtons)
        view->UpdateModulatorCaptions();
}

bool MAudioEffectPluginToAudioPluginAdapter::ApplyOutputGain(double* gain)
{
    // Non-positive gain is rejected, and so is NaN, because !(x > 0) is true for NaN.
    if (!fEffect || !gain || !(*gain > 0.0))
        return false;
    MPluginDescription& description = fEffect->GetDescription();
    for (int32_t i = 0; i < description.parameterCount; ++i) {
        MPluginParameterInfo& record = description.parameters[i];
        // Only the first record with flag bit 17 is changed. The result is true when such a record
        // exists and false otherwise.
        if (!(record.flags & (1u << 17)))
            continue;
        // The gain ratio is added in decibels and kept within the record's range. For example, a
        // gain of 2 adds about 6.02 and 0.5 subtracts about 6.02.
        record.value = std::clamp(record.value + 20.0 * std::log10(*gain), record.minimum, record.maximum);
        fEffect->ParameterChanged(i);
        fEffect->ApplyParameterChanges();
        if (GetEditor())
            GetEditor()->Refresh();
        return true;
    }
    return false;
}

// --- State ----------------------------------------------------------------------------------------------

namespace {

// One attribute, both directions: written when the member differs from the
// read default (or always), read back with the default when absent.
void StoreFlag(XMLStoreContext& context, const char* name, uint8_t& member, uint8_t readDefault)
{
    // Writing leaves the attribute out when the member equals the default, so a later read falls
    // back to that same default. For example, a Bypass of 0 is not written and reads back as 0.
    if (context.IsWriting()) {
        if (member != readDefault)
            context.item->SetAttribute(name, static_cast<int>(member));
        else
            context.item->RemoveAttribute(name);
        return;
    }
    const MAttribute* attribute = context.item->FindAttribute(name);
    member = attribute ? static_cast<uint8_t>(attribute->value.ToInteger()) : readDefault;
}

// As StoreFlag, but always forces the attribute to be written, e.g. Version.
void StoreInteger(XMLStoreContext& context, const char* name, int32_t& member, int32_t readDefault, bool always)
{
    if (context.IsWriting()) {
        if (always || member != readDefault)
            context.item->SetAttribute(name, static_cast<int>(member));
        else
            context.item->RemoveAttribute(name);
        return;
    }
    const MAttribute* attribute = context.item->FindAttribute(name);
    member = attribute ? static_cast<int32_t>(attribute->value.ToInteger()) : readDefault;
}

// The size is written as "width,height". When the attribute is missing on read, the size stays as
// it was.
void StoreSize(XMLStoreContext& context, const char* name, MEditorSize& size)
{
    if (context.IsWriting()) {
        context.item->SetAttribute(name, MString::FromInteger(size.width) + "," + MString::FromInteger(size.height));
        return;
    }
    if (const MAttribute* attribute = context.item->FindAttribute(name)) {
        const auto pair = ScanIntPair(attribute->value);
        size.width = pair.first;
        size.height = pair.second;
    }
}

}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::Store(XMLStoreContext& context)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::Store", [&] {
        {
            // A load changes what the audio thread reads (the bypass, the LFO
            // block size, the MIDI preset switches): under the set-up locks in
            // their order, as a set-up does; a save only reads.
            std::optional<MLockGuard> setup, editor, processing;
            if (!context.IsWriting()) {
                setup.emplace(GetSetupLock());
                editor.emplace(GetEditorLock());
                processing.emplace(GetProcessingLock());
            }
            // Runs under the locks only when loading.
            StoreOwnSettings(context);
        }
        // Runs after the guards are released; StoreSettings takes the same locks itself while
        // loading.
        StoreSettings(context);
    });
}

void MAudioEffectPluginToAudioPluginAdapter::StoreOwnSettings(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    // The version is always written and reads back as kReadVersion when missing.
    StoreInteger(context, "Version", fVersion, kReadVersion, true);
    if (context.IsWriting()) {
        item.SetAttribute("ChannelMode", ChannelModeName(fChannelModeRequested));
        if (fChannelModeRequested == kChannelModeSurround) {
            MString enables;
            for (uint8_t enabled : fSurroundEnabledRequested)
                enables += enabled ? u'1' : u'0';
            item.SetAttribute("SurroundChannelsEnable", enables);
        }
    } else {
        if (const MAttribute* mode = item.FindAttribute("ChannelMode"))
            fChannelModeRequested = ChannelModeFromName(mode->value);
        if (fChannelModeRequested == kChannelModeSurround) {
            if (const MAttribute* enables = item.FindAttribute("SurroundChannelsEnable")) {
                for (int32_t i = 0; i < kSlotsPerBus && i < enables->value.GetLength(); ++i)
                    fSurroundEnabledRequested[i] = enables->value[i] != u'0' ? 1 : 0;
            }
        }
        // When present, this attribute decides the mode even if ChannelMode was also read.
        if (const MAttribute* surround = item.FindAttribute("EnableSurroundProcessing"))
            fChannelModeRequested = surround->value.ToInteger() != 0 ? kChannelModeSurround : kChannelModeLeftRight;
    }
    // A surround request is dropped to left-right when the bus has at most two channels, since
    // surround needs three or more.
    if (!context.IsWriting() && fChannelModeRequested == kChannelModeSurround && fChannelsPerBus <= 2)
        fChannelModeRequested = kChannelModeLeftRight;
    // Preset-trigger and program-change settings are written and read only when the controller is
    // offered.
    if (fPreviousNextPresetControllerOffered) {
        XMLStoreContext controller{context.mode, item.GetOrCreateSubItem("PreviousNextPresetController")};
        StoreFlag(controller, "Enabled", fPreviousNextPresetEnabled, 0);
        StoreInteger(controller, "Controller", fPreviousNextPresetController, 0, false);
        StoreInteger(controller, "Channel", fPreviousNextPresetChannel, 0, false);
        // A controller number and a channel outside MIDI's range mean
        // nothing; channels are 0 (any) and 1 to 16.
        if (!context.IsWriting()) {
            // The upper bound 131 covers the values that the MIDI handlers below use in place of
            // controllers: 128 for channel pressure, 129 for pitch bend, and 130 and 131 for
            // notes.
            fPreviousNextPresetController = std::clamp(fPreviousNextPresetController, int32_t(0), int32_t(131));
            fPreviousNextPresetChannel = std::clamp(fPreviousNextPresetChannel, int32_t(0), int32_t(16));
        }
        XMLStoreContext program{context.mode, item.GetOrCreateSubItem("ProgramChange")};
        StoreFlag(program, "Enabled", fProgramChangeEnabled, 0);
        // The folder is written and read only while program change is enabled.
        if (fProgramChangeEnabled) {
            if (program.IsWriting())
                program.item->SetAttribute("Folder", fProgramFolder);
            else if (const MAttribute* folder = program.item->FindAttribute("Folder"))
                fProgramFolder = folder->value;
        }
    }
    StoreFlag(context, "Bypass", fBypass, 0);
    StoreInteger(context, "MaxLFOBlockSize", fMaxLFOBlockSize, kStoredMaxLFOBlockSize, false);
    if (!context.IsWriting()) {
        // A loaded LFO block size is kept between 1 and 2^20, and the editor size is marked to be
        // applied again.
        fMaxLFOBlockSize = std::clamp(fMaxLFOBlockSize, int32_t(1), int32_t(1) << 20);
        fEditorSizePending = 1;
    }
    StoreSize(context, "EditorSizeEasy", fEditorSizeEasy);
    StoreSize(context, "EditorSize", fEditorSizeStored);
    if (fMeters) {
        // On write the Meters element is created; on read, meters settings are loaded only when
        // that element exists.
        MXMLItem* meters = context.IsWriting() ? item.GetOrCreateSubItem("Meters") : item.FindFirstSubItem("Meters");
        if (meters) {
            XMLStoreContext metersContext{context.mode, meters};
            fMeters->Store(metersContext);
        }
    }
}

// A save writes the effect parameters, the standard settings and the base class state. A load does
// the first two under the three locks, then restarts processing so that InitProcessing_LockedPart
// applies and backs up the loaded values; the base class state is loaded after the locks are
// released.
bool MAudioEffectPluginToAudioPluginAdapter::StoreSettings(XMLStoreContext& context)
{
    return MEntryPoint<bool>(
        "MAudioEffectPluginToAudioPluginAdapter::StoreSettings",
        [&] {
            if (context.IsWriting()) {
                if (fEffect)
                    fEffect->SaveParameters(context.item);
                StoreStandardSettings(context);
                MAudioPlugin::Store(context);
                return true;
            }
            {
                MLockGuard setup(GetSetupLock());
                MLockGuard editor(GetEditorLock());
                MLockGuard processing(GetProcessingLock());
                if (fEffect)
                    fEffect->LoadParameters(context.item);
                StoreStandardSettings(context);
                // Interpolation is marked to restart from the loaded values instead of gliding
                // from the old ones.
                fInterpolationRestart = 1;
                InitProcessing();
            }
            MAudioPlugin::Store(context);
            return true;
        },
        false);
}

void MAudioEffectPluginToAudioPluginAdapter::StoreStandardSettings(XMLStoreContext& context)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::StoreStandardSettings", [&] {
        MXMLItem& item = *context.item;
        // Loading closes the sub-editors unless fSkipModulationResetOnLoad is set.
        if (!context.IsWriting() && !fSkipModulationResetOnLoad)
            CloseSubEditors();
        // No modulator, controller slot, multiparameter or arpeggiator exists
        // yet: their elements are neither written nor read.
        StoreFlag(context, "NoteControllersEnabled", fNoteControllersEnabled, 0);
        // Controllers default to enabled, so that value is never written.
        StoreFlag(context, "ControllersEnabled", fMIDIControllersEnabled, 1);
        if (context.IsWriting()) {
            // Only the preset ID is written. On read, the name comes from CurrentPresetName when
            // that attribute exists and is otherwise derived from the ID.
            if (!fCurrentPreset.id.IsEmpty())
                item.SetAttribute("CurrentPresetID", fCurrentPreset.id);
            item.GetOrCreateSubItem("Meters");
        } else {
            MString& id = fCurrentPreset.id;
            MString& name = fCurrentPreset.name;
            id = item.GetAttribute("CurrentPresetID", MString());
            name = item.GetAttribute("CurrentPresetName", MString());
            if (!item.FindAttribute("CurrentPresetName"))
                name = CurrentPresetNameFromID(id);
        }
        if (fStoreCollapsedRightPanel) {
            // The bool member goes through a temporary byte, because StoreFlag works on uint8_t.
            uint8_t collapsed = fCollapsedRightPanel ? 1 : 0;
            StoreFlag(context, "CollapsedRightPanel", collapsed, fCollapsedRightPanelDefault ? 1 : 0);
            fCollapsedRightPanel = collapsed != 0;
        }
        StoreFlag(context, "CollapsedMultiParamLFOPanel", fCollapsedMultiParamLFOPanel, 0);
        if (fModulationEngine)
            fModulationEngine->Store(context);
        StoreActivePresets(context);
    });
}

// Runs StoreSettings on the element in a context with mode 0, then sends every parameter's
// automation so the host sees the new values. fLoadingPreset counts the loads in progress and is
// decreased whether the load succeeds or fails.
bool MAudioEffectPluginToAudioPluginAdapter::LoadPreset(MXMLItem* element, void*)
{
    if (!element)
        return false;
    ++fLoadingPreset;
    const bool stored = MEntryPoint<bool>(
        "Adapter::LoadPreset",
        [&] {
            XMLStoreContext context{0, element};
            if (!StoreSettings(context))
                return false;
            SendAllAutomation();
            return true;
        },
        false);
    --fLoadingPreset;
    return stored;
}

// The item is -1 for the previous preset and +1 for the next.
void MAudioEffectPluginToAudioPluginAdapter::OnPresetStepRequest(MOnItemParams<int32_t>* params)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnPresetStepRequest", [&] {
        if (fPresetsEnabled && fPresetManager && params)
            fPresetManager->LoadNeighbourPreset(params->item);
    });
}

// --- MIDI (audio thread) ---------------------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::ProcessPresetTriggerController(int32_t channel, int32_t controller,
                                                                            double value)
{
    // Only the configured controller passes, on the configured channel or on any channel when that
    // channel is 0. Hysteresis turns a continuous controller into steps: dropping below 1/3 posts
    // previous, and rising past 2/3 posts next. For example, 0.8 then 0.2 posts previous, 0.2 then
    // 0.5 posts nothing, and 0.5 then 0.7 posts next.
    if (!fPresetTriggerSwitch || !fPreviousNextPresetEnabled || controller != fPreviousNextPresetController ||
        (fPreviousNextPresetChannel != 0 && fPreviousNextPresetChannel != channel))
        return;
    const double last = fPresetTriggerLastValue;
    fPresetTriggerLastValue = value;
    if (last >= 1.0 / 3.0 && value < 1.0 / 3.0)
        fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, this, -1));
    else if (last < 2.0 / 3.0 && value >= 2.0 / 3.0)
        fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, this, 1));
}

void MAudioEffectPluginToAudioPluginAdapter::PostMIDILearn(MMIDILearnEvent& event, int32_t channel, int32_t number)
{
    // Post queues nothing while no window listens; a queue that cannot grow
    // loses the message, never the block.
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::PostMIDILearn", [&] {
        MMIDILearnParams params;
        params.channel = channel;
        params.number = number;
        event.Post(MGetGlobalEventProcessor(), params);
    });
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessNote(MMIDINoteEvent& event, bool perform)
{
    if (event.kind == MMIDINoteEvent::kNoteOn || event.kind == MMIDINoteEvent::kNoteOff) {
        // Channels become 1 to 16, e.g. a raw channel 17 becomes 2. Note on and off are also
        // offered to MIDI learn as controller 131.
        const int32_t channel = (event.channel & 15) + 1;
        PostMIDILearn(MIDIControllerEvent, channel, 131);
        PostMIDILearn(MIDINoteEvent, channel, event.note);
    }
    // While the arpeggiator is active, the note goes to the core perform step and to the
    // arpeggiator instead of to the base processor.
    if (fModulationEngine && fModulationEngine->IsArpeggiatorActive()) {
        // The listeners hear what the arpeggiator makes of the note.
        ProcessNotePerformCore(event, perform);
        fModulationEngine->ArpeggiatorNote(event);
        return;
    }
    MMIDIProcessorBase::ProcessNote(event, perform);
}

// The engine receives every performed note. With controller 130, any note on the trigger's channel
// steps to the next preset; with 131, only a note-on does. For example, 131 on channel 0 makes
// every note-on step to the next preset.
void MAudioEffectPluginToAudioPluginAdapter::ProcessNotePerform(MMIDINoteEvent& event)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ProcessNote", [&] {
        const int32_t channel = (event.channel & 15) + 1;
        if (fModulationEngine)
            fModulationEngine->ProcessNote(channel, event, pitchBend);
        // A note on the trigger's channel steps to the next preset.
        if (fPresetTriggerSwitch && fPreviousNextPresetEnabled &&
            (fPreviousNextPresetChannel == 0 || fPreviousNextPresetChannel == channel) &&
            (fPreviousNextPresetController == 130 ||
             (fPreviousNextPresetController == 131 && event.kind == MMIDINoteEvent::kNoteOn)))
            fPresetTriggerEvent.Post(MGetGlobalEventProcessor(), MOnItemParams<int32_t>(nullptr, this, 1));
    });
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessPressure(MMIDINoteEvent& event)
{
    MMIDIProcessorBase::ProcessPressure(event);
    // Only events with note 255 continue, reported as controller 128 to the engine, the preset
    // trigger and MIDI learn.
    if (event.note != 255)
        return;
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ProcessAftertouch", [&] {
        const int32_t channel = (event.channel & 15) + 1;
        if (fModulationEngine)
            fModulationEngine->ProcessControllerValue(channel, 128, event.velocity);
        ProcessPresetTriggerController(channel, 128, event.velocity);
        PostMIDILearn(MIDIControllerEvent, channel, 128);
    });
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessPitchBend(int32_t sampleOffset, int32_t channel, int32_t raw,
                                                              double position, double bend)
{
    MMIDIProcessorBase::ProcessPitchBend(sampleOffset, channel, raw, position, bend);
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ProcessPitchBend", [&] {
        const int32_t channel1 = (channel & 15) + 1;
        // The bend's -1 to 1 range is mapped onto 0 to 1: -1 becomes 0, 0 becomes 0.5 and 1
        // becomes 1. It is then handled as controller 129.
        const double value = (bend + 1.0) * 0.5;
        if (fModulationEngine)
            fModulationEngine->ProcessControllerValue(channel1, 129, value);
        ProcessPresetTriggerController(channel1, 129, value);
        PostMIDILearn(MIDIControllerEvent, channel1, 129);
        if (fModulationEngine)
            fModulationEngine->ProcessPitchBend(channel1, pitchBend);
    });
}

bool MAudioEffectPluginToAudioPluginAdapter::ProcessMIDIController(int32_t sampleOffset, int32_t channel,
                                                                   int32_t controller, double position,
                                                                   double value)
{
    const bool taken = MMIDIProcessorBase::ProcessMIDIController(sampleOffset, channel, controller, position, value);
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ProcessMIDIController", [&] {
        const int32_t channel1 = (channel & 15) + 1;
        if (fModulationEngine)
            fModulationEngine->ProcessControllerValue(channel1, controller, value);
        ProcessPresetTriggerController(channel1, controller, value);
        PostMIDILearn(MIDIControllerEvent, channel1, controller);
    });
    // Reports the controller as taken whenever an engine exists, even if the base processor did
    // not take it.
    return taken || fModulationEngine != nullptr;
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessSustainEvent(int32_t sampleOffset, int32_t channel, bool down,
                                                                 double position)
{
    // Without an active arpeggiator, the pedal goes to the base processor as usual.
    if (!(fModulationEngine && fModulationEngine->IsArpeggiatorActive())) {
        MMIDIProcessorBase::ProcessSustainEvent(sampleOffset, channel, down, position);
        return;
    }
    // The arpeggiator holds the notes: the listeners see the pedal up (a
    // release is harmless to a listener of another channel).
    for (MMIDIProcessorBase* child : fChildren)
        child->ProcessSustainEvent(sampleOffset, channel, false, position);
    fModulationEngine->ArpeggiatorSustain(sampleOffset, channel, down, position);
    ProcessSustain(sampleOffset, channel, down, position);
}

void MAudioEffectPluginToAudioPluginAdapter::PerformGeneratedNote(MMIDINoteEvent& event)
{
    MMIDIProcessorBase::ProcessNote(event, true);
    // The offset is measured from the start of the host block. For example, sub-block offset 256
    // and event offset 10 give 266, which is made at once in a 512-sample block. A negative event
    // offset counts as 0.
    const int32_t offset = fSubBlockOffset + std::max(event.sampleOffset, int32_t(0));
    const bool on = event.kind == MMIDINoteEvent::kNoteOn;
    if (offset < fBlockSamples) {
        GenerateNote(offset, event.channel, event.note, event.velocity, on);
        return;
    }
    if (on) {
        // A note-on after the block is not made: nothing generates one.
        return;
    }
    // Note-offs due after the block are queued with their block-relative offset until the fixed
    // capacity is reached.
    if (fPendingNoteCount < kPendingNoteCapacity) {
        fPendingNotes[fPendingNoteCount++] = PendingNote{offset, event.channel, event.note, event.velocity};
        return;
    }
    // The list is full: the note-off that is due soonest goes now, late rather
    // than never, and the new one takes its place.
    int32_t earliest = 0;
    for (int32_t i = 1; i < fPendingNoteCount; ++i) {
        if (fPendingNotes[i].offset < fPendingNotes[earliest].offset)
            earliest = i;
    }
    const PendingNote due = fPendingNotes[earliest];
    // The displaced note-off is made on the last sample of this block, or on sample 0 for an empty
    // block.
    GenerateNote(std::max(fBlockSamples - 1, int32_t(0)), due.channel, due.note, due.velocity, false);
    fPendingNotes[earliest] = PendingNote{offset, event.channel, event.note, event.velocity};
}

// Queued offsets count from the start of the previous block, so its length is subtracted first.
// For example, a note-off at 600 in a 512-sample block becomes 88. With a next block of 64 samples
// it stays queued at 88, and in the block after that it becomes 24 and is made. Offsets that have
// already passed are made at sample 0.
void MAudioEffectPluginToAudioPluginAdapter::DeliverPendingNotes(int32_t blockSamples)
{
    const int32_t previous = fBlockSamples;
    fBlockSamples = blockSamples;
    int32_t kept = 0;
    for (int32_t i = 0; i < fPendingNoteCount; ++i) {
        PendingNote note = fPendingNotes[i];
        note.offset -= previous;
        if (note.offset < blockSamples)
            GenerateNote(std::max(note.offset, int32_t(0)), note.channel, note.note, note.velocity, false);
        else
            fPendingNotes[kept++] = note;
    }
    fPendingNoteCount = kept;
}
