#pragma once

#include <atomic>
#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"

class MAutomationAdapter;

// What an automation adapter needs of the plug-in object that owns it: the
// road back to the host and the deferred editor refresh. The plug-in object
// implements it.
class MAutomationAdapterOwner {
public:
    // Above 0 while the host is being handed automation or many parameters
    // change at once; nothing is sent back then.
    virtual int32_t GetSendingAutomationCount() = 0;
    // Tells the host the normalised value of a global index.
    virtual void SendAutomation(int32_t index, double value) = 0;
    virtual double GetParameter(int32_t index) = 0;
    // Queues an editor refresh of the adapter for the main thread.
    virtual void NeedUpdateEditor(MAutomationAdapter* adapter) = 0;

protected:
    ~MAutomationAdapterOwner() = default;
};

// Serves a contiguous range of the plug-in's global parameter indices and
// answers every parameter question for a local index in it. Values cross
// as normalised doubles in 0..1. The base answers neutral values; the
// parameter classes override what they hold.
//
// SetParameter, GetParameter, IsParameterInterpolated and
// SetParameterInterpolation run on the audio thread: no allocation, no
// lock, no text work in any override.
class MAutomationAdapter : public MEventTarget {
public:
    MAutomationAdapter() = default;
    MAutomationAdapter(const MAutomationAdapter&) = delete;
    MAutomationAdapter& operator=(const MAutomationAdapter&) = delete;
    ~MAutomationAdapter() override = default;

    // 0 in every adapter: the adapter's own count is fParameterCount.
    virtual int32_t GetParameterCount();
    virtual void ParameterHook();
    // quiet is 0 for sets from the host or a user, non-zero for the
    // system's own sets, which are stored without notifying anyone.
    virtual void SetParameter(int32_t index, uint8_t quiet, double value);
    // Sets only when the value differs from the current one by 1e-20 or more.
    virtual void SetParameterIfChanged(int32_t index, uint8_t quiet, double value);
    virtual double GetParameter(int32_t index);
    virtual MString GetParameterName(int32_t index);
    virtual MString GetParameterID(int32_t index);
    virtual MString GetParameterGroupName(int32_t index);
    virtual MString GetParameterValueName(int32_t index);
    virtual MString GetParameterValueNameFrom01(int32_t index, double value);
    virtual double ParseParameterValueName(int32_t index, const MString& text);
    virtual MString GetParameterUnitsName(int32_t index);
    virtual bool IsParameterInterpolated(int32_t index);
    virtual void SetParameterInterpolation(int32_t index, bool on);
    // 1 continuous, 2 integer, 3 enumeration, 4 on/off.
    virtual int32_t GetParameterType(int32_t index);
    virtual double GetParameterDefaultValue(int32_t index);
    virtual void AttachEditor();
    virtual void UpdateEditor();
    virtual bool IsRandomizable();
    virtual bool CanRandomizeParameter(int32_t index);
    // Moves every value at random: the whole range from amount 1.0 up,
    // otherwise by up to +/- amount around the current value.
    virtual void Randomize(double amount);

    // The road back to the host; nothing is sent without an owner or while
    // the owner is sending automation.
    void SendAutomation(int32_t local);
    void SendAutomationValue(int32_t local, double value);
    // Sends a value 1e-10 beside the value first, so a host that drops a set
    // to an unchanged value still records the change.
    void SendAutomationValueWithChange(int32_t local, double value);
    void SendAllAutomation();

    int32_t fParameterCount = 1;
    // Global index of local index 0; given by the plug-in's numbering.
    int32_t fFirstIndex = 0;
    // The plug-in deletes the adapter when it removes it.
    uint8_t fOwned = 1;
    // Counted outside the host-visible parameters, sorted last and removed
    // with the other temporary adapters.
    uint8_t fTemporary = 0;
    MAutomationAdapterOwner* fPlugin = nullptr;
    MString fIDPrefix;
    MString fGroupName;
    int32_t fOrderKey = 0;

protected:
    // The base randomisation, for classes that keep it under their own name.
    void RandomizeValues(double amount);

private:
    friend class MAudioPluginParameters;
    bool CanSend() const;

    // Set while an editor refresh of this adapter waits (any thread sets it,
    // the editor's timer clears it before refreshing).
    std::atomic<bool> fRefreshQueued{false};
};
