/*
 * Implements the parts of a VST3 edit controller that do not depend on a particular plug-in.
 * Bounded copy and read helpers handle fixed-size UTF-16 and char buffers. Bus reports its
 * BusInfo, and ParameterContainer keeps parameter infos and normalized values in parallel vectors
 * with an id-to-index map. EditControllerEx1 is reference counted: the last release deletes it. It
 * holds one host context from initialize until terminate or destruction and serves parameter calls
 * from the container. It presents a single root unit, while the program, help, view and state
 * calls answer kResultFalse, kNotImplemented or null.
 */
#include "platform/vst3/Vst3EditController.h"

#include <algorithm>
#include <bit>

namespace Vst3 {

// Truncates to capacity − 1 units and always terminates. With capacity 128 and 200 characters of
// text, 127 units are copied and target[127] becomes 0. A null target or a capacity of 0 or less
// writes nothing.
void CopyString16(char16* target, int32_t capacity, const std::u16string& text) noexcept
{
    if (target == nullptr || capacity <= 0)
        return;
    const int32_t count = std::min(int32_t(text.size()), capacity - 1);
    for (int32_t i = 0; i < count; ++i)
        target[i] = text[size_t(i)];
    target[count] = 0;
}

// Unlike CopyString16, it zero-fills the whole rest of the buffer. With capacity 8 and "abc", the
// buffer holds a, b, c and five zeros. A null text yields all zeros.
void CopyString8(char* target, int32_t capacity, const char* text) noexcept
{
    if (target == nullptr || capacity <= 0)
        return;
    int32_t i = 0;
    for (; text != nullptr && text[i] != 0 && i < capacity - 1; ++i)
        target[i] = text[i];
    for (; i < capacity; ++i)
        target[i] = 0;
}

// Stops at the first zero or after capacity units, whichever comes first, so an unterminated
// buffer is never read past capacity.
std::u16string ReadString16(const char16* text, int32_t capacity)
{
    std::u16string result;
    for (int32_t i = 0; text != nullptr && i < capacity && text[i] != 0; ++i)
        result += text[i];
    return result;
}

int32_t GetChannelCount(SpeakerArrangement arrangement) noexcept
{
    // The channel count is the number of set bits. An arrangement with bits 0 and 1 set gives 2.
    return std::popcount(arrangement);
}

void Bus::GetInfo(BusInfo& info, bool audio) const noexcept
{
    // Audio buses derive their count from the speaker arrangement, while other buses report the
    // stored channelCount. The name is capped at 128 units, the terminator included.
    info.channelCount = audio ? GetChannelCount(arrangement) : channelCount;
    CopyString16(info.name, 128, name);
    info.busType = busType;
    info.flags = flags;
}

// --- Parameters ------------------------------------------------------------------

void ParameterContainer::Add(const ParameterInfo& info)
{
    // The index is taken before push_back, so it equals the new entry's position. A repeated id
    // remaps to the later entry, while both infos stay in fInfos.
    fIndexById[info.id] = GetCount();
    fInfos.push_back(info);
    fValues.push_back(info.defaultNormalizedValue);
}

// All three are cleared together, so the map never holds an index past the end of the vectors.
void ParameterContainer::RemoveAll()
{
    fInfos.clear();
    fValues.clear();
    fIndexById.clear();
}

const ParameterInfo* ParameterContainer::GetInfo(int32_t index) const noexcept
{
    return index >= 0 && index < GetCount() ? &fInfos[size_t(index)] : nullptr;
}

int32_t ParameterContainer::Find(ParamID id) const noexcept
{
    const auto found = fIndexById.find(id);
    // Gives -1 for an unknown id, which the callers below test with index < 0.
    return found == fIndexById.end() ? -1 : found->second;
}

// --- The controller -----------------------------------------------------------------

EditControllerEx1::~EditControllerEx1()
{
    // Releases the context when the controller is destroyed without terminate having run.
    if (fHostContext != nullptr)
        fHostContext->release();
}

tresult EditControllerEx1::queryInterface(const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    void* found = nullptr;
    // FUnknown, IPluginBase and IEditController all resolve to the IEditController base. Each
    // static_cast yields the pointer for that interface's base subobject. On failure *object is
    // left null.
    if (FUnknown::iid.Matches(iid) || IPluginBase::iid.Matches(iid) || IEditController::iid.Matches(iid))
        found = static_cast<IEditController*>(this);
    else if (IEditController2::iid.Matches(iid))
        found = static_cast<IEditController2*>(this);
    else if (IUnitInfo::iid.Matches(iid))
        found = static_cast<IUnitInfo*>(this);
    *object = found;
    if (found == nullptr)
        return kNoInterface;
    // A successful query hands the caller its own reference.
    addRef();
    return kResultOk;
}

uint32_t EditControllerEx1::addRef()
{
    // fetch_add returns the previous count, so a count of 1 becomes 2 and the call returns 2.
    return fReferences.fetch_add(1) + 1;
}

uint32_t EditControllerEx1::release()
{
    const uint32_t count = fReferences.fetch_sub(1) - 1;
    // The count is a local, so nothing of the deleted object is read after the delete.
    if (count == 0)
        delete this;
    return count;
}

tresult EditControllerEx1::initialize(FUnknown* context)
{
    // A second initialize without an intervening terminate is refused and keeps the first context.
    if (fHostContext != nullptr)
        return kResultFalse;
    fHostContext = context;
    if (context != nullptr)
        context->addRef();
    return kResultOk;
}

tresult EditControllerEx1::terminate()
{
    if (fHostContext != nullptr)
        fHostContext->release();
    fHostContext = nullptr;
    // setComponentHandler stores the handler without addRef, so it is only forgotten here, not
    // released.
    componentHandler = nullptr;
    return kResultOk;
}

tresult EditControllerEx1::setComponentState(IBStream*)
{
    return kNotImplemented;
}

tresult EditControllerEx1::setState(IBStream*)
{
    return kNotImplemented;
}

tresult EditControllerEx1::getState(IBStream*)
{
    return kNotImplemented;
}

int32_t EditControllerEx1::getParameterCount()
{
    return parameters.GetCount();
}

tresult EditControllerEx1::getParameterInfo(int32_t paramIndex, ParameterInfo& info)
{
    const ParameterInfo* found = parameters.GetInfo(paramIndex);
    if (found == nullptr)
        return kResultFalse;
    info = *found;
    return kResultOk;
}

tresult EditControllerEx1::getParamStringByValue(ParamID, ParamValue, String128)
{
    return kResultFalse;
}

tresult EditControllerEx1::getParamValueByString(ParamID, char16*, ParamValue&)
{
    return kResultFalse;
}

// Plain and normalized values are treated as the same number: 0.25 converts to 0.25 in both
// directions.
ParamValue EditControllerEx1::normalizedParamToPlain(ParamID, ParamValue valueNormalized)
{
    return valueNormalized;
}

ParamValue EditControllerEx1::plainParamToNormalized(ParamID, ParamValue plainValue)
{
    return plainValue;
}

ParamValue EditControllerEx1::getParamNormalized(ParamID id)
{
    const int32_t index = parameters.Find(id);
    // An unknown id reads as 0.0 rather than failing.
    return index < 0 ? 0.0 : parameters.GetValue(index);
}

tresult EditControllerEx1::setParamNormalized(ParamID id, ParamValue value)
{
    const int32_t index = parameters.Find(id);
    // The negated form also rejects NaN, since every comparison with NaN is false. An unknown id
    // or a value such as 1.5 gives kResultFalse and leaves the stored value unchanged.
    if (index < 0 || !(value >= 0.0 && value <= 1.0))
        return kResultFalse;
    parameters.SetValue(index, value);
    return kResultOk;
}

tresult EditControllerEx1::setComponentHandler(IComponentHandler* handler)
{
    componentHandler = handler;
    return kResultOk;
}

IPlugView* EditControllerEx1::createView(FIDString)
{
    return nullptr;
}

tresult EditControllerEx1::setKnobMode(int32_t mode)
{
    // The mode is only stored. Nothing in this file reads it back.
    fKnobMode = mode;
    return kResultOk;
}

tresult EditControllerEx1::openHelp(TBool)
{
    return kResultFalse;
}

tresult EditControllerEx1::openAboutBox(TBool)
{
    return kResultFalse;
}

int32_t EditControllerEx1::getUnitCount()
{
    return 1;
}

tresult EditControllerEx1::getUnitInfo(int32_t unitIndex, UnitInfo& info)
{
    if (unitIndex != 0)
        return kResultFalse;
    // The one unit is the root: it has no parent and no program list.
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    CopyString16(info.name, 128, u"Root");
    info.programListId = kNoProgramListId;
    return kResultOk;
}

int32_t EditControllerEx1::getProgramListCount()
{
    return 0;
}

tresult EditControllerEx1::getProgramListInfo(int32_t, ProgramListInfo&)
{
    return kResultFalse;
}

tresult EditControllerEx1::getProgramName(int32_t, int32_t, String128)
{
    return kResultFalse;
}

tresult EditControllerEx1::getProgramInfo(int32_t, int32_t, const char*, String128)
{
    return kResultFalse;
}

tresult EditControllerEx1::hasProgramPitchNames(int32_t, int32_t)
{
    return kResultFalse;
}

tresult EditControllerEx1::getProgramPitchName(int32_t, int32_t, int16_t, String128)
{
    return kResultFalse;
}

int32_t EditControllerEx1::getSelectedUnit()
{
    return fSelectedUnit;
}

tresult EditControllerEx1::selectUnit(int32_t unitId)
{
    // The root is the only unit that can be selected.
    if (unitId != kRootUnitId)
        return kResultFalse;
    fSelectedUnit = unitId;
    return kResultOk;
}

tresult EditControllerEx1::getUnitByBus(int32_t, int32_t, int32_t, int32_t, int32_t& unitId)
{
    // Every bus maps to the root, whatever the arguments.
    unitId = kRootUnitId;
    return kResultOk;
}

tresult EditControllerEx1::setUnitProgramData(int32_t, int32_t, IBStream*)
{
    return kNotImplemented;
}

}  // namespace Vst3
