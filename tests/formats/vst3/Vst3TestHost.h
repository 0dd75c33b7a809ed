#pragma once
// The host side of the VST3 interfaces for tests: a host application,
// memory streams, parameter change queues, event lists, a component
// handler, a plug frame and a run loop that record what the plug-in asks of
// them, and a temporary home for the library's data folders.

#include <ftw.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/vst3/Vst3EditController.h"
#include "tests/support/OwnHome.h"

namespace Vst3Test {

using namespace Vst3;

// Host objects live on the test's stack: reference counting is kept but
// never deletes.
template <class Interface>
class StackObject : public Interface {
public:
    tresult queryInterface(const TUID iid, void** object) override
    {
        if (FUnknown::iid.Matches(iid) || Interface::iid.Matches(iid)) {
            *object = static_cast<Interface*>(this);
            addRef();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++references; }
    uint32_t release() override { return --references; }

    std::atomic<uint32_t> references{1};
};

class HostApplication : public StackObject<IHostApplication> {
public:
    tresult getName(String128 name) override
    {
        CopyString16(name, 128, u"Test Host");
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kResultFalse;
    }
};

class MemoryStream : public StackObject<IBStream> {
public:
    tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override
    {
        if (failReadsFrom >= 0 && position >= failReadsFrom)
            return kResultFalse;
        const int32_t count = std::max(0, std::min(numBytes, int32_t(bytes.size()) - position));
        std::copy(bytes.begin() + position, bytes.begin() + position + count, static_cast<char*>(buffer));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }
    tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override
    {
        if (failWrites)
            return kResultFalse;
        const char* data = static_cast<const char*>(buffer);
        bytes.insert(bytes.end(), data, data + numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64_t pos, int32_t mode, int64_t* result) override
    {
        position = int32_t(mode == kIBSeekSet ? pos : mode == kIBSeekCur ? position + pos : int64_t(bytes.size()) + pos);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult tell(int64_t* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    std::string bytes;
    int32_t position = 0;
    bool failWrites = false;
    // Reads starting at or after this position fail (none when negative).
    int32_t failReadsFrom = -1;
};

class ParamValueQueue final : public StackObject<IParamValueQueue> {
public:
    explicit ParamValueQueue(ParamID parameter) : id(parameter) {}
    ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return int32_t(points.size()); }
    tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[size_t(index)].first;
        value = points[size_t(index)].second;
        return kResultOk;
    }
    tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) override
    {
        index = getPointCount();
        points.emplace_back(sampleOffset, value);
        return kResultOk;
    }

    ParamID id;
    std::vector<std::pair<int32_t, double>> points;
};

class ParameterChanges : public StackObject<IParameterChanges> {
public:
    int32_t getParameterCount() override { return int32_t(queues.size()); }
    IParamValueQueue* getParameterData(int32_t index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[size_t(index)] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) override
    {
        index = getParameterCount();
        queues.emplace_back(id);
        return &queues.back();
    }
    // Adds a point to the queue of the id (made when missing).
    void Add(ParamID id, int32_t offset, double value)
    {
        for (ParamValueQueue& queue : queues) {
            if (queue.id == id) {
                queue.points.emplace_back(offset, value);
                return;
            }
        }
        queues.emplace_back(id);
        queues.back().points.emplace_back(offset, value);
    }

    std::deque<ParamValueQueue> queues; // stable addresses
};

class EventList : public StackObject<IEventList> {
public:
    int32_t getEventCount() override { return int32_t(events.size()); }
    tresult getEvent(int32_t index, Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kResultFalse;
        e = events[size_t(index)];
        return kResultOk;
    }
    tresult addEvent(Event& e) override
    {
        events.push_back(e);
        return kResultOk;
    }
    void AddNoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity)
    {
        Event e = {};
        e.sampleOffset = offset;
        e.type = Event::kNoteOnEvent;
        e.noteOn.channel = channel;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        e.noteOn.noteId = -1;
        events.push_back(e);
    }
    void AddNoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity)
    {
        Event e = {};
        e.sampleOffset = offset;
        e.type = Event::kNoteOffEvent;
        e.noteOff.channel = channel;
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = velocity;
        e.noteOff.noteId = -1;
        events.push_back(e);
    }

    std::vector<Event> events;
};

class ComponentHandler : public StackObject<IComponentHandler> {
public:
    tresult beginEdit(ParamID id) override
    {
        calls.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue value) override
    {
        calls.push_back("perform " + std::to_string(id));
        values.push_back(value);
        return kResultOk;
    }
    tresult endEdit(ParamID id) override
    {
        calls.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult restartComponent(int32_t flags) override
    {
        calls.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }

    std::vector<std::string> calls;
    std::vector<double> values;
};

class PlugFrame : public StackObject<IPlugFrame> {
public:
    tresult resizeView(IPlugView*, ViewRect* newSize) override
    {
        sizes.push_back(*newSize);
        return kResultOk;
    }
    std::vector<ViewRect> sizes;
};

// A host's run loop: what the plug-in registered, and one turn of the loop
// on the calling thread (the handler when the descriptor is readable, the
// timer when its interval passed).
class RunLoop : public StackObject<IRunLoop> {
public:
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override
    {
        ++registrations;
        events = handler;
        descriptor = fd;
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override
    {
        if (handler == events)
            events = nullptr;
        return kResultOk;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override
    {
        ++registrations;
        timer = handler;
        interval = milliseconds;
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override
    {
        if (handler == timer)
            timer = nullptr;
        return kResultOk;
    }
    void Turn()
    {
        if (events != nullptr) {
            pollfd readable{descriptor, POLLIN, 0};
            if (poll(&readable, 1, 0) > 0)
                events->onFDIsSet(descriptor);
        }
        const auto now = std::chrono::steady_clock::now();
        if (timer != nullptr && now - lastTimer >= std::chrono::milliseconds(interval)) {
            lastTimer = now;
            timer->onTimer();
        }
    }

    int registrations = 0;
    IEventHandler* events = nullptr;
    ITimerHandler* timer = nullptr;
    FileDescriptor descriptor = -1;
    TimerInterval interval = 0;
    std::chrono::steady_clock::time_point lastTimer{};
};

// A frame or a host context that may offer the run loop (none while null).
template <class HostObject>
class RunLoopOffering : public HostObject {
public:
    tresult queryInterface(const TUID iid, void** object) override
    {
        if (runLoop != nullptr && IRunLoop::iid.Matches(iid))
            return runLoop->queryInterface(iid, object);
        return HostObject::queryInterface(iid, object);
    }
    RunLoop* runLoop = nullptr;
};

// A host's frame set on a view, offering the host's run loop, which the
// test turns.
struct FrameWithRunLoop {
    explicit FrameWithRunLoop(IPlugView& view)
    {
        frame.runLoop = &runLoop;
        view.setFrame(&frame);
    }
    RunLoop runLoop;
    RunLoopOffering<PlugFrame> frame;
};

template <class Interface>
Interface* Query(FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.Data(), &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// One instance of a factory's class as a host drives it: created through
// the factory and initialised once per role; terminated twice and released
// when it goes.
class HostedInstance {
public:
    HostedInstance(IPluginFactory* factory, const char* classID, FUnknown& host)
    {
        void* object = nullptr;
        if (factory == nullptr || factory->createInstance(classID, IComponent::iid.Data(), &object) != kResultOk)
            return;
        component = static_cast<IComponent*>(object);
        processor = Query<IAudioProcessor>(component);
        controller = Query<IEditController>(component);
        if (processor == nullptr || controller == nullptr || component->initialize(&host) != kResultOk ||
            controller->initialize(&host) != kResultOk)
            Release();
    }
    ~HostedInstance() { Release(); }
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;

    bool IsMade() const noexcept { return component != nullptr && processor != nullptr && controller != nullptr; }

    // Ends the instance as a host does: the count the component's last
    // release answers (0: deleted); 0 when there was none.
    uint32_t Release()
    {
        if (component == nullptr)
            return 0;
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        component->terminate();
        if (processor != nullptr)
            processor->release();
        const uint32_t left = component->release();
        component = nullptr;
        processor = nullptr;
        controller = nullptr;
        return left;
    }

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// A stereo block of the given length: input channels filled with a ramp.
struct StereoBlock {
    explicit StereoBlock(int32_t samples) : in(2, std::vector<float>(size_t(samples))), out(2, std::vector<float>(size_t(samples)))
    {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < samples; ++i)
                in[size_t(c)][size_t(i)] = 0.001f * float(i + 1) * (c == 0 ? 1.0f : -1.0f);
        inPointers[0] = in[0].data();
        inPointers[1] = in[1].data();
        outPointers[0] = out[0].data();
        outPointers[1] = out[1].data();
        inBus.numChannels = 2;
        inBus.silenceFlags = 0;
        inBus.channelBuffers32 = inPointers;
        outBus.numChannels = 2;
        outBus.silenceFlags = 0;
        outBus.channelBuffers32 = outPointers;
        data = ProcessData{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = samples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }

    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    float* inPointers[2];
    float* outPointers[2];
    AudioBusBuffers inBus;
    AudioBusBuffers outBus;
    ProcessData data;
};

// A temporary folder that stands for the user's home and the machine-wide
// data folder while it lives, so the library's module makes its folders
// there and never in the real home. Removed with its contents at the end.
class TemporaryHome {
public:
    TemporaryHome()
    {
        fRoot = own_home::MakeTemporaryFolder("kestrune-vst3");
        if (fRoot.empty())
            return;
        const std::string machine = fRoot + "/machine";
        mkdir(machine.c_str(), 0700);
        setenv("HOME", fRoot.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("VANTREL_MACHINE_DATA", machine.c_str(), 1);
    }
    ~TemporaryHome()
    {
        if (!fRoot.empty())
            nftw(fRoot.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); },
                 16, FTW_DEPTH | FTW_PHYS);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& GetRoot() const noexcept { return fRoot; }

private:
    std::string fRoot;
};

}  // namespace Vst3Test
