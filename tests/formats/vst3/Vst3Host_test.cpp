// The host's view of the built VST3 bundle: everything goes through dlopen,
// the exported module entries and the factory, as in a real host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/formats/vst3/Vst3TestHost.h"

using namespace Vst3;
using namespace Vst3Test;

namespace {

using GetFactoryFunction = IPluginFactory* (*)();
using EntryFunction = bool (*)(void*);
using ExitFunction = bool (*)();

constexpr char kClassID[] = "VantrelpKstnKstn";

class Module {
public:
    Module()
    {
        handle = dlopen(KESTRUNE_VST3_MODULE, RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
        exit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
        getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
        if (entry != nullptr && entry(handle) && getFactory != nullptr)
            factory = getFactory();
    }
    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (exit != nullptr)
            exit();
        // The module stays mapped: one process-wide allocation of the
        // library (176 bytes, made with the first instance) is not freed at
        // unload, and LeakSanitizer would report it after dlclose.
    }

    void* handle = nullptr;
    EntryFunction entry = nullptr;
    ExitFunction exit = nullptr;
    GetFactoryFunction getFactory = nullptr;
    IPluginFactory* factory = nullptr;
};

Module& TheModule()
{
    static Module module;
    return module;
}

template <class Interface>
Interface* Query(FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.Data(), &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

std::u16string Title(const ParameterInfo& info)
{
    return ReadString16(info.title, 128);
}

// One instance as a host drives it: created through the factory,
// initialised twice (once per role), terminated twice.
class Vst3Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        factory = TheModule().factory;
        ASSERT_NE(factory, nullptr) << dlerror();
        void* object = nullptr;
        ASSERT_EQ(factory->createInstance(kClassID, IComponent::iid.Data(), &object), kResultOk);
        component = static_cast<IComponent*>(object);
        processor = Query<IAudioProcessor>(component);
        controller = Query<IEditController>(component);
        ASSERT_NE(processor, nullptr);
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
    }
    void TearDown() override
    {
        if (component == nullptr)
            return;
        controller->terminate();
        component->terminate();
        controller->release();
        processor->release();
        EXPECT_EQ(component->release(), 0u);
        EXPECT_EQ(host.references, 1u);
    }

    void Activate(double sampleRate = 48000.0)
    {
        ProcessSetup setup{kRealtime, kSample32, 512, sampleRate};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(1), kResultOk);
    }

    int32_t FindParameter(const std::u16string& title)
    {
        for (int32_t i = 0; i < controller->getParameterCount(); ++i) {
            ParameterInfo info;
            controller->getParameterInfo(i, info);
            if (Title(info) == title)
                return int32_t(info.id);
        }
        return -1;
    }

    HostApplication host;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// --- Module and factory ---------------------------------------------------------------------

TEST(Vst3Module, ExportsTheLinuxAndBundleEntries)
{
    Module& module = TheModule();
    ASSERT_NE(module.handle, nullptr) << dlerror();
    for (const char* name : {"ModuleEntry", "ModuleExit", "GetPluginFactory", "bundleEntry", "bundleExit"})
        EXPECT_NE(dlsym(module.handle, name), nullptr) << name;
    // Nothing else of the library is visible to the host.
    EXPECT_EQ(dlsym(module.handle, "MCreateVST3Instance"), nullptr);
    EXPECT_EQ(dlsym(module.handle, "_Z20MCreateVST3Instancev"), nullptr);
}

TEST(Vst3Module, GetPluginFactoryAnswersTheSameFactoryWithAReferenceEachTime)
{
    Module& module = TheModule();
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
    EXPECT_EQ(factory->createInstance(kClassID, IPlugView::iid.Data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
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

TEST_F(Vst3Host, BusesOfAStereoEffectWithMIDI)
{
    struct Case {
        int32_t type, direction, index;
        const char16_t* name;
        int32_t channels, busType;
        uint32_t flags;
    };
    const Case cases[] = {
        {kAudio, kInput, 0, u"Stereo In", 2, kMain, BusInfo::kDefaultActive},
        {kAudio, kOutput, 0, u"Stereo Out", 2, kMain, BusInfo::kDefaultActive},
        {kEvent, kInput, 0, u"Midi In", 16, kMain, BusInfo::kDefaultActive},
        {kEvent, kOutput, 0, u"Midi Out", 16, kMain, BusInfo::kDefaultActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.direction));
        EXPECT_EQ(component->getBusCount(c.type, c.direction), 1);
        BusInfo info;
        ASSERT_EQ(component->getBusInfo(c.type, c.direction, c.index, info), kResultOk);
        EXPECT_EQ(info.mediaType, c.type);
        EXPECT_EQ(info.direction, c.direction);
        EXPECT_EQ(ReadString16(info.name, 128), c.name);
        EXPECT_EQ(info.channelCount, c.channels);
        EXPECT_EQ(info.busType, c.busType);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(component->getBusInfo(c.type, c.direction, 1, info), kResultFalse);
        EXPECT_EQ(component->activateBus(c.type, c.direction, 0, 0), kResultOk);
        EXPECT_EQ(component->activateBus(c.type, c.direction, 1, 1), kResultFalse);
    }
    BusInfo info;
    EXPECT_EQ(component->getBusCount(2, kInput), 0);
    EXPECT_EQ(component->getBusInfo(2, kInput, 0, info), kResultFalse);
    EXPECT_EQ(component->activateBus(2, kInput, 0, 1), kResultFalse);
}

TEST_F(Vst3Host, SpeakerArrangementsAreTakenOnBothSidesOrOffered)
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
        // More channels than a bus holds: stereo is offered on that side.
        {SpeakerArr::k51, SpeakerArr::kStereo, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo},
        {SpeakerArr::kMono, SpeakerArr::k71Cine, kResultFalse, SpeakerArr::kMono, SpeakerArr::kStereo},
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
        component->getBusInfo(kAudio, kInput, 0, info);
        EXPECT_EQ(info.channelCount, GetChannelCount(c.readIn));
    }
    SpeakerArrangement read = 0;
    EXPECT_EQ(processor->getBusArrangement(kOutput, 1, read), kResultFalse);
}

// --- Parameters ------------------------------------------------------------------------------------------

TEST_F(Vst3Host, ParameterIdentifiers)
{
    const int32_t count = controller->getParameterCount();
    const int32_t pluginParameters = count - 131;
    ASSERT_GE(pluginParameters, 0);
    for (int32_t i = 0; i < count; ++i) {
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.unitId, kRootUnitId);
        if (i < pluginParameters) {
            EXPECT_EQ(info.id, ParamID(i));
            EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
            EXPECT_TRUE(info.stepCount == 0 || info.stepCount == 1);
        } else if (i == pluginParameters) {
            EXPECT_EQ(info.id, 32767u);
            EXPECT_EQ(Title(info), u"Bypass");
            EXPECT_EQ(info.stepCount, 1);
            EXPECT_EQ(info.defaultNormalizedValue, 0.0);
            EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
        } else {
            const int32_t c = i - pluginParameters - 1;
            EXPECT_EQ(info.id, ParamID(10000 + c));
            std::u16string expected = u"Controller ";
            for (char digit : std::to_string(c + 1))
                expected += char16_t(digit);
            EXPECT_EQ(Title(info), expected);
            EXPECT_EQ(info.stepCount, 0);
            EXPECT_EQ(info.flags, ParameterInfo::kNoFlags);
        }
    }
    ParameterInfo info;
    EXPECT_EQ(controller->getParameterInfo(count, info), kResultFalse);
}

TEST_F(Vst3Host, PassThroughParametersAsTheHostSeesThem)
{
    struct Case {
        const char16_t* title;
        int32_t stepCount;
        double defaultValue;
    };
    const Case cases[] = {{u"Level", 0, 1.0}, {u"Phase Invert", 1, 0.0}};
    ASSERT_EQ(controller->getParameterCount(), 2 + 131);
    for (int32_t i = 0; i < 2; ++i) {
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(Title(info), cases[i].title);
        EXPECT_EQ(info.stepCount, cases[i].stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, cases[i].defaultValue);
        EXPECT_EQ(controller->getParamNormalized(ParamID(i)), cases[i].defaultValue);
    }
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

TEST_F(Vst3Host, ValueTexts)
{
    String128 text;
    ASSERT_EQ(controller->getParamStringByValue(0, 0.5, text), kResultOk);
    EXPECT_EQ(ReadString16(text), u"50 %");
    ASSERT_EQ(controller->getParamStringByValue(1, 1.0, text), kResultOk);
    EXPECT_EQ(ReadString16(text), u"On");
    // The bypass text follows the plug-in's state, not the value given.
    ASSERT_EQ(controller->getParamStringByValue(32767, 1.0, text), kResultOk);
    EXPECT_EQ(ReadString16(text), u"Off");
    EXPECT_EQ(controller->getParamStringByValue(10000, 0.5, text), kResultFalse);

    char16_t input[] = u"25 %";
    double value = -1.0;
    ASSERT_EQ(controller->getParamValueByString(0, input, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.25);
    EXPECT_EQ(controller->getParamValueByString(32767, input, value), kResultFalse);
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

TEST_F(Vst3Host, LatencyAndTail)
{
    Activate();
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    // The pass-through effect names no tail of its own: infinite.
    EXPECT_EQ(processor->getTailSamples(), kInfiniteTail);
}

TEST_F(Vst3Host, AParameterChangeTakesEffectAtItsOffset)
{
    Activate();
    StereoBlock block(256);
    ParameterChanges changes;
    // Only the last point of a queue counts.
    changes.Add(0, 10, 0.1);
    changes.Add(0, 50, 0.9);
    changes.Add(0, 100, 0.5);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    for (int32_t i : {0, 10, 50, 99})
        EXPECT_FLOAT_EQ(block.out[0][size_t(i)], block.in[0][size_t(i)]) << i;
    for (int32_t i : {100, 101, 255}) {
        EXPECT_FLOAT_EQ(block.out[0][size_t(i)], 0.5f * block.in[0][size_t(i)]) << i;
        EXPECT_FLOAT_EQ(block.out[1][size_t(i)], 0.5f * block.in[1][size_t(i)]) << i;
    }
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.5);
}

TEST_F(Vst3Host, AnEmptyBlockReadsNoChanges)
{
    Activate();
    StereoBlock block(0);
    ParameterChanges changes;
    changes.Add(0, 0, 0.25);
    block.data.inputParameterChanges = &changes;
    EXPECT_EQ(processor->process(block.data), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 1.0);
}

TEST_F(Vst3Host, BypassParameter)
{
    Activate();
    StereoBlock block(64);
    ParameterChanges changes;
    changes.Add(32767, 0, 1.0);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(32767), 1.0);
    String128 text;
    ASSERT_EQ(controller->getParamStringByValue(32767, 0.0, text), kResultOk);
    EXPECT_EQ(ReadString16(text), u"On");
}

TEST_F(Vst3Host, NotesReachTheEffectAtTheirOffsets)
{
    Activate();
    StereoBlock block(256);
    EventList input;
    input.AddNoteOn(32, 2, 60, 100.0f / 127.0f);
    input.AddNoteOn(64, 0, 61, 0.0f); // a note-on without velocity is a note-off
    input.AddNoteOff(200, 1, 62, 0.5f);
    EventList output;
    block.data.inputEvents = &input;
    block.data.outputEvents = &output;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    ASSERT_EQ(output.events.size(), 3u);
    struct Expected {
        int32_t offset;
        uint16_t type;
        int16_t channel, pitch;
        float velocity;
    };
    const Expected expected[] = {
        {32, Event::kNoteOnEvent, 2, 60, 100.0f / 127.0f},
        {64, Event::kNoteOffEvent, 0, 61, 0.0f},
        {200, Event::kNoteOffEvent, 1, 62, 63.0f / 127.0f},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Event& e = output.events[i];
        EXPECT_EQ(e.sampleOffset, expected[i].offset) << i;
        EXPECT_EQ(e.type, expected[i].type) << i;
        EXPECT_EQ(e.busIndex, 0);
        const int16_t channel = e.type == Event::kNoteOnEvent ? e.noteOn.channel : e.noteOff.channel;
        const int16_t pitch = e.type == Event::kNoteOnEvent ? e.noteOn.pitch : e.noteOff.pitch;
        const float velocity = e.type == Event::kNoteOnEvent ? e.noteOn.velocity : e.noteOff.velocity;
        const int32_t noteId = e.type == Event::kNoteOnEvent ? e.noteOn.noteId : e.noteOff.noteId;
        EXPECT_EQ(channel, expected[i].channel) << i;
        EXPECT_EQ(pitch, expected[i].pitch) << i;
        EXPECT_FLOAT_EQ(velocity, expected[i].velocity) << i;
        EXPECT_EQ(noteId, -1);
    }
}

TEST_F(Vst3Host, MIDIOutputWaitsForABlockWithAnOutputList)
{
    Activate();
    StereoBlock block(128);
    EventList input;
    input.AddNoteOn(0, 0, 60, 1.0f);
    block.data.inputEvents = &input;
    ASSERT_EQ(processor->process(block.data), kResultOk);
    StereoBlock next(128);
    EventList output;
    next.data.outputEvents = &output;
    ASSERT_EQ(processor->process(next.data), kResultOk);
    ASSERT_EQ(output.events.size(), 1u);
    EXPECT_EQ(output.events[0].noteOn.pitch, 60);
}

TEST_F(Vst3Host, ABlockWithoutBusesStillTakesItsChanges)
{
    Activate();
    ProcessData data = {};
    data.numSamples = 64;
    ParameterChanges changes;
    changes.Add(1, 0, 1.0);
    data.inputParameterChanges = &changes;
    EXPECT_EQ(processor->process(data), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(1), 1.0);
}

TEST_F(Vst3Host, AProcessContextIsRead)
{
    Activate();
    ProcessContext context = {};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kTimeSigValid;
    context.sampleRate = 48000.0;
    context.tempo = 90.0;
    context.projectTimeMusic = 17.5;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    StereoBlock block(64);
    block.data.processContext = &context;
    EXPECT_EQ(processor->process(block.data), kResultOk);
    EXPECT_FLOAT_EQ(block.out[0][10], block.in[0][10]);
}

// --- State ---------------------------------------------------------------------------------------------------

TEST_F(Vst3Host, StateRoundTrip)
{
    Activate();
    StereoBlock block(32);
    ParameterChanges changes;
    changes.Add(0, 0, 0.25);
    changes.Add(1, 0, 1.0);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);

    MemoryStream componentState;
    MemoryStream controllerState;
    ASSERT_EQ(component->getState(&componentState), kResultOk);
    ASSERT_EQ(controller->getState(&controllerState), kResultOk);
    EXPECT_FALSE(componentState.bytes.empty());
    EXPECT_EQ(componentState.bytes, controllerState.bytes);

    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(kClassID, IComponent::iid.Data(), &object), kResultOk);
    auto* second = static_cast<IComponent*>(object);
    ASSERT_EQ(second->initialize(&host), kResultOk);
    auto* secondController = Query<IEditController>(second);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(0), 1.0);
    componentState.position = 0;
    EXPECT_EQ(second->setState(&componentState), kResultOk);
    EXPECT_EQ(secondController->setComponentState(&controllerState), kNotImplemented);
    EXPECT_EQ(secondController->setState(&controllerState), kResultOk);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(0), 0.25);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(1), 1.0);
    secondController->release();
    second->terminate();
    EXPECT_EQ(second->release(), 0u);
}

TEST_F(Vst3Host, StateFailuresAreAnsweredAsFailures)
{
    MemoryStream refusing;
    refusing.failWrites = true;
    EXPECT_NE(component->getState(&refusing), kResultOk);
    EXPECT_NE(component->getState(nullptr), kResultOk);

    MemoryStream garbage;
    garbage.bytes = std::string("\x01\x02not xml at all", 16);
    EXPECT_EQ(component->setState(&garbage), kResultFalse);
    EXPECT_EQ(component->setState(nullptr), kResultFalse);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 1.0);
}

// --- The editor view -------------------------------------------------------------------------------------------

TEST_F(Vst3Host, ViewSizeNegotiationWithoutAGUI)
{
    EXPECT_EQ(controller->createView("other"), nullptr);
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);

    // No editor can be made: the rectangle stays as the host gave it.
    ViewRect rect{1, 2, 300, 200};
    EXPECT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 200);
    EXPECT_EQ(view->canResize(), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&rect), kResultFalse);
    EXPECT_EQ(view->onSize(&rect), kResultFalse);

    PlugFrame frame;
    EXPECT_EQ(view->setFrame(&frame), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(view->onFocus(1), kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->setFrame(nullptr), kResultFalse);
    EXPECT_EQ(view->removed(), kResultFalse);

    auto* same = Query<IPlugView>(view);
    EXPECT_EQ(same, view);
    same->release();
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(IPlugFrame::iid.Data(), &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(view->release(), 0u);
}

TEST_F(Vst3Host, AViewMayOutliveItsController)
{
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    controller->terminate();
    component->terminate();
    controller->release();
    processor->release();
    EXPECT_EQ(component->release(), 0u);
    component = nullptr;
    ViewRect rect{0, 0, 10, 10};
    EXPECT_EQ(view->getSize(&rect), kResultOk);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->release(), 0u);
}

}  // namespace
