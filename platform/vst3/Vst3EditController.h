// Stands in for the VST 3 SDK's edit-controller base with units (EditControllerEx1), its parameter container and its bus lists: reference counting, the host context, parameter information and normalised values, knob mode, one root unit; program lists, note expressions and the SDK's object model are left out.
#pragma once

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"

namespace Vst3 {

// Copies text into a host's UTF-16 field of `capacity` units, cut to
// capacity - 1 units and zero-terminated.
void CopyString16(char16* target, int32_t capacity, const std::u16string& text) noexcept;
void CopyString8(char* target, int32_t capacity, const char* text) noexcept;
// The host's zero-terminated UTF-16 text (at most `capacity` units read).
std::u16string ReadString16(const char16* text, int32_t capacity = 0x7FFFFFFF);
// Number of speakers (set bits) of an arrangement.
int32_t GetChannelCount(SpeakerArrangement arrangement) noexcept;

// One bus as the host sees it. Audio buses carry an arrangement, event
// buses a channel count.
struct Bus {
    std::u16string name;
    int32_t busType = kMain;
    uint32_t flags = 0;
    SpeakerArrangement arrangement = SpeakerArr::kEmpty;
    int32_t channelCount = 0;
    bool active = false;

    // Fills the host's record; media type and direction are the caller's.
    void GetInfo(BusInfo& info, bool audio) const noexcept;
};
using BusList = std::vector<Bus>;

// The registered parameters in registration order with their normalised
// values, found by id.
class ParameterContainer {
public:
    void Add(const ParameterInfo& info);
    void RemoveAll();
    int32_t GetCount() const noexcept { return int32_t(fInfos.size()); }
    const ParameterInfo* GetInfo(int32_t index) const noexcept;
    // The position of an id, or -1.
    int32_t Find(ParamID id) const noexcept;
    // Values may be read and written from several threads.
    double GetValue(int32_t index) const noexcept
    {
        return std::atomic_ref<double>(const_cast<double&>(fValues[size_t(index)])).load(std::memory_order_relaxed);
    }
    void SetValue(int32_t index, double value) noexcept
    {
        std::atomic_ref<double>(fValues[size_t(index)]).store(value, std::memory_order_relaxed);
    }

private:
    std::vector<ParameterInfo> fInfos;
    std::vector<double> fValues;
    std::unordered_map<ParamID, int32_t> fIndexById;
};

// The edit controller with units. Created with one reference; the last
// release deletes it.
class EditControllerEx1 : public IEditController, public IEditController2, public IUnitInfo {
public:
    EditControllerEx1() = default;
    virtual ~EditControllerEx1();
    EditControllerEx1(const EditControllerEx1&) = delete;
    EditControllerEx1& operator=(const EditControllerEx1&) = delete;

    // FUnknown: the controller, controller 2, unit information and base
    // interfaces.
    tresult queryInterface(const TUID iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase: kResultFalse when already initialised.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IEditController
    tresult setComponentState(IBStream* state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    int32_t getParameterCount() override;
    tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, char16* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    // IEditController2
    tresult setKnobMode(int32_t mode) override;
    tresult openHelp(TBool onlyCheck) override;
    tresult openAboutBox(TBool onlyCheck) override;

    // IUnitInfo: one root unit, no program lists.
    int32_t getUnitCount() override;
    tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) override;
    int32_t getProgramListCount() override;
    tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) override;
    tresult getProgramName(int32_t listId, int32_t programIndex, String128 name) override;
    tresult getProgramInfo(int32_t listId, int32_t programIndex, const char* attributeId,
                           String128 attributeValue) override;
    tresult hasProgramPitchNames(int32_t listId, int32_t programIndex) override;
    tresult getProgramPitchName(int32_t listId, int32_t programIndex, int16_t midiPitch, String128 name) override;
    int32_t getSelectedUnit() override;
    tresult selectUnit(int32_t unitId) override;
    tresult getUnitByBus(int32_t type, int32_t dir, int32_t busIndex, int32_t channel, int32_t& unitId) override;
    tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) override;

    FUnknown* GetHostContext() const noexcept { return fHostContext; }
    int32_t GetKnobMode() const noexcept { return fKnobMode; }

protected:
    ParameterContainer parameters;
    IComponentHandler* componentHandler = nullptr;

private:
    std::atomic<uint32_t> fReferences{1};
    FUnknown* fHostContext = nullptr;
    int32_t fKnobMode = 0;
    int32_t fSelectedUnit = kRootUnitId;
};

}  // namespace Vst3
