/*
 * Adapts the plug-in object to the AAX effect-parameters interface. The host names parameters by
 * their index in decimal, plus the bypass id. IndexOf turns an id into an index, -1 for bypass and
 * -2 for unknown, and CheckedIndexOf throws on unknown or out-of-range ids so that Guarded returns
 * a failure code. EffectInit registers the parameters, then PreparePlugin sets the channel counts;
 * host changes flow into the plug-in object, whose callbacks at the end send values, gestures,
 * MIDI and latency back. State travels as one extra chunk whose bytes GetChunkSize and GetChunk
 * share through a cache.
 */
#include "formats/aax/MAudioPluginAAXAdapter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "formats/aax/MAAXGUI.h"
#include "plugin/MAudioPlugin.h"

namespace {

// The id of a plug-in parameter: its index in decimal.
struct ParameterID {
    explicit ParameterID(int32_t index)
    {
        // At most 15 characters are written, so the terminator always fits; an int32 needs at most
        // 11, so index 12 gives "12".
        const auto result = std::to_chars(text, text + sizeof text - 1, index);
        *result.ptr = '\0';
    }
    char text[16] = {};
};

std::string EightBit(const MString& text, int32_t maximum = -1)
{
    // A null buffer becomes an empty string. A non-negative maximum cuts the result to that many
    // bytes, so maximum 32 keeps the first 32 bytes of a 40-byte name, while -1 leaves it whole.
    const MCHARBuffer bytes = text.ToCHARBuffer(false);
    std::string result(bytes.GetPointer() != nullptr ? bytes.GetPointer() : "", static_cast<size_t>(bytes.GetCount()));
    if (maximum >= 0 && result.size() > static_cast<size_t>(maximum))
        result.resize(static_cast<size_t>(maximum));
    return result;
}

template <typename Body>
AAX_Result Guarded(const char* name, Body&& body, AAX_Result failure = AAX_ERROR_NULL_OBJECT)
{
    // Runs a body that returns nothing and yields AAX_SUCCESS when it completes; the given failure
    // code is handed to MEntryPoint as its failure result.
    return MEntryPoint(name, [&]() -> AAX_Result { body(); return AAX_SUCCESS; }, failure);
}

}  // namespace

AAX_CEffectParameters* MAudioPluginAAXAdapter::Create()
{
    return MEntryPoint(
        "MAudioPluginAAXAdapter::Create",
        []() -> AAX_CEffectParameters* { return new MAudioPluginAAXAdapter(MPluginInstance::Create()); },
        static_cast<AAX_CEffectParameters*>(nullptr));
}

MAudioPluginAAXAdapter::MAudioPluginAAXAdapter(MPluginInstance instance) : MFormatAdapter(std::move(instance))
{
    // Read first, so that the adapter's own chunk index equals the base class's chunk count.
    AAX_CEffectParameters::GetNumberOfChunks(&fBaseChunkCount);
    try {
        fPlugin->fHostName = "ProTools";
        LinkPlugin("AAX");
        // A provisional rate until EffectInit reads the host's rate.
        fPlugin->SetSampleRate(44100.0);
        fPlugin->InitProcessing();
        // Stays 0 when setup throws, so ReportLatency does not reach the controller for an object
        // whose setup did not finish. An MException is dropped silently; any other exception is
        // reported.
        fInitialised = 1;
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAAXAdapter::MAudioPluginAAXAdapter");
    }
}

MAudioPluginAAXAdapter::~MAudioPluginAAXAdapter()
{
    // A host may release this object before its editor object; the editor
    // window goes with the plug-in object.
    if (fEditor != nullptr)
        fEditor->ForgetAdapter();
    ReleasePlugin("MAudioPluginAAXAdapter::~MAudioPluginAAXAdapter");
}

int32_t MAudioPluginAAXAdapter::IndexOf(AAX_CParamID id)
{
    // -2 marks an unusable id and -1 the bypass; for example "7" gives 7, while "-3" parses but is
    // negative and so gives -2.
    if (id == nullptr)
        return -2;
    if (std::strcmp(id, kBypassID) == 0)
        return -1;
    int32_t index = -2;
    const char* end = id + std::strlen(id);
    const auto result = std::from_chars(id, end, index);
    return result.ec == std::errc() && index >= 0 ? index : -2;
}

int32_t MAudioPluginAAXAdapter::CheckedIndexOf(AAX_CParamID id) const
{
    const int32_t index = IndexOf(id);
    // The bypass (-1) passes; -2, and any index at or past the parameter count, throws.
    if (index < -1 || index >= fPlugin->GetParameterCount())
        MThrow("Unknown parameter.");
    return index;
}

int32_t MAudioPluginAAXAdapter::ChannelsOfStemFormat(AAX_EStemFormat format)
{
    // Formats with no case here, None among them, count as 0 channels, and that 0 is what
    // SetChannels then receives.
    switch (format) {
    case AAX_eStemFormat_Mono:
        return 1;
    case AAX_eStemFormat_Stereo:
        return 2;
    case AAX_eStemFormat_LCR:
        return 3;
    case AAX_eStemFormat_LCRS:
    case AAX_eStemFormat_Quad:
        return 4;
    case AAX_eStemFormat_5_0:
        return 5;
    case AAX_eStemFormat_5_1:
    case AAX_eStemFormat_6_0:
        return 6;
    case AAX_eStemFormat_6_1:
    case AAX_eStemFormat_7_0_SDDS:
    case AAX_eStemFormat_7_0_DTS:
        return 7;
    case AAX_eStemFormat_7_1_SDDS:
    case AAX_eStemFormat_7_1_DTS:
        return 8;
    default:
        return 0;
    }
}

// --- Initialisation ----------------------------------------------------------------------

AAX_Result MAudioPluginAAXAdapter::EffectInit()
{
    return Guarded("MAudioPluginAAXAdapter::EffectInit", [&] {
        // Without a controller the rate stays at 44100.
        float rate = 44100.0f;
        if (Controller() != nullptr)
            Controller()->GetSampleRate(&rate);
        fPlugin->SetSampleRate(rate);
        fPlugin->InitProcessing();

        // A two-step boolean parameter under the bypass id, off by default; the plug-in object
        // hears of bypass only through SetBypass in the setters below.
        auto* bypass = new AAX_CParameter<bool>(kBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                                AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(0);
        fParameterManager.AddParameter(bypass);
        const int32_t count = fPlugin->GetParameterCount();
        for (int32_t i = 0; i < count; ++i) {
            const ParameterID id(i);
            // Names are cut to 32 bytes. Every parameter's host range is linear from 0 to 1, so
            // host values are the plug-in object's normalized values unchanged.
            const std::string name = EightBit(fPlugin->GetParameterName(i), 32);
            // The declared default, so that a host's reset goes where the
            // effect says, not to whatever value was current at creation.
            const float defaultValue = static_cast<float>(fPlugin->GetParameterDefaultValue(i));
            fParameterManager.AddParameter(new AAX_CParameter<float>(id.text, name.c_str(), defaultValue,
                                                                     AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                                                     AAX_CNumberDisplayDelegate<float, 3u, 0u>(), true));
        }
        // Bypass changes also reach the process callback through the bypass data-in port.
        fPacketDispatcher.RegisterPacket(kBypassID, kAAXFieldBypass);
        PreparePlugin();
    });
}

void MAudioPluginAAXAdapter::PreparePlugin()
{
    Guarded("MAudioPluginAAXAdapter::PreparePlugin", [&] {
        AAX_EStemFormat input = AAX_eStemFormat_None;
        AAX_EStemFormat output = AAX_eStemFormat_None;
        if (Controller() != nullptr) {
            Controller()->GetInputStemFormat(&input);
            Controller()->GetOutputStemFormat(&output);
        }
        // Without a controller both formats stay None, giving 0 inputs and 0 outputs.
        fInputChannels = ChannelsOfStemFormat(input);
        fOutputChannels = ChannelsOfStemFormat(output);
        fPlugin->SetChannels(fInputChannels, fOutputChannels);
        fPlugin->InitProcessing();
        // Reported after InitProcessing has run with the new channel counts.
        if (Controller() != nullptr)
            Controller()->SetSignalLatency(fPlugin->GetLatency());
    });
}

// --- Parameters ------------------------------------------------------------------------

AAX_Result MAudioPluginAAXAdapter::GetParameterName(AAX_CParamID id, std::string* name) const
{
    return Guarded("MAudioPluginAAXAdapter::GetParameterName", [&] {
        // The bypass has a fixed name; other names come from the parameter's ID text, abbreviated
        // to 32 characters.
        const int32_t index = CheckedIndexOf(id);
        *name = index == -1 ? std::string("Master Bypass")
                            : EightBit(MString::Abbreviate(fPlugin->GetParameterID(index), 32));
    });
}

AAX_Result MAudioPluginAAXAdapter::GetParameterNameOfLength(AAX_CParamID id, std::string* name, int32_t length) const
{
    return Guarded("MAudioPluginAAXAdapter::GetParameterNameOfLength", [&] {
        const int32_t index = CheckedIndexOf(id);
        // For the bypass, the longest label that fits is chosen: more than 12 gives "Master
        // Bypass", 8 to 12 gives "Mast Byp", 6 or 7 gives "MstByp", and anything less gives
        // "MByp".
        if (index != -1)
            *name = EightBit(MString::Abbreviate(fPlugin->GetParameterID(index), length));
        else if (length > 12)
            *name = "Master Bypass";
        else if (length >= 8)
            *name = "Mast Byp";
        else if (length >= 6)
            *name = "MstByp";
        else
            *name = "MByp";
    });
}

AAX_Result MAudioPluginAAXAdapter::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
    return Guarded("MAudioPluginAAXAdapter::GetParameterDefaultNormalizedValue", [&] {
        const int32_t index = CheckedIndexOf(id);
        *value = index == -1 ? 0.0 : fPlugin->GetParameterDefaultValue(index);
    });
}

AAX_Result MAudioPluginAAXAdapter::GetParameterStringFromValue(AAX_CParamID id, double value, std::string* text,
                                                               int32_t maxLength) const
{
    return Guarded("MAudioPluginAAXAdapter::GetParameterStringFromValue", [&] {
        const int32_t index = CheckedIndexOf(id);
        // For the bypass, exactly 0 reads "Off" and any other value reads "Bypassed", or "Byp"
        // when maxLength is 7 or less. For other parameters a negative maxLength counts as 0 and
        // yields an empty string.
        if (index == -1)
            *text = value == 0.0 ? "Off" : (maxLength > 7 ? "Bypassed" : "Byp");
        else
            *text = EightBit(fPlugin->GetParameterValueNameFrom01(index, value), std::max(0, maxLength));
    });
}

AAX_Result MAudioPluginAAXAdapter::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
    const int32_t index = IndexOf(id);
    // The bypass value is the one the base class holds. An unknown id (-2) takes the guarded path,
    // where CheckedIndexOf throws.
    if (index == -1)
        return AAX_CEffectParameters::GetParameterNormalizedValue(id, value);
    return Guarded("MAudioPluginAAXAdapter::GetParameterNormalizedValue",
                   [&] { *value = fPlugin->GetParameter(CheckedIndexOf(id)); });
}

AAX_Result MAudioPluginAAXAdapter::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    return Guarded("MAudioPluginAAXAdapter::SetParameterNormalizedValue", [&] {
        const int32_t index = CheckedIndexOf(id);
        if (index == -1) {
            // Values from 0.5 up turn bypass on; lower ones turn it off.
            fPlugin->SetBypass(value >= 0.5 ? 1 : 0);
            return;
        }
        // The host-side parameter object is updated first, then the plug-in object, which is
        // written only when the value differs.
        if (AAX_IParameter* parameter = fParameterManager.GetParameterByID(id))
            parameter->SetNormalizedValue(static_cast<float>(value));
        fPlugin->SetParameterIfChanged(index, 0, value);
    });
}

AAX_Result MAudioPluginAAXAdapter::SetParameterNormalizedRelative(AAX_CParamID id, double delta)
{
    const int32_t index = IndexOf(id);
    // A relative change of the bypass is accepted and ignored.
    if (index == -1)
        return AAX_SUCCESS;
    return Guarded("MAudioPluginAAXAdapter::SetParameterNormalizedRelative", [&] {
        // Called only for its throw: an unknown id (-2) must fail before GetParameter sees that
        // index.
        CheckedIndexOf(id);
        // Clamped to 0..1: from 0.9 with delta 0.3 the result is 1.0, and from 0.2 with delta -0.5
        // both the plug-in object and the host parameter get 0.
        const double value = std::min(fPlugin->GetParameter(index) + delta, 1.0);
        fPlugin->SetParameter(index, 0, std::max(value, 0.0));
        if (AAX_IParameter* parameter = fParameterManager.GetParameterByID(id))
            parameter->SetNormalizedValue(static_cast<float>(std::clamp(value, 0.0, 1.0)));
    });
}

AAX_Result MAudioPluginAAXAdapter::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                  AAX_EUpdateSource source)
{
    // The base class always updates its own parameter object first, and its result is returned
    // whatever the guarded part does.
    const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    // The host's echo of the plug-in's own automation is not applied again.
    if (fPlugin->GetSendingAutomationCount() > 0)
        return AAX_SUCCESS;
    Guarded("MAudioPluginAAXAdapter::UpdateParameterNormalizedValue", [&] {
        const int32_t index = CheckedIndexOf(id);
        if (index == -1)
            fPlugin->SetBypass(value >= 0.5 ? 1 : 0);
        else
            fPlugin->SetParameterIfChanged(index, 0, value);
    });
    return result;
}

AAX_Result MAudioPluginAAXAdapter::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
    // Only the private-data field is filled: the block is zeroed, then this object's address goes
    // into its first pointer-sized bytes. The description sizes that block at 8 bytes.
    if (field == kAAXFieldPrivateData && data != nullptr && size >= sizeof(void*)) {
        std::memset(data, 0, size);
        const MAudioPluginAAXAdapter* self = this;
        std::memcpy(data, &self, sizeof self);
    }
    return AAX_SUCCESS;
}

// --- State chunks --------------------------------------------------------------------

AAX_Result MAudioPluginAAXAdapter::GetNumberOfChunks(int32_t* count) const
{
    *count = fBaseChunkCount + 1;
    return AAX_SUCCESS;
}

AAX_Result MAudioPluginAAXAdapter::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const
{
    // The adapter's chunk sits right after the base class's chunks; lower indices belong to the
    // base class.
    if (index == fBaseChunkCount) {
        *id = kChunkID;
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
}

void MAudioPluginAAXAdapter::BuildState() const
{
    // Released first, so that the cache holds exactly one freshly written state.
    fChunkCache.ReleaseBuffer();
    WriteState(fChunkCache);
}

AAX_Result MAudioPluginAAXAdapter::GetChunkSize(AAX_CTypeID id, uint32_t* size) const
{
    if (id != kChunkID)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    return Guarded("MAudioPluginAAXAdapter::GetChunkSize", [&] {
        // Set to -1 while building, so a throw leaves no stale announced size.
        fAnnouncedChunkSize = -1;
        BuildState();
        // Kept as the room the host allots, which GetChunk checks against.
        fAnnouncedChunkSize = fChunkCache.GetSize();
        *size = static_cast<uint32_t>(fChunkCache.GetSize());
    });
}

AAX_Result MAudioPluginAAXAdapter::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (id != kChunkID)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = Guarded("MAudioPluginAAXAdapter::MAudioPluginAAXAdapter", [&] {
        // A GetChunk with no size query before it builds the state here. After a size query the
        // cached bytes are used, so the data matches the size announced.
        if (fChunkCache.GetSize() == 0)
            BuildState();
        // Without a size query the host's chunk tells its room itself.
        const int64_t room = fAnnouncedChunkSize >= 0 ? fAnnouncedChunkSize : std::max<int32_t>(chunk->fSize, 0);
        const int64_t length = fChunkCache.GetSize();
        // A state larger than the room throws, so nothing is copied and Guarded yields its failure
        // code.
        if (length > room)
            MThrow("The state does not fit the chunk.");
        fChunkCache.Seek(0, MStream::kFromStart);
        chunk->fSize = static_cast<int32_t>(length);
        fChunkCache.Read(chunk->Data(), static_cast<int32_t>(length));
    });
    // The cache and the announced size are cleared in every case, so the next save starts from a
    // fresh state.
    fChunkCache.ReleaseBuffer();
    fAnnouncedChunkSize = -1;
    return result;
}

AAX_Result MAudioPluginAAXAdapter::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (id != kChunkID)
        return AAX_CEffectParameters::SetChunk(id, chunk);
    return Guarded(
        "MAudioPluginAAXAdapter::SetChunk",
        [&] {
            // A missing chunk, or one that ReadState rejects, gives AAX_ERROR_CHUNK_LOAD.
            if (chunk == nullptr || !ReadState(chunk->Data(), chunk->fSize))
                MThrow("Invalid settings data.");
        },
        AAX_ERROR_CHUNK_LOAD);
}

// --- Callbacks of the plug-in object ------------------------------------------------------

void MAudioPluginAAXAdapter::SendValue(int32_t index, double value)
{
    // The base class setter is called by name, which skips this class's override, so the value is
    // not written back into the plug-in object.
    AAX_CEffectParameters::SetParameterNormalizedValue(ParameterID(index).text, value);
}

void MAudioPluginAAXAdapter::BeginGesture(int32_t index)
{
    // TouchParameter and ReleaseParameter tell the host where a gesture on the parameter begins
    // and ends.
    TouchParameter(ParameterID(index).text);
}

void MAudioPluginAAXAdapter::EndGesture(int32_t index)
{
    ReleaseParameter(ParameterID(index).text);
}

void MAudioPluginAAXAdapter::SendBypassAutomation(bool on)
{
    // The scope lasts across the host call; UpdateParameterNormalizedValue skips reapplying a
    // value while GetSendingAutomationCount is above zero.
    const MSendingAutomationScope sending = SendingAutomation();
    Guarded("MAudioPluginAAXAdapter::SendBypassAutomation",
            [&] { AAX_CEffectParameters::SetParameterNormalizedValue(kBypassID, on ? 1.0 : 0.0); });
}

void MAudioPluginAAXAdapter::GenerateMIDIEvent(const MMIDIEvent& event)
{
    AAX_CMidiPacket packet;
    // The event's sample offset becomes the packet timestamp, and each event is sent as four
    // bytes: the status byte and three data bytes.
    packet.mTimestamp = static_cast<uint32_t>(event.sampleOffset);
    packet.mLength = 4;
    packet.mData[0] = event.status;
    packet.mData[1] = event.data1;
    packet.mData[2] = event.data2;
    packet.mData[3] = event.data3;
    fMIDIOutput.Push(packet);
}

void MAudioPluginAAXAdapter::ReportLatency()
{
    // Runs only once the constructor has finished setup, and only when there is a controller to
    // tell.
    if (fInitialised && Controller() != nullptr)
        Controller()->SetSignalLatency(fPlugin->GetLatency());
}

bool MAudioPluginAAXAdapter::ChangeEditorSize(const MEditorSize& size)
{
    // Asks the host's view container to take the new size while a GUI object and an editor exist;
    // the method returns false in either case.
    if (fEditor != nullptr && fPlugin->GetEditor() != nullptr) {
        if (AAX_IViewContainer* container = fEditor->GetViewContainer()) {
            AAX_Point point;
            point.vert = static_cast<float>(size.height);
            point.horz = static_cast<float>(size.width);
            container->SetViewSize(point);
        }
    }
    return false;
}
