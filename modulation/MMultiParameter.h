#pragma once
// A multiparameter: one control whose value (0 to 1) drives a list of
// target parameters at once, directly, smoothed over time, as a timed
// switch or trigger, or through a table of banks per target. The engine
// owns its multiparameters; the block processing reads the settings and
// moves the smoothed value and the switch.

#include "core/MList.h"
#include "core/MString.h"
#include "dsp/MPresetIdentity.h"
#include "modulation/MModulationTargets.h"
#include "modulation/MParameterToEditContainer.h"
#include "values/MPluginParameterInfo.h"

#include <cstdint>

class MAudioPlugin;
class MAutomationAdapter;
class MXMLItem;
struct XMLStoreContext;

// MMultiParameterMode's names, by index.
enum MMultiParameterModeIndex : uint32_t {
    MultiParameterNormal = 0,
    MultiParameterSwitch = 1,
    MultiParameterTrigger = 2,
    MultiParameterBanks = 3,
};

// MMultiParameterValueMode's names, by index.
enum MMultiParameterValueModeIndex : uint32_t {
    ValueModePercents = 0,
    ValueModeByFirstParameter = 1,
};

class MMultiParameter {
public:
    static constexpr int32_t kMaxBankCount = MMultiParameterParameter::kBankCount;
    static constexpr int32_t kDefaultBankCount = 4;

    // The records, the first target (its value texts bound to this
    // multiparameter), then SetDefaults.
    MMultiParameter(MAudioPlugin& plugin, int32_t index);
    ~MMultiParameter();
    MMultiParameter(const MMultiParameter&) = delete;
    MMultiParameter& operator=(const MMultiParameter&) = delete;

    // Cuts the targets to the first, disabled; declares the records; resets
    // every setting.
    void SetDefaults();
    // Two-way store on the multiparameter's element, targets included.
    void Store(XMLStoreContext& context);
    // The targets as "Parameter" sub-elements, or (reading an older state
    // without them) the first target from the element itself.
    void StoreTargets(XMLStoreContext& context);
    // Reads the element as Store does, but into a scratch multiparameter of
    // the same plug-in first; only a read that succeeded in full is taken
    // over, under the processing and target locks and without allocating,
    // so a read that throws leaves this one as it was.
    void LoadAllOrNothing(MXMLItem& item);

    void LearnParameter(int32_t parameterIndex, double value);
    void RemoveInvalidTargets();
    void InitializePresets(const MString& productName);

    // Stored in the plug-in state: a target that takes part exists.
    bool IsInUse() const;
    bool IsBanks() const { return mode >= MultiParameterBanks; }
    // BankCount within 1 .. 33, whatever was stored or set.
    int32_t GetBankCount() const;
    void SetBankCount(int32_t count);
    double GetValue() const { return valueRecord.value; }

    // The value a target receives for a source value x (0 .. 1): the bank
    // table in Banks mode, else x through the target's shape and range.
    double TargetValue(const MMultiParameterParameter& target, double x);
    // Sets every enabled target's parameter for source value x (quiet),
    // under the target lock. The audio thread passes the timeout 0: a busy
    // lock skips the update for this block.
    void SyncToControls(double x, int32_t timeout = MSynchronizer::kWaitForever);
    // The display text of the value (empty input), or the value set from a
    // typed text (the empty text returned).
    MString ValueText(const MString& input);
    // The value from a typed text: the inverse of the value text.
    void SetValueFromText(const MString& text);

    MAudioPlugin& GetPlugin() const { return *fPlugin; }
    MMultiParameterParameter& FirstTarget() { return targets.First(); }

    // Guarded by the multiparameter target lock.
    MParameterToEditContainer<MMultiParameterParameter> targets{MGetMultiParameterTargetLock()};
    MString name;
    MString group;
    MString thirdText;
    bool guiSize = true;
    bool guiSameRow = false;
    double smoothedValue = 0.5;
    MPluginParameterInfo enabledRecord;
    MPluginParameterInfo valueRecord;
    MPluginParameterInfo speedRecord;
    MPluginParameterInfo switchTimeRecord;
    // The value's host parameter; not owned.
    MAutomationAdapter* valueParameter = nullptr;
    uint32_t valueMode = ValueModePercents;
    bool switching = false;
    double switchPosition = 0;
    double switchDirection = 0;
    int32_t index;
    // Set while the value text formats through the plug-in.
    int32_t textGuard = 0;
    uint32_t mode = MultiParameterNormal;
    MPresetIdentity presets;

private:
    // The settings a read gives, swapped in from the scratch of a read;
    // the caller holds the processing and target locks.
    void TakeSettingsFrom(MMultiParameter& read) noexcept;

    // BankCount as stored; read through GetBankCount.
    int32_t fBankCount = kDefaultBankCount;
    MAudioPlugin* fPlugin;
};

using MMultiParameterList = MList<MMultiParameter, MItemType::Owned>;

// Two-way store of the multiparameters as sub-items prefix + (first + i):
// one not in use leaves no sub-item; one without a sub-item reads as its
// defaults.
void StoreMultiParameterList(XMLStoreContext& context, MMultiParameterList& list, const MString& prefix,
                             int32_t firstNumber);

// The value-text callback of a multiparameter's Value record (its context
// in the record's first reserved pointer).
void MultiParameterValueText(MString& output, MPluginParameterInfo& record, const MString& input);
// The value-text callback of a target's Value and MaxValue records: the
// first target's parameter formats and parses them.
void MultiParameterTargetValueText(MString& output, MPluginParameterInfo& record, const MString& input);
