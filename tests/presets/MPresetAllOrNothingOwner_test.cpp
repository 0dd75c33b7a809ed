// An owner that loads all or nothing is not asked for a backup before a
// load and gets no read-back after a failed one; any other owner still is
// stored first and read back.
#include <gtest/gtest.h>

#include "presets/MPresetManagerT.h"
#include "tests/presets/PresetTestSupport.h"

namespace presetallornothing {

// Counts saves and loads. value starts at "0", so a failed load can be seen to leave it unchanged.
struct Owner {
    bool throwOnLoad = false;
    int saves = 0;
    int loads = 0;
    std::string value = "0";
};

}  // namespace presetallornothing

template <>
struct MPresetOwnerTraits<presetallornothing::Owner> {
    // Marks this owner as loading all or nothing, which makes ApplyPreset skip the backup save and
    // the read-back.
    static constexpr bool kLoadsAllOrNothing = true;
    static bool SavePreset(presetallornothing::Owner& owner, MXMLItem& preset, int32_t, MControl*, bool)
    {
        ++owner.saves;
        preset.SetAttribute("value", presettest::FromUTF8(owner.value));
        return true;
    }
    // Throws before value is touched, so on failure the owner keeps "0".
    static bool LoadPreset(presetallornothing::Owner& owner, MXMLItem& settings, MControl*)
    {
        ++owner.loads;
        if (owner.throwOnLoad)
            MThrow("The owner failed.");
        owner.value = presettest::Text(settings.GetAttribute("value", MString()));
        return true;
    }
};

namespace {

void PresetAllOrNothingElement(MXMLItem& preset, const char* value)
{
    preset.name = "preset";
    preset.SetAttribute("name", "One");
    preset.SetAttribute("value", value);
}

TEST(PresetAllOrNothingOwner, LoadsWithoutABackupAndAnswersAFailureWithFalse)
{
    // Without a throw, the load sets value to 7 and ApplyPreset answers true. With a throw,
    // ApplyPreset absorbs the exception and answers false, and value stays at 0. Either way there
    // is one load and no save.
    const struct {
        bool throwing;
        bool answer;
        const char* value;
    } cases[] = {{false, true, "7"}, {true, false, "0"}};
    for (const auto& c : cases) {
        presetallornothing::Owner owner;
        owner.throwOnLoad = c.throwing;
        MPresetManagerT<presetallornothing::Owner> manager;
        manager.Initialize(&owner, "AllOrNothing", nullptr);
        MXMLItem preset;
        PresetAllOrNothingElement(preset, "7");
        EXPECT_EQ(manager.ApplyPreset(preset, nullptr), c.answer) << c.throwing;
        EXPECT_EQ(owner.saves, 0) << "no backup is taken";
        EXPECT_EQ(owner.loads, 1) << "nothing is read back";
        EXPECT_EQ(owner.value, c.value);
    }
}

TEST(PresetAllOrNothingOwner, AnyOtherOwnerIsStoredFirstAndReadBack)
{
    // TestOwner carries no all-or-nothing mark. ApplyPreset therefore saves a backup first and,
    // after the failing load, loads that backup again, which gives one save and two loads.
    presettest::TestOwner owner;
    owner.value = "5";
    int saves = 0;
    owner.onSave = [&] { ++saves; };
    owner.throwOnLoad = true;
    MPresetManagerT<presettest::TestOwner> manager;
    manager.Initialize(&owner, "Backup", nullptr);
    MXMLItem preset;
    PresetAllOrNothingElement(preset, "9");
    EXPECT_FALSE(manager.ApplyPreset(preset, nullptr));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(owner.loads, 2) << "the failed load, then the backup";
}

}  // namespace
