/*
 * Tests the plug-in calling convention from both sides: the argument block, the effect's interface
 * function, loading through MPluginSystem, the host's dispatch of codes, and MPlugin's parameter
 * storage in XML and its randomisation. Most tests load the test effect through Loaded, which owns
 * the host and through it the effect. The XML tests use a bare MTestEffect and call the static
 * declaration helpers directly. Shared state lives in function-local statics and in MRandom's
 * seeds, so tests reset what they read.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "core/MRandom.h"
#include "io/MXMLItem.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginHost.h"
#include "plugin/MPluginSystem.h"
#include "tests/plugin/TestEffect.h"

namespace {

// Tracked destructors append their id here, so a test can see which owned entries were deleted and
// in what order.
std::vector<int>& DeletedOrder()
{
    static std::vector<int> order;
    return order;
}

struct Tracked : MObject {
    explicit Tracked(int id) : fId(id) {}
    ~Tracked() override { DeletedOrder().push_back(fId); }
    int fId;
};

// Loads the test effect under module name "Test" on construction and deletes the host on
// destruction, which also releases the effect; result keeps Load's code, so tests check it before
// touching host, and Effect() is valid only after a successful load.
struct Loaded {
    MPluginSystem system;
    MAudioEffectPluginHost* host = nullptr;
    int32_t result = 0;

    Loaded() { result = system.Load("Test", &TestEffectInterface, &host); }
    ~Loaded() { delete host; }
    MTestEffect& Effect() { return *static_cast<MTestEffect*>(static_cast<MPlugin*>(host->GetPluginObject())); }
};

TEST(PluginArguments, LayoutAndOwnedEntriesDeletedLastFirst)
{
    // The test pins the layout: value must start 8 bytes into each entry.
    EXPECT_EQ(offsetof(MPluginArguments::Entry, value), 8u);
    DeletedOrder().clear();
    {
        MPluginArguments arguments;
        arguments.SetOwned(0, new Tracked(0));
        arguments.SetValue(1, 42);
        arguments.SetOwned(2, new Tracked(2));
        EXPECT_EQ(arguments.entries[1].kind, MPluginArguments::KindValue);
    }
    // Only the two owned entries are deleted when the block goes out of scope, highest index first
    // (entry 2, then 0); the plain value in entry 1 is not deleted.
    EXPECT_EQ(DeletedOrder(), (std::vector<int>{2, 0}));
}

TEST(PluginInterface, NullObjectCreatesForCode8AndCode0)
{
    const int before = MTestEffect::LiveCount();
    // With a null object, code 8 creates an effect without arguments and code 1 on that object
    // releases it, as the live count rising by one and falling back shows.
    void* object = reinterpret_cast<void*>(TestEffectInterface(nullptr, 8, nullptr));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(MTestEffect::LiveCount(), before + 1);
    MPluginArguments release;
    EXPECT_EQ(TestEffectInterface(object, 1, &release), 0);
    EXPECT_EQ(MTestEffect::LiveCount(), before);

    int hostMark = 0;
    // Code 0 creates from a null object as well, taking the host context as its first value; the
    // second value is zero here.
    MPluginArguments attach(reinterpret_cast<uintptr_t>(&hostMark), 0);
    void* attached = reinterpret_cast<void*>(TestEffectInterface(nullptr, 0, &attach));
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(static_cast<MPlugin*>(attached)->CallHost(3, nullptr), -1);  // no callback given
    TestEffectInterface(attached, 1, &release);
    EXPECT_EQ(MTestEffect::LiveCount(), before);
}

TEST(PluginSystem, LoadInitialisesAndHostDeletionReleasesEffect)
{
    const int before = MTestEffect::LiveCount();
    {
        Loaded loaded;
        ASSERT_EQ(loaded.result, MPluginSystem::kLoaded);
        ASSERT_NE(loaded.host, nullptr);
        // Load records the owning system and module name on the host, initialises the effect
        // exactly once and points the host at the effect's own description.
        EXPECT_EQ(loaded.host->fOwner, &loaded.system);
        EXPECT_EQ(loaded.host->fModuleName, MString("Test"));
        MTestEffect& effect = loaded.Effect();
        EXPECT_EQ(effect.fInitializeCount, 1);
        EXPECT_EQ(loaded.host->fDescription, &effect.GetDescription());
        // A fresh effect uses its own lock, and its description points at its own context; flags
        // and maximum block size are whatever the test effect's description sets.
        EXPECT_EQ(effect.GetLockPointer(), &effect.GetOwnLock());
        const MPluginDescription& d = effect.GetDescription();
        EXPECT_EQ(d.flags, 0x122u);
        EXPECT_EQ(d.maximumBlockSize, 0x7fffffff);
        EXPECT_EQ(d.context, &d.ownContext);
        EXPECT_EQ(loaded.host->GetLatency(), 0u);
        EXPECT_EQ(MTestEffect::LiveCount(), before + 1);
    }
    // Leaving the scope deletes the host through Loaded, and that alone brings the live count
    // back.
    EXPECT_EQ(MTestEffect::LiveCount(), before);
}

TEST(PluginSystem, FailedLoadsReturnTheirCodeAndLeaveNoEffect)
{
    const int before = MTestEffect::LiveCount();
    MPluginSystem system;
    // host starts as a non-null sentinel so the test proves each failing Load writes null into it.
    MAudioEffectPluginHost* host = reinterpret_cast<MAudioEffectPluginHost*>(1);
    EXPECT_EQ(system.Load("Test", nullptr, &host), MPluginSystem::kNoInterface);
    EXPECT_EQ(host, nullptr);

    // FailCreation and HideDescription are process-wide switches, so each is reset right after its
    // Load and later loads and tests see the normal path.
    MTestEffect::FailCreation() = true;
    EXPECT_EQ(system.Load("Test", &TestEffectInterface, &host), MPluginSystem::kNotCreated);
    MTestEffect::FailCreation() = false;
    EXPECT_EQ(host, nullptr);

    MTestEffect::HideDescription() = true;
    EXPECT_EQ(system.Load("Test", &TestEffectInterface, &host), MPluginSystem::kNoDescription);
    MTestEffect::HideDescription() = false;
    EXPECT_EQ(host, nullptr);
    // No failure path may leave an effect alive.
    EXPECT_EQ(MTestEffect::LiveCount(), before);
}

TEST(PluginHost, WithoutInterfaceAnswersMinusOne)
{
    // A default host has no interface: latency reads as all ones and any call answers -1, while
    // Create still reports true.
    MAudioEffectPluginHost host;
    EXPECT_EQ(host.GetLatency(), 0xffffffffu);
    EXPECT_EQ(host.CallPlugin(3, nullptr), -1);
    EXPECT_TRUE(host.Create());
}

struct HandlerLog {
    static std::vector<int64_t>& Calls()
    {
        static std::vector<int64_t> calls;
        return calls;
    }
    // Stores the value each installed host handler receives, in call order.
    static void Record(MPluginHost*, int64_t value, MPluginArguments*) { Calls().push_back(value); }
};

TEST(PluginHost, DispatchRoutesHostCodes)
{
    Loaded loaded;
    ASSERT_EQ(loaded.result, 0);
    MPlugin& effect = loaded.Effect();
    HandlerLog::Calls().clear();
    // Without handlers: codes 1 to 7 answer 0, 0 asks the query (-1), above 7 -1.
    for (int64_t code = 1; code <= 7; ++code)
        EXPECT_EQ(effect.CallHost(code, nullptr), 0) << code;
    EXPECT_EQ(effect.CallHost(0, nullptr), -1);
    EXPECT_EQ(effect.CallHost(8, nullptr), -1);
    // With handlers on codes 3 and 5, code 3 hands over 17 from its argument block; code 5, called
    // without a block, is expected to hand over 5, equal to its code.
    loaded.host->SetHandler(3, &HandlerLog::Record);
    loaded.host->SetHandler(5, &HandlerLog::Record);
    MPluginArguments index(17, 0);
    effect.CallHost(3, &index);
    effect.CallHost(5, nullptr);
    EXPECT_EQ(HandlerLog::Calls(), (std::vector<int64_t>{17, 5}));

    int mark = 0;
    // A listener registered under key 0 is found by that key only; key 1 has none.
    EXPECT_EQ(loaded.host->AddListener(0, MPluginArguments::KindValue, &mark), 0);
    EXPECT_EQ(loaded.host->FindListener(0), &mark);
    EXPECT_EQ(loaded.host->FindListener(1), nullptr);
}

TEST(PluginDispatch, ParameterChangedAppliesAsTheCodeTableSays)
{
    Loaded loaded;
    MTestEffect& effect = loaded.Effect();
    struct Case {
        int32_t index;
        int32_t applied;
    };
    const Case cases[] = {
        {-1, 1},
        {MTestEffect::kCount, 1},
        {MTestEffect::kGain, 1},    // marks the effect
        {MTestEffect::kCutoff, 0},  // does not
    };
    for (const Case& c : cases) {
        const int32_t before = effect.fApplyCount;
        // The index is sign-extended to 64 bits before packing, so -1 arrives as -1 and not as a
        // large positive value.
        MPluginArguments arguments(static_cast<uint64_t>(static_cast<int64_t>(c.index)), 0);
        EXPECT_EQ(loaded.host->CallPlugin(4, &arguments), 0);
        // Code 4 stores every index as last changed, out-of-range ones included; whether it
        // applies depends on the index, as the cases list.
        EXPECT_EQ(effect.fLastChanged, c.index);
        EXPECT_EQ(effect.fApplyCount - before, c.applied) << c.index;
    }
    // Codes outside the dispatch table answer -1.
    for (int64_t code : {9, 10, 16, 19, 21, 99, 107})
        EXPECT_EQ(loaded.host->CallPlugin(code, nullptr), -1) << code;
    // 103 is the latency and 105 the tail (the test effect's tail is 7).
    effect.fLatency = 12;
    EXPECT_EQ(loaded.host->CallPlugin(103, nullptr), 12);
    EXPECT_EQ(loaded.host->CallPlugin(105, nullptr), 7);
    double rate = 48000.0;
    // Code 100 takes the channel count as its first value and a pointer to a double sample rate as
    // its second; the effect copies both.
    MPluginArguments init(2, reinterpret_cast<uintptr_t>(&rate));
    EXPECT_EQ(loaded.host->CallPlugin(100, &init), 0);
    EXPECT_EQ(effect.fChannels, 2u);
    EXPECT_EQ(effect.fSampleRate, 48000.0);
}

TEST(PluginDispatch, PendingChangeAppliesOnce)
{
    Loaded loaded;
    MTestEffect& effect = loaded.Effect();
    const int32_t before = effect.fApplyCount;
    // With nothing pending, applying does nothing; one SetChangePending is consumed by the first
    // apply, so the second adds nothing.
    effect.ApplyPendingChanges();
    EXPECT_EQ(effect.fApplyCount, before);
    effect.SetChangePending();
    effect.ApplyPendingChanges();
    effect.ApplyPendingChanges();
    EXPECT_EQ(effect.fApplyCount, before + 1);
}

class ParameterXML : public ::testing::Test {
protected:
    MTestEffect effect;
    MXMLItem element;
    // Direct access to the fixture effect's parameter record at index i.
    MPluginParameterInfo& P(int32_t i) { return effect.fParameters[i]; }
};

TEST_F(ParameterXML, SaveWritesEveryKindAndLoadRestoresIt)
{
    P(MTestEffect::kGain).value = -6.5;
    P(MTestEffect::kSteps).integer.value = 9;
    P(MTestEffect::kMode).enumeration.index = 2;
    P(MTestEffect::kBandOn).onOff.value = 1;
    P(MTestEffect::kComment).textValue = "a <b>";
    P(MTestEffect::kFilter).SetFlag(MPluginParameterInfo::FlagCollapsed, true);
    effect.fFilterOn = 0;
    // Saving writes floats with twelve decimals and integers plain. An enumeration stored by name
    // goes under the Enum-suffixed attribute only. The group switch comes from fFilterOn, and only
    // the group start gets a collapsed attribute.
    effect.SaveParameters(&element);
    EXPECT_EQ(element.GetAttribute("parameterGain", ""), MString("-6.500000000000"));
    EXPECT_EQ(element.GetAttribute("parameterSteps", ""), MString("9"));
    EXPECT_EQ(element.GetAttribute("parameterModeEnum", ""), MString("Hot"));
    EXPECT_EQ(element.FindAttribute("parameterMode"), nullptr);
    EXPECT_EQ(element.GetAttribute("parameterFilter", ""), MString("0"));
    EXPECT_EQ(element.GetAttribute("parameterFilterCollapsed", ""), MString("1"));
    EXPECT_EQ(element.FindAttribute("parameterFilterEndCollapsed"), nullptr);

    MTestEffect other;
    // Loading into another effect restores each kind, sets the float's backup to the loaded value
    // and applies the change at least once.
    other.LoadParameters(&element);
    EXPECT_DOUBLE_EQ(other.fParameters[MTestEffect::kGain].value, -6.5);
    EXPECT_EQ(other.fParameters[MTestEffect::kSteps].integer.value, 9);
    EXPECT_EQ(other.fParameters[MTestEffect::kMode].enumeration.index, 2);
    EXPECT_EQ(other.fParameters[MTestEffect::kBandOn].onOff.value, 1);
    EXPECT_EQ(other.fParameters[MTestEffect::kComment].textValue, MString("a <b>"));
    EXPECT_EQ(other.fFilterOn, 0);
    EXPECT_TRUE(other.fParameters[MTestEffect::kFilter].HasFlag(MPluginParameterInfo::FlagCollapsed));
    EXPECT_DOUBLE_EQ(other.fParameters[MTestEffect::kGain].backupValue, -6.5);
    EXPECT_GT(other.fApplyCount, 0);
}

TEST_F(ParameterXML, LoadClampsAndFallsBackToDefaults)
{
    struct Case {
        const char* attribute;
        const char* text;
        int32_t index;
        double expected;
    };
    // Numbers are clamped to their ranges: drive 2.5 becomes 1.0 and -3 becomes 0.0, steps 400
    // becomes 16 and a huge negative becomes 1. Unparsable text gives drive 0.0, and names match
    // case-insensitively ("wArM" gives 1). With no attribute at all, the cutoff stays 1000.
    const Case cases[] = {
        {"parameterDrive", "2.5", MTestEffect::kDrive, 1.0},
        {"parameterDrive", "-3", MTestEffect::kDrive, 0.0},
        {"parameterDrive", "junk", MTestEffect::kDrive, 0.0},
        {"parameterSteps", "400", MTestEffect::kSteps, 16},
        {"parameterSteps", "-99999999999", MTestEffect::kSteps, 1},
        {"parameterMode", "7", MTestEffect::kMode, 2},  // no name stored: the index, clamped
        {"parameterModeEnum", "wArM", MTestEffect::kMode, 1},
        {"parameterModeEnum", "Nope", MTestEffect::kMode, 1},
        {nullptr, nullptr, MTestEffect::kCutoff, 1000.0},
    };
    for (const Case& c : cases) {
        MTestEffect fresh;
        MXMLItem item;
        if (c.attribute)
            item.SetAttribute(c.attribute, c.text);
        P(MTestEffect::kCutoff).value = 5.0;
        fresh.LoadParameters(&item);
        const MPluginParameterInfo& record = fresh.fParameters[c.index];
        // Reads whichever field holds the value for the record's kind; any kind other than float
        // or integer is read as an enumeration index.
        const double got = record.kind == MPluginParameterInfo::KindFloat     ? record.value
                           : record.kind == MPluginParameterInfo::KindInteger ? record.integer.value
                                                                               : record.enumeration.index;
        EXPECT_DOUBLE_EQ(got, c.expected) << (c.attribute ? c.attribute : "none") << " " << (c.text ? c.text : "");
    }
    MTestEffect accented;
    MXMLItem item;
    // Index 2 saves as "Hot", so this upper-case accented spelling is expected to load to that
    // same entry.
    item.SetAttribute("parameterModeEnum", MString(u"H\u00d4T"));
    accented.LoadParameters(&item);
    EXPECT_EQ(accented.fParameters[MTestEffect::kMode].enumeration.index, 2);
}

TEST_F(ParameterXML, EnumByIndexIsClampedToTheEntries)
{
    // With storeByName off, the plain attribute holds an index; 9 lies past the last entry and is
    // clamped to 2.
    P(MTestEffect::kMode).enumeration.storeByName = 0;
    element.SetAttribute("parameterMode", "9");
    MPlugin::LoadDeclaration(P(MTestEffect::kMode), element, false);
    EXPECT_EQ(P(MTestEffect::kMode).enumeration.index, 2);
}

TEST_F(ParameterXML, CollapsedBitKeptWhenGroupDoesNotStoreIt)
{
    MPluginParameterInfo& filter = P(MTestEffect::kFilter);
    // Without FlagStoresCollapsed the group neither writes its collapsed bit nor reads it back, so
    // the "0" later put in the element leaves the flag set.
    filter.SetFlag(MPluginParameterInfo::FlagStoresCollapsed, false);
    filter.SetFlag(MPluginParameterInfo::FlagCollapsed, true);
    MPlugin::SaveDeclaration(filter, element, false);
    EXPECT_EQ(element.FindAttribute("parameterFilterCollapsed"), nullptr);
    element.SetAttribute("parameterFilterCollapsed", "0");
    MPlugin::LoadDeclaration(filter, element, false);
    EXPECT_TRUE(filter.HasFlag(MPluginParameterInfo::FlagCollapsed));
}

TEST_F(ParameterXML, GroupModeTrimsNumberedCopies)
{
    MPluginParameterInfo record;
    // Group mode with FlagTrimmedKey set gives parameterRate, the first string. Outside group
    // mode, or once the flag is cleared, the second string follows the prefix verbatim, spaces and
    // digits included.
    record.SetFloat("Rate", " 12Rate 3 ", "", "", nullptr, 0, 1, 0.5);
    EXPECT_EQ(MPlugin::AttributeName(record, true), MString("parameterRate"));
    EXPECT_EQ(MPlugin::AttributeName(record, false), MString("parameter 12Rate 3 "));
    record.SetFlag(MPluginParameterInfo::FlagTrimmedKey, false);
    EXPECT_EQ(MPlugin::AttributeName(record, true), MString("parameter 12Rate 3 "));
}

TEST_F(ParameterXML, SaveParameterGroupStopsBeforeNextTopLevelGroup)
{
    // A second top-level group after the first: the first group's store ends
    // before it, but never at its own start.
    P(MTestEffect::kFilterEnd).kind = MPluginParameterInfo::KindGroupBoundary;
    // With kFilterEnd marked as a boundary, the group saved from kFilter stops there: Filter,
    // Cutoff and Band are written, Drive and Gain are not.
    effect.SaveParameterGroup(MTestEffect::kFilter, &element);
    EXPECT_NE(element.FindAttribute("parameterFilter"), nullptr);
    EXPECT_NE(element.FindAttribute("parameterCutoff"), nullptr);
    EXPECT_NE(element.FindAttribute("parameterBand"), nullptr);
    EXPECT_EQ(element.FindAttribute("parameterDrive"), nullptr);
    EXPECT_EQ(element.FindAttribute("parameterGain"), nullptr);
    MXMLItem past;
    // kCount lies past the last parameter, so nothing is written and 0 comes back.
    EXPECT_EQ(effect.SaveParameterGroup(MTestEffect::kCount, &past), 0);
    EXPECT_EQ(past.GetAttributeCount(), 0);
}

struct SpecialLog {
    static int& Randomised()
    {
        static int count = 0;
        return count;
    }
    static void Randomize(void*, bool, void*) { ++Randomised(); }
    // One callback serves both directions: IsWriting decides between writing value as attribute
    // "v" and reading it back, with 0 when the attribute is absent.
    static void Store(void* object, XMLStoreContext& context)
    {
        int& value = *static_cast<int*>(object);
        if (context.IsWriting())
            context.item->SetAttribute("v", value);
        else
            value = static_cast<int>(context.item->GetAttribute("v", "0").ToInteger());
    }
};

TEST_F(ParameterXML, RandomizeFullTouchesSpecialsPartialLeavesSwitches)
{
    int objectValue = 5;
    MPluginSpecialParameterInfo special;
    special.kind = MPluginSpecialParameterInfo::KindADSR;
    special.elementName = "ADSR";
    special.object = &objectValue;
    special.store = &SpecialLog::Store;
    special.randomizeObject = &SpecialLog::Randomize;
    special.randomDivisor = 1;
    effect.GetDescription().specialParameters = &special;
    effect.GetDescription().specialParameterCount = 1;

    // Fixed seeds make the twenty partial randomisations repeatable.
    MRandom::SetSeeds(1234, 1);
    SpecialLog::Randomised() = 0;
    for (int i = 0; i < 20; ++i) {
        P(MTestEffect::kBandOn).onOff.value = 0;
        // At amount 0.3 the on-off switch keeps its value, gain stays within its range, and the
        // special's randomizer is not called; the full amount 1.0 calls it exactly once.
        effect.RandomizeParameters(0.3);
        EXPECT_EQ(P(MTestEffect::kBandOn).onOff.value, 0);
        EXPECT_GE(P(MTestEffect::kGain).value, -24.0);
        EXPECT_LE(P(MTestEffect::kGain).value, 24.0);
    }
    EXPECT_EQ(SpecialLog::Randomised(), 0);
    effect.RandomizeParameters(1.0);
    EXPECT_EQ(SpecialLog::Randomised(), 1);
    // The hidden parameter is randomisable by flags, so it moves too; the
    // integer stays inside its range.
    EXPECT_GE(P(MTestEffect::kSteps).integer.value, 1);
    EXPECT_LE(P(MTestEffect::kSteps).integer.value, 16);

    // Saving writes the special as a sub-item named by elementName through Store, and loading
    // reads it back, restoring 5 after it was zeroed.
    effect.SaveParameters(&element);
    EXPECT_EQ(element.FindFirstSubItem("ADSR")->GetAttribute("v", ""), MString("5"));
    objectValue = 0;
    effect.LoadParameters(&element);
    EXPECT_EQ(objectValue, 5);
    // special lives on the stack, so the description's pointer and count are cleared before it
    // goes out of scope.
    effect.GetDescription().specialParameters = nullptr;
    effect.GetDescription().specialParameterCount = 0;
}

TEST(PluginRandomize, FullContinuousFollowsTheSharedGenerator)
{
    MPluginParameterInfo record;
    record.SetFloat("X", "X", "", "", nullptr, 10.0, 20.0, 15.0);
    record.curve = MPluginParameterInfo::CurveSquare;
    MRandom::SetSeeds(7, 1);
    // The shared generator's first step, done by hand: seed 7 gives 7 * 214013 + 2531011 =
    // 4029102; shifted right 16 and masked it is 61, so r = 61 / 32767 ≈ 0.00186.
    const uint32_t seed = 7u * 214013u + 2531011u;
    const double r = static_cast<double>((seed >> 16) & 0x7fff) / 32767.0;
    MPlugin::RandomizeDeclaration(record, false, 1.0);
    // With the square curve the value is minimum plus range times r squared, here about 10 + 10 *
    // 3.47e-6 ≈ 10.0000347, and the backup follows it.
    EXPECT_DOUBLE_EQ(record.value, 10.0 + 10.0 * r * r);
    EXPECT_DOUBLE_EQ(record.backupValue, record.value);

    // Once FlagRandomizable is cleared, the backup matches the value after a call, and a further
    // call leaves the value unchanged.
    record.SetFlag(MPluginParameterInfo::FlagRandomizable, false);
    MPlugin::RandomizeDeclaration(record, false, 1.0);
    EXPECT_DOUBLE_EQ(record.backupValue, record.value);
    const double kept = record.value;
    MPlugin::RandomizeDeclaration(record, false, 1.0);
    EXPECT_EQ(record.value, kept);
}

}  // namespace
