#pragma once

// The plug-in object that the format harnesses create through the installed
// factory: the fake effect of the plug-in tests with four parameters, a
// stored "gain" for state round trips and switches for failures.

#include <memory>
#include <stdexcept>

#include "formats/instance/MFormatInstance.h"
#include "io/MXMLItem.h"
#include "tests/plugin/PluginTestSupport.h"

namespace format_test {

struct Options {
    int32_t buses = 1;
    int32_t channelsPerBus = 2;
    int32_t latency = 0;
    int32_t parameters = 4;
    bool midiIn = false;
    bool midiOut = false;
    bool failCreation = false;
};

inline Options& CurrentOptions()
{
    static Options options;
    return options;
}

inline plugin_test::Journal& SharedJournal()
{
    static plugin_test::Journal journal;
    return journal;
}

class TestEffect : public plugin_test::FakeEffect {
public:
    TestEffect(const Options& options)
        : FakeEffect(SharedJournal(), options.latency, options.buses, options.channelsPerBus),
          registry(SharedJournal(), options.parameters)
    {
        SetParameterRegistry(&registry);
        fVisibleParameterCount = options.parameters;
        fTotalParameterCount = options.parameters;
        fAcceptsMIDIInput = options.midiIn ? 1 : 0;
        fProducesMIDIOutput = options.midiOut ? 1 : 0;
    }

    void Store(XMLStoreContext& context) override
    {
        if (context.IsWriting()) {
            context.item->SetAttribute("gain", MString::FromDouble(gain, 6));
        } else {
            gain = context.item->GetAttribute("gain", "0").ToDouble();
            ++loads;
        }
    }

    void Process(float** inputs, float** outputs, int32_t samples) override
    {
        ++processCalls;
        if (throwInProcess)
            throw std::runtime_error("effect failed");
        FakeEffect::Process(inputs, outputs, samples);
    }

    plugin_test::FakeRegistry registry;
    double gain = 0.5;
    int loads = 0;
    int processCalls = 0;
    bool throwInProcess = false;
};

inline MAudioPlugin* CreateTestEffect()
{
    if (CurrentOptions().failCreation)
        throw std::runtime_error("no effect");
    return new TestEffect(CurrentOptions());
}

// Installs the factory with the given options for one test.
struct FactoryScope {
    explicit FactoryScope(const Options& options = Options())
    {
        CurrentOptions() = options;
        SharedJournal().Clear();
        previous = SetPluginObjectFactory(&CreateTestEffect);
    }
    ~FactoryScope() { SetPluginObjectFactory(previous); }
    MPluginObjectFactory previous;
};

}  // namespace format_test
