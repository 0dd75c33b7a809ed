#pragma once
// A real plug-in object over the plug-in tests' effect with two modulators
// and a modulator editor window on the offscreen window system; the
// parameter selector is the real one, answered from inside its modal run.

#include <memory>
#include <string>
#include <vector>

#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "modulation/MLFO.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MLFOEditor.h"
#include "modulation/editors/MParameterSelector.h"
#include "modulation/editors/MStringListBoxWithTree.h"
#include "tests/gui/ModalScript.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace lfo_editor_test {

class LFOEditorTest : public modulation_editor_test::PluginWindowTest<MLFOEditor> {
protected:
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = 2;
        return configuration;
    }
    void SetUp() override
    {
        PluginWindowTest::SetUp();
        MSetParameterChooser(&LetUserSelectParameter);
        // Each test starts without preset libraries (the main editor's
        // installation, run by other tests, gives the real ones).
        fInstalledPresets = MGetLFOEditorPresets();
        MSetLFOEditorPresets(nullptr);
    }
    void TearDown() override
    {
        window.reset();
        MSetLFOEditorPresets(fInstalledPresets);
        MSetParameterChooser(nullptr);
        PluginWindowTest::TearDown();
    }
    MLFO& Modulator(int32_t index = 0) { return *EngineOf(*plugin).modulators[index]; }
    MLFOEditorPresets* fInstalledPresets = nullptr;
    MLFOEditor& Open(int32_t index = 0)
    {
        window.reset();
        window = std::make_unique<MLFOEditor>(index, Modulator(index), *plugin);
        return *window;
    }
    // The modulator's targets become the named parameters, in order.
    void SetTargets(int32_t modulator, const std::vector<const char*>& ids)
    {
        auto& targets = Modulator(modulator).targets;
        TruncateTargets(targets.list, 1, false);
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i > 0) {
                auto made = std::make_unique<MLFOParameter>();
                targets.BindTextCallbacks(*made);
                targets.list.Add(std::move(made));
            }
            targets[static_cast<int32_t>(i)].SetTargetParameter(IndexOf(*plugin, ids[i]), *plugin);
        }
        targets.UpdateSlotRecords();
    }
    std::vector<std::string> TargetNames(int32_t modulator = 0)
    {
        std::vector<std::string> names;
        for (MLFOParameter* target : Modulator(modulator).targets.list)
            names.push_back(ToUTF8(target->parameterName));
        return names;
    }
    // Runs the handler while the parameter selector answers: the parameter
    // with the id chosen and OK, or Cancel when id is null.
    template <class Handler>
    bool ChooseDuring(const char* id, Handler&& handler)
    {
        bool seen = false;
        const int32_t chosen = id ? IndexOf(*plugin, id) : -1;
        gui_test::DuringModalRun script([&] {
            for (MControl* open : MWindows::Get()->GetWindows()) {
                if (auto* selector = dynamic_cast<MStringListBoxWithTreeWindow*>(open)) {
                    seen = true;
                    if (chosen >= 0)
                        selector->SelectItemByTag(chosen);
                    selector->Close(chosen >= 0 ? 1 : 2);
                    return;
                }
            }
        });
        handler();
        return seen;
    }
    static void Click(MButton* button)
    {
        ASSERT_NE(button, nullptr);
        button->Click(0, 0);
        Deliver();
    }
};

}  // namespace lfo_editor_test

namespace lfo_editor_test {

// The first control with the id under the control, or null.
inline MControl* FindLFOEditorControl(MControl& parent, const char* id)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        MControl* child = parent.GetChild(i);
        if (ToUTF8(child->GetId()) == id)
            return child;
        if (MControl* found = FindLFOEditorControl(*child, id))
            return found;
    }
    return nullptr;
}

}  // namespace lfo_editor_test
