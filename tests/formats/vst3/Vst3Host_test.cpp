// The host's view of the built VST3 bundle with the product inside:
// everything goes through dlopen, the exported module entries and the
// factory, as in a real host. The module is closed at the end, so
// LeakSanitizer checks its whole life.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/host/MKestruneState.h"
#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/formats/HostExit.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/formats/X11TestHost.h"
#include "tests/formats/UnloadAtEachLevel.h"
#include "tests/support/LargeXMLDocuments.h"
#include "tests/support/ScopedEnvironment.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

using GetFactoryFunction = IPluginFactory* (*)();
using EntryFunction = bool (*)(void*);
using ExitFunction = bool (*)();

constexpr ParamID kDelayID = 0;
constexpr ParamID kBypassID = 32767;

std::u16string Title(const ParameterInfo& info)
{
    return ReadString16(info.title, 128);
}

std::u16string Decimal(int32_t value)
{
    std::u16string text;
    for (char digit : std::to_string(value))
        text += char16_t(digit);
    return text;
}

// One instance of the bundle's class as a host drives it; the last release
// deletes it.
class Instance : public HostedInstance {
public:
    explicit Instance(HostApplication& host) : HostedInstance(TheModule().factory, kKestruneClassID, host) {}
    ~Instance() { Release(); }

    void Activate(double sampleRate = 48000.0)
    {
        ProcessSetup setup{kRealtime, kSample32, 512, sampleRate};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        EXPECT_EQ(component->setActive(1), kResultOk);
    }

    // Loads a state given as plain XML text, as the component.
    tresult LoadState(const std::string& xml)
    {
        MemoryStream stream;
        stream.bytes = xml;
        return component->setState(&stream);
    }

    std::string SaveState()
    {
        MemoryStream stream;
        EXPECT_EQ(component->getState(&stream), kResultOk);
        return stream.bytes;
    }

    void Release()
    {
        if (component != nullptr) {
            EXPECT_EQ(HostedInstance::Release(), 0u);
        }
    }
};

class Vst3Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(TheModule().factory, nullptr) << dlerror();
        ASSERT_TRUE(instance.IsMade());
        component = instance.component;
        processor = instance.processor;
        controller = instance.controller;
    }
    void TearDown() override
    {
        instance.Release();
        EXPECT_EQ(host.references, 1u);
    }

    HostApplication host;
    Instance instance{host};
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// --- Module and factory ---------------------------------------------------------------------

TEST(Vst3Module, ExportsTheModuleEntriesTheProductInterfaceAndTheLoaderEntryOnly)
{
    BundleModule& module = TheModule();
    ASSERT_NE(module.handle, nullptr) << dlerror();
    for (const char* name : {"ModuleEntry", "ModuleExit", "GetPluginFactory", "bundleEntry", "bundleExit",
                             "KestruneAudioEffectPluginInterface", "MLibraryDLLInitialize"})
        EXPECT_NE(dlsym(module.handle, name), nullptr) << name;
    // Nothing else of the library or the product is visible to the host.
    for (const char* name : {"_Z19MCreateVST3Instancev", "EnsureModuleInstance", "_Z20EnsureModuleInstancev",
                             "_Z21MCreateModuleInstancev"})
        EXPECT_EQ(dlsym(module.handle, name), nullptr) << name;
}

TEST(Vst3Module, GetPluginFactoryAnswersTheSameFactoryWithAReferenceEachTime)
{
    BundleModule& module = TheModule();
    ASSERT_NE(module.factory, nullptr);
    IPluginFactory* second = module.getFactory();
    EXPECT_EQ(second, module.factory);
    EXPECT_EQ(second->addRef(), 3u);
    EXPECT_EQ(second->release(), 2u);
    second->release();
    auto* factory3 = Query<IPluginFactory3>(module.factory);
    ASSERT_NE(factory3, nullptr);
    factory3->release();
}

TEST(Vst3Module, FactoryInformation)
{
    IPluginFactory* factory = TheModule().factory;
    ASSERT_NE(factory, nullptr);
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Vantrel");
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
    EXPECT_NE(std::string(info.url), "");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo plain;
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_EQ(std::memcmp(plain.cid, "VantrelpKstnKstn", 16), 0);
    EXPECT_EQ(plain.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(plain.category, "Audio Module Class");
    EXPECT_STREQ(plain.name, "Kestrune");
    EXPECT_NE(factory->getClassInfo(1, &plain), kResultOk);

    auto* factory2 = Query<IPluginFactory2>(factory);
    ASSERT_NE(factory2, nullptr);
    PClassInfo2 info2;
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, "VantrelpKstnKstn", 16), 0);
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx|Tools");
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "8.10");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.5.2");
    factory2->release();

    auto* factory3 = Query<IPluginFactory3>(factory);
    ASSERT_NE(factory3, nullptr);
    PClassInfoW wide;
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(ReadString16(wide.name, 64), u"Kestrune");
    EXPECT_STREQ(wide.category, "Audio Module Class");
    EXPECT_STREQ(wide.subCategories, "Fx|Tools");
    EXPECT_EQ(ReadString16(wide.version, 64), u"8.10");
    EXPECT_EQ(ReadString16(wide.sdkVersion, 64), u"VST 3.5.2");
    factory3->release();
}

TEST(Vst3Module, CreateInstanceRefusesAnotherClassOrInterface)
{
    IPluginFactory* factory = TheModule().factory;
    ASSERT_NE(factory, nullptr);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance("VantrelpKstnXXXX", IComponent::iid.Data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(kKestruneClassID, IPlugView::iid.Data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

// The context stays with the factory until the host lets go of it at the
// end of the process (checked in the library's own tests).
TEST(Vst3Module, TheFactoryKeepsTheHostContext)
{
    auto* factory3 = Query<IPluginFactory3>(TheModule().factory);
    ASSERT_NE(factory3, nullptr);
    HostApplication& context = TheBundleProcess().context;
    HostApplication passing;
    EXPECT_EQ(factory3->setHostContext(nullptr), kInvalidArgument);
    ASSERT_EQ(factory3->setHostContext(&passing), kResultOk);
    EXPECT_EQ(passing.references, 2u);
    ASSERT_EQ(factory3->setHostContext(&context), kResultOk);
    EXPECT_EQ(passing.references, 1u);
    EXPECT_EQ(context.references, 2u);
    factory3->release();
}

// --- One object, every role ---------------------------------------------------------------------

TEST_F(Vst3Host, OneObjectIsComponentProcessorAndController)
{
    for (const InterfaceID* iid : {&IComponent::iid, &IAudioProcessor::iid, &IEditController::iid,
                                   &IEditController2::iid, &IMidiMapping::iid, &IUnitInfo::iid, &FUnknown::iid}) {
        FUnknown* found = nullptr;
        ASSERT_EQ(component->queryInterface(iid->Data(), (void**)&found), kResultOk);
        found->release();
    }
    void* connection = reinterpret_cast<void*>(1);
    EXPECT_EQ(component->queryInterface(IConnectionPoint::iid.Data(), &connection), kNoInterface);
    EXPECT_EQ(connection, nullptr);
    TUID cid;
    EXPECT_EQ(component->getControllerClassId(cid), kNotImplemented);
}

TEST_F(Vst3Host, TerminateAndInitialiseAgainKeepsOneParameterSet)
{
    const int32_t count = controller->getParameterCount();
    ASSERT_EQ(component->terminate(), kResultOk);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), count);
}

// --- Buses and arrangements --------------------------------------------------------------------------

// The product is a stereo effect without MIDI: one audio bus each way and
// no event bus.
TEST_F(Vst3Host, BusesOfTheProduct)
{
    struct Case {
        int32_t type, direction;
        int32_t count;
        const char16_t* name;
    };
    const Case cases[] = {
        {kAudio, kInput, 1, u"Stereo In"},
        {kAudio, kOutput, 1, u"Stereo Out"},
        {kEvent, kInput, 0, nullptr},
        {kEvent, kOutput, 0, nullptr},
        {2, kInput, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.direction));
        EXPECT_EQ(component->getBusCount(c.type, c.direction), c.count);
        BusInfo info;
        EXPECT_EQ(component->getBusInfo(c.type, c.direction, c.count, info), kResultFalse);
        EXPECT_EQ(component->activateBus(c.type, c.direction, c.count, 1), kResultFalse);
        if (c.count == 0)
            continue;
        ASSERT_EQ(component->getBusInfo(c.type, c.direction, 0, info), kResultOk);
        EXPECT_EQ(info.mediaType, c.type);
        EXPECT_EQ(info.direction, c.direction);
        EXPECT_EQ(ReadString16(info.name, 128), c.name);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        EXPECT_EQ(component->activateBus(c.type, c.direction, 0, 0), kResultOk);
    }
}

// Two channels per bus: an arrangement of more channels, or of none, on
// either side is refused and stereo offered on that side, both sides
// holding what the host reads back.
TEST_F(Vst3Host, SpeakerArrangementTable)
{
    struct Case {
        SpeakerArrangement in, out;
        tresult result;
        SpeakerArrangement readIn, readOut;
    };
    const Case cases[] = {
        {SpeakerArr::kMono, SpeakerArr::kStereo, kResultOk, SpeakerArr::kMono, SpeakerArr::kStereo},
        {SpeakerArr::kMono, SpeakerArr::kMono, kResultOk, SpeakerArr::kMono, SpeakerArr::kMono},
        {SpeakerArr::kStereo, SpeakerArr::kMono, kResultOk, SpeakerArr::kStereo, SpeakerArr::kMono},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, kResultOk, SpeakerArr::kStereo, SpeakerArr::kStereo},
        {SpeakerArr::k51, SpeakerArr::kStereo, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo},
        {SpeakerArr::kMono, SpeakerArr::k71Cine, kResultFalse, SpeakerArr::kMono, SpeakerArr::kStereo},
        {SpeakerArr::k71Cine, SpeakerArr::k51, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo},
        // A bus without speakers is refused as well.
        {SpeakerArr::kEmpty, SpeakerArr::kMono, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kMono},
        {SpeakerArr::kMono, SpeakerArr::kEmpty, kResultFalse, SpeakerArr::kMono, SpeakerArr::kStereo},
        {SpeakerArr::kMono, SpeakerArr::kMono, kResultOk, SpeakerArr::kMono, SpeakerArr::kMono},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        SpeakerArrangement in = c.in;
        SpeakerArrangement out = c.out;
        EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), c.result);
        SpeakerArrangement read = 0;
        ASSERT_EQ(processor->getBusArrangement(kInput, 0, read), kResultOk);
        EXPECT_EQ(read, c.readIn);
        ASSERT_EQ(processor->getBusArrangement(kOutput, 0, read), kResultOk);
        EXPECT_EQ(read, c.readOut);
        BusInfo info;
        ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
        EXPECT_EQ(info.channelCount, GetChannelCount(c.readIn));
        ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
        EXPECT_EQ(info.channelCount, GetChannelCount(c.readOut));
    }
    SpeakerArrangement read = 0;
    EXPECT_EQ(processor->getBusArrangement(kOutput, 1, read), kResultFalse);
    EXPECT_EQ(processor->getBusArrangement(kInput, 1, read), kResultFalse);
}

// --- Parameters ------------------------------------------------------------------------------------------

// The product shows the host its one automatable declaration, then the
// bypass and the 130 MIDI controllers.
TEST_F(Vst3Host, ParameterIdentifierTable)
{
    struct Case {
        int32_t index;
        ParamID id;
        const char16_t* title;
        int32_t stepCount;
        double defaultValue;
        int32_t flags;
    };
    const Case cases[] = {
        {0, kDelayID, u"Delay", 0, 0.5, ParameterInfo::kCanAutomate},
        {1, kBypassID, u"Bypass", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
        {2, 10000, u"Controller 1", 0, 0.0, ParameterInfo::kNoFlags},
        {9, 10007, u"Controller 8", 0, 0.0, ParameterInfo::kNoFlags},
        {129, 10127, u"Controller 128", 0, 0.0, ParameterInfo::kNoFlags},
        {131, 10129, u"Controller 130", 0, 0.0, ParameterInfo::kNoFlags},
    };
    ASSERT_EQ(controller->getParameterCount(), 132);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(Title(info), c.title);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.unitId, kRootUnitId);
    }
    // Every controller in between: its id and number in order.
    for (int32_t i = 2; i < 132; ++i) {
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, ParamID(10000 + i - 2));
        EXPECT_EQ(Title(info), u"Controller " + Decimal(i - 1));
    }
    ParameterInfo info;
    EXPECT_EQ(controller->getParameterInfo(132, info), kResultFalse);
    EXPECT_EQ(controller->getParamNormalized(kDelayID), 0.5);
    EXPECT_EQ(controller->getParamNormalized(kBypassID), 0.0);
}

TEST_F(Vst3Host, MIDIControllersMapToTheirParameters)
{
    auto* mapping = Query<IMidiMapping>(component);
    ASSERT_NE(mapping, nullptr);
    for (int16_t controllerNumber : {int16_t(0), int16_t(7), int16_t(127), int16_t(128), int16_t(129)}) {
        for (int32_t bus : {0, 3}) {
            ParamID id = 0;
            EXPECT_EQ(mapping->getMidiControllerAssignment(bus, int16_t(bus * 5), controllerNumber, id), kResultOk);
            EXPECT_EQ(id, ParamID(10000 + controllerNumber));
        }
    }
    mapping->release();
}

// Delay runs from -32 to 32 samples over the normalised range.
TEST_F(Vst3Host, DelayValueTexts)
{
    struct Case {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {0.0, u"-32 samples"}, {0.25, u"-16 samples"}, {0.5, u"0 samples"}, {0.75, u"16 samples"}, {1.0, u"32 samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        String128 text;
        ASSERT_EQ(controller->getParamStringByValue(kDelayID, c.value, text), kResultOk);
        EXPECT_EQ(ReadString16(text), c.text);
        std::u16string typed = c.text;
        double value = -1.0;
        ASSERT_EQ(controller->getParamValueByString(kDelayID, typed.data(), value), kResultOk);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    String128 text;
    // The bypass text follows the plug-in's state, not the value given.
    ASSERT_EQ(controller->getParamStringByValue(kBypassID, 1.0, text), kResultOk);
    EXPECT_EQ(ReadString16(text), u"Off");
    EXPECT_EQ(controller->getParamStringByValue(10000, 0.5, text), kResultFalse);
    char16_t input[] = u"16 samples";
    double value = -1.0;
    EXPECT_EQ(controller->getParamValueByString(kBypassID, input, value), kResultFalse);
    EXPECT_EQ(controller->getParamValueByString(10007, input, value), kResultFalse);
}

// --- Processing ----------------------------------------------------------------------------------------------

TEST_F(Vst3Host, ProcessingSetUpRefuses64BitSamples)
{
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ(processor->setupProcessing(setup), kResultFalse);
    EXPECT_EQ(processor->setProcessing(1), kNotImplemented);
}

// Only the last point of a queue counts: Delay jumps to 32 samples at
// offset 100, so the line starts empty there and the input comes out 32
// samples later.
TEST_F(Vst3Host, AParameterQueueTakesEffectAtItsLastOffset)
{
    instance.Activate();
    StereoBlock block(256);
    ParameterChanges changes;
    changes.Add(kDelayID, 10, 0.0);
    changes.Add(kDelayID, 50, 0.25);
    changes.Add(kDelayID, 100, 1.0);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < 100; ++i)
            ASSERT_EQ(block.out[c][i], block.in[c][i]) << c << " " << i;
        for (size_t i = 100; i < 132; ++i)
            ASSERT_EQ(block.out[c][i], 0.0f) << c << " " << i;
        for (size_t i = 132; i < 256; ++i)
            ASSERT_EQ(block.out[c][i], block.in[c][i - 32]) << c << " " << i;
    }
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 1.0);
    // The delay the track adds is its tail.
    EXPECT_EQ(processor->getTailSamples(), 32u);
}

// A block of no samples is a host's flush: its changes apply at once and
// are in the state saved right after it, the bypass included; a new
// instance loading that state plays bypassed.
TEST_F(Vst3Host, AFlushAppliesItsChangesBeforeTheStateIsSaved)
{
    instance.Activate();
    StereoBlock flush(0);
    ParameterChanges changes;
    changes.Add(kDelayID, 0, 0.25);
    changes.Add(kBypassID, 0, 1.0);
    flush.data.inputParameterChanges = &changes;
    EXPECT_EQ(processor->process(flush.data), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 0.25);
    EXPECT_EQ(controller->getParamNormalized(kBypassID), 1.0);

    Instance second(host);
    ASSERT_TRUE(second.IsMade());
    second.Activate();
    MemoryStream state;
    state.bytes = instance.SaveState();
    ASSERT_EQ(second.component->setState(&state), kResultOk);
    EXPECT_DOUBLE_EQ(second.controller->getParamNormalized(kDelayID), 0.25);
    EXPECT_EQ(second.controller->getParamNormalized(kBypassID), 1.0);
    ASSERT_EQ(second.LoadState("<settings InvertPhase=\"1\" Bypass=\"1\"/>"), kResultOk);
    StereoBlock block(64);
    ASSERT_EQ(second.processor->process(block.data), kResultOk);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(block.out[0][i], block.in[0][i]) << i;
}

// The controller answers what the host set, at once, and what the plug-in
// itself holds after a state was loaded.
TEST_F(Vst3Host, TheControllerFollowsTheHostAndTheState)
{
    instance.Activate();
    EXPECT_EQ(controller->setParamNormalized(kDelayID, 0.75), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 0.75);
    EXPECT_EQ(controller->setParamNormalized(kBypassID, 1.0), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kBypassID), 1.0);
    EXPECT_EQ(controller->setParamNormalized(kDelayID, 1.5), kResultFalse);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 0.75);

    ASSERT_EQ(instance.LoadState("<settings/>"), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 0.5);
    EXPECT_EQ(controller->getParamNormalized(kBypassID), 0.0);
    EXPECT_EQ(controller->setParamNormalized(kDelayID, 0.125), kResultOk);
    MemoryStream state;
    state.bytes = instance.SaveState();
    EXPECT_EQ(controller->setComponentState(&state), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 0.5);
}

TEST_F(Vst3Host, ABlockWithoutBusesStillTakesItsChanges)
{
    instance.Activate();
    ProcessData data = {};
    data.numSamples = 64;
    ParameterChanges changes;
    changes.Add(kDelayID, 0, 0.75);
    data.inputParameterChanges = &changes;
    EXPECT_EQ(processor->process(data), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kDelayID), 0.75);
}

// The product takes no MIDI: notes in a block change nothing of its audio
// and nothing comes back, while the block's parameter change still holds.
TEST_F(Vst3Host, EventsBesideAChangeLeaveTheAudioToTheChange)
{
    instance.Activate();
    StereoBlock block(128);
    EventList input;
    input.AddNoteOn(0, 0, 60, 1.0f);
    input.AddNoteOn(20, 2, 61, 0.0f);
    input.AddNoteOff(40, 1, 62, 0.5f);
    EventList output;
    ParameterChanges changes;
    changes.Add(kDelayID, 0, 0.5 + 8.0 / 64.0);
    block.data.inputEvents = &input;
    block.data.outputEvents = &output;
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    EXPECT_TRUE(output.events.empty());
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(block.out[0][i], 0.0f) << i;
    for (size_t i = 8; i < 128; ++i)
        ASSERT_EQ(block.out[0][i], block.in[0][i - 8]) << i;
}

// No view is attached, so no host run loop is offered, and the host calls
// nothing but process: the library's own message thread runs the deferred
// program changes, so 200 of them, two a block, leave the A-H slot of the
// last (199: H) within a second.
TEST_F(Vst3Host, ProgramChangesReachTheSlotWithNoViewAttached)
{
    instance.Activate();
    auto slot = [&] {
        const std::string state = instance.SaveState();
        return MKestruneState(std::vector<uint8_t>(state.begin(), state.end())).GetInteger("PresetIndex", -1);
    };
    ASSERT_EQ(slot(), 0);
    StereoBlock block(256);
    for (int program = 0; program < 200; program += 2) {
        uint8_t bytes[2][3] = {{0xC0, uint8_t(program), 0}, {0xC0, uint8_t(program + 1), 0}};
        EventList input;
        for (int i = 0; i < 2; ++i) {
            Event e = {};
            e.sampleOffset = 100 * i;
            e.type = Event::kDataEvent;
            e.data.size = 3;
            e.data.bytes = bytes[i];
            input.events.push_back(e);
        }
        block.data.inputEvents = &input;
        ASSERT_EQ(processor->process(block.data), kResultOk);
    }
    block.data.inputEvents = nullptr;
    // A second of blocks at the host's pace, then the state.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(processor->process(block.data), kResultOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(slot(), 7);
}

// The stored polarity and found delay of a track shape its output.
TEST_F(Vst3Host, StoredPolarityAndDelayShapeTheOutput)
{
    struct Case {
        int invert;
        int requestedDelay;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {0, 7}, {1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.invert) + " " + std::to_string(c.requestedDelay));
        Instance track(host);
        ASSERT_TRUE(track.IsMade());
        track.Activate();
        ASSERT_EQ(track.LoadState("<settings InvertPhase=\"" + std::to_string(c.invert) + "\" RequestedDelay=\"" +
                                  std::to_string(c.requestedDelay) + "\"/>"),
                  kResultOk);
        EXPECT_EQ(track.processor->getTailSamples(), uint32_t(c.requestedDelay));
        StereoBlock block(64);
        ASSERT_EQ(track.processor->process(block.data), kResultOk);
        const float sign = c.invert ? -1.0f : 1.0f;
        for (size_t channel = 0; channel < 2; ++channel) {
            for (size_t i = 0; i < 64; ++i) {
                const float expected = i < size_t(c.requestedDelay) ? 0.0f : sign * block.in[channel][i - c.requestedDelay];
                ASSERT_EQ(block.out[channel][i], expected) << channel << " " << i;
            }
        }
    }
}

// A track at default settings hands back every bit of an impulse train from
// its first sample; with the Delay changed once (here in the first block's
// queue) the same bits come shifted by it.
TEST_F(Vst3Host, AnImpulseTrainPassesBitExact)
{
    for (const int32_t delay : {0, 5, 32}) {
        SCOPED_TRACE(delay);
        Instance track(host);
        ASSERT_TRUE(track.IsMade());
        track.Activate();
        constexpr int32_t kBlock = 128;
        std::vector<float> played, heard;
        for (int32_t block = 0; block < 6; ++block) {
            StereoBlock data(kBlock);
            for (int32_t i = 0; i < kBlock; ++i) {
                const int32_t n = block * kBlock + i;
                const float value = n % 50 != 0 ? 0.0f : n % 100 == 0 ? 1.0f : -0.375f;
                data.in[0][size_t(i)] = data.in[1][size_t(i)] = value;
            }
            ParameterChanges changes;
            if (block == 0 && delay != 0) {
                changes.Add(kDelayID, 0, double(delay + 32) / 64.0);
                data.data.inputParameterChanges = &changes;
            }
            ASSERT_EQ(track.processor->process(data.data), kResultOk);
            EXPECT_EQ(data.out[0], data.out[1]);
            played.insert(played.end(), data.in[0].begin(), data.in[0].end());
            heard.insert(heard.end(), data.out[0].begin(), data.out[0].end());
        }
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], i < size_t(delay) ? 0.0f : played[i - size_t(delay)]) << i;
    }
}

// The bypass parameter passes the input unchanged, polarity and all.
TEST_F(Vst3Host, BypassParameter)
{
    instance.Activate();
    ASSERT_EQ(instance.LoadState("<settings InvertPhase=\"1\"/>"), kResultOk);
    StereoBlock block(64);
    ParameterChanges changes;
    changes.Add(kBypassID, 0, 1.0);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(kBypassID), 1.0);
    String128 text;
    ASSERT_EQ(controller->getParamStringByValue(kBypassID, 0.0, text), kResultOk);
    EXPECT_EQ(ReadString16(text), u"On");
    StereoBlock next(64);
    ASSERT_EQ(processor->process(next.data), kResultOk);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(next.out[1][i], next.in[1][i]) << i;
}

TEST_F(Vst3Host, AProcessContextIsRead)
{
    instance.Activate();
    ProcessContext context = {};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kTimeSigValid;
    context.sampleRate = 48000.0;
    context.tempo = 90.0;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    for (int32_t b = 0; b < 3; ++b) {
        context.projectTimeMusic = 17.5 + b * 0.1;
        StereoBlock block(64);
        block.data.processContext = &context;
        EXPECT_EQ(processor->process(block.data), kResultOk);
        EXPECT_EQ(block.out[0][10], block.in[0][10]);
    }
}

// --- Latency ---------------------------------------------------------------------------------------------------

// The Latency value (seconds, up to 0.1) is reported in whole samples of
// the host's rate. A changed value tells the host to read it again; a new
// rate comes with activation, when the host reads it anyway.
TEST_F(Vst3Host, LatencyTable)
{
    struct Case {
        const char* stored;
        double sampleRate;
        uint32_t samples;
        bool reported;
    };
    const Case cases[] = {
        {"0.0104", 48000.0, 499, true}, {"0.0025", 44100.0, 110, true}, {"0.1", 96000.0, 9600, true},
        {"0.5", 48000.0, 4800, false},  {"-1", 48000.0, 0, true},       {"0", 44100.0, 0, false},
    };
    ComponentHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        instance.Activate(c.sampleRate);
        handler.calls.clear();
        ASSERT_EQ(instance.LoadState(std::string("<settings parameterLatency=\"") + c.stored + "\"/>"), kResultOk);
        EXPECT_EQ(processor->getLatencySamples(), c.samples);
        EXPECT_EQ(handler.calls, c.reported ? std::vector<std::string>{"restart 8"} : std::vector<std::string>{});
    }
    // The tail of a track that adds no delay is none.
    EXPECT_EQ(processor->getTailSamples(), 0u);
}

// --- State ---------------------------------------------------------------------------------------------------

TEST_F(Vst3Host, StateRoundTripAcrossInstances)
{
    instance.Activate();
    ASSERT_EQ(instance.LoadState("<settings parameterGroupEnum=\"C\" InvertPhase=\"1\" RequestedDelay=\"3\" "
                                 "parameterMaxDelay=\"0.02\"/>"),
              kResultOk);
    StereoBlock block(32);
    ParameterChanges changes;
    changes.Add(kDelayID, 0, 0.5 + 4.0 / 64.0);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);

    const std::string saved = instance.SaveState();
    MemoryStream controllerState;
    ASSERT_EQ(controller->getState(&controllerState), kResultOk);
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, controllerState.bytes);

    Instance second(host);
    ASSERT_TRUE(second.IsMade());
    second.Activate();
    EXPECT_DOUBLE_EQ(second.controller->getParamNormalized(kDelayID), 0.5);
    MemoryStream componentState;
    componentState.bytes = saved;
    EXPECT_EQ(second.component->setState(&componentState), kResultOk);
    EXPECT_EQ(second.controller->setComponentState(&controllerState), kResultOk);
    EXPECT_DOUBLE_EQ(second.controller->getParamNormalized(kDelayID), 0.5 + 4.0 / 64.0);
    controllerState.position = 0;
    EXPECT_EQ(second.controller->setState(&controllerState), kResultOk);
    EXPECT_DOUBLE_EQ(second.controller->getParamNormalized(kDelayID), 0.5 + 4.0 / 64.0);
    EXPECT_EQ(second.SaveState(), saved);
    // It aligns as the first did: inverted, 3 found plus 4 manual samples.
    EXPECT_EQ(second.processor->getTailSamples(), 7u);
    StereoBlock next(32);
    ASSERT_EQ(second.processor->process(next.data), kResultOk);
    for (size_t i = 7; i < 32; ++i)
        ASSERT_EQ(next.out[0][i], -next.in[0][i - 7]) << i;
}

TEST_F(Vst3Host, StateFailuresAreAnsweredAsFailures)
{
    MemoryStream refusing;
    refusing.failWrites = true;
    EXPECT_NE(component->getState(&refusing), kResultOk);
    EXPECT_NE(component->getState(nullptr), kResultOk);

    ASSERT_EQ(instance.LoadState("<settings parameterDelay=\"16\"/>"), kResultOk);
    const std::string before = instance.SaveState();
    struct Case {
        const char* name;
        std::string bytes;
        int32_t failReadsFrom;
    };
    // A stream that fails after its first piece: what was read would load.
    const std::string padded = "<settings parameterDelay=\"0\"/>" + std::string(2000, ' ');
    const Case cases[] = {
        {"not XML", std::string("\x01\x02not xml at all", 16), -1},
        {"nothing", std::string(), -1},
        {"cut compressed data", before.substr(0, before.size() / 2), -1},
        {"a read fails part way", padded, 1024},
        {"the first read fails", before, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        stream.bytes = c.bytes;
        stream.failReadsFrom = c.failReadsFrom;
        EXPECT_EQ(component->setState(&stream), kResultFalse);
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), 0.75);
        EXPECT_EQ(instance.SaveState(), before);
    }
    EXPECT_EQ(component->setState(nullptr), kResultFalse);
}

// A host restoring a large state waits no longer than a time-out far above
// the read; one that unpacks past what compressed data may is refused as
// fast and leaves the state as it was.
TEST_F(Vst3Host, LargeStatesLoadOrAreRefusedInTime)
{
    for (const large_xml::LargeState& c : large_xml::LargeStates()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(instance.LoadState("<settings parameterDelay=\"0\"/>"), kResultOk);
        const std::string before = instance.SaveState();
        MemoryStream stream;
        stream.bytes = c.bytes;
        tresult answer = kResultFalse;
        EXPECT_LT(large_xml::ThreadSecondsOf([&] { answer = component->setState(&stream); }), large_xml::kReadTimeOutSeconds);
        EXPECT_EQ(answer, c.loads ? kResultOk : kResultFalse);
        // Delay 16 of -32 .. 32; a refused state leaves the 0 loaded before.
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(kDelayID), c.loads ? 0.75 : 0.5);
        if (!c.loads) {
            EXPECT_EQ(instance.SaveState(), before);
        }
    }
}

// --- The editor view -------------------------------------------------------------------------------------------

// Without a display the view is made on the headless window system: it
// reports the editor's size before the first attach and can be attached and
// removed again and again.
TEST_F(Vst3Host, ViewOnTheHeadlessWindowSystem)
{
    ScopedEnvironment forced("KESTRUNE_WINDOW_SYSTEM", "headless");
    EXPECT_EQ(controller->createView("other"), nullptr);
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "HWND"), kResultFalse);

    ViewRect first{1, 2, 3, 4};
    ASSERT_EQ(view->getSize(&first), kResultOk);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_GT(first.right, 100);
    EXPECT_GT(first.bottom, 50);

    // setFrame and removed answer kResultFalse by the adapter's rule.
    PlugFrame frame;
    EXPECT_EQ(view->setFrame(&frame), kResultFalse);
    for (int opening = 0; opening < 2; ++opening) {
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
        ViewRect shown{};
        ASSERT_EQ(view->getSize(&shown), kResultOk);
        EXPECT_EQ(shown.right - shown.left, first.right);
        EXPECT_EQ(shown.bottom - shown.top, first.bottom);
        EXPECT_EQ(view->removed(), kResultFalse);
    }
    EXPECT_EQ(view->setFrame(nullptr), kResultFalse);

    auto* same = Query<IPlugView>(view);
    EXPECT_EQ(same, view);
    same->release();
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(IPlugFrame::iid.Data(), &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(view->release(), 0u);
}

// On a display the attached view is a mapped child of the host's window at
// the size getSize reported, and paints, driven without a run loop; removed,
// it leaves the window; attached again, it comes back.
TEST_F(Vst3Host, ViewInsideTheHostsWindowOnADisplay)
{
    X11TestHost display;
    if (display.GetDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    const int width = size.right - size.left;
    const int height = size.bottom - size.top;
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 50);
    const Window parent = display.MakeParent(width, height);
    PlugFrame frame;
    view->setFrame(&frame);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
        std::vector<Window> children;
        ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; }));
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Show(children[0]).viewable; }));
        const X11TestHost::Shown shown = display.Show(children[0]);
        EXPECT_EQ(shown.width, width);
        EXPECT_EQ(shown.height, height);
        // Caption, texts and frames: far more than a blank window's one colour.
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.CountColours(children[0]) >= 8; }))
            << display.CountColours(children[0]) << " colours";
        view->removed();
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.Children(parent).empty(); }));
    }
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
}

// The whole life of a host that shows the editor once and unloads the
// library, in a process of its own, the editor painted at the GPU level:
// afterwards the library is gone, none of its threads is left, the host's X
// error handler is its own again and an error on the host's connection
// reaches it. The exit code tells which check failed.
int ShowTheEditorAndUnload(X11TestHost& display, int gpu)
{
    TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    WriteUnloadGPUSettings(gpu);
    HostApplication context;
    const long threadsBefore = X11TestHost::CountThreads();
    void* handle = dlopen(KESTRUNE_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return 10;
    auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
    if (!entry || !exit || !getFactory || !entry(handle))
        return 11;
    IPluginFactory* factory = getFactory();
    void* object = nullptr;
    if (factory->createInstance(kKestruneClassID, IComponent::iid.Data(), &object) != kResultOk)
        return 12;
    auto* component = static_cast<IComponent*>(object);
    auto* controller = Query<IEditController>(component);
    if (!controller || component->initialize(&context) != kResultOk || controller->initialize(&context) != kResultOk)
        return 13;
    IPlugView* view = controller->createView("editor");
    ViewRect size{};
    if (!view || view->getSize(&size) != kResultOk)
        return 14;
    const Window parent = display.MakeParent(size.right, size.bottom);
    if (view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") != kResultOk ||
        !X11TestHost::WaitFor([&] { return display.Children(parent).size() == 1; }))
        return 15;
    if (const int unseen = CheckDriverThreadsPaint(gpu, threadsBefore))
        return unseen;
    view->removed();
    view->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    factory->release();
    exit();
    dlclose(handle);
    return display.CheckNothingLeftAfterUnload(KESTRUNE_VST3_MODULE, parent, threadsBefore);
}

class Vst3ModuleUnload : public ::testing::TestWithParam<UnloadLevel> {};

TEST_P(Vst3ModuleUnload, AfterTheEditorTheLibraryLeavesNothingBehind)
{
    X11TestHost display;
    if (display.GetDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    ExpectTheUnloadLeavesNothing(display, &ShowTheEditorAndUnload, GetParam().gpu);
}

INSTANTIATE_TEST_SUITE_P(PaintedAtEachLevel, Vst3ModuleUnload, ::testing::ValuesIn(kUnloadLevels));

// A host that ends its process with exit() holding the module and an
// instance that plays: it never calls ModuleExit, never releases the
// controller or the factory. The exit codes below the host's status tell
// which step failed.
[[noreturn]] void ExitWithTheInstanceOpen(const host_exit::Case& c, X11TestHost& display)
{
    HostApplication context;
    host_exit::BeforeTheInstance(c);
    void* handle = dlopen(KESTRUNE_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry")) : nullptr;
    auto getFactory = handle ? reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory")) : nullptr;
    if (!entry || !getFactory || !entry(handle))
        std::_Exit(10);
    HostedInstance instance(getFactory(), kKestruneClassID, context);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    if (!instance.IsMade() || instance.processor->setupProcessing(setup) != kResultOk ||
        instance.component->setActive(1) != kResultOk)
        std::_Exit(11);
    instance.processor->setProcessing(1);
    if (c.editor != host_exit::Editor::kNever) {
        IPlugView* view = instance.controller->createView("editor");
        ViewRect size{};
        if (!view || view->getSize(&size) != kResultOk)
            std::_Exit(12);
        const Window parent = display.MakeParent(size.right - size.left, size.bottom - size.top);
        // Painted by our message thread: this host offers no run loop.
        std::vector<Window> children;
        if (view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") != kResultOk ||
            !X11TestHost::WaitFor([&] {
                return (children = display.Children(parent)).size() == 1 && display.CountColours(children[0]) >= 8;
            }))
            std::_Exit(13);
        if (c.editor == host_exit::Editor::kClosed) {
            view->removed();
            view->release();
        }
    }
    // Playing: every block opens a new cycle of the instances' group.
    ProcessContext transport = {};
    transport.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
    transport.sampleRate = 48000.0;
    transport.tempo = 120.0;
    StereoBlock block(512);
    block.data.processContext = &transport;
    IAudioProcessor* processor = instance.processor;
    host_exit::Exit(c, [processor, &block, &transport] {
        processor->process(block.data);
        transport.projectTimeSamples += 512;
        transport.projectTimeMusic = double(transport.projectTimeSamples) / 24000.0;
    });
}

// Its status is the host's, whatever the editor and the audio thread were
// doing: no signal, no sanitizer report, no hang.
TEST(Vst3HostExit, AHostThatExitsWithoutModuleExitEndsWithItsStatus)
{
    X11TestHost display;
    host_exit::ExpectEveryCaseToEndWithTheHostsStatus(display.GetDisplay() != nullptr, [&](const host_exit::Case& c) {
        TemporaryHome home;
        ExitWithTheInstanceOpen(c, display);
    });
    if (display.GetDisplay() == nullptr)
        GTEST_SKIP() << "no X display: the editor's cases did not run";
}

TEST_F(Vst3Host, AViewMayOutliveItsController)
{
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    instance.Release();
    ViewRect rect{0, 0, 10, 10};
    EXPECT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->release(), 0u);
}

}  // namespace
