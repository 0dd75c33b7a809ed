// A multiparameter preset is read in full before anything of the
// multiparameter changes: wherever the click fails (every allocation of it
// is made to fail in turn), the multiparameter, as stored and as the block
// processing sees it, is either what it was before or the whole preset;
// and a click that succeeds gives what reading the settings in place gave.
#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

#include <cctype>
#include <string>
#include <vector>

#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/presets/instances/modulation/ModulationPresetsTestSupport.h"

namespace {

using modulation_presets_test::ModulatedPlugin;

// What the block processing reads: targets, mode, banks, value, slot
// records and the value each target receives.
std::vector<double> AllOrNothingProcessingView(MMultiParameter& multi)
{
    // The view starts with six scalars: target count, mode, bank count, value, switch position and
    // enabled.
    std::vector<double> view{double(multi.targets.GetCount()), double(multi.mode), double(multi.GetBankCount()),
                             multi.GetValue(), multi.switchPosition, double(multi.enabledRecord.onOff.value)};
    for (int32_t i = 0; i < multi.targets.GetCount(); ++i) {
        const MMultiParameterParameter& target = multi.targets[i];
        view.push_back(target.parameterIndex);
        view.push_back(target.parameterEnabled ? 1 : 0);
        // Each target is sampled at four inputs, so a change to a target's shape or range shows
        // even when its records match.
        for (double x : {0.0, 0.3, 0.75, 1.0})
            view.push_back(multi.TargetValue(target, x));
    }
    // The slot records of the targets there are (the others keep old values).
    for (int32_t slot = 0; slot + 1 < multi.targets.GetCount() &&
                           slot < multi.targets.kSlots;
         ++slot) {
        for (MPluginParameterInfo& record : multi.targets.slotRecords[slot])
            view.push_back(record.value);
    }
    return view;
}

std::string AllOrNothingStored(MMultiParameter& multi)
{
    // Writes the multiparameter to text so that stored states can be compared as strings.
    return engine_test::Written([&](XMLStoreContext& context) { multi.Store(context); });
}

void AllOrNothingRead(MMultiParameter& multi, MXMLItem& element)
{
    // The same Store call that writes when the context's first field is 1 is used here with 0 to
    // load the element into the multiparameter. Every phase of the test starts from this load.
    XMLStoreContext context{0, &element};
    multi.Store(context);
}

// The multiparameter before the click: Banks, two targets, a shaped first.
std::unique_ptr<MXMLItem> AllOrNothingBefore(ModulatedPlugin& owner)
{
    // Multiparameter 1 is the one under test. Multiparameter 0 only serves to store the preset.
    MMultiParameter& multi = owner.MultiParameter(1);
    multi.name = "Before";
    multi.group = "Tone";
    multi.mode = MultiParameterBanks;
    multi.SetBankCount(5);
    multi.valueRecord.StoreValue(0.25);
    multi.presets.current = {"Old", "Folder~Old"};
    {
        // The targets lock is held while the target list is changed.
        MLockGuard guard(multi.targets.GetLock());
        MMultiParameterParameter& first = multi.FirstTarget();
        first.BindParameter(owner.gain, *owner.plugin);
        first.parameterEnabled = true;
        first.shapeEnabled = true;
        first.shape.drawingMode = 2;
        // The five banks get 0.1, 0.2, 0.3, 0.4 and 0.5.
        for (int32_t i = 0; i < 5; ++i)
            first.banks[i] = 0.1f * float(i + 1);
        auto second = std::make_unique<MMultiParameterParameter>();
        second->BindParameter(owner.mix, *owner.plugin);
        second->valueRecord.StoreValue(0.3);
        multi.targets.list.Add(std::move(second));
    }
    auto element = std::make_unique<MXMLItem>();
    element->name = "Data";
    // The context's first field is 1 here, as in AllOrNothingPreset, so the multiparameter's
    // settings are stored into the element.
    XMLStoreContext context{1, element.get()};
    multi.Store(context);
    return element;
}

// The preset: Normal mode, three targets, stored by another multiparameter.
std::unique_ptr<MXMLItem> AllOrNothingPreset(ModulatedPlugin& owner)
{
    // The preset differs from "before" in mode, value mode and number of targets: drive first,
    // then gain and mix, each with a MaxValue of 0.4.
    MMultiParameter& source = owner.MultiParameter(0);
    source.name = "Sweep";
    source.mode = MultiParameterNormal;
    source.valueMode = ValueModeByFirstParameter;
    source.valueRecord.StoreValue(0.8);
    source.speedRecord.StoreValue(3);
    source.valueRecord.defaultValue = 0.6;
    source.enabledRecord.onOff.value = 1;
    source.guiSize = false;
    source.guiSameRow = true;
    source.presets.current = {"Sweep", "Sweep"};
    {
        MLockGuard guard(source.targets.GetLock());
        source.FirstTarget().BindParameter(owner.drive, *owner.plugin);
        source.FirstTarget().parameterEnabled = true;
        for (int32_t parameter : {owner.gain, owner.mix}) {
            auto target = std::make_unique<MMultiParameterParameter>();
            target->BindParameter(parameter, *owner.plugin);
            target->maxValueRecord.StoreValue(0.4);
            source.targets.list.Add(std::move(target));
        }
    }
    // The "preset" element holds its settings in a "Data" sub-item, the shape ApplyPreset is
    // given.
    auto preset = std::make_unique<MXMLItem>();
    preset->name = "preset";
    preset->SetAttribute("name", "Sweep");
    XMLStoreContext context{1, preset->AddSubItem("Data")};
    source.Store(context);
    return preset;
}

// A case is a name plus a change made to the preset's "Data" element before the test runs.
struct AllOrNothingCase {
    const char* name;
    void (*damage)(MXMLItem& data);
};

const AllOrNothingCase kAllOrNothingCases[] = {
    {"good", [](MXMLItem&) {}},
    {"failing values",
     [](MXMLItem& data) {
         // Values that do not read as finite numbers.
         data.SetAttribute("Value", "abc");
         data.SetAttribute("SwitchTime", "nan");
         data.FindFirstSubItem("Parameter")->SetAttribute("MaxValue", "-inf");
     }},
    {"truncated target list",
     [](MXMLItem& data) {
         // The last target cut short, no value and no name of the first.
         data.RemoveAttribute("Value");
         // Finds the last "Parameter" sub-item, so that only the final target is cut short.
         MXMLItem* last = nullptr;
         MXMLItemIterator iterator(&data, "Parameter");
         while (MXMLItem* sub = iterator.Next())
             last = sub;
         last->RemoveAttribute("ParameterName");
         last->RemoveAttribute("MaxValue");
         last->text = "0000";
     }},
    {"bad mode",
     [](MXMLItem& data) {
         data.SetAttribute("Mode", "Bogus");
         data.SetAttribute("ValueMode", "7");
         data.SetAttribute("BankCount", "-12");
     }},
    {"older single-target form",
     [](MXMLItem& data) {
         // The per-target sub-items are removed, and the target's name and the mode are put on
         // "Data" itself.
         data.RemoveSubItems("Parameter");
         data.SetAttribute("ParameterName", "Drive");
         data.SetAttribute("Mode", "Banks");
         data.text = "0000803F";
     }},
};

class MultiParameterPresetAllOrNothing : public ::testing::TestWithParam<AllOrNothingCase> {};

TEST_P(MultiParameterPresetAllOrNothing, AFailedClickChangesNothingAndAGoodOneReadsAsInPlace)
{
    ModulatedPlugin owner(1, 2);
    std::unique_ptr<MXMLItem> before = AllOrNothingBefore(owner);
    std::unique_ptr<MXMLItem> preset = AllOrNothingPreset(owner);
    // The damage is applied once, so every phase reads the same damaged preset.
    GetParam().damage(*preset->FindFirstSubItem("Data"));
    MMultiParameter& multi = owner.MultiParameter(1);
    MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);

    AllOrNothingRead(multi, *before);
    const std::string storedBefore = AllOrNothingStored(multi);
    const std::vector<double> viewBefore = AllOrNothingProcessingView(multi);
    // What reading the settings straight into the multiparameter gives.
    AllOrNothingRead(multi, *preset->FindFirstSubItem("Data"));
    const std::string storedAfter = AllOrNothingStored(multi);
    const std::vector<double> viewAfter = AllOrNothingProcessingView(multi);
    // If the preset read like "before", a failed click and a good one could not be told apart.
    ASSERT_NE(storedAfter, storedBefore);

    AllOrNothingRead(multi, *before);
    // A clean apply, starting from "before", must give both the stored text and the view of the
    // direct read.
    ASSERT_TRUE(manager.ApplyPreset(*preset, nullptr));
    EXPECT_EQ(AllOrNothingStored(multi), storedAfter);
    EXPECT_EQ(AllOrNothingProcessingView(multi), viewAfter);

    int32_t untouched = 0;
    // The nth allocation is made to fail, for n = 1, 2 and so on. The loop ends at the first n
    // whose apply finishes without the failure firing, which means every allocation of the click
    // has been tried.
    for (int failing = 1;; ++failing) {
        AllOrNothingRead(multi, *before);
        bool failed = false;
        {
            AllocationFailure failure(failing);
            try {
                manager.ApplyPreset(*preset, nullptr);
            } catch (const std::bad_alloc&) {
            }
            failed = failure.Failed();
        }
        if (!failed)
            break;
        const std::string stored = AllOrNothingStored(multi);
        // A failed click must leave exactly "before" or exactly the full preset, in both the
        // stored text and the processing view.
        if (stored == storedBefore) {
            ++untouched;
            EXPECT_EQ(AllOrNothingProcessingView(multi), viewBefore) << "allocation " << failing;
        } else {
            EXPECT_EQ(stored, storedAfter) << "half changed at allocation " << failing;
            EXPECT_EQ(AllOrNothingProcessingView(multi), viewAfter) << "allocation " << failing;
        }
    }
    // At least one failure has to leave "before" intact, which shows that allocations happen while
    // reading, before anything is changed.
    EXPECT_GT(untouched, 0) << "no failure fell into the read";
}

// An uncompressed preset element without its "Data" wrapper reads as empty
// settings and stays as it is in the library.
TEST(MultiParameterPresetWithoutData, ReadsAsEmptyAndLeavesTheElementAlone)
{
    ModulatedPlugin owner(1, 2);
    std::unique_ptr<MXMLItem> before = AllOrNothingBefore(owner);
    MMultiParameter& multi = owner.MultiParameter(1);
    MXMLItem empty;
    AllOrNothingRead(multi, *before);
    // Reading an empty element with LoadAllOrNothing gives the reference result for empty
    // settings.
    multi.LoadAllOrNothing(empty);
    const std::string storedFromEmpty = AllOrNothingStored(multi);

    MXMLItem preset;
    preset.name = "preset";
    preset.SetAttribute("name", "Bare");
    AllOrNothingRead(multi, *before);
    ASSERT_TRUE(MultiParameterPresetManager(multi).ApplyPreset(preset, nullptr));
    EXPECT_EQ(AllOrNothingStored(multi), storedFromEmpty);
    // The bare preset gains no sub-item from being applied.
    EXPECT_EQ(preset.GetSubItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, MultiParameterPresetAllOrNothing, ::testing::ValuesIn(kAllOrNothingCases),
                         [](const ::testing::TestParamInfo<AllOrNothingCase>& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so "truncated target list" becomes "truncated_target_list".
                             // The cast to unsigned char keeps isalnum defined for every byte.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
