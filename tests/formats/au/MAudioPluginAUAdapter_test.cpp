// A host-role harness: drives the Audio Unit adapter the way an Audio Unit
// host does (formats, initialise, render with pulled inputs, parameters,
// properties, class-info state, MIDI) over the plug-in tests' gain effect
// and over the product itself, each installed as the library's product
// interface.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/au/MAudioPluginAUAdapter.h"
#include "io/MModule.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/support/AllocationCounter.h"

using format_test::EffectOf;

namespace {

struct RecordedEvent {
    AudioUnitEventType type;
    uint32_t index;
};

// Plays the host's part over one adapter. It installs the event hook, a property listener and one
// input source for each input element, and counts samples across renders. The input sources are
// set up from the element count the adapter has right after construction, so `NextInputBuses` must
// be set before a `Host` is built.
struct Host {
    Host()
    {
        // The hook is installed before the adapter exists, so events raised while it is built
        // would be recorded too. Only the event type and the parameter ID are kept.
        SetAUEventHook([this](const AudioUnitEvent& event) {
            events.push_back({event.mEventType, event.mParameter.mParameterID});
        });
        unit = std::make_unique<MAudioPluginAUAdapter>();
        // Only the property ID is recorded. Scope and element are dropped, and the tests compare
        // against IDs alone.
        unit->fPropertyListener = [this](AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
            changedProperties.push_back(id);
        };
        for (UInt32 i = 0; i < unit->GetNumberOfElements(kAudioUnitScope_Input); ++i) {
            // Each input element pulls a ramp. The sample at absolute position p on channel c of
            // element i is 0.001 × (p + 1) × (c + 1 + 10·i). For example, element 0 channel 1 at p
            // = 0 gives 0.002, and the side-chain element 1 channel 0 at p = 0 gives 0.011. The
            // factor 10·i keeps each element's data distinct, so a mix-up shows in the output.
            unit->GetInput(i)->SetInputSource([this, i](AudioBufferList& list, UInt32 frames) -> OSStatus {
                // Only elements above 0 can be made to fail, so the main input always delivers.
                // The failure answers -1.
                if (i > 0 && sideChainFails)
                    return -1;
                // Fills every buffer the list carries with `frames` floats, so each buffer must
                // hold at least that many.
                for (UInt32 c = 0; c < list.mNumberBuffers; ++c) {
                    float* data = static_cast<float*>(list.mBuffers[c].mData);
                    for (UInt32 n = 0; n < frames; ++n)
                        data[n] = 0.001f * static_cast<float>(position + n + 1) * static_cast<float>(c + 1 + 10 * i);
                }
                return noErr;
            });
        }
    }
    // The unit is destroyed first, while the hook still points at this `Host`. Then the hook is
    // cleared, so no later event can reach a destroyed `Host` through the captured `this`.
    ~Host()
    {
        unit.reset();
        SetAUEventHook(nullptr);
    }

    // Every input element gets the same channel count, and every output element gets the other
    // count. The first failing status is returned at once, which leaves later elements at their
    // previous format.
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
        // A format failure returns without initialising, so the adapter stays uninitialised.
        const OSStatus status = SetFormats(2, 2, rate);
        return status != noErr ? status : unit->DoInitialize();
    }

    // Passes the running sample count as the time stamp, so the adapter's time and the ramp the
    // input sources pull stay in step. `position` advances even when the render fails.
    OSStatus Render(UInt32 frames)
    {
        AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;
        AudioTimeStamp time;
        // The input sources read `position`, not this time stamp. Both start equal because they
        // come from the same counter.
        time.mSampleTime = static_cast<double>(position);
        const OSStatus status = unit->DoRender(flags, time, frames);
        position += frames;
        return status;
    }

    // Reproduces element 0's ramp at absolute position `at`. Tests pass a block index here, which
    // matches the pulled data only for a render that starts at position 0.
    float Input(UInt32 channel, uint64_t at) const { return 0.001f * static_cast<float>(at + 1) * static_cast<float>(channel + 1); }
    // Reads element 0's output buffer. It is valid only until the next render overwrites it.
    float Output(UInt32 channel, UInt32 n) { return unit->GetOutput(0)->GetChannelData(channel)[n]; }
    MAudioPlugin& Plugin() { return *unit->GetPlugin(); }
    // Casts to the gain effect. This holds only where the fixture installed that effect as the
    // product.
    MTestEffect& Effect() { return EffectOf(Plugin()); }

    std::unique_ptr<MAudioPluginAUAdapter> unit;
    std::vector<RecordedEvent> events;
    std::vector<AudioUnitPropertyID> changedProperties;
    // The absolute sample count of all renders so far, failed ones included.
    uint64_t position = 0;
    bool sideChainFails = false;
};

// Counts the events that match both the type and the parameter index. Tests use it to check that a
// gesture begins or ends exactly once.
int CountEvents(const std::vector<RecordedEvent>& events, AudioUnitEventType type, uint32_t index)
{
    int count = 0;
    for (const RecordedEvent& event : events)
        count += event.type == type && event.index == index ? 1 : 0;
    return count;
}

// The gain effect's host parameters.
enum : AudioUnitParameterID { kGain = 0, kMix = 1, kSteps = 2, kFilter = 4, kBand = 6, kDrive = 7, kParameterCount = 8 };

// Turns a level in decibels into a linear factor. For example, 12 dB gives 10^0.6 ≈ 3.981 and -12
// dB gives ≈ 0.251.
double Decibels(double gain)
{
    return std::pow(10.0, gain / 20.0);
}

// Has no members of its own. Set-up and tear-down come from `format_test::FormatTest`.
struct AUAdapter : format_test::FormatTest {};

TEST_F(AUAdapter, CreationSetsFormatElementsAndCount)
{
    // The instance count is global, so each test must start at zero to measure its own instances.
    ASSERT_EQ(GetPluginInstanceCount(), 0);
    // Set before the `Host` is built, so the adapter is created with two input elements, main and
    // side-chain.
    format_test::NextInputBuses() = 2;
    {
        Host host;
        ASSERT_NE(host.unit->GetPlugin(), nullptr);
        EXPECT_EQ(host.Plugin().fFormatName, "AU");
        EXPECT_EQ(host.Plugin().fVersionText, TestProductDescription().versionText);
        EXPECT_EQ(host.Plugin().GetAdapter(), host.unit.get());
        EXPECT_EQ(host.unit->GetNumberOfElements(kAudioUnitScope_Input), 2u);
        EXPECT_EQ(host.unit->GetNumberOfElements(kAudioUnitScope_Output), 1u);
        EXPECT_EQ(host.unit->GetInput(0)->GetName(), "Input");
        EXPECT_EQ(host.unit->GetInput(1)->GetName(), "Side-chain");
        EXPECT_EQ(host.unit->GetPresetName(), "Default");
        EXPECT_EQ(host.unit->Version(), TestProductDescription().versionNumber);
        // No format has been set yet, so the plug-in reports a host sample rate of 44100.
        EXPECT_EQ(host.Plugin().fHostSampleRate, 44100.0);
        EXPECT_EQ(GetPluginInstanceCount(), 1);
        // The module exists while an instance exists, and it is gone once the last instance is
        // destroyed.
        EXPECT_NE(MGetModule(), nullptr);
    }
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    EXPECT_EQ(MGetModule(), nullptr);
}

TEST_F(AUAdapter, FailedCreationLeavesNoPluginAndNoCount)
{
    ASSERT_EQ(GetPluginInstanceCount(), 0);
    // Makes the plug-in's creation fail. The adapter still exists, so every later call must cope
    // with having no plug-in.
    MTestEffect::FailCreation() = true;
    {
        Host host;
        EXPECT_EQ(host.unit->GetPlugin(), nullptr);
        EXPECT_EQ(GetPluginInstanceCount(), 0);
        float value = 0.0f;
        // With no plug-in, even parameter 0 is refused as an invalid parameter.
        EXPECT_EQ(host.unit->GetParameter(0, kAudioUnitScope_Global, 0, value), kAudioUnitErr_InvalidParameter);
        EXPECT_NE(host.unit->DoInitialize(), noErr);
        EXPECT_NE(host.Render(16), noErr);
        CFPropertyListRef state = nullptr;
        // A failed save leaves the out pointer null, so the caller has nothing to release.
        EXPECT_NE(host.unit->SaveState(&state), noErr);
        EXPECT_EQ(state, nullptr);
    }
    // The creation gave its count back, and with it the module it started.
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    EXPECT_EQ(MGetModule(), nullptr);
}

TEST_F(AUAdapter, ChannelConfigurationsInEnumerationOrder)
{
    struct Case {
        bool surround;
        // For stereo N = 2 this gives 3 configurations; surround's 36 gives N = 8.
        UInt32 count;  // channels per bus (N + 1) N / 2
    };
    const Case cases[] = {{false, 3}, {true, 36}};
    for (const Case& c : cases) {
        // Surround mode is a process-wide setting, so it is switched back off at the end for later
        // tests.
        MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(c.surround);
        Host host;
        const AUChannelInfo* configurations = nullptr;
        ASSERT_EQ(host.unit->SupportedNumChannels(&configurations), c.count) << c.surround;
        // Outputs rising, and for each output every narrower-or-equal input.
        UInt32 k = 0;
        // Outputs rise until `k` reaches the count, and each output lists inputs from 1 up to
        // itself. For a count of 3 this checks (1,1), (1,2) and (2,2). The inner loop does not
        // test `k`, which works because every count here is triangular.
        for (int16_t out = 1; k < c.count; ++out) {
            for (int16_t in = 1; in <= out; ++in, ++k) {
                EXPECT_EQ(configurations[k].inChannels, in) << k;
                EXPECT_EQ(configurations[k].outChannels, out) << k;
            }
        }
    }
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(false);
}

TEST_F(AUAdapter, StreamFormatRefusals)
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
        {"mono", 1, 1, false, noErr},
        {"wider than the bus", 3, 3, false, kAudioUnitErr_FormatNotSupported},
        {"input wider than output", 2, 1, false, kAudioUnitErr_FormatNotSupported},
        {"no channels", 0, 2, false, kAudioUnitErr_FormatNotSupported},
        {"more than 8", 2, 9, false, kAudioUnitErr_FormatNotSupported},
        {"integer output", 2, 2, true, kAudioUnitErr_FormatNotSupported},
    };
    for (const Case& c : cases) {
        Host host;
        // Setting a format succeeds even for the shapes that will be refused; the refusal comes at
        // initialise. Cases are "wider than the bus" 3/3, input wider than output, zero channels,
        // and more than 8 outputs.
        ASSERT_EQ(host.SetFormats(c.in, c.out), noErr) << c.what;
        if (c.integerOutput) {
            AudioStreamBasicDescription format = MakeCommonFloatFormat(48000.0, c.out);
            // Drops the float flag and uses 16-bit samples, giving an integer output format. The
            // set call's status is ignored, and the refusal is expected from `DoInitialize`.
            format.mFormatFlags = kAudioFormatFlagIsNonInterleaved;
            format.mBitsPerChannel = 16;
            host.unit->ChangeStreamFormat(kAudioUnitScope_Output, 0, format);
        }
        EXPECT_EQ(host.unit->DoInitialize(), c.expected) << c.what;
        if (c.expected == noErr) {
            // The effect gets the wider of the two counts. For example, mono in and stereo out
            // gives 2.
            EXPECT_EQ(host.Effect().fChannels, std::max(c.in, c.out)) << c.what;
        }
    }
}

TEST_F(AUAdapter, FormatsAreFixedWhileInitialised)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    // Once initialised, a format change is refused as not writable.
    EXPECT_EQ(host.unit->ChangeStreamFormat(kAudioUnitScope_Output, 0, MakeCommonFloatFormat(48000.0, 1)),
              kAudioUnitErr_PropertyNotWritable);
    // The 48000 passed through `Start` reached both the plug-in's host rate and the effect.
    EXPECT_EQ(host.Plugin().fHostSampleRate, 48000.0);
    EXPECT_EQ(host.Effect().fSampleRate, 48000.0);
}

TEST_F(AUAdapter, RenderRunsTheEffectOverTheInputs)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    // The expectations in these tests fit a linear map of 48 dB per unit around 0.5. So 0.75 gives
    // +12, 0.25 gives -12 and 0.125 gives -18.
    ASSERT_EQ(host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);  // +12 dB
    ASSERT_EQ(host.Render(64), noErr);
    // One render of 64 samples reaches the effect as 64 processed samples.
    EXPECT_EQ(host.Effect().fProcessedSamples, 64);
    // Each output sample is its input times 10^(12/20). For example, channel 0 at n = 0 is 0.001 ×
    // 3.981 ≈ 0.00398.
    for (UInt32 c = 0; c < 2; ++c)
        for (UInt32 n = 0; n < 64; ++n)
            ASSERT_NEAR(host.Output(c, n), host.Input(c, n) * Decibels(12.0), 1e-5) << c << " " << n;
}

TEST_F(AUAdapter, RenderWithoutConnectionOrInitialiseFails)
{
    Host host;
    ASSERT_EQ(host.SetFormats(2, 2), noErr);
    // An uninitialised unit answers with the same no-connection error as a missing input source.
    EXPECT_EQ(host.Render(16), kAudioUnitErr_NoConnection);  // not initialised
    ASSERT_EQ(host.unit->DoInitialize(), noErr);
    // Removing element 0's source after initialise makes the next render unable to pull its input.
    host.unit->GetInput(0)->SetInputSource(nullptr);
    EXPECT_EQ(host.Render(16), kAudioUnitErr_NoConnection);
    // Neither failed render called the effect.
    EXPECT_EQ(host.Effect().fProcessCalls, 0);
}

TEST_F(AUAdapter, FailingSideChainIsFedFromTheMainInput)
{
    // A second input element is needed so that a side-chain source exists to fail.
    format_test::NextInputBuses() = 2;
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    // Set after `Start`, so only the render's pulls fail, not set-up.
    host.sideChainFails = true;
    EXPECT_EQ(host.Render(32), noErr);
    EXPECT_EQ(host.Effect().fProcessedSamples, 32);
    // With default parameters the output equals the main input. A side-chain failure neither fails
    // the render nor brings in side-chain data, which would carry the factor 11.
    for (UInt32 n = 0; n < 32; ++n)
        ASSERT_NEAR(host.Output(0, n), host.Input(0, n), 1e-6) << n;
}

TEST_F(AUAdapter, BypassKeepsLatencyAlignmentAndDropsMIDI)
{
    Host host;
    // Set before `Start`, so initialise reads a latency of 10 samples.
    host.Effect().fLatency = 10;
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.Plugin().GetLatency(), 10);
    const UInt32 on = 1;
    // The bypass value is a 4-byte `UInt32`, and the size passed must cover it (see the 2-byte
    // refusal below).
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 4), noErr);
    UInt32 value = 0;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 1u);

    // A note 60 event is queued while bypassed.
    host.unit->MIDIEvent(0x90, 60, 100, 0);
    ASSERT_EQ(host.Render(64), noErr);
    // Bypass copies audio without running the effect at all.
    EXPECT_EQ(host.Effect().fProcessCalls, 0);
    // The bypassed output is the input delayed by the reported latency.
    for (UInt32 n = 10; n < 64; ++n)
        ASSERT_NEAR(host.Output(0, n), host.Input(0, n - 10), 1e-6) << n;
    // The delay starts empty, so the first 10 output samples are silent.
    for (UInt32 n = 0; n < 10; ++n)
        ASSERT_NEAR(host.Output(0, n), 0.0f, 1e-6) << n;

    const UInt32 off = 0;
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, 4), noErr);
    ASSERT_EQ(host.Render(64), noErr);
    EXPECT_GT(host.Effect().fProcessCalls, 0);
    // The note queued during bypass was discarded: after a normal render, note 60 is not held.
    EXPECT_EQ(host.Plugin().GetHeldNoteCount(0, 60), 0) << "a note queued while bypassed reached the plug-in";
}

TEST_F(AUAdapter, ShortBypassDataIsRefused)
{
    Host host;
    const UInt32 on = 1;
    // Two bytes are less than a `UInt32`, so the value is refused and `fBypass` keeps its 0.
    EXPECT_EQ(host.unit->SetProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, 2),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host.Plugin().fBypass, 0);
}

TEST_F(AUAdapter, InPlaceProcessingRendersIntoTheInputs)
{
    Host host;
    ASSERT_EQ(host.SetFormats(2, 2), noErr);
    const UInt32 on = 1;
    // Must be set before `DoInitialize`, while the buffers are still being arranged.
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, &on, 4), noErr);
    ASSERT_EQ(host.unit->DoInitialize(), noErr);
    // 0.25 is -12 dB, a factor of ≈ 0.251.
    ASSERT_EQ(host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);  // -12 dB
    ASSERT_EQ(host.Render(32), noErr);
    // Output channel 0 and input channel 0 share one buffer, so the effect wrote over its input.
    EXPECT_EQ(host.unit->GetOutput(0)->GetChannelData(0), host.unit->GetInput(0)->GetChannelData(0));
    for (UInt32 n = 0; n < 32; ++n)
        ASSERT_NEAR(host.Output(1, n), host.Input(1, n) * Decibels(-12.0), 1e-6);
}

TEST_F(AUAdapter, MIDIAndNotesReachThePluginAtTheirOffsets)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    MusicDeviceNoteParams note;
    note.mPitch = 60.0f;
    note.mVelocity = 100.0f;
    UInt32 id = 0;
    // The note starts at sample 16, and the returned note ID is its pitch, 60.
    ASSERT_EQ(host.unit->StartNote(0, 0, &id, 16, note), noErr);
    EXPECT_EQ(id, 60u);
    // A MIDI note-on for note 64 at offset 0.
    ASSERT_EQ(host.unit->MIDIEvent(0x90, 64, 90, 0), noErr);
    ASSERT_EQ(host.Render(64), noErr);
    EXPECT_EQ(host.Plugin().GetHeldNoteCount(0, 60), 1);
    EXPECT_EQ(host.Plugin().GetHeldNoteCount(0, 64), 1);
    // The note at 16 cuts the block there.
    EXPECT_EQ(host.Effect().fProcessCalls, 2);
    EXPECT_EQ(host.Effect().fProcessedSamples, 64);

    // Stopping by the returned ID releases note 60 only; note 64 stays held.
    ASSERT_EQ(host.unit->StopNote(0, id, 0), noErr);
    ASSERT_EQ(host.Render(64), noErr);
    EXPECT_EQ(host.Plugin().GetHeldNoteCount(0, 60), 0);
    EXPECT_EQ(host.Plugin().GetHeldNoteCount(0, 64), 1);
}

TEST_F(AUAdapter, ParameterSetGetAndErrors)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    float value = 0.0f;
    ASSERT_EQ(host.unit->GetParameter(kGain, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_FLOAT_EQ(value, 0.75f);
    // 0.75 reaches the effect as 12.0 dB.
    EXPECT_DOUBLE_EQ(host.Effect().fParameters[MTestEffect::kGain].value, 12.0);
    // A change at a positive offset waits for its sample in the next render.
    ASSERT_EQ(host.unit->SetParameter(kDrive, kAudioUnitScope_Global, 0, 0.9f, 20), noErr);
    EXPECT_DOUBLE_EQ(host.Effect().fParameters[MTestEffect::kDrive].value, 0.5);
    ASSERT_EQ(host.Render(64), noErr);
    EXPECT_NEAR(host.Effect().fParameters[MTestEffect::kDrive].value, 0.9, 1e-6);

    struct Case {
        AudioUnitParameterID id;
        AudioUnitScope scope;
    };
    // Refused cases are an ID equal to the count, the input and output scopes, and the largest ID.
    const Case refused[] = {{kParameterCount, kAudioUnitScope_Global}, {0, kAudioUnitScope_Input},
                            {0, kAudioUnitScope_Output}, {0xffffffffu, kAudioUnitScope_Global}};
    for (const Case& c : refused) {
        EXPECT_EQ(host.unit->GetParameter(c.id, c.scope, 0, value), kAudioUnitErr_InvalidParameter) << c.id;
        EXPECT_EQ(host.unit->SetParameter(c.id, c.scope, 0, 0.1f, 0), kAudioUnitErr_InvalidParameter) << c.id;
        AudioUnitParameterInfo info;
        EXPECT_EQ(host.unit->GetParameterInfo(c.scope, c.id, info), kAudioUnitErr_InvalidParameter) << c.id;
    }
    // `ids` has room for 16. The global list fills IDs 0 to 7 in order.
    UInt32 count = 0;
    AudioUnitParameterID ids[16] = {};
    ASSERT_EQ(host.unit->GetParameterList(kAudioUnitScope_Global, ids, count), noErr);
    ASSERT_EQ(count, static_cast<UInt32>(kParameterCount));
    for (UInt32 i = 0; i < count; ++i)
        EXPECT_EQ(ids[i], i);
    // The output scope has no parameters. This is an empty answer, not an error.
    ASSERT_EQ(host.unit->GetParameterList(kAudioUnitScope_Output, ids, count), noErr);
    EXPECT_EQ(count, 0u);
}

TEST_F(AUAdapter, ParameterInfoCarriesTheDeclaredDefault)
{
    struct Case {
        AudioUnitParameterID id;
        const char* name;
        UInt32 unit;
        float defaultValue;
    };
    // Switches keep their declared default: the host's reset leaves "Band" off.
    const Case cases[] = {
        {kGain, "Gain", kAudioUnitParameterUnit_CustomUnit, 0.5f},
        {kMix, "Mix", kAudioUnitParameterUnit_CustomUnit, 1.0f},
        {kFilter, "Filter - Filter", kAudioUnitParameterUnit_Boolean, 1.0f},
        {kBand, "Filter - Band", kAudioUnitParameterUnit_Boolean, 0.0f},
    };
    Host host;
    // A current value of 0.9 shows that `defaultValue` is the declared default, not the present
    // value.
    host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.9f, 0);  // the current value is not the default
    for (const Case& c : cases) {
        AudioUnitParameterInfo info;
        ASSERT_EQ(host.unit->GetParameterInfo(kAudioUnitScope_Global, c.id, info), noErr) << c.name;
        // The same flag word is expected for all four parameters, switches included.
        EXPECT_EQ(info.flags, 0xe8200010u) << c.name;
        EXPECT_STREQ(info.name, c.name);
        // The name comes both as a C string and as a CF string. Grouped parameters carry their
        // group as a "Filter - " prefix.
        EXPECT_EQ(CFStringGetUTF8(info.cfNameString), c.name);
        EXPECT_EQ(info.unit, c.unit) << c.name;
        EXPECT_NE(info.unitName, nullptr) << c.name;
        EXPECT_FLOAT_EQ(info.minValue, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(info.maxValue, 1.0f) << c.name;
        EXPECT_FLOAT_EQ(info.defaultValue, c.defaultValue) << c.name;
        // The info owns the name and unit-name strings, so the caller releases both.
        CFRelease(info.cfNameString);
        CFRelease(info.unitName);
    }
}

TEST_F(AUAdapter, GesturesOpenOnceAndCloseAfterASecondOfAudio)
{
    Host host;
    // At 1000 samples per second, one second of audio is 1000 samples.
    ASSERT_EQ(host.Start(1000.0), noErr);
    // Two automations of parameter 1 open one gesture and send two value changes.
    host.unit->SendAutomation(1, 0.2);
    host.unit->SendAutomation(1, 0.3);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_BeginParameterChangeGesture, 1), 1);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_ParameterValueChange, 1), 2);
    // 600 samples is 0.6 s, so the gesture is still open.
    host.Render(600);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 1), 0);
    // 1000 samples in total, one second, closes the gesture exactly once.
    host.Render(400);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 1), 1);
    // ID 8 is past the last parameter, so no event is raised.
    host.unit->SendAutomation(kParameterCount, 0.3);  // beyond the parameters: nothing
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_ParameterValueChange, kParameterCount), 0);
}

TEST_F(AUAdapter, SendAllAutomationClosesOpenGestures)
{
    Host host;
    // Opens gestures on parameters 0 and 3. Their begin and value events are cleared so only
    // `SendAllAutomation`'s events are counted.
    host.unit->SendAutomation(0, 0.2);
    host.unit->SendAutomation(3, 0.2);
    host.events.clear();
    // Sends one value change for each of the 8 parameters and ends the two open gestures. The
    // sending counter returns to 0.
    host.unit->SendAllAutomation();
    for (uint32_t i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_ParameterValueChange, i), 1) << i;
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 0), 1);
    EXPECT_EQ(CountEvents(host.events, kAudioUnitEvent_EndParameterChangeGesture, 3), 1);
    EXPECT_EQ(host.Plugin().fSendingAutomation.load(), 0);
    host.events.clear();
    // No gesture is left open, so a long render raises no end events.
    host.Render(100000);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(AUAdapter, ClassInfoRoundTrip)
{
    Host host;
    ComponentDescription description;
    description.componentType = 0x61756678;  // 'aufx'
    description.componentSubType = 0x4b73746e;
    description.componentManufacturer = 0x566e746c;
    // The type, subtype and manufacturer set here are written into the saved state.
    host.unit->SetComponentDescription(description);
    ASSERT_EQ(host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.125f, 0), noErr);
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.unit->SaveState(&state), noErr);
    // `CFCast` answers null if the state is not a dictionary, which the next check catches.
    CFDictionaryRef dictionary = CFCast<CFDictionary>(state);
    ASSERT_NE(dictionary, nullptr);
    struct Case {
        const char* key;
        int32_t value;
    };
    // Each of the four keys must hold a 32-bit number equal to what was set.
    const Case numbers[] = {{"version", TestProductDescription().versionNumber}, {"type", 0x61756678}, {"subtype", 0x4b73746e},
                            {"manufacturer", 0x566e746c}};
    for (const Case& c : numbers) {
        int32_t number = 0;
        ASSERT_TRUE(CFNumberGetSInt32(CFCast<CFNumber>(CFDictionaryGetValue(dictionary, c.key)), &number)) << c.key;
        EXPECT_EQ(number, c.value) << c.key;
    }
    // The state stores the preset name, which is "Default" after creation.
    EXPECT_EQ(CFStringGetUTF8(CFCast<CFString>(CFDictionaryGetValue(dictionary, "name"))), "Default");
    ASSERT_NE(CFCast<CFData>(CFDictionaryGetValue(dictionary, "data")), nullptr);

    // Changes the gain so the restore has something to undo. It brings back 0.125, which is -18 dB
    // in the effect.
    ASSERT_EQ(host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.9f, 0), noErr);
    ASSERT_EQ(host.unit->RestoreState(state), noErr);
    float value = 0.0f;
    ASSERT_EQ(host.unit->GetParameter(kGain, kAudioUnitScope_Global, 0, value), noErr);
    EXPECT_FLOAT_EQ(value, 0.125f);
    EXPECT_DOUBLE_EQ(host.Effect().fParameters[MTestEffect::kGain].value, -18.0);

    // Another instance takes the same state.
    Host other;
    // A separate instance accepts the same dictionary and reaches the same -18 dB.
    ASSERT_EQ(other.unit->RestoreState(state), noErr);
    EXPECT_DOUBLE_EQ(other.Effect().fParameters[MTestEffect::kGain].value, -18.0);
    // The caller owns the saved state and releases it once, after both restores.
    CFRelease(state);
}

TEST_F(AUAdapter, RestoreWithoutNameClearsItAndBadDataFails)
{
    Host host;
    // Restoring an empty dictionary fails as an invalid value, but it still clears the preset
    // name.
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
    EXPECT_EQ(host.unit->RestoreState(dictionary), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_TRUE(host.unit->GetPresetName().IsEmpty());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"garbage", {0x01, 0x02, 0x03, 0xff}},
        {"empty", {}},
        {"another element", {'<', 'x', '/', '>'}},
        {"truncated XML", {'<', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ' ', 'G'}},
    };
    // Each bad case must leave this 0.4 in place, so a failed restore changes no parameter.
    host.unit->SetParameter(kGain, kAudioUnitScope_Global, 0, 0.4f, 0);
    for (const Case& c : cases) {
        // Each case replaces the "data" entry. The dictionary holds its own reference, so the
        // local one is released here.
        CFDataRef data = CFDataCreate(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        CFDictionarySetValue(dictionary, "data", data);
        CFRelease(data);
        // Every unreadable blob fails as an invalid file: bytes that are not text, an empty blob,
        // a wrong element, and text cut short.
        EXPECT_EQ(host.unit->RestoreState(dictionary), kAudioUnitErr_InvalidFile) << c.what;
        float value = 0.0f;
        ASSERT_EQ(host.unit->GetParameter(kGain, kAudioUnitScope_Global, 0, value), noErr);
        EXPECT_FLOAT_EQ(value, 0.4f) << c.what;
    }

    // After the cleared name, a save writes an empty string under "name".
    CFPropertyListRef saved = nullptr;
    ASSERT_EQ(host.unit->SaveState(&saved), noErr);
    EXPECT_EQ(CFStringGetUTF8(CFCast<CFString>(CFDictionaryGetValue(CFCast<CFDictionary>(saved), "name"))), "");
    CFRelease(saved);
    CFRelease(dictionary);

    // The second argument is a status that `SaveState` then answers in place of success.
    host.unit->SetComponentDescription(ComponentDescription(), -50);
    EXPECT_EQ(host.unit->SaveState(&saved), -50);
}

TEST_F(AUAdapter, LatencyAndTailInSeconds)
{
    Host host;
    // 480 samples at 48000 is 0.01 s.
    host.Effect().fLatency = 480;
    ASSERT_EQ(host.Start(), noErr);
    double seconds = 0.0;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds), noErr);
    EXPECT_DOUBLE_EQ(seconds, 0.01);
    EXPECT_TRUE(host.unit->SupportsTail());
    struct Case {
        int32_t samples;
        double seconds;
    };
    // Tails in samples become seconds: 7 samples gives 7/48000 ≈ 0.000146 s, 0 gives 0, and -1
    // gives 1e10 s, an endless tail.
    const Case tails[] = {{7, 7.0 / 48000.0}, {0, 0.0}, {-1, 1e10}};
    for (const Case& c : tails) {
        // The tail size lives on the test effect's base type, so the cast names that type.
        EffectOf<format_test::MFormatTestEffect>(host.Plugin()).fTailSize = c.samples;
        EXPECT_DOUBLE_EQ(host.unit->GetTailTime(), c.seconds) << c.samples;
    }

    // A changed latency is told to the host when processing is set up again.
    host.changedProperties.clear();
    // The latency changes after initialise. `Reset` sets processing up again and reports exactly
    // one property change, the latency, which is now 96/48000 = 0.002 s.
    host.Effect().fLatency = 96;
    ASSERT_EQ(host.unit->Reset(kAudioUnitScope_Global, 0), noErr);
    ASSERT_EQ(host.changedProperties.size(), 1u);
    EXPECT_EQ(host.changedProperties[0], kAudioUnitProperty_Latency);
    EXPECT_DOUBLE_EQ(host.unit->GetLatency(), 0.002);
}

TEST_F(AUAdapter, HostIdentifierNames)
{
    struct Case {
        const char* identifier;
        uint8_t major;
        const char* expected;
    };
    // A known identifier maps to a display name, with the major version appended when it is
    // nonzero. Matching ignores case, as the upper-case entry shows. A prefix of a known
    // identifier or an unknown text is kept as given.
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
        // The adapter keeps its own copy of the name in `fHostName`, so this string is released
        // after each set call.
        identifier.hostName = CFStringCreateWithCString(c.identifier);
        identifier.hostVersion.majorRev = c.major;
        EXPECT_EQ(host.unit->SetProperty(kAudioUnitProperty_AUHostIdentifier, kAudioUnitScope_Global, 0, &identifier,
                                         sizeof identifier),
                  noErr);
        EXPECT_EQ(host.Plugin().fHostName, c.expected) << c.identifier;
        CFRelease(identifier.hostName);
    }
}

TEST_F(AUAdapter, ParameterTextsAndNamesAsCFStrings)
{
    constexpr AudioUnitParameterID kMode = 3;  // "Clean", "Warm", "Hot"; "Warm" now
    struct Case {
        AudioUnitParameterID id;
        bool withValue;
        float value;
        const char* text;
    };
    // For the three-choice parameter, 1.0 gives the last text and 0.0 the first. A null value
    // pointer asks for the current choice's text.
    const Case cases[] = {{kMode, true, 1.0f, "Hot"}, {kMode, true, 0.0f, "Clean"}, {kMode, false, 0.0f, "Warm"}};
    Host host;
    for (const Case& c : cases) {
        AudioUnitParameterStringFromValue request;
        request.inParamID = c.id;
        request.inValue = c.withValue ? &c.value : nullptr;
        ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request),
                  noErr);
        EXPECT_EQ(CFStringGetUTF8(request.outString), c.text);
        // The caller owns the returned string.
        CFRelease(request.outString);
    }
    AudioUnitParameterIDName name;
    // Parameter 5 is grouped, so its name carries the "Filter - " prefix.
    name.inID = 5;
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &name), noErr);
    EXPECT_EQ(CFStringGetUTF8(name.outName), "Filter - Cutoff");
    CFRelease(name.outName);
}

}  // namespace

namespace {
struct MIDISink {
    std::vector<MIDIPacket> packets;
    // A plain function with a user pointer, matching the host's MIDI output callback. `user` must
    // be the `MIDISink` registered with it.
    static OSStatus Receive(void* user, const AudioTimeStamp*, UInt32, const MIDIPacketList* list)
    {
        auto* sink = static_cast<MIDISink*>(user);
        // Copies the list's first `numPackets` packets, in order.
        sink->packets.insert(sink->packets.end(), list->packet.begin(), list->packet.begin() + list->numPackets);
        return noErr;
    }
};
TEST_F(AUAdapter, MIDIOutputGoesToTheHostCallbackAfterRender)
{
    Host host;
    // Set before `Start`, so the unit offers MIDI output once it is initialised.
    host.Plugin().fProducesMIDIOutput = 1;
    ASSERT_EQ(host.Start(), noErr);
    UInt32 size = 0;
    bool writable = true;
    // The property must report its size and writability before the host reads it.
    ASSERT_EQ(host.unit->GetPropertyInfo(kAudioUnitProperty_MIDIOutputCallbackInfo, kAudioUnitScope_Global, 0, size, writable), noErr);
    CFArrayRef names = nullptr;
    // One output is offered, named "MIDI Output". The caller releases the array.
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
    // Queued between blocks at offset 12. It goes out in the next render with time stamp 12.
    host.unit->GenerateMIDIEvent(event);
    ASSERT_EQ(host.Render(32), noErr);
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].timeStamp, 12u);
    EXPECT_EQ(sink.packets[0].length, 4);
    EXPECT_EQ(sink.packets[0].data[0], 0xb0);
    EXPECT_EQ(sink.packets[0].data[2], 99);
    // The queue was emptied by the first render, so nothing is sent again.
    ASSERT_EQ(host.Render(32), noErr);
    EXPECT_EQ(sink.packets.size(), 1u);
}

// Output made between two blocks waits in a queue of fixed room: the next
// render hands the host the first kMIDIRoom in order; the rest were dropped,
// never stored in new memory.
TEST_F(AUAdapter, MIDIOutputBeyondTheQueuesRoomIsDropped)
{
    Host host;
    host.Plugin().fProducesMIDIOutput = 1;
    ASSERT_EQ(host.Start(), noErr);
    MIDISink sink;
    AUMIDIOutputCallbackStruct callback{&MIDISink::Receive, &sink};
    ASSERT_EQ(host.unit->SetProperty(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &callback, sizeof callback), noErr);
    // The queue's fixed capacity. Tests push 10 events past it.
    const size_t room = MAudioPluginAUAdapter::kMIDIRoom;
    // Note numbers run 0..127 and wrap around, and offsets cycle 0..31 within the 32-sample block.
    for (size_t i = 0; i < room + 10; ++i) {
        MMIDIEvent event;
        event.status = 0x90;
        event.data1 = uint8_t(i % 128);
        event.data2 = 100;
        event.sampleOffset = int32_t(i % 32);
        host.unit->GenerateMIDIEvent(event);
    }
    ASSERT_EQ(host.Render(32), noErr);
    // Only the first `room` events arrive, in the order they were made.
    ASSERT_EQ(sink.packets.size(), room);
    for (size_t i = 0; i < room; ++i)
        ASSERT_EQ(sink.packets[i].data[1], i % 128) << i;
    // The 10 dropped events do not turn up in a later render.
    ASSERT_EQ(host.Render(32), noErr);
    EXPECT_EQ(sink.packets.size(), room);
}

}  // namespace

namespace {
// The values the test's host callbacks report for one render.
struct Transport {
    double beat;
    double tempo;
    float numerator;
    UInt32 denominator;
    bool playing;
};
TEST_F(AUAdapter, TransportMapping)
{
    struct Case {
        const char* what;
        Transport host;
        double barStart;
        int32_t numerator;
        int32_t denominator;
    };
    // The bar start is the beat rounded down to whole bars of numerator × 4 / denominator quarter
    // notes. For example, 7.9 in 4/4 gives 4, 7 in 3/4 gives 6, and 4 in 6/8 (3 quarters a bar)
    // gives 3. A zero numerator or denominator counts in 4/4, so beat 5 gives 4.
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
        // The callbacks capture `transport` by reference, and it lives for the whole loop
        // iteration that uses them.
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
        // Reports playing at sample 4800, not cycling, with no change flag. The last two outputs
        // are left unwritten.
        callbacks.transportState = [&](bool* playing, bool* changed, double* sample, bool* cycling, double*, double*) {
            *playing = transport.playing;
            *changed = false;
            *sample = 4800.0;
            *cycling = false;
            return noErr;
        };
        // Callbacks are set before initialise and are read during the render.
        host.unit->SetHostCallbacks(callbacks);
        ASSERT_EQ(host.SetFormats(2, 2), noErr);
        ASSERT_EQ(host.unit->DoInitialize(), noErr);
        ASSERT_EQ(host.Render(16), noErr);
        MAudioPlugin& plugin = host.Plugin();
        EXPECT_DOUBLE_EQ(plugin.barStartPosition, c.barStart) << c.what;
        EXPECT_EQ(plugin.timeSignatureNumerator, c.numerator) << c.what;
        EXPECT_EQ(plugin.timeSignatureDenominator, c.denominator) << c.what;
        EXPECT_DOUBLE_EQ(plugin.tempo, 100.0) << c.what;
        EXPECT_EQ(plugin.playing, 1) << c.what;
        EXPECT_EQ(plugin.positionJumped, 1) << c.what;  // from 0 to beyond 2 quarter notes
        EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, 4800.0) << c.what;
    }
}

// With no callbacks the plug-in gets defaults: 120 BPM, stopped, sample position and cycle start
// -1, and 4 beats to the bar.
TEST_F(AUAdapter, TransportWithoutHostCallbacks)
{
    Host host;
    ASSERT_EQ(host.Start(), noErr);
    ASSERT_EQ(host.Render(16), noErr);
    MAudioPlugin& plugin = host.Plugin();
    EXPECT_DOUBLE_EQ(plugin.tempo, 120.0);
    EXPECT_EQ(plugin.playing, 0);
    EXPECT_DOUBLE_EQ(plugin.hostSamplePosition, -1.0);
    EXPECT_DOUBLE_EQ(plugin.cycleStart, -1.0);
    EXPECT_EQ(plugin.timeSignatureNumerator, 4);
}

}  // namespace

// --- The product ---------------------------------------------------------------------

namespace {
const MProductDescription& Kestrune()
{
    return kKestruneDescription;
}
// The fixture takes the product's interface function and description, so the `Host`'s adapter
// builds the product rather than the gain effect.
struct AUProduct : format_test::InstalledInterfaceTest<&KestruneAudioEffectPluginInterface, &Kestrune> {};
TEST_F(AUProduct, ParametersLatencyAndStateOfTheProduct)
{
    Host host;
    ASSERT_NE(host.unit->GetPlugin(), nullptr);
    EXPECT_EQ(host.unit->Version(), 0x080a00);
    AudioUnitCocoaViewInfo view;
    // The view class named here is the factory class. The caller releases both CF objects.
    ASSERT_EQ(host.unit->GetProperty(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view), noErr);
    EXPECT_EQ(CFStringGetUTF8(view.mCocoaAUViewClass[0]), "KestruneCocoaView");
    CFRelease(view.mCocoaAUViewBundleLocation);
    CFRelease(view.mCocoaAUViewClass[0]);
    KestruneAudioEffectPlugin& effect = EffectOf<KestruneAudioEffectPlugin>(host.Plugin());

    // The host sees one parameter: "Delay", an integer from -32 to 32 at its middle.
    UInt32 count = 0;
    AudioUnitParameterID ids[4] = {};
    ASSERT_EQ(host.unit->GetParameterList(kAudioUnitScope_Global, ids, count), noErr);
    ASSERT_EQ(count, 1u);
    AudioUnitParameterInfo info;
    ASSERT_EQ(host.unit->GetParameterInfo(kAudioUnitScope_Global, 0, info), noErr);
    EXPECT_EQ(CFStringGetUTF8(info.cfNameString), "Delay");
    EXPECT_FLOAT_EQ(info.defaultValue, 0.5f);
    CFRelease(info.cfNameString);
    CFRelease(info.unitName);
    // The integer range -32..32 spread over 0..1 gives -32 + 0.625 × 64 = 8.
    ASSERT_EQ(host.unit->SetParameter(0, kAudioUnitScope_Global, 0, 0.625f, 0), noErr);
    EXPECT_EQ(effect.GetDelayValue(), 8);

    // Latency: the effect's Latency value in seconds, as whole samples.
    effect.SetLatencyValue(0.01);
    ASSERT_EQ(host.Start(), noErr);
    EXPECT_EQ(host.Plugin().GetLatency(), 480);
    EXPECT_DOUBLE_EQ(host.unit->GetLatency(), 0.01);
    ASSERT_EQ(host.Render(256), noErr);

    // The whole state, host parameter and the effect's own values, comes back.
    effect.fParameters[KestruneAudioEffectPlugin::kNoiseFloor].value = 0.25;
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.unit->SaveState(&state), noErr);
    // Both values change before the restore, so the restore must undo each.
    ASSERT_EQ(host.unit->SetParameter(0, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
    effect.fParameters[KestruneAudioEffectPlugin::kNoiseFloor].value = 0.5;
    ASSERT_EQ(host.unit->RestoreState(state), noErr);
    EXPECT_EQ(effect.GetDelayValue(), 8);
    EXPECT_DOUBLE_EQ(effect.GetNoiseFloorValue(), 0.25);
    CFRelease(state);
}
// A plug-in whose latency and tail fail with exceptions that are not ours.
struct FailingTimesPlugin : MAudioPlugin {
    // Throws a standard-library exception rather than one of the plug-in's own, to test the
    // adapter's catch-all path.
    int32_t GetInternalLatency() override { throw std::bad_alloc(); }
    int32_t GetInternalTailSize() override { throw std::length_error("tail"); }
};

// The report hook below is a lambda with no captures, so reports collect in this function-local
// static.
std::vector<std::string>& TimeReports()
{
    static std::vector<std::string> reports;
    return reports;
}

// The host asks for latency and tail outside any guard of the plug-in: the
// answers fall back to none and the failures are reported by name.
TEST_F(AUAdapter, LatencyAndTailKeepForeignExceptionsInside)
{
    // The adapter is built here without `Host`, so the module must be made to exist first.
    EnsureModuleInstance();
    MAudioPluginAUAdapter unit(MPluginInstance::Adopt(new FailingTimesPlugin()));
    TimeReports().clear();
    // The previous hook is saved and put back before the checks run, so a failed check cannot
    // leave this hook installed.
    const MDebugReportHook previous = SetDebugReportHook([](const MString& text) {
        const MCHARBuffer bytes = text.ToUTF8(true);
        TimeReports().push_back(bytes.GetPointer());
    });
    double latency = -1.0;
    double tail = -1.0;
    // The exceptions stay inside the adapter, and both answers fall back to 0.
    EXPECT_NO_THROW(latency = unit.GetLatency());
    EXPECT_NO_THROW(tail = unit.GetTailTime());
    SetDebugReportHook(previous);
    EXPECT_EQ(latency, 0.0);
    EXPECT_EQ(tail, 0.0);
    EXPECT_EQ(TimeReports(), (std::vector<std::string>{"SYSTEM EXCEPTION! MAudioPluginAUAdapter::GetLatency",
                                                        "SYSTEM EXCEPTION! MAudioPluginAUAdapter::GetTailTime"}));
}

// A host's property call that runs out of memory answers a failure; the
// exception never reaches the host.
TEST_F(AUAdapter, PropertyCallsThatRunOutOfMemoryAnswerAFailure)
{
    // Runs each property call with its 1st, 2nd, … allocation made to fail. Every failing run must
    // answer an error status without throwing, and the first run that hits no failure must
    // succeed.
    Host host;
    AUHostIdentifier identifier;
    identifier.hostName = CFStringCreateWithCString("com.apple.logic.pro");
    identifier.hostVersion.majorRev = 9;
    const std::vector<std::pair<const char*, std::function<OSStatus()>>> calls = {
        {"host identifier",
         [&] {
             return host.unit->SetProperty(kAudioUnitProperty_AUHostIdentifier, kAudioUnitScope_Global, 0, &identifier,
                                           sizeof identifier);
         }},
        {"Cocoa view",
         [&] {
             // Zero-initialised, so a call that fails before filling it leaves null pointers,
             // which are skipped on release.
             AudioUnitCocoaViewInfo info{};
             const OSStatus status = host.unit->GetProperty(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info);
             if (info.mCocoaAUViewBundleLocation != nullptr)
                 CFRelease(info.mCocoaAUViewBundleLocation);
             if (info.mCocoaAUViewClass[0] != nullptr)
                 CFRelease(info.mCocoaAUViewClass[0]);
             return status;
         }},
    };
    for (const auto& [name, call] : calls) {
        int failedRuns = 0;
        for (int failing = 1; failing < 64; ++failing) {
            // Arms a failure for allocation number `failing` during the call, as the test's
            // messages describe.
            AllocationFailure failure(failing);
            OSStatus status = noErr;
            EXPECT_NO_THROW(status = call()) << name << ", allocation " << failing;
            // No allocation failed, so the call ran all the way with every allocation met. That
            // run must succeed, and it ends the search.
            if (!failure.Failed()) {
                EXPECT_EQ(status, noErr) << name;
                break;
            }
            ++failedRuns;
            EXPECT_NE(status, noErr) << name << ", allocation " << failing;
        }
        // At least one run must have failed, or the call allocated nothing and the loop checked
        // nothing.
        EXPECT_GT(failedRuns, 0) << name << " allocates nothing, so the test shows nothing";
    }
    CFRelease(identifier.hostName);
}

}  // namespace

