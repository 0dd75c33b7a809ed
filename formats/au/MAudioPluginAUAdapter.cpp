/*
 * Presents the plug-in object to an Audio Unit host as a music device. Construction takes or
 * creates the plug-in object and creates the input and output elements from its bus counts.
 * Initialize checks the host's channel layout against the plug-in's limits before setting the rate
 * and channels and restarting processing. The property, parameter and state calls translate
 * between host types and the plug-in object, with parameters exposed in the global scope by index
 * as ID and normalized from 0 to 1. MIDI comes in as queued 4-byte entries, and the plug-in's
 * outgoing MIDI is queued until DeliverMIDIOutput hands it to the callback the host installed,
 * under a lock shared with SetProperty.
 */
#include "formats/au/MAudioPluginAUAdapter.h"

#include <algorithm>
#include <cstring>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "formats/au/KestruneCocoaView.h"
#include "io/MMemoryStream.h"
#include "platform/bundle/Bundle.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MProductDescription.h"

namespace {

// What an adapter without a plug-in object answers.
constexpr OSStatus kNoPlugin = kAudioUnitErr_Uninitialized;
// Every parameter gets the same flags: readable, writable, with a name string and value strings.
// The CFNameRelease flag passes ownership of the created name string to the host, which releases
// it.
constexpr UInt32 kParameterFlags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable |
                                   kAudioUnitParameterFlag_IsElementMeta | kAudioUnitParameterFlag_HasCFNameString |
                                   kAudioUnitParameterFlag_ValuesHaveStrings | kAudioUnitParameterFlag_CFNameRelease;
// The widest element Initialize accepts, and also the cap on the channel counts
// SupportedNumChannels offers.
constexpr int32_t kMaxChannelsPerElement = 8;

// The string is created here, so whoever receives it owns it; the parameter strings below go to
// the host that way.
CFStringRef NewCFString(const MString& text)
{
    const MCHARBuffer utf8 = text.ToUTF8(true);
    return CFStringCreateWithCString(utf8.GetPointer());
}

// Compares the lengths first, then byte by byte with only A to Z folded to lower case, so any
// other byte must match exactly. Example: "Com.Example" equals "com.example", but "com.example."
// does not, because the lengths differ.
bool EqualsIgnoringASCIICase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

// Without a given instance, Build creates the plug-in object itself; both constructors share
// Build.
MAudioPluginAUAdapter::MAudioPluginAUAdapter() : MusicDeviceBase(0, 0)
{
    Build(nullptr);
}

MAudioPluginAUAdapter::MAudioPluginAUAdapter(MPluginInstance instance) : MusicDeviceBase(0, 0)
{
    Build(&instance);
}

// Any failure is caught and reported, so an adapter can exist with fPlugin null. For that reason
// most of the host calls below test fPlugin before using it.
void MAudioPluginAUAdapter::Build(MPluginInstance* given)
{
    // Reserving the list here fixes the capacity that DeliverMIDIOutput fills up to, so delivery
    // never grows the vector.
    fMIDIPackets.packet.reserve(kMIDIRoom);
    try {
        TakeInstance(given != nullptr ? std::move(*given) : MPluginInstance::Create());
        LinkPlugin("AU");
        const int32_t inputs = fPlugin->GetInputBusCount();
        const int32_t outputs = fPlugin->GetOutputBusCount();
        CreateElements(static_cast<UInt32>(inputs), static_cast<UInt32>(outputs));
        // Only a plug-in with two inputs gets bus names, and the second bus is the side-chain.
        if (inputs == 2) {
            GetInput(0)->SetName("Input");
            GetInput(1)->SetName("Side-chain");
        }
        fPresetName = "Default";
        // A starting rate, so processing can be set up before the host's format is known;
        // Initialize replaces it with the rate of the first output's format.
        fPlugin->SetSampleRate(44100.0);
        fPlugin->InitProcessing();
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("MAudioPluginAUAdapter::MAudioPluginAUAdapter");
    }
}

MAudioPluginAUAdapter::~MAudioPluginAUAdapter()
{
    // The view factory is unlinked first, so a view released later cannot reach this adapter.
    SetViewFactory(nullptr);
    Cleanup();
    ReleasePlugin("MAudioPluginAUAdapter::~MAudioPluginAUAdapter");
}

void MAudioPluginAUAdapter::SetViewFactory(KestruneCocoaView* factory) noexcept
{
    // A previous factory is told to forget this adapter only when a different one replaces it.
    // Setting the same factory again keeps its link to the view.
    if (fViewFactory != nullptr && fViewFactory != factory)
        fViewFactory->ForgetAdapter();
    fViewFactory = factory;
}

OSStatus MAudioPluginAUAdapter::Version()
{
    return Product().versionNumber;
}

double MAudioPluginAUAdapter::HostRate() const
{
    // Floored at 1, so the latency and tail times computed in seconds never divide by zero or by a
    // negative rate.
    return std::max(1.0, fPlugin->fHostSampleRate);
}

// --- Set-up ---------------------------------------------------------------------

OSStatus MAudioPluginAUAdapter::Initialize()
{
    if (fPlugin == nullptr)
        return kNoPlugin;
    return MEntryPoint(
        "MAudioPluginAUAdapter::Initialize",
        [&]() -> OSStatus {
            const int32_t perBus = fPlugin->fChannelsPerBus;
            const UInt32 inputCount = static_cast<UInt32>(fPlugin->GetInputBusCount());
            const UInt32 outputCount = static_cast<UInt32>(fPlugin->GetOutputBusCount());
            // The host must keep the element counts the constructor created, and at least one
            // output is required.
            if (GetNumberOfElements(kAudioUnitScope_Input) != inputCount ||
                GetNumberOfElements(kAudioUnitScope_Output) != outputCount || outputCount == 0)
                return kAudioUnitErr_FormatNotSupported;
            fInputElements.assign(inputCount, nullptr);
            fInputsInUse.assign(inputCount, nullptr);
            fOutputElements.assign(outputCount, nullptr);
            int32_t in = 0;
            int32_t out = 0;
            for (UInt32 i = 0; i < inputCount; ++i) {
                AUIOElement* element = GetInput(i);
                const int32_t channels = static_cast<int32_t>(element->NumberChannels());
                // Each input element needs 1 to 8 channels, and in ends up as the widest of them.
                if (channels < 1 || channels > kMaxChannelsPerElement)
                    return kAudioUnitErr_FormatNotSupported;
                in = std::max(in, channels);
                fInputElements[i] = element;
            }
            for (UInt32 o = 0; o < outputCount; ++o) {
                AUIOElement* element = GetOutput(o);
                const int32_t channels = static_cast<int32_t>(element->NumberChannels());
                if (channels < 1 || channels > kMaxChannelsPerElement)
                    return kAudioUnitErr_FormatNotSupported;
                // An output may not have fewer channels than the input with the same index. For
                // example, a 2-channel input 0 with a 1-channel output 0 is rejected.
                if (o < inputCount && static_cast<int32_t>(fInputElements[o]->NumberChannels()) > channels)
                    return kAudioUnitErr_FormatNotSupported;
                out = std::max(out, channels);
                fOutputElements[o] = element;
            }
            // The first output's stream format sets the sample rate for the whole unit, and it
            // must be a common float format.
            const AudioStreamBasicDescription& format = fOutputElements[0]->GetStreamFormat();
            if (!IsCommonFloatFormat(format))
                return kAudioUnitErr_FormatNotSupported;
            fPlugin->SetSampleRate(format.mSampleRate);
            // The widest element on either side must fit the plug-in's per-bus channel count.
            if (in > perBus || out > perBus)
                return kAudioUnitErr_FormatNotSupported;
            // The channels are set and processing restarted only after every check has passed.
            fPlugin->SetChannels(in, out);
            fPlugin->InitProcessing();
            return noErr;
        },
        kAudioUnitErr_FormatNotSupported);
}

// Drops only the element pointers Initialize gathered; the plug-in object stays as it is.
void MAudioPluginAUAdapter::Cleanup()
{
    fInputElements.clear();
    fInputsInUse.clear();
    fOutputElements.clear();
}

OSStatus MAudioPluginAUAdapter::Reset(AudioUnitScope scope, AudioUnitElement element)
{
    // Restarts the plug-in's processing before the base class resets its own state. A failure is
    // reported and swallowed, and the base reset still runs.
    if (fPlugin != nullptr)
        MEntryPoint("MAudioPluginAUAdapter::Reset", [&] { fPlugin->InitProcessing(); return 0; }, 0);
    return MusicDeviceBase::Reset(scope, element);
}

UInt32 MAudioPluginAUAdapter::SupportedNumChannels(const AUChannelInfo** configurations)
{
    // Built on the first call and cached afterwards: every pair with 1 <= inputs <= outputs <= the
    // capped per-bus count. Example: a per-bus count of 2 gives {1,1}, {1,2} and {2,2}, which is
    // three configurations.
    if (fChannelConfigurations.empty() && fPlugin != nullptr) {
        const int32_t perBus = std::min(fPlugin->fChannelsPerBus, kMaxChannelsPerElement);
        for (int32_t o = 1; o <= perBus; ++o)
            for (int32_t i = 1; i <= o; ++i)
                fChannelConfigurations.push_back({static_cast<int16_t>(i), static_cast<int16_t>(o)});
    }
    // A null pointer asks only for the count.
    if (configurations != nullptr)
        *configurations = fChannelConfigurations.empty() ? nullptr : fChannelConfigurations.data();
    return static_cast<UInt32>(fChannelConfigurations.size());
}

double MAudioPluginAUAdapter::GetLatency()
{
    if (fPlugin == nullptr)
        return 0.0;
    // The plug-in's latency in samples becomes seconds. For example, 512 samples at 48000 Hz is
    // about 0.0107 s.
    return MEntryPoint(
        "MAudioPluginAUAdapter::GetLatency", [&] { return fPlugin->GetLatency() / HostRate(); }, 0.0);
}

double MAudioPluginAUAdapter::GetTailTime()
{
    if (fPlugin == nullptr)
        return 0.0;
    return MEntryPoint(
        "MAudioPluginAUAdapter::GetTailTime",
        [&] {
            const int32_t tail = fPlugin->GetTailSize();
            // A negative tail size is answered with 1e10 seconds; any other size is samples
            // divided by the host rate.
            return tail < 0 ? 1e10 : tail / HostRate();
        },
        0.0);
}

void MAudioPluginAUAdapter::ReportLatency()
{
    // Only notifies the host; the new value is read back through the latency property, which
    // GetLatency answers.
    PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
}

// --- Properties -----------------------------------------------------------------

OSStatus MAudioPluginAUAdapter::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                                AudioUnitElement element, UInt32& size, bool& writable)
{
    return MEntryPoint(
        "MAudioPluginAUAdapter::GetPropertyInfo",
        [&]() -> OSStatus {
            // Only the global scope with a plug-in object is answered here. Everything else, and
            // the MIDI-output info for a plug-in without MIDI output, falls through to the base
            // class.
            if (scope == kAudioUnitScope_Global && fPlugin != nullptr) {
                switch (id) {
                case kAudioUnitProperty_BypassEffect:
                case kAudioUnitProperty_InPlaceProcessing:
                    // Both flags travel as a 4-byte UInt32.
                    size = 4;
                    writable = true;
                    return noErr;
                case kAudioUnitProperty_CocoaUI:
                    size = sizeof(AudioUnitCocoaViewInfo);
                    writable = false;
                    return noErr;
                case kAudioUnitProperty_ParameterStringFromValue:
                    size = sizeof(AudioUnitParameterStringFromValue);
                    writable = false;
                    return noErr;
                case kAudioUnitProperty_ParameterIDName:
                    size = sizeof(AudioUnitParameterIDName);
                    writable = false;
                    return noErr;
                case kAudioUnitProperty_MIDIOutputCallbackInfo:
                    if (!fPlugin->fProducesMIDIOutput)
                        break;
                    size = sizeof(CFArrayRef);
                    writable = false;
                    return noErr;
                default:
                    break;
                }
            }
            return MusicDeviceBase::GetPropertyInfo(id, scope, element, size, writable);
        },
        kAudioUnitErr_InvalidProperty);
}

OSStatus MAudioPluginAUAdapter::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                            void* data)
{
    // Routed the same way as GetPropertyInfo, and a null data pointer is also left to the base
    // class.
    if (scope == kAudioUnitScope_Global && fPlugin != nullptr && data != nullptr) {
        switch (id) {
        case kAudioUnitProperty_BypassEffect:
            *static_cast<UInt32*>(data) = fPlugin->fBypass != 0 ? 1 : 0;
            return noErr;
        case kAudioUnitProperty_InPlaceProcessing:
            *static_cast<UInt32*>(data) = fInPlaceProcessing;
            return noErr;
        case kAudioUnitProperty_CocoaUI: {
            auto* info = static_cast<AudioUnitCocoaViewInfo*>(data);
            return MEntryPoint(
                "MAudioPluginAUAdapter::GetProperty",
                [&]() -> OSStatus {
                    // The location is created first but stored only after the class name, so a
                    // throw while creating the class name leaves the location field unset.
                    CFStringRef location = CFStringCreateWithCString(BundleGetLibraryPath().c_str());
                    try {
                        info->mCocoaAUViewClass[0] = CFStringCreateWithCString(Product().auCocoaViewClass);
                    } catch (...) {
                        CFRelease(location); // the host gets both or neither
                        throw;
                    }
                    info->mCocoaAUViewBundleLocation = location;
                    return noErr;
                },
                kAudioUnitErr_InvalidProperty);
        }
        case kAudioUnitProperty_ParameterStringFromValue: {
            auto* request = static_cast<AudioUnitParameterStringFromValue*>(data);
            return MEntryPoint(
                "MAudioPluginAUAdapter::GetProperty",
                [&]() -> OSStatus {
                    const int32_t index = static_cast<int32_t>(request->inParamID);
                    // With a value, the text describes that normalized value; without one, it
                    // describes the parameter's current value.
                    const MString text = request->inValue != nullptr
                                             ? fPlugin->GetParameterValueNameFrom01(index, *request->inValue)
                                             : fPlugin->GetParameterValueName(index);
                    request->outString = NewCFString(text);
                    return noErr;
                },
                kAudioUnitErr_InvalidParameter);
        }
        case kAudioUnitProperty_ParameterIDName: {
            auto* request = static_cast<AudioUnitParameterIDName*>(data);
            return MEntryPoint(
                "MAudioPluginAUAdapter::GetProperty",
                [&]() -> OSStatus {
                    request->outName = NewCFString(fPlugin->GetParameterID(static_cast<int32_t>(request->inID)));
                    return noErr;
                },
                kAudioUnitErr_InvalidParameter);
        }
        case kAudioUnitProperty_MIDIOutputCallbackInfo: {
            if (!fPlugin->fProducesMIDIOutput)
                break;
            return MEntryPoint(
                "MAudioPluginAUAdapter::GetProperty",
                [&]() -> OSStatus {
                    CFStringRef name = CFStringCreateWithCString("MIDI Output");
                    // The single output is named in a one-element array, and that array is what
                    // the host receives.
                    CFTypeRef values[] = {name};
                    *static_cast<CFArrayRef*>(data) = CFArrayCreate(values, 1);
                    CFRelease(name);
                    return noErr;
                },
                kAudioUnitErr_InvalidProperty);
        }
        default:
            break;
        }
    }
    return MusicDeviceBase::GetProperty(id, scope, element, data);
}

OSStatus MAudioPluginAUAdapter::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                            const void* data, UInt32 size)
{
    if (scope == kAudioUnitScope_Global && fPlugin != nullptr) {
        switch (id) {
        case kAudioUnitProperty_BypassEffect: {
            // Requires at least a 4-byte value.
            if (size < 4 || data == nullptr)
                return kAudioUnitErr_InvalidPropertyValue;
            const bool bypass = *static_cast<const UInt32*>(data) != 0;
            // Setting the bypass state the plug-in already has does nothing at all, not even a
            // reset.
            if (bypass == (fPlugin->fBypass != 0))
                return noErr;
            // An initialized unit is reset before the switch, which restarts the plug-in's
            // processing, so the new bypass state starts from fresh processing state.
            if (IsInitialized())
                Reset(kAudioUnitScope_Global, 0);
            MEntryPoint("MAudioPluginAUAdapter::SetProperty", [&] { fPlugin->SetBypass(bypass ? 1 : 0); return 0; }, 0);
            return noErr;
        }
        case kAudioUnitProperty_InPlaceProcessing:
            // Refused for a unit without input elements.
            if (size < 4 || data == nullptr || GetNumberOfElements(kAudioUnitScope_Input) == 0)
                return kAudioUnitErr_InvalidPropertyValue;
            fInPlaceProcessing = *static_cast<const UInt32*>(data) != 0 ? 1 : 0;
            return noErr;
        case kAudioUnitProperty_AUHostIdentifier:
            if (size < sizeof(AUHostIdentifier) || data == nullptr)
                return kAudioUnitErr_InvalidPropertyValue;
            return MEntryPoint(
                "MAudioPluginAUAdapter::SetProperty",
                [&]() -> OSStatus {
                    SetHostIdentifier(*static_cast<const AUHostIdentifier*>(data));
                    return noErr;
                },
                kAudioUnitErr_InvalidPropertyValue);
        case kAudioUnitProperty_MIDIOutputCallback:
            // Stored under the lock that DeliverMIDIOutput only tries, so delivery skips a block
            // rather than read a callback being replaced. Data that is missing, too short or not
            // wanted still returns noErr.
            if (fPlugin->fProducesMIDIOutput && data != nullptr && size >= sizeof(AUMIDIOutputCallbackStruct)) {
                MLockGuard lock(fMIDIOutputLock);
                fMIDIOutputCallback = *static_cast<const AUMIDIOutputCallbackStruct*>(data);
            }
            return noErr;
        default:
            break;
        }
    }
    return MusicDeviceBase::SetProperty(id, scope, element, data, size);
}

void MAudioPluginAUAdapter::SetHostIdentifier(const AUHostIdentifier& identifier)
{
    // Maps a few known bundle identifiers to display names, ignoring ASCII case; any other host
    // name passes through as the host gave it.
    static const struct {
        const char* bundle;
        const char* host;
    } kHosts[] = {
        {"com.apple.logic.pro", "Logic"},
        {"com.apple.audio.aulab", "AULab"},
        {"com.motu.DigitalPerformer", "Digital Performer"},
        {"com.presonus.auhost", "Studio One"},
    };
    std::string name = CFStringGetUTF8(identifier.hostName);
    for (const auto& host : kHosts) {
        if (EqualsIgnoringASCIICase(name, host.bundle)) {
            name = host.host;
            break;
        }
    }
    // A non-zero major revision is appended after a space. For example, revision 10 turns the name
    // into the name followed by " 10".
    if (identifier.hostVersion.majorRev != 0)
        name += " " + std::to_string(identifier.hostVersion.majorRev);
    MCHARBuffer utf8;
    utf8.CopyFrom(name.data(), static_cast<int32_t>(name.size()));
    fPlugin->fHostName.AssignFromUTF8(utf8);
}

// --- Parameters ----------------------------------------------------------------------

OSStatus MAudioPluginAUAdapter::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                                             float& value)
{
    // IDs are indices. Anything at or past the parameter count, or outside the global scope, is
    // rejected, and widening to 64 bits lets the UInt32 ID be compared with the signed count.
    if (fPlugin == nullptr || scope != kAudioUnitScope_Global ||
        static_cast<int64_t>(id) >= fPlugin->GetParameterCount())
        return kAudioUnitErr_InvalidParameter;
    return MEntryPoint(
        "MAudioPluginAUAdapter::GetParameter",
        [&]() -> OSStatus {
            value = static_cast<float>(fPlugin->GetParameter(static_cast<int32_t>(id)));
            return noErr;
        },
        kAudioUnitErr_InvalidParameter);
}

OSStatus MAudioPluginAUAdapter::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                                             float value, UInt32 offset)
{
    if (fPlugin == nullptr || scope != kAudioUnitScope_Global ||
        static_cast<int64_t>(id) >= fPlugin->GetParameterCount())
        return kAudioUnitErr_InvalidParameter;
    return MEntryPoint(
        "MAudioPluginAUAdapter::SetParameter",
        [&]() -> OSStatus {
            // The value is not applied directly; it goes to the plug-in object together with the
            // sample offset within the buffer.
            fPlugin->ScheduleParameterChange(static_cast<int32_t>(offset), static_cast<int32_t>(id), value);
            return noErr;
        },
        kAudioUnitErr_InvalidParameter);
}

OSStatus MAudioPluginAUAdapter::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* ids, UInt32& count)
{
    count = 0;
    if (scope != kAudioUnitScope_Global || fPlugin == nullptr)
        return noErr;
    return MEntryPoint(
        "MAudioPluginAUAdapter::GetParameterList",
        [&]() -> OSStatus {
            // A negative count is reported as zero. When ids is given, it must have room for count
            // entries, and it receives the IDs 0 to count-1.
            count = static_cast<UInt32>(std::max(0, fPlugin->GetParameterCount()));
            if (ids != nullptr)
                for (UInt32 i = 0; i < count; ++i)
                    ids[i] = i;
            return noErr;
        },
        kAudioUnitErr_InvalidParameter);
}

OSStatus MAudioPluginAUAdapter::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                                 AudioUnitParameterInfo& info)
{
    if (fPlugin == nullptr || scope != kAudioUnitScope_Global ||
        static_cast<int64_t>(id) >= fPlugin->GetParameterCount())
        return kAudioUnitErr_InvalidParameter;
    return MEntryPoint(
        "MAudioPluginAUAdapter::GetParameterInfo",
        [&]() -> OSStatus {
            const int32_t index = static_cast<int32_t>(id);
            info.flags = kParameterFlags;
            const MString name = fPlugin->GetParameterID(index);
            info.cfNameString = NewCFString(name);
            // The fixed name array is zero-filled and then gets the identifier text, truncated to
            // the array's size.
            const MCHARBuffer text = name.ToCHARBuffer(false);
            const int32_t length = std::min<int32_t>(text.GetCount(), sizeof info.name);
            std::memset(info.name, 0, sizeof info.name);
            std::memcpy(info.name, text.GetPointer(), static_cast<size_t>(length));
            info.unit = kAudioUnitParameterUnit_CustomUnit;
            info.unitName = NewCFString(fPlugin->GetParameterUnitsName(index));
            // Every parameter is normalized from 0 to 1 whatever its kind; on-off parameters
            // differ only in their unit.
            info.minValue = 0.0f;
            info.maxValue = 1.0f;
            // The declared default, also for switches: a host that resets a
            // switch must find it where the effect declared it.
            info.defaultValue = static_cast<float>(fPlugin->GetParameterDefaultValue(index));
            if (fPlugin->GetParameterType(index) == MParameterKind::kOnOff)
                info.unit = kAudioUnitParameterUnit_Boolean;
            return noErr;
        },
        kAudioUnitErr_InvalidParameter);
}

// --- State -------------------------------------------------------------------------

OSStatus MAudioPluginAUAdapter::SaveState(CFPropertyListRef* state)
{
    // A null state pointer is answered the same way as a missing plug-in object.
    if (fPlugin == nullptr || state == nullptr)
        return kNoPlugin;
    // The component's type, subtype and maker codes go into the dictionary next to the version,
    // the preset name and the state bytes.
    ComponentDescription description;
    const OSStatus status = GetComponentInfo(&description);
    if (status != noErr)
        return status;
    return MEntryPoint(
        "MAudioPluginAUAdapter::SaveState",
        [&]() -> OSStatus {
            // The plug-in's state is serialized into memory first and then stored as the data
            // entry.
            MMemoryStream stream;
            WriteState(stream);
            CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
            // Each value is created, set into the dictionary and released right away, so this
            // function keeps no reference of its own.
            const auto set = [&](const char* key, CFTypeRef value) {
                CFDictionarySetValue(dictionary, key, value);
                CFRelease(value);
            };
            set("version", CFNumberCreateSInt32(Version()));
            set("type", CFNumberCreateSInt32(static_cast<int32_t>(description.componentType)));
            set("subtype", CFNumberCreateSInt32(static_cast<int32_t>(description.componentSubType)));
            set("manufacturer", CFNumberCreateSInt32(static_cast<int32_t>(description.componentManufacturer)));
            set("name", NewCFString(fPresetName));
            set("data", CFDataCreate(reinterpret_cast<const uint8_t*>(stream.GetBuffer().GetBytes()),
                                     stream.GetSize()));
            *state = dictionary;
            return noErr;
        },
        kAudioUnitErr_InvalidPropertyValue);
}

OSStatus MAudioPluginAUAdapter::RestoreState(CFPropertyListRef state)
{
    if (fPlugin == nullptr)
        return kNoPlugin;
    ComponentDescription description;
    const OSStatus status = GetComponentInfo(&description);
    if (status != noErr)
        return status;
    CFDictionaryRef dictionary = CFCast<CFDictionary>(state);
    // A missing name, or a name that is not a string, clears the preset name. The name is changed
    // even if the data below turns out to be missing or unreadable.
    if (CFStringRef name = CFCast<CFString>(CFDictionaryGetValue(dictionary, "name"))) {
        const std::string text = CFStringGetUTF8(name);
        MCHARBuffer utf8;
        utf8.CopyFrom(text.data(), static_cast<int32_t>(text.size()));
        fPresetName.AssignFromUTF8(utf8);
    } else {
        fPresetName.Clear();
    }
    // Only the data entry is required; the version, type and the other codes SaveState writes are
    // not checked.
    CFDataRef data = CFCast<CFData>(CFDictionaryGetValue(dictionary, "data"));
    if (data == nullptr)
        return kAudioUnitErr_InvalidPropertyValue;
    // A state that cannot be read is a failed load: the host must hear it.
    return MEntryPoint(
        "MAudioPluginAUAdapter::RestoreState",
        [&]() -> OSStatus {
            // A false result from ReadState becomes InvalidFile, the same code a thrown exception
            // gets.
            return ReadState(CFDataGetBytePtr(data), CFDataGetLength(data)) ? noErr : kAudioUnitErr_InvalidFile;
        },
        kAudioUnitErr_InvalidFile);
}

// --- MIDI -------------------------------------------------------------------------------

void MAudioPluginAUAdapter::QueueMIDIInput(uint32_t offset, uint8_t status, uint8_t data1, uint8_t data2)
{
    // Each entry keeps the sample offset and the three bytes, with a zero fourth byte.
    fMIDIInput.Push({offset, {status, data1, data2, 0}});
}

OSStatus MAudioPluginAUAdapter::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
    QueueMIDIInput(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
    return noErr;
}

OSStatus MAudioPluginAUAdapter::StartNote(UInt32, UInt32, UInt32* noteID, UInt32 offset,
                                          const MusicDeviceNoteParams& parameters)
{
    // The pitch and velocity arrive as floats and are truncated through int to a byte. The pitch
    // also serves as the note ID, so StopNote can send the note-off for that pitch.
    const uint8_t pitch = static_cast<uint8_t>(static_cast<int32_t>(parameters.mPitch));
    if (noteID != nullptr)
        *noteID = static_cast<UInt32>(static_cast<int32_t>(parameters.mPitch));
    // Note-on and note-off use channel 1 (0x90 and 0x80), and the group and instrument arguments
    // are ignored.
    QueueMIDIInput(offset, 0x90, pitch, static_cast<uint8_t>(static_cast<int32_t>(parameters.mVelocity)));
    return noErr;
}

OSStatus MAudioPluginAUAdapter::StopNote(UInt32, UInt32 noteID, UInt32 offset)
{
    QueueMIDIInput(offset, 0x80, static_cast<uint8_t>(noteID), 0);
    return noErr;
}

void MAudioPluginAUAdapter::GenerateMIDIEvent(const MMIDIEvent& event)
{
    // Queued with its offset and all four bytes until DeliverMIDIOutput runs.
    fMIDIOutput.Push(
        {static_cast<uint32_t>(event.sampleOffset), {event.status, event.data1, event.data2, event.data3}});
}

// While the host's callback is being replaced the notes wait for the next
// block; without a callback they are dropped.
void MAudioPluginAUAdapter::DeliverMIDIOutput(const AudioTimeStamp& time)
{
    // When the queue is empty, no lock is taken.
    if (fMIDIOutput.IsEmpty())
        return;
    // Tries the lock once and never waits, so the entries stay queued while SetProperty holds the
    // lock.
    MHeldLock lock(fMIDIOutputLock, MSynchronizer::kTryOnce);
    if (!lock.IsHeld())
        return;
    const bool toHost = fMIDIOutputCallback.midiOutputCallback != nullptr;
    fMIDIPackets.packet.clear();
    MIDIEntry entry;
    // Takes at most the reserved capacity in one call; whatever is left stays queued for the next
    // call.
    while (fMIDIPackets.packet.size() < fMIDIPackets.packet.capacity() && fMIDIOutput.Pop(entry)) {
        MIDIPacket packet;
        // The timestamp carries the sample offset within the block, not a host time.
        packet.timeStamp = entry.sampleOffset;
        // Every packet is sent as 4 bytes, including the fourth byte.
        packet.length = 4;
        std::memcpy(packet.data, entry.bytes, 4);
        if (toHost)
            fMIDIPackets.packet.push_back(packet);
    }
    if (fMIDIPackets.packet.empty())
        return;
    // All collected packets go out in a single callback with the block's time stamp.
    fMIDIPackets.numPackets = static_cast<UInt32>(fMIDIPackets.packet.size());
    fMIDIOutputCallback.midiOutputCallback(fMIDIOutputCallback.userData, &time, 0, &fMIDIPackets);
}
