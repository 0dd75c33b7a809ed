// The special parameters' random draws of an ADSR and a whole signal
// generator take the object's presets half of the time, and only while the
// presets are installed.

#include "dsp/MADSR.h"
#include "dsp/MSignalGenerator.h"
#include "core/MRandom.h"
#include "io/MXMLItem.h"
#include "plugin/MSpecialParameters.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"
#include "presets/instances/MSpecialParameterPresets.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// An object's settings as text, without its current-preset record.
template <class Object>
std::string SpecialPresetsSettings(Object& object)
{
    MXMLItem item;
    item.name = "settings";
    XMLStoreContext writing{1, &item};
    object.Store(writing);
    item.RemoveAttribute("CurrentPresetID");
    item.RemoveAttribute("CurrentPresetName");
    return WriteText(item, true);
}

class SpecialParameterPresetsTest : public DataFoldersTest {
protected:
    void TearDown() override
    {
        MSetSpecialParameterPresets(nullptr);
        DataFoldersTest::TearDown();
    }
    // How many of runs random draws of the parameter left the object with
    // the settings of its two (equal) presets.
    template <class Object>
    int DrawsFromPresets(Object& object, MPresetManagerT<Object>& manager, MAutomationAdapter& parameter,
                         const std::function<void()>& change, int runs)
    {
        const std::string stored = SpecialPresetsSettings(object);
        EXPECT_TRUE(manager.AddPreset("One"));
        EXPECT_TRUE(manager.AddPreset("Two"));
        MRandom::SetSeeds(2026, 1);
        int fromPresets = 0;
        for (int run = 0; run < runs; ++run) {
            change();
            parameter.Randomize(1.0);
            fromPresets += SpecialPresetsSettings(object) == stored ? 1 : 0;
        }
        return fromPresets;
    }
};

TEST_F(SpecialParameterPresetsTest, AnADSRsRandomDrawTakesItsPresetsHalfOfTheTimeOnceInstalled)
{
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        if (installed)
            InstallSpecialParameterPresets();
        MADSR adsr;
        adsr.attack = 0.0123;
        adsr.release = 1.5;
        ParameterADSRT parameter(adsr);
        const int runs = 200;
        const int fromPresets = DrawsFromPresets(adsr, ADSRPresetManager(adsr), parameter,
                                                 [&] { adsr.attack = 0.5; }, runs);
        if (installed) {
            EXPECT_GT(fromPresets, runs * 35 / 100);
            EXPECT_LT(fromPresets, runs * 65 / 100);
        } else {
            EXPECT_EQ(fromPresets, 0);
        }
        std::remove(ADSRPresetManager(adsr).GetPresetsFilePath().ToUTF8(false).GetPointer());
    }
}

TEST_F(SpecialParameterPresetsTest, OnlyTheWholeGeneratorsDrawTakesItsPresets)
{
    InstallSpecialParameterPresets();
    MSignalGenerator generator;
    ParameterSignalGeneratorT whole(generator);
    const int runs = 100;
    MPresetManagerT<MSignalGenerator>& manager = SignalGeneratorPresetManager(generator);
    MSignalGenerator reset;
    // Settings of its own: a plain random draw, the presets set aside.
    auto change = [&] {
        MSetSpecialParameterPresets(nullptr);
        whole.Randomize(1.0);
        InstallSpecialParameterPresets();
    };
    const int fromPresets = DrawsFromPresets(generator, manager, whole, change, runs);
    EXPECT_GT(fromPresets, runs * 30 / 100);
    EXPECT_LT(fromPresets, runs * 70 / 100);

    // The transformations are a part of the shape: drawn at random only.
    ParameterSignalGeneratorTransformationsT part(generator);
    int partFromPresets = 0;
    const std::string stored = SpecialPresetsSettings(reset);
    for (int run = 0; run < 20; ++run) {
        part.Randomize(1.0);
        partFromPresets += SpecialPresetsSettings(generator) == stored ? 1 : 0;
    }
    EXPECT_EQ(partFromPresets, 0);
}

}  // namespace
