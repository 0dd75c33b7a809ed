// Whatever a plug-in throws from inside a host's call stays in the adapter:
// the call answers the format's failure value and a foreign exception is
// reported under the entry point's full name.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MException.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "io/MModule.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginInstance.h"
#include "tests/formats/vst3/Vst3TestHost.h"

namespace {

using namespace Vst3;

enum class Thrown { None, BadAlloc, LengthError, Int, MException };

// Each value picks what ThrowConfigured raises; None lets the plug-in body return normally, so the
// test can check that a normal answer differs from the failure value.
const char* ThrownName(Thrown thrown)
{
    switch (thrown) {
    case Thrown::None:
        return "nothing";
    case Thrown::BadAlloc:
        return "std::bad_alloc";
    case Thrown::LengthError:
        return "std::length_error";
    case Thrown::Int:
        return "int";
    case Thrown::MException:
        return "MException";
    }
    // Reached only for a value outside the enum, so every path still returns a string for the
    // trace message.
    return "";
}

// Both plug-in instances read this flag; the test sets it just before one host call and puts it
// back to None right after, so the adapters' own set-up and tear-down calls never throw.
Thrown gThrown = Thrown::None;

// Called first in each overridden text or size method, so a configured exception leaves the
// plug-in before its value is returned; the MException case goes through MThrowUntranslated, which
// the test counts as the plug-in's own refusal.
void ThrowConfigured()
{
    switch (gThrown) {
    case Thrown::None:
        return;
    case Thrown::BadAlloc:
        throw std::bad_alloc();
    case Thrown::LengthError:
        throw std::length_error("vector");
    case Thrown::Int:
        throw 7;
    case Thrown::MException:
        MThrowUntranslated("Refused.");
    }
}

// A plug-in whose texts throw what the case asks for.
struct ThrowingPlugin : MAudioPlugin {
    // One visible parameter, so index 0, which every entry asks about, is valid; two channels each
    // way, named "1" and "2".
    ThrowingPlugin()
    {
        fProductName = "Kestrune";
        for (int32_t i = 0; i < 2; ++i) {
            fInputChannelNames.Add(MString::FromInteger(i + 1));
            fOutputChannelNames.Add(MString::FromInteger(i + 1));
        }
        fChannelsPerBus = 2;
        fVisibleParameterCount = 1;
    }
    int32_t GetParameterCount() override { return 1; }
    MString GetParameterID(int32_t) override { return "Gain"; }
    int32_t GetParameterType(int32_t) override { return 0; }
    MString GetParameterUnitsName(int32_t) override
    {
        ThrowConfigured();
        return "dB";
    }
    MString GetParameterValueNameFrom01(int32_t, double) override
    {
        ThrowConfigured();
        return "0.5";
    }
    double ParseParameterValueName(int32_t, const MString&) override
    {
        ThrowConfigured();
        return 0.5;
    }
    int32_t GetInternalTailSize() override
    {
        ThrowConfigured();
        return 5;
    }
    int32_t GetInternalLatency() override
    {
        ThrowConfigured();
        return 3;
    }
};

// A function-local static, so RecordReport, a plain function used as the report hook, reaches the
// list without captured state.
std::vector<std::string>& Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

void RecordReport(const MString& text)
{
    // Kept as UTF-8 bytes so the reports compare directly with std::string values.
    const MCHARBuffer bytes = text.ToUTF8(true);
    Reports().push_back(bytes.GetPointer());
}

// Answers only the version query (2400); every other host opcode gets 0.
Vst2::VstIntPtr HostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

// One host call: what it answers (the format's own value, as a number).
struct EntryCase {
    const char* format;
    const char* entryPoint; // the full name a foreign exception is reported under
    int64_t failure;        // the answer when the body throws
    // Each call gets both adapters and uses only the one of its own format.
    int64_t (*call)(Vst2::AEffect* vst2, MAudioPluginVST3Adapter* vst3);
};

const EntryCase kEntries[] = {
    {"VST2", "MAudioPluginVSTAdapter::getParameterLabel", 0,
     [](Vst2::AEffect* effect, MAudioPluginVST3Adapter*) -> int64_t {
         // Prefilled with a non-empty text, so the outcomes differ: a label written as "dB" gives
         // 1, and a label left empty by the failure gives 0, the entry's failure value.
         char text[64] = "unchanged";
         effect->dispatcher(effect, Vst2::effGetParamLabel, 0, 0, text, 0.0f);
         // A failed label leaves an empty text in the host's buffer.
         return text[0] == 0 ? 0 : 1;
     }},
    {"VST2", "MAudioPluginVSTAdapter::getGetTailSize", 0,
     [](Vst2::AEffect* effect, MAudioPluginVST3Adapter*) -> int64_t {
         // A normal answer is the plug-in's tail of 5, which differs from the failure value 0.
         return effect->dispatcher(effect, Vst2::effGetTailSize, 0, 0, nullptr, 0.0f);
     }},
    {"VST3", "MAudioPluginVST3Adapter::getTailSamples", 0,
     [](Vst2::AEffect*, MAudioPluginVST3Adapter* adapter) -> int64_t { return adapter->getTailSamples(); }},
    {"VST3", "MAudioPluginVST3Adapter::getLatencySamples", 0,
     [](Vst2::AEffect*, MAudioPluginVST3Adapter* adapter) -> int64_t { return adapter->getLatencySamples(); }},
    {"VST3", "MAudioPluginVST3Adapter::getParamStringByValue", kResultFalse,
     [](Vst2::AEffect*, MAudioPluginVST3Adapter* adapter) -> int64_t {
         String128 text{};
         return adapter->getParamStringByValue(0, 0.5, text);
     }},
    {"VST3", "MAudioPluginVST3Adapter::getParamValueByString", kResultFalse,
     [](Vst2::AEffect*, MAudioPluginVST3Adapter* adapter) -> int64_t {
         char16 text[] = u"0.5";
         ParamValue value = 0.0;
         return adapter->getParamValueByString(0, text, value);
     }},
};

TEST(EntryPointExceptions, NoExceptionReachesTheHostAndForeignOnesAreReported)
{
    EnsureModuleInstance();
    // The VST2 adapter is opened before any entry is dispatched to it.
    auto* vst2 = new Vst2::MAudioPluginVSTAdapter(&HostCallback, MPluginInstance::Adopt(new ThrowingPlugin()));
    Vst2::AEffect* effect = vst2->getAeffect();
    effect->dispatcher(effect, Vst2::effOpen, 0, 0, nullptr, 0.0f);
    auto* vst3 = new MAudioPluginVST3Adapter(MPluginInstance::Adopt(new ThrowingPlugin()));
    Vst3Test::HostApplication host;
    // The VST3 entry points are used only after initialize succeeds with the test host.
    ASSERT_EQ(vst3->initialize(&host), kResultOk);

    // The hook is swapped only around the loop, so reports from set-up are not recorded; the
    // previous hook comes back after the loop.
    const MDebugReportHook previous = SetDebugReportHook(RecordReport);
    for (const EntryCase& entry : kEntries) {
        // Six entries times five cases give 30 host calls, each starting with an empty report
        // list.
        for (const Thrown thrown : {Thrown::None, Thrown::BadAlloc, Thrown::LengthError, Thrown::Int, Thrown::MException}) {
            SCOPED_TRACE(std::string(entry.format) + " " + entry.entryPoint + " throwing " + ThrownName(thrown));
            Reports().clear();
            gThrown = thrown;
            // If the call lets an exception out, the answer stays -1, which is neither 0 nor
            // kResultFalse, so the answer check fails as well.
            int64_t answer = -1;
            EXPECT_NO_THROW(answer = entry.call(effect, vst3));
            // Reset before the checks, so nothing after this point throws.
            gThrown = Thrown::None;
            if (thrown == Thrown::None) {
                // For example, getLatencySamples then answers the plug-in's 3, not the failure
                // value 0.
                EXPECT_NE(answer, entry.failure);
                EXPECT_TRUE(Reports().empty());
            } else if (thrown == Thrown::MException) {
                // An MException is the plug-in's own refusal: failed, not reported.
                EXPECT_EQ(answer, entry.failure);
                EXPECT_TRUE(Reports().empty());
            } else {
                EXPECT_EQ(answer, entry.failure);
                // Exactly one report, for example "SYSTEM EXCEPTION!
                // MAudioPluginVST3Adapter::getTailSamples", for each foreign exception.
                EXPECT_EQ(Reports(), std::vector<std::string>{std::string("SYSTEM EXCEPTION! ") + entry.entryPoint});
            }
        }
    }
    SetDebugReportHook(previous);

    vst3->terminate();
    // An answer of 0 means that releasing dropped the last reference the test holds to the VST3
    // adapter.
    EXPECT_EQ(vst3->release(), 0u);
    // Closes the VST2 adapter after the checks and after the report hook has been restored.
    effect->dispatcher(effect, Vst2::effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
