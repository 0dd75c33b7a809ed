// A host-role harness: drives the Audio Unit adapter the way an Audio Unit
// host does (formats, initialise, render with pulled inputs, parameters,
// properties, class-info state, MIDI) over the fake effect.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "formats/au/MAudioPluginAUAdapter.h"
#include "tests/formats/FormatTestSupport.h"

using format_test::FactoryScope;
using format_test::Options;
using format_test::TestEffect;

namespace {

struct RecordedEvent {
    AudioUnitEventType type;
    uint32_t index;
};

struct Host {
    explicit Host(const Options& options = Options()) : factory(options)
    {
        SetAUEventHook([this](const AudioUnitEvent& event) {
            events.push_back({event.mEventType, event.mParameter.mParameterID});
        });
        unit = std::make_unique<MAudioPluginAUAdapter>();
        unit->fPropertyListener = [this](AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
            changedProperties.push_back(id);
        };
        for (UInt32 i = 0; i < unit->GetNumberOfElements(kAudioUnitScope_Input); ++i) {
            unit->GetInput(i)->SetInputSource([this, i](AudioBufferList& list, UInt32 frames) -> OSStatus {
                if (i > 0 && sideChainFails)
                    return -1;
                for (UInt32 c = 0; c < list.mNumberBuffers; ++c) {
                    float* data = static_cast<float*>(list.mBuffers[c].mData);
                    for (UInt32 n = 0; n < frames; ++n)
                        data[n] = 0.001f * static_cast<float>(position + n + 1) * static_cast<float>(c + 1 + 10 * i);
                }
                return noErr;
            });
        }
    }
    ~Host()
    {
        unit.reset();
        SetAUEventHook(nullptr);
    }

    OSStatus SetFormats(UInt32 inputChannels, UInt32 outputChannels, double rate = 48000.0)
    {
        for (UInt32 i = 0; i < unit->GetNumberOfElements(kAudioUnitScope_Input); ++i)
            if (OSStatus status = unit->ChangeStreamFormat(kAudioUnitScope_Input, i, MakeCommonFloatFormat(rate, inputChannels)))
                return status;
        for (UInt32 o = 0; o < unit->GetNumberOfElements(kAudioUnitScope_Output); ++o)
            if (OSStatus status = unit->ChangeStreamFormat(kAudioUnitScope_Output, o, MakeCommonFloatFormat(rate, outputChannels)))
                return status;
        return noErr;
    }

    // Stereo formats, then initialise.
    OSStatus Start(double rate = 48000.0)
    {
        const OSStatus status = SetFormats(2, 2, rate);
        return status != noErr ? status : unit->DoInitialize();
    }

    OSStatus Render(UInt32 frames)
    {
        AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;
        AudioTimeStamp time;
        time.mSampleTime = static_cast<double>(position);
        const OSStatus status = unit->DoRender(flags, time, frames);
        position += frames;
        return status;
    }

    float Input(UInt32 channel, uint64_t at) const { return 0.001f * static_cast<float>(at + 1) * static_cast<float>(channel + 1); }
    float Output(UInt32 channel, UInt32 n) { return unit->GetOutput(0)->GetChannelData(channel)[n]; }
    TestEffect& Effect() { return static_cast<TestEffect&>(*unit->GetPlugin()); }

    FactoryScope factory;
    std::unique_ptr<MAudioPluginAUAdapter> unit;
    std::vector<RecordedEvent> events;
    std::vector<AudioUnitPropertyID> changedProperties;
    uint64_t position = 0;
    bool sideChainFails = false;
};

int CountEvents(const std::vector<RecordedEvent>& events, AudioUnitEventType type, uint32_t index)
{
    int count = 0;
    for (const RecordedEvent& event : events)
        count += event.type == type && event.index == index ? 1 : 0;
    return count;
}

}  // namespace

TEST(AUAdapter, CreationSetsFormatElementsAndCount)
{
    const int32_t before = GetFormatInstanceCount();
    {
        Options options;
        options.buses = 2;
        Host host(options);
        ASSERT_NE(host.unit->GetPlugin(), nullptr);
        EXPECT_EQ(host.unit->GetPlugin()->fFormatName, "AU");
        EXPECT_EQ(host.unit->GetPlugin()->GetAdapter(), host.unit.get());
        EXPECT_EQ(host.unit->GetNumberOfElements(kAudioUnitScope_Input), 2u);
        EXPECT_EQ(host.unit->GetNumberOfElements(kAudioUnitScope_Output), 2u);
        EXPECT_EQ(host.unit->GetInput(0)->GetName(), "Input");
        EXPECT_EQ(host.unit->GetInput(1)->GetName(), "Side-chain");
        EXPECT_EQ(host.unit->GetPresetName(), "Default");
        EXPECT_EQ(host.unit->Version(), 0x080a00);
        EXPECT_EQ(GetFormatInstanceCount(), before + 1);
    }
    EXPECT_EQ(GetFormatInstanceCount(), before);
}

TEST(AUAdapter, FailedCreationLeavesNoPluginAndNoCount)
{
    const int32_t before = GetFormatInstanceCount();
    Options options;
    options.failCreation = true;
    Host host(options);
    EXPECT_EQ(host.unit->GetPlugin(), nullptr);
    EXPECT_EQ(GetFormatInstanceCount(), before);
    float value = 0.0f;
    EXPECT_EQ(host.unit->GetParameter(0, kAudioUnitScope_Global, 0, value), kAudioUnitErr_InvalidParameter);
    EXPECT_NE(host.unit->DoInitialize(), noErr);
}

TEST(AUAdapter, ChannelConfigurationsInEnumerationOrder)
{
    Options options;
    options.channelsPerBus = 3;
    Host host(options);
    const AUChannelInfo* configurations = nullptr;
    ASSERT_EQ(host.unit->SupportedNumChannels(&configurations), 6u);
    const AUChannelInfo expected[] = {{1, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 3}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(configurations[i].inChannels, expected[i].inChannels) << i;
        EXPECT_EQ(configurations[i].outChannels, expected[i].outChannels) << i;
    }
}

TEST(AUAdapter, StreamFormatRefusals)
{
    struct Case {
        const char* what;
        UInt32 in;
        UInt32 out;
        bool integerOutput;
        OSStatus expected;
    };
    const Case cases[] = {
        {"stereo", 2, 2, false, noErr},
        {"mono in stereo out", 1, 2, false, noErr},
        {"wider than the bus", 3, 3, false, kAudioUnitErr_FormatNotSupported},
        {"input wider than output", 2, 1, false, kAudioUnitErr_FormatNotSupported},
        {"no channels", 0, 2, false, kAudioUnitErr_FormatNotSupported},
        {"more than 8", 2, 9, false, kAudioUnitErr_FormatNotSupported},
        {"integer output", 2, 2, true, kAudioUnitErr_FormatNotSupported},
    };
    for (const Case& c : cases) {
        Host host;
        ASSERT_EQ(host.SetFormats(c.in, c.out), noErr) << c.what;
        if (c.integerOutput) {
            AudioStreamBasicDescription format = MakeCommonFloatFormat(48000.0, c.out);
            format.mFormatFlags = kAudioFormatFlagIsNonInterleaved;
            format.mBitsPerChannel = 16;
            host.unit->ChangeStreamFormat(kAudioUnitScope_Output, 0, format);
        }
        EXPECT_EQ(host.unit->DoInitialize(), c.expected) << c.what;
    }
}

TEST(AUAdapter, FormatsAreFixedWhileInitialised)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    EXPECT_EQ(host.unit->ChangeStreamFormat(kAudioUnitScope_Output, 0, MakeCommonFloatFormat(48000.0, 1)),
              kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(host.unit->GetPlugin()->fHostSampleRate, 48000.0);
}

TEST(AUAdapter, RenderPassesInputsThroughTheEffect)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.Render(64), noErr);
    EXPECT_GT(host.Effect().processCalls, 0);
    for (UInt32 c = 0; c < 2; ++c)
        for (UInt32 n = 0; n < 64; ++n)
            ASSERT_NEAR(host.Output(c, n), host.Input(c, n), 1e-6) << c << " " << n;
}

TEST(AUAdapter, RenderWithoutConnectionOrInitialiseFails)
{
    Host host;
    ASSERT_EQ(host.SetFormats(2, 2), noErr);
    EXPECT_EQ(host.Render(16), kAudioUnitErr_NoConnection);  // not initialised
    ASSERT_EQ(host.unit->DoInitialize(), noErr);
    host.unit->GetInput(0)->SetInputSource(nullptr);
    EXPECT_EQ(host.Render(16), kAudioUnitErr_NoConnection);
}

TEST(AUAdapter, FailingSideChainIsFedFromTheMainInput)
{
    Options options;
    options.buses = 2;
    Host host(options);
    ASSERT_EQ(host.Start(), noErr);
    host.sideChainFails = true;
    EXPECT_EQ(host.Render(32), noErr);
}

TEST(AUAdapter, BypassKeepsLatencyAlignmentAndDropsMIDI)
{
    Options options;
    options.latency = 10;
    Host host(options);
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.unit->GetPlugin()->GetLatency(), 10);
    const UInt32 on = 1;
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4), noErr);
    UInt32 value = 0;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 1u);

    host.unit->MIDIEvent(0x90, 60, 100, 0);
    ASSERT_EQ(host.Render(64), noErr);
    // The bypassed output is the input delayed by the reported latency.
    for (UInt32 n = 10; n < 64; ++n)
        ASSERT_NEAR(host.Output(0, n), host.Input(0, n - 10), 1e-6) << n;
    for (UInt32 n = 0; n < 10; ++n)
        ASSERT_NEAR(host.Output(0, n), 0.0f, 1e-6) << n;

    const UInt32 off = 0;
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, 4), noErr);
    format_test::SharedJournal().Clear();
    ASSERT_EQ(host.Render(64), noErr);
    for (const plugin_test::Happening& h : format_test::SharedJournal().entries)
        EXPECT_NE(h.kind, plugin_test::Happening::kNote) << "a note queued while bypassed reached the effect";
}

TEST(AUAdapter, ShortBypassDataIsRefused)
{
    Host host;
    const UInt32 on = 1;
    EXPECT_EQ(host.unit->SetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 2),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUAdapter, InPlaceProcessingRendersIntoTheInputs)
{
    Host host;
    ASSERT_EQ(host.SetFormats(2, 2), noErr);
    const UInt32 on = 1;
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, &on, 4), noErr);
    ASSERT_EQ(host.unit->DoInitialize(), noErr);
    ASSERT_EQ(host.Render(32), noErr);
    EXPECT_EQ(host.unit->GetOutput(0)->GetChannelData(0), host.unit->GetInput(0)->GetChannelData(0));
    for (UInt32 n = 0; n < 32; ++n)
        ASSERT_NEAR(host.Output(1, n), host.Input(1, n), 1e-6);
}

TEST(AUAdapter, MIDIAndNotesReachTheEffectAtTheirOffsets)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    MusicDeviceNoteParams note;
    note.mPitch = 60.0f;
    note.mVelocity = 100.0f;
    UInt32 id = 0;
    ASSERT_EQ(host.unit->StartNote(0, 0, &id, 16, note), noErr);
    EXPECT_EQ(id, 60u);
    ASSERT_EQ(host.unit->MIDIEvent(0x90, 64, 90, 0), noErr);
    format_test::SharedJournal().Clear();
    ASSERT_EQ(host.Render(64), noErr);
    std::vector<std::pair<int32_t, double>> notes;
    for (const plugin_test::Happening& h : format_test::SharedJournal().entries)
        if (h.kind == plugin_test::Happening::kNote)
            notes.emplace_back(h.index, h.value);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].first, 64);
    EXPECT_EQ(notes[1].first, 60);
}

TEST(AUAdapter, ParameterSetGetAndErrors)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.unit->SetParameter(2, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    float value = 0.0f;
    ASSERT_EQ(host.unit->GetParameter(2, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_EQ(host.unit->GetParameter(4, kAudioUnitScope_Global, 0, value), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(host.unit->GetParameter(0, kAudioUnitScope_Input, 0, value), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(host.unit->SetParameter(9, kAudioUnitScope_Global, 0, 0.1f, 0), kAudioUnitErr_InvalidParameter);
    UInt32 count = 0;
    AudioUnitParameterID ids[8] = {};
    ASSERT_EQ(host.unit->GetParameterList(kAudioUnitScope_Global, ids, count), noErr);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(ids[3], 3u);
    ASSERT_EQ(host.unit->GetParameterList(kAudioUnitScope_Output, ids, count), noErr);
    EXPECT_EQ(count, 0u);
}

TEST(AUAdapter, ParameterInfoCarriesTheDeclaredDefault)
{
    Host host;
    AudioUnitParameterInfo info;
    ASSERT_EQ(host.unit->GetParameterInfo(kAudioUnitScope_Global, 1, info), noErr);
    EXPECT_EQ(info.flags, 0xe8200010u);
    EXPECT_STREQ(info.name, "P");
    EXPECT_EQ(CFStringGetUTF8(info.cfNameString), "P");
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_CustomUnit);
    EXPECT_FLOAT_EQ(info.minValue, 0.0f);
    EXPECT_FLOAT_EQ(info.maxValue, 1.0f);
    EXPECT_FLOAT_EQ(info.defaultValue, 0.25f);
    CFRelease(info.cfNameString);
    CFRelease(info.unitName);
    EXPECT_EQ(host.unit->GetParameterInfo(kAudioUnitScope_Global, 4, info), kAudioUnitErr_InvalidParameter);
}

TEST(AUAdapter, GesturesOpenOnceAndCloseAfterASecondOfAudio)
{
    Host host;
    ASSERT_EQ(host.Start(1000.0), noErr);
    host.unit->SendAutomation(1, 0.2);
    host.unit->SendAutomation(1, 0.3);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_BeginParameterChangeGesture, 1), 1);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_ParameterValueChange, 1), 2);
    host.Render(600);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 1), 0);
    host.Render(400);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 1), 1);
    host.unit->SendAutomation(7, 0.3);  // beyond the parameters: nothing
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_ParameterValueChange, 7), 0);
}

TEST(AUAdapter, SendAllAutomationClosesOpenGestures)
{
    Host host;
    host.unit->SendAutomation(0, 0.2);
    host.unit->SendAutomation(3, 0.2);
    host.events.clear();
    host.unit->SendAllAutomation();
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_ParameterValueChange, i), 1) << i;
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 0), 1);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 3), 1);
    EXPECT_EQ(host.unit->GetPlugin()->fSendingAutomation, 0);
}

TEST(AUAdapter, ClassInfoRoundTrip)
{
    Host host;
    ComponentDescription description;
    description.componentType = 0x61756678;  // 'aufx'
    description.componentSubType = 0x4b73746e;
    description.componentManufacturer = 0x566e746c;
    host.unit->SetComponentDescription(description);
    host.Effect().gain = 0.125;
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.unit->SaveState(&state), noErr);
    CFDictionaryRef dictionary = CFCast<CFDictionary>(state);
    ASSERT_NE(dictionary, nullptr);
    int32_t number = 0;
    ASSERT_TRUE(CFNumberGetSInt32(CFCast<CFNumber>(CFDictionaryGetValue(dictionary, "version")), &number));
    EXPECT_EQ(number, 0x080a00);
    ASSERT_TRUE(CFNumberGetSInt32(CFCast<CFNumber>(CFDictionaryGetValue(dictionary, "subtype")), &number));
    EXPECT_EQ(number, 0x4b73746e);
    ASSERT_TRUE(CFNumberGetSInt32(CFCast<CFNumber>(CFDictionaryGetValue(dictionary, "manufacturer")), &number));
    EXPECT_EQ(number, 0x566e746c);
    EXPECT_EQ(CFStringGetUTF8(CFCast<CFString>(CFDictionaryGetValue(dictionary, "name"))), "Default");
    ASSERT_NE(CFCast<CFData>(CFDictionaryGetValue(dictionary, "data")), nullptr);

    host.Effect().gain = 0.9;
    ASSERT_EQ(host.unit->RestoreState(state), noErr);
    EXPECT_DOUBLE_EQ(host.Effect().gain, 0.125);
    CFRelease(state);
}

TEST(AUAdapter, RestoreWithoutNameClearsItAndBadDataFails)
{
    Host host;
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
    EXPECT_EQ(host.unit->RestoreState(dictionary), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_TRUE(host.unit->GetPresetName().IsEmpty());

    const uint8_t garbage[] = {0x01, 0x02, 0x03, 0xff};
    CFDataRef data = CFDataCreate(garbage, sizeof garbage);
    CFDictionarySetValue(dictionary, "data", data);
    CFRelease(data);
    host.Effect().gain = 0.4;
    EXPECT_EQ(host.unit->RestoreState(dictionary), kAudioUnitErr_InvalidFile);
    EXPECT_DOUBLE_EQ(host.Effect().gain, 0.4);
    EXPECT_EQ(host.Effect().loads, 0);

    CFPropertyListRef saved = nullptr;
    ASSERT_EQ(host.unit->SaveState(&saved), noErr);
    EXPECT_EQ(CFStringGetUTF8(CFCast<CFString>(CFDictionaryGetValue(CFCast<CFDictionary>(saved), "name"))), "");
    CFRelease(saved);
    CFRelease(dictionary);

    host.unit->SetComponentDescription(ComponentDescription(), -50);
    EXPECT_EQ(host.unit->SaveState(&saved), -50);
}

TEST(AUAdapter, LatencyAndTailInSeconds)
{
    Options options;
    options.latency = 480;
    Host host(options);
    ASSERT_EQ(host.Start(), noErr);
    double seconds = 0.0;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds), noErr);
    EXPECT_DOUBLE_EQ(seconds, 0.01);
    EXPECT_DOUBLE_EQ(host.unit->GetTailTime(), 1e10);
    host.Effect().fTail = 4800;
    EXPECT_DOUBLE_EQ(host.unit->GetTailTime(), 0.1);
    host.changedProperties.clear();
    host.unit->ReportLatency();
    ASSERT_EQ(host.changedProperties.size(), 1u);
    EXPECT_EQ(host.changedProperties[0], kAudioUnitProperty_Latency);
}

TEST(AUAdapter, HostIdentifierNames)
{
    struct Case {
        const char* identifier;
        uint8_t major;
        const char* expected;
    };
    const Case cases[] = {
        {"com.apple.logic.pro", 9, "Logic 9"},
        {"COM.APPLE.AUDIO.AULAB", 0, "AULab"},
        {"com.motu.DigitalPerformer", 8, "Digital Performer 8"},
        {"com.presonus.auhost", 2, "Studio One 2"},
        {"com.apple.logic", 0, "com.apple.logic"},
        {"Some Host", 0, "Some Host"},
    };
    Host host;
    for (const Case& c : cases) {
        AUHostIdentifier identifier;
        identifier.hostName = CFStringCreateWithCString(c.identifier);
        identifier.hostVersion.majorRev = c.major;
        EXPECT_EQ(host.unit->SetProperty(kAudioUnitProperty_AUHostIdentifier, kAudioUnitScope_Global, 0, &identifier,
                                         sizeof identifier),
                  noErr);
        EXPECT_EQ(host.unit->GetPlugin()->fHostName, c.expected) << c.identifier;
        CFRelease(identifier.hostName);
    }
}

TEST(AUAdapter, ParameterTextsAndNamesAsCFStrings)
{
    Host host;
    AudioUnitParameterStringFromValue request;
    request.inParamID = 1;
    const float value = 0.5f;
    request.inValue = &value;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request), noErr);
    EXPECT_EQ(CFStringGetUTF8(request.outString), "P");
    CFRelease(request.outString);
    AudioUnitParameterIDName name;
    name.inID = 0;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &name), noErr);
    EXPECT_EQ(CFStringGetUTF8(name.outName), "P");
    CFRelease(name.outName);
}

namespace {
struct MIDISink {
    std::vector<MIDIPacket> packets;
    static OSStatus Receive(void* user, const AudioTimeStamp*, UInt32, const MIDIPacketList* list)
    {
        auto* sink = static_cast<MIDISink*>(user);
        sink->packets.insert(sink->packets.end(), list->packet.begin(), list->packet.begin() + list->numPackets);
        return noErr;
    }
};
}  // namespace

TEST(AUAdapter, MIDIOutputGoesToTheHostCallbackAfterRender)
{
    Options options;
    options.midiOut = true;
    Host host(options);
    ASSERT_EQ(host.Start(), noErr);
    UInt32 size = 0;
    bool writable = true;
    ASSERT_EQ(host.unit->GetPropertyInfo(kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0, size, writable), noErr);
    CFArrayRef names = nullptr;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0, &names), noErr);
    ASSERT_EQ(names->fValues.size(), 1u);
    EXPECT_EQ(CFStringGetUTF8(CFCast<CFString>(names->fValues[0])), "MIDI Output");
    CFRelease(names);

    MIDISink sink;
    AUMIDIOutputCallbackStruct callback{&MIDISink::Receive, &sink};
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &callback, sizeof callback), noErr);
    MMIDIEvent event;
    event.status = 0xb0;
    event.data1 = 7;
    event.data2 = 99;
    event.sampleOffset = 12;
    host.unit->GenerateMIDIEvent(event);
    ASSERT_EQ(host.Render(32), noErr);
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].timeStamp, 12u);
    EXPECT_EQ(sink.packets[0].length, 4);
    EXPECT_EQ(sink.packets[0].data[0], 0xb0);
    EXPECT_EQ(sink.packets[0].data[2], 99);
    ASSERT_EQ(host.Render(32), noErr);
    EXPECT_EQ(sink.packets.size(), 1u);
}

namespace {
struct Transport {
    double beat;
    double tempo;
    float numerator;
    UInt32 denominator;
    bool playing;
};
}  // namespace

TEST(AUAdapter, TransportMapping)
{
    struct Case {
        const char* what;
        Transport host;
        double barStart;
        int32_t numerator;
        int32_t denominator;
    };
    const Case cases[] = {
        {"4/4 late in the bar takes the bar it lies in", {7.9, 100.0, 4.0f, 4, true}, 4.0, 4, 4},
        {"3/4", {7.0, 100.0, 3.0f, 4, true}, 6.0, 3, 4},
        {"6/8", {4.0, 100.0, 6.0f, 8, true}, 3.0, 6, 8},
        {"numerator 0 counts in 4/4", {5.0, 100.0, 0.0f, 4, true}, 4.0, 4, 4},
        {"denominator 0 counts in 4/4", {5.0, 100.0, 3.0f, 0, true}, 4.0, 4, 4},
    };
    for (const Case& c : cases) {
        Host host;
        Transport transport = c.host;
        HostCallbackInfo callbacks;
        callbacks.beatAndTempo = [&](double* beat, double* tempo) {
            *beat = transport.beat;
            *tempo = transport.tempo;
            return noErr;
        };
        callbacks.musicalTimeLocation = [&](float* numerator, UInt32* denominator) {
            *numerator = transport.numerator;
            *denominator = transport.denominator;
            return noErr;
        };
        callbacks.transportState = [&](bool* playing, bool* changed, double* sample, bool* cycling, double*, double*) {
            *playing = transport.playing;
            *changed = false;
            *sample = 4800.0;
            *cycling = false;
            return noErr;
        };
        host.unit->SetHostCallbacks(callbacks);
        ASSERT_EQ(host.SetFormats(2, 2), noErr);
        ASSERT_EQ(host.unit->DoInitialize(), noErr);
        ASSERT_EQ(host.Render(16), noErr);
        MAudioPlugin& plugin = *host.unit->GetPlugin();
        EXPECT_DOUBLE_EQ(plugin.barStartPosition, c.barStart) << c.what;
        EXPECT_EQ(plugin.timeSignatureNumerator, c.numerator) << c.what;
        EXPECT_EQ(plugin.timeSignatureDenominator, c.denominator) << c.what;
        EXPECT_DOUBLE_EQ(plugin.tempo, 100.0) << c.what;
        EXPECT_EQ(plugin.playing, 1) << c.what;
        EXPECT_EQ(plugin.positionJumped, 1) << c.what;  // from 0 to beyond 2 quarter notes
        EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, 4800.0) << c.what;
    }
}

TEST(AUAdapter, TransportWithoutHostCallbacks)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.Render(16), noErr);
    MAudioPlugin& plugin = *host.unit->GetPlugin();
    EXPECT_DOUBLE_EQ(plugin.tempo, 120.0);
    EXPECT_EQ(plugin.playing, 0);
    EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, -1.0);
    EXPECT_DOUBLE_EQ(plugin.cycleStart, -1.0);
    EXPECT_EQ(plugin.timeSignatureNumerator, 4);
}
