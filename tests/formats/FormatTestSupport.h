#pragma once

// What the format harnesses share: the library's product installed for one
// test (the plug-in tests' gain effect with the tests' own identity, or the
// product itself), the effect behind a plug-in object, and HOME and data
// folders of the test's own, where the plug-in object's configuration files
// go.

#include <cstdint>

#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginInstance.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/TestEffect.h"

namespace format_test {

// Input buses of the next effect made: two give the plug-in object a
// side-chain.
inline int32_t& NextInputBuses()
{
    static int32_t buses = 1;
    return buses;
}

class MFormatTestEffect : public MTestEffect {
public:
    MFormatTestEffect() { fDescription.inputBusCount = NextInputBuses(); }
    int32_t GetTailSize() override { return fTailSize; }

    // Negative: the tail never ends.
    int32_t fTailSize = 7;
};

inline int64_t FormatTestEffectInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    if (object == nullptr && !MTestEffect::FailCreation())
        object = static_cast<MPlugin*>(new MFormatTestEffect());
    return TestEffectInterface(object, code, arguments);
}

// The effect of a plug-in object made over either interface function.
template <class Effect = MTestEffect>
Effect& EffectOf(MAudioPlugin& plugin)
{
    auto& bridge = static_cast<MAudioEffectPluginToAudioPluginAdapter&>(plugin);
    return *static_cast<Effect*>(static_cast<MPlugin*>(bridge.GetEffect()));
}

// Installs a product (its interface function and its description) for one
// test and puts back the one before.
template <MPluginInterfaceFunction Interface, const MProductDescription& (*Description)() = &TestProductDescription>
class InstalledInterfaceTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        NextInputBuses() = 1;
        MTestEffect::FailCreation() = false;
        fPreviousInterface = SetPluginInterface(Interface);
        fPreviousDescription = SetProductDescription(&Description());
    }
    void TearDown() override
    {
        SetPluginInterface(fPreviousInterface);
        SetProductDescription(fPreviousDescription);
        MTestEffect::FailCreation() = false;
        NextInputBuses() = 1;
        DataFoldersTest::TearDown();
    }

private:
    MPluginInterfaceFunction fPreviousInterface = nullptr;
    const MProductDescription* fPreviousDescription = nullptr;
};

using FormatTest = InstalledInterfaceTest<&FormatTestEffectInterface>;

}  // namespace format_test
