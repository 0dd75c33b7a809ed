#pragma once
// A real plug-in object over the plug-in tests' effect with one or two
// multiparameters, whose first multiparameter drives chosen effect
// parameters through a table of bank values.

#include <initializer_list>
#include <memory>
#include <vector>

#include "modulation/MModulationEngineImpl.h"
#include "gui/MWindows.h"
#include "modulation/MMultiParameter.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace multiparameter_test {

class MultiParameterTest : public engine_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        MModulationEngineConfiguration configuration;
        configuration.multiParameters = 2;
        plugin = Make(configuration);
    }
    void TearDown() override
    {
        plugin.reset();
        EngineTest::TearDown();
    }
    MMultiParameter& Multi(int32_t index = 0) { return *EngineOf(*plugin).multiParameters[index]; }

    // Banks mode with the bank count, targets for the named parameters (the
    // first one reused), bank b of target t holding rows[t][b].
    MMultiParameter& MakeBanks(int32_t bankCount, std::initializer_list<const char*> parameters,
                               const std::vector<std::vector<float>>& rows)
    {
        MMultiParameter& multi = Multi();
        multi.mode = MultiParameterBanks;
        multi.SetBankCount(bankCount);
        TruncateTargets(multi.targets.list, 1, false);
        int32_t t = 0;
        for (const char* id : parameters) {
            MMultiParameterParameter* target = nullptr;
            if (t == 0) {
                target = &multi.FirstTarget();
            } else {
                auto made = std::make_unique<MMultiParameterParameter>();
                target = made.get();
                multi.targets.BindTextCallbacks(*made);
                multi.targets.list.Add(std::move(made));
            }
            target->BindParameter(IndexOf(*plugin, id), *plugin);
            target->parameterEnabled = true;
            for (int32_t b = 0; b < MMultiParameterParameter::kBankCount; ++b)
                target->banks[b] = 0.9f; // beyond the rows: a mark that must stay
            for (size_t b = 0; b < rows[static_cast<size_t>(t)].size(); ++b)
                target->banks[b] = rows[static_cast<size_t>(t)][b];
            ++t;
        }
        multi.targets.UpdateSlotRecords();
        return multi;
    }
    // The first n bank values of target t.
    std::vector<float> Banks(int32_t t, int32_t n = -1)
    {
        MMultiParameterParameter& target = Multi().targets[t];
        if (n < 0)
            n = EditorBankCountOf();
        return std::vector<float>(target.banks, target.banks + n);
    }
    int32_t EditorBankCountOf() { return Multi().GetBankCount(); }

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
};

// The same on the offscreen window system, with the process-wide editor
// mode restored after each test.
class MultiParameterWindowTest : public MultiParameterTest {
protected:
    void SetUp() override
    {
        gui = std::make_unique<gui_test::TestWindows>();
        MultiParameterTest::SetUp();
        fEditorMode = MWindows::GetEditorMode();
    }
    void TearDown() override
    {
        MWindows::SetEditorMode(fEditorMode);
        MultiParameterTest::TearDown();
        gui.reset();
    }

    std::unique_ptr<gui_test::TestWindows> gui;

private:
    int32_t fEditorMode = 2;
};

}  // namespace multiparameter_test
